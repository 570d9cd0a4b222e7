# shellcheck shell=bash
# Time limits for the shell tests, sourced by them: every program they run and every wait ends
# within seconds, and one that does not is stopped and reported in one line that says what it
# waited for, long before ctest's own timeout ends the test without a word.
#
# CHG_TIME_FACTOR (a whole number, default 1) multiplies every limit: the builds that run the
# program under qemu or Wine, or with the sanitizers, set it (tests/CMakeLists.txt).

time_factor=${CHG_TIME_FACTOR:-1}
case $time_factor in '' | *[!0-9]* | 0) time_factor=1 ;; esac

# limit SECONDS: SECONDS scaled by the factor.
limit() { echo $(($1 * time_factor)); }

# said WHAT SECONDS: the line for a wait that ran out: WHAT with @S@ replaced by the seconds, or
# with " still running after N s" added where it has no @S@.
said() {
  case $1 in *@S@*) echo "${1//@S@/$2}" ;; *) echo "$1 still running after $2 s" ;; esac
}

# ran_out STATUS START SECONDS: whether a program run as `timeout -k 2 SECONDS ...` from
# $SECONDS = START, ending with STATUS, was stopped at its limit: 124 after timeout's SIGTERM,
# 137 at or past the limit after its SIGKILL (a program killed before it is no time-out).
ran_out() {
  [ "$1" = 124 ] || { [ "$1" = 137 ] && [ $((SECONDS - $2)) -ge "$3" ]; }
}

# bounded SECONDS WHAT COMMAND...: runs COMMAND (a program, not a shell function) with its own
# status. One still running after SECONDS (scaled) gets SIGTERM, and SIGKILL 2 s later; then
# the line of `said` is printed and the status is 124. (Where the command's standard output is
# redirected, that line would go with it: run `timeout -k 2 "$(limit N)"` there, and `ran_out`.)
bounded() {
  local s what=$2 start status
  s=$(limit "$1")
  shift 2
  start=$SECONDS
  timeout -k 2 "$s" "$@"
  status=$?
  if ran_out "$status" "$start" "$s"; then
    said "$what" "$s"
    return 124
  fi
  return "$status"
}

# wait_bounded PID SECONDS WHAT: waits for the background job PID (of this shell) and returns
# its status. One still running after SECONDS (scaled) is killed (SIGKILL), the line of `said`
# is printed and the status is 124.
wait_bounded() {
  local pid=$1 s what=$3 end
  s=$(limit "$2")
  end=$((SECONDS + s + 1))  # SECONDS counts whole seconds: at least s of them
  while kill -0 "$pid" 2>/dev/null; do
    if [ "$SECONDS" -ge "$end" ]; then
      kill -KILL "$pid" 2>/dev/null
      wait "$pid" 2>/dev/null
      said "$what" "$s"
      return 124
    fi
    sleep 0.05
  done
  wait "$pid" 2>/dev/null
}
