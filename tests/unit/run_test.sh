#!/usr/bin/env bash
# Runs the unit-test binary as ctest runs each of its tests (and lists them): within a time
# limit, and within 64 file descriptors on the build's own machine, so that a test whose files
# pile up past that fails there. The binary itself fails a test that leaves a descriptor open
# (open_descriptors.cpp). A test still running at the limit is stopped with one line that names
# it: a reading that never ends, a wait for a FIFO's writer that does not come.
#
# usage: run_test.sh SECONDS DESCRIPTORS COMMAND...   (DESCRIPTORS: 64, or "-" for no limit, as
#                                                     under an emulator; COMMAND: the binary,
#                                                     after an emulator if any, and its arguments)
set -u
. "$(dirname "$0")/../e2e/bounded.sh"
seconds=$1 descriptors=$2
shift 2
[ "$descriptors" = - ] || ulimit -n "$descriptors"
name=""
for a in "$@"; do case $a in --gtest_filter=*) name=${a#--gtest_filter=} ;; esac; done
bounded "$seconds" "FAIL the unit test ${name:-run} still running after @S@ s" "$@"
