# Cross build for the plug-in's real platform: 32-bit little-endian ARM
# Linux (Debian armhf). Test programs run under qemu-arm.
set(QV_CROSS_PROCESSOR arm)
set(QV_CROSS_TRIPLE arm-linux-gnueabihf)
set(QV_CROSS_EMULATOR qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/CrossLinux.cmake)
