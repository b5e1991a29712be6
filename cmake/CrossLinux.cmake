# What the cross builds for ARM Linux share (cmake/armhf-toolchain.cmake,
# cmake/arm64-toolchain.cmake): the toolchain of QV_CROSS_TRIPLE, the
# libraries of its folder and of multiarch, and test programs run under the
# emulator QV_CROSS_EMULATOR (a qemu-user program).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${QV_CROSS_PROCESSOR})

set(CMAKE_C_COMPILER ${QV_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${QV_CROSS_TRIPLE}-g++)

# The cross toolchain's own libraries, then the machine itself for target
# libraries installed through multiarch (libdeflate-dev and libpng-dev of
# armhf in /usr/lib/arm-linux-gnueabihf, of arm64 in
# /usr/lib/aarch64-linux-gnu): the cross compiler searches both.
set(QV_CROSS_SYSROOT /usr/${QV_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH ${QV_CROSS_SYSROOT} /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The program loader and the C library must come from one glibc build. With
# -L, qemu starts the cross toolchain's loader, but that loader looks in
# /lib/<triple> first, where a target package installed through multiarch
# puts a C library of another build: the mix crashes (a thread start
# segfaults). The search path below makes the loader take the toolchain's
# own libc and libstdc++, whatever else is installed; libraries that only
# multiarch provides (libdeflate, libpng) are still found after them.
set(CMAKE_CROSSCOMPILING_EMULATOR
    ${QV_CROSS_EMULATOR} -L ${QV_CROSS_SYSROOT} -E LD_LIBRARY_PATH=${QV_CROSS_SYSROOT}/lib)
