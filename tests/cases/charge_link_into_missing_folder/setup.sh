ln -s missing/charge.txt charge.txt
