# kavo_gtest(<name> SOURCES ... [LIBS ...] [LABEL <label>] [TIMEOUT s])
# Builds one GoogleTest binary and registers each of its tests with CTest.
# LABEL "tsan" marks threaded tests that the ThreadSanitizer pass runs.
# Tests find the build and source trees through kavo_test::buildDir()/sourceDir(), and set
# any environment their programs need themselves (gtest_discover_tests cannot carry list
# values such as several labels or environment entries to the discovered tests).
include(GoogleTest)
find_package(GTest REQUIRED)

function(kavo_gtest name)
  cmake_parse_arguments(T "" "TIMEOUT;LABEL" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  if(T_LABELS)  # accepted for one label, the same as LABEL
    list(LENGTH T_LABELS n)
    if(n GREATER 1)
      message(FATAL_ERROR "kavo_gtest(${name}): one label only")
    endif()
    set(T_LABEL ${T_LABELS})
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main kavo_test_support ${T_LIBS})
  set(props TIMEOUT ${T_TIMEOUT})
  if(T_LABEL)
    list(APPEND props LABELS ${T_LABEL})
  endif()
  # A cross build lists the tests when they run, under the emulator, not while building.
  set(mode POST_BUILD)
  if(CMAKE_CROSSCOMPILING)
    set(mode PRE_TEST)
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 DISCOVERY_MODE ${mode} PROPERTIES ${props})
endfunction()
