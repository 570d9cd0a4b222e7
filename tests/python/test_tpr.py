"""chgextract.read_tpr: the dump command on a pipe, its failures, and Ctrl-C."""

import os
import shutil
import signal
import subprocess
import sys
import textwrap
import time

import pytest

import chgextract
from conftest import BOUND_S, FIXTURES, REAL

HAS_GMX = shutil.which("gmx") is not None
def needs_gmx(test):
    skip = pytest.mark.skipif(not HAS_GMX, reason="gmx (GROMACS) is not on PATH")
    return pytest.mark.gmx(skip(test))


@needs_gmx
@pytest.mark.parametrize("name", REAL)
def test_real_tpr(name, tmp_path):
    t = chgextract.read_tpr(FIXTURES / name / "topol.tpr")
    t.write(tmp_path / "charge.txt")
    assert (tmp_path / "charge.txt").read_bytes() == (FIXTURES / name / "charge.txt").read_bytes()


@needs_gmx
def test_mistyped_tpr(tmp_path):
    with pytest.raises(chgextract.CommandError) as e:
        chgextract.read_tpr(tmp_path / "topol.trp")
    assert (e.value.condition, e.value.label) == (24, "#molblock")
    assert e.value.returncode > 0
    assert "topol.trp" in e.value.stderr and e.value.stderr in str(e.value)


def test_missing_gmx(tmp_path):
    with pytest.raises(FileNotFoundError) as e:
        chgextract.read_tpr(FIXTURES / "spce_water" / "topol.tpr", gmx=str(tmp_path / "gmx"))
    assert str(tmp_path / "gmx") in str(e.value)


def fake_gmx(folder, body):
    """A stand-in for the dump command: a shell script with `body`, its dump on standard
    output; $DUMP names the real dump it gives."""
    path = folder / "gmx"
    path.write_text("#!/bin/sh\n" + textwrap.dedent(body))
    path.chmod(0o755)
    return str(path)


DUMP = str(FIXTURES / "split_blocks" / "dump.txt")


def test_command_stopped_by_the_closed_pipe(tmp_path, monkeypatch):
    """A command that would write for ever ends at its first write after the last type."""
    monkeypatch.setenv("DUMP", DUMP)
    ended = tmp_path / "ended"
    gmx = fake_gmx(tmp_path, f'cat "$DUMP"; yes coordinates; echo $? >"{ended}"\n')
    t = chgextract.read_tpr("topol.tpr", gmx=gmx)
    # Ended by the broken pipe (128 + SIGPIPE), not stopped for not ending.
    assert ended.read_text().strip() == str(128 + signal.SIGPIPE)
    t.write(tmp_path / "charge.txt")
    want = (FIXTURES / "split_blocks" / "charge.txt").read_bytes()
    assert (tmp_path / "charge.txt").read_bytes() == want


@pytest.mark.parametrize("body, condition, label", [
    # Its whole dump, then a failure: the table may not be trusted (a cut last charge reads).
    ('cat "$DUMP"; echo "Fatal error: disk quota" >&2; exit 3\n', 24, None),
    # A dump cut inside its type sections.
    ('head -c 20000 "$DUMP"; echo "Fatal error: cut" >&2; exit 3\n', 24, None),
    # Nothing written.
    ('echo "Fatal error: not a tpr" >&2; exit 3\n', 24, "#molblock"),
])
def test_failing_command(body, condition, label, tmp_path, monkeypatch):
    monkeypatch.setenv("DUMP", DUMP)
    with pytest.raises(chgextract.CommandError) as e:
        chgextract.read_tpr("topol.tpr", gmx=fake_gmx(tmp_path, body))
    assert (e.value.condition, e.value.label, e.value.returncode) == (condition, label, 3)
    assert e.value.stderr.splitlines()[-1].startswith("Fatal error")


def test_dump_rejected_while_command_succeeds(tmp_path, monkeypatch):
    monkeypatch.setenv("DUMP", str(FIXTURES.parent / "cases" / "negative_type" / "dump.txt"))
    with pytest.raises(chgextract.DumpError) as e:
        chgextract.read_tpr("topol.tpr", gmx=fake_gmx(tmp_path, 'cat "$DUMP"\n'))
    assert not isinstance(e.value, chgextract.CommandError)
    assert e.value.condition == 73


@pytest.mark.parametrize("source", ["read_tpr", "fifo"])
def test_ctrl_c(source, tmp_path):
    """Ctrl-C in a read that waits: KeyboardInterrupt, the dump command ended, nothing printed
    and no file left behind; the interpreter's handler as it was."""
    head = tmp_path / "head.txt"
    head.write_bytes(open(DUMP, "rb").read()[:3000])
    pidfile = tmp_path / "gmx.pid"
    gmx = fake_gmx(tmp_path, f'echo $$ >"{pidfile}"; cat "{head}"; exec sleep 300\n')
    if source == "read_tpr":
        call = f"chgextract.read_tpr('topol.tpr', gmx={gmx!r})"
    else:
        os.mkfifo(tmp_path / "dump.txt")
        call = f"subprocess.Popen('{gmx} > {tmp_path / 'dump.txt'}', shell=True, " \
               f"stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL); " \
               f"chgextract.read({str(tmp_path / 'dump.txt')!r})"
    scratch = tmp_path / "tmp"
    scratch.mkdir()
    script = textwrap.dedent(f"""
        import signal, subprocess, sys, chgextract
        before = signal.getsignal(signal.SIGINT)
        try:
            {call}
        except KeyboardInterrupt:
            sys.exit(0 if signal.getsignal(signal.SIGINT) is before else 4)
        sys.exit(3)
        """)
    child = subprocess.Popen([sys.executable, "-c", script],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             env=dict(os.environ, TMPDIR=str(scratch)))
    deadline = time.monotonic() + BOUND_S
    while not (pidfile.exists() and pidfile.read_text().strip()):
        assert time.monotonic() < deadline, "the dump command did not start"
        time.sleep(0.05)
    gmx_pid = int(pidfile.read_text())
    time.sleep(0.5)  # the read is now waiting for more of the dump
    child.send_signal(signal.SIGINT)
    try:
        out, err = child.communicate(timeout=BOUND_S)
    except subprocess.TimeoutExpired:
        child.kill()
        os.kill(gmx_pid, signal.SIGKILL)
        pytest.fail(f"the read did not end within {BOUND_S} s of Ctrl-C")
    assert (child.returncode, out, err) == (0, b"", b"")
    if source == "read_tpr":
        with pytest.raises(ProcessLookupError):
            os.kill(gmx_pid, 0)
    else:
        os.kill(gmx_pid, signal.SIGKILL)  # the FIFO's writer is the user's, as in a shell
    assert list(scratch.iterdir()) == []
