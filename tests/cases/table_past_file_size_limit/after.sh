# The 9.9 MB table stops at the limit of 976 KiB, its start as written, and holds on disk no
# more than that (a block of slack): the room reserved past it was given back.
size=$(stat -c %s charge.txt)
[ "$size" = $((976 * 1024)) ] || { echo "charge.txt holds $size bytes, expected $((976 * 1024))"; exit 1; }
cmp -n 198 "$CASE_DIR/../water_two_molecules/charge.txt" charge.txt || exit 1
disk=$(($(stat -c '%b * %B' charge.txt)))
[ "$disk" -le $((size + 4096)) ] || { echo "$disk bytes on disk for a table of $size"; exit 1; }
