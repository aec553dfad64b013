# Entry points: `make test` runs every test, `make demo` shows a run against the simulator,
# `make bench` times a whole run against a curl + jq script, a whole run on rules of 10 to 14 MB
# against bare curl and jq (and its peak on a hostile answer), the peaks of whole tarn-block and
# tarn-rule show --json runs on a 120 MiB rule name that needs an escape in every byte against one
# that needs none, a 10,000-address feed blocked by one tarn-rule apply run against tarn-block runs
# on a 10 MB rule, feeds of 100 to a million addresses applied to that rule (CPU per address, and
# 100 addresses against one tarn-block run), a burst of 1,000 CrowdSec decisions into a running
# tarn-rule crowdsec on that rule (one save, its time beside one tarn-block run, CPU and peak while
# idle and per batch), a large rule edit against jq and the JSON tree against
# the trees it was chosen over, and checks that hostile --cacert files of the largest accepted size
# are read in under a second.
# `make fuzz` runs every fuzz harness for FUZZ_SECONDS each, `make soak` runs the tool 1,000 times.
# `make install PREFIX=...` installs both commands, their manual pages, bash completions, the
# Ansible collection, and tarn-rule's systemd units and fail2ban action (DESTDIR is honoured); `make ansible-collection` builds the collection's galaxy
# tarball; `make package` builds the Debian package into PACKAGE_DIR, and `make package-check`
# builds the last commit twice in two folders and checks that the packages are the same bytes.
BUILD_DIR ?= build
FUZZ_DIR ?= build-fuzz
JOBS ?= $(shell nproc)
PYTHON ?= /usr/bin/python3
FUZZ_SECONDS ?= 60
PREFIX ?= /usr/local
PACKAGE_DIR ?= $(BUILD_DIR)/packages
PACKAGE_CHECK_DIR ?= $(BUILD_DIR)/package-check
# How long `make test` runs each fuzz harness.
TEST_FUZZ_SECONDS ?= 10
# How many end-to-end tests run at once (pytest-xdist; 0: one after the other in one process).
# A test spends most of its time waiting on the simulator, the KDC or the rule tool's settle
# time, so twice as many as there are cores, and no more than 8.
E2E_WORKERS ?= $(shell n=$$(( $(JOBS) * 2 )); [ $$n -le 8 ] || n=8; echo $$n)
# How many stages of `make test` run at once: the three compiles, then the suites beside the
# clang build, then the sanitizer build's two suites.
TEST_STAGES ?= 3
FUZZ_CXX ?= clang++-19
CCACHE := $(shell command -v ccache 2>/dev/null)
CMAKE_FLAGS := -DTARN_WERROR=ON $(if $(CCACHE),-DCMAKE_CXX_COMPILER_LAUNCHER=$(CCACHE))
# Line tables are all that valgrind and sanitizer reports need; full debug information made the
# compile a third slower. The sanitizer build is at -O1, as fuzzing builds commonly are.
BUILD_FLAGS := "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
FUZZ_FLAGS := "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only -DNDEBUG"

# A sanitizer report ends the process with a signal, which no test takes for a normal failure.
SANITIZER_ENV := ASAN_OPTIONS=abort_on_error=1:detect_leaks=1 \
	UBSAN_OPTIONS=abort_on_error=1:halt_on_error=1:print_stacktrace=1

.PHONY: deps test-deps build test-build unit e2e demo bench soak fuzz fuzz-build fuzz-short asan \
	configure-check format-check clean install package

# What building, installing, packaging and the demo need; test-deps adds the test tooling. One
# installs after the other, as two package installs at once would meet at dpkg's lock.
deps:
	scripts/install-deps

test-deps: deps
	scripts/install-deps --test

# A build folder is configured once (`make clean` to start over with other flags); later builds
# leave its settings alone, so a target run from a test never flips them into a full rebuild.
build: deps
	test -f $(BUILD_DIR)/CMakeCache.txt || \
		cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS) $(BUILD_FLAGS) -DTARN_TESTS=OFF
	cmake --build $(BUILD_DIR) -j $(JOBS)

# Turning the unit tests on in a configured folder only adds their targets.
test-build: test-deps build
	cmake -S . -B $(BUILD_DIR) -DTARN_TESTS=ON >/dev/null
	cmake --build $(BUILD_DIR) -j $(JOBS)

unit: test-build
	cd $(BUILD_DIR) && ctest -j $(JOBS) --output-on-failure

# The end-to-end suite checks the package that `make package` leaves in PACKAGE_DIR. Tests that
# share something only one of them may use at a time carry the same xdist_group mark, which
# puts them on one worker. Tests whose outcome rests on the machine's timing (many rival runs
# racing the lost-update guard's settle time) carry the mark "alone" and run after the others,
# with no worker beside them. $(call e2e_suite,VARIABLES) runs the suite with those set.
E2E_RUN = $(PYTHON) -m pytest -q
e2e_suite = $(if $(filter 0,$(E2E_WORKERS)),env $(1) $(E2E_RUN) tests/e2e,\
	env $(1) $(E2E_RUN) -n $(E2E_WORKERS) --dist loadgroup -m "not alone" tests/e2e && \
	env $(1) $(E2E_RUN) -m alone tests/e2e)

