# Cross build for s390x Linux (Debian: g++-s390x-linux-gnu), tested under qemu-s390x: a
# big-endian target, built only to show that the code assumes no byte order (it is not shipped).
set(chg_cross_arch s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
