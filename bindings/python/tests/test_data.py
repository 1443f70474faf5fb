# SPDX-License-Identifier: MIT
"""The package as a data scientist uses it: numpy scalars, a pandas frame's
rows, pint quantities, many tasks at once. Each part skips when its
library (Debian's python3-numpy, python3-pandas, python3-pint) is missing."""

import ctypes
import importlib.util
import json
import math

import pytest

import torsvit

OWN = dict(M1=500, M2=1000, AngleN=90, D1=20, rGhd=1000, E=206000, Ro=7850, Clearance=0.5,
           ScrolBarNs=3, UseInpTau=1, InpTau=1800)
VERIFY = dict(D1=20, Dpr1=2, Clearance=0.5, N_Spire=8, N_SpireA=1.5, N_SpireX=0.5, E=200000,
              M0=500, rGhd=1000, Ro=7850, Klass_Spring=2, Typ_Spring=1, ResursN=1000000,
              UseInpTau=1, InpTau=1600)


def dprs(result):
    return [(s.Dpr1, s.N_Spire) for s in result.candidates]


def test_numpy_scalars_and_whole_floats_are_the_plain_values():
    np = pytest.importorskip("numpy")
    plain = dprs(torsvit.design(**OWN))
    assert plain
    given = dict(OWN, ScrolBarNs=np.int64(3), UseInpTau=np.bool_(True), M1=np.float64(500),
                 D1=np.int32(20), InpTau=np.float32(1800))
    assert dprs(torsvit.design(**given)) == plain
    # A frame's row: every figure a float, 1.0 for a 0/1 field.
    assert dprs(torsvit.design(**{k: float(v) for k, v in OWN.items()})) == plain
    assert torsvit.verify(**dict(VERIFY, Klass_Spring=2.0, Typ_Spring=np.float64(1))).ok


@pytest.mark.parametrize("field, value, kind", [
    ("ScrolBarNs", 2.5, torsvit.TaskTypeError),       # not whole: the library's refusal
    ("UseInpTau", 2.0, torsvit.TaskValueError),       # whole, but no flag
    ("ScrolBarNs", float("nan"), torsvit.TaskTypeError),
    ("ScrolBarNs", 1e30, torsvit.TaskValueError),     # past a 32-bit whole number
    ("M1", "500", torsvit.TaskTypeError),
])
def test_a_float_that_is_no_whole_number_is_still_refused(field, value, kind):
    with pytest.raises(kind) as e:
        torsvit.design(**dict(OWN, **{field: value}))
    assert e.value.field == field


@pytest.mark.parametrize("command, mode, task", [
    ("design", 0, OWN),
    ("verify", 0, VERIFY),
    ("verify", 0, dict(VERIFY, Mat_Spring="60C2A", Klass_Spring=2.0)),
    ("user", 2, dict(VERIFY, M1=500, M2=900, M3=1200, T3=120, ScrolBarNs=4)),
])
def test_the_quick_record_is_the_drafts(command, mode, task):
    # A task of fields the draft has seen is packed by struct; every byte
    # must be the draft's, each time the same fields come again.
    book = torsvit._load().book()
    size = torsvit._records.INPUT_REC_SIZE
    drafted = ctypes.create_string_buffer(size)
    quick = ctypes.create_string_buffer(b"\xff" * size, size)
    book.fill_by_draft(command, mode, task, drafted)
    for _ in range(3):
        assert book.fill_quickly(command, mode, task, quick) is not None
        assert quick.raw == drafted.raw


def test_tasks_of_the_same_fields_are_packed_together_as_each_alone():
    book = torsvit._load().book()
    size = torsvit._records.INPUT_REC_SIZE
    one = ctypes.create_string_buffer(size)
    tasks = [dict(OWN, D1=15 + i, M2=900 + 0.5 * i) for i in range(5)]
    book.fill_by_draft("design", 0, tasks[0], one)
    many = ctypes.create_string_buffer(size * len(tasks))
    assert book.fill_many("design", 0, tasks, many) == []
    for i, task in enumerate(tasks):
        book.fill_by_draft("design", 0, task, one)
        assert many.raw[i * size:(i + 1) * size] == one.raw
    # Any task the quick way would not take alone sends the whole piece
    # one task at a time.
    swapped = {k: v for k, v in OWN.items() if k != "Clearance"}
    for odd in (dict(OWN, D1=True), dict(OWN, ScrolBarNs=0), dict(OWN, ScrolBarNs=3.0),
                dict(swapped, Mu=0.3), dict(OWN, Mu=0.3), dict(OWN, D1="20")):
        assert book.fill_many("design", 0, tasks + [odd], many) is None


