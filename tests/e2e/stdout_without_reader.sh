#!/usr/bin/env bash
# A run whose standard output is a pipe that no one reads any more (its reader quit, as `head`
# does), in a fresh temporary folder: the console's write fails as on a full disk, with the
# diagnostic and status 38, after the table was written in full.
#
# usage: stdout_without_reader.sh COMMAND...   (COMMAND: the executable, after an emulator if any)
# The run is stopped after 20 s (tests/e2e/bounded.sh).
# Exit status: 0 passed, 1 failed.
set -u
tests_dir=$(cd "$(dirname "$0")/.." && pwd)
. "$tests_dir/e2e/bounded.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/chgpipe.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL stdout without a reader: $*"; exit 1; }

case_dir=$tests_dir/cases/water_two_molecules
cp "$case_dir/dump.txt" "$work/dump.txt"
cd "$work" || fail "no folder"
# The pipe: a FIFO opened for writing while this shell's own reader held it, then that reader
# closed, so that no reader is left before the run starts.
mkfifo out.pipe
exec 3<>out.pipe 4>out.pipe 3<&-
seconds=$(limit 20)
start=$SECONDS
timeout -k 2 "$seconds" "$@" <"$case_dir/stdin" >&4 2>console.err
status=$?
exec 4>&-
ran_out "$status" "$start" "$seconds" && fail "the program still running after $seconds s"

[ "$status" = 38 ] || fail "exit status $status, expected 38"
want='chgio: severe (38): error during write, unit -1, file /proc/[0-9]*/fd/1'
# shellcheck disable=SC2053  # the pattern is meant
[[ $(cat console.err) == $want ]] || fail "standard error holds: $(head -c 300 console.err)"
cmp "$case_dir/charge.txt" charge.txt || fail "the table differs"
echo "PASS stdout without a reader"
