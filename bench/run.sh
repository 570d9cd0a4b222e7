#!/usr/bin/env bash
# Benchmark: chgextract against the machine's own floor on six large, real inputs.
#
# usage: bench/run.sh [-d TABLES_DIR] [INPUTS_DIR] [RUNS]
#   -d TABLES_DIR  the folder on a disk file system where the second table's runs write their
#                  tables (default: build-bench/tables in the checkout, on the checkout's own
#                  file system)
#   INPUTS_DIR     where the inputs are, or are built (needs gromacs; default /tmp/chgextract-bench)
#   RUNS           runs of each program on each input (default 9)
#   CHGEXTRACT     (environment) the program to measure, default a release build of this
#                  checkout (build-bench)
#   LEVELS         (environment) the inputs to run, default "L1 L2 L3 L2H L2D L4": L2H and L2D
#                  are L2 with half and with twice its molecule types, to show the cost of type
#                  sections growing linearly; L4 is thousands of small types of one molecule each
#   JOB_LEVELS     (environment) the inputs of the third table, default "L1 L2" (those with a
#                  topol.tpr); empty: no third table
#   JOB_RUNS       (environment) runs of each job in the third table (default 5)
#
# The first table: the floor is what no program can beat: reading once, from the page cache,
# the part of the dump that has to be read (through the last atom line of the last molecule
# type), plus writing a file of charge.txt's size, both beside the inputs. Each run of
# chgextract (with its final prompt answered) is interleaved with one run of each floor part;
# the table shows medians.
# The second table: the tables written into TABLES_DIR and, as root with mkfs.xfs and
# mkfs.btrfs, into a tmpfs and xfs and btrfs images the script mounts (and removes after), each
# against the floor of the same `dd` write of the table's size into that folder alone, both
# into a fresh file and over the last run's: there a program that reserves the table's room
# before it writes can beat a plain write, and on ext4, xfs and btrfs L1 and L3 must; on tmpfs
# L3 must come within 1.1 of it. Beside them, the run with /dev/null as its table: the time the
# one thread spends making the lines, which no way of writing takes off, since the thread makes
# them and then copies them.
# The third table: the user's whole job, from the run-input file to the table: the dump command
# into dump.txt and then chgextract, against the dump command into a FIFO named dump.txt in the
# background, with chgextract reading it at once (the job ends when both have ended). Both
# tables must be the same; the FIFO's run must hold its peak memory within the README's bound
# plus 64 MiB, and its job must take at most 0.15 of the file's on L1 and no longer on L2.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
tables=$root/build-bench/tables
while getopts d: opt; do
  case $opt in
    d) tables=$OPTARG ;;
    *) echo "usage: $0 [-d TABLES_DIR] [INPUTS_DIR] [RUNS]" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
inputs=${1:-/tmp/chgextract-bench}
runs=${2:-9}
levels=${LEVELS:-L1 L2 L3 L2H L2D L4}
missing=""
for level in $levels; do
  [ -s "$inputs/$level/dump.txt" ] || missing="$missing $level"
done
# L3 is made from L1: L1 is built first, once.
case " $missing " in
  *" L1 "*) ;;
  *" L3 "*) [ -s "$inputs/L1/dump.txt" ] || missing=" L1$missing" ;;
esac

job_levels=${JOB_LEVELS-L1 L2}
job_runs=${JOB_RUNS:-5}

need=()
command -v /usr/bin/time >/dev/null || need+=(time)
if [ -n "$missing" ] || { [ -n "$job_levels" ] && ! command -v gmx >/dev/null; }; then
  command -v gmx >/dev/null || need+=(gromacs)
  dpkg -L python-biopython-doc >/dev/null 2>&1 || need+=(python-biopython-doc)