def test_a_value_of_another_kind_after_plain_ones_is_judged_alike():
    # Tasks of the same fields with plain values first, then one value of
    # a kind the quick way must not take as a number.
    for _ in range(3):
        assert torsvit.verify(**VERIFY).ok
    for field, value in [("D1", True), ("Klass_Spring", True), ("Klass_Spring", 0),
                         ("M0", "500")]:
        with pytest.raises(torsvit.TaskError) as e:
            torsvit.verify(**dict(VERIFY, **{field: value}))
        assert e.value.field == field
    pint = pytest.importorskip("pint")
    with pytest.raises(torsvit.TaskTypeError) as e:
        torsvit.verify(**dict(VERIFY, D1=20 * pint.UnitRegistry().dimensionless))
    assert e.value.field == "D1"


def test_pint_quantities_are_taken_in_the_fields_unit():
    pint = pytest.importorskip("pint")
    u = pint.UnitRegistry()
    plain = dprs(torsvit.design(**OWN))
    given = dict(OWN, M1=0.5 * u.N * u.m, M2=1 * u.N * u.m, D1=2 * u.cm, AngleN=90 * u.degree,
                 E=206 * u.GPa, Ro=7.85 * u.g / u.cm ** 3, Clearance=500 * u.um,
                 InpTau=1800 * u.MPa, ScrolBarNs=3 * u.dimensionless)
    got = torsvit.design(**given)
    assert [(round(d, 9), n) for d, n in dprs(got)] == plain
    # The engineering keys of the verdict too.
    spring = got.candidates[0]
    assert torsvit.standard(spring, Leg1=2 * u.cm, Rm=2 * u.GPa).to_dict() == \
        torsvit.standard(spring, Leg1=20, Rm=2000).to_dict()
    with pytest.raises(torsvit.TaskTypeError, match="M1: a quantity in .* is not in N·mm") as e:
        torsvit.design(**dict(OWN, M1=3 * u.mm))
    assert e.value.field == "M1"
    with pytest.raises(torsvit.TaskTypeError):
        torsvit.design(**dict(OWN, ScrolBarNs=3 * u.mm))


def test_many_tasks_come_back_in_order_with_refusals_in_place():
    tasks = [dict(OWN, D1=15 + i % 10) for i in range(1300)]
    tasks[3] = dict(OWN, AngleN=2000)                  # no candidate kept
    tasks[4] = dict(OWN, rGhd=0)                       # no allowable stress
    tasks[5] = dict(OWN, D1=-1)                        # refused by the rules
    tasks[6] = dict(OWN, ScrolBarNs=3.0, Mat_Spring="51ХФА")  # by the draft
    tasks[7] = dict(OWN, ScrolBarNs=2.5)
    tasks[8] = dict(VERIFY, command="verify")
    tasks[9] = dict(D1=20, Dpr1=2, N_Spire=10, Clearance=0.5, E=200000, M1=200, M2=500,
                    rGhd=1000, Ro=7850, UseInpTau=1, InpTau=1600, command="user", mode="wire")
    one = torsvit.run_many(tasks, jobs=1)
    four = torsvit.run_many(iter(tasks), jobs=4)
    assert len(one) == len(four) == 1300
    for i, (a, b) in enumerate(zip(one, four)):
        assert a.task == b.task == i
        assert a.to_dict() == b.to_dict()
    # Each answer is the one its own call gives.
    for run, task in zip(one, tasks):
        fields = {k: v for k, v in task.items() if k not in ("command", "mode")}
        command = task.get("command", "design")
        try:
            alone = (torsvit.user(task["mode"], **fields) if command == "user"
                     else getattr(torsvit, command)(**fields))
        except torsvit.TaskError as e:
            assert (run.result, str(run.error)) == (None, str(e))
        else:
            assert run.error is None and run.result.to_dict() == alone.to_dict()
    assert [r.command for r in one[7:10]] == ["design", "verify", "user"]
    assert one[7].result is None and one[7].error.field == "ScrolBarNs" and not one[7].ok
    assert one[8].result == torsvit.verify(**VERIFY) and one[8].ok
    assert one[9].ok and one[9].result.spring.Dpr1 == 2
    assert dprs(one[11].result) == dprs(torsvit.design(**tasks[11]))
    json.dumps([r.to_dict() for r in one])


