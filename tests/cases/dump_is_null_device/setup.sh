# dump.txt a link to /dev/null: the one character device that reads, as an empty dump.
ln -s /dev/null dump.txt
