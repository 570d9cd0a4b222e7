# The 9.9 MB table stops at the limit of 976 KiB, cut back to its last whole line there (30,285
# lines, the limit falling 19 bytes into the next), its start as written, and holds on disk no
# more than that (a block of slack): the room reserved past it was given back.
size=$(stat -c %s charge.txt)
want=$((976 * 1024 / 33 * 33))
[ "$size" = "$want" ] || { echo "charge.txt holds $size bytes, expected $want (whole lines)"; exit 1; }
cmp -n 198 "$CASE_DIR/../water_two_molecules/charge.txt" charge.txt || exit 1
last=$(tail -n 1 charge.txt)
[ "${last:12}" = "$(printf '%8d%12d' 10095 30285)" ] || { echo "the last line is '$last'"; exit 1; }
disk=$(($(stat -c '%b * %B' charge.txt)))
[ "$disk" -le $((size + 4096)) ] || { echo "$disk bytes on disk for a table of $size"; exit 1; }
