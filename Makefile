# The README's two commands: `make demo` and `make test`. Both install what is missing first.
JOBS     ?= $(shell nproc)
BUILD    ?= build
ASAN_DIR ?= build-asan
TSAN_DIR ?= build-tsan
ARMHF_DIR     ?= build-armhf
ARMHF_SYSROOT ?= $(CURDIR)/build-armhf-sysroot
ARMHF_ESPEAK  ?= /dev/shm/kavo-armhf-espeak
CMAKE_FLAGS ?=
comma := ,

# The passes `make test` runs side by side (see test below); a new pass is one more name here.
TEST_PASSES = test-plain test-asan test-tsan test-armhf

# Sanitizer settings reach every process of a test through the environment: CTest passes its
# own on, the test support's Process starts children with ours, and the programs' own
# children inherit it, so a service started by a test runs with the same suppressions.
# Third-party races are silenced only by the commented entries of tests/sanitizers/*.supp;
# halt_on_error makes any other report end the process that saw it.
SAN_ENV = ASAN_OPTIONS=detect_leaks=1:detect_odr_violation=0:strict_string_checks=1 \
          LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitizers/lsan.supp:print_suppressions=0 \
          UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
          TSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitizers/tsan.supp:halt_on_error=1:second_deadlock_stack=1

# Configures and builds one tree: $(call build_tree,DIR,CMAKE OPTIONS). A lock on this file
# lets one tree compile at a time, and a lock on CMakeLists.txt lets one pass's suite run at
# a time (run_suite), so passes started together keep at most one build and one suite on
# the CPU: a pass's tests run while the next tree compiles.
define build_tree
	cmake -S . -B $(1) $(2) $(CMAKE_FLAGS)
	flock $(CURDIR)/Makefile cmake --build $(1) -j $(JOBS)
endef
# $(call run_suite,DIR,ENVIRONMENT,CTEST OPTIONS)
define run_suite
	cd $(1) && $(2) flock $(CURDIR)/CMakeLists.txt ctest --output-on-failure -j $(JOBS) $(3)
endef

.PHONY: all deps build test $(TEST_PASSES) demo bench clean

all: build

deps:
	scripts/install-deps

build: deps
	$(call build_tree,$(BUILD))

# All passes at once; each one's output is printed whole when it ends.
test: deps
	$(MAKE) --no-print-directory -j $(words $(TEST_PASSES)) --output-sync=target $(TEST_PASSES)
	@echo "make test: all passes green"

test-plain: build
	$(call run_suite,$(BUILD),,--timeout 300)

# Same suite built with AddressSanitizer and UndefinedBehaviorSanitizer.
test-asan: deps
	$(call build_tree,$(ASAN_DIR),-DSANITIZE=address$(comma)undefined -DCMAKE_BUILD_TYPE=Debug)
	$(call run_suite,$(ASAN_DIR),$(SAN_ENV),--timeout 600)

# Threaded code (tests labelled "tsan") under ThreadSanitizer.
test-tsan: deps
	$(call build_tree,$(TSAN_DIR),-DSANITIZE=thread -DCMAKE_BUILD_TYPE=Debug)
	$(call run_suite,$(TSAN_DIR),$(SAN_ENV),--timeout 600 -L tsan --no-tests=ignore)

# The target's architecture: the suite cross-built for 32-bit ARM and run under qemu-arm
# (cmake/README.md). Plain build: no ThreadSanitizer run-time for armhf, and LeakSanitizer
# aborts under QEMU.
# QEMU artifacts, left out by name: /proc/<pid>/exe of an emulated program is QEMU itself,
# so the log collector cannot find the whitelisted process by its program in this test; and
# `ulimit -v` bounds the emulator, which reserves more than the 3 GiB a device's process
# has, so ginga_service cannot even start under that limit.
ARMHF_QEMU_ARTIFACTS = ^(LogCollectorLoop\.StickLifecycleStopChangeAndPullOut|GingaUnderLoad\.AddressSpaceAndDescriptorLimitsCostNoCrashAndNoSpinning)$$
test-armhf: deps
	scripts/armhf-setup $(ARMHF_SYSROOT) $(ARMHF_ESPEAK)
	cmake -S . -B $(ARMHF_DIR) -DKAVO_ARMHF_SYSROOT=$(ARMHF_SYSROOT) $(CMAKE_FLAGS) \
	      $(if $(wildcard $(ARMHF_DIR)/CMakeCache.txt),,-DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-armhf.cmake)
	flock $(CURDIR)/Makefile cmake --build $(ARMHF_DIR) -j $(JOBS)
	$(call run_suite,$(ARMHF_DIR),ESPEAK_DATA_PATH=$(ARMHF_ESPEAK),--timeout 600 -E '$(ARMHF_QEMU_ARTIFACTS)')

demo: build
	scripts/demo $(BUILD) $(BUILD)/demo

bench: build
	scripts/bench $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_DIR) $(TSAN_DIR) $(ARMHF_DIR)
