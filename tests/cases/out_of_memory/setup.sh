# One type of 2 million atoms, in lines of 4 bytes: an 8 MB dump whose charges need 16 MB, more
# than the memory limit gives.
{
  printf 'topology:\n   #molblock = 1\n   molblock (0):\n      moltype = 0 "M0"\n'
  printf '      #molecules = 1\n   moltype (0):\n         atom (2000000):\n'
  yes 'q=1' | head -n 2000000
} >dump.txt
