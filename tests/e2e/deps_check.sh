#!/usr/bin/env bash
# scripts/deps.sh as it runs on a machine without Debian's apt-get (RHEL, Fedora, Arch, macOS):
# PATH is a folder of links to this machine's commands without apt-get, apt-cache, dpkg and
# dpkg-query, and, case by case, without a tool or with a stand-in that is too old or lacks part
# of the C++20 the sources use; then with stand-ins for apt-get and apt-cache, as on an older
# Debian or Ubuntu.
# usage: deps_check.sh SOURCE_DIR
# Each run of deps.sh is stopped after 30 s, and example.sh's build after 60 s
# (tests/e2e/bounded.sh); the first run stopped so ends the script.
set -u
src=$1
. "$src/tests/e2e/bounded.sh"
seconds=$(limit 30)
work=$(mktemp -d "${TMPDIR:-/tmp}/chgdeps_check.XXXXXX")
trap 'rm -rf "$work"' EXIT
failed=0

# The folder "all": a link to every command on PATH but apt-get, apt-cache, dpkg and dpkg-query
# (the first of a name on PATH wins, as in a search).
mkdir "$work/all"
IFS=: read -r -a path_dirs <<<"$PATH"
for d in "${path_dirs[@]}"; do
  for f in "$d"/*; do
    n=${f##*/}
    [ -x "$f" ] && [ ! -d "$f" ] && [ ! -L "$work/all/$n" ] || continue
    case $n in apt-get | apt-cache | dpkg | dpkg-query) continue ;; esac
    ln -s "$f" "$work/all/$n"
  done
done
# links FOLDER NAME...: the folder "all" as FOLDER, without the NAMEs.
links() { local dir=$1 n; cp -a "$work/all" "$dir"; shift; for n in "$@"; do rm -f "$dir/$n"; done; }
# stand_in FOLDER NAME SCRIPT: a command NAME that runs the shell text SCRIPT.
stand_in() { rm -f "$1/$2"; printf '#!/bin/sh\n%s\n' "$3" >"$1/$2"; chmod +x "$1/$2"; }

# expect NAME STATUS TEXT [VAR=VALUE...]: deps.sh build, with PATH the folder NAME (and the
# variables given; CXX unset where not), ends with STATUS and its standard error holds TEXT
# (none: it is empty).
expect() {
  local name=$1 want=$2 text=$3 out status start=$SECONDS
  shift 3
  out=$(cd "$work" && timeout -k 2 "$seconds" env -u CXX -u CXXFLAGS PATH="$work/$name" "$@" bash "$src/scripts/deps.sh" build 2>&1 >/dev/null)
  status=$?
  if ran_out "$status" "$start" "$seconds"; then
    echo "FAIL $name $*: deps.sh still running after $seconds s"
    exit 1
  fi
  if [ "$status" != "$want" ] || { [ -n "$text" ] && [[ $out != *"$text"* ]]; } ||
    { [ -z "$text" ] && [ -n "$out" ]; }; then
    echo "FAIL $name $*: status $status, expected $want; output:"
    echo "${out:-(none)}"
    echo "expected it to hold: ${text:-(nothing)}"
    failed=1
  else
    echo "PASS $name $*"
  fi
}

tarball="The Linux .tar.gz needs none of this: make it with scripts/package.sh"
links "$work/tools_present"
expect tools_present 0 ""
links "$work/no_cmake" cmake
expect no_cmake 1 "missing: CMake 3.18 or newer. "
expect no_cmake 1 "$tarball"
links "$work/old_cmake" cmake
stand_in "$work/old_cmake" cmake 'echo "cmake version 3.16.3"'
expect old_cmake 1 "missing: CMake 3.18 or newer (this one is 3.16.3). "
links "$work/debian11_cmake" cmake  # enough for the program, not for the tests
stand_in "$work/debian11_cmake" cmake 'echo "cmake version 3.18.4"'
expect debian11_cmake 0 ""
links "$work/old_compiler"
stand_in "$work/old_compiler" c++ 'exit 1'
expect old_compiler 1 "missing: a C++20 compiler (g++ 10 or newer, or clang 14 or newer; c++ compiles no C++20). "
# A compiler whose library has no <span>: named as what it lacks, not as C++20.
real_cxx=$(command -v c++)
links "$work/no_span"
stand_in "$work/no_span" c++ "for a; do case \$a in *.cpp) ! grep -q '<span>' \"\$a\" || exit 1 ;; esac; done
exec $real_cxx \"\$@\""
expect no_span 1 "(g++ 10 or newer, or clang 14 or newer; c++ lacks std::span). "
# Compilers that compile C++20 but cannot link it: told apart from one that lacks C++20, with
# the library the linker does not find and, for clang's own, its package.
# unlinked FOLDER NAME LIBRARY VERSION_LINE: a compiler NAME that compiles with this machine's
# (its -stdlib= left out) but links only once FOLDER/installed is there, the linker finding no
# LIBRARY before; its --version line VERSION_LINE.
unlinked() {
  links "$1"
  stand_in "$1" "$2" "for a; do case \$a in --version) echo '$4'; exit 0 ;; -dumpversion) echo 16.0.6; exit 0 ;; esac; done
compile=''
for a; do [ \"\$a\" != -c ] || compile=1; done
if [ -z \"\$compile\" ] && [ ! -e $1/installed ]; then
  echo '/usr/bin/ld: cannot find $3: No such file or directory' >&2; exit 1
fi
n=\$#
for a; do case \$a in -stdlib=*) ;; *) set -- \"\$@\" \"\$a\" ;; esac; done
shift \$n
exec $real_cxx \"\$@\""
}
unlinked "$work/no_libcxxabi" clang++-16 -lc++abi "Debian clang version 16.0.6"
expect no_libcxxabi 1 "missing: a C++ compiler that links (clang++-16 -stdlib=libc++ compiles C++20 but cannot link it: the linker finds no -lc++abi, which libc++abi-16-dev brings). " \
  CXX=clang++-16 CXXFLAGS=-stdlib=libc++
