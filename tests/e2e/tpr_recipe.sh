#!/usr/bin/env bash
# The FIFO recipe as a user runs it: the README's block of "Big systems", pasted whole with two
# ENTERs after it on the same input (into bash -i, and into sh on a terminal, which hands it a
# line a read as a paste does), and the shipped chgextract-tpr script; each in a folder where an
# earlier run left nothing, a dump.txt file or a dump.txt FIFO. Each must write the table of the
# .tpr given, leave no dump.txt, and leave nothing running; a line typed after the block or the
# script must still reach the shell. The dump command is a stand-in that writes a real fixture's
# dump (so the recipe is tested where GROMACS is not), and gmx itself on the fixtures' topol.tpr
# where it is. Then the script's other ways out: Ctrl-C while the dump command stalls, a dump
# command that fails, a folder named dump.txt, a .tpr that is not there.
#
# usage: tpr_recipe.sh SOURCE_DIR PROGRAM [stand_in|gmx]   (gmx: the runs with gmx alone,
#                                                          skipped where it is not)
set -u
[ -d /proc/self ] || { echo "SKIP: needs /proc, to see what is left running"; exit 77; }
src=$1
prog=$2
mode=${3:-stand_in}
real_gmx=$(command -v gmx || true)
[ "$mode" != gmx ] || [ -n "$real_gmx" ] || { echo "SKIP: no gmx on PATH (Debian: the gromacs package)"; exit 77; }
fixtures=$src/tests/fixtures
work=$(mktemp -d "${TMPDIR:-/tmp}/chgrecipe.XXXXXX")
# Every process of a run carries this in its environment: what is left running is found by it.
export CHG_RECIPE_RUN=$work
base_path=$PATH
trap 'leftovers kill; rm -rf "$work"' EXIT
passed=0
failed=0
limit=60  # seconds a run may take; one takes well under one

# The shipped script and the program beside it, as an install puts them.
mkdir -p "$work/bin" "$work/stand_in" "$work/stall"
cp "$src/tools/chgextract-tpr" "$prog" "$work/bin/"
# The stand-in gmx: "gmx dump -s NAME" writes the fixture dump beside NAME, as gmx would: its
# first line NAME as given, and a colon.
cat >"$work/stand_in/gmx" <<'EOF'
#!/bin/sh
[ "$1 $2" = "dump -s" ] || { echo "stand-in gmx: dump -s TPR only" >&2; exit 1; }
printf '%s:\n' "$3"
exec tail -n +2 "$(dirname "$3")/dump.txt.stand_in"
EOF
chmod +x "$work/stand_in/gmx"

