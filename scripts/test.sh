#!/usr/bin/env bash
# Builds chgextract every way it ships or is checked, and runs the whole suite on each build,
# one CMake workflow preset each (CMakePresets.json, build folders under build/): gcc release,
# then clang-tidy on src (again after the Windows build, for its side); gcc with
# AddressSanitizer and UndefinedBehaviorSanitizer; clang release; g++ 11; clang 16 with libc++;
# a bounded fuzzing run (FUZZ_SECONDS, default 60); the Windows build under Wine; the Arm64 and
# the big-endian s390x Linux builds under qemu-user; then packs and checks the packages, builds
# the shipped programs again from a copy of the sources in another folder to check that they
# come out the same bytes, and prints where the packages are.
set -eu
cd "$(dirname "$0")/.."
bash scripts/deps.sh test
root=$PWD
jobs=$(nproc 2>/dev/null || getconf _NPROCESSORS_ONLN)
export CMAKE_BUILD_PARALLEL_LEVEL=$jobs CTEST_PARALLEL_LEVEL=$jobs

section() { printf '\n== %s\n' "$*"; }
# Configure (its report left out), build and test, as `cmake --workflow --preset NAME` does.
workflow() { cmake --workflow --preset "$1" | grep -v '^-- '; return "${PIPESTATUS[0]}"; }
fail() { echo "$*"; exit 1; }

section "gcc, release: unit tests and end-to-end cases"
workflow release

section "clang-tidy on src (.clang-tidy), from the release build's compile commands"
bash scripts/tidy.sh build/release

section "gcc, AddressSanitizer and UndefinedBehaviorSanitizer"
workflow sanitizers

section "clang, release"
workflow clang

section "g++ 11, release"
workflow gcc11

section "clang 16 with libc++, release"
workflow libcxx

section "fuzzing the dump reader for ${FUZZ_SECONDS:-60} s"
workflow fuzzing

# The Wine servers (one a prefix for the whole suite, and one without capabilities for the
# permission cases when run as root) are started and stopped by the suite's own fixture.
section "Windows (MinGW-w64), end-to-end cases under Wine"
workflow mingw
bash scripts/tidy.sh build/mingw

for arch in aarch64 s390x; do
  section "Linux on $arch (cross build), unit tests and end-to-end cases under qemu-$arch"
  workflow $arch
  # Every real dump gives the x86-64 build's table, byte for byte.
  for d in tests/fixtures/*/; do
    work=$(mktemp -d)
    cp "$d/dump.txt" "$work/"
    (cd "$work" && echo | "$root/build/release/chgextract" >/dev/null && mv charge.txt x86_64.txt &&
      echo | "qemu-$arch" "$root/build/$arch/chgextract" >/dev/null)
    cmp "$work/x86_64.txt" "$work/charge.txt" || fail "$arch table differs on $d"
    rm -rf "$work"
  done
  echo "real dumps: the same tables as on x86-64"
done

section "packages: Linux .tar.gz (x86-64, Arm64), Debian .deb and Windows .zip"
# The version, from CMake's project(): the one source of it.
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' build/release/CPackConfig.cmake)
[ -n "$version" ] || fail "no package version in build/release/CPackConfig.cmake"
grep -q "^chgextract ($version) " doc/changelog || fail "doc/changelog does not open with version $version"
for p in release mingw aarch64; do
  rm -rf build/$p/dist
  cpack --preset $p >/dev/null
done
x86_tgz=build/release/dist/chgextract-$version-linux-x86_64.tar.gz
arm_tgz=build/aarch64/dist/chgextract-$version-linux-aarch64.tar.gz
zip=build/mingw/dist/chgextract-$version-windows-x86_64.zip
deb=build/release/dist/chgextract_${version}_$(dpkg --print-architecture).deb
check_package() {  # check_package ARCHIVE FILE...
  local listing; listing=$(cmake -E tar tf "$1")
  shift
  for f in "$@"; do
    grep -q "/$f\$" <<<"$listing" || fail "package lacks $f"
  done
}
docs=(share/doc/chgextract/README.md share/doc/chgextract/LICENSE share/man/man1/chgextract.1.gz)
check_package "$x86_tgz" bin/chgextract "${docs[@]}"
check_package "$arm_tgz" bin/chgextract "${docs[@]}"
check_package "$zip" bin/chgextract.exe README.md LICENSE

# The archives' programs need no shared library and no program interpreter: they run on any
# Linux of their architecture, whatever its C library.
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
tar -xzf "$x86_tgz" -C "$unpacked"
tar -xzf "$arm_tgz" -C "$unpacked"
x86_prog=$unpacked/chgextract-$version-linux-x86_64/bin/chgextract
arm_prog=$unpacked/chgextract-$version-linux-aarch64/bin/chgextract
for prog in "$x86_prog" "$arm_prog"; do
  ! readelf -d "$prog" | grep -q NEEDED || fail "$prog needs a shared library"
  ! readelf -l "$prog" | grep -q -i interpreter || fail "$prog needs a program interpreter"
done
echo "archives: no shared library needed, no interpreter"
# The x86-64 one, copied alone with a real dump into an empty folder and run there as the root
# of its file system, writes the golden table.
if [ "$(id -u)" = 0 ]; then
  for d in tests/fixtures/*/; do
    jail=$(mktemp -d)
    cp "$x86_prog" "$d/dump.txt" "$jail/"
    (echo | chroot "$jail" /chgextract >/dev/null && cmp -s "$jail/charge.txt" "$d/charge.txt") ||
      fail "the x86-64 archive's program fails alone in a chroot on $d"
    rm -rf "$jail"
  done
  echo "x86-64 archive: its program alone in a chroot writes the golden tables"
