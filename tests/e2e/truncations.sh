#!/usr/bin/env bash
# Cuts real dumps short at many places and runs the utility on each cut: every run must end in
# one of the ways the utility knows, with one diagnostic line whose number is the exit status,
# and leave an existing charge.txt untouched when it fails; a cut past all that is read must
# give the whole table.
#
# usage: truncations.sh COMMAND...   (the executable, after an emulator if any)
# Each run is stopped after 20 s (tests/e2e/bounded.sh); the first that is ends the sweep.
set -u
tests_dir=$(cd "$(dirname "$0")/.." && pwd)
. "$tests_dir/e2e/bounded.sh"
seconds=$(limit 20)
work=$(mktemp -d "${TMPDIR:-/tmp}/chgcut.XXXXXX")
trap 'rm -rf "$work"' EXIT
passed=0
failed=0
before="a table that a failed run must leave alone"

check_cut() {  # check_cut DUMP GOLDEN BYTES
  local dir="$work/run"
  rm -rf "$dir"; mkdir -p "$dir"
  head -c "$3" "$1" >"$dir/dump.txt"
  printf '%s\n' "$before" >"$dir/charge.txt"
  local start status why="" try
  # Wine now and then fails to start a program: status 1, and nothing written (its loader's own
  # lines are off with WINEDEBUG=-all). The program writes its banner before anything else and
  # never ends with 1, so such a run is one that never ran: it is made again, twice at most.
  for try in 1 2 3; do
    start=$SECONDS
    (cd "$dir" && printf '\n\n\n\n' | timeout -k 2 "$seconds" "${cmd[@]}" >out 2>err)
    status=$?
    if ran_out "$status" "$start" "$seconds"; then
      echo "FAIL $(basename "$(dirname "$1")") cut at $3 bytes: the program still running after $seconds s"
      exit 1
    fi
    { [ -n "$wine" ] && [ "$status" = 1 ] && [ ! -s "$dir/out" ] && [ ! -s "$dir/err" ]; } || break
    echo "Wine did not start the program on the cut at $3 bytes (status 1, no output: run $try); run again"
  done
  local lines; lines=$(wc -l <"$dir/err")
  if [ "$status" = 0 ]; then
    [ "$lines" = 0 ] || why="a diagnostic on success"
    cmp -s "$2" "$dir/charge.txt" || why="status 0 but not the whole table"
  else
    case $status in 24|59|64|70|71|72|73|74) ;; *) why="exit status $status" ;; esac
    [ "$lines" = 1 ] && grep -q "^chgio: severe ($status): .*, unit -\{0,1\}[0-9]*, file " "$dir/err" ||
      why="${why:+$why; }diagnostic: $(head -c 300 "$dir/err")"
    [ "$(cat "$dir/charge.txt")" = "$before" ] || why="${why:+$why; }charge.txt changed"
  fi
  if [ -n "$why" ]; then
    echo "FAIL $(basename "$(dirname "$1")") cut at $3 bytes: $why"
    failed=$((failed + 1))
  else
    passed=$((passed + 1))
  fi
}

cmd=("$@")
wine=""
case $(basename "$1") in wine*) wine=1 ;; esac
for name in spce_water split_blocks; do
  dump=$tests_dir/fixtures/$name/dump.txt
  golden=$tests_dir/fixtures/$name/charge.txt
  size=$(wc -c <"$dump")
  cuts=(0 1)
  # Around the start and end of every line the utility looks for.
  while IFS=: read -r off _; do
    cuts+=($((off - 1)) "$off" $((off + 3)) $((off + 30)))
  done < <(grep -b -E '#molblock|#molecules|moltype|atom \(|q=' "$dump" | head -n 400)
  # And evenly over the whole file.
  for ((k = 1; k <= 40; k++)); do cuts+=($((size * k / 40))); done
  for off in $(printf '%s\n' "${cuts[@]}" | awk '$1 >= 0' | sort -n -u); do
    check_cut "$dump" "$golden" "$off"
  done
done
echo "truncations: $passed passed, $failed failed"
[ "$failed" = 0 ]
