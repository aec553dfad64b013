# Entry points: `make test` runs every test, `make demo` shows a run against the simulator,
# `make bench` times a whole run against a curl + jq script and a large rule edit against jq.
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

.PHONY: deps build test unit e2e demo bench fuzz asan clean install package

deps:
	scripts/install-deps

build: deps
	cmake -S . -B $(BUILD_DIR) -DTARN_WERROR=ON
	cmake --build $(BUILD_DIR) -j $(JOBS)

unit: build
	cd $(BUILD_DIR) && ctest --output-on-failure

e2e: build
	TARN_BINARY=$(abspath $(BUILD_DIR))/tarn-block $(PYTHON) -m pytest -q tests/e2e

test: unit e2e

demo: build
	$(PYTHON) tools/gateway-sim/demo.py $(abspath $(BUILD_DIR))/tarn-block

install: build
	cmake --install $(BUILD_DIR) --prefix $(PREFIX) --strip

package: build
	cpack --config $(abspath $(BUILD_DIR))/CPackConfig.cmake -B $(abspath $(PACKAGE_DIR))

bench: build
	$(PYTHON) bench/full_run.py --binary $(abspath $(BUILD_DIR))/tarn-block
	$(BUILD_DIR)/bench-rule_edit

clean:
	rm -rf $(BUILD_DIR) $(ASAN_DIR) $(FUZZ_DIR)