e2e: test-build package
	$(call e2e_suite,TARN_PACKAGE_DIR=$(abspath $(PACKAGE_DIR)) \
		TARN_BINARY=$(abspath $(BUILD_DIR))/tarn-block \
		TARN_RULE_BINARY=$(abspath $(BUILD_DIR))/tarn-rule)

# One clang build with AddressSanitizer, UBSan and fuzzing coverage serves the harnesses and a
# second run of the unit and end-to-end suites.
fuzz-build: test-deps
	test -f $(FUZZ_DIR)/CMakeCache.txt || \
		cmake -S . -B $(FUZZ_DIR) $(CMAKE_FLAGS) $(FUZZ_FLAGS) \
			-DCMAKE_CXX_COMPILER=$(FUZZ_CXX) -DTARN_FUZZ=ON
	$(FUZZ_BUILD_NICE) cmake --build $(FUZZ_DIR) -j $(JOBS)

asan: asan-unit asan-e2e

.PHONY: asan-unit asan-e2e
asan-unit: fuzz-build
	cd $(FUZZ_DIR) && $(SANITIZER_ENV) ctest -j $(JOBS) --output-on-failure

asan-e2e: fuzz-build
	$(call e2e_suite,$(SANITIZER_ENV) TARN_BINARY=$(abspath $(FUZZ_DIR))/tarn-block \
		TARN_RULE_BINARY=$(abspath $(FUZZ_DIR))/tarn-rule)

fuzz: fuzz-build
	scripts/run-fuzz $(FUZZ_DIR) $(FUZZ_SECONDS)

fuzz-short: fuzz-build
	scripts/run-fuzz $(FUZZ_DIR) $(TEST_FUZZ_SECONDS)

# Configuring a built folder again, with the tests on or not, must keep every compile command,
# or `make test-build` after `make build` recompiles the tool; checked in a scratch folder.
configure-check: test-deps
	scripts/check-configure $(CMAKE_FLAGS) $(BUILD_FLAGS)

format-check: test-deps
	git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror
	scripts/check-spdx

# The stages run side by side in a make of their own, each stage's output shown in one piece when
# it ends; the first that fails ends the run once the stages already running are done.
test: format-check configure-check
	+$(MAKE) --no-print-directory -j $(TEST_STAGES) --output-sync=target test-stages TEST_RUN=1

.PHONY: test-stages
test-stages: unit e2e asan fuzz-short

ifdef TEST_RUN
# The clang build gives way to the rest, filling the cores while the normal build's suites wait
# on their peers; one end-to-end suite runs at a time, and the harnesses, which keep every core
# busy for their fixed time, after both.
fuzz-build: FUZZ_BUILD_NICE := nice -n 19
asan-e2e: | e2e
fuzz-short: | asan
endif

demo: build
	$(PYTHON) tools/gateway-sim/demo.py $(abspath $(BUILD_DIR))/tarn-block $(abspath $(BUILD_DIR))/tarn-rule

install: build
	cmake --install $(BUILD_DIR) --prefix $(PREFIX) --strip

# The Ansible collection tarn.gateway as a galaxy tarball, build/tarn-gateway-VERSION.tar.gz, for
# `ansible-galaxy collection install`; `make install` and the package install it unpacked.
.PHONY: ansible-collection
ansible-collection:
	mkdir -p $(BUILD_DIR)
	ansible-galaxy collection build ansible --output-path $(BUILD_DIR) --force

# dpkg-buildpackage -us -uc -b on a copy of the tracked files, with its own full compile.
package: deps
	JOBS=$(JOBS) scripts/build-package $(PACKAGE_DIR)

# Two full compiles without ccache (a cached object would hide a difference), so not in `make test`.
.PHONY: package-check
package-check: deps
	JOBS=$(JOBS) scripts/check-reproducible $(PACKAGE_CHECK_DIR)

# The benchmark programs are built here only, which keeps half a minute out of `make test`.
bench: test-build
	cmake -S . -B $(BUILD_DIR) -DTARN_BENCH=ON >/dev/null
	cmake --build $(BUILD_DIR) -j $(JOBS)
	$(PYTHON) bench/full_run.py --binary $(abspath $(BUILD_DIR))/tarn-block
	$(PYTHON) bench/large_rule.py --binary $(abspath $(BUILD_DIR))/tarn-block
	$(PYTHON) bench/escaped_name.py --block $(abspath $(BUILD_DIR))/tarn-block --rule-binary $(abspath $(BUILD_DIR))/tarn-rule
	$(PYTHON) bench/apply_feed.py --block $(abspath $(BUILD_DIR))/tarn-block --rule-binary $(abspath $(BUILD_DIR))/tarn-rule
	$(PYTHON) bench/apply_scaling.py --block $(abspath $(BUILD_DIR))/tarn-block --rule-binary $(abspath $(BUILD_DIR))/tarn-rule
	$(PYTHON) bench/crowdsec_burst.py --block $(abspath $(BUILD_DIR))/tarn-block --rule-binary $(abspath $(BUILD_DIR))/tarn-rule
	$(BUILD_DIR)/bench-rule_edit
	$(BUILD_DIR)/bench-json_tree
	$(BUILD_DIR)/bench-pem_read

soak: test-build
	$(PYTHON) bench/soak.py --binary $(abspath $(BUILD_DIR))/tarn-block

clean:
	rm -rf $(BUILD_DIR) $(FUZZ_DIR)
