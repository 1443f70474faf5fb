# SPDX-License-Identifier: MIT
"""The installed package against its own native library.

Run from a folder unrelated to the sources, with the package installed
(bindings/python/check_package.sh does both). Optional environment:
TORSVIT_TEST_HEADER (torsvit.h, for the record layouts), TORSVIT_TEST_VERSION
(the project's version) and TORSVIT_TEST_COMMAND (the torsvit command, whose
input rules, candidate counts and verdicts the package must share).
"""

import dataclasses
import errno
import json
import math
import os
import pickle
import re
import subprocess
import sys
import threading

import pytest

import torsvit
from torsvit import _records

HEADER = os.environ.get("TORSVIT_TEST_HEADER")
COMMAND = os.environ.get("TORSVIT_TEST_COMMAND")
VERSION = os.environ.get("TORSVIT_TEST_VERSION")
SOURCES = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# The worked example: class 2, type 1 takes the strength from the tables.
DESIGN = dict(M1=500, M2=1000, AngleN=90, D1=20, rGhd=1000, E=206000, Ro=7850, Clearance=0.5,
              ScrolBarNs=3, Klass_Spring=2, Typ_Spring=1)
OWN = dict(DESIGN, UseInpTau=1, InpTau=1800)
VERIFY = dict(D1=20, Dpr1=2, Clearance=0.5, N_Spire=8, N_SpireA=1.5, N_SpireX=0.5, E=200000,
              M0=500, rGhd=1000, Ro=7850, Klass_Spring=2, Typ_Spring=1, ResursN=1000000,
              UseInpTau=1, InpTau=1600)
WIRE = dict(D1=20, Dpr1=2, N_Spire=10, Clearance=0.5, E=200000, M1=200, M2=500, rGhd=1000,
            Ro=7850, UseInpTau=1, InpTau=1600)


def test_the_package_is_the_installed_one_and_carries_its_library():
    assert not os.path.realpath(torsvit.__file__).startswith(os.path.realpath(SOURCES))
    lib = torsvit.Library()
    native = os.path.realpath(lib.native_path)
    assert os.path.dirname(native) == os.path.join(os.path.dirname(torsvit.__file__), "_native")
    assert os.path.realpath(lib.tables) == os.path.dirname(native)
    assert os.path.exists(os.path.join(os.path.dirname(torsvit.__file__), "py.typed"))


def test_the_version_is_the_librarys_and_the_projects():
    assert re.fullmatch(r"\d+\.\d+\.\d+", torsvit.__version__)
    assert torsvit.library_version() == torsvit.__version__
    # The wheel's metadata was written from the project's version, not
    # from a copy the package keeps.
    from importlib.metadata import version
    assert version("torsvit") == torsvit.__version__
    if VERSION:
        assert torsvit.__version__ == VERSION
    if COMMAND:
        shown = subprocess.run([COMMAND, "--version"], capture_output=True, text=True, check=True)
        assert shown.stdout.splitlines()[0] == "torsvit " + torsvit.__version__
    with pytest.raises(AttributeError):
        getattr(torsvit, "__versions__")


@pytest.mark.skipif(not HEADER, reason="TORSVIT_TEST_HEADER names torsvit.h")
def test_every_field_lies_where_the_header_puts_it():
    with open(HEADER, encoding="utf-8") as f:
        checks = re.findall(r"^TORSVIT_AT\((\w+), (\w+), (\d+)\);", f.read(), re.MULTILINE)
    layouts = {"TSpringRec": _records.SPRING_LAYOUT, "TInputRec": _records.INPUT_LAYOUT}
    assert len(checks) > 80
    for record, field, offset in checks:
        placed = {name: at for name, _, at in layouts[record]}
        assert placed.get(field) == int(offset), f"{record}.{field}"
    assert len(checks) == sum(len(layout) for layout in layouts.values())


def wires(result):
    return [s.Dpr1 for s in result.candidates]


def command_wires(task):
    args = [COMMAND, "design", "--format", "json"]
    for k, v in task.items():
        args += [f"--{k}", str(v)]
    out = json.loads(subprocess.run(args, capture_output=True, check=False).stdout)
    return [r["spring"]["Dpr1"] for r in out.get("rows", []) if r.get("kept")]


