# Entry points: `make test` runs every test, `make demo` shows a run against the simulator,
# `make bench` times a whole run against a curl + jq script and a large rule edit against jq.
# `make fuzz` runs every fuzz harness for FUZZ_SECONDS each, `make soak` runs the tool 1,000 times.
# `make install PREFIX=...` installs the tool, its manual page and bash completion (DESTDIR is
# honoured); `make package` builds a Debian package into PACKAGE_DIR.
BUILD_DIR ?= build
ASAN_DIR ?= build-asan
FUZZ_DIR ?= build-fuzz
JOBS ?= $(shell nproc)
PYTHON ?= /usr/bin/python3
FUZZ_SECONDS ?= 60
PREFIX ?= /usr/local
PACKAGE_DIR ?= $(BUILD_DIR)/packages
# How long `make test` runs each fuzz harness.
TEST_FUZZ_SECONDS ?= 20
FUZZ_CXX ?= clang++-19
CCACHE := $(shell command -v ccache 2>/dev/null)
CMAKE_FLAGS := -DTARN_WERROR=ON $(if $(CCACHE),-DCMAKE_CXX_COMPILER_LAUNCHER=$(CCACHE))

# A sanitizer report ends the process with a signal, which no test takes for a normal failure.
SANITIZER_ENV := ASAN_OPTIONS=abort_on_error=1:detect_leaks=1 \
	UBSAN_OPTIONS=abort_on_error=1:halt_on_error=1:print_stacktrace=1

.PHONY: deps build test unit e2e demo bench soak fuzz fuzz-build fuzz-short asan asan-build clean \
	install package

deps:
	scripts/install-deps

build: deps
	cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS)
	cmake --build $(BUILD_DIR) -j $(JOBS)

unit: build
	cd $(BUILD_DIR) && ctest --output-on-failure

e2e: build
	TARN_BINARY=$(abspath $(BUILD_DIR))/tarn-block $(PYTHON) -m pytest -q tests/e2e

asan-build: deps
	cmake -S . -B $(ASAN_DIR) $(CMAKE_FLAGS) -DTARN_SANITIZE=ON
	cmake --build $(ASAN_DIR) -j $(JOBS)

# The unit and end-to-end suites again, on a build with AddressSanitizer and UBSan.
asan: asan-build
	cd $(ASAN_DIR) && $(SANITIZER_ENV) ctest --output-on-failure
	$(SANITIZER_ENV) TARN_BINARY=$(abspath $(ASAN_DIR))/tarn-block $(PYTHON) -m pytest -q tests/e2e

fuzz-build: deps
	cmake -S . -B $(FUZZ_DIR) $(CMAKE_FLAGS) -DCMAKE_CXX_COMPILER=$(FUZZ_CXX) -DTARN_FUZZ=ON
	cmake --build $(FUZZ_DIR) -j $(JOBS)

fuzz: fuzz-build
	scripts/run-fuzz $(FUZZ_DIR) $(FUZZ_SECONDS)

fuzz-short: fuzz-build
	scripts/run-fuzz $(FUZZ_DIR) $(TEST_FUZZ_SECONDS)

test: unit e2e asan fuzz-short

demo: build
	$(PYTHON) tools/gateway-sim/demo.py $(abspath $(BUILD_DIR))/tarn-block

install: build
	cmake --install $(BUILD_DIR) --prefix $(PREFIX) --strip

package: build
	cpack --config $(abspath $(BUILD_DIR))/CPackConfig.cmake -B $(abspath $(PACKAGE_DIR))

bench: build
	$(PYTHON) bench/full_run.py --binary $(abspath $(BUILD_DIR))/tarn-block
	$(BUILD_DIR)/bench-rule_edit

soak: build
	$(PYTHON) bench/soak.py --binary $(abspath $(BUILD_DIR))/tarn-block

clean:
	rm -rf $(BUILD_DIR) $(ASAN_DIR) $(FUZZ_DIR)
