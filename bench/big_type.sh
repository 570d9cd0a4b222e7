#!/usr/bin/env bash
# Benchmark: the peak memory of one big molecule type, from a file and through a FIFO, against
# the README's bound: 16 MiB + 4 bytes x molecules + 8 bytes x charges, and 48 MiB more for a
# FIFO (what it keeps of the dump in memory). A type's charges grown by doubling would take up
# to twice their 8 bytes, and three times for a moment.
#
# usage: bench/big_type.sh [WORK_DIR] [ATOMS]
#   WORK_DIR    where the dump is made (default /tmp/chgextract-bench/big_type; about 6 bytes
#               an atom, 268 MB for the default, and as much again of temporary file in TMPDIR
#               for the FIFO's run)
#   ATOMS       the type's atoms, each a line `q=0.5` (default 44739585)
#   CHGEXTRACT  (environment) the program to measure, default a release build of this
#               checkout (build-bench)
# Exit status 1 when a run fails or passes its bound.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
work=${1:-/tmp/chgextract-bench/big_type}
atoms=${2:-44739585}
command -v /usr/bin/time >/dev/null || { echo "needs /usr/bin/time (Debian: time)"; exit 1; }
build=$root/build-bench
if [ -z "${CHGEXTRACT:-}" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCHGEXTRACT_TESTS=OFF >/dev/null
  cmake --build "$build" -j "$(nproc)" --target chgextract >/dev/null
fi
bin=${CHGEXTRACT:-$build/chgextract}
mkdir -p "$work"
dump=$work/dump-$atoms.txt
if [ ! -s "$dump" ]; then
  { printf 'topol.tpr:\n   #molblock = 1\n   molblock (0):\n      moltype = 0 "T"\n'
    printf '      #molecules = 1\n   moltype (0):\n         atom (%d):\n' "$atoms"
    yes 'q=0.5' | head -n "$atoms"; } >"$dump"
fi
bound_kib=$(( ((16 << 20) + 4 + 8 * atoms) / 1024 ))
status=0
# measure MODE: one run, its table to /dev/null; prints its line.
measure() {
  local run=$work/run extra=0
  rm -rf "$run"; mkdir -p "$run"
  ln -s /dev/null "$run/charge.txt"
  echo >"$run/enter"
  if [ "$1" = fifo ]; then
    mkfifo "$run/dump.txt"
    timeout 600 sh -c 'exec cat "$1" >"$2"' sh "$dump" "$run/dump.txt" &
    extra=$((48 * 1024))
  else
    ln -s "$dump" "$run/dump.txt"
  fi
  (cd "$run" && timeout 600 /usr/bin/time -f '%M %e' -o "$run/time" "$bin" <"$run/enter" >/dev/null) ||
    { echo "$1: the run failed"; status=1; }
  wait
  read -r kib secs <"$run/time"
  local limit=$((bound_kib + extra)) verdict=within
  [ "$kib" -le "$limit" ] || { verdict=PAST; status=1; }
  printf '%-5s %10d KiB peak, bound %10d KiB: %s (%s s)\n' "$1" "$kib" "$limit" "$verdict" "$secs"
}
echo "one type of $atoms atoms ($(wc -c <"$dump") bytes)"
measure file
measure fifo
rm -rf "$work/run"
exit "$status"
