#!/usr/bin/env bash
# scripts/deps.sh as it runs on a machine without Debian's apt-get (RHEL, Fedora, Arch, macOS):
# PATH is a folder of links to this machine's commands without apt-get, apt-cache, dpkg and
# dpkg-query, and, case by case, without a tool or with a stand-in that is too old.
# usage: deps_check.sh SOURCE_DIR
set -u
src=$1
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

# expect NAME STATUS TEXT: deps.sh build, with PATH the folder NAME, ends with STATUS and
# its standard error holds TEXT (none: it is empty).
expect() {
  local out status
  out=$(cd "$work" && env -u CXX PATH="$work/$1" bash "$src/scripts/deps.sh" build 2>&1)
  status=$?
  if [ "$status" != "$2" ] || { [ -n "$3" ] && [[ $out != *"$3"* ]]; } || { [ -z "$3" ] && [ -n "$out" ]; }; then
    echo "FAIL $1: status $status, expected $2; output:"
    echo "${out:-(none)}"
    echo "expected it to hold: ${3:-(nothing)}"
    failed=1
  else
    echo "PASS $1"
  fi
}

tarball="the Linux .tar.gz needs none of this"
links "$work/tools_present"
expect tools_present 0 ""
links "$work/no_cmake" cmake
expect no_cmake 1 "missing: CMake 3.25 or newer. "
expect no_cmake 1 "$tarball"
links "$work/old_cmake" cmake
stand_in "$work/old_cmake" cmake 'echo "cmake version 3.22.1"'
expect old_cmake 1 "missing: CMake 3.25 or newer (this one is 3.22.1). "
links "$work/old_compiler"
stand_in "$work/old_compiler" c++ 'exit 1'
expect old_compiler 1 "missing: a C++20 compiler (g++ 11 or newer, or clang 14 or newer; c++ cannot compile C++20). "
links "$work/nothing" cmake c++ g++ clang++ make ninja
expect nothing 1 "missing: CMake 3.25 or newer; a C++20 compiler (g++ 11 or newer, or clang 14 or newer); make or ninja. "

# The example script as a user without apt-get runs it, on a copy of the sources (it builds
# into the tree and writes examples/charge.txt): it builds, runs and writes the example's table.
mkdir "$work/tree"
for f in CMakeLists.txt LICENSE README.md bench cmake doc examples scripts src; do
  cp -a "$src/$f" "$work/tree/"
done
rm -f "$work/tree/examples/charge.txt"
out=$(cd "$work" && env -u CXX PATH="$work/tools_present" bash "$work/tree/scripts/example.sh" </dev/null 2>&1)
status=$?
if [ "$status" = 0 ] && cmp -s "$work/tree/examples/charge.txt" "$src/tests/fixtures/spce_water/charge.txt"; then
  echo "PASS example.sh without apt-get"
else
  echo "FAIL example.sh without apt-get: status $status; output:"
  printf '%s\n' "$out" | tail -n 20
  failed=1
fi
exit $failed
