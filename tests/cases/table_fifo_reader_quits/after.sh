# A reader still waiting (the run wrote less than 1000 bytes) is ended here.
kill "$(cat reader.pid)" 2>/dev/null
test -p charge.txt || { echo "charge.txt is no longer a FIFO"; exit 1; }
size=$(stat -c %s head.out)
[ "$size" = 1000 ] || { echo "the reader got $size bytes, expected 1000"; exit 1; }
cmp -n 198 "$CASE_DIR/../water_two_molecules/charge.txt" head.out
