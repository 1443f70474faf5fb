# SPDX-License-Identifier: MIT
"""Many tasks at once: a list of tasks or a pandas frame spread over
threads, each with its own Library (a context of the native library), the
answers in the tasks' order."""

from __future__ import annotations

import ctypes
import importlib
import itertools
import math
import operator
import os
import threading
from typing import (TYPE_CHECKING, Any, Dict, Hashable, Iterable, Iterator, List, Mapping,
                    Optional, Sequence, Tuple, Union, overload)

from ._task import TaskError, TaskValueError

if TYPE_CHECKING:  # pragma: no cover - for the type checker only
    from . import DesignResult, Library, Result

_COMMANDS = ("design", "verify", "user")


class Run:
    """The answer to one task of :func:`run_many`: ``task`` its label (its
    place in the list, or its frame's index label), ``command`` the
    calculation ("design", "verify" or "user"), ``result`` the
    DesignResult or Result (None when the rules refused the task), and
    ``error`` the refusal (a TaskError) or None."""

    __slots__ = ("task", "command", "result", "error")

    def __init__(self, task: Hashable, command: str,
                 result: Union["DesignResult", "Result", None],
                 error: Optional[TaskError]) -> None:
        self.task = task
        self.command = command
        self.result = result
        self.error = error

    @property
    def ok(self) -> bool:
        """True when the task was run and found a spring."""
        return self.result is not None and self.result.ok

    def to_dict(self) -> Dict[str, Any]:
        """Plain data for ``json.dumps``: task, command, result, error."""
        return {"task": self.task, "command": self.command,
                "result": None if self.result is None else self.result.to_dict(),
                "error": None if self.error is None else str(self.error)}

    def __repr__(self) -> str:
        what = self.error if self.error is not None else self.result
        return f"Run(task={self.task!r}, command={self.command!r}, {what!r})"


class Runs(Sequence[Run]):
    """The answers of :func:`run_many`, one a task in the tasks' order: a
    read-only sequence of :class:`Run`."""

    __slots__ = ("_runs",)

    def __init__(self, runs: List[Run]) -> None:
        self._runs = runs

    def __len__(self) -> int:
        return len(self._runs)

    @overload
    def __getitem__(self, index: int) -> Run: ...

    @overload
    def __getitem__(self, index: slice) -> List[Run]: ...

    def __getitem__(self, index: Union[int, slice]) -> Union[Run, List[Run]]:
        return self._runs[index]

    def __iter__(self) -> Iterator[Run]:
        return iter(self._runs)

    def records(self) -> List[Dict[str, Any]]:
        """One flat dict a spring: task, command, code, message, error,
        candidate (its place among a design's candidates; 0 for a
        verification or user calculation), then every field of the spring.
        A task that gave no spring has one record whose spring fields are
        None: nothing is left out."""
        from . import DesignResult, Spring, _SPRING_NAMES
        empty = dict.fromkeys(_SPRING_NAMES)
        out: List[Dict[str, Any]] = []
        for run in self._runs:
            head: Dict[str, Any] = {"task": run.task, "command": run.command}
            springs: List[Optional[Spring]]
            result = run.result
            if result is None:
                err = run.error
                head.update(code=None, message=str(err), error=str(err))
                springs = [None]
            else:
                head.update(code=result.code, message=result.message, error=None)
                if isinstance(result, DesignResult):
                    springs = list(result.candidates) or [None]
                else:
                    springs = [result.spring]
            for i, spring in enumerate(springs):
                fields = empty if spring is None else spring.to_dict()
                out.append({**head, "candidate": i if spring is not None else None, **fields})
        return out

    def to_pandas(self) -> Any:
        """:meth:`records` as a pandas DataFrame (pandas must be installed)."""
        try:
            pandas = importlib.import_module("pandas")
        except ImportError:
            raise ImportError("to_pandas() needs pandas (Debian: python3-pandas)") from None
        return pandas.DataFrame.from_records(self.records())

    def __repr__(self) -> str:
        return f"Runs({len(self._runs)} tasks)"


