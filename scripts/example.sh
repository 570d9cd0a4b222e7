#!/usr/bin/env bash
# Builds chgextract and runs it on the bundled example dump (examples/dump.txt), answering its
# closing prompt; the table lands in examples/charge.txt.
set -eu
cd "$(dirname "$0")/.."
bash scripts/deps.sh build
. scripts/lib.sh
use_generator
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DCHGEXTRACT_TESTS=OFF >/dev/null
cmake --build build-release -j "$jobs" >/dev/null
cd examples
echo | ../build-release/chgextract
echo "first lines of examples/charge.txt:"
head -n 3 charge.txt
echo
build=$(cd .. && pwd)/build-release
echo "the program is $build/chgextract; to install it into ~/.local/bin (with its manual page), so"
echo "as to run it by name from any folder, and to put that folder on PATH in this shell:"
echo "  cmake --install $build --prefix ~/.local"
echo '  export PATH="$HOME/.local/bin:$PATH"'
