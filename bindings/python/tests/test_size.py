# SPDX-License-Identifier: MIT
"""torsvit.size: the command's search through the context library, its
rows the command's JSON rows for the same options, a refused option in the
command's words, and the values Python hands over (numpy, pint, lists)."""

import importlib.util
import json
import os
import subprocess
import sys

import pytest

import torsvit

COMMAND = os.environ.get("TORSVIT_TEST_COMMAND")
needs_command = pytest.mark.skipif(not COMMAND, reason="TORSVIT_TEST_COMMAND names the command")

SMALL = {"M2": 1000, "AngleN": 90, "D1_min": 15, "D1_max": 30}


def command_line(options):
    """The command's arguments for size()'s keywords."""
    args = []
    for keyword, value in options.items():
        name = "--" + keyword.replace("_", "-")
        if value is True:
            args.append(name)
        else:
            args += [name, ",".join(value) if isinstance(value, list) else str(value)]
    return args


def run_command(options):
    return subprocess.run([COMMAND, "size", "--format", "json", *command_line(options)],
                          capture_output=True, text=True)


@needs_command
@pytest.mark.parametrize("options", [
    dict(SMALL, top=4),
    # A group of grades, a life that leaves one of them out, another objective.
    dict(SMALL, materials=["ASTM", "spces002"], ResursN=100000, objective="outer", top=6),
    # Forces at an arm, a rate, a bore, springs outside the scope kept.
    {"F2": 50, "Arm": 20, "Rate": 12, "Bore": 24, "D1_min": 10, "outside_scope": True,
     "Leg1": 15, "coil_step": 0.5, "top": 5},
])
def test_the_rows_are_the_commands_json_rows(options):
    done = run_command(options)
    assert done.returncode in (0, 1), done.stderr
    want = json.loads(done.stdout)
    got = torsvit.size(**options)
    assert (got.tried, got.admissible) == (want["tried"], want["admissible"])
    rows = [{k: v for k, v in spring.items() if k != "standard"} for spring in want["springs"]]
    assert rows, "the case should list springs"
    assert got.records() == rows
    left_out = want["scope"].partition("(left out: ")[2].partition(")")[0]
    assert "; ".join(got.left_out) == left_out


@needs_command
@pytest.mark.parametrize("options, field", [
    (dict(SMALL, Load="up"), "Load"),
    (dict(SMALL, D1=20), "D1"),
    (dict(SMALL, materials="nosuchsteel"), "materials"),
    ({"AngleN": 90, "D1": 20}, "M2"),
    (dict(SMALL, D1_step=0.001, max_combinations=1000), ""),
    # Beyond the default budget of 10**10 combinations.
    (dict(SMALL, D1_step=0.005, tolerance=50, index_min=1, index_max=1e9, materials="all",
          coil_step=0.001), ""),
])
def test_a_refused_option_is_the_commands_refusal(options, field):
    done = run_command(options)
    assert done.returncode == 2
    with pytest.raises(torsvit.TaskError) as refused:
        torsvit.size(**options)
    assert "torsvit: " + str(refused.value) == done.stderr.strip()
    assert refused.value.field == field
    assert isinstance(refused.value, ValueError)


@needs_command
def test_top_takes_the_librarys_range_and_no_more():
    least, most = next(o for o in torsvit.size_options() if o.name == "top").whole
    assert 1 <= least < most
    # Rows for the most it takes: every spring the search keeps, up to it.
    found = torsvit.size(**SMALL, top=most)
    assert len(found) == min(found.admissible, most) and len(found) > 10
    for beyond in (least - 1, most + 1):
        done = run_command(dict(SMALL, top=beyond))
        assert done.returncode == 2
        with pytest.raises(torsvit.TaskError) as refused:
            torsvit.size(**SMALL, top=beyond)
        assert "torsvit: " + str(refused.value) == done.stderr.strip()
        assert refused.value.field == "top"


