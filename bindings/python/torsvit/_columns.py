# SPDX-License-Identifier: MIT
"""Many tasks as columns (a pandas frame, or a dict of numpy arrays): the
columns packed into the library's input records by numpy in one pass, the
library run once on its threads, and the answers kept as the rows it wrote
(a numpy structured array over its buffer). No Python object is made a
task on the way in or out: a Run is made when a task is indexed, a frame
from the columns. Needs numpy; without it, or for columns this way does
not take as they are, the tasks go the way of a list."""

from __future__ import annotations

import ctypes
import importlib
import sys
import threading
from typing import (TYPE_CHECKING, Any, Callable, Dict, FrozenSet, Hashable, Iterator, List,
                    Mapping, Optional, Sequence, Tuple, Union, overload)

from . import _records as _r
from ._many import Run, Runs, _one
from ._task import TaskError

if TYPE_CHECKING:  # pragma: no cover - for the type checker only
    from numpy.typing import NDArray

    from . import Library

try:
    import numpy as np
except ImportError:  # pragma: no cover - numpy is optional
    np = None  # type: ignore[assignment]

# The formats of the record's kinds; a record string stays its 256 bytes.
_FORMATS = {"d": "<f8", "i": "<i4", "b": "u1", "s": ("u1", (256,))}
_INT32 = (-2**31, 2**31 - 1)


def _dtype(layout: List[Tuple[str, str, int]], size: int) -> Any:
    """The record as a numpy structured dtype, from the same layout table
    the package's struct is made of: the fields at their offsets, the
    areas that are no field left out, the record's whole size."""
    fields = [(n, k, o) for n, k, o in layout if not k.startswith("x")]
    return np.dtype({"names": [n for n, _, _ in fields],
                     "formats": [_FORMATS[k] for _, k, _ in fields],
                     "offsets": [o for _, _, o in fields], "itemsize": size})


INPUT_DTYPE = _dtype(_r.INPUT_LAYOUT, _r.INPUT_REC_SIZE) if np is not None else None
SPRING_DTYPE = _dtype(_r.SPRING_LAYOUT, _r.SPRING_REC_SIZE) if np is not None else None


def spring_table(raw: bytes, count: int, asked: str) -> "NDArray[np.void]":
    """count spring records of raw as a structured array over raw's own
    bytes: read-only, as bytes are. Without numpy, ImportError naming the
    call asked (no list in its place: a list's arithmetic means another
    thing, and a caller's code would change meaning with the machine)."""
    if np is None:
        raise ImportError(f"{asked} needs numpy (Debian: python3-numpy)")
    table: "NDArray[np.void]" = np.frombuffer(raw, SPRING_DTYPE, count)
    return table


def spring_column(raw: bytes, table: "NDArray[np.void]", name: str) -> "NDArray[Any]":
    """A field of the spring records of raw (table: spring_table's array
    over them): the records' own view for a number, the texts (str,
    decoded as a Spring decodes them) for a record string."""
    values: "NDArray[Any]" = table[name]
    if values.ndim == 1:
        return values
    texts: "NDArray[np.object_]" = np.empty(len(table), object)
    texts[:] = _r.texts_of(raw, _r.SPRING_PACK[name][1], len(table), _r.SPRING_REC_SIZE)
    return texts


def spring_frame(raw: bytes, table: "NDArray[np.void]") -> Any:
    """Spring records as a pandas frame: a column a field, in the
    record's order, whole numbers as int64 (as ColumnRuns' frame has
    them); the index the records' places, named candidate."""
    try:
        pandas = importlib.import_module("pandas")
    except ImportError:
        raise ImportError("to_pandas() needs pandas (Debian: python3-pandas)") from None
    out: Dict[str, Any] = {}
    for name, _, _ in _r.SPRING_FIELDS:
        values = spring_column(raw, table, name)
        out[name] = values.astype(np.int64) if values.dtype.kind in "iu" else values
    return pandas.DataFrame(out, index=pandas.RangeIndex(len(table), name="candidate"))


def columns_of(tasks: Any) -> Optional[Tuple[Any, Dict[str, Any], int]]:
    """The labels, columns (name: 1-d numpy array) and count of tasks given
    as columns with every cell given, or None when they are not columns,
    numpy is missing, or a cell is empty (a frame's empty cell is a field
    not given, which differs from row to row)."""
    if np is None:
        return None
    if hasattr(tasks, "columns") and hasattr(tasks, "to_dict"):
        if len(tasks.columns) == 0 or len(tasks) == 0 or tasks.isna().to_numpy().any():
            return None
        cols = {str(name): tasks[name].to_numpy() for name in tasks.columns}
        if len(cols) != len(tasks.columns):
            return None
        return tasks.index, cols, len(tasks)
    if not is_columns(tasks):
        return None
    cols = {str(k): np.asarray(v) for k, v in tasks.items()}
    lengths = {len(c) for c in cols.values()}
    if len(lengths) != 1 or any(c.ndim != 1 for c in cols.values()):
        raise ValueError("tasks: columns of different lengths")
    return None, cols, lengths.pop()