def _is_missing(value: Any) -> bool:
    # An empty cell of a frame: None, NaN or pandas' NA / NaT.
    if value is None:
        return True
    if isinstance(value, float):
        return math.isnan(value)
    try:
        return bool(value != value)
    except (TypeError, ValueError):
        return False


def _tasks_of(tasks: Any) -> Tuple[List[Hashable], List[Mapping[str, Any]]]:
    """Labels and tasks of a list of mappings or of a pandas frame, whose
    empty cells are fields not given."""
    if hasattr(tasks, "columns") and hasattr(tasks, "to_dict"):
        labels = list(tasks.index)
        rows = tasks.to_dict("records")
        return labels, [{k: v for k, v in row.items() if not _is_missing(v)} for row in rows]
    if isinstance(tasks, Mapping):
        from ._columns import is_columns
        if is_columns(tasks):
            # Columns without numpy, or of values the columns' way does
            # not take as they are: the tasks row by row.
            names = list(tasks)
            listed_rows: List[Mapping[str, Any]] = [dict(zip(names, values))
                                                    for values in zip(*tasks.values())]
            if len({len(v) for v in tasks.values()}) != 1:
                raise ValueError("tasks: columns of different lengths")
            return list(range(len(listed_rows))), listed_rows
        raise TypeError("tasks: a list of tasks (mappings) or a pandas DataFrame, not one task")
    listed = list(tasks)
    for i, task in enumerate(listed):
        # A dict first: the abstract class's check costs a microsecond.
        if type(task) is not dict and not isinstance(task, Mapping):
            raise TypeError(f"tasks[{i}]: a task is a mapping of fields, not "
                            f"{type(task).__name__}")
    return list(range(len(listed))), listed


def _one(lib: "Library", command: str, mode: Union[int, str, None],
         task: Mapping[str, Any]) -> Tuple[str, Union["DesignResult", "Result", None],
                                           Optional[TaskError]]:
    fields = dict(task)
    command = fields.pop("command", command)
    mode = fields.pop("mode", mode)
    try:
        if command == "design":
            return command, lib._design(fields), None
        if command == "verify":
            return command, lib._verify(fields), None
        if command == "user":
            if mode is None:
                raise TaskValueError('mode: a user calculation needs its mode ("wire", '
                                     '"pitch" or "coils")', "mode", 18)
            return command, lib._user(mode, fields), None
        raise TaskValueError(f"command: {command!r} is not design, verify or user", "command",
                             18)
    except TaskError as e:
        return str(command), None, e


_MANY_COMMANDS = {"design": 0, "verify": 1, "user": 2}
# The records handed to the library in one call: enough that handing them
# over costs little beside their calculations; the next piece is packed
# while the library calculates this one.
_PIECE = 512


_NAMES_COMMAND = operator.methodcaller("__contains__", "command")
_NAMES_MODE = operator.methodcaller("__contains__", "mode")


def _command_of(task: Mapping[str, Any], command: str,
                mode: Union[int, str, None]) -> Tuple[str, Union[int, str, None]]:
    return task.get("command", command), task.get("mode", mode)


