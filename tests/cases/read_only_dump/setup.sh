chmod 444 dump.txt
chmod 777 .
