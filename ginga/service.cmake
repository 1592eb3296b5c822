# ginga_service with its server object and start-up; the GingaClient library; the
# ginga_client test tool.
find_package(PkgConfig REQUIRED)
pkg_check_modules(GINGA_IMAGE REQUIRED lcms2 zlib libjpeg)
find_library(LIBMNG_LIBRARY mng REQUIRED)  # libmng ships no pkg-config file

# GingaClient goes into a shared library for client applications and is also part of
# ginga_service, which exports it.
add_library(gingaclient SHARED ${CMAKE_CURRENT_LIST_DIR}/GingaClient.cpp)
target_include_directories(gingaclient PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(gingaclient PUBLIC ginga_interfaces tvplat)

# The server object and its start-up, as objects: every entry point the engine may look up
# stays in the program, and the in-process tests link the same objects.
add_library(ginga_server OBJECT
  ${CMAKE_CURRENT_LIST_DIR}/GingaServer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GingaServerWrap.cpp)
target_link_libraries(ginga_server PUBLIC ginga_interfaces ginga_engine)

add_executable(ginga_service
  ${CMAKE_CURRENT_LIST_DIR}/main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GingaClient.cpp)
set_target_properties(ginga_service PROPERTIES ENABLE_EXPORTS ON)
# The engine libraries loaded into the process use libmng and its companions from the
# program's global scope, although the program itself calls none of them.
target_link_libraries(ginga_service PRIVATE ginga_server ginga_interfaces ginga_engine tvplat
  -Wl,--no-as-needed ${LIBMNG_LIBRARY} ${GINGA_IMAGE_LINK_LIBRARIES} -Wl,--as-needed)

add_executable(ginga_client ${CMAKE_CURRENT_LIST_DIR}/tools/ginga_client.cpp)
target_link_libraries(ginga_client PRIVATE gingaclient)

if(BUILD_TESTING AND EXISTS ${CMAKE_CURRENT_LIST_DIR}/tests/service/CMakeLists.txt)
  add_subdirectory(${CMAKE_CURRENT_LIST_DIR}/tests/service ${CMAKE_CURRENT_BINARY_DIR}/tests/service)
endif()