def _by_library(lib: "Library", command: str, mode: Union[int, str, None],
                listed: Sequence[Mapping[str, Any]], labels: Sequence[Hashable],
                todo: List[int], jobs: int, out: List[Optional[Run]]) -> None:
    """The tasks todo (of one command and mode) in pieces, each piece by one
    call of the library on its threads; a piece is packed while the
    library calculates the one before. A task whose record the library
    refused, or whose calculation gave table warnings, is calculated
    again alone, so that its refusal and warnings come in the library's
    words as a single call gives them: the answers are a single call's."""
    from . import (Candidates, DesignResult, Result, _Many, _mode_number, _records as _r,
                   _spring, _TASK_REFUSED)
    n = lib._n
    book = n.book()
    number = _mode_number(mode) if command == "user" and mode is not None else 0
    capacity = _r.DESIGN_ROWS if command == "design" else 1
    width = capacity * _r.SPRING_REC_SIZE
    again: List[int] = []

    size = _r.SPRING_REC_SIZE
    piece_size = min(_PIECE, len(todo))
    # Two sets of buffers, made once: the library calculates in one while
    # the next piece is packed into the other and the one before is read.
    # Two sets of buffers, made once: the library calculates in one while
    # the next piece is packed into the other and the one before is read.
    sets = [(ctypes.create_string_buffer(_r.INPUT_REC_SIZE * piece_size),
             ctypes.create_string_buffer(width * piece_size), (ctypes.c_int32 * piece_size)(),
             (ctypes.c_int32 * piece_size)()) for _ in range(2)]

    def pack(piece: List[int], inputs: Any) -> Tuple[List[int], List[List[str]]]:
        # Tasks of the same fields, as a sweep's are, all in one call.
        warned_all = book.fill_many(command, number, [listed[i] for i in piece], inputs)
        if warned_all is not None:
            return piece, [list(warned_all) for _ in piece]
        kept: List[int] = []
        unread: List[List[str]] = []
        for i in piece:
            fields = listed[i]
            if "command" in fields or "mode" in fields:
                fields = {k: v for k, v in fields.items() if k != "command" and k != "mode"}
            at = len(kept) * _r.INPUT_REC_SIZE
            try:
                warned = book.fill_quickly(command, number, fields, inputs, at)
                if warned is None:
                    warned = book.fill_by_draft(command, number, fields, lib._input)
                    ctypes.memmove(ctypes.addressof(inputs) + at, lib._input, _r.INPUT_REC_SIZE)
            except TaskError as e:
                out[i] = Run(labels[i], command, None, e)
                continue
            kept.append(i)
            unread.append(warned)
        return kept, unread

    def calculate(count: int, buffers: Tuple[Any, Any, Any, Any], codes_out: List[Any],
                  calling: threading.Event) -> None:
        inputs, rows, codes, warnings = buffers
        try:
            many = _Many(ctypes.sizeof(_Many), _MANY_COMMANDS[command], number, jobs, count,
                         capacity, ctypes.addressof(inputs), ctypes.addressof(rows), codes,
                         warnings)
            calling.set()
            codes_out.append(n.run_many(lib._ctx, ctypes.byref(many)))
        except BaseException as e:  # raised in the caller's thread
            codes_out.append(e)
        finally:
            calling.set()

    success = n.text_of(1)
    none_kept = "the design search kept no candidate"
    design = command == "design"
    new = object.__new__
    no_candidates = Candidates(b"")

    def unpack(kept: List[int], unread: List[List[str]], buffers: Tuple[Any, Any, Any, Any]) -> None:
        _, rows, codes, warnings = buffers
        # The codes and counts as lists and the rows through a view: one
        # conversion a piece, not a ctypes read a record.
        all_codes = memoryview(codes).cast("B").cast("i").tolist()
        all_warnings = memoryview(warnings).cast("B").cast("i").tolist()
        for j, i in enumerate(kept):
            code = all_codes[j]
            if code == _TASK_REFUSED or all_warnings[j] > 0:
                again.append(i)
                continue
            result: Union[DesignResult, Result]
            if design:
                # Made as _spring makes a Spring: the fields set straight,
                # which costs less than the generated __init__.
                result = new(DesignResult)
                if code > 0:
                    at = j * width
                    found = new(Candidates)
                    found._raw, found._made = rows[at:at + code * size], [None] * code
                    result.__dict__ = {"code": 0, "message": success, "candidates": found,
                                       "warnings": [], "task_warnings": unread[j]}
                else:
                    # No candidate: the one empty sequence, which nothing
                    # can change.
                    result.__dict__ = {"code": code,
                                       "message": n.text_of(code) if code else none_kept,
                                       "candidates": no_candidates, "warnings": [],
                                       "task_warnings": unread[j]}
            else:
                result = Result(code, n.text_of(code),
                                _spring(rows, j) if code == 0 else None, [], unread[j])
            run = new(Run)
            run.task, run.command, run.result, run.error = labels[i], command, result, None
            out[i] = run

    pieces = [todo[k:k + piece_size] for k in range(0, len(todo), piece_size)]
    with lib._lock:
        lib._handle()
        lib._settle()  # the context's last tests, before the call replaces them
        ready = pack(pieces[0], sets[0][0])
        behind: Optional[Tuple[List[int], List[List[str]], Tuple[Any, Any, Any, Any]]] = None
        for k in range(len(pieces)):
            kept, unread = ready
            buffers = sets[k % 2]
            answer: List[Any] = []
            # The library calculates this piece on a thread that waits for
            # it without the interpreter's lock, while this one packs the
            # next piece and reads the one before.
            calling = threading.Event()
            worker = threading.Thread(target=calculate,
                                      args=(len(kept), buffers, answer, calling))
            worker.start()
            # Until the worker is in the library: it needs the interpreter's
            # lock to get there, which packing would hold for the whole
            # piece (or the lock's switch interval, 5 ms) otherwise.
            calling.wait()
            try:
                if k + 1 < len(pieces):
                    ready = pack(pieces[k + 1], sets[(k + 1) % 2][0])
                if behind is not None:
                    unpack(*behind)
                    behind = None
            finally:
                worker.join()
            if behind is not None:
                unpack(*behind)
            if isinstance(answer[0], BaseException):
                raise answer[0]
            if answer[0] != 0:
                from . import TorsvitError
                raise TorsvitError(n.text_of(answer[0]), answer[0])
            behind = (kept, unread, buffers)
        if behind is not None:
            unpack(*behind)
    for i in again:
        done_one = _one(lib, command, mode, listed[i])
        out[i] = Run(labels[i], done_one[0], done_one[1], done_one[2])


