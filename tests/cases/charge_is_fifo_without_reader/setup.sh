mkfifo charge.txt
