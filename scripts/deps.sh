#!/usr/bin/env bash
# Checks that this machine has the commands, and the versions of them, that building or testing
# needs. Where Debian's apt-get is, it installs what is missing (through sudo when not root),
# once it has seen that the versions apt-get can bring are new enough; elsewhere, or where they
# are not, it stops with one line that names what is missing.
# usage: deps.sh [build|test]   (default: test)
#   build  CMake 3.18 or newer, a C++20 compiler (g++ 10 or newer, clang 14 or newer), make or
#          ninja; the compiler is $CXX with $CXXFLAGS where set, as CMake takes them; one that
#          compiles but cannot link is told apart, with the library the linker does not find
#          and, for clang's own (-lc++abi, -lc++), its package (libc++abi-N-dev, libc++-N-dev)
#   test   also CMake 3.25 or newer, GoogleTest (and its sources, for the builds that compile
#          it themselves), g++ 11, clang with its fuzzing and sanitizer runtimes, clang 16 with
#          libc++, clang-tidy, the MinGW-w64 cross compiler and Wine, the Arm64 and s390x cross
#          compilers and qemu-user, setpriv (to run permission cases as another user), strace
#          (to make system calls fail), debootstrap (to build in a Debian 11 root), dpkg-dev, file, lintian and readelf
#          (to make and check the Debian package), rpmbuild and rpmlint (the RPM package), and
#          gmx (GROMACS: the FIFO recipe's test with the real dump command)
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

# The C++20 the sources use that older compilers and libraries lack, a line of each.
probe_std='int main() { return 0; }'
probe_span='#include <span>
int span_probe() { int a[1] = {0}; std::span<int> s(a); return s[0]; }'
probe_bit='#include <bit>
int bit_probe() { return std::bit_width(5u) == 3 && std::endian::native != std::endian::big; }'
probe_concepts='template <class T> concept addable = requires(T x) { x + x; };
static_assert(addable<int>);'
# try_compile TEXT COMPILER [FLAGS...]: the compiler builds and links TEXT as C++20.
try_compile() {
  printf '%s\n' "$1" >"$tmp/t.cpp"
  shift
  "$@" -std=c++20 -o "$tmp/t" "$tmp/t.cpp" >/dev/null 2>&1
}
# compiles COMPILER [FLAGS...]: it builds all the probes.
compiles() {
  try_compile "$probe_span
$probe_bit
$probe_concepts
$probe_std" "$@"
}
# lacks COMPILER [FLAGS...]: what of the probes it does not build, as the user reads it.
lacks() {
  if ! try_compile "$probe_std" "$@"; then echo "compiles no C++20"; return; fi
  local out=""
  try_compile "$probe_span
$probe_std" "$@" || out="std::span"
  try_compile "$probe_bit
$probe_std" "$@" || out="$out${out:+, }std::bit_width or std::endian"
  try_compile "$probe_concepts
$probe_std" "$@" || out="$out${out:+, }concepts"
  [ -n "$out" ] || out="the C++20 features together"
  echo "lacks $out"
}

# cannot_link COMPILER [FLAGS...]: the compiler compiles C++20 but cannot link it (a library
# missing: -lc++abi without libc++abi-N-dev); prints what the linker finds no file of (-lc++abi),
# else its last line.
cannot_link() {
  printf '%s\n' "$probe_std" >"$tmp/l.cpp"
  "$@" -std=c++20 -c -o "$tmp/l.o" "$tmp/l.cpp" >/dev/null 2>&1 || return 1
  ! "$@" -std=c++20 -o "$tmp/l" "$tmp/l.o" >"$tmp/l.err" 2>&1 || return 1
  sed -n 's/.*cannot find \(-l[^ :]*\).*/\1/p' "$tmp/l.err" | head -n 1 | grep . || tail -n 1 "$tmp/l.err"
}
# library_package COMPILER LIBRARY: the Debian package that brings clang's LIBRARY (-lc++abi,
# -lc++) for that clang's version; nothing for another compiler or library.
library_package() {
  local n
  "$1" --version 2>/dev/null | grep -q clang || return 0
  n=$("$1" -dumpversion 2>/dev/null | cut -d. -f1)
  case $2 in
    -lc++abi) echo "libc++abi-$n-dev" ;;
    -lc++) echo "libc++-$n-dev" ;;
  esac
}

missing=""   # what is missing, as the user reads it, "; " between
packages=""  # the Debian packages that bring it
needs=""     # PACKAGE=VERSION: the version of a package that the step needs at least
lack() {
  missing="$missing${missing:+; }$1"; shift
  for p in "$@"; do
    case $p in *=*) needs="$needs ${p}"; p=${p%%=*} ;; esac
    case " $packages " in *" $p "*) ;; *) packages="$packages $p" ;; esac
  done
}

