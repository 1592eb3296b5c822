# Cross build for the target: 32-bit ARM, Debian's armhf ABI (hard float; 32-bit pointers,
# long and time_t; unsigned plain char). Details and set-up: cmake/README.md.
#   cmake -S . -B build-armhf -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-armhf.cmake \
#         -DKAVO_ARMHF_SYSROOT=$PWD/build-armhf-sysroot
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(KAVO_ARMHF_TRIPLE arm-linux-gnueabihf)

# scripts/armhf-sysroot makes the sysroot. CMake's compiler checks re-read this file in a
# project of their own, which sees only the variables listed below.
if(NOT KAVO_ARMHF_SYSROOT AND DEFINED ENV{KAVO_ARMHF_SYSROOT})
  set(KAVO_ARMHF_SYSROOT "$ENV{KAVO_ARMHF_SYSROOT}")
endif()
if(NOT KAVO_ARMHF_SYSROOT OR NOT EXISTS "${KAVO_ARMHF_SYSROOT}/usr/lib/${KAVO_ARMHF_TRIPLE}")
  message(FATAL_ERROR "KAVO_ARMHF_SYSROOT must name an armhf sysroot (scripts/armhf-sysroot DIR)")
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KAVO_ARMHF_SYSROOT)

set(CMAKE_SYSROOT "${KAVO_ARMHF_SYSROOT}")
# ccache with a base folder rewrites the sysroot as a relative path in the compiler checks,
# CMake then misses the sysroot's /usr/include among the compiler's own folders and passes
# it as -isystem, which puts the C headers before the C++ ones. Compiling is unaffected.
unset(ENV{CCACHE_BASEDIR})
set(CMAKE_C_COMPILER ${KAVO_ARMHF_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${KAVO_ARMHF_TRIPLE}-g++)

# Libraries, headers and CMake packages from the sysroot only; programs from the host.
set(CMAKE_FIND_ROOT_PATH "${KAVO_ARMHF_SYSROOT}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The host's pkg-config, reading only the sysroot's .pc files and prefixing their paths.
set(ENV{PKG_CONFIG_LIBDIR}
    "${KAVO_ARMHF_SYSROOT}/usr/lib/${KAVO_ARMHF_TRIPLE}/pkgconfig:${KAVO_ARMHF_SYSROOT}/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "${KAVO_ARMHF_SYSROOT}")
set(ENV{PKG_CONFIG_PATH} "")

# Tests (and gtest's test discovery) run the target programs under user-mode QEMU. The
# run-time libraries come from the host's :armhf packages (multiarch), so a program one of
# them starts, which reaches QEMU through binfmt_misc, finds the same libraries.
find_program(KAVO_QEMU_ARM qemu-arm REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "${KAVO_QEMU_ARM}")
