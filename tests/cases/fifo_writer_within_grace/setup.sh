# dump.txt a FIFO that no process holds open when the run starts: its writer opens it 0.8 s
# later, as a dump command started in the background just before the run may.
mv dump.txt dump.bytes
mkfifo dump.txt
(sleep 0.8; timeout 60 sh -c 'exec cat dump.bytes >dump.txt') </dev/null >/dev/null 2>&1 &
