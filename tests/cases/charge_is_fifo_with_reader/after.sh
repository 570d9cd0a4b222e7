test -p charge.txt
want=$CASE_DIR/../../fixtures/spce_water/charge.txt
for _ in $(seq 100); do cmp -s "$want" table.out && exit 0; sleep 0.1; done
cmp "$want" table.out
