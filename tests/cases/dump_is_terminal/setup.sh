# dump.txt a link to a terminal (a new pseudo-terminal's master side): it cannot be read again
# from its start, and it is no FIFO either: refused as an open failure.
ln -s /dev/ptmx dump.txt
