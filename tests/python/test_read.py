"""chgextract.read and Table.write against the program: the real dumps, the dumps it rejects,
and every end-to-end case's dump through both."""

import filecmp
import os
import re
import shutil
import stat
import subprocess
import sys
import threading

import numpy as np
import pytest

import chgextract
from conftest import BOUND_S, CASES, FIXTURES, REAL


def first_difference(want: list, got: list) -> str:
    for i, (w, g) in enumerate(zip(want, got)):
        if w != g:
            return f"line {i + 1}: expected {w!r}, got {g!r}"
    return f"{len(want)} lines expected, got {len(got)}"


def plain_types(dump: bytes) -> list:
    """Each molecule type's charges, read plainly: the q= of the atom lines after each type's
    atom-count line, through Python's own float()."""
    types = []
    lines = dump.decode("latin1").splitlines()
    for i, line in enumerate(lines):
        if re.match(r"\s*moltype \(\d+\):", line):
            at = next(j for j in range(i, len(lines)) if re.match(r"\s*atom \(\d+\):", lines[j]))
            n = int(re.search(r"\((\d+)\)", lines[at]).group(1))
            types.append([float(re.search(r"q=\s*([^,]+),", x).group(1))
                          for x in lines[at + 1:at + 1 + n]])
    return types


@pytest.mark.parametrize("name", REAL)
def test_real_dump(name, tmp_path):
    dump = FIXTURES / name / "dump.txt"
    golden = (FIXTURES / name / "charge.txt").read_text().splitlines()
    t = chgextract.read(dump)

    t.write(tmp_path / "charge.txt")
    got = (tmp_path / "charge.txt").read_text().splitlines()
    assert filecmp.cmp(tmp_path / "charge.txt", FIXTURES / name / "charge.txt", shallow=False), \
        first_difference(golden, got)

    # The arrays, row by row against the golden table: the charge rounds to its first column,
    # the indices are its second and third.
    assert (t.charge.dtype, t.molecule.dtype, t.atom.dtype) == (np.float64, np.int32, np.int32)
    rows = [f"{q:12.6f}{m:8d}{a:12d}" for q, m, a in zip(t.charge, t.molecule, t.atom)]
    assert rows == golden, first_difference(golden, rows)

    # The charges are the exact doubles of the dump's text, not the table's 6 decimals.
    want = plain_types(dump.read_bytes())
    assert [list(q) for q in t.type_charges] == want
    assert t.type_atoms.tolist() == [len(q) for q in want]
    # The type level expands to the atom level.
    assert t.molecule_type.shape == (t.molecules,)
    assert np.array_equal(t.charge, np.concatenate(
        [t.type_charges[k] for k in t.molecule_type] or [np.empty(0)]))
    assert np.array_equal(np.bincount(t.molecule)[1:], t.type_atoms[t.molecule_type])
    for a in (t.charge, t.molecule, t.atom):
        assert a.flags.owndata and a.flags.writeable


def test_fifo(tmp_path):
    """A FIFO is read as the program reads one: what a writer gives in uneven pieces."""
    data = (FIXTURES / "1a8o_amber_ions" / "dump.txt").read_bytes()
    fifo = tmp_path / "dump.txt"
    os.mkfifo(fifo)

    def write():
        # The reader closes the FIFO after the last type, before the dump's end.
        try:
            with open(fifo, "wb") as f:
                at, i, sizes = 0, 0, [1, 4093, 7, 65536, 300]
                while at < len(data):
                    f.write(data[at:at + sizes[i % len(sizes)]])
                    f.flush()
                    at += sizes[i % len(sizes)]
                    i += 1
        except BrokenPipeError:
            pass

    writer = threading.Thread(target=write, daemon=True)
    writer.start()
    got = chgextract.read(fifo)
    writer.join(BOUND_S)
    assert not writer.is_alive(), "the FIFO's writer did not end"
    want = chgextract.read(FIXTURES / "1a8o_amber_ions" / "dump.txt")
    assert np.array_equal(got.charge, want.charge)
    assert np.array_equal(got.molecule, want.molecule)


def rejected_cases():
    """The cases whose dump.txt the program rejects, with the status and stderr it gives."""
    for case in sorted(CASES.iterdir()):
        files = {p.name for p in case.iterdir()}
        if "dump.txt" in files and "status" in files and not files & {"setup.sh", "stdin_closed"}:
            err = (case / "stderr").read_text()
            if ", unit 10, " in err:
                yield case.name


