# Cross build for Arm64 Linux (Debian: g++-aarch64-linux-gnu), tested under qemu-aarch64.
set(chg_cross_arch aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
