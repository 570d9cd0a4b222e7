printf "old\n%.0s" $(seq 5000) > charge.txt
chmod 600 charge.txt
