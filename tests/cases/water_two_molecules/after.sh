# A new table is readable and writable by everyone, as far as the creation mask allows.
want=$(printf '%o' $((0666 & ~0$(umask))))
[ "$(stat -c %a charge.txt)" = "$want" ] || { echo "mode $(stat -c %a charge.txt), expected $want"; exit 1; }
cmp "$CASE_DIR/charge.txt" charge.txt
