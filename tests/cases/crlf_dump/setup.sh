sed -i 's/$/\r/' dump.txt && grep -c $'\r$' dump.txt >/dev/null