@pytest.mark.parametrize("name", list(rejected_cases()))
def test_rejected_dump(name, capfd):
    """The program's status and diagnostic, and the label a search missed, for the same bytes;
    never a table, and nothing printed."""
    case = CASES / name
    dump = case / "dump.txt"
    with pytest.raises(chgextract.DumpError) as e:
        chgextract.read(dump)
    status = int((case / "status").read_text())
    line = (case / "stderr").read_text().strip().replace("@DIR@/dump.txt", str(dump))
    missed = re.findall(r"^ Error in finding (.*)$", (case / "stdout").read_text(), re.M)
    assert (e.value.condition, e.value.diagnostic) == (status, line)
    assert e.value.label == (missed[0] if missed else None)
    if missed:
        assert str(e.value) == f"Error in finding {missed[0]}\n{line}"
    assert capfd.readouterr() == ("", "")


def test_no_dump(tmp_path):
    with pytest.raises(FileNotFoundError):
        chgextract.read(tmp_path / "dump.txt")
    with pytest.raises(IsADirectoryError):
        chgextract.read(tmp_path)


def case_folder(case, folder):
    """The case's folder as run_case.sh makes it: its dump, its old table, its setup."""
    folder.mkdir()
    if (case / "dump.txt").exists():
        shutil.copy(case / "dump.txt", folder / "dump.txt")
    elif (case / "dump.from").exists():
        src = CASES.parent / (case / "dump.from").read_text().strip()
        shutil.copy(src, folder / "dump.txt")
    if (case / "charge.before").exists():
        shutil.copy(case / "charge.before", folder / "charge.txt")
    if (case / "setup.sh").exists():
        subprocess.run(["bash", str(case / "setup.sh")], cwd=folder, check=True,
                       env=dict(os.environ, CASE_DIR=str(case)), timeout=BOUND_S,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)


def table_kind(folder) -> str:
    path = folder / "charge.txt"
    if not os.path.lexists(path):
        return "none"
    return oct(stat.S_IFMT(os.lstat(path).st_mode))


# Cases the module cannot be held to in-process: a memory limit for the program alone, and a
# file-size limit, whose SIGXFSZ the interpreter leaves at its default, which ends it.
NOT_IN_PROCESS = {"out_of_memory", "table_past_file_size_limit"}


@pytest.mark.parametrize("name", sorted(p.name for p in CASES.iterdir()
                                        if p.name not in NOT_IN_PROCESS))
def test_same_as_program(name, tmp_path, program):
    """Every case's dump through the program (pauses answered) and through read() then
    write() into a folder made the same way: the same status and the same table."""
    case = CASES / name
    ours, theirs = tmp_path / "module", tmp_path / "program"
    case_folder(case, theirs)
    try:
        run = subprocess.run([program], cwd=theirs, input=b"\n" * 16, capture_output=True,
                             timeout=BOUND_S)
    except subprocess.TimeoutExpired:
        pytest.fail(f"the program did not end within {BOUND_S} s on {name}")
    case_folder(case, ours)
    try:
        chgextract.read(ours / "dump.txt").write(ours / "charge.txt")
        status = 0
    except (FileNotFoundError, IsADirectoryError):
        status = 0  # the program's "Unable to find dump.txt": no table, status 0
    except chgextract.DumpError as e:
        status = e.condition
    assert status == run.returncode, run.stderr.decode(errors="replace")
    assert table_kind(ours) == table_kind(theirs)
    if table_kind(ours) == oct(stat.S_IFREG):
        want = (theirs / "charge.txt").read_bytes()
        got = (ours / "charge.txt").read_bytes()
        assert got == want, first_difference(want.decode("latin1").splitlines(),
                                             got.decode("latin1").splitlines())


LOCK_FREE = """
import sys, threading, chgextract
fifo, data = sys.argv[1], open(sys.argv[2], "rb").read()
got = []
reader = threading.Thread(target=lambda: got.append(chgextract.read(fifo)))
reader.start()
with open(fifo, "wb") as f:
    f.write(data[:1000])
    f.flush()
    # Python code while the read waits for more: it needs the interpreter's lock.
    sum(range(10 ** 6))
    try:
        f.write(data[1000:])
    except BrokenPipeError:
        pass
reader.join()
print(len(got[0]))
"""


def test_read_leaves_the_interpreter_lock(tmp_path):
    """A read that waits for its FIFO lets the interpreter's other threads run: here the one
    that writes the rest."""
    os.mkfifo(tmp_path / "dump.txt")
    dump = FIXTURES / "spce_water" / "dump.txt"
    try:
        run = subprocess.run([sys.executable, "-c", LOCK_FREE, str(tmp_path / "dump.txt"),
                              str(dump)], capture_output=True, text=True, timeout=BOUND_S)
    except subprocess.TimeoutExpired:
        pytest.fail(f"the read held the interpreter's lock: no end within {BOUND_S} s")
    assert (run.returncode, run.stdout.strip()) == (0, "1530"), run.stderr
