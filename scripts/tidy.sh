#!/usr/bin/env bash
# Runs clang-tidy (checks in .clang-tidy) on every source file under src/ that a build compiles,
# from that build's compile_commands.json; exits non-zero on any finding.
# usage: tidy.sh [BUILD_DIR]   (default: build/release, the release preset's build; the mingw
#                              preset's build/mingw checks the Windows side)
set -eu
cd "$(dirname "$0")/.."
. scripts/lib.sh
build=${1:-build/release}
[ -f "$build/compile_commands.json" ] || { echo "no $build/compile_commands.json: configure that build first" >&2; exit 1; }
src=$PWD/src/
files=$(sed -n 's/^ *"file": "\(.*\)",\{0,1\}$/\1/p' "$build/compile_commands.json" | grep -F "$src" | sort -u)
[ -n "$files" ] || { echo "no file of src/ in $build/compile_commands.json" >&2; exit 1; }
# A MinGW-w64 build (build/mingw): clang parses for that target, with the cross compiler's C++
# library and Windows headers (not its own compiler headers, which hold GCC's builtins).
extra=""
if grep -q '"command": "[^ ]*mingw32' "$build/compile_commands.json"; then
  cxx=$(sed -n 's/^ *"command": "\([^ ]*mingw32[^ ]*\) .*/\1/p' "$build/compile_commands.json" | head -n 1)
  extra="--extra-arg=--target=x86_64-w64-mingw32"
  for d in $("$cxx" -E -x c++ -v - </dev/null 2>&1 | sed -n '/^#include <...>/,/^End of search/p' | sed '1d;$d'); do
    case $d in */lib/gcc/*/include | */lib/gcc/*/include-fixed) ;; *) extra="$extra --extra-arg=-isystem$d" ;; esac
  done
fi
temp_dir tmp chgtidy
out=$tmp/findings
status=0
printf '%s\n' $files | xargs -P "$jobs" -n 1 clang-tidy -p "$build" --quiet $extra >"$out" 2>&1 || status=$?
# Its count of "warnings generated" takes in what the checks leave out: findings only.
grep -v -E '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$' "$out" || true
[ "$status" = 0 ] && echo "clang-tidy: no finding in $(printf '%s\n' $files | wc -l | tr -d ' ') files of src/"
exit "$status"