def test_many_tasks_refuse_what_is_no_list_of_tasks():
    with pytest.raises(TypeError):
        torsvit.run_many(OWN)
    with pytest.raises(TypeError, match=r"tasks\[1\]"):
        torsvit.run_many([OWN, 3])
    with pytest.raises(ValueError):
        torsvit.run_many([OWN], jobs=0)
    with pytest.raises(ValueError):
        torsvit.run_many([OWN], command="size")
    assert len(torsvit.run_many([])) == 0
    user = torsvit.run_many([dict(OWN, command="user")])
    assert user[0].error.field == "mode"


def test_a_frame_of_tasks_and_a_frame_of_answers():
    pd = pytest.importorskip("pandas")
    frame = pd.DataFrame([dict(OWN, D1=d) for d in (18, 20, 22)], index=["a", "b", "c"])
    frame.loc["b", "InpTau"] = None          # an empty cell: not given, so no strength
    runs = torsvit.run_many(frame, jobs=2)
    assert [r.task for r in runs] == ["a", "b", "c"]
    assert runs[1].error is not None and runs[1].error.field == "InpTau"
    assert dprs(runs[2].result) == dprs(torsvit.design(**dict(OWN, D1=22)))
    answers = runs.to_pandas()
    a = answers[answers.task == "a"]
    assert list(a.Dpr1) == [s.Dpr1 for s in runs[0].result.candidates]
    assert list(a.candidate) == list(range(len(a)))
    b = answers[answers.task == "b"]
    assert len(b) == 1 and math.isnan(b.Dpr1.iloc[0]) and "InpTau" in b.error.iloc[0]
    assert set(torsvit.Spring().to_dict()) <= set(answers.columns)


# Tasks of every kind of answer for the columns' way: candidates, none
# kept, no allowable stress, refused by the rules, and values the columns
# cannot pack as they are (a whole number 0, 2.5 or past 32 bits for a
# whole number, a flag of 2, a material not in ASCII), each beside tasks
# that are plain.
def _odd_designs():
    tasks = [dict(OWN, D1=15 + i % 10, M2=900 + i % 7 * 25, Mat_Spring="65G")
             for i in range(600)]
    for at, change in {3: dict(AngleN=2000), 4: dict(rGhd=0), 5: dict(D1=-1),
                       6: dict(ScrolBarNs=0), 7: dict(ScrolBarNs=2.5),
                       8: dict(ScrolBarNs=2**40), 9: dict(UseInpTau=2),
                       10: dict(Mat_Spring="51ХФА"), 500: dict(D1=float("nan"))}.items():
        tasks[at] = dict(tasks[at], **change)
    return tasks


def _odd_verifications():
    tasks = [dict(VERIFY, N_Spire=6 + i % 5, M0=300 + i % 9 * 50) for i in range(200)]
    tasks[2] = dict(tasks[2], Dpr1=9)        # index too low
    tasks[3] = dict(tasks[3], Dpr1=-2)       # refused by the rules
    tasks[4] = dict(tasks[4], M0=1e6)        # not admissible
    tasks[5] = dict(tasks[5], Klass_Spring=0)
    return tasks


def _as_columns(np, tasks):
    names = list(tasks[0])
    return {name: np.array([t[name] for t in tasks], dtype=object if name == "Mat_Spring"
                           else None) for name in names}


@pytest.mark.parametrize("command, tasks", [("design", _odd_designs()),
                                            ("verify", _odd_verifications())])
