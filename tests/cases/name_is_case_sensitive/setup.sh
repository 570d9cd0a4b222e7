printf "#molblock = 0\n" > Dump.txt
