# Cross build for 64-bit ARM Linux (Debian arm64). Test programs run under
# qemu-aarch64.
set(QV_CROSS_PROCESSOR aarch64)
set(QV_CROSS_TRIPLE aarch64-linux-gnu)
set(QV_CROSS_EMULATOR qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/CrossLinux.cmake)