def test_the_table_of_units_is_the_librarys_and_pint_agrees():
    """Every field's unit of a quantity is in the library's table, whose
    inch-pound factors are the exact ones; pint, which takes a quantity
    given to a task, converts the same."""
    table = {q.si: q for q in torsvit.quantities()}
    for f in torsvit.fields():
        if f.unit not in ("", "coils", "cycles"):
            assert f.unit in table, f.name
    assert table["mm"].us == "in" and table["mm"].us_in_si == 25.4
    assert table["N"].us_in_si == 4.4482216152605
    pint = pytest.importorskip("pint")
    ureg = pint.UnitRegistry()
    for si, us in (("mm", "inch"), ("N", "lbf"), ("N * mm", "lbf * inch"),
                   ("N / mm ** 2", "psi")):
        si_unit = {"N * mm": "N·mm", "N / mm ** 2": "N/mm²"}.get(si, si)
        assert ureg.Quantity(1, us).m_as(si) == pytest.approx(table[si_unit].us_in_si,
                                                             rel=1e-12), us


def test_a_second_search_lists_only_its_own_candidates():
    # Found in the module on the classic functions: an own strength left
    # filled in after a search on the tables showed 2.5, 2.8, 3.2, 3.5 mm,
    # the last two from the first search.
    lib = torsvit.Library()
    first = lib.design(**DESIGN)
    second = lib.design(**OWN)
    assert wires(first) == [2.8, 3.0, 3.2, 3.5]
    assert wires(second) == [2.5, 2.8]
    assert second.code == 0 and second.ok and second.message == "success"
    assert [round(s.M3, 2) for s in second.candidates] == [1363.54, 1883.2]
    if COMMAND:
        assert command_wires(OWN) == wires(second)
        assert command_wires(DESIGN) == wires(first)


def test_failures_carry_the_librarys_code_and_message():
    assert torsvit.design(**dict(DESIGN, rGhd=0)).code < 0
    none = torsvit.design(**dict(DESIGN, AngleN=2000))
    assert (none.code, none.candidates, none.ok) == (0, [], False)
    assert none.message == "the design search kept no candidate"
    thin = torsvit.verify(**dict(VERIFY, Dpr1=1))
    assert (thin.ok, thin.spring) == (False, None)
    assert "index above 10" in thin.message
    ok = torsvit.verify(**VERIFY)
    assert ok.ok and ok.spring.Dpr1 == 2 and ok.spring.N_Spire > 8
    by_name, by_number = torsvit.user("wire", **WIRE), torsvit.user(0, **WIRE)
    assert by_name.ok and by_name.spring == by_number.spring
    assert torsvit.user("pitch", **dict(WIRE, Dpr1=0, T=2.5)).spring.Dpr1 == 2
    with pytest.raises(ValueError, match="mode"):
        torsvit.user("spiral", **WIRE)
    with pytest.raises(ValueError, match="mode"):
        torsvit.user(3, **WIRE)


def test_warnings_are_on_the_result_and_nothing_is_printed(tmp_path, capfd):
    lib = torsvit.Library(tmp_path)
    r = lib.design(**DESIGN)
    assert r.candidates == []
    assert [w.english for w in r.warnings] == [
        "table SPCES000.DBF (the wire catalogue) is not available",
        "table SPCES001.DBF (a strength table) is not available"]
    assert r.warnings[0].text == "База SPCES000.DBF не доступна"
    assert r.warnings[1].original == "База SPCES001.DBF не доступна".encode("cp1251")
    assert capfd.readouterr() == ("", "")
    # The next call has warnings of its own only.
    assert [w.english[:17] for w in lib.design(**OWN).warnings] == ["table SPCES000.DB"]
    assert torsvit.design(**DESIGN).warnings == []


def test_a_missing_tables_folder_is_refused(tmp_path):
    with pytest.raises(torsvit.TorsvitError) as e:
        torsvit.Library(tmp_path / "missing")
    assert e.value.code < 0 and "folder" in str(e.value)


