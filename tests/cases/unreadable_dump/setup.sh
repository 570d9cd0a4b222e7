chmod 000 dump.txt
