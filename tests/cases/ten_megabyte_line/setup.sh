# A 10 MB line, holding the labels only past column 200, before the water dump.
{ head -c 300 /dev/zero | tr '\0' ' '; printf '#molblock moltype ( atom ( '; head -c 10000000 /dev/zero | tr '\0' 'x'; printf ' #molblock = 9\n'; cat "$CASE_DIR/../water_two_molecules/dump.txt"; } > dump.txt
