"""Shared paths of the module's tests: the repository's tests folder, and the program that the
module is held against (CHGEXTRACT_PROGRAM, set by CTest)."""

import os
import pathlib

import pytest

TESTS = pathlib.Path(__file__).resolve().parent.parent
FIXTURES = TESTS / "fixtures"
CASES = TESTS / "cases"
REAL = sorted(p.name for p in FIXTURES.iterdir() if (p / "dump.txt").is_file())
# Every subprocess of these tests ends within this many seconds, or the test fails saying so.
BOUND_S = 60


@pytest.fixture
def program() -> str:
    path = os.environ.get("CHGEXTRACT_PROGRAM", "")
    if not path:
        pytest.skip("CHGEXTRACT_PROGRAM does not name the built program")
    return path


def pytest_configure(config):
    config.addinivalue_line("markers", "gmx: needs the dump command gmx (GROMACS) on PATH")
