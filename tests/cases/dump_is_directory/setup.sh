mkdir dump.txt
