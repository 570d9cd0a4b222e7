#!/usr/bin/env bash
# The edit-test loop: one release build in build/ and its whole suite (unit tests and
# end-to-end cases), without installing anything, packing or the other builds.
# usage: quick.sh [ctest arguments...]   for example: quick.sh -R TypeCharges
set -eu
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DCHGEXTRACT_WERROR=ON >/dev/null
cmake --build build -j "$(nproc)"
ctest --test-dir build --output-on-failure -j "$(nproc)" "$@"
