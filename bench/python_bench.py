#!/usr/bin/python3
"""The Python table of the benchmark: chgextract.read() and read_tpr() timed inside Python on
L1 and L2, against the program's whole run on the same dump, numpy.loadtxt of its charge.txt
and MDAnalysis's Universe(tpr) where MDAnalysis is installed (Debian: python3-mdanalysis).
Each ratio is measured in this one run; each time the median of RUNS.

usage: python_bench.py INPUTS_DIR PROGRAM PACKAGE_DIR [RUNS] [LEVELS...]
  INPUTS_DIR   holds L1/ and L2/, each with topol.tpr and dump.txt (bench/make_inputs.sh)
  PROGRAM      the chgextract program
  PACKAGE_DIR  the folder that holds the chgextract package (BUILD/python)
Exit status 1 when a target is missed.

Targets, on L1: read() at most 1.0x the program's run on the same dump; read_tpr() at most
0.5 s and at most 0.05x Universe(tpr); read()'s peak memory at most its arrays (16 bytes an
atom) plus 32 MiB above the interpreter with NumPy imported.
"""

import os
import pathlib
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

# A read's peak memory in a fresh interpreter: its high-water mark after the read, less the
# one after the imports.
PEAK = """
import sys
sys.path.insert(0, sys.argv[1])
import numpy, chgextract
def hwm():
    for line in open("/proc/self/status"):
        if line.startswith("VmHWM:"):
            return int(line.split()[1]) * 1024
before = hwm()
t = chgextract.read(sys.argv[2])
print(hwm() - before, len(t))
"""
MDA = """
import sys, time, warnings
warnings.simplefilter("ignore")
import MDAnalysis
start = time.perf_counter()
u = MDAnalysis.Universe(sys.argv[1])
print(time.perf_counter() - start, len(u.atoms.charges))
"""


def median_time(runs, call):
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        call()
        times.append(time.perf_counter() - start)
    return statistics.median(times)


def program_run(program, dump, work):
    """The program's whole run in a folder whose dump.txt links to the input, ENTER given."""
    link = work / "dump.txt"
    if not link.exists():
        link.symlink_to(dump)
    subprocess.run([program], cwd=work, input=b"\n", stdout=subprocess.DEVNULL, check=True,
                   timeout=600)


def mdanalysis_time(tpr):
    try:
        out = subprocess.run([sys.executable, "-c", MDA, str(tpr)], capture_output=True,
                             text=True, timeout=1200)
    except subprocess.TimeoutExpired:
        return None, "Universe(tpr) took more than 20 minutes"
    if out.returncode != 0:
        last = (out.stderr.strip().splitlines() or ["no message"])[-1]
        if "No module named 'MDAnalysis'" in out.stderr:
            return None, "MDAnalysis is not installed (Debian: python3-mdanalysis)"
        return None, f"Universe(tpr) failed: {last}"
    return float(out.stdout.split()[0]), ""


def main():
    if len(sys.argv) < 4:
        print(__doc__.split("\n\n")[1], file=sys.stderr)
        return 2
    inputs, program = pathlib.Path(sys.argv[1]).resolve(), os.path.abspath(sys.argv[2])
    package = os.path.abspath(sys.argv[3])
    runs = int(sys.argv[4]) if len(sys.argv) > 4 else 5
    levels = sys.argv[5:] or ["L1", "L2"]
    sys.path.insert(0, package)
    import numpy
    import chgextract

    print(f"\nthe Python table: medians of {runs} runs; {sys.executable}")
    print(f"{'level':<5} {'atoms':>9} | {'read_s':>8} {'program_s':>9} {'ratio':>6} | "
          f"{'read_tpr_s':>10} {'mda_s':>8} {'ratio':>6} | {'loadtxt_s':>9} | "
          f"{'peak_MiB':>8} {'limit':>6} | ok")
    missed = False
    for level in levels:
        dump, tpr = inputs / level / "dump.txt", inputs / level / "topol.tpr"
        if not dump.is_file() or not tpr.is_file():
            print(f"{level}: no {dump} or {tpr}")
            continue
        work = pathlib.Path(tempfile.mkdtemp(prefix=f"chgpy-{level}-"))
        try:
            t_read = median_time(runs, lambda: chgextract.read(dump))
            t_prog = median_time(runs, lambda: program_run(program, dump, work))
            t_tpr = median_time(runs, lambda: chgextract.read_tpr(tpr))
            start = time.perf_counter()
            numpy.loadtxt(work / "charge.txt")
            t_load = time.perf_counter() - start
            atoms = len(chgextract.read(dump))
        finally:
            shutil.rmtree(work)
        peak = subprocess.run([sys.executable, "-c", PEAK, package, str(dump)], check=True,
                              capture_output=True, text=True, timeout=600).stdout.split()
        peak_mib = int(peak[0]) / 2**20
        limit_mib = 16 * atoms / 2**20 + 32
        t_mda, why = mdanalysis_time(tpr)
        ok = []
        if level == "L1":
            ok = [t_read <= 1.0 * t_prog, t_tpr <= 0.5, peak_mib <= limit_mib]
            if t_mda is not None:
                ok.append(t_tpr <= 0.05 * t_mda)
        missed |= not all(ok)
        mda = f"{t_mda:8.2f} {t_tpr / t_mda:6.3f}" if t_mda is not None else f"{'-':>8} {'-':>6}"
        print(f"{level:<5} {atoms:>9} | {t_read:8.3f} {t_prog:9.3f} {t_read / t_prog:6.2f} | "
              f"{t_tpr:10.3f} {mda} | {t_load:9.2f} | {peak_mib:8.1f} {limit_mib:6.0f} | "
              f"{('yes' if all(ok) else 'NO') if ok else '-'}")
        if why:
            print(f"{level}: MDAnalysis skipped: {why}")
    print("targets on L1: read <= 1.0x program; read_tpr <= 0.5 s and <= 0.05x MDAnalysis; "
          "peak <= 16 B/atom + 32 MiB")
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
