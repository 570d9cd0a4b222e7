#!/usr/bin/env bash
# Runs one end-to-end case against the built executable, in a fresh temporary folder.
#
# usage: run_case.sh CASE_DIR COMMAND...   (COMMAND: the executable, after an emulator if any)
#
# A case folder holds:
#   dump.txt | dump.from   the input, or the path (from tests/) of a fixture dump to copy
#   stdin                  standard input (absent: empty input)
#   args                   command-line words, one line
#   charge.before          copied in as charge.txt before the run
#   setup.sh               run in the folder before the run (links, folders, permissions)
#   as_user                a permission case, for a user without root's capabilities: run as
#                          root, the utility runs as nobody, from a copy of the executable that
#                          nobody can reach (the checkout may lie in a folder that only its
#                          owner can enter); a Windows build run as root runs in the Wine prefix
#                          E2E_WINE_PERM_PREFIX, whose server has no capabilities
#   stdin_closed           run with standard input closed
#   stdout_full            run with standard output on /dev/full (a disk that is full)
#   memory_limit           run under `ulimit -v` of that many KiB (not with E2E_NO_ULIMIT set:
#                          sanitizer builds reserve far more address space than they use)
#   stdout, stderr, status expected console output and exit status (absent: empty, empty, 0)
#   charge.txt | charge.from   the expected table; else charge.before, unchanged; else none
#   after.sh               extra checks in the folder after the run, with CASE_DIR set; replaces
#                          the table check
#   posix_only             the case needs what only a POSIX system has (a FIFO); the file's
#                          one line, if any, says what, for the reason the case is skipped with
#   file_size_limit        run under `ulimit -f` of that many KiB (the largest file it may write)
#   time_limit             run under `timeout` of that many seconds: a case whose fault would
#                          read or wait for ever fails saying so, rather than at CTest's limit
#   memory_limit_needed    the case is about running out of memory under memory_limit: skipped
#                          where no limit applies (E2E_NO_ULIMIT, Windows) and under an emulator,
#                          whose own reservations pass a small limit before the program starts
# In stderr, @DIR@ stands for the folder, @STDIN@ for the name of standard input
# (/proc/<pid>/fd/0 on Linux, "standard input" on Windows) and @STDOUT@ for that of standard
# output (/proc/<pid>/fd/1, "standard output").
# With E2E_WINDOWS=1 the executable is a Windows build (run under Wine): its console line ends
# are CR LF and its paths Z:\..., both read here as on Linux; cases that need a POSIX file type
# are skipped, and so are memory limits.
# The run is stopped after 20 s (times CHG_TIME_FACTOR, tests/e2e/bounded.sh), setup.sh after
# 10 s and after.sh after 15 s: each case takes a fraction of a second, the slowest some 3 s.
# Exit status: 0 passed, 1 failed, 77 skipped.
set -u
. "$(dirname "$0")/bounded.sh"
case_dir=$(cd "$1" && pwd); shift
tests_dir=$(cd "$case_dir/../.." && pwd)
name=$(basename "$case_dir")
work=$(mktemp -d "${TMPDIR:-/tmp}/chgcase.XXXXXX")
bin=$work.bin
trap 'chmod -R u+rwx "$work" 2>/dev/null; rm -rf "$work" "$bin"' EXIT
chmod 755 "$work"

fail() { echo "FAIL $name: $*"; exit 1; }
skip() { echo "SKIP $name: $*"; exit 77; }

windows=${E2E_WINDOWS:-}
if [ -n "$windows" ]; then
  [ -f "$case_dir/posix_only" ] && skip "$(cat "$case_dir/posix_only")"
  if [ -f "$case_dir/as_user" ] && [ "$(id -u)" = 0 ]; then
    # Wine's server, not the program, opens the files: one without root's capabilities.
    [ -n "${E2E_WINE_PERM_PREFIX:-}" ] || skip "needs a Wine server without root's capabilities"
    export WINEPREFIX=$E2E_WINE_PERM_PREFIX
  fi
fi