unlinked "$work/no_libstdcxx" c++ -lstdc++ "c++ (Debian 12.2.0-14) 12.2.0"
expect no_libstdcxx 1 "missing: a C++ compiler that links (c++ compiles C++20 but cannot link it: the linker finds no -lstdc++). "
# CXX and CXXFLAGS as CMake takes them.
expect tools_present 1 "; c++ -fno-such-option compiles no C++20)" CXXFLAGS=-fno-such-option
if command -v clang++-16 >/dev/null; then
  expect tools_present 0 "" CXX=clang++-16 CXXFLAGS=-stdlib=libc++
  expect tools_present 1 "; clang++-16 -stdlib=nonesuch compiles no C++20)" CXX=clang++-16 CXXFLAGS=-stdlib=nonesuch
fi
links "$work/nothing" cmake c++ g++ clang++ make ninja
expect nothing 1 "missing: CMake 3.18 or newer; a C++20 compiler (g++ 10 or newer, or clang 14 or newer); make or ninja. "

# With apt-get (a stand-in that logs its calls, and apt-cache one that gives each package's
# version from the folder's file "candidates"): a version too old is found before anything is
# installed; a round that brings nothing new is not repeated.
with_apt() {  # with_apt FOLDER CANDIDATES [SCRIPT]: apt-get install runs SCRIPT
  local dir=$1
  printf '%s\n' "$2" >"$dir/candidates"
  stand_in "$dir" apt-cache "v=\$(awk -v p=\"\$2\" '\$1 == p { print \$2 }' $dir/candidates)
echo \"\$2:\"; echo \"  Candidate: \${v:-(none)}\""
  stand_in "$dir" apt-get "echo \"\$*\" >>$dir/apt.log
[ \"\$1\" != install ] || { ${3:-:}; }"
  stand_in "$dir" sudo 'exec "$@"'
}
# apt_calls FOLDER WANT: the apt-get calls logged are WANT, one a line.
apt_calls() {
  local log; log=$(cat "$work/$1/apt.log" 2>/dev/null)
  if [ "$log" = "$2" ]; then echo "PASS $1: apt-get calls"; else
    printf 'FAIL %s: apt-get calls\n%s\nexpected\n%s\n' "$1" "${log:-(none)}" "$2"; failed=1
  fi
}
links "$work/apt_old_cmake" cmake
stand_in "$work/apt_old_cmake" cmake 'echo "cmake version 3.16.3"'
with_apt "$work/apt_old_cmake" "cmake 3.16.3-2ubuntu2"
expect apt_old_cmake 1 "missing: CMake 3.18 or newer (this one is 3.16.3); apt-get cannot bring it here: cmake 3.16.3 (3.18 needed). $tarball"
apt_calls apt_old_cmake "update -qq"
links "$work/apt_no_make" make ninja
with_apt "$work/apt_no_make" "make 4.3-4.1"
expect apt_no_make 1 "still missing after installing: make or ninja"
apt_calls apt_no_make "update -qq
install -y -qq make"
links "$work/apt_brings_make" make ninja
with_apt "$work/apt_brings_make" "make 4.3-4.1" "ln -s $(command -v make) $work/apt_brings_make/make"
expect apt_brings_make 0 ""
apt_calls apt_brings_make "update -qq
install -y -qq make"
# The package that brings clang's missing library is installed, for the compiler CXX names.
unlinked "$work/apt_libcxxabi" clang++-16 -lc++abi "Debian clang version 16.0.6"
with_apt "$work/apt_libcxxabi" "libc++abi-16-dev 1:16.0.6-15~deb11u1" "touch $work/apt_libcxxabi/installed"
expect apt_libcxxabi 0 "" CXX=clang++-16 CXXFLAGS=-stdlib=libc++
apt_calls apt_libcxxabi "update -qq
install -y -qq libc++abi-16-dev"
links "$work/apt_no_package" make ninja
with_apt "$work/apt_no_package" ""
expect apt_no_package 1 "missing: make or ninja; apt-get cannot bring it here: no make. $tarball"

# The example script as a user without apt-get runs it, on a copy of the sources (it builds
# into the tree and writes examples/charge.txt): it builds, runs and writes the example's table.
mkdir "$work/tree"
for f in CMakeLists.txt LICENSE README.md bench cmake doc examples scripts src; do
  cp -a "$src/$f" "$work/tree/"
done
rm -f "$work/tree/examples/charge.txt"
start=$SECONDS
out=$(cd "$work" && timeout -k 2 "$(limit 150)" env -u CXX PATH="$work/tools_present" bash "$work/tree/scripts/example.sh" </dev/null 2>&1)
status=$?
ran_out "$status" "$start" "$(limit 150)" && { echo "FAIL example.sh without apt-get: still running after $(limit 150) s"; exit 1; }
if [ "$status" = 0 ] && cmp -s "$work/tree/examples/charge.txt" "$src/tests/fixtures/spce_water/charge.txt"; then
  echo "PASS example.sh without apt-get"
else
  echo "FAIL example.sh without apt-get: status $status; output:"
  printf '%s\n' "$out" | tail -n 20
  failed=1
fi
exit $failed
