# dump.txt a FIFO, which a writer fills in pieces of uneven sizes with a pause after each, so
# that the run's reads of it end at every kind of place and often find it empty. The writer
# stops when the run has closed the FIFO.
mv dump.txt dump.bytes
mkfifo dump.txt
timeout 60 bash -c '
  size=$(wc -c <dump.bytes) at=0 i=0 sizes=(1 300 7 2000 2 64 1000)
  exec >dump.txt
  while [ "$at" -lt "$size" ]; do
    n=${sizes[i++ % 7]}
    dd if=dump.bytes bs=64K skip="$at" count="$n" iflag=skip_bytes,count_bytes status=none || exit
    at=$((at + n))
    sleep 0.01
  done' </dev/null >/dev/null 2>&1 &