fi
if [ ${#need[@]} -gt 0 ]; then
  sudo=""; [ "$(id -u)" = 0 ] || sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${need[@]}" >/dev/null
fi
if [ -n "$missing" ]; then
  echo "building the inputs$missing in $inputs (about a minute each)"
  LEVELS="$missing" sh "$root/bench/make_inputs.sh" "$inputs"
fi

build=$root/build-bench  # a release build of this checkout, beside the others
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCHGEXTRACT_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target chgextract label_scan >/dev/null
bin=${CHGEXTRACT:-$build/chgextract}

now() { echo "${EPOCHREALTIME/./}"; }   # microseconds
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
value() { sed -n "s/^$1=//p" "$2"; }

# run_level LEVEL WORK: RUNS runs of chgextract in WORK (its dump.txt a link to the input), each
# beside one read of the dump's needed part and one write of the table's size into WORK; one
# line a run in WORK/times: microseconds of the run, of the read and of the write, and the
# peak resident KiB of an untimed run beside it. Each timed program, chgextract and dd alike,
# is started straight from this shell, its input and output redirected: a subshell, a pipe
# from echo and /usr/bin/time around chgextract alone would add about 5 ms to its side only.
run_level() {
  local dir=$inputs/$1 work=$2 prefix table
  prefix=$(value prefix_bytes "$dir/info.now")
  table=$(value charge_bytes "$dir/info.now")
  rm -rf "$work"; mkdir -p "$work"
  ln -s "$dir/dump.txt" "$work/dump.txt"
  echo >"$work/enter"  # the line the closing pause reads
  cat "$dir/dump.txt" >/dev/null  # into the page cache
  cd "$work"
  "$bin" <enter >console.txt  # warm up, and the console text of a run
  : >times
  for ((i = 0; i < runs; i++)); do
    t0=$(now)
    "$bin" <enter >/dev/null
    t1=$(now)
    dd if="$dir/dump.txt" of=/dev/null bs=1M count="$prefix" iflag=count_bytes 2>/dev/null
    t2=$(now)
    dd if=/dev/zero of="$work/floor.out" bs=1M count="$table" iflag=count_bytes 2>/dev/null
    t3=$(now)
    /usr/bin/time -f %M -o rss "$bin" <enter >/dev/null
    echo "$((t1 - t0)) $((t2 - t1)) $((t3 - t2)) $(cat rss)" >>times
  done
  cd "$root"
  [ "$(stat -c %s "$work/charge.txt")" = "$table" ] || { echo "$1: charge.txt has the wrong size" >&2; exit 1; }
  rm -f "$work/floor.out" "$work/charge.txt"
}

for level in $levels; do
  sh "$root/bench/dump_info.sh" "$inputs/$level/dump.txt" >"$inputs/$level/info.now"
done

echo "tables beside the inputs ($inputs/run, $(stat -f -c %T "$inputs")); floor = read of the needed part + write of the table"
printf '%-3s %10s %10s | %9s %9s %9s %6s %6s | %8s %8s\n' level atoms molecules \
  tool_s floor_s ratio target ok rss_MiB limit_MiB
for level in $levels; do
  dir=$inputs/$level
  work=$inputs/run/$level
  run_level "$level" "$work"
  tool=$(awk '{ print $1 }' "$work/times" | median)
  floor=$(awk '{ print $2 + $3 }' "$work/times" | median)
  rss=$(awk '{ print $4 }' "$work/times" | median)
  molecules=$(value molecules "$dir/info.now")
  charges=$(awk -F: '/Number of atoms in molecular type/ { s += $2 } END { print s + 0 }' "$work/console.txt")
  case $level in L1) target=1.3 ;; L2 | L3) target=1.4 ;; L4) target=1.2 ;; *) target=1.5 ;; esac
  awk -v l="$level" -v a="$(value atoms "$dir/info.now")" -v m="$molecules" -v t="$tool" -v f="$floor" \
      -v g="$target" -v r="$rss" -v c="$charges" 'BEGIN {
    limit = (4 * m + 8 * c) / 1048576 + 16; ratio = t / f
    printf "%-3s %10d %10d | %9.3f %9.3f %9.2f %6.1f %6s | %8.1f %8.1f\n", l, a, m, t / 1e6, f / 1e6,
      ratio, g, (ratio <= g && r / 1024 <= limit) ? "yes" : "NO", r / 1024, limit }'
done

