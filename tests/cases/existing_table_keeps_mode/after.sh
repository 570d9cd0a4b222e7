# Rewritten in place: the new table, the old file's mode.
[ "$(stat -c %a charge.txt)" = 600 ] || { echo "mode $(stat -c %a charge.txt)"; exit 1; }
cmp "$CASE_DIR/../types_over_molecules/charge.txt" charge.txt
