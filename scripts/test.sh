#!/usr/bin/env bash
# Builds chgextract every way it ships or is checked, and runs the whole suite on each build,
# one CMake workflow preset each (CMakePresets.json, build folders under build/): gcc release,
# then clang-tidy on src (again after the Windows build, for its side); gcc with
# AddressSanitizer and UndefinedBehaviorSanitizer; clang release; g++ 11; clang 16 with libc++;
# a bounded fuzzing run (FUZZ_SECONDS, default 60); the Windows build under Wine; the Arm64 and
# the big-endian s390x Linux builds under qemu-user; then packs and checks the packages, builds
# the shipped programs again from a copy of the sources in another folder to check that they
# come out the same bytes, makes the Linux archives with scripts/package.sh, builds from the
# sources in a Debian 11 root with its own tools as the README tells, and prints the tests that
# did not run, with their reasons, and where the packages are.
set -eu
cd "$(dirname "$0")/.."
. scripts/lib.sh
bash scripts/deps.sh test
root=$PWD
export CMAKE_BUILD_PARALLEL_LEVEL=$jobs CTEST_PARALLEL_LEVEL=$jobs
mkdir -p build

section() { printf '\n== %s\n' "$*"; }
fail() { echo "$*"; exit 1; }
skips=""  # what did not run, and why: "WHERE: WHAT: REASON", one a line
skipped() { skips="$skips$1: $2: $3"$'\n'; echo "skipped: $2: $3"; }
# Configure (its report left out), build and test, as `cmake --workflow --preset NAME` does.
# Left out too: the linker's warning, on the static links of the unit tests, that GoogleTest's
# result streaming (which no test uses) calls getaddrinfo. The whole report is kept in
# build/NAME.log; the tests that ctest did not run are collected with their reasons.
workflow() {
  local status
  cmake --workflow --preset "$1" 2>&1 | tee "build/$1.log" |
    grep -v -e '^-- ' -e 'in function `testing::internal::StreamingListener' \
      -e "warning: Using 'getaddrinfo' in statically linked applications"
  status=${PIPESTATUS[0]}
  collect_skips "$1"
  return "$status"
}
# collect_skips PRESET: the tests its run did not run (ctest's list), each with its reason from
# the test's output in ctest's log: the end-to-end runner's "SKIP NAME: REASON" line (or a
# script's "SKIP: REASON"), the line after GoogleTest's "Skipped", else the output's last line.
collect_skips() {
  local name reason
  for name in $(sed -n 's/^[[:space:]]*[0-9]* - \(.*\) (Skipped)$/\1/p' "build/$1.log"); do
    reason=$(awk -v t="$name" '
      /^[0-9]+\/[0-9]+ Test: / { cur = substr($0, index($0, "Test: ") + 6); next }
      cur != t { next }
      /^Output:$/ { out = 1; getline; next }
      out && /^<end of output>$/ { print (skip != "" ? skip : (after != "" ? after : last)); exit }
      out {
        if ($0 ~ /^SKIP( [^:]*)?: /) { skip = $0; sub(/^SKIP( [^:]*)?: /, "", skip) }
        if (prev ~ /: Skipped$/ && after == "") after = $0
        if ($0 != "") last = $0
        prev = $0
      }' "build/$1/Testing/Temporary/LastTest.log" 2>/dev/null)
    skips="$skips$1: $name: ${reason:-(no reason in its output)}"$'\n'
  done
}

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
  # Every real dump gives its golden table, byte for byte, as the x86-64 build does (its suite
  # checks it).
  temp_dir work
  for d in tests/fixtures/*/; do
    golden_run "$d/dump.txt" "$d/charge.txt" "$work" "qemu-$arch" "$root/build/$arch/chgextract" ||
      fail "$arch table differs on $d"
  done
  echo "real dumps: the same tables as on x86-64"
done

section "packages: Linux .tar.gz (x86-64, Arm64), Debian .deb and Windows .zip"
# The version, from CMake's project(): the one source of it.
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' build/release/CPackConfig.cmake)
[ -n "$version" ] || fail "no package version in build/release/CPackConfig.cmake"
grep -q "^chgextract ($version) " doc/changelog || fail "doc/changelog does not open with version $version"
# CPack's report (and CPackDeb's) kept in build/PRESET/cpack.log, shown where it fails.
for p in release mingw aarch64; do
  rm -rf build/$p/dist
  cpack --preset $p >build/$p/cpack.log 2>&1 || { cat build/$p/cpack.log; fail "cpack --preset $p failed"; }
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
temp_dir unpacked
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
    temp_dir jail
    cp "$x86_prog" "$jail/"
    golden_run "$d/dump.txt" "$d/charge.txt" "$jail" chroot "$jail" /chgextract ||
      fail "the x86-64 archive's program fails alone in a chroot on $d"
  done
  echo "x86-64 archive: its program alone in a chroot writes the golden tables"
else
  skipped test.sh "the x86-64 archive's program alone in a chroot" "not root (chroot needs root)"
fi
# The Arm64 archive's program is an Arm64 program.
example=("$root/examples/dump.txt" "$root/tests/fixtures/spce_water/charge.txt")
temp_dir run
golden_run "${example[@]}" "$run" qemu-aarch64 "$arm_prog" || fail "the Arm64 archive's program fails"

# The Debian package: lintian (which also checks the manual page) finds no error, its program
# is the dynamically linked one, and what it installs runs on the example.
lint=0; lintian --fail-on error "$deb" >build/release/dist/lintian.txt 2>&1 || lint=$?
grep -v 'running with root privileges' build/release/dist/lintian.txt || true
[ "$lint" = 0 ] || fail "lintian reports errors in $deb"
temp_dir droot
dpkg -x "$deb" "$droot"
for f in usr/bin/chgextract usr/share/doc/chgextract/README.md usr/share/doc/chgextract/LICENSE \
  usr/share/doc/chgextract/copyright usr/share/man/man1/chgextract.1.gz; do
  [ -f "$droot/$f" ] || fail "the Debian package lacks /$f"
done
readelf -d "$droot/usr/bin/chgextract" | grep -q 'NEEDED.*libc\.so' || fail "the Debian package's program is not linked dynamically"
zcat "$droot/usr/share/man/man1/chgextract.1.gz" | head -n 1 | grep -q "\"chgextract $version\"" ||
  fail "the manual page does not name version $version"
golden_run "${example[@]}" "$run" "$droot/usr/bin/chgextract" || fail "the Debian package's program fails"
echo "packages: 4 passed, 0 failed"

section "packages: the RPM package, for the RHEL family"
# rpmlint (with the project's settings: the static program and no signature are meant) finds no
# error; the package holds the static program, the script, the manual pages and the licence;
# installed into an empty root (its own database, no dependency checked), its program runs on
# the example there. rpm's report is kept in build/release/dist/rpm.log, shown where it fails.
rpm_pkg=build/release/dist/chgextract-$version-1.$(uname -m).rpm
[ -f "$rpm_pkg" ] || fail "no $rpm_pkg: cpack --preset release made no RPM package (is rpmbuild there?)"
lint=0; rpmlint -c cmake/rpmlint.toml "$rpm_pkg" >build/release/dist/rpmlint.txt 2>&1 || lint=$?
grep -E ': (E|W): ' build/release/dist/rpmlint.txt || true
grep -q ' 0 errors,' build/release/dist/rpmlint.txt && [ "$lint" = 0 ] || {
  cat build/release/dist/rpmlint.txt; fail "rpmlint reports errors in $rpm_pkg"; }
temp_dir rroot
{ rpm --root "$rroot" --initdb && rpm --root "$rroot" -i --nodeps "$rpm_pkg" &&
  rpm --root "$rroot" -q chgextract; } >build/release/dist/rpm.log 2>&1 ||
  { cat build/release/dist/rpm.log; fail "$rpm_pkg does not install into an empty root"; }
for f in usr/bin/chgextract usr/bin/chgextract-tpr usr/share/doc/chgextract/README.md \
  usr/share/doc/chgextract/LICENSE usr/share/man/man1/chgextract.1.gz usr/share/man/man1/chgextract-tpr.1.gz; do
  [ -f "$rroot/$f" ] || fail "the RPM package lacks /$f"
done
! readelf -d "$rroot/usr/bin/chgextract" | grep -q NEEDED || fail "the RPM package's program needs a shared library"
(cd "$rroot" && cp "$root/examples/dump.txt" . && echo | ./usr/bin/chgextract >/dev/null &&
  cmp -s charge.txt "$root/tests/fixtures/spce_water/charge.txt") || fail "the RPM package's program fails"
# The script is in the Linux archives and the Debian package too; not in the Windows zip.
check_package "$x86_tgz" bin/chgextract-tpr share/man/man1/chgextract-tpr.1.gz
[ -x "$droot/usr/bin/chgextract-tpr" ] || fail "the Debian package lacks /usr/bin/chgextract-tpr"
! cmake -E tar tf "$zip" | grep -q chgextract-tpr || fail "the Windows zip holds chgextract-tpr"
rm -rf "$rroot"
echo "RPM package: rpmlint, installed into an empty root, its program run there: passed"

section "reproducible programs: built again from a copy of the sources in another folder"
# The static Linux program of the .tar.gz and the Windows .exe, the same bytes from a build of
# the same sources in a folder of another name (no time stamp, no path in them).
temp_dir again chgextract-again
git ls-files -z | xargs -0 cp --parents -t "$again"
for pair in release:static/chgextract:chgextract_static mingw:chgextract.exe:chgextract; do
  IFS=: read -r preset file target <<<"$pair"
  (cd "$again" && cmake --preset "$preset" >/dev/null && cmake --build --preset "$preset" --target "$target" >/dev/null)
  cmp "build/$preset/$file" "$again/build/$preset/$file" ||
    fail "build/$preset/$file differs when built from $again"
  echo "build/$preset/$file: the same bytes"
done

section "scripts/package.sh: the Linux archives alone, with the machine's build tools"
# The same files as the presets' archives, byte for byte (with the compiler of the release
# preset).
start=$SECONDS
CXX=g++ CXXFLAGS="" bash scripts/package.sh >build/package.out
echo "scripts/package.sh: $((SECONDS - start)) s"
temp_dir mine
[ "$(grep -c '\.tar\.gz$' build/package.out)" = 2 ] && [ "$(grep -c '\.rpm$' build/package.out)" = 1 ] &&
  [ "$(wc -l <build/package.out)" = 3 ] || fail "scripts/package.sh printed: $(cat build/package.out)"
# Its RPM package holds the files of the preset's (the build's time in it differs).
[ "$(rpm -qlp "$(grep '\.rpm$' build/package.out)")" = "$(rpm -qlp "$rpm_pkg")" ] ||
  fail "scripts/package.sh's RPM package holds other files than the preset's"
while read -r tgz; do
  tar -xzf "$tgz" -C "$mine"
  top=$(basename "$tgz" .tar.gz)
  diff -r "$mine/$top" "$unpacked/$top" || fail "scripts/package.sh's $top differs from the preset's"
  echo "$tgz: the files of the preset's archive"
done < <(grep '\.tar\.gz$' build/package.out)

section "Debian 11: the README's build from the sources, with its CMake 3.18 and g++ 10, and with its clang 16 and libc++"
# In a Debian 11 root (debootstrap's minbase, then CMake, g++, make, clang 16 and libc++), kept
# in build/bullseye-root between runs: making it takes about a minute the first time. The
# README's from-source commands, with each compiler, then each real dump through both programs
# (the dynamically linked one and the static one), and a fatal error's line and status (the
# static libc++ unwinds through the threads library). Skipped where debootstrap cannot run.
# apt_mirrors: the addresses of apt's own sources, one a line, in its order (the deb lines of
# sources.list and sources.list.d/*.list, the URIs of sources.list.d/*.sources).
apt_mirrors() {
  local f
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] && sed -n 's/^[[:space:]]*deb[[:space:]]\{1,\}\(\[[^]]*\][[:space:]]\{1,\}\)\{0,1\}\([^[:space:]]*\).*/\2/p' "$f"
  done
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && sed -n 's/^URIs:[[:space:]]*//p' "$f" | tr ' \t' '\n\n' | grep . || true
  done
  return 0
}
# debian_mirror: in $mirror, the first of apt's sources that serves Debian 11 (bullseye), empty
# if none does.
debian_mirror() {
  local m dir
  temp_dir dir
  mirror=""
  for m in $(apt_mirrors); do
    if /usr/lib/apt/apt-helper download-file "$m/dists/bullseye/Release" "$dir/Release" >/dev/null 2>&1; then
      mirror=$m
      return
    fi
  done
}
debian11() {
  local r=$root/build/bullseye-root mirror build cc d prog out status
  if [ ! -f "$r/.ready" ]; then
    [ "$(id -u)" = 0 ] || { skipped test.sh "Debian 11 build" "not root (debootstrap and chroot need root)"; return; }
    command -v debootstrap >/dev/null || { skipped test.sh "Debian 11 build" "no debootstrap"; return; }
    debian_mirror
    [ -n "$mirror" ] || { skipped test.sh "Debian 11 build" "none of apt's sources ($(apt_mirrors | tr '\n' ' ' | sed 's/ $//')) serves Debian 11 (bullseye)"; return; }
    echo "making a Debian 11 root in build/bullseye-root from $mirror: about a minute, the first time"
    rm -rf "$r" "$r.new"
    if ! debootstrap --variant=minbase bullseye "$r.new" "$mirror" >"$r.log" 2>&1; then
      rm -rf "$r.new"
      skipped test.sh "Debian 11 build" "debootstrap failed: $(tail -n 1 "$r.log")"
      return
    fi
    cp /etc/resolv.conf "$r.new/etc/resolv.conf"
    { chroot "$r.new" apt-get update -qq &&
      chroot "$r.new" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
        cmake g++ make clang-16 libc++-16-dev libc++abi-16-dev; } >>"$r.log" 2>&1 ||
      fail "Debian 11's cmake, g++, clang 16 or libc++ did not install: see $r.log"
    touch "$r.new/.ready"
    mv "$r.new" "$r"
  fi
  echo "Debian 11: $(chroot "$r" cmake --version | head -n 1), $(chroot "$r" g++ --version | head -n 1), $(chroot "$r" clang++-16 --version | head -n 1)"
  # The README's two commands that configure and build, as it gives them.
  build=$(sed -n '/^- \*\*From the sources\*\*/,/cmake --install/s/^  \(cmake -S \. -B build-release .*\|cmake --build build-release .*\)$/\1/p' README.md)
  [ "$(grep -c . <<<"$build")" = 2 ] || fail "README.md: no configure and build commands under From the sources"
  for cc in "" "CXX=clang++-16 CXXFLAGS=-stdlib=libc++"; do
    rm -rf "$r/src" "$r/chgrun"
    mkdir "$r/src"
    git ls-files -z | xargs -0 cp --parents -t "$r/src"
    # shellcheck disable=SC2086
    chroot "$r" env $cc sh -c "cd /src && bash scripts/deps.sh build && ${build//$'\n'/ && }" >"$r.build.log" 2>&1 ||
      { tail -n 30 "$r.build.log"; fail "Debian 11: the README's build ${cc:+with $cc }failed"; }
    for d in tests/fixtures/*/; do
      for prog in chgextract static/chgextract; do
        golden_run "$d/dump.txt" "$d/charge.txt" "$r/chgrun" chroot "$r" sh -c "cd /chgrun && /src/build-release/$prog" ||
          fail "Debian 11: build-release/$prog ${cc:+built with $cc }does not write $d's table"
      done
    done
    : >"$r/chgrun/dump.txt"
    status=0
    out=$(echo | chroot "$r" sh -c "cd /chgrun && /src/build-release/static/chgextract" 2>&1 >/dev/null) || status=$?
    [ "$status" = 24 ] && [ "$out" = "chgio: severe (24): end-of-file during read, unit 10, file /chgrun/dump.txt" ] ||
      fail "Debian 11: an empty dump gives status $status and '$out' ${cc:+with $cc}"
    echo "Debian 11, ${cc:-g++}: the README's build; every real dump's table, both programs"
  done
}
start=$SECONDS
debian11
echo "Debian 11 check: $((SECONDS - start)) s"

section "tests that did not run, with their reasons"
if [ -n "$skips" ]; then printf '%s' "$skips"; else echo none; fi

section "the packages"
for f in "$x86_tgz" "$arm_tgz" "$deb" "$rpm_pkg" "$zip"; do echo "$root/$f"; done