def test_two_libraries_with_their_own_tables_on_two_threads(tmp_path):
    # An empty folder: no catalogue, so no candidate; the shipped tables:
    # two. A Library that read the other's tables or rows would show it.
    folders = [None, tmp_path]
    alone = [wires(torsvit.Library(f).design(**OWN)) for f in folders]
    assert alone == [[2.5, 2.8], []]
    answers = [[], []]

    def work(i):
        lib = torsvit.Library(folders[i])
        answers[i] = [wires(lib.design(**OWN)) for _ in range(200)]

    threads = [threading.Thread(target=work, args=(i,)) for i in range(2)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    for i in range(2):
        assert answers[i] == [alone[i]] * 200


# (field given, value, the reason both this package and the command give)
BAD_VALUES = [
    ("M1", -500, "must not be negative"),
    ("rGhd", -0.5, "must not be negative"),
    ("M2", math.nan, None),
    ("D1", math.inf, None),
    ("AngleN", -math.inf, None),
    ("Klass_Spring", 4, "must be a whole number from 1 to 3, not 4"),
    ("Klass_Spring", 0, "must be a whole number from 1 to 3, not 0"),
    ("Typ_Spring", 5, "must be a whole number from 1 to 4, not 5"),
    ("ScrolBarNs", 0, "must be a whole number from 1 to 4, not 0"),
    ("UseInpTau", 2, "must be 0 or 1"),
    ("Mat_Spring", "Stahl ß", 'the character "ß" (U+00DF) has no Windows-1251 form'),
    ("Mat_Spring", "Ж" * 256, "256 bytes in Windows-1251; the record holds at most 255"),
]


@pytest.mark.parametrize("field,value,reason", BAD_VALUES)
def test_a_value_the_command_refuses_raises_value_error(field, value, reason):
    with pytest.raises(ValueError) as e:
        torsvit.design(**dict(DESIGN, **{field: value}))
    message = str(e.value)
    assert message.startswith(f"{field}: ")
    if reason:
        assert reason in message
    else:
        assert "not a finite number" in message
    if COMMAND and reason:
        run = subprocess.run([COMMAND, "design", f"--{field}", str(value)], capture_output=True,
                             text=True, check=False)
        assert run.returncode == 2
        assert f"--{field}: {reason}" in run.stderr


MISSING = [
    ("design", None, dict(DESIGN), "AngleN", "working angle through which the spring turns "
     "from M1 to M2, °"),
    ("design", None, dict(OWN), "InpTau", "own material strength"),
    ("design", None, dict(DESIGN), "Klass_Spring", "spring class 1..3"),
    ("verify", None, dict(VERIFY), "M0", "working moment the verification starts from, N·mm"),
    ("user", "wire", dict(WIRE), "N_Spire", "number of coils, coils"),
    ("user", "pitch", dict(WIRE, T=2.5), "T", "pitch, wire diameter plus clearance, mm"),
    ("user", "coils", dict(WIRE, M3=600, T3=120), "T3", "twist angle at the limit moment M3, °"),
]


@pytest.mark.parametrize("command,mode,task,field,meaning", MISSING)
def test_a_missing_required_input_raises_value_error(command, mode, task, field, meaning):
    del task[field]
    call = getattr(torsvit, command)
    with pytest.raises(ValueError) as e:
        call(mode, **task) if mode else call(**task)
    assert str(e.value).startswith(f"{field}: missing required input ({meaning}")
    if COMMAND:
        args = [COMMAND, command] + (["--mode", mode] if mode else [])
        for k, v in task.items():
            args += [f"--{k}", str(v)]
        run = subprocess.run(args, capture_output=True, text=True, check=False)
        assert run.returncode == 2
        assert f"{field}: missing required input ({meaning}" in run.stderr


def test_unknown_fields_and_wrong_types_raise_type_error():
    # The words are the library's; tests/rules holds them beside the command's.
    with pytest.raises(TypeError, match='^m1: unknown .*; did you mean "M1"') as e:
        torsvit.design(**dict(DESIGN, m1=500))
    assert e.value.field == "m1"
    with pytest.raises(TypeError, match=re.escape('M1: not a number but a text ("500")')):
        torsvit.design(**dict(DESIGN, M1="500"))
    with pytest.raises(TypeError, match="ScrolBarNs"):
        torsvit.design(**dict(DESIGN, ScrolBarNs=2.5))
    with pytest.raises(TypeError, match="Leg1: an engineering key"):
        torsvit.verify(**dict(VERIFY, Leg1=30))


def test_a_refusal_names_its_field_and_the_librarys_reason():
    # ValueError and TypeError as ever, and the field beside the sentence,
    # so that a program need not take the field from the text.
    with pytest.raises(torsvit.TaskValueError) as e:
        torsvit.verify(**dict(VERIFY, D1=-20))
    assert isinstance(e.value, ValueError) and not isinstance(e.value, TypeError)
    assert (e.value.field, str(e.value)) == ("D1", "D1: must not be negative")
    with pytest.raises(torsvit.TaskTypeError) as e:
        torsvit.verify(**dict(VERIFY, Klass_Spring=2.5))
    assert isinstance(e.value, TypeError) and e.value.field == "Klass_Spring"
    again = pickle.loads(pickle.dumps(e.value))
    assert (type(again), str(again), again.field, again.reason) == (
        torsvit.TaskTypeError, str(e.value), "Klass_Spring", e.value.reason)
    # Numbers of other types are numbers: a whole one is whole.
    fractions = pytest.importorskip("fractions")
    assert torsvit.verify(**dict(VERIFY, Klass_Spring=fractions.Fraction(4, 2))).code == 0


def test_an_input_the_calculation_does_not_read_is_named_on_the_result():
    r = torsvit.verify(**dict(VERIFY, T=2.5))
    assert r.code == 0
    assert r.task_warnings == ["T is ignored by verify: the pitch is Dpr1 + Clearance"]
    assert r.to_dict()["task_warnings"] == r.task_warnings
    assert torsvit.verify(**VERIFY).task_warnings == []


def test_the_librarys_tests_come_with_the_result_the_deciding_one_last():
    if not torsvit.default_library()._n.has_tests:
        pytest.skip("this native library does not report its tests")
    thin = torsvit.verify(**dict(VERIFY, Dpr1=1))
    assert thin.code == -6  # the spring index above 10
    last = thin.tests[-1]
    assert (last.id, last.name, last.passed, last.value, last.limit) == (6, "index", False, 19, 10)
    assert "above the library's 10" in last.text
    assert all(t.passed for t in thin.tests[:-1])
    ok = torsvit.user("wire", **WIRE)
    assert ok.code == 0 and len(ok.tests) > 1 and all(t.passed for t in ok.tests)
    assert ok.to_dict()["tests"] == [t.to_dict() for t in ok.tests]
    # Each calculation's own tests: the next call does not change them.
    assert thin.tests[-1] == last


def test_tests_looked_at_after_later_calls_are_still_their_own():
    # They are read from the library when first looked at, or before the
    # Library's next call replaces them: either way the call's own.
    if not torsvit.default_library()._n.has_tests:
        pytest.skip("this native library does not report its tests")
    lib = torsvit.Library()
    thin = lib.verify(**dict(VERIFY, Dpr1=1))
    ok = lib.verify(**VERIFY)
    lib.standard(ok.spring)  # a call of another kind
    ok_alone = torsvit.Library().verify(**VERIFY)
    assert (thin.tests[-1].name, thin.tests[-1].passed) == ("index", False)
    assert ok.tests == ok_alone.tests and all(t.passed for t in ok.tests)
    # A result pickled before its tests were looked at carries them.
    again = pickle.loads(pickle.dumps(lib.verify(**dict(VERIFY, Dpr1=1))))
    assert again.tests == thin.tests


def test_the_field_list_is_the_librarys():
    fields = {f.name: f for f in torsvit.fields()}
    record = [f.name for f in torsvit.fields() if f.record]
    assert record == [n for n, _, _ in _records.INPUT_FIELDS]
    d1 = fields["D1"]
    assert (d1.kind, d1.unit, d1.meaning) == ("number", "mm", "outer diameter of the spring")
    assert "verify" in d1.required_by and "design" in d1.read_by
    klass = fields["Klass_Spring"]
    assert (klass.kind, klass.low, klass.high, klass.strength) == ("whole", 1, 3, "rules")
    assert fields["InpTau"].strength == "own"
    assert "Dpr1" not in [n for n, f in fields.items() if "design" in f.read_by]
    assert "Проволока Б-2" in fields["Mat_Spring"].choices
    assert not fields["Leg1"].record


def test_results_go_through_json_and_back(tmp_path):
    r = torsvit.design(**OWN)
    text = json.dumps(r.to_dict())
    back = json.loads(text)
    assert back["code"] == 0 and len(back["candidates"]) == 2 and back["warnings"] == []
    spring = torsvit.Spring.from_dict(back["candidates"][0])
    assert spring == r.candidates[0]
    # The spring from JSON saves the same file as the one the library gave.
    torsvit.save(r.candidates[0], tmp_path / "given.txt")
    torsvit.save(spring, tmp_path / "from-json.txt")
    given = (tmp_path / "given.txt").read_bytes()
    assert given == (tmp_path / "from-json.txt").read_bytes()
    assert given.count(b"\r\n") == 43
    v = torsvit.verify(**VERIFY)
    assert json.loads(json.dumps(v.to_dict()))["spring"]["Dpr1"] == 2
    warned = torsvit.Library(tmp_path).design(**DESIGN)
    assert json.loads(json.dumps(warned.to_dict()))["warnings"][0]["original"].startswith("База")


def test_save_writes_the_caller_path_or_raises(tmp_path):
    spring = torsvit.verify(**VERIFY).spring
    changed = dataclasses.replace(spring, Mat_Spring="65Г")
    target = tmp_path / "Größe.txt"
    torsvit.save(changed, target)
    assert "Mat_Spring 65Г".encode("cp1251") in target.read_bytes()
    with pytest.raises(torsvit.TorsvitError) as e:
        torsvit.save(spring, tmp_path / "no" / "folder.txt")
    # The system's reason, as open() would give it.
    if sys.platform != "win32":
        assert e.value.errno == errno.ENOENT
        assert e.value.strerror == "No such file or directory"
        assert "(No such file or directory)" in str(e.value)
    assert e.value.os_error != 0
    with pytest.raises(ValueError):
        torsvit.save(spring, "")
    assert sorted(p.name for p in tmp_path.iterdir()) == ["Größe.txt"]


def test_a_path_with_a_nul_is_refused_at_every_call_that_takes_one(tmp_path):
    # ctypes ended the path at the NUL: save(spring, "/tmp/a\0b") wrote /tmp/a.
    spring = torsvit.verify(**VERIFY).spring
    with open(tmp_path / "kept.txt", "w") as f:
        f.write("kept")
    for path in (str(tmp_path / "kept.txt") + "\0b", tmp_path / "a\0b", os.fsencode(tmp_path) + b"/a\0"):
        with pytest.raises(ValueError, match="null byte"):
            torsvit.save(spring, path)
        with pytest.raises(ValueError, match="null byte"):
            torsvit.Library(tables=path)
    with pytest.raises(ValueError, match="null byte"):
        torsvit.Library().save(spring, str(tmp_path / "x") + "\0")
    assert sorted(p.name for p in tmp_path.iterdir()) == ["kept.txt"]
    assert (tmp_path / "kept.txt").read_text() == "kept"


def test_help_lists_the_task_fields_with_units():
    doc = torsvit.design.__doc__
    for line in ("M1: first working moment [N·mm]", "D1: outer diameter of the spring [mm]",
                 "AngleN: working angle through which the spring turns from M1 to M2 [°]"):
        assert line in doc
    for name in torsvit.__all__:
        assert getattr(torsvit, name).__doc__ or not callable(getattr(torsvit, name)), name


def test_candidates_are_made_when_read_and_behave_as_a_list():
    # All 20 rows: the thickest wire of the catalogue repeats to the end.
    task = dict(M1=100000, M2=200000, AngleN=5, D1=100, rGhd=1000, E=206000, Ro=7850,
                Clearance=0.5, ScrolBarNs=3, UseInpTau=1, InpTau=1800)
    r = torsvit.design(**task)
    assert len(r.candidates) == torsvit.DESIGN_ROWS
    listed = list(r.candidates)
    assert r.candidates == listed and r.candidates[-1] is listed[-1]
    assert r.candidates[2:4] == listed[2:4]
    assert [s.Dpr1 for s in listed] == sorted(s.Dpr1 for s in listed)
    with pytest.raises(IndexError):
        r.candidates[torsvit.DESIGN_ROWS]
    # Rows not yet read are this search's, whatever the Library does next.
    unread = torsvit.design(**task)
    torsvit.design(**OWN)
    assert list(unread.candidates) == listed


TABLE_VERIFY = dict(VERIFY, UseInpTau=0)
COILS = dict(D1=20, Dpr1=2, Clearance=0.5, M3=600, T3=120, M1=200, M2=400, E=200000, rGhd=1200,
             Ro=7850, UseInpTau=1, InpTau=1600)


def command_standard(command, task, mode=None):
    args = [COMMAND, command, "--format", "json"] + (["--mode", mode] if mode else [])
    for k, v in task.items():
        args += [f"--{k}", str(v)]
    return json.loads(subprocess.run(args, capture_output=True, check=False).stdout)["standard"]


def test_the_engineers_verdict_on_a_spring():
    spring = torsvit.verify(**TABLE_VERIFY).spring
    v = torsvit.standard(spring)
    assert v.verdict == "pass" and [p.name for p in v.points] == ["M0"]
    assert v.allowable > 0 and all(c.sentence for c in v.checks)
    assert json.loads(json.dumps(v.to_dict()))["points"][0]["name"] == "M0"
    # An own tensile strength gives the allowable 0.7·Rm; a tiny one fails.
    assert torsvit.standard(spring, Rm=1000).allowable == pytest.approx(700)
    weak = torsvit.standard(spring, Rm=500)
    assert weak.verdict == "fail" and weak.checks[0].status == "fail"
    with pytest.raises(ValueError, match="Leg1: must not be negative"):
        torsvit.standard(spring, Leg1=-1)
    coils = torsvit.user("coils", **COILS).spring
    limited = torsvit.standard(coils, limit_given=True, Winding="left")
    assert [p.name for p in limited.points] == ["M1", "M2", "M3"] and limited.winding == "left"


def test_the_load_direction_the_legs_and_the_scope():
    spring = torsvit.verify(**TABLE_VERIFY).spring
    opening = torsvit.standard(spring, Rm=1600, Load="opening", Bore=30, LegRadius1=2,
                               LegAngle=0)
    assert opening.load == "opening" and opening.outer_free == pytest.approx(20)
    point = opening.points[0]
    assert point.outer_diameter > 20 and point.plain_stress < point.stress
    assert opening.leg_factor1 == pytest.approx(3.07 / 2.25) and opening.leg_factor2 is None
    assert point.leg_stress == pytest.approx(point.plain_stress * opening.leg_factor1)
    assert opening.verdict == "not checked"  # no published allowable for an opening load
    assert any(c.name == "outer diameter at M0" and c.passed for c in opening.checks)
    with pytest.raises(ValueError, match="Load"):
        torsvit.standard(spring, Load="unwinding")
    clip = dataclasses.replace(spring, N_Spire=1.75)
    assert torsvit.standard(clip, Rm=1600).verdict == "outside the standard's scope"


def test_a_named_grade_gives_the_verdict_its_figures():
    spring = torsvit.verify(**TABLE_VERIFY).spring
    v = torsvit.standard(spring, material="music wire")
    # ASTM A228: Rm = 2153.5·d^-0.1625 over 0.3…6 mm, up to 120 °C.
    rm = 2153.5 * spring.Dpr1 ** -0.1625
    assert v.grade == "ASTM A228" and v.rm == pytest.approx(rm) and v.grade_rm == v.rm
    assert v.allowable == pytest.approx(0.7 * rm) and v.max_service_temperature == 120
    assert v.e == spring.E  # the spring's own E stands
    own = torsvit.standard(spring, material="Music-Wire", Rm=1500)
    assert own.rm == 1500 and own.grade_rm == pytest.approx(rm)
    assert torsvit.standard(spring).grade is None
    with pytest.raises(ValueError, match="no wire grade"):
        torsvit.standard(spring, material="unobtainium")
    if COMMAND:
        theirs = command_standard("verify", dict(TABLE_VERIFY, Material="music wire"))
        assert theirs["material"]["grade"] == v.grade
        for key in ("allowable", "rate", "limit_moment", "mass"):
            assert getattr(v, key) == pytest.approx(theirs[key]), key


@pytest.mark.skipif(not COMMAND, reason="TORSVIT_TEST_COMMAND names the torsvit command")
@pytest.mark.parametrize("keys", [dict(Method="shigley", Temperature=120),
                                  dict(Temperature=-40, Frequency=30)])
def test_the_method_and_service_figures_are_the_commands(keys):
    task = dict(TABLE_VERIFY, ResursN=300000)
    mine = torsvit.standard(torsvit.verify(**task).spring, **keys)
    theirs = command_standard("verify", dict(task, **keys))
    assert mine.method == theirs["method"] == keys.get("Method", "en13906")
    for key in ("rate", "stress_factor", "allowable", "modulus", "static_share",
                "fatigue_stroke", "fatigue_safety_factor"):
        got = getattr(mine, "fatigue_safety" if key == "fatigue_safety_factor" else key)
        assert got == pytest.approx(theirs[key]), key
    assert mine.fatigue_source == theirs["fatigue_source"] != ""
    assert [c.sentence for c in mine.checks] == [c["text"] for c in theirs["checks"]]
    with pytest.raises(ValueError, match="Method"):
        torsvit.standard(torsvit.verify(**task).spring, Method="SMI")


@pytest.mark.skipif(not COMMAND, reason="TORSVIT_TEST_COMMAND names the torsvit command")
@pytest.mark.parametrize("tolerances", [
    dict(TolWire=0.02, TolDe=0.2, TolCoils=0.25, TolLeg=1, TolLegAngle=5),
    dict(TolLegAngle=3),
])
def test_the_tolerance_bands_are_the_commands(tolerances):
    task, legs = dict(TABLE_VERIFY, M1=100, M2=250), dict(Leg1=20, Leg2=25)
    # The command checks the task's working points; the verified record
    # holds its own M0 only.
    spring = dataclasses.replace(torsvit.verify(**task).spring, M1=100, M2=250)
    mine = torsvit.standard(spring, **legs, **tolerances)
    theirs = command_standard("verify", dict(task, **legs, **tolerances))["tolerances"]
    assert (mine.rate_min, mine.rate_max) == (pytest.approx(theirs["rate_min"]),
                                              pytest.approx(theirs["rate_max"]))
    banded = {p.name: p for p in mine.points}
    assert sorted(banded) == sorted(theirs["bands"])
    for name, band in theirs["bands"].items():
        for key in ("moment_min", "moment_max", "angle_min", "angle_max"):
            assert getattr(banded[name], key) == pytest.approx(band[key]), (name, key)


def test_tolerances_by_the_librarys_rules():
    spring = torsvit.verify(**TABLE_VERIFY).spring
    plain = torsvit.standard(spring)
    assert plain.rate_min is None and plain.points[0].moment_min is None
    with pytest.raises(ValueError, match="TolDe: must not be negative"):
        torsvit.standard(spring, TolDe=-0.1)
    with pytest.raises(TypeError):
        torsvit.standard(spring, TolLeg="wide")  # type: ignore[arg-type]


@pytest.mark.skipif(not COMMAND, reason="TORSVIT_TEST_COMMAND names the torsvit command")
@pytest.mark.parametrize("command,mode,task,limit", [
    ("verify", None, TABLE_VERIFY, False),
    ("verify", None, dict(TABLE_VERIFY, M0=5000), False),
    ("user", "coils", COILS, True),
    ("user", "coils", dict(COILS, M3=300), True),
])
def test_the_verdict_is_the_commands_for_the_same_spring(command, mode, task, limit):
    spring = (torsvit.user(mode, **task) if mode else torsvit.verify(**task)).spring
    if spring is None:
        pytest.skip("the library refuses this spring; the command judges its task")
    mine = torsvit.standard(spring, limit_given=limit)
    theirs = command_standard(command, task, mode)
    assert mine.verdict == theirs["verdict"]
    for key in ("mean_diameter", "index", "coils", "active_coils", "rate", "allowable",
                "limit_moment", "wire_length", "mass"):
        assert getattr(mine, key) == pytest.approx(theirs[key]), key
    assert [p.name for p in mine.points] == list(theirs["points"])
    for p in mine.points:
        assert p.stress == pytest.approx(theirs["points"][p.name]["stress"])
    assert [c.name for c in mine.checks] == [c["name"] for c in theirs["checks"]]
