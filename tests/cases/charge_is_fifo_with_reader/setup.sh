# A reader waits at the FIFO before the run; it gets the table.
mkfifo charge.txt
timeout 60 cat charge.txt >table.out 2>/dev/null </dev/null &
sleep 0.5
