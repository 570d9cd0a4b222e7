test -p charge.txt