@pytest.mark.skipif(not hasattr(os, "fork"), reason="the limit is a POSIX one")
def test_an_address_space_limit_answers_rows_or_no_memory():
    # A child that limits its own address space (ulimit -v) to a little
    # above what it holds and then asks for 64 threads.
    script = """
import resource, sys, torsvit
held = int(open("/proc/self/statm").read().split()[0]) * resource.getpagesize()
room = int(sys.argv[1]) << 20
resource.setrlimit(resource.RLIMIT_AS, (held + room, held + room))
try:
    print(len(torsvit.size(M2=1000, AngleN=90, D1_min=15, D1_max=60, jobs=64)))
except MemoryError:
    print("no memory")
except torsvit.TorsvitError as e:
    print("no memory" if e.code == -2 else "code %d" % e.code)
"""
    for room in (16, 64, 200):
        done = subprocess.run([sys.executable, "-c", script, str(room)], capture_output=True,
                              text=True, timeout=120)
        assert done.returncode == 0, done.stderr
        assert done.stdout.strip() in (("10",) if room >= 64 else ("10", "no memory")), room


def test_no_spring_says_what_binds():
    found = torsvit.size(**SMALL, BodySpace=0.01)
    assert len(found) == 0 and found.admissible == 0 and found.tried > 0
    assert found.binding == "body space"


def test_values_of_other_types_are_the_plain_numbers_they_stand_for():
    plain = torsvit.size(**SMALL, top=3, ShotPeened=0, materials="spces001")
    assert len(plain) == 3
    assert torsvit.size(M2=1000.0, AngleN="90", D1_min="1.5cm", D1_max=30, top=3.0,
                        ShotPeened=False, materials=["spces001"]).records() == plain.records()
    if importlib.util.find_spec("numpy") is not None:
        import numpy
        assert torsvit.size(M2=numpy.float64(1000), AngleN=numpy.int64(90),
                            D1_min=numpy.float32(15), D1_max=30,
                            top=numpy.int64(3)).records() == plain.records()
    if importlib.util.find_spec("pint") is not None:
        import pint
        u = pint.UnitRegistry()
        # Each taken in its option's unit, whatever units the plain numbers are in.
        assert torsvit.size(M2=1 * u.N * u.m, AngleN=90 * u.degree, D1_min=15 * u.mm,
                            D1_max=3 * u.cm, top=3, units="us").records() == plain.records()
        with pytest.raises(torsvit.TaskTypeError) as wrong:
            torsvit.size(**dict(SMALL, M2=3 * u.mm))
        assert wrong.value.field == "M2"


def test_wrong_kinds_are_type_errors():
    for options, field in ((dict(SMALL, outside_scope="yes"), "outside-scope"),
                           (dict(SMALL, D1_min=[15]), "D1-min"),
                           (dict(SMALL, objective=3), "objective")):
        with pytest.raises(torsvit.TaskTypeError) as wrong:
            torsvit.size(**options)
        assert wrong.value.field == field
    with pytest.raises(TypeError):
        torsvit.size(**SMALL, format="json")


def test_the_rows_as_a_frame():
    pandas = pytest.importorskip("pandas")
    found = torsvit.size(**SMALL, top=3)
    frame = found.to_pandas()
    assert isinstance(frame, pandas.DataFrame)
    assert list(frame.index) == [1, 2, 3]
    assert frame["mass"].tolist() == [r.mass for r in found]
    assert list(frame.columns)[:2] == ["material", "wire"]


def test_a_library_of_its_own_tables(tmp_path):
    # Only the general table and the catalogue: the other materials cannot be read.
    source = torsvit.default_library().tables
    for name in ("spces000.DBF", "spces001.DBF"):
        (tmp_path / name).write_bytes(open(os.path.join(source, name), "rb").read())
    with torsvit.Library(tmp_path) as lib:
        assert len(torsvit.size(**SMALL, top=2, library=lib)) == 2
        with pytest.raises(torsvit.TaskValueError) as refused:
            torsvit.size(**SMALL, materials="spces002", library=lib)
        assert refused.value.field == "tables"
