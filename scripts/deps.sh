#!/usr/bin/env bash
# Checks that this machine has the commands, and the versions of them, that building or testing
# needs. Where Debian's apt-get is, it installs what is missing (through sudo when not root);
# elsewhere it stops with one line that names what is missing.
# usage: deps.sh [build|test]   (default: test)
#   build  CMake 3.25 or newer, a C++20 compiler (g++ 11 or newer, clang 14 or newer), make or
#          ninja
#   test   also GoogleTest (and its sources, for the builds that compile it themselves), g++ 11,
#          clang with its fuzzing and sanitizer runtimes, clang 16 with libc++, clang-tidy, the
#          MinGW-w64 cross compiler and Wine, the Arm64 and s390x cross compilers and
#          qemu-user, setpriv (to run permission cases as another user), and dpkg-dev, file,
#          lintian and readelf (to make and check the Debian package)
# Lists are plain strings, not arrays: bash 3.2 (macOS) cannot expand an empty array under -u.
set -eu
step=${1:-test}
tmp=$(mktemp -d "${TMPDIR:-/tmp}/chgdeps.XXXXXX")
trap 'rm -rf "$tmp"' EXIT

has() { command -v "$1" >/dev/null 2>&1; }
# at_least HAVE NEED: version HAVE (X.Y.Z, any suffix) is NEED or newer.
at_least() {
  awk -v h="$1" -v n="$2" 'BEGIN { split(h, a, "."); split(n, b, ".")
    for (i = 1; i <= 3; i++) { if (a[i] + 0 > b[i] + 0) exit 0; if (a[i] + 0 < b[i] + 0) exit 1 }
    exit 0 }'
}
# compiles COMPILER [FLAGS...]: the compiler builds and links a line of the C++20 the sources
# use (std::bit_cast: g++ 11, clang 14).
compiles() {
  printf '%s\n' '#include <bit>' '#include <span>' \
    'int main() { double d = 1; std::span<double> s(&d, 1); return std::bit_cast<long long>(s[0]) == 0; }' \
    >"$tmp/t.cpp"
  "$@" -std=c++20 -o "$tmp/t" "$tmp/t.cpp" >/dev/null 2>&1
}

missing=""   # what is missing, as the user reads it, "; " between
packages=""  # the Debian packages that bring it
lack() {
  missing="$missing${missing:+; }$1"; shift
  for p in "$@"; do
    case " $packages " in *" $p "*) ;; *) packages="$packages $p" ;; esac
  done
}

check_build() {
  if ! has cmake; then
    lack "CMake 3.25 or newer" cmake
  else
    v=$(cmake --version | sed -n '1s/^cmake version //p')
    at_least "$v" 3.25 || lack "CMake 3.25 or newer (this one is $v)" cmake
  fi
  # The compiler CMake takes: $CXX, else the first of these that is there.
  cxx=${CXX:-}
  if [ -z "$cxx" ]; then
    for c in c++ g++ clang++; do
      if has $c; then cxx=$c; break; fi
    done
  fi
  if [ -z "$cxx" ]; then
    lack "a C++20 compiler (g++ 11 or newer, or clang 14 or newer)" g++
  elif ! compiles "$cxx"; then
    lack "a C++20 compiler (g++ 11 or newer, or clang 14 or newer; $cxx cannot compile C++20)" g++
  fi
  has make || has ninja || lack "make or ninja" make
}

# The runtimes of the clang found: Debian 12 ships them apart (libclang-rt-N-dev), older
# releases inside libclang-common-N-dev.
clang_runtime_package() {
  local n; n=$(clang++ -dumpversion | cut -d. -f1)
  if apt-cache show "libclang-rt-$n-dev" >/dev/null 2>&1; then echo "libclang-rt-$n-dev"
  else echo "libclang-common-$n-dev"; fi
}

check_test() {
  [ -f "$tmp/gtest.cpp" ] || printf '%s\n' '#include <gtest/gtest.h>' 'TEST(a, b) {}' >"$tmp/gtest.cpp"
  if ! has g++ || ! g++ -std=c++20 -o "$tmp/g" "$tmp/gtest.cpp" -lgtest -lgtest_main -pthread >/dev/null 2>&1; then
    lack "GoogleTest" libgtest-dev
  fi
  [ -f /usr/src/googletest/CMakeLists.txt ] || lack "GoogleTest's sources in /usr/src/googletest" libgtest-dev
  has g++-11 || lack "g++ 11 (g++-11)" g++-11
  if ! has clang++; then
    lack "clang 14 or newer" clang
  else
    printf '%s\n' '#include <cstddef>' '#include <cstdint>' \
      'extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t*, std::size_t) { return 0; }' >"$tmp/f.cpp"
    clang++ -fsanitize=fuzzer,address,undefined -o "$tmp/f" "$tmp/f.cpp" >/dev/null 2>&1 ||
      lack "clang's fuzzing and sanitizer runtimes" "$(clang_runtime_package)"
  fi
  has clang-tidy || lack "clang-tidy" clang-tidy
  has clang++-16 && compiles clang++-16 -stdlib=libc++ ||
    lack "clang 16 with libc++ (clang++-16)" clang-16 libc++-16-dev libc++abi-16-dev
  has x86_64-w64-mingw32-g++-posix || lack "the MinGW-w64 cross compiler" g++-mingw-w64-x86-64-posix
  [ -x /usr/lib/wine/wine64 ] || lack "Wine (/usr/lib/wine/wine64)" wine64
  has aarch64-linux-gnu-g++ || lack "the Arm64 Linux cross compiler" g++-aarch64-linux-gnu
  has s390x-linux-gnu-g++ || lack "the s390x Linux cross compiler" g++-s390x-linux-gnu
  { [ -x /usr/bin/qemu-aarch64 ] && [ -x /usr/bin/qemu-s390x ]; } || lack "qemu-user" qemu-user
  has setpriv || lack "setpriv" util-linux
  has dpkg-shlibdeps || lack "dpkg-shlibdeps" dpkg-dev
  has file || lack "file" file
  has lintian || lack "lintian" lintian
  has readelf || lack "readelf" binutils
  has git || lack "git" git
}

check() {
  missing="" packages=""
  check_build
  [ "$step" = build ] || check_test
}

check
[ -z "$missing" ] && exit 0
if ! has apt-get; then
  echo "missing: $missing. Install with this system's package manager; the Linux .tar.gz needs none of this: unpack it and run its bin/chgextract." >&2
  exit 1
fi
sudo=""
[ "$(id -u)" = 0 ] || sudo=sudo
$sudo apt-get update -qq
# Twice at most: the runtimes that clang needs are known once clang is there.
for round in 1 2; do
  echo "installing:$packages"
  # shellcheck disable=SC2086
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq $packages >/dev/null
  check
  [ -z "$missing" ] && exit 0
done
echo "still missing after installing: $missing" >&2
exit 1
