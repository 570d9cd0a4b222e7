# 100,000 molecule types, each holding one atom line (8 MB) and claiming 2147483647 atoms, or
# every other one 20,000 (fewer than the bytes the first pass holds ahead could hold, so that
# it reserves for them): the first pass gives up on each type at the next type's first line,
# and each such read-ahead must give its room back at once. Under a 1 GiB memory limit the run
# then meets the lie where the load pass reads type 0's second atom line, as it does without a
# limit.
awk 'BEGIN {
  n = 100000
  printf "topol.tpr:\n   #molblock = 1\n   molblock (0):\n      moltype = %d \"T\"\n      #molecules = 1\n", n - 1
  for (t = 0; t < n; t++) {
    printf "   moltype (%d):\n         atom (%d):\n            atom[0]={q= 1.0e-01}\n", t, t % 2 ? 20000 : 2147483647
  }
}' >dump.txt
