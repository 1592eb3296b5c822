# The README's two commands: `make demo` and `make test`. Both install what is missing first.
JOBS     ?= $(shell nproc)
BUILD    ?= build
ASAN_DIR ?= build-asan
TSAN_DIR ?= build-tsan
CMAKE_FLAGS ?=

SAN_ENV = ASAN_OPTIONS=detect_leaks=1:detect_odr_violation=0:strict_string_checks=1 \
          LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitizers/lsan.supp:print_suppressions=0 \
          UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
          TSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitizers/tsan.supp:halt_on_error=1:second_deadlock_stack=1

.PHONY: all deps build test test-plain test-asan test-tsan demo bench clean

all: build

deps:
	scripts/install-deps

build: deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

test: deps test-plain test-asan test-tsan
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

demo: build
	scripts/demo $(BUILD) $(BUILD)/demo

bench: build
	scripts/bench $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_DIR) $(TSAN_DIR)
