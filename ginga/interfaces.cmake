# The two Ginga binder interfaces with their proxies and stubs, and the engine records.
add_library(ginga_interfaces STATIC
  ${CMAKE_CURRENT_LIST_DIR}/IGingaServer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IGingaCallBack.cpp)
target_include_directories(ginga_interfaces PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(ginga_interfaces PUBLIC kavo_binder kavo_utili)

if(BUILD_TESTING AND EXISTS ${CMAKE_CURRENT_LIST_DIR}/tests/interfaces/CMakeLists.txt)
  add_subdirectory(${CMAKE_CURRENT_LIST_DIR}/tests/interfaces ${CMAKE_CURRENT_BINARY_DIR}/tests/interfaces)
endif()
# Fuzzers are built with the host's clang, so only in a native build.
if(BUILD_TESTING AND NOT CMAKE_CROSSCOMPILING AND EXISTS ${CMAKE_CURRENT_LIST_DIR}/tests/fuzz/CMakeLists.txt)
  add_subdirectory(${CMAKE_CURRENT_LIST_DIR}/tests/fuzz ${CMAKE_CURRENT_BINARY_DIR}/tests/fuzz)
endif()
