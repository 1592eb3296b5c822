# kavo_gtest(<name> SOURCES ... [LIBS ...] [LABELS ...] [TIMEOUT s] [ENV VAR=VAL ...])
# Builds one GoogleTest binary and registers each of its tests with CTest.
# LABELS: "tsan" marks threaded tests that the ThreadSanitizer pass runs,
#         "slow" marks tests that need real time to pass (still run by every pass).
include(GoogleTest)
find_package(GTest REQUIRED)

function(kavo_gtest name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main kavo_test_support ${T_LIBS})
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${T_LABELS}" TIMEOUT ${T_TIMEOUT}
               ENVIRONMENT "KAVO_BUILD_DIR=${CMAKE_BINARY_DIR};KAVO_SOURCE_DIR=${CMAKE_SOURCE_DIR};${T_ENV}")
endfunction()