def test_columns_give_what_the_tasks_one_by_one_give(command, tasks):
    np = pytest.importorskip("numpy")
    listed = torsvit.run_many(tasks, command, jobs=2)
    # A list of like tasks goes at once too: each answer is its own call's.
    for run, task in zip(listed, tasks):
        try:
            alone = getattr(torsvit, command)(**task)
        except torsvit.TaskError as e:
            assert (run.result, repr(run.error)) == (None, repr(e))
        else:
            assert run.error is None and run.result == alone
    columns = _as_columns(np, tasks)
    for jobs in (1, 4):
        runs = torsvit.run_many(columns, command, jobs=jobs)
        # A verification's tests are the library's of each call alone: the
        # columns of verifications go one by one, as a list of them does.
        assert (type(runs).__name__ == "ColumnRuns") == (command == "design")
        assert len(runs) == len(tasks)
        for i, (a, b) in enumerate(zip(listed, runs)):
            assert (a.task, a.command) == (b.task, b.command) == (i, command)
            assert a.to_dict() == b.to_dict(), i
            assert repr(a.error) == repr(b.error)
            if a.result is not None:
                assert a.result == b.result
        assert runs[-1].to_dict() == listed[-1].to_dict()
        assert [r.to_dict() for r in runs[3:6]] == [r.to_dict() for r in listed[3:6]]
    pd = pytest.importorskip("pandas")
    frame = pd.DataFrame(tasks, index=[f"t{i}" for i in range(len(tasks))])
    frame = frame.dropna()  # an empty cell would be a field not given
    runs = torsvit.run_many(frame, command, jobs=4)
    assert [r.task for r in runs] == list(frame.index)
    kept = [i for i, t in enumerate(tasks) if f"t{i}" in frame.index]
    expected = listed.to_pandas()
    expected = expected[expected.task.isin(kept)].reset_index(drop=True)
    expected["task"] = [f"t{i}" for i in expected.task]
    pd.testing.assert_frame_equal(runs.to_pandas(), expected)
    # Labels of a whole-number index as the list's way gives them.
    numbered = torsvit.run_many(frame.set_axis(pd.Index(list(range(10, 10 + len(frame))))),
                                command)
    assert [type(r.task) for r in numbered[:2]] == [int, int]
    json.dumps([r.to_dict() for r in numbered[:3]])


def test_answers_of_columns_stay_as_they_were_while_more_runs_follow():
    np = pytest.importorskip("numpy")
    tasks = [dict(OWN, D1=15 + i % 10) for i in range(300)]
    first = torsvit.run_many(_as_columns(np, tasks), jobs=4)
    rows = first.rows.copy()
    held = first[7].result.candidates[0]
    for d1 in (18, 24, 30):
        torsvit.run_many(_as_columns(np, [dict(t, D1=d1) for t in tasks]), jobs=4)
    assert first.rows.tobytes() == rows.tobytes()
    assert first[7].result.candidates[0] == held
    assert first[7].result.to_dict() == torsvit.run_many(tasks[7:8])[0].result.to_dict()
    # A view of the rows outlives its answers, and keeps them too.
    view = first.rows[:5]
    seen = view.tobytes()
    del first, rows, held
    torsvit.run_many(_as_columns(np, [dict(t, D1=26) for t in tasks]), jobs=4)
    assert view.tobytes() == seen
    # Other fields for as many tasks: nothing of the earlier ones' own
    # strength is left in their records.
    rules = [dict({k: v for k, v in t.items() if k not in ("UseInpTau", "InpTau")},
                  Klass_Spring=2, Typ_Spring=1) for t in tasks]
    got = torsvit.run_many(_as_columns(np, rules), jobs=4)
    assert [r.to_dict() for r in got] == [r.to_dict() for r in torsvit.run_many(rules)]


def test_columns_without_numpy_go_as_rows(monkeypatch):
    tasks = [dict(OWN, D1=15 + i) for i in range(5)]
    columns = {name: [t[name] for t in tasks] for name in tasks[0]}
    monkeypatch.setattr(torsvit._columns, "np", None)
    runs = torsvit.run_many(columns, jobs=2)
    assert type(runs) is torsvit.Runs
    assert [r.to_dict() for r in runs] == [r.to_dict() for r in torsvit.run_many(tasks)]
    with pytest.raises(ValueError, match="different lengths"):
        torsvit.run_many(dict(columns, D1=[20]))


FULL = dict(M1=100000, M2=200000, AngleN=5, D1=100, rGhd=1000, E=206000, Ro=7850,
            Clearance=0.5, ScrolBarNs=3, UseInpTau=1, InpTau=1800)