def is_columns(tasks: Any) -> bool:
    """A mapping of field names to columns of values (not one task)."""
    return (isinstance(tasks, Mapping) and len(tasks) > 0 and
            all(hasattr(v, "__len__") and not isinstance(v, (str, bytes))
                for v in tasks.values()))


def _whole(col: Any, low: int, high: int) -> Tuple[Any, Any]:
    """An int64 column of col's values and the rows it cannot give as
    whole numbers in [low, high] (those go one at a time)."""
    if col.dtype.kind in "iu":
        values = col.astype(np.int64, copy=False) if col.dtype.kind == "i" or \
            col.dtype.itemsize < 8 else np.clip(col, 0, _INT32[1] + 1).astype(np.int64)
        return values, (values < low) | (values > high)
    if col.dtype.kind == "f":
        with np.errstate(invalid="ignore"):
            ok = np.isfinite(col) & (col == np.floor(col)) & (col >= low) & (col <= high)
        return np.where(ok, col, 0).astype(np.int64), ~ok
    raise TypeError


def _pack(command: str, cols: Dict[str, Any], count: int) -> Optional[Tuple[Any, Any]]:
    """The records of the columns and the rows (a bool array) that go one
    at a time, whose value the quick way does not take as it is: a whole
    number 0 (a choice not made), past 32 bits or not whole, a flag past
    a byte, a text not of ASCII or too long, a truth value for a number.
    None for a column of a kind this way does not read at all (objects, a
    name no field of the record has)."""
    records = _records(count, frozenset(cols))
    odd = np.zeros(count, bool)
    for name, col in cols.items():
        known = _r.INPUT_PACK.get(name)
        if known is None:
            return None
        kind = known[0]
        k = col.dtype.kind
        try:
            if kind == "d":
                if k in "iuf":
                    records[name] = col
                elif k == "b":
                    odd[:] = True  # refused as a truth value, one at a time
                else:
                    return None
            elif kind == "i":
                if k == "b":
                    odd[:] = True
                    continue
                values, bad = _whole(col, *_INT32)
                bad |= values == 0
                records[name] = np.where(bad, 0, values)
                odd |= bad
            elif kind == "b":
                values, bad = _whole(col.astype(np.int64) if k == "b" else col, 0, 255)
                records[name] = np.where(bad, 0, values)
                odd |= bad
            else:
                if k not in "UO":
                    return None
                found, where = np.unique(col, return_inverse=True)
                table = np.zeros((len(found), 256), np.uint8)
                wrong = np.zeros(len(found), bool)
                for j, text in enumerate(found.tolist()):
                    if type(text) is not str:
                        return None
                    if not text.isascii() or len(text) > 255:
                        wrong[j] = True
                        continue
                    table[j, 0] = len(text)
                    table[j, 1:1 + len(text)] = np.frombuffer(text.encode("ascii"), np.uint8)
                records[name] = table[where]
                odd |= wrong[where]
        except TypeError:
            return None
    return records, odd


def _label_of(labels: Any, i: int) -> Hashable:
    """Task i's label: its place, or its frame's index label."""
    label: Hashable = i if labels is None else labels[i]
    # A frame's index gives numpy's scalars; its list, as the list's way
    # makes the labels, Python's own.
    if isinstance(label, np.generic):
        label = label.item()
    return label


def _texts(strings: Any) -> Any:
    """The texts of a column of record strings (rows of 256 bytes), each
    distinct one decoded once: a column holds a few materials."""
    out = np.empty(len(strings), object)
    left = np.ones(len(strings), bool)
    for _ in range(64):
        at = np.flatnonzero(left)
        if not len(at):
            return out
        first = strings[at[0]]
        same = left & (strings == first).all(axis=1)
        out[same] = _r.text_of(first.tobytes())
        left &= ~same
    for i in np.flatnonzero(left).tolist():  # many different texts
        out[i] = _r.text_of(strings[i].tobytes())
    return out


