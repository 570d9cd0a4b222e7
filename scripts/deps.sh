#!/usr/bin/env bash
# Installs, with Debian's apt-get, the packages that building and testing need and that this
# machine lacks. usage: deps.sh [build|test]   (default: test)
#   build  the compiler and CMake
#   test   also GoogleTest, clang with its fuzzing and sanitizer runtimes, the MinGW-w64 cross
#          compiler and Wine, the Arm64 and s390x cross compilers and qemu-user, setpriv (to
#          run permission cases as another user), and dpkg-dev, file and lintian (to make and
#          check the Debian package)
set -eu
need=(cmake g++ make)
if [ "${1:-test}" = test ]; then
  need+=(libgtest-dev clang libclang-rt-14-dev g++-mingw-w64-x86-64-posix wine64 util-linux
    g++-aarch64-linux-gnu g++-s390x-linux-gnu qemu-user dpkg-dev file lintian)
fi
missing=()
for p in "${need[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "installing: ${missing[*]}"
sudo=""
[ "$(id -u)" = 0 ] || sudo=sudo
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
