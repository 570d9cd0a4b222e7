test -L charge.txt && test ! -e missing
