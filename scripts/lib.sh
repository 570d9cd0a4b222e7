# shellcheck shell=bash
# What the scripts share, sourced by them (`. scripts/lib.sh` from the checkout): the jobs
# count, the generator, temporary folders that go when the script ends, and the run of the
# program on a dump against its golden table. It sets the EXIT trap that removes those folders:
# a script that sources it sets none of its own.

# The number of jobs a build may run: the machine's cores (nproc has no macOS or BSD, getconf
# no old BusyBox).
# shellcheck disable=SC2034  # for the scripts that source this
jobs=$(nproc 2>/dev/null || getconf _NPROCESSORS_ONLN 2>/dev/null || echo 2)

# Ninja where make is not (CMake's default generator needs make), unless one is chosen.
use_generator() {
  command -v make >/dev/null 2>&1 || export CMAKE_GENERATOR=${CMAKE_GENERATOR:-Ninja}
}

# What the EXIT trap removes: every folder made by temp_dir.
lib_temps=()
lib_clean_up() {
  local t
  for t in "${lib_temps[@]+"${lib_temps[@]}"}"; do
    # A folder that a test left without write permission is removed too.
    chmod -R u+rwx "$t" 2>/dev/null || true
    rm -rf "$t" || true
  done
}
trap lib_clean_up EXIT

# temp_dir VAR [NAME]: a fresh folder under TMPDIR (else /tmp), its path in VAR, removed when
# the script ends however it ends. (A variable, not printed: a command substitution's subshell
# could not add it to the list.)
temp_dir() {
  local lib_dir  # a name the caller's VAR is not
  lib_dir=$(mktemp -d "${TMPDIR:-/tmp}/${2:-chgextract}.XXXXXX") || { echo "no temporary folder" >&2; exit 1; }
  lib_temps+=("$lib_dir")
  printf -v "$1" '%s' "$lib_dir"
}

# golden_run DUMP GOLDEN DIR COMMAND...: copies DUMP into DIR (made where missing; a table of
# a run before removed) as dump.txt, runs COMMAND there with one line feed as input (the
# closing prompt's answer) and its output dropped, and compares the DIR/charge.txt it writes
# with GOLDEN: false where the run fails or the tables differ. COMMAND may also be
# `chroot DIR PROGRAM`, which runs in DIR as its root.
golden_run() {
  local dump=$1 golden=$2 dir=$3
  shift 3
  mkdir -p "$dir"
  rm -f "$dir/charge.txt"
  cp "$dump" "$dir/dump.txt"
  (cd "$dir" && echo | "$@" >/dev/null) && cmp -s "$golden" "$dir/charge.txt"
}