# The buffers of earlier runs, for the next: a fresh buffer's pages are
# found by the system the first time they are written, which costs more
# than the calculations that fill them. A buffer is taken again only when
# nothing holds it any more (no answers of its run, no view of it): its
# count of references is then that of one only its pool holds, as counted
# by the same call on a buffer no one else has seen.
_ROWS_POOL: List[Any] = []
# The input records, each with the fields it was last given: one given
# the same fields again holds zeros everywhere else, and its given fields
# are all written anew.
_RECORDS_POOL: List[Tuple[FrozenSet[str], Any]] = []
_KEPT = 2
_POOL_LOCK = threading.Lock()


def _refs(buffer: Any) -> int:
    return sys.getrefcount(buffer)


_UNHELD = _refs([np.empty(1)][0]) + 1 if np is not None else 0  # the list's own


def _records(count: int, names: FrozenSet[str]) -> Any:
    with _POOL_LOCK:
        for k in range(len(_RECORDS_POOL)):
            if _refs(_RECORDS_POOL[k][1]) <= _UNHELD and len(_RECORDS_POOL[k][1]) == count:
                given, buffer = _RECORDS_POOL[k]
                if given != names:
                    buffer.fill(0)
                    _RECORDS_POOL[k] = (names, buffer)
                return buffer
        made = np.zeros(count, INPUT_DTYPE)
        if len(_RECORDS_POOL) >= _KEPT:
            _RECORDS_POOL.pop(0)
        _RECORDS_POOL.append((names, made))
        return made


def _rows(count: int, capacity: int) -> Any:
    with _POOL_LOCK:
        for k in range(len(_ROWS_POOL)):
            shape = _ROWS_POOL[k].shape
            if _refs(_ROWS_POOL[k]) <= _UNHELD and shape[1] == capacity and \
                    count <= shape[0] <= 2 * count:
                return _ROWS_POOL[k][:count]
        made = np.empty((count, capacity), SPRING_DTYPE)
        if len(_ROWS_POOL) >= _KEPT:
            _ROWS_POOL.pop(0)
        _ROWS_POOL.append(made)
        return made


