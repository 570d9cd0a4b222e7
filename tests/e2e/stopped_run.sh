#!/usr/bin/env bash
# A run stopped by a signal while it writes a large table, in a fresh temporary folder: it ends
# as that signal ends a process (status 128 + the signal's number, nothing on the console), and
# the table it leaves is the start of the whole table, whole lines for a stop that can be
# caught. On ext4, where the table's room is reserved before it is written, its blocks on disk
# are checked too: after SIGINT, SIGTERM or SIGHUP they are what its size needs (a block of
# slack); after SIGKILL, which nothing can catch, at most the one step of 64 MiB reserved ahead
# of the writes lies past its end. The run is made in the temporary folder, and then, as root,
# on tmpfs and on xfs and btrfs images that the script mounts (file_systems.sh), each in turn.
#
# With SIGNAL "nohup" the run starts with SIGHUP ignored, as nohup starts it: the SIGHUP sent
# first is lost, and the SIGTERM right after it stops the run.
#
# usage: stopped_run.sh SIGNAL COMMAND...   (SIGNAL: INT, TERM, HUP, KILL or nohup; COMMAND: the
#                                            executable, after an emulator if any)
# Exit status: 0 passed, 1 failed, 77 skipped (no folder on ext4: the status and the
# table were checked, the blocks could not be).
set -u
tests_dir=$(cd "$(dirname "$0")/.." && pwd)
# The folder of one run, STOP_DIR; without it, one run in each folder there is, in turn.
if [ -z "${STOP_DIR:-}" ]; then
  . "$tests_dir/e2e/file_systems.sh"
  base=$(mktemp -d "${TMPDIR:-/tmp}/chgstopfs.XXXXXX")
  trap 'fs_unmount_all; rm -rf "$base"' EXIT
  dirs=("${TMPDIR:-/tmp}")
  for kind in tmpfs xfs btrfs; do
    fs_mount "$kind" "$base/$kind" 4096 && dirs+=("$base/$kind")
  done
  result=77
  for dir in "${dirs[@]}"; do
    STOP_DIR=$dir bash "$0" "$@"
    case $? in 0) [ "$result" = 77 ] && result=0 ;; 77) ;; *) result=1 ;; esac
  done
  exit "$result"
fi
sig=$1; shift
nohup=""
if [ "$sig" = nohup ]; then nohup=1; sig=TERM; fi
tests_dir=$(cd "$(dirname "$0")/.." && pwd)
. "$tests_dir/e2e/bounded.sh"
work=$(mktemp -d "$STOP_DIR/chgstop.XXXXXX")
pid=""
trap '[ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null; rm -rf "$work"' EXIT
what="stopped by SIG$sig${nohup:+ after a SIGHUP ignored from the start} in $STOP_DIR"
fail() { echo "FAIL $what: $*"; exit 1; }

# 30 million molecules of the two-molecule case's water: a 2.97 GB table, of which some
# megabytes are written when the signal comes, far from its end even on a loaded machine.
molecules=30000000
sed "s/^\( *#molecules *= *\)2\$/\1$molecules/" "$tests_dir/cases/water_two_molecules/dump.txt" \
  >"$work/dump.txt"
grep -q "#molecules *= $molecules\$" "$work/dump.txt" || fail "the dump's molecule count was not set"
line=33
step=$((64 << 20))

# Job control: a background job of a shell without it starts with SIGINT ignored, which the
# program keeps (as it keeps nohup's SIGHUP).
set -m
cd "$work" || fail "no folder"
if [ -n "$nohup" ]; then
  (trap '' HUP && exec "$@" </dev/null >console.out 2>console.err) &
else
  "$@" </dev/null >console.out 2>console.err &
fi
pid=$!
# Stopped once the table passes 4 MiB: looked at without a pause, as the table grows by
# gigabytes a second.
size=0
end=$((SECONDS + $(limit 30)))
while [ "$SECONDS" -lt "$end" ]; do
  size=$(stat -c %s charge.txt 2>/dev/null || echo 0)
  [ "$size" -ge $((4 << 20)) ] && break
  kill -0 "$pid" 2>/dev/null || break
done
[ "$size" -ge $((4 << 20)) ] || fail "the table did not pass 4 MiB (it holds $size bytes)"
# An ignored signal is dropped as it is sent: the SIGTERM is the one that comes.
[ -n "$nohup" ] && kill -HUP "$pid"
kill -"$sig" "$pid"
# A stop ends the run at once: the table is cut and the signal raised again.
wait_bounded "$pid" 10 "FAIL $what: the program still running @S@ s after SIG$sig"
status=$?
pid=""
[ "$status" = 124 ] && exit 1

want=$((128 + $(kill -l "$sig")))
[ "$status" = "$want" ] || fail "exit status $status, expected $want (the signal came as the table held $size bytes)"
for f in console.out console.err; do
  [ -s "$f" ] && fail "$f holds: $(head -c 300 "$f")"
done

read -r size blocks unit < <(stat -c '%s %b %B' charge.txt)
fs=$(stat -f -c %T .)
[ "$size" -lt $((molecules * 3 * line)) ] || fail "the table was written in full before the signal"
# The last whole line is the line of its number: the molecule's and the atom's index.
n=$((size / line))
if [ "$sig" != KILL ]; then
  [ $((size % line)) = 0 ] || fail "the table ends inside a line: $size bytes"
fi
last=$(head -c $((n * line)) charge.txt | tail -n 1)
expect=$(printf '%8d%12d' $(((n - 1) / 3 + 1)) "$n")
[ "${last:12}" = "$expect" ] || fail "line $n is '$last', expected its columns 13-32 to be '$expect'"

disk=$((blocks * unit))
case $fs in
  ext2/ext3) ;;
  *) echo "SKIP the blocks on disk: $work is on $fs, where nothing is reserved"; exit 77 ;;
esac
if [ "$sig" = KILL ]; then
  [ "$disk" -le $((size + step + 4096)) ] ||
    fail "$disk bytes on disk for a table of $size: more than one step ($step) past its end"
else
  [ "$disk" -le $(((size + 4095) / 4096 * 4096 + 4096)) ] ||
    fail "$disk bytes on disk for a table of $size: the reserved room was not given back"
fi
echo "PASS $what on $fs: $size bytes, $disk on disk"
