#!/usr/bin/env bash
# Installs, with Debian's apt-get, the packages that building and testing need and that this
# machine lacks. usage: deps.sh [build|test]   (default: test)
set -eu
need=(cmake g++ make)
if [ "${1:-test}" = test ]; then
  need+=(libgtest-dev)
fi
missing=()
for p in "${need[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "installing: ${missing[*]}"
sudo=""
[ "$(id -u)" = 0 ] || sudo=sudo
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