# The README's block: the first sh block under "Big systems" that makes the FIFO.
block=$(awk '/^## Big systems/ { on = 1 } on && /^```sh$/ { b = ""; inb = 1; next }
  inb && /^```$/ { if (b ~ /mkfifo/) { printf "%s", b; exit } inb = 0; next }
  inb { b = b $0 "\n" }' "$src/README.md")
[ -n "$block" ] || { echo "FAIL: README.md has no block with mkfifo under Big systems"; exit 1; }

# leftovers [kill]: the processes of this test's runs still there (kill: killed), one a line.
leftovers() {
  local f p
  # shellcheck disable=SC2013  # /proc/PID/environ: no blank in a name
  for f in $(grep -lzxF "CHG_RECIPE_RUN=$work" /proc/[0-9]*/environ 2>/dev/null); do
    p=${f#/proc/}; p=${p%/environ}
    if [ "$p" = $$ ] || [ "$p" = "$BASHPID" ]; then continue; fi
    if [ "${1:-}" = kill ]; then kill -KILL "$p" 2>/dev/null
    else echo "$p $( { tr '\0' ' ' <"/proc/$p/cmdline"; } 2>/dev/null)"; fi
  done
}

# result WHAT WHY: counts a run, and shows it when WHY is not empty.
result() {
  if [ -n "$2" ]; then failed=$((failed + 1)); printf 'FAIL %s: %s\n' "$1" "$2"
  else passed=$((passed + 1)); fi
}

# setup FIXTURE LEFTOVER: a fresh folder $run with the fixture's topol.tpr (and the stand-in's
# dump beside it), and dump.txt as an earlier run left it: none, a file or a FIFO.
setup() {
  run=$work/run
  rm -rf "$run"
  mkdir "$run"
  cp "$fixtures/$1/topol.tpr" "$run/"
  cp "$fixtures/$1/dump.txt" "$run/dump.txt.stand_in"
  case $2 in
    file) cp "$fixtures/spce_water/dump.txt" "$run/dump.txt" ;;  # of another system
    fifo) mkfifo "$run/dump.txt" ;;
  esac
}

# check WHAT FIXTURE STATUS [after]: the run ended in time with status 0, wrote the fixture's
# table, left no dump.txt, (after:) ran the line typed after it (the file "after"), and left
# nothing running.
check() {
  local what=$1 fixture=$2 status=$3 why="" left
  if [ "$status" = 124 ]; then why="still running after $limit s (waited for it to end)"
  elif [ "$status" != 0 ]; then why="status $status"
  elif ! cmp -s "$run/charge.txt" "$fixtures/$fixture/charge.txt"; then
    why="charge.txt is not $fixture's table: $(cmp "$run/charge.txt" "$fixtures/$fixture/charge.txt" 2>&1 | head -n 1)"
  elif [ -e "$run/dump.txt" ] || [ -L "$run/dump.txt" ]; then why="dump.txt left: $(ls -l "$run/dump.txt")"
  elif [ "${4:-}" = after ] && [ ! -e "$run/after" ]; then why="the line after it did not reach the shell"
  fi
  # The dump command may take a moment to meet its closed FIFO.
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    left=$(leftovers)
    [ -n "$left" ] || break
    sleep 0.5
  done
  [ -z "$left" ] || { why="${why:+$why; }left running after 5 s: $left"; leftovers kill; }
  result "$what" "$why"
  [ -z "$why" ] || { echo "its console:"; tail -n 8 "$work/console"; }
}

# The ways a user runs it, each fed INPUT on standard input in $run, PATH holding the dump
# command's folder and the program's: into bash -i from a pipe; into a shell on a terminal
# (script(1)'s pseudo-terminal), which gives each read one line, as a paste into a terminal does.
# (From a pipe, sh would take the lines after the block into its own buffer, and chgextract's
# buffered read of its pause the lines after the ENTER: on a terminal neither can.)
paste_pipe() { (cd "$run" && printf '%s' "$1" | timeout $limit bash --norc -i >"$work/console" 2>&1); }
paste_tty() {  # paste_tty SHELL INPUT
  (cd "$run" && printf '%s' "$2" | timeout $limit script -qec "$1" /dev/null >"$work/console" 2>&1)
}

if [ "$mode" = gmx ]; then mkdir "$work/gmx"; ln -s "$real_gmx" "$work/gmx/gmx"; fi
has_script=""
if script -qec true /dev/null </dev/null >/dev/null 2>&1; then has_script=1
else echo "sh pasted on a terminal: skipped, script(1) cannot run here"; fi

after=$'touch after\nexit\n'
for g in $mode; do
  export PATH="$work/$g:$work/bin:$base_path"
  for fixture in spce_water 1a8o_amber_ions split_blocks; do
    for left in none file fifo; do
      [ "$fixture" = spce_water ] || [ "$left" = none ] || continue
      at="$g gmx, $fixture, dump.txt left: $left"
      setup "$fixture" "$left"; paste_pipe "$block"$'\n\n'
      check "the README's block into bash -i from a pipe, $at" "$fixture" $?
      if [ -n "$has_script" ]; then
        # bash's line editor reads the terminal a byte at a time and leaves the rest of a paste
        # in it, as one read for chgextract's first pause; sh reads a line at a time, and the
        # line after the ENTERs stays for it.
        setup "$fixture" "$left"; paste_tty "bash --norc -i" "$block"$'\n\n'"$after"
        check "the README's block pasted into bash -i on a terminal, $at" "$fixture" $?
        setup "$fixture" "$left"; paste_tty sh "$block"$'\n\n'"$after"
        check "the README's block pasted into sh on a terminal, $at" "$fixture" $? after
      fi
      setup "$fixture" "$left"; paste_pipe "chgextract-tpr topol.tpr"$'\n\n\n'"$after"
      check "chgextract-tpr in bash -i from a pipe, $at" "$fixture" $? after
    done
  done
done
if [ "$mode" = gmx ]; then
  echo "tpr recipe with gmx: $passed passed, $failed failed"
  [ "$failed" = 0 ]
  exit
fi
export PATH="$work/stand_in:$work/bin:$base_path"

# A .tpr in another folder, named by a path with a blank that holds "moltype": dumped in its
# folder.
setup split_blocks none
mkdir "$run/moltype runs"
mv "$run/topol.tpr" "$run/dump.txt.stand_in" "$run/moltype runs/"
(cd "$run" && timeout $limit chgextract-tpr "moltype runs/topol.tpr" </dev/null >"$work/console" 2>&1 && touch after)
check "chgextract-tpr 'moltype runs/topol.tpr'" split_blocks $? after

# expect WHAT STATUS TEXT: the last run ended with STATUS, its console holds TEXT (if any), no
# dump.txt FIFO is left and nothing runs.
expect() {
  local what=$1 want=$2 text=$3 status=$4 why="" left
  [ "$status" = "$want" ] || why="status $status, expected $want"
  [ -z "$text" ] || grep -qF -- "$text" "$work/console" || why="${why:+$why; }the console lacks: $text"
  [ ! -p "$run/dump.txt" ] || why="${why:+$why; }the FIFO dump.txt is left"
  sleep 0.2
  left=$(leftovers)
  [ -z "$left" ] || { why="${why:+$why; }left running: $left"; leftovers kill; }
  result "$what" "$why"
  [ -z "$why" ] || { echo "its console:"; tail -n 8 "$work/console"; }
}

# Stopped while the dump command stalls halfway: by Ctrl-C, SIGINT to the whole foreground
# group, as from a terminal (the jobs in the script's background have it ignored, as a shell
# starts them, and are stopped by the script); and by SIGTERM to the script alone, as kill or
# Python's terminate() sends it. Each ends as its signal ends a program, with nothing left.
printf '#!/bin/sh\ncat half\nexec sleep 300\n' >"$work/stall/gmx"
chmod +x "$work/stall/gmx"
for way in "Ctrl-C:INT:-:130" "SIGTERM to the script alone:TERM::143"; do
  IFS=: read -r what sig group want <<<"$way"
  what="chgextract-tpr stopped by $what"
  setup spce_water none
  # The dump cut before its first atom line: the run waits for the rest.
  cut=$(grep -b -m 1 'atom (' "$run/dump.txt.stand_in" | cut -d: -f1)
  head -c "$cut" "$run/dump.txt.stand_in" >"$run/half"
  # shellcheck disable=SC2016
  (cd "$run" && exec setsid sh -c 'exec chgextract-tpr topol.tpr "$0"' "$work/stall/gmx" \
    </dev/null >"$work/console" 2>&1) &
  pid=$!
  # Once the stand-in sleeps (its command line read whole: a grep for it would find itself),
  # the run has read what it was given, and waits for more; a moment more for the script to
  # be waiting for it.
  for _ in $(seq 100); do
    leftovers | awk '$2 == "sleep" && $3 == "300" { found = 1 } END { exit !found }' && break
    sleep 0.1
  done
  sleep 0.2
  kill "-$sig" -- "$group$pid" 2>/dev/null
  status=""
  for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || { wait "$pid"; status=$?; break; }
    sleep 0.1
  done
  [ -n "$status" ] || { kill -KILL -- "-$pid" 2>/dev/null; status="still running 10 s after SIG$sig (waited for it to end)"; }
  expect "$what" "$want" "" "$status"
  [ ! -e "$run/dump.txt" ] || result "$what" "dump.txt left"
done

# A dump command that fails before it writes a line: chgextract's lines, then the script's.
setup spce_water none
printf '#!/bin/sh\necho "no such file" >&2\nexit 3\n' >"$work/stall/gmx"
(cd "$run" && timeout $limit chgextract-tpr topol.tpr "$work/stall/gmx" </dev/null >"$work/console" 2>&1)
expect "chgextract-tpr, a dump command that fails" 24 \
  "chgextract-tpr: the dump command ($work/stall/gmx dump -s topol.tpr, in .) ended with status 3" $?

# Stopped before anything starts: dump.txt a folder (left as it is), a .tpr not there, and no
# dump command.
setup spce_water none
mkdir "$run/dump.txt"
(cd "$run" && timeout $limit chgextract-tpr topol.tpr </dev/null >"$work/console" 2>&1)
expect "chgextract-tpr, dump.txt a folder" 2 "dump.txt in this folder is a folder" $?
[ -d "$run/dump.txt" ] || result "chgextract-tpr, dump.txt a folder" "the folder is gone"
setup spce_water file
(cd "$run" && timeout $limit chgextract-tpr nonesuch.tpr </dev/null >"$work/console" 2>&1)
expect "chgextract-tpr, no such .tpr" 2 "cannot read the run-input file 'nonesuch.tpr'" $?
cmp -s "$run/dump.txt" "$fixtures/spce_water/dump.txt" || result "chgextract-tpr, no such .tpr" "the dump.txt there was changed"
(cd "$run" && timeout $limit chgextract-tpr topol.tpr no-such-gmx </dev/null >"$work/console" 2>&1)
expect "chgextract-tpr, no dump command" 2 "no dump command 'no-such-gmx'" $?

echo "tpr recipe: $passed passed, $failed failed"
[ "$failed" = 0 ]