SPRING_FIELDS = [n for n, _, _ in torsvit._records.SPRING_FIELDS]


def _texts_apart(candidates):
    """The rows of candidates, their texts made to differ from row to row
    (a byte with no character among them): the columns' texts are cut
    row by row, and each distinct one decoded once."""
    at = torsvit._records.SPRING_PACK["Mat_Spring"][1]
    size = torsvit._records.SPRING_REC_SIZE
    rows = bytearray(candidates._raw)
    for i, text in enumerate([b"\x0365G", b"\x04A\x98B\x00", b"\x00", b"\x0365G"]):
        rows[i * size + at:i * size + at + 256] = text.ljust(256, b"\xee")
    return torsvit.Candidates(bytes(rows))


def test_candidates_read_as_columns_are_the_springs_fields():
    np = pytest.importorskip("numpy")
    none = torsvit.design(**dict(OWN, AngleN=2000))
    full = torsvit.design(**FULL)
    named = torsvit.design(**dict(OWN, ScrolBarNs=3.0, Mat_Spring="51ХФА"))
    swept = torsvit.run_many(_as_columns(np, [dict(OWN, D1=d) for d in (18, 20, 22)]))
    assert (len(none.candidates), len(full.candidates)) == (0, torsvit.DESIGN_ROWS)
    assert named.candidates[-1].Mat_Spring == "51ХФА"
    sets = [none.candidates, full.candidates, named.candidates, swept[1].result.candidates,
            _texts_apart(full.candidates)]
    # The springs read and the tables made before a later call: the
    # library writes its next rows over the same buffer, and a search's
    # columns must stay its own.
    springs = [[s.to_dict() for s in c] for c in sets]
    tables = [c.to_numpy() for c in sets]
    torsvit.design(**dict(FULL, D1=120))
    for candidates, table, dicts in zip(sets, tables, springs):
        assert len(table) == len(dicts) and not table.flags.writeable
        with pytest.raises(ValueError):
            table["Dpr1"][:1] = 1.0
        for name in SPRING_FIELDS:
            column = candidates.column(name)
            assert column.shape == (len(dicts),), name
            assert column.tolist() == [d[name] for d in dicts], name
            if column.dtype != object and dicts:
                assert np.shares_memory(column, table) and not column.flags.writeable
                assert table[name].tolist() == column.tolist()
    assert [s.Mat_Spring for s in sets[-1][:4]] == ["65G", "A\ufffdB\x00", "", "65G"]


def test_candidates_as_a_frame_are_their_dicts():
    pd = pytest.importorskip("pandas")
    frames = []
    for task in (FULL, dict(OWN, Mat_Spring="65G"), dict(OWN, AngleN=2000)):
        candidates = torsvit.design(**task).candidates
        frame = candidates.to_pandas()
        frames.append(frame)
        assert list(frame.columns) == SPRING_FIELDS and frame.index.name == "candidate"
        assert list(frame.index) == list(range(len(candidates)))
        if candidates:
            expected = pd.DataFrame([s.to_dict() for s in candidates])
            pd.testing.assert_frame_equal(frame, expected, check_names=False)
    # Each column of the kind a frame of run_many's answers has, kept or
    # none kept, so that the two go together.
    answers = torsvit.run_many([FULL]).to_pandas()
    for frame in frames:
        pd.testing.assert_series_equal(frame.dtypes, answers[SPRING_FIELDS].dtypes)


def test_candidates_as_columns_name_what_they_need(monkeypatch):
    candidates = torsvit.design(**OWN).candidates
    if importlib.util.find_spec("numpy") is not None:
        with pytest.raises(KeyError, match="Unused1"):
            candidates.column("Unused1")  # an area of the record, no field
        with pytest.raises(KeyError, match="dpr1"):
            candidates.column("dpr1")
    fresh = torsvit.design(**OWN).candidates
    monkeypatch.setattr(torsvit._columns, "np", None)
    for read in (fresh.to_numpy, lambda: fresh.column("Dpr1"), fresh.to_pandas):
        with pytest.raises(ImportError, match=r"needs numpy \(Debian: python3-numpy\)"):
            read()
    # The springs themselves need no numpy.
    assert [s.Dpr1 for s in fresh] == [s.Dpr1 for s in candidates]
