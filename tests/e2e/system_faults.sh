#!/usr/bin/env bash
# The run where the system's calls fail as they rarely do, made to fail with strace's fault
# injection, each case held against the run without it:
# - the console's reads and writes interrupted by a signal (EINTR), every other one: the same
#   console text, table and status, no byte lost or written twice;
# - a dump from a FIFO past what is kept in memory: its temporary file never has a name; where
#   the file system refuses a file without one (O_TMPFILE, as one without such files refuses
#   it), the file made instead gives the same as without;
#   and then also the removal of the name of the file made instead (unlink): refused, with one
#   line (open failure, unit 12) that names the file left, empty, and no table.
# Skipped without strace, where it cannot trace, and under an emulator.
#
# usage: system_faults.sh COMMAND...   (the executable, after an emulator if any)
set -u
[ -z "${E2E_WINDOWS:-}" ] || { echo "SKIP: needs POSIX system calls to fail"; exit 77; }
[ "$#" = 1 ] || { echo "SKIP: strace cannot make an emulated program's calls fail"; exit 77; }
command -v strace >/dev/null || { echo "SKIP: needs strace"; exit 77; }
strace -qq -o /dev/null true 2>/dev/null || { echo "SKIP: strace cannot trace here"; exit 77; }
# A sanitizer build's leak check cannot run under a tracer (it stops the program's threads
# with ptrace itself): it is left out, the other checks stay.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0
tests_dir=$(cd "$(dirname "$0")/.." && pwd)
exe=$1
case $exe in /*) ;; *) exe=$PWD/$exe ;; esac  # the runs start elsewhere
work=$(mktemp -d "${TMPDIR:-/tmp}/chgfault.XXXXXX")
trap 'rm -rf "$work"' EXIT
run=$work/run
before="a table that a failed run must leave alone"
failed=0
passed=0

fail() {
  failed=$((failed + 1))
  echo "FAIL $1"
}

# one_run NAME FILE_OR_FIFO DUMP [STRACE_ARGS...]: the utility run in $run on DUMP, under strace
# with STRACE_ARGS when given; what it gave left in $work/NAME.out, .err, .status and .table.
# Each run is bounded: one that passes 60 s is stopped, and says so.
one_run() {
  local name=$1 mode=$2 dump=$3
  shift 3
  rm -rf "$run" "$work/tmp"
  mkdir -p "$run" "$work/tmp"
  printf '%s\n' "$before" >"$run/charge.txt"
  printf '\n' >"$work/in"
  local writer=
  if [ "$mode" = fifo ]; then
    mkfifo "$run/dump.txt"
    timeout 60 sh -c 'exec cat "$1" >"$2"' sh "$dump" "$run/dump.txt" </dev/null >/dev/null 2>&1 &
    writer=$!
  else
    cp "$dump" "$run/dump.txt"
  fi
  local pre=()
  [ "$#" = 0 ] || pre=(strace -f -qq -o "$work/$name.trace" "$@")
  (cd "$run" && TMPDIR=$work/tmp exec timeout 60 "${pre[@]}" "$exe" <"$work/in" >"$work/$name.out" 2>"$work/$name.err")
  echo $? >"$work/$name.status"
  [ "$(cat "$work/$name.status")" = 124 ] && echo "the run on $name did not end within 60 s" >>"$work/$name.err"
  cp "$run/charge.txt" "$work/$name.table"
  [ -z "$writer" ] || { kill "$writer" 2>/dev/null; wait "$writer" 2>/dev/null; }
}

# same NAME OTHER: the two runs gave the same console text, diagnostic, status and table.
same() {
  local what why=""
  for what in status err out table; do
    cmp -s "$work/$1.$what" "$work/$2.$what" ||
      why="${why:+$why; }$what differs ($1: $(head -c 200 "$work/$1.$what" | tail -n 2 | tr '\n' '|'))"
  done
  if [ -n "$why" ]; then fail "$1: $why"; else passed=$((passed + 1)); fi
}

# The console's calls interrupted: strace -P keeps the faults to the console's descriptors (and
# the table's: its writes retry too); the dump is a file, read with pread.
example=$tests_dir/fixtures/spce_water/dump.txt
one_run plain file "$example"
one_run interrupted file "$example" -P "$work/in" -P "$work/interrupted.out" -P "$run/charge.txt" \
  -e trace=read,write -e inject=read,write:error=EINTR:when=1+2
same interrupted plain
grep -q 'EINTR.*(INJECTED)' "$work/interrupted.trace" 2>/dev/null || fail "interrupted: no call was interrupted"
# The same where there is no dump: its pause, and no table.
for name in missing_plain missing_interrupted; do
  rm -rf "$run"
  mkdir -p "$run"
  pre=()
  [ "$name" = missing_plain ] || pre=(strace -f -qq -o "$work/$name.trace" -P "$work/in"
    -P "$work/$name.out" -e trace=read,write -e inject=read,write:error=EINTR:when=1+2)
  (cd "$run" && exec timeout 60 "${pre[@]}" "$exe" <"$work/in" >"$work/$name.out" 2>"$work/$name.err")
  echo $? >"$work/$name.status"
  : >"$work/$name.table"
done
same missing_interrupted missing_plain

# A dump past what is kept in memory with no label (a trajectory's coordinates, say): its bytes
# are never read again, so the temporary file is made and written, but not read back.
awk 'BEGIN { for (i = 0; i < 1000000; i++) printf "      x[%7d]={ 1.23400e+00,  2.34500e+00,  3.45600e+00}\n", i }' \
  >"$work/coordinates"
one_run coordinates file "$work/coordinates"
one_run fifo fifo "$work/coordinates" -e trace=openat,unlink,unlinkat
[ "$(cat "$work/fifo.status")" = "$(cat "$work/coordinates.status")" ] || fail "a FIFO: status $(cat "$work/fifo.status")"
# Where the file system makes files without a name, the temporary file never has one.
! grep -q 'chgextract-dump' "$work/fifo.trace" || fail "a FIFO: $(grep -m 1 'chgextract-dump' "$work/fifo.trace")"
# The openat that asks for a file without a name, counted among the run's openat calls.
nth=$(grep -E 'openat\(' "$work/fifo.trace" | grep -n -m 1 'O_TMPFILE' | cut -d: -f1)
if [ -z "$nth" ]; then
  fail "no temporary file without a name was asked for: $(grep -c 'openat(' "$work/fifo.trace") openat calls"
else
  one_run named fifo "$work/coordinates" -e trace=openat,unlink,unlinkat \
    -e inject=openat:error=EOPNOTSUPP:when="$nth"
  same named coordinates
  grep -q 'O_TMPFILE.*EOPNOTSUPP.*(INJECTED)' "$work/named.trace" && grep -q -E '^[0-9]+ +unlink\(' "$work/named.trace" ||
    fail "named: the file without a name was not refused, or no name was removed"
  [ -z "$(ls -A "$work/tmp")" ] || fail "named: left $(ls -A "$work/tmp")"
  one_run kept fifo "$work/coordinates" -e trace=openat,unlink,unlinkat \
    -e inject=openat:error=EOPNOTSUPP:when="$nth" -e inject=unlink,unlinkat:error=EPERM
  left=$(ls -A "$work/tmp")
  line="chgio: severe (30): open failure, unit 12, file $work/tmp/$left"
  why=""
  [ "$(cat "$work/kept.status")" = 30 ] || why="status $(cat "$work/kept.status")"
  [ "$(cat "$work/kept.err")" = "$line" ] || why="${why:+$why; }diagnostic $(head -c 300 "$work/kept.err")"
  [ -n "$left" ] && [ ! -s "$work/tmp/$left" ] || why="${why:+$why; }left [$left], not one empty file"
  [ "$(cat "$work/kept.table")" = "$before" ] || why="${why:+$why; }charge.txt changed"
  if [ -n "$why" ]; then fail "a name that could not be removed: $why"; else passed=$((passed + 1)); fi
fi
echo "system faults: $passed passed, $failed failed"
[ "$failed" = 0 ]
