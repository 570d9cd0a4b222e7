# A Linux cross build with Debian's g++-<arch>-linux-gnu, for the toolchain files that set
# chg_cross_arch and include this one. Linked statically, so that the programs run under
# qemu-user (Debian: qemu-user) without a target system's libraries: the end-to-end cases and
# the unit tests run through qemu-<arch>.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${chg_cross_arch})
set(CMAKE_C_COMPILER ${chg_cross_arch}-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER ${chg_cross_arch}-linux-gnu-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${chg_cross_arch}-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/qemu-${chg_cross_arch})
