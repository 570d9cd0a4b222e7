# dump.txt a FIFO, which a writer fills in one piece as soon as the run opens it. The dump goes
# on far past what the run reads: the run closes the FIFO there, and the writer ends on the
# broken pipe (status 141), as the dump command does.
mv dump.txt dump.bytes
mkfifo dump.txt
{ timeout 60 sh -c 'exec cat dump.bytes >dump.txt'; echo $? >writer.status; } </dev/null >/dev/null 2>&1 &
