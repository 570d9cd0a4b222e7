test -d charge.txt