# disk_level LEVEL WORK: RUNS rounds in WORK, each a run of chgextract into a fresh folder and
# a second one over the table the first left, the same two `dd` writes of the table's size
# beside them, and a run whose charge.txt is /dev/null: the making of the lines with no copy
# into any file, which one thread spends besides the file system's copy, whatever it writes to;
# one line a round in WORK.times, microseconds of the five. Each first write starts from a
# synced disk, the table's and dd's alike, so that the write-back of one run does not fall into
# the next.
disk_level() {
  local dir=$inputs/$1 work=$2 table
  table=$(value charge_bytes "$dir/info.now")
  rm -rf "$work"; mkdir -p "$work"
  ln -s "$dir/dump.txt" "$work/dump.txt"
  echo >"$work/enter"
  mkdir "$work/null"
  ln -s "$dir/dump.txt" "$work/null/dump.txt"
  ln -s /dev/null "$work/null/charge.txt"
  cd "$work"
  "$bin" <enter >/dev/null  # warm up
  : >"$work.times"
  for ((i = 0; i < runs; i++)); do
    rm -f charge.txt; sync
    t0=$(now)
    "$bin" <enter >/dev/null
    t1=$(now)
    "$bin" <enter >/dev/null
    t2=$(now)
    rm -f floor.out; sync
    t2b=$(now)
    dd if=/dev/zero of=floor.out bs=1M count="$table" iflag=count_bytes 2>/dev/null
    t3=$(now)
    dd if=/dev/zero of=floor.out bs=1M count="$table" iflag=count_bytes 2>/dev/null
    t4=$(now)
    cd null
    "$bin" <../enter >/dev/null
    t5=$(now)
    cd ..
    echo "$((t1 - t0)) $((t3 - t2b)) $((t2 - t1)) $((t4 - t3)) $((t5 - t4))" >>"$work.times"
  done
  cd "$root"
  [ "$(stat -c %s "$work/charge.txt")" = "$table" ] || { echo "$1: charge.txt has the wrong size" >&2; exit 1; }
  rm -rf "$work"
}

# The disk table's folders: TABLES_DIR, and, as root, a tmpfs and xfs and btrfs images (6 GiB,
# sparse, beside the checkout's build) that the script mounts and removes after, as the stop
# tests do; elsewhere it says what it skipped and why.
. "$root/tests/e2e/file_systems.sh"
mkdir -p "$tables"
disk_dirs=("$tables")
fs_base=$root/build-bench/fs
trap 'fs_unmount_all' EXIT
for kind in tmpfs xfs btrfs; do
  fs_mount "$kind" "$fs_base/$kind" 6144 && disk_dirs+=("$fs_base/$kind")
done
printf '\ntables on each file system; floor = dd write of the table in the same folder, into a fresh file and over the last;\n'
printf 'lines = the run with /dev/null as its table, against the fresh floor: where it is near the target, no one thread can meet it\n'
printf '%-3s %-6s %12s | %8s %8s %6s | %8s %8s %6s | %7s %5s | %6s %6s\n' level fs table_bytes fresh_s dd_s ratio \
  over_s dd_s ratio lines_s ratio target ok
for tdir in "${disk_dirs[@]}"; do
  fs=$(stat -f -c %T "$tdir")
  [ "$fs" = ext2/ext3 ] && fs=ext4
  for level in $levels; do
    work=$tdir/$level
    disk_level "$level" "$work"
    m() { awk -v c="$1" '{ print $c }' "$work.times" | median; }
    target=-
    case $fs:$level in
      ext4:L1 | ext4:L3 | xfs:L1 | xfs:L3 | btrfs:L1 | btrfs:L3) target=0.85 ;;
      tmpfs:L3) target=1.1 ;;
    esac
    awk -v l="$level" -v fs="$fs" -v b="$(value charge_bytes "$inputs/$level/info.now")" -v g="$target" \
        -v t="$(m 1)" -v f="$(m 2)" -v u="$(m 3)" -v o="$(m 4)" -v n="$(m 5)" 'BEGIN {
      r = t / f; s = u / o
      printf "%-3s %-6s %12d | %8.3f %8.3f %6.2f | %8.3f %8.3f %6.2f | %7.3f %5.2f | %6s %6s\n", l, fs, b,
        t / 1e6, f / 1e6, r, u / 1e6, o / 1e6, s, n / 1e6, n / f, g,
        (g == "-") ? "-" : (r <= g && s <= g) ? "yes" : "NO" }'
    rm -f "$work.times"
  done
done
fs_unmount_all
echo "cores: $(nproc); medians of $runs runs"

