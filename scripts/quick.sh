#!/usr/bin/env bash
# The edit-test loop: the release preset's build (build/release) and its whole suite (unit
# tests and end-to-end cases), without installing anything, packing or the other builds.
# usage: quick.sh [ctest arguments...]   for example: quick.sh -R TypeCharges
set -eu
cd "$(dirname "$0")/.."
. scripts/lib.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs"
ctest --preset release -j "$jobs" "$@"
