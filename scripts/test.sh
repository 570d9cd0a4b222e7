#!/usr/bin/env bash
# Builds chgextract with its tests and runs the whole suite.
set -eu
cd "$(dirname "$0")/.."
bash scripts/deps.sh test
jobs=$(nproc)
echo "== release build: unit tests and end-to-end cases"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DCHGEXTRACT_WERROR=ON >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs" --timeout 300
