mkfifo dump.txt
