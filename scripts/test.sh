#!/usr/bin/env bash
# Builds chgextract every way it ships or is checked, and runs the whole suite on each build:
# gcc release; gcc with AddressSanitizer and UndefinedBehaviorSanitizer; clang release; a
# bounded fuzzing run (FUZZ_SECONDS, default 60); the Windows build under Wine; the Arm64 and
# the big-endian s390x Linux builds under qemu-user; then packs and checks the packages.
set -eu
cd "$(dirname "$0")/.."
bash scripts/deps.sh test
jobs=$(nproc)
root=$PWD
export WINEDEBUG=-all
export WINEPREFIX=${WINEPREFIX:-$root/build-mingw/wineprefix}

section() { printf '\n== %s\n' "$*"; }
suite() { ctest --test-dir "$1" --output-on-failure -j "$jobs" --timeout 900; }
configure() { cmake -S . -B "$@" -DCHGEXTRACT_WERROR=ON >/dev/null; }

section "gcc, release: unit tests and end-to-end cases"
configure build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$jobs"
suite build

section "gcc, AddressSanitizer and UndefinedBehaviorSanitizer"
configure build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCHGEXTRACT_SANITIZE=ON
cmake --build build-asan -j "$jobs"
E2E_NO_ULIMIT=1 suite build-asan

section "clang, release"
configure build-clang -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=clang++
cmake --build build-clang -j "$jobs"
suite build-clang

section "fuzzing the dump reader for ${FUZZ_SECONDS:-60} s"
configure build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DCHGEXTRACT_FUZZ=ON -DCHGEXTRACT_TESTS=OFF
cmake --build build-fuzz -j "$jobs" --target dump_fuzz
bash tests/fuzz/run.sh build-fuzz "${FUZZ_SECONDS:-60}"

section "Windows (MinGW-w64), end-to-end cases under Wine"
configure build-mingw -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
cmake --build build-mingw -j "$jobs"
/usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1 || true  # a fresh Wine prefix, once
# One Wine server for the whole suite: a server that exits between two runs while the next one
# connects fails that run ("recvmsg: Connection reset by peer").
/usr/lib/wine/wineserver64 -w
/usr/lib/wine/wineserver64 -p
trap '/usr/lib/wine/wineserver64 -k 2>/dev/null || true' EXIT
suite build-mingw
/usr/lib/wine/wineserver64 -k 2>/dev/null || true
trap - EXIT

for arch in aarch64 s390x; do
  section "Linux on $arch (cross build), unit tests and end-to-end cases under qemu-$arch"
  configure build-$arch -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/$arch-linux-gnu.cmake
  cmake --build build-$arch -j "$jobs"
  suite build-$arch
  # Every real dump gives the x86-64 build's table, byte for byte.
  for d in tests/fixtures/*/; do
    work=$(mktemp -d)
    cp "$d/dump.txt" "$work/"
    (cd "$work" && echo | "$root/build/chgextract" >/dev/null && mv charge.txt x86_64.txt &&
      echo | "qemu-$arch" "$root/build-$arch/chgextract" >/dev/null)
    cmp "$work/x86_64.txt" "$work/charge.txt" || { echo "$arch table differs on $d"; exit 1; }
    rm -rf "$work"
  done
  echo "real dumps: the same tables as on x86-64"
done

section "packages: Linux .tar.gz (x86-64, Arm64), Debian .deb and Windows .zip"
rm -rf build/dist build-mingw/dist build-aarch64/dist
cpack --config build/CPackConfig.cmake -B build/dist >/dev/null
cpack --config build-mingw/CPackConfig.cmake -B build-mingw/dist >/dev/null
cpack --config build-aarch64/CPackConfig.cmake -B build-aarch64/dist >/dev/null
check_package() {  # check_package ARCHIVE FILE...
  local listing; listing=$(cmake -E tar tf "$1")
  shift
  for f in "$@"; do
    grep -q "/$f\$" <<<"$listing" || { echo "package lacks $f"; exit 1; }
  done
}
check_package build/dist/chgextract-*-linux-*.tar.gz bin/chgextract share/doc/chgextract/README.md \
  share/doc/chgextract/LICENSE
check_package build-aarch64/dist/chgextract-*-linux-aarch64.tar.gz bin/chgextract \
  share/doc/chgextract/README.md share/doc/chgextract/LICENSE
check_package build-mingw/dist/chgextract-*-windows-*.zip bin/chgextract.exe README.md LICENSE
# The Arm64 archive's program is an Arm64 program.
arm=$(mktemp -d)
tar -xzf build-aarch64/dist/chgextract-*-linux-aarch64.tar.gz -C "$arm"
(cd "$arm" && cp "$root/examples/dump.txt" . && echo | qemu-aarch64 ./chgextract-*/bin/chgextract >/dev/null &&
  cmp -s charge.txt "$root/tests/fixtures/spce_water/charge.txt") || { echo "the Arm64 archive's program fails"; exit 1; }
rm -rf "$arm"
# The Debian package: lintian (which also checks the manual page) finds no error, and the
# program it installs runs on the example.
deb=build/dist/chgextract_1.1_$(dpkg --print-architecture).deb
lint=0; lintian --fail-on error "$deb" >build/dist/lintian.txt 2>&1 || lint=$?
grep -v 'running with root privileges' build/dist/lintian.txt || true
[ "$lint" = 0 ] || { echo "lintian reports errors in $deb"; exit 1; }
droot=$(mktemp -d)
dpkg -x "$deb" "$droot"
for f in usr/bin/chgextract usr/share/doc/chgextract/README.md usr/share/doc/chgextract/LICENSE \
  usr/share/doc/chgextract/copyright usr/share/man/man1/chgextract.1.gz; do
  [ -f "$droot/$f" ] || { echo "the Debian package lacks /$f"; exit 1; }
done
(cd "$droot" && cp "$root/examples/dump.txt" . && echo | ./usr/bin/chgextract >/dev/null &&
  cmp -s charge.txt "$root/tests/fixtures/spce_water/charge.txt") || { echo "the Debian package's program fails"; exit 1; }
rm -rf "$droot"
echo "packages: 4 passed, 0 failed"
