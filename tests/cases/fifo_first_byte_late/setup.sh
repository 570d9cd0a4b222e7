# dump.txt a FIFO whose writer opens it at once but writes its first byte 3 s later, past the
# grace for a writer to come, as the dump command does while it reads a big run-input file:
# a FIFO held open for writing is waited for as long as that lasts.
mv dump.txt dump.bytes
mkfifo dump.txt
timeout 60 sh -c 'exec >dump.txt; sleep 3; exec cat dump.bytes' </dev/null >/dev/null 2>&1 &