check_build() {
  local need=3.18 v cxx c what lib pkg
  [ "$step" = build ] || need=3.25  # the presets and the tests
  if ! has cmake; then
    lack "CMake $need or newer" cmake=$need
  else
    v=$(cmake --version | sed -n '1s/^cmake version //p')
    at_least "$v" $need || lack "CMake $need or newer (this one is $v)" cmake=$need
  fi
  # The compiler CMake takes: $CXX, else the first of these that is there; with $CXXFLAGS.
  cxx=${CXX:-}
  if [ -z "$cxx" ]; then
    for c in c++ g++ clang++; do
      if has $c; then cxx=$c; break; fi
    done
  fi
  # shellcheck disable=SC2086
  if [ -z "$cxx" ]; then
    lack "a C++20 compiler (g++ 10 or newer, or clang 14 or newer)" g++=10
  elif ! compiles "$cxx" ${CXXFLAGS:-}; then
    if lib=$(cannot_link "$cxx" ${CXXFLAGS:-}); then
      # Not the language but a library: the package that brings it is the one to install, also
      # for a compiler named by CXX.
      pkg=$(library_package "$cxx" "$lib")
      lack "a C++ compiler that links ($cxx${CXXFLAGS:+ $CXXFLAGS} compiles C++20 but cannot link it: the linker finds no $lib${pkg:+, which $pkg brings})" $pkg
    else
      what="a C++20 compiler (g++ 10 or newer, or clang 14 or newer; $cxx${CXXFLAGS:+ $CXXFLAGS} $(lacks "$cxx" ${CXXFLAGS:-}))"
      # A compiler named by CXX is the user's choice: installing g++ would not change it.
      if [ -n "${CXX:-}" ]; then lack "$what"; else lack "$what" g++=10; fi
    fi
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
  has strace || lack "strace" strace
  has debootstrap || lack "debootstrap" debootstrap
  { has mkfs.xfs || [ -x /usr/sbin/mkfs.xfs ]; } || lack "mkfs.xfs (xfs images for the table's tests)" xfsprogs
  { has mkfs.btrfs || [ -x /usr/sbin/mkfs.btrfs ]; } || lack "mkfs.btrfs (btrfs images for the table's tests)" btrfs-progs
  has dpkg-shlibdeps || lack "dpkg-shlibdeps" dpkg-dev
  has file || lack "file" file
  has lintian || lack "lintian" lintian
  has readelf || lack "readelf" binutils
  has rpmbuild || lack "rpmbuild" rpm
  has rpmlint || lack "rpmlint" rpmlint
  has gmx || lack "gmx (GROMACS)" gromacs
  has git || lack "git" git
  # The Python module, for the system's python3, and its tests (gmx, above, for read_tpr's and
  # the FIFO recipe's: GROMACS is about 66 MB to download, 320 MB installed, most of it data).
  /usr/bin/python3 -c 'import numpy, pybind11, pytest, sysconfig, os, sys
sys.exit(not os.path.exists(os.path.join(sysconfig.get_paths()["include"], "Python.h")))' 2>/dev/null &&
    [ -f /usr/lib/cmake/pybind11/pybind11Config.cmake ] ||
    lack "Python 3 with its headers, NumPy, pybind11 and pytest" python3-dev python3-numpy \
      python3-pybind11 pybind11-dev python3-pytest
}

check() {
  missing="" packages="" needs=""
  check_build
  [ "$step" = build ] || check_test
}

# The one line where apt-get cannot help: the Linux .tar.gz runs without any of it.
tarball="The Linux .tar.gz needs none of this: make it with scripts/package.sh on a Linux machine with the build tools, copy it here, unpack it and run its bin/chgextract."

check
[ -z "$missing" ] && exit 0
if ! has apt-get; then
  echo "missing: $missing. Install with this system's package manager. $tarball" >&2
  exit 1
fi
sudo=""
[ "$(id -u)" = 0 ] || sudo=sudo
$sudo apt-get update -qq
# Before installing: a package apt-get does not have, or only older than needed, stops it.
# candidate PACKAGE: the version apt-get would install, without epoch and Debian revision.
candidate() {
  apt-cache policy "$1" 2>/dev/null |
    sed -n 's/^ *Candidate: *\([0-9]*:\)\{0,1\}\([^-~+]*\).*$/\2/p' | grep -v '^(none)$' || true
}
unavailable() {
  local out="" p v n
  for p in $packages; do
    v=$(candidate "$p")
    if [ -z "$v" ]; then out="$out${out:+, }no $p"; continue; fi
    for n in $needs; do
      [ "${n%%=*}" = "$p" ] && ! at_least "$v" "${n#*=}" && out="$out${out:+, }$p $v (${n#*=} needed)"
    done
  done
  echo "$out"
}
no=$(unavailable)
if [ -n "$no" ]; then
  echo "missing: $missing; apt-get cannot bring it here: $no. $tarball" >&2
  exit 1
fi
if [ -z "$packages" ]; then
  echo "missing: $missing" >&2
  exit 1
fi
# A second round only for packages that the first made known (the runtimes of the clang it
# installed), never the same ones again.
tried=""
while :; do
  new=""
  for p in $packages; do
    case " $tried " in *" $p "*) ;; *) new="$new $p" ;; esac
  done
  [ -n "$new" ] || break
  echo "installing:$new"
  # Its errors and warnings shown, not debconf's notes on how it configures the packages.
  # shellcheck disable=SC2086
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq $new >/dev/null 2>"$tmp/apt.err" ||
    { status=$?; cat "$tmp/apt.err" >&2; exit $status; }
  grep -v -e '^debconf: ' -e '^Extracting templates from packages' "$tmp/apt.err" >&2 || true
  tried="$tried$new"
  check
  [ -z "$missing" ] && exit 0
done
echo "still missing after installing: $missing" >&2
exit 1
