# dump.txt a link to /dev/zero: a character device that seeks, and gives zero bytes for ever.
# Only the null device among them reads as a dump (an empty one); this is an open failure, as
# a terminal is, and nothing of it is read.
ln -s /dev/zero dump.txt