# Libraries of finished runs, by tables folder, for the next: making one
# reads the tables.
_spare: Dict[Optional[str], List["Library"]] = {}
_spare_lock = threading.Lock()


def _take(tables: Optional[str], count: int) -> List["Library"]:
    from . import Library
    with _spare_lock:
        have = _spare.setdefault(tables, [])
        taken = [have.pop() for _ in range(min(count, len(have)))]
    return taken + [Library(tables) for _ in range(count - len(taken))]


def _give_back(tables: Optional[str], libs: Iterable["Library"]) -> None:
    with _spare_lock:
        _spare.setdefault(tables, []).extend(libs)


def _by_the_library(listed: Sequence[Mapping[str, Any]], labels: Sequence[Hashable],
                    command: str, mode: Union[int, str, None], jobs: int,
                    folder: Optional[str], out: List[Optional[Run]]) -> bool:
    """run_many by the library's own threads, where it has them: the tasks
    grouped by command and mode, each group in pieces of one call. False
    when it must go by threads of Python's (a library without the call,
    or one that reports each verification's tests, which the call does
    not keep)."""
    lib = _take(folder, 1)[0]
    try:
        n = lib._n
        if not n.has_many:
            return False
        groups: Dict[Tuple[str, Union[int, str, None]], List[int]] = {}
        if not any(map(_NAMES_COMMAND, listed)) and not any(map(_NAMES_MODE, listed)):
            # No task names its own: one group, told in two C loops.
            if command != "design" and n.has_tests:
                return False
            groups[(command, mode)] = list(range(len(listed)))
        for i, task in enumerate(listed if not groups else ()):
            key = _command_of(task, command, mode)
            if key[0] != "design" and n.has_tests:
                return False
            groups.setdefault(key, []).append(i)
        for (which, how), todo in groups.items():
            if which not in _MANY_COMMANDS or (which == "user" and how is None):
                for i in todo:  # refused by _one in the words of a single call
                    done = _one(lib, command, mode, listed[i])
                    out[i] = Run(labels[i], done[0], done[1], done[2])
                continue
            try:
                _by_library(lib, which, how, listed, labels, todo, jobs, out)
            except TaskError as e:  # a mode no user calculation has
                for i in todo:
                    out[i] = Run(labels[i], which, None, e)
        return True
    finally:
        _give_back(folder, [lib])


