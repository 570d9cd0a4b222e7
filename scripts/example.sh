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
# One sentence a line, or a line and its command: the build's path varies in length.
echo "the program is $build/chgextract"
echo "to run it by name from any folder, install it into ~/.local/bin:"
echo "  cmake --install $build --prefix ~/.local"
echo "and put that folder on PATH in this shell (and in ~/.bashrc, for the next ones):"
echo '  export PATH="$HOME/.local/bin:$PATH"'
echo "then chgextract and its manual page (man chgextract) work from any folder"
