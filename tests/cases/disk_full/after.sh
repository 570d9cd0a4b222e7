test -L charge.txt