# job_level LEVEL WORK: JOB_RUNS runs of the user's job in WORK, each way, one line a run in
# WORK/times: microseconds of the job through a file and through a FIFO, and the peak resident
# KiB of chgextract in an untimed FIFO run beside. The dump command's own lines go to a log.
job_level() {
  local tpr=$inputs/$1/topol.tpr work=$2
  rm -rf "$work"; mkdir -p "$work"
  echo >"$work/enter"
  cat "$tpr" >/dev/null  # into the page cache
  cd "$work"
  : >times
  for ((i = 0; i < job_runs; i++)); do
    rm -f dump.txt charge.txt
    t0=$(now)
    gmx dump -s "$tpr" >dump.txt 2>>gmx.log
    "$bin" <enter >/dev/null
    t1=$(now)
    mv charge.txt charge.file
    rm -f dump.txt
    mkfifo dump.txt
    t2=$(now)
    gmx dump -s "$tpr" >dump.txt 2>>gmx.log &
    "$bin" <enter >/dev/null
    wait $! || true  # the dump command ends on the broken pipe
    t3=$(now)
    cmp -s charge.txt charge.file || { echo "$1: the FIFO's table differs from the file's" >&2; exit 1; }
    gmx dump -s "$tpr" >dump.txt 2>>gmx.log &
    /usr/bin/time -f %M -o rss "$bin" <enter >console.txt
    wait $! || true
    echo "$((t1 - t0)) $((t3 - t2)) $(cat rss)" >>times
  done
  rm -f dump.txt charge.txt charge.file
  cd "$root"
}

# The README's bound of peak memory for a dump from a file: 16 MiB, 4 B a molecule and 8 B a
# charge, the charges being the atom counts of the types in the console text WORK/console.txt.
memory_bound() {
  awk -F: -v m="$(value molecules "$inputs/$1/info.now")" '
    /Number of atoms in molecular type/ { c += $2 }
    END { print 16 + (4 * m + 8 * c) / 1048576 }' "$2/console.txt"
}

if [ -n "$job_levels" ]; then
  printf '\nthe user'"'"'s job, gmx dump to chgextract, in %s (%s); TMPDIR %s\n' "$inputs/run" \
    "$(stat -f -c %T "$inputs")" "${TMPDIR:-/tmp} ($(stat -f -c %T "${TMPDIR:-/tmp}"))"
  printf '%-3s %10s | %9s %9s %9s %6s %6s | %8s %8s\n' level atoms file_s fifo_s ratio target ok \
    rss_MiB limit_MiB
  for level in $job_levels; do
    if [ ! -s "$inputs/$level/topol.tpr" ]; then
      echo "$level: no $inputs/$level/topol.tpr"
      continue
    fi
    [ -s "$inputs/$level/info.now" ] ||
      sh "$root/bench/dump_info.sh" "$inputs/$level/dump.txt" >"$inputs/$level/info.now"
    work=$inputs/run/job-$level
    job_level "$level" "$work"
    by_file=$(awk '{ print $1 }' "$work/times" | median)
    by_fifo=$(awk '{ print $2 }' "$work/times" | median)
    rss=$(awk '{ print $3 }' "$work/times" | median)
    case $level in L1) target=0.15 ;; *) target=1.0 ;; esac
    awk -v l="$level" -v a="$(value atoms "$inputs/$level/info.now")" -v f="$by_file" \
        -v p="$by_fifo" -v g="$target" -v r="$rss" -v b="$(memory_bound "$level" "$work")" 'BEGIN {
      limit = b + 64; ratio = p / f
      printf "%-3s %10d | %9.3f %9.3f %9.3f %6s %6s | %8.1f %8.1f\n", l, a, f / 1e6, p / 1e6, ratio, g,
        (ratio <= g && r / 1024 <= limit) ? "yes" : "NO", r / 1024, limit }'
    rm -rf "$work"
  done
  echo "medians of $job_runs runs"
fi
# The label search's byte choice on the inputs of many types: memchr for a label's rarest byte
# against std::string_view::find and the other ways label_scan times.
scan=()
for level in L2 L4; do
  [ -s "$inputs/$level/dump.txt" ] && scan+=("$inputs/$level/dump.txt")
done
if [ ${#scan[@]} -gt 0 ]; then
  printf '\nlabel search held in memory:\n'
  "$build/label_scan" "${scan[@]}"
fi
# The Python table (bench/python_bench.py), where the module builds: read() and read_tpr().
cmake --build "$build" -j "$(nproc)" --target chgextract_core >/dev/null 2>&1 && "${PYTHON:-/usr/bin/python3}" "$root/bench/python_bench.py" "$inputs" "$bin" "$build/python" "$job_runs" ${job_levels:-L1 L2} || echo "the Python table: not measured (the module does not build here, or a target was missed above)"
