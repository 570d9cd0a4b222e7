"""Partial charges of a simulated system, from the text dump of its run-input (.tpr) file.

The same reading as the chgextract program's, with the same checks: what the program turns
into charge.txt, this module turns into NumPy arrays, and a dump the program rejects raises
DumpError with the program's exit status as its ``condition``.

    >>> import chgextract
    >>> t = chgextract.read_tpr("topol.tpr")        # runs `gmx dump -s topol.tpr`
    >>> t.charge, t.molecule, t.atom                # per atom: float64, int32, int32
    >>> t.write("charge.txt")                       # the program's table, byte for byte

Nothing is printed, nothing waits for input, and the interpreter's signal handling is left as
it is: Ctrl-C during a read raises KeyboardInterrupt.
"""

from __future__ import annotations

import collections
import os
import signal
import subprocess
import threading
from typing import Deque, List, Optional, Sequence, Tuple, Union

import numpy as np

from . import _core

__all__ = ["CommandError", "DumpError", "Table", "read", "read_tpr"]

PathLike = Union[str, "os.PathLike[str]"]

# How much of the dump command's standard error is kept for an error's text.
_STDERR_KEPT = 64 * 1024
_STDERR_LINES = 20
# After the pipe is closed the dump command ends at its next write; one that has not ended by
# then is stopped.
_COMMAND_WAIT_S = 30.0


class DumpError(Exception):
    """A dump that the chgextract program rejects.

    ``condition`` is the exit status the program gives for the same bytes (24 end-of-file
    during read, 59 list-directed syntax error, 64 input conversion error, 70 to 75 the dump's
    checks, 30 open failure, ...). ``diagnostic`` is the program's line on standard error;
    ``label`` is the label that no line of the dump holds, where a search missed one (the
    program's "Error in finding <label>"), else None. ``str()`` gives both lines as the program
    prints them.
    """

    def __init__(self, condition: int, text: str, label: Optional[str] = None,
                 diagnostic: Optional[str] = None) -> None:
        super().__init__(condition, text, label, diagnostic)
        self.condition = condition
        self.text = text
        self.label = label
        self.diagnostic = text if diagnostic is None else diagnostic

    def __str__(self) -> str:
        return self.text


class CommandError(DumpError):
    """The dump command failed: it could not run the .tpr file, or it ended with an error
    before the dump was whole. ``returncode`` is its exit status (negative: the signal that
    ended it), ``stderr`` the last lines of its standard error, which the text ends with.
    ``condition`` is the reading's status: what the program gives for the bytes the command
    wrote (24 when those read whole: the command stopped before its dump's end).
    """

    def __init__(self, condition: int, text: str, returncode: int, stderr: str,
                 label: Optional[str] = None, diagnostic: Optional[str] = None) -> None:
        super().__init__(condition, text, label, diagnostic)
        # All of them, so that a copy or a pickle makes the same error again.
        self.args = (condition, text, returncode, stderr, label, diagnostic)
        self.returncode = returncode
        self.stderr = stderr


class Table:
    """The charges of a system's atoms, as the dump gives them.

    Per atom, in system order (NumPy arrays of the atom total's length, each owning its
    memory):

    - ``charge``: float64, the atom's partial charge: the double its text in the dump converts
      to exactly (the value charge.txt rounds to 6 decimals);
    - ``molecule``: int32, the index of the atom's molecule in the system, from 1 (charge.txt's
      second column);
    - ``atom``: int32, the atom's index in the system, from 1 (the third column).

    Per molecule type and molecule, as the dump holds them, to work without expanding:

    - ``type_charges``: a tuple of float64 arrays, type t's atoms' charges in item t (its
      length the type's atom count);
    - ``type_atoms``: int32, each type's atom count;
    - ``runs``: int32 of shape (k, 2): the molecules in system order as runs of one type,
      (type, molecules) a row;
    - ``molecule_type``: int32, each molecule's type (expanded from ``runs`` when asked for);
    - ``molecules``: the molecule total; ``max_atoms``: the largest atom count the dump
      gives a type (the program's "Maximum number of atoms in a molecule").
    """

    charge: np.ndarray
    molecule: np.ndarray
    atom: np.ndarray
    type_charges: Tuple[np.ndarray, ...]
    type_atoms: np.ndarray
    runs: np.ndarray
    molecules: int
    max_atoms: int

    def __init__(self, dump: "_core.Dump") -> None:
        self._dump = dump
        self.charge, self.molecule, self.atom = dump.arrays()
        self.type_charges = tuple(dump.type_charges())
        self.type_atoms = np.array([len(q) for q in self.type_charges], dtype=np.int32)
        self.runs = dump.runs()
        self.molecules = dump.molecules
        self.max_atoms = dump.max_atoms

    @property
    def molecule_type(self) -> np.ndarray:
        """Each molecule's type (int32, one per molecule, in system order)."""
        return np.repeat(self.runs[:, 0], self.runs[:, 1]).astype(np.int32, copy=False)

    def __len__(self) -> int:
        return int(self.charge.shape[0])

    def __repr__(self) -> str:
        return (f"<chgextract.Table: {len(self)} atoms, {self.molecules} molecules, "
                f"{len(self.type_charges)} types>")

    def write(self, path: PathLike = "charge.txt") -> None:
        """Writes the chgextract program's table to ``path``, byte for byte: per atom, the
        charge rounded to 6 decimals in 12 columns, the molecule index in 8, the atom index
        in 12. An existing file is replaced. Raises DumpError with the program's status where
        the file cannot be written (9, 30, 38)."""
        condition, diagnostic, _ = self._dump.write(os.fspath(path))
        if condition != 0:
            raise DumpError(condition, diagnostic)