if [ -f "$case_dir/memory_limit_needed" ]; then
  [ -z "${E2E_NO_ULIMIT:-}" ] || skip "needs a memory limit; this build reserves more address space than it uses"
  [ -z "$windows" ] || skip "needs a memory limit (ulimit -v), which Windows programs under Wine do not get"
  [ $# = 1 ] || skip "needs a memory limit, which the emulator's own reservations would pass"
fi

if [ -f "$case_dir/dump.txt" ]; then cp "$case_dir/dump.txt" "$work/dump.txt"; fi
if [ -f "$case_dir/dump.from" ]; then cp "$tests_dir/$(cat "$case_dir/dump.from")" "$work/dump.txt"; fi
if [ -f "$case_dir/charge.before" ]; then cp "$case_dir/charge.before" "$work/charge.txt"; fi
if [ -f "$case_dir/setup.sh" ]; then
  (cd "$work" && CASE_DIR="$case_dir" bounded 10 "FAIL $name: setup.sh" bash "$case_dir/setup.sh") ||
    { [ $? = 124 ] && exit 1; fail "setup.sh failed"; }
fi

args=()
if [ -f "$case_dir/args" ]; then read -r -a args <"$case_dir/args"; fi
stdin_file=/dev/null
[ -f "$case_dir/stdin" ] && stdin_file="$case_dir/stdin"

runner=()
if [ -f "$case_dir/as_user" ] && [ "$(id -u)" = 0 ] && [ -z "$windows" ]; then
  command -v setpriv >/dev/null || skip "needs setpriv to drop root"
  runner=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
  # The executable (the last word of COMMAND) copied where nobody can reach it: an emulator
  # running as nobody opens it by its path.
  mkdir -m 755 "$bin"
  exe=${*: -1}
  cp "$exe" "$bin/"
  set -- "${@:1:$#-1}" "$bin/$(basename "$exe")"
  "${runner[@]}" test -x "$work" -a -x "$bin/$(basename "$exe")" ||
    fail "nobody cannot reach $work: set TMPDIR to a folder that others may enter"
fi

limit=unlimited
if [ -f "$case_dir/memory_limit" ] && [ -z "${E2E_NO_ULIMIT:-}$windows" ]; then limit=$(cat "$case_dir/memory_limit"); fi
limits=(-v "$limit")
[ -f "$case_dir/file_size_limit" ] && limits+=(-f "$(cat "$case_dir/file_size_limit")")
out_file=$work.out
if [ -f "$case_dir/stdout_full" ]; then out_file=/dev/full; : >"$work.out"; fi
# 20 s, or the case's own limit (a run that would never end without the guard it tests).
seconds=20
[ -f "$case_dir/time_limit" ] && seconds=$(cat "$case_dir/time_limit")
seconds=$(limit "$seconds")
# Wine now and then fails to start a program: status 1, and nothing written (its loader's own
# lines are off with WINEDEBUG=-all). The program writes its banner before anything else and
# never ends with 1, so such a run is one that never ran: it is made again, twice at most.
for try in 1 2 3; do
  start=$SECONDS
  if [ -f "$case_dir/stdin_closed" ]; then
    (cd "$work" && ulimit "${limits[@]}" && exec timeout -k 2 "$seconds" "${runner[@]}" "$@" "${args[@]}" <&- >"$out_file" 2>"$work.err")
  else
    (cd "$work" && ulimit "${limits[@]}" && exec timeout -k 2 "$seconds" "${runner[@]}" "$@" "${args[@]}" <"$stdin_file" >"$out_file" 2>"$work.err")
  fi
  status=$?
  ran_out "$status" "$start" "$seconds" && fail "the program still running after $seconds s"
  { [ -n "$windows" ] && [ "$status" = 1 ] && [ ! -s "$out_file" ] && [ ! -s "$work.err" ]; } || break
  echo "Wine did not start the program (status 1, no output: run $try); run again"
done
trap 'chmod -R u+rwx "$work" 2>/dev/null; rm -rf "$work" "$bin" "$work.out" "$work.err"' EXIT

# Console text as a Linux console shows it: CR LF line ends (a Windows build) read as LF, and
# the folder and process id as placeholders.
normalise() {
  if [ -n "$windows" ]; then
    local windir="Z:${work//\//\\}"
    sed -e 's/\r$//' -e "s|${windir//\\/\\\\}\\\\|@DIR@/|g" -e 's|, unit -4, file standard input$|, unit -4, file @STDIN@|' \
      -e 's|, unit -1, file standard output$|, unit -1, file @STDOUT@|' "$1"
  else
    sed -e "s|$work|@DIR@|g" -e 's|, unit -4, file /proc/[0-9]*/fd/0$|, unit -4, file @STDIN@|' \
      -e 's|, unit -1, file /proc/[0-9]*/fd/1$|, unit -1, file @STDOUT@|' "$1"
  fi
}

# The line a file shows at line number $1 of file $2, its end marked with $ (sed's l).
show_line() { local t; t=$(sed -n "$1{l 0;q}" "$2"); echo "${t:-(no such line)}"; }
# first_difference EXPECTED ACTUAL: where the tables first differ, and both lines there.
first_difference() {
  local r line
  r=$(cmp "$1" "$2" 2>&1) && return 0
  echo "charge.txt differs: $r"
  case $r in
    *"which is empty"*) line=1 ;;
    *", in line "*) line=${r##*in line } ;;                  # a file ends inside this line
    *"EOF on "*", line "*) line=$((${r##*, line } + 1)) ;;   # one ends after this line
    *", line "*) line=${r##*, line } ;;
    *) return 1 ;;
  esac
  echo "  line $line expected: $(show_line "$line" "$1")"
  echo "  line $line actual:   $(show_line "$line" "$2")"
  return 1
}

want_status=0
[ -f "$case_dir/status" ] && want_status=$(cat "$case_dir/status")
ok=1
want_out=/dev/null
[ -f "$case_dir/stdout" ] && want_out="$case_dir/stdout"
if ! diff -u "$want_out" <(normalise "$work.out") >"$work.diff"; then
  echo "stdout differs:"; cat "$work.diff"; ok=0
fi
want_err=/dev/null
[ -f "$case_dir/stderr" ] && want_err="$case_dir/stderr"
if ! diff -u "$want_err" <(normalise "$work.err") >"$work.diff"; then
  echo "stderr differs:"; cat "$work.diff"; ok=0
fi
rm -f "$work.diff"
[ "$status" = "$want_status" ] || { echo "exit status $status, expected $want_status"; ok=0; }

if [ -f "$case_dir/after.sh" ]; then
  (cd "$work" && CASE_DIR="$case_dir" bounded 15 "after.sh" bash "$case_dir/after.sh") || { echo "after.sh failed"; ok=0; }
else
  expect=""
  if [ -f "$case_dir/charge.txt" ]; then expect="$case_dir/charge.txt"
  elif [ -f "$case_dir/charge.from" ]; then expect="$tests_dir/$(cat "$case_dir/charge.from")"
  elif [ -f "$case_dir/charge.before" ]; then expect="$case_dir/charge.before"
  fi
  if [ -n "$expect" ]; then
    first_difference "$expect" "$work/charge.txt" || ok=0
  elif [ -e "$work/charge.txt" ] || [ -L "$work/charge.txt" ]; then
    echo "charge.txt was written"; ok=0
  fi
fi
[ $ok = 1 ] || fail "see above"
echo "PASS $name"
