"""Shared by the suites below: the folders outside a suite whose modules its tests import by
name, the GEDCOM generator of bench/ (gen_gedcom) and the fault sweep of the end-to-end suite
(test_faults). pytest.ini beside this file makes pytest read it for every suite.
"""
import pathlib
import sys

_HERE = pathlib.Path(__file__).resolve().parent

for _folder in (_HERE.parent / "bench", _HERE / "end_to_end"):
    if str(_folder) not in sys.path:
        sys.path.append(str(_folder))
