# A reader still waiting (the run wrote less than 1000 bytes) is ended here: the process that
# still holds the FIFO, not another that took its number since.
reader=$(cat reader.pid)
if [ "$(readlink "/proc/$reader/fd/0")" = "$(pwd -P)/charge.txt" ]; then kill "$reader"; fi
test -p charge.txt || { echo "charge.txt is no longer a FIFO"; exit 1; }
size=$(stat -c %s head.out)
[ "$size" = 1000 ] || { echo "the reader got $size bytes, expected 1000"; exit 1; }
cmp -n 198 "$CASE_DIR/../water_two_molecules/charge.txt" head.out