class ColumnRuns(Runs):
    """The answers of :func:`run_many` to tasks given as columns: the same
    read-only sequence of :class:`Run` as for a list, each Run made when
    it is first asked for, from the rows the library wrote. ``codes`` (one
    a task: a design's count of candidates, else the call's code) and
    ``rows`` (a structured array of the spring records, ``capacity`` a
    task) are those rows as numpy gives them; a task that went alone (its
    record refused, table warnings, a value the columns could not take as
    it is) has its Run kept, and code and rows of -1 and zeros."""

    __slots__ = ("_n", "_command", "_labels", "_count", "codes", "rows", "_place",
                 "_alone", "_warnings", "_made")

    def __init__(self, n: Any, command: str, labels: Any, count: int, codes: Any,
                 rows: Any, place: Any, alone: Dict[int, Run], warnings: List[str]) -> None:
        super().__init__([])
        self._n, self._command, self._labels, self._count = n, command, labels, count
        self.codes, self.rows, self._place, self._alone = codes, rows, place, alone
        self._warnings = warnings
        self._made: Dict[int, Run] = {}

    def __len__(self) -> int:
        return self._count

    def _label(self, i: int) -> Hashable:
        return _label_of(self._labels, i)

    def _run(self, i: int) -> Run:
        run = self._alone.get(i) or self._made.get(i)
        if run is not None:
            return run
        from . import Candidates, DesignResult, Result, _spring
        n = self._n
        p = int(self._place[i])
        code = int(self.codes[p])
        raw = self.rows[p]
        result: Union[DesignResult, Result]
        if self._command == "design":
            found = Candidates(raw[:max(code, 0)].tobytes()) if code > 0 else Candidates(b"")
            message = n.text_of(code) if code != 0 else "the design search kept no candidate"
            result = DesignResult(0 if code > 0 else code, message, found, [],
                                  list(self._warnings))
        else:
            result = Result(code, n.text_of(code),
                            _spring(raw[:1].tobytes(), 0) if code == 0 else None, [],
                            list(self._warnings))
        run = self._made[i] = Run(self._label(i), self._command, result, None)
        return run

    @overload
    def __getitem__(self, index: int) -> Run: ...

    @overload
    def __getitem__(self, index: slice) -> List[Run]: ...

    def __getitem__(self, index: Union[int, slice]) -> Union[Run, List[Run]]:
        if isinstance(index, slice):
            return [self._run(i) for i in range(*index.indices(self._count))]
        i = index + self._count if index < 0 else index
        if not 0 <= i < self._count:
            raise IndexError("run index out of range")
        return self._run(i)

    def __iter__(self) -> Iterator[Run]:
        return (self._run(i) for i in range(self._count))

    def records(self) -> List[Dict[str, Any]]:
        self._runs = list(self)
        try:
            return super().records()
        finally:
            self._runs = []

    def to_pandas(self) -> Any:
        """The answers as a pandas DataFrame, the same as :meth:`records`
        gives, made from the rows' columns: one line a spring (a task that
        gave none has one line whose spring fields are empty)."""
        try:
            pandas = importlib.import_module("pandas")
        except ImportError:
            raise ImportError("to_pandas() needs pandas (Debian: python3-pandas)") from None
        from . import DesignResult, _SPRING_NAMES
        n = self._n
        count = self._count
        place = self._place
        codes = self.codes[place]
        design = self._command == "design"
        springs = np.where(codes > 0, codes, 0) if design else (codes == 0).astype(np.int64)
        head_codes = np.where(codes > 0, 0, codes) if design else codes.copy()
        lines = np.maximum(springs, 1)
        errors: List[Optional[str]] = [None] * count
        alone_rows: Dict[int, List[bytes]] = {}
        for i, run in self._alone.items():
            res = run.result
            if res is None:
                lines[i], springs[i] = 1, 0
                errors[i] = str(run.error)
                continue
            raws = ([s.raw for s in res.candidates] if isinstance(res, DesignResult)
                    else [res.spring.raw] if res.spring is not None else [])
            alone_rows[i] = raws
            springs[i], lines[i], head_codes[i] = len(raws), max(len(raws), 1), res.code
        total = int(lines.sum())
        task_of = np.repeat(np.arange(count), lines)
        starts = np.cumsum(lines) - lines
        candidate = np.arange(total) - starts[task_of]
        has = candidate < springs[task_of]
        take = has.copy()
        for i in alone_rows:
            take[starts[i]:starts[i] + lines[i]] = False
        # Each field read straight from the rows the library wrote, at the
        # places of the springs; those of tasks that went alone from their
        # own records.
        rows_flat = self.rows.reshape(-1)
        source = place[task_of[take]] * self.rows.shape[1] + candidate[take]
        alone_at = np.array([starts[i] + c for i, raws in alone_rows.items()
                             for c in range(len(raws))], np.int64)
        alone_recs = np.frombuffer(b"".join(r for raws in alone_rows.values() for r in raws),
                                   SPRING_DTYPE)
        texts = {int(c): n.text_of(int(c)) for c in np.unique(head_codes)}
        if design:
            texts[0] = n.text_of(0)
        message = np.array(errors, object)
        refused = np.array([e is not None for e in errors], bool)
        for c, text in texts.items():
            message[(head_codes == c) & ~refused] = text
        if design:
            none_kept = (springs == 0) & (head_codes == 0) & ~refused
            message[none_kept] = "the design search kept no candidate"
        labels = np.arange(count) if self._labels is None else np.asarray(self._labels)
        out: Dict[str, Any] = {
            "task": labels[task_of], "command": np.full(total, self._command, object),
            "code": head_codes[task_of].astype(np.int64),
            "message": message[task_of],
            "error": np.array(errors, object)[task_of],
            "candidate": candidate}
        # An empty cell where a task gave no code or no spring, as a frame
        # of records has it.
        if refused.any():
            out["code"] = out["code"].astype(object)
            out["code"][refused[task_of]] = None
        whole = not has.all()
        if whole:
            out["candidate"] = candidate.astype(object)
            out["candidate"][~has] = None
        for name in _SPRING_NAMES:
            field = rows_flat[name]
            col = np.zeros((total,) + field.shape[1:], field.dtype)
            col[take] = field[source]
            if len(alone_at):
                col[alone_at] = alone_recs[name]
            if col.ndim == 2:  # a record string: its text
                col = _texts(col)
                if whole:
                    col[~has] = None
            elif whole:
                col = np.where(has, col, np.nan)
            elif col.dtype.kind in "iu":
                col = col.astype(np.int64)
            out[name] = col
        frame = pandas.DataFrame(out)
        frame["code"] = frame["code"].infer_objects()
        frame["candidate"] = frame["candidate"].infer_objects()
        return frame

    def __repr__(self) -> str:
        return f"Runs({self._count} tasks)"


