#!/usr/bin/env bash
# Makes the Linux .tar.gz archives alone, with this machine's build tools (those of
# `deps.sh build`: CMake 3.18 or newer, a C++20 compiler, make or ninja), without the tests or
# the other packages: the one of this machine's architecture (x86-64), and the Arm64 one where
# Debian's cross compiler (aarch64-linux-gnu-g++) is; and beside the first, where rpmbuild is
# (Debian's rpm package), the RPM package for the RHEL family. Prints their paths. Their programs are
# linked statically and need no library of the system: copy an archive to any Linux machine of
# its architecture (a cluster's login node), unpack it there and run its bin/chgextract.
# The builds are in build-package/, apart from the presets' build/.
set -eu
cd "$(dirname "$0")/.."
if [ "$(uname -s)" != Linux ]; then
  echo "package.sh makes the Linux archives, on Linux: this system is $(uname -s)" >&2
  exit 1
fi
bash scripts/deps.sh build
root=$PWD
. scripts/lib.sh
use_generator

# pack FOLDER [CMAKE_ARGUMENTS...]: configures and builds in build-package/FOLDER, and packs its
# .tar.gz into build-package/FOLDER/dist (for "native", where rpmbuild is, its .rpm too); prints
# the packages' paths. The build's report is kept
# in build-package/FOLDER.log, and shown where it fails.
pack() {
  local dir=build-package/$1 log=$root/build-package/$1.log gens=TGZ
  if [ "$1" = native ] && command -v rpmbuild >/dev/null 2>&1; then gens="TGZ;RPM"; fi
  shift
  mkdir -p build-package
  rm -rf "$dir/dist"
  if ! { cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DCHGEXTRACT_TESTS=OFF "$@" &&
    cmake --build "$dir" -j "$jobs" && (cd "$dir" && cpack -G "$gens" -B "$root/$dir/dist"); } >"$log" 2>&1; then
    tail -n 30 "$log" >&2
    echo "the build in $dir failed; its whole report: $log" >&2
    exit 1
  fi
  ls "$root/$dir"/dist/chgextract-*.tar.gz
  [ "$gens" = TGZ ] || ls "$root/$dir"/dist/chgextract-*.rpm
}

pack native
if [ "$(uname -m)" != aarch64 ] && command -v aarch64-linux-gnu-g++ >/dev/null 2>&1; then
  # The cross build takes its compiler from the toolchain file, not from CXX.
  (unset CXX CXXFLAGS; pack aarch64 -DCMAKE_TOOLCHAIN_FILE="$root/cmake/aarch64-linux-gnu.cmake")
fi
