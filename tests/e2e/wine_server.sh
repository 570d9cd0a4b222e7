#!/usr/bin/env bash
# Starts and stops the Wine servers that the Windows build's tests share (a CTest fixture).
#
# usage: wine_server.sh start|stop WINE PREFIX PERM_PREFIX
#   WINE         the wine64 loader; its wineserver64 sits beside it
#   PREFIX       the Wine prefix of the suite, made on the first start
#   PERM_PREFIX  run as root, a second prefix for the permission cases, whose server runs
#                without capabilities: Wine's server, not the program, opens the files, and
#                root's server would open any of them
#
# One persistent server a prefix for the whole suite: a server that exits between two runs
# while the next one connects fails that run ("recvmsg: Connection reset by peer").
# A wait for a server to end is stopped after 20 s, and a prefix's boot after 100 s
# (tests/e2e/bounded.sh), each saying so: Wine's own times, not scaled.
set -u
. "$(dirname "$0")/bounded.sh"
# shellcheck disable=SC2034  # read by the functions of bounded.sh
time_factor=1
action=$1 wine=$2 prefix=$3 perm_prefix=$4
server=$(dirname "$wine")/wineserver64
export WINEDEBUG=-all

prefixes=("$prefix")
[ "$(id -u)" = 0 ] && prefixes+=("$perm_prefix")

for p in "${prefixes[@]}"; do
  # A server left by a run that was stopped halfway goes first.
  WINEPREFIX=$p "$server" -k 2>/dev/null
  bounded 20 "the Wine server of $p, told to end," env WINEPREFIX="$p" "$server" -w
  [ $? = 124 ] && exit 1
done
[ "$action" = stop ] && exit 0

for p in "${prefixes[@]}"; do
  mkdir -p "$p"
  runner=()
  if [ "$p" = "$perm_prefix" ]; then
    command -v setpriv >/dev/null || { echo "setpriv is needed to start a server without capabilities"; exit 1; }
    runner=(setpriv --bounding-set=-all --inh-caps=-all --ambient-caps=-all)
  fi
  # Servers outlive this script: their output must not hold the caller's pipe open.
  # A fresh prefix is made once, under a server that ends with the last of wineboot's
  # processes, so that the tests start with none of them left.
  WINEPREFIX=$p "${runner[@]}" "$server" </dev/null >/dev/null 2>&1 || { echo "no Wine server for $p"; exit 1; }
  WINEPREFIX=$p timeout -k 2 100 "$wine" wineboot --init </dev/null >/dev/null 2>&1
  [ $? = 124 ] && { echo "wineboot in $p still running after 100 s"; exit 1; }
  bounded 20 "the Wine server of $p, after wineboot," env WINEPREFIX="$p" "$server" -w
  [ $? = 124 ] && exit 1
  WINEPREFIX=$p "${runner[@]}" "$server" -p </dev/null >/dev/null 2>&1 || { echo "no Wine server for $p"; exit 1; }
done
echo "Wine servers started for ${prefixes[*]}"
