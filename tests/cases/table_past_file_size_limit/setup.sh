# The run must start with SIGXFSZ at its default, which kills a process that passes the limit:
# a shell cannot restore a signal it was started with ignored.
ignored=$(sed -n 's/^SigIgn:\t*//p' /proc/$$/status)
if [ $(((16#$ignored >> (25 - 1)) & 1)) = 1 ]; then
  echo "SIGXFSZ is ignored in this shell: the case cannot show its default"
  exit 1
fi
