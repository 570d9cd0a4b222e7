#!/usr/bin/env bash
# The whole unit-test binary within 64 file descriptors: every file a test opens is closed
# again, also on a fatal error. A failure names, in one line, the tests that fail so; what each
# one says is in that test's own run.
# usage: few_descriptors.sh UNIT_TESTS
set -u
ulimit -n 64
out=$("$1" --gtest_brief=1 2>&1)
status=$?
[ "$status" = 0 ] && exit 0
failed=$(printf '%s\n' "$out" | sed -n 's/^\[  FAILED  \] \([^ ,]*\.[^ ,]*\).*/\1/p' | sort -u |
  tr '\n' ' ')
if [ -n "$failed" ]; then
  echo "within 64 descriptors these fail: $failed"
else
  echo "within 64 descriptors the tests ended with status $status; their last lines:"
  printf '%s\n' "$out" | tail -n 5
fi
exit 1
