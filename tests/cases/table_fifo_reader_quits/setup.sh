# A reader takes the table's first 1000 bytes and quits, long before the 9.9 MB table's end.
# It opens the FIFO for reading and writing, which does not wait for a writer, and is waited
# for here until it holds it: the run's open fails on a FIFO without a reader.
mkfifo charge.txt
head -c 1000 <>charge.txt >head.out 2>/dev/null &
echo $! >reader.pid
here=$(pwd -P)
until [ "$(readlink "/proc/$!/fd/0")" = "$here/charge.txt" ]; do
  kill -0 $! 2>/dev/null || { echo "the reader ended before the run"; exit 1; }
  sleep 0.01
done
