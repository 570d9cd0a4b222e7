#!/usr/bin/env bash
# A dump read from a FIFO held against the same bytes read from a file: each pair of runs must
# give the same console text, diagnostic, exit status and table (or leave the same table
# alone). The dumps: real dumps whose writer stops at many places (the file then cut there),
# also as UTF-16 and with CR LF; and a dump large enough that what the run keeps of it goes past
# memory into a temporary file. Then that temporary file where it cannot be made (TMPDIR a
# folder that does not exist) or written (a file-size limit, its signal ignored as a full disk
# sends none; a full file system): where its bytes are read again, one diagnostic line that
# names it, and no table; where they are not (a dump with no label), as from a file.
#
# usage: fifo_dumps.sh COMMAND...   (the executable, after an emulator if any)
# Each run is stopped after 20 s, and each FIFO's writer after 30 s (tests/e2e/bounded.sh); the
# first run stopped so ends the script.
set -u
[ -z "${E2E_WINDOWS:-}" ] || { echo "SKIP: needs a FIFO, which Windows has not"; exit 77; }
tests_dir=$(cd "$(dirname "$0")/.." && pwd)
. "$tests_dir/e2e/bounded.sh"
seconds=$(limit 20)
work=$(mktemp -d "${TMPDIR:-/tmp}/chgfifo.XXXXXX")
trap 'rm -rf "$work"' EXIT
cmd=("$@")
exe=${cmd[${#cmd[@]} - 1]}
case $exe in /*) ;; */*) cmd[${#cmd[@]} - 1]=$PWD/$exe ;; esac  # the runs start elsewhere
run=$work/run
before="a table that a failed run must leave alone"
passed=0
failed=0

# one_run WHERE MODE BYTES [PREFIX...]: the utility run in $run on BYTES as dump.txt, a file
# or a FIFO (MODE file or fifo) that a writer fills, its command after PREFIX; what it gave is
# left in $work/MODE.out, .err, .status and .table. A run still going at the limit ends the
# script, saying WHERE.
one_run() {
  local where=$1 mode=$2 bytes=$3 start status
  shift 3
  rm -rf "$run"
  mkdir -p "$run"
  printf '%s\n' "$before" >"$run/charge.txt"
  if [ "$mode" = file ]; then
    cp "$bytes" "$run/dump.txt"
  else
    mkfifo "$run/dump.txt"
    timeout "$(limit 30)" sh -c 'exec cat "$1" >"$2"' sh "$bytes" "$run/dump.txt" </dev/null >/dev/null 2>&1 &
  fi
  start=$SECONDS
  (cd "$run" && printf '\n\n\n\n' | timeout -k 2 "$seconds" "$@" "${cmd[@]}" >"$work/$mode.out" 2>"$work/$mode.err")
  status=$?
  if ran_out "$status" "$start" "$seconds"; then
    echo "FAIL $where: the program, reading a $mode, still running after $seconds s"
    [ "$mode" = file ] || kill $! 2>/dev/null
    exit 1
  fi
  echo "$status" >"$work/$mode.status"
  cp "$run/charge.txt" "$work/$mode.table"
  # A writer whose FIFO the run never opened would wait for a reader.
  [ "$mode" = file ] || { kill $! 2>/dev/null; wait_bounded $! 10 "FAIL $where: the FIFO's writer"; }
}

# result WHERE WHY: counts a pair of runs, and reports it when WHY is not empty.
result() {
  if [ -n "$2" ]; then
    failed=$((failed + 1))
    echo "FAIL $1: $2"
  else
    passed=$((passed + 1))
  fi
}

# same_as_file WHERE BYTES [PREFIX...]: BYTES from a FIFO give what they give from a file.
same_as_file() {
  local where=$1 bytes=$2 what why=""
  shift 2
  one_run "$where" file "$bytes" "$@"
  one_run "$where" fifo "$bytes" "$@"
  for what in status err out table; do
    if ! cmp -s "$work/file.$what" "$work/fifo.$what"; then
      why="${why:+$why; }$what differs"
      [ "$what" = table ] && continue
      why="$why (file: $(head -c 200 "$work/file.$what" | tail -n 2 | tr '\n' '|'), fifo: $(head -c 200 "$work/fifo.$what" | tail -n 2 | tr '\n' '|'))"
    fi
  done
  result "$where" "$why"
}

# cuts TEXT_FILE: byte counts around the start of each line the utility looks for, and evenly
# over the file, in the text's own offsets.
cuts() {
  local size
  size=$(wc -c <"$1")
  {
    echo 0
    echo 1
    grep -b -E '#molblock|#molecules|moltype|atom \(|q=' "$1" | head -n 12 | while IFS=: read -r off _; do
      echo "$off" $((off + 3))
    done | tr ' ' '\n'
    for ((k = 1; k <= 4; k++)); do echo $((size * k / 4)); done
  } | awk '$1 >= 0' | sort -n -u
}

for name in spce_water split_blocks; do
  text=$tests_dir/fixtures/$name/dump.txt
  sed 's/$/\r/' "$text" >"$work/crlf"
  { printf '\377\376'; iconv -f latin1 -t UTF-16LE "$text"; } >"$work/utf16"
  for off in $(cuts "$text"); do
    head -c "$off" "$text" >"$work/cut"
    same_as_file "$name cut at $off" "$work/cut"
    # The same places in the CR LF text (a CR more a line before) and in the UTF-16 one (two
    # bytes a character after the mark; at every other place one byte on, inside a code unit).
    lines=$(head -c "$off" "$text" | wc -l)
    head -c $((off + lines)) "$work/crlf" >"$work/cut"
    same_as_file "$name, CR LF, cut at $((off + lines))" "$work/cut"
    at=$((2 * off + 2 + off % 2))
    head -c "$at" "$work/utf16" >"$work/cut"
    same_as_file "$name, UTF-16, cut at $at" "$work/cut"
  done
done

# One type of 420,000 atoms: about 59 MB that the run reads and keeps, more than it keeps in
# memory. Its last atom line holds the label of a type's first line, where the first pass's
# read-ahead gives up: the load pass then reads every atom line again, the last 11 MB of them
# from the temporary file.
awk -v n=420000 'BEGIN {
  print "topology:\n   #molblock                      = 1\n   molblock (0):"
  print "      moltype              = 0 \"P\"\n      #molecules                     = 1"
  print "   moltype (0):\n      name=\"P\"\n      atoms:\n         atom (" n "):"
  for (i = 0; i < n; i++) {
    q = (i % 2000 - 1000) / 1024
    printf "            atom[%6d]={type=  0, typeB=  0, ptype=    Atom, m= 1.20110e+01, q=%13.5e, mB= 1.20110e+01, qB=%13.5e, resind=%6d, atomnumber=  6}%s\n", i, q, q, i / 20, i == n - 1 ? " moltype (" : ""
  }
  print "         atom (" n "):"
}' >"$work/large"
same_as_file "a dump kept past memory" "$work/large"
same_as_file "a dump kept past memory, TMPDIR unset" "$work/large" env -u TMPDIR
same_as_file "a small dump, TMPDIR a missing folder" "$tests_dir/fixtures/spce_water/dump.txt" \
  env TMPDIR="$work/missing"

# no_temporary_file WHERE PATTERN PREFIX...: the large dump from a FIFO fails with one line that
# matches PATTERN (an extended regular expression), and leaves the table alone.
no_temporary_file() {
  local where=$1 pattern=$2 why=""
  shift 2
  one_run "$where" fifo "$work/large" "$@"
  [ "$(wc -l <"$work/fifo.err")" = 1 ] && grep -q -E "^$pattern\$" "$work/fifo.err" ||
    why="diagnostic: $(head -c 300 "$work/fifo.err")"
  [ "$(cat "$work/fifo.status")" = "$(sed -n 's/^chgio: severe (\([0-9]*\)).*/\1/p' "$work/fifo.err")" ] ||
    why="${why:+$why; }exit status $(cat "$work/fifo.status")"
  [ "$(cat "$work/fifo.table")" = "$before" ] || why="${why:+$why; }charge.txt changed"
  result "$where" "$why"
}

no_temporary_file "TMPDIR a missing folder" \
  "chgio: severe \(30\): open failure, unit 12, file $work/missing/chgextract-dump\.XXXXXX" \
  env TMPDIR="$work/missing"
no_temporary_file "a temporary file past the file-size limit" \
  "chgio: severe \(38\): error during write, unit 12, file $work/chgextract-dump\.[A-Za-z0-9]{6}" \
  env TMPDIR="$work" bash -c 'trap "" XFSZ; ulimit -f 2048; exec "$@"' sh

# A dump past memory with no label (a trajectory's coordinates, dumped by mistake): searched
# once to its end and not read again, so a temporary file that cannot be made or written loses
# nothing the run needs, and it gives what the same bytes in a file give.
awk 'BEGIN { for (i = 0; i < 1000000; i++) printf "      x[%7d]={ 1.23400e+00,  2.34500e+00,  3.45600e+00}\n", i }' \
  >"$work/coordinates"
same_as_file "no label, TMPDIR a missing folder" "$work/coordinates" env TMPDIR="$work/missing"
same_as_file "no label, a temporary file past the file-size limit" "$work/coordinates" \
  env TMPDIR="$work" bash -c 'trap "" XFSZ; ulimit -f 2048; exec "$@"' sh
# A full temporary folder, a 4 MiB tmpfs (mounted as root): where the bytes are read again, the
# one diagnostic; where they are not, as from a file.
if [ "$(id -u)" = 0 ] && mkdir -p "$work/small" && mount -t tmpfs -o size=4m tmpfs "$work/small" 2>/dev/null; then
  trap 'umount "$work/small"; rm -rf "$work"' EXIT
  same_as_file "no label, a full temporary folder" "$work/coordinates" env TMPDIR="$work/small"
  no_temporary_file "a full temporary folder" \
    "chgio: severe \(38\): error during write, unit 12, file $work/small/chgextract-dump\.XXXXXX" \
    env TMPDIR="$work/small"
else
  echo "not run: a full temporary folder, which needs root to mount a small tmpfs"
fi
echo "fifo dumps: $passed passed, $failed failed"
[ "$failed" = 0 ]
