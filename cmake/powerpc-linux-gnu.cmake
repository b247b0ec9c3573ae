# The 32-bit big-endian PowerPC build (./make.sh test-ppc): Debian's PowerPC cross compiler; the
# binaries run under qemu-ppc with the cross libraries as its root. Debian ships no PowerPC build
# of the media libraries, so this build leaves out what needs them (ORVANTA_WITH_MEDIA off) and builds
# GoogleTest from the source copy that libgtest-dev installs.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR powerpc)
set(CMAKE_C_COMPILER powerpc-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER powerpc-linux-gnu-g++)
set(ORVANTA_PPC_SYSROOT /usr/powerpc-linux-gnu)
set(CMAKE_FIND_ROOT_PATH ${ORVANTA_PPC_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-ppc -L ${ORVANTA_PPC_SYSROOT})
set(ORVANTA_WITH_MEDIA OFF CACHE BOOL "" FORCE)
set(ORVANTA_BUILD_BENCH OFF CACHE BOOL "" FORCE)
set(ORVANTA_GTEST_SOURCE /usr/src/googletest CACHE PATH "" FORCE)
