# The table of the dump read from a file; the writer stopped by the closed FIFO.
cmp charge.txt "$CASE_DIR/../../fixtures/1a8o_amber_ions/charge.txt" || exit 1
for _ in $(seq 100); do [ -s writer.status ] && break; sleep 0.1; done
[ "$(cat writer.status 2>/dev/null)" = 141 ] || { echo "writer ended with $(cat writer.status 2>/dev/null), not on a broken pipe"; exit 1; }
