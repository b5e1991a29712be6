# Cross build for the plug-in's real platform: 32-bit little-endian ARM
# Linux (Debian armhf). Test programs run under qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)

set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)

# The cross toolchain's own libraries, then the machine itself for armhf
# libraries installed through multiarch (libdeflate-dev:armhf, libpng-dev:armhf, in
# /usr/lib/arm-linux-gnueabihf): the cross compiler searches both.
set(CMAKE_FIND_ROOT_PATH /usr/arm-linux-gnueabihf /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The program loader and the C library must come from one glibc build. With
# -L, qemu-arm starts the cross toolchain's loader, but that loader looks in
# /lib/arm-linux-gnueabihf first, where an armhf package installed through
# multiarch puts a C library of another build: the mix crashes (a thread
# start segfaults). The search path below makes the loader take the
# toolchain's own libc and libstdc++, whatever else is installed; libraries
# that only multiarch provides (libdeflate, libpng) are still found after them.
set(QV_ARMHF_SYSROOT /usr/arm-linux-gnueabihf)
set(CMAKE_CROSSCOMPILING_EMULATOR
    qemu-arm -L ${QV_ARMHF_SYSROOT} -E LD_LIBRARY_PATH=${QV_ARMHF_SYSROOT}/lib)
