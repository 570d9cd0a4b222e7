#!/usr/bin/env bash
# A table that fills its file system: the run ends with status 38 and the write's diagnostic,
# and the table it leaves is its start cut back to the last whole line it held, with no room on
# disk past that (the file systems' own room kept ahead of the writes given back by the cut). Made, as
# root, on an 8 MiB tmpfs and on xfs and btrfs images of the smallest size their mkfs allows,
# which the script mounts (file_systems.sh); a 396 MB table fills each.
#
# usage: full_disk.sh COMMAND...   (the executable, after an emulator if any)
# Exit status: 0 passed, 1 failed, 77 skipped (no file system could be made: not root, or a
# system that does not let one be mounted).
set -u
tests_dir=$(cd "$(dirname "$0")/.." && pwd)
. "$tests_dir/e2e/file_systems.sh"
. "$tests_dir/e2e/bounded.sh"
base=$(mktemp -d "${TMPDIR:-/tmp}/chgfull.XXXXXX")
trap 'fs_unmount_all; rm -rf "$base"' EXIT
line=33
molecules=4000000
sed "s/^\( *#molecules *= *\)2\$/\1$molecules/" "$tests_dir/cases/water_two_molecules/dump.txt" \
  >"$base/dump.txt"

result=77
for fs in tmpfs:8 xfs:300 btrfs:110; do
  kind=${fs%:*}
  dir=$base/$kind
  fs_mount "$kind" "$dir" "${fs#*:}" || continue
  ln -s "$base/dump.txt" "$dir/dump.txt"
  # The console's files lie outside the full file system.
  seconds=$(limit 30)
  start=$SECONDS
  (cd "$dir" && exec timeout -k 2 "$seconds" "$@" </dev/null >"$base/console.out" 2>"$base/console.err")
  status=$?
  if ran_out "$status" "$start" "$seconds"; then
    echo "FAIL $kind full: the program still running after $seconds s"
    result=1
    continue
  fi
  problem=""
  expect="chgio: severe (38): error during write, unit 11, file $dir/charge.txt"
  read -r size blocks unit < <(stat -c '%s %b %B' "$dir/charge.txt")
  n=$((size / line))
  last=$(tail -n 1 "$dir/charge.txt")
  if [ "$status" != 38 ]; then
    problem="exit status $status, expected 38"
  elif [ "$(cat "$base/console.err")" != "$expect" ]; then
    problem="standard error holds '$(head -c 300 "$base/console.err")', expected '$expect'"
  elif [ "$size" -lt $((1 << 20)) ] || [ $((size % line)) != 0 ]; then
    problem="the table holds $size bytes: not whole lines, or next to none"
  elif [ "${last:12}" != "$(printf '%8d%12d' $(((n - 1) / 3 + 1)) "$n")" ]; then
    problem="line $n is '$last'"
  elif [ $((blocks * unit)) -gt $(((size + 4095) / 4096 * 4096 + 4096)) ]; then
    problem="$((blocks * unit)) bytes on disk for a table of $size: room was left past its end"
  fi
  if [ -n "$problem" ]; then
    echo "FAIL $kind full: $problem"
    result=1
  else
    echo "PASS $kind full: $size bytes, $((blocks * unit)) on disk"
    [ "$result" = 77 ] && result=0
  fi
  rm -f "$dir/charge.txt"
done
exit "$result"
