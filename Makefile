# The README's two commands: `make demo` and `make test`. Both install what is missing first.
JOBS     ?= $(shell nproc)
BUILD    ?= build
ASAN_DIR ?= build-asan
TSAN_DIR ?= build-tsan
ARMHF_DIR     ?= build-armhf
ARMHF_SYSROOT ?= $(CURDIR)/build-armhf-sysroot
ARMHF_ESPEAK  ?= /dev/shm/kavo-armhf-espeak
CMAKE_FLAGS ?=

SAN_ENV = ASAN_OPTIONS=detect_leaks=1:detect_odr_violation=0:strict_string_checks=1 \
          LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitizers/lsan.supp:print_suppressions=0 \
          UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
          TSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitizers/tsan.supp:halt_on_error=1:second_deadlock_stack=1

.PHONY: all deps build test test-plain test-asan test-tsan test-armhf demo bench clean

all: build

deps:
	scripts/install-deps

build: deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

test: deps test-plain test-asan test-tsan test-armhf
	@echo "make test: all passes green"

test-plain: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 300

# Same suite built with AddressSanitizer and UndefinedBehaviorSanitizer.
test-asan: deps
	cmake -S . -B $(ASAN_DIR) -DSANITIZE=address,undefined -DCMAKE_BUILD_TYPE=Debug $(CMAKE_FLAGS)
	cmake --build $(ASAN_DIR) -j $(JOBS)
	cd $(ASAN_DIR) && $(SAN_ENV) ctest --output-on-failure -j $(JOBS) --timeout 600

# Threaded code (tests labelled "tsan") under ThreadSanitizer.
test-tsan: deps
	cmake -S . -B $(TSAN_DIR) -DSANITIZE=thread -DCMAKE_BUILD_TYPE=Debug $(CMAKE_FLAGS)
	cmake --build $(TSAN_DIR) -j $(JOBS)
	cd $(TSAN_DIR) && $(SAN_ENV) ctest --output-on-failure -j $(JOBS) --timeout 600 -L tsan --no-tests=ignore

# The target's architecture: the suite cross-built for 32-bit ARM and run under qemu-arm
# (cmake/README.md). Plain build: no ThreadSanitizer run-time for armhf, and LeakSanitizer
# aborts under QEMU.
# QEMU artifacts, left out by name: /proc/<pid>/exe of an emulated program is QEMU itself,
# so the log collector cannot find the whitelisted process by its program in this test.
ARMHF_QEMU_ARTIFACTS = ^LogCollectorLoop\.StickLifecycleStopChangeAndPullOut$$
test-armhf: deps
	scripts/armhf-setup $(ARMHF_SYSROOT) $(ARMHF_ESPEAK)
	cmake -S . -B $(ARMHF_DIR) -DKAVO_ARMHF_SYSROOT=$(ARMHF_SYSROOT) $(CMAKE_FLAGS) \
	      $(if $(wildcard $(ARMHF_DIR)/CMakeCache.txt),,-DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-armhf.cmake)
	cmake --build $(ARMHF_DIR) -j $(JOBS)
	cd $(ARMHF_DIR) && ESPEAK_DATA_PATH=$(ARMHF_ESPEAK) \
	  ctest --output-on-failure -j $(JOBS) --timeout 600 -E '$(ARMHF_QEMU_ARTIFACTS)'

demo: build
	scripts/demo $(BUILD) $(BUILD)/demo

bench: build
	scripts/bench $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_DIR) $(TSAN_DIR) $(ARMHF_DIR)