def _raise_for(how: Tuple[int, str, str]) -> None:
    condition, diagnostic, label = how
    if condition == 0:
        return
    if condition < 0:
        raise RuntimeError(diagnostic)
    text = diagnostic if not label else f"Error in finding {label}\n{diagnostic}"
    raise DumpError(condition, text, label or None, diagnostic)


def read(path: PathLike = "dump.txt") -> Table:
    """Reads the dump at ``path`` (a file, or a FIFO that a dump command writes, read as the
    chgextract program reads one) and returns its Table: ``charge`` (float64, the exact double
    of each atom's charge), ``molecule`` and ``atom`` (int32, from 1), per atom in system
    order, and the type-level arrays (see Table).

    Raises FileNotFoundError where there is no file (the program's "Unable to find"),
    IsADirectoryError for a folder, and DumpError, with the program's exit status as its
    ``condition``, for every dump the program rejects.
    """
    name = os.fspath(path)
    if os.path.isdir(name):
        raise IsADirectoryError(21, "Unable to find the dump: a folder", name)
    if not os.path.exists(name):
        raise FileNotFoundError(2, "Unable to find the dump", name)
    dump, how = _core.read_path(name)
    _raise_for(how)
    return Table(dump)


class _Tail:
    """The last bytes of a stream, drained by a thread of its own so that the writer never
    waits on it."""

    def __init__(self, stream) -> None:
        self._stream = stream
        self._kept: Deque[bytes] = collections.deque()
        self._size = 0
        self._thread = threading.Thread(target=self._drain, daemon=True)
        self._thread.start()

    def _drain(self) -> None:
        for chunk in iter(lambda: self._stream.read1(65536), b""):
            self._kept.append(chunk)
            self._size += len(chunk)
            while self._size - len(self._kept[0]) >= _STDERR_KEPT:
                self._size -= len(self._kept.popleft())

    def lines(self, timeout: float) -> str:
        self._thread.join(timeout)
        text = b"".join(self._kept).decode("utf-8", "replace")
        last = [line for line in text.splitlines() if line.strip()][-_STDERR_LINES:]
        return "\n".join(last)


def _end(proc: subprocess.Popen, stopping: bool) -> int:
    """Waits for the dump command, stopping it first when the read did not finish. A command
    that the closed pipe has not ended within _COMMAND_WAIT_S is stopped too: its dump was read
    as far as needed, and its status is then taken as the broken pipe's."""
    if stopping:
        proc.kill()
    try:
        return proc.wait(_COMMAND_WAIT_S)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
        return -signal.SIGPIPE


def read_tpr(tpr: PathLike, gmx: Union[str, PathLike, Sequence[str]] = "gmx") -> Table:
    """Runs ``gmx dump -s tpr`` and returns the Table of its dump, read from the command's
    standard output through a pipe as a stream, as the chgextract program reads a FIFO: no
    file is written (past 48 MiB, the kept part of the dump goes to a temporary file that no
    name leads to). The pipe is closed once the last molecule type is read, and the command,
    which then ends at its next write, is waited for.

    ``gmx`` is the command's name or path (``gmx_mpi``, ``gmx_d``, ...), or a list of words
    before ``dump``. The arrays are those of read() (see Table).

    Raises FileNotFoundError where the command is not found, CommandError (a DumpError) with
    the command's last lines of standard error where it fails (a mistyped .tpr), and DumpError
    for a dump the program rejects. Ctrl-C raises KeyboardInterrupt, with the command ended.
    """
    words: List[str] = ([os.fspath(gmx)] if isinstance(gmx, (str, os.PathLike))
                        else [os.fspath(w) for w in gmx])
    cmd = words + ["dump", "-s", os.fspath(tpr)]
    try:
        proc = subprocess.Popen(cmd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE)
    except FileNotFoundError as e:
        raise FileNotFoundError(e.errno, f"the dump command {words[0]} is not found",
                                words[0]) from None
    tail = _Tail(proc.stderr)
    finished = False
    try:
        dump, how = _core.read_fd(proc.stdout.fileno(), " ".join(cmd), proc.kill)
        finished = True
    finally:
        proc.stdout.close()
        status = _end(proc, stopping=not finished)
        stderr = tail.lines(_COMMAND_WAIT_S)
        proc.stderr.close()
    if status not in (0, -signal.SIGPIPE):
        condition, diagnostic, label = how
        head = diagnostic if condition else (
            f"the dump command ended before its dump did ({' '.join(cmd)})")
        if label:
            head = f"Error in finding {label}\n{head}"
        raise CommandError(condition or 24, f"{head}\n{' '.join(cmd)} failed with status "
                           f"{status}; its last lines:\n{stderr}", status, stderr,
                           label or None, diagnostic or None)
    _raise_for(how)
    return Table(dump)
