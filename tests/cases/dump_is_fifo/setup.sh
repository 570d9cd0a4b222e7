# A FIFO that no process opens for writing: after a short grace for a writer to come, it is
# refused as an open failure, and nothing is written.
mkfifo dump.txt
