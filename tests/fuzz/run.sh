#!/usr/bin/env bash
# Runs the fuzz target for a bounded time; a finding fails the run and is left in BUILD_DIR as
# finding-*, to be kept in tests/fuzz/regressions once fixed. The corpus it grows stays in
# BUILD_DIR/corpus, outside the repository.
#
# usage: run.sh BUILD_DIR SECONDS
set -eu
build=$1
seconds=$2
here=$(cd "$(dirname "$0")" && pwd)
corpus=$build/corpus
mkdir -p "$corpus"
# Seeds: every dump of the end-to-end cases, the first 64 KiB of the real dumps (inputs may grow to 1 MiB), their first
# 32 KiB as UTF-16 with a byte-order mark in either byte order (each byte one code unit), and the regression inputs.
for f in "$here"/../cases/*/dump.txt; do cp "$f" "$corpus/case-$(basename "$(dirname "$f")")"; done
for f in "$here"/../fixtures/*/dump.txt; do
  name=$(basename "$(dirname "$f")")
  head -c 65536 "$f" >"$corpus/real-$name"
  { printf '\377\376'; head -c 32768 "$f" | iconv -f LATIN1 -t UTF-16LE; } >"$corpus/real-$name-utf16le"
  { printf '\376\377'; head -c 32768 "$f" | iconv -f LATIN1 -t UTF-16BE; } >"$corpus/real-$name-utf16be"
done
"$build/tests/dump_fuzz" -max_total_time="$seconds" -max_len=1048576 -dict="$here/dump.dict" -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 -artifact_prefix="$build/finding-" "$corpus" "$here/regressions" 2>&1 |
  grep -v -E '^#[0-9]+.*(NEW|REDUCE)' | tail -n 25
exit "${PIPESTATUS[0]}"
