ln -s /dev/full charge.txt
