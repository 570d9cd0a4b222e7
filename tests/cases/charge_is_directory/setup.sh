mkdir charge.txt
