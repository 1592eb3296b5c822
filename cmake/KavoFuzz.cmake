# KAVO_FUZZ: builds the libFuzzer targets with clang (whatever compiler the project uses) in
# a sub-build, <build>/fuzz, and lets CTest run each for a short, bounded time. On by default
# where clang is found; never in a cross build (the fuzzers run on the build machine) nor
# beside ThreadSanitizer.
find_program(KAVO_CLANG NAMES clang clang-14)
find_program(KAVO_CLANGXX NAMES clang++ clang++-14)
set(kavo_fuzz_default OFF)
if(KAVO_CLANG AND KAVO_CLANGXX AND NOT SANITIZE STREQUAL "thread")
  set(kavo_fuzz_default ON)
endif()
option(KAVO_FUZZ "Build the libFuzzer targets with clang and run them briefly in the tests" ${kavo_fuzz_default})

if(KAVO_FUZZ AND BUILD_TESTING AND NOT CMAKE_CROSSCOMPILING)
  include(ExternalProject)
  set(fuzz_dir ${CMAKE_BINARY_DIR}/fuzz)
  ExternalProject_Add(kavo_fuzzers
    SOURCE_DIR ${PROJECT_SOURCE_DIR}/cmake/fuzz
    BINARY_DIR ${fuzz_dir}
    CMAKE_ARGS -DCMAKE_C_COMPILER=${KAVO_CLANG} -DCMAKE_CXX_COMPILER=${KAVO_CLANGXX}
               -DCMAKE_BUILD_TYPE=RelWithDebInfo
               -DCMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER}
               -DCMAKE_RUNTIME_OUTPUT_DIRECTORY=${fuzz_dir}/bin
               -DCMAKE_LIBRARY_OUTPUT_DIRECTORY=${fuzz_dir}/lib
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON)

  # New units found during a run go to a scratch folder; the corpus in the repository only
  # seeds the run.
  function(kavo_fuzz_test name binary)
    set(scratch ${fuzz_dir}/units/${name})
    file(MAKE_DIRECTORY ${scratch})
    add_test(NAME ${name} COMMAND ${fuzz_dir}/bin/${binary} -max_total_time=10 -seed=1 -rss_limit_mb=2048
             -print_final_stats=1 ${scratch} ${ARGN})
    set_tests_properties(${name} PROPERTIES TIMEOUT 120)
  endfunction()
  kavo_fuzz_test(ginga_stubs_fuzz fuzz_ginga_stubs)
  kavo_fuzz_test(binder_receive_fuzz fuzz_binder_receive ${PROJECT_SOURCE_DIR}/platform/binder/tests/fuzz/corpus)
endif()