else
  echo "not root: the x86-64 archive's program not run through chroot (that needs root)"
fi
# The Arm64 archive's program is an Arm64 program.
(cd "$unpacked" && cp "$root/examples/dump.txt" . && echo | qemu-aarch64 "$arm_prog" >/dev/null &&
  cmp -s charge.txt "$root/tests/fixtures/spce_water/charge.txt") || fail "the Arm64 archive's program fails"

# The Debian package: lintian (which also checks the manual page) finds no error, its program
# is the dynamically linked one, and what it installs runs on the example.
lint=0; lintian --fail-on error "$deb" >build/release/dist/lintian.txt 2>&1 || lint=$?
grep -v 'running with root privileges' build/release/dist/lintian.txt || true
[ "$lint" = 0 ] || fail "lintian reports errors in $deb"
droot=$(mktemp -d)
trap 'rm -rf "$unpacked" "$droot"' EXIT
dpkg -x "$deb" "$droot"
for f in usr/bin/chgextract usr/share/doc/chgextract/README.md usr/share/doc/chgextract/LICENSE \
  usr/share/doc/chgextract/copyright usr/share/man/man1/chgextract.1.gz; do
  [ -f "$droot/$f" ] || fail "the Debian package lacks /$f"
done
readelf -d "$droot/usr/bin/chgextract" | grep -q 'NEEDED.*libc\.so' || fail "the Debian package's program is not linked dynamically"
zcat "$droot/usr/share/man/man1/chgextract.1.gz" | head -n 1 | grep -q "\"chgextract $version\"" ||
  fail "the manual page does not name version $version"
(cd "$droot" && cp "$root/examples/dump.txt" . && echo | ./usr/bin/chgextract >/dev/null &&
  cmp -s charge.txt "$root/tests/fixtures/spce_water/charge.txt") || fail "the Debian package's program fails"
echo "packages: 4 passed, 0 failed"

section "reproducible programs: built again from a copy of the sources in another folder"
# The static Linux program of the .tar.gz and the Windows .exe, the same bytes from a build of
# the same sources in a folder of another name (no time stamp, no path in them).
again=$(mktemp -d "${TMPDIR:-/tmp}/chgextract-again.XXXXXX")
trap 'rm -rf "$unpacked" "$droot" "$again"' EXIT
git ls-files -z | xargs -0 cp --parents -t "$again"
for pair in release:static/chgextract:chgextract_static mingw:chgextract.exe:chgextract; do
  IFS=: read -r preset file target <<<"$pair"
  (cd "$again" && cmake --preset "$preset" >/dev/null && cmake --build --preset "$preset" --target "$target" >/dev/null)
  cmp "build/$preset/$file" "$again/build/$preset/$file" ||
    fail "build/$preset/$file differs when built from $again"
  echo "build/$preset/$file: the same bytes"
done

section "the packages"
for f in "$x86_tgz" "$arm_tgz" "$deb" "$zip"; do echo "$root/$f"; done