def run_columns(lib: "Library", labels: Any, cols: Dict[str, Any], count: int, command: str,
                mode: Union[int, str, None], jobs: int) -> Optional[ColumnRuns]:
    """run_many for columns, or None when they must go as a list: no
    torsvit_run_many, a library that reports the tests of each
    verification, a user calculation of no mode, a column this way does
    not read."""
    from . import _mode_number
    n = lib._n
    if not n.has_many or (command != "design" and n.has_tests) or "command" in cols \
            or "mode" in cols or (command == "user" and mode is None):
        return None
    number = _mode_number(mode) if command == "user" and mode is not None else 0
    packed = _pack(command, cols, count)
    if packed is None:
        return None
    records, odd = packed
    book = n.book()
    # The draft's warnings depend on which fields are given alone: those
    # of the first task the draft takes stand for every task.
    key = (command, number, frozenset(cols))
    warnings = book._unread.get(key)
    if warnings is None:
        for i in range(min(count, 8)):
            try:
                with lib._lock:
                    lib._handle()
                    warnings = book.fill_by_draft(command, number,
                                                  {k: c[i] for k, c in cols.items()},
                                                  lib._input)
                break
            except Exception:  # refused: the next task may say it
                continue
        if warnings is None:
            return None
    return _run_records(lib, labels, records, odd, warnings, command, mode, number, jobs,
                        lambda i: {k: c[i] for k, c in cols.items()})


def run_listed(lib: "Library", listed: Sequence[Mapping[str, Any]], command: str,
               mode: Union[int, str, None], jobs: int) -> Optional[ColumnRuns]:
    """run_many for a list of tasks of the same fields and of values each
    field takes as it is, packed by the package's one struct call into one
    buffer and kept as columns' answers are; None when numpy is missing or
    the tasks must go piece by piece (fields that differ, a task that
    names its command or mode, values of other types, no torsvit_run_many,
    a library that reports each verification's tests)."""
    from . import _mode_number
    n = lib._n
    if np is None or not n.has_many or (command != "design" and n.has_tests) or \
            (command == "user" and mode is None) or not listed:
        return None
    first = listed[0]
    if "command" in first or "mode" in first:
        return None
    number = _mode_number(mode) if command == "user" and mode is not None else 0
    book = n.book()
    records = _records(len(listed), frozenset(first))
    # Every byte of every record is written by the one struct call.
    warnings = book.fill_many(command, number, listed, records)
    if warnings is None and (command, number, frozenset(first)) not in book._unread:
        # Fields the draft has not seen together: the first task shows it.
        try:
            with lib._lock:
                lib._handle()
                book.fill_by_draft(command, number, first, lib._input)
        except TaskError:
            return None
        warnings = book.fill_many(command, number, listed, records)
    if warnings is None:
        return None
    return _run_records(lib, None, records, np.zeros(len(listed), bool), warnings, command,
                        mode, number, jobs, lambda i: listed[i])


def _run_records(lib: "Library", labels: Any, records: Any, odd: Any, warnings: List[str],
                 command: str, mode: Union[int, str, None], number: int, jobs: int,
                 task_at: Callable[[int], Mapping[str, Any]]) -> ColumnRuns:
    """The records but those odd by one torsvit_run_many; the odd ones,
    what the library refused and what gave table warnings one by one
    (task_at: the task of a place), for the words of a single call."""
    from . import _Many, _TASK_REFUSED
    from ._many import _MANY_COMMANDS
    n = lib._n
    count = len(records)
    capacity = _r.DESIGN_ROWS if command == "design" else 1
    if odd.any():
        keep = np.flatnonzero(~odd)
        records = records[keep]
        place = np.full(count, -1, np.int64)
        place[keep] = np.arange(len(keep))
    else:
        place = np.arange(count)
    sent = len(records)
    rows = _rows(max(sent, 1), capacity)
    codes = np.full(max(sent, 1), -1, np.int32)
    warned = np.zeros(max(sent, 1), np.int32)
    if sent:
        i32 = ctypes.POINTER(ctypes.c_int32)
        many = _Many(ctypes.sizeof(_Many), _MANY_COMMANDS[command], number, jobs, sent,
                     capacity, records.ctypes.data, rows.ctypes.data, codes.ctypes.data_as(i32),
                     warned.ctypes.data_as(i32))
        with lib._lock:
            lib._handle()
            lib._settle()
            code = n.run_many(lib._ctx, ctypes.byref(many))
        if code != 0:
            from . import TorsvitError
            raise TorsvitError(n.text_of(code), code)
    # What the library refused, or calculated with table warnings, and
    # what was not sent, goes alone, for the words and warnings of a
    # single call.
    again = np.flatnonzero(odd | (place >= 0) &
                           ((codes[np.maximum(place, 0)] == _TASK_REFUSED) |
                            (warned[np.maximum(place, 0)] > 0)))
    alone: Dict[int, Run] = {}
    for i in again.tolist():
        done = _one(lib, command, mode, task_at(i))
        alone[i] = Run(_label_of(labels, i), done[0], done[1], done[2])
    return ColumnRuns(n, command, labels, count, codes, rows, np.maximum(place, 0), alone,
                      warnings)