def run_many(tasks: Any, command: str = "design", mode: Union[int, str, None] = None, *,
             jobs: Optional[int] = None,
             tables: Union[str, "os.PathLike[str]", None] = None) -> Runs:
    """Runs many tasks on ``jobs`` threads (None: one a processor, at most 8
    and no more than there are tasks) on ``tables`` (None: the shipped
    tables), and returns a :class:`Runs`, one :class:`Run` a task in the
    tasks' order; ``to_pandas()`` makes it a frame. Each answer is the one
    its own call (design, verify, user) gives.

    The tasks go to the native library's own threads in pieces of one
    call each (torsvit_run_many), a piece packed while the library
    calculates the one before: Python's threads, which hand the
    interpreter's lock over at every call, would not run side by side.
    A native library without that call, or one that reports each
    verification's tests, runs them on Python threads with a Library each.

    ``tasks`` is a list (any iterable) of mappings of fields, or a pandas
    DataFrame whose columns are fields (an empty cell: that field not
    given; 1.0 for a whole-number field is taken). ``command`` ("design",
    "verify" or "user") and ``mode`` (of a user calculation) apply to every
    task that does not name its own under the keys "command" and "mode".
    A task the rules refuse does not stop the others: its Run holds the
    refusal in ``error``."""
    if command not in _COMMANDS:
        raise ValueError(f"command: {command!r} is not design, verify or user")
    if jobs is None:
        jobs = min(os.cpu_count() or 1, 8)
    if isinstance(jobs, bool) or not isinstance(jobs, int) or jobs < 1:
        raise ValueError(f"jobs: {jobs!r} is not a whole number of at least 1")
    from ._columns import columns_of, run_columns
    columns = columns_of(tasks)
    if columns is not None:
        # Columns (a frame, a dict of arrays) by numpy: no object a task.
        frame_labels, cols, count = columns
        lib = _take(None if tables is None else os.fspath(tables), 1)[0]
        try:
            done = run_columns(lib, frame_labels, cols, count, command, mode,
                               max(1, min(jobs, count)))
        finally:
            _give_back(None if tables is None else os.fspath(tables), [lib])
        if done is not None:
            return done
    labels, listed = _tasks_of(tasks)
    jobs = max(1, min(jobs, len(listed)))
    folder = None if tables is None else os.fspath(tables)
    out: List[Optional[Run]] = [None] * len(listed)
    if not listed:
        return Runs([])
    if columns is None and not hasattr(tasks, "columns"):
        # A list of like tasks, packed at once and kept as columns' answers
        # are, where numpy is there.
        from ._columns import run_listed
        lib = _take(folder, 1)[0]
        try:
            done = run_listed(lib, listed, command, mode, jobs)
        finally:
            _give_back(folder, [lib])
        if done is not None:
            return done
    if _by_the_library(listed, labels, command, mode, jobs, folder, out):
        return Runs([r for r in out if r is not None])
    libs = _take(folder, jobs)
    # Tasks are handed out a few at a time from one counter (next() on it
    # is atomic under the interpreter's lock): a slow task holds up no
    # other thread's.
    chunk = max(1, min(64, len(listed) // (jobs * 8)))
    starts = itertools.count(0, chunk)
    failures: List[BaseException] = []

    def work(lib: "Library") -> None:
        try:
            while True:
                start = next(starts)
                if start >= len(listed) or failures:
                    return
                for i in range(start, min(start + chunk, len(listed))):
                    done = _one(lib, command, mode, listed[i])
                    out[i] = Run(labels[i], done[0], done[1], done[2])
        except BaseException as e:  # handed to the caller's thread
            failures.append(e)

    try:
        if jobs == 1:
            work(libs[0])
        else:
            threads = [threading.Thread(target=work, args=(lib,), daemon=True) for lib in libs]
            for t in threads:
                t.start()
            for t in threads:
                t.join()
    finally:
        _give_back(folder, libs)
    if failures:
        raise failures[0]
    return Runs([r for r in out if r is not None])
