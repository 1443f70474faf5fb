# SPDX-License-Identifier: MIT
"""A task handed to the native library's rule book: its fields described by
the library (torsvit_field_at), each value set on a task draft of the
library (torsvit_task_set_*) and the draft finished into the input record.
Every rule, its refusal and its words are the library's, the same the
torsvit command, its batch and its web server give; this module only maps
Python's values onto the library's calls."""

from __future__ import annotations

import ctypes
import dataclasses
import itertools
import json
import numbers
import operator
import struct
from struct import error as struct_error
from typing import (Any, Callable, Dict, FrozenSet, List, Mapping, Optional, Sequence, Tuple,
                    cast)

NUMBER, WHOLE, FLAG, TEXT = 0, 1, 2, 3
_KIND_NAMES = ("number", "whole", "flag", "text")

# The calculations as the library's TORSVIT_CALC_* bits.
CALCS = {"design": 1, "verify": 2, "user wire": 4, "user pitch": 8, "user coils": 16}
MODES = {"wire": 0, "pitch": 1, "coils": 2}
_STRENGTH = {0: None, 1: "rules", 2: "own"}

# The library's TORSVIT_TASK_* reasons that say a value is of the wrong
# kind (or a name no field has): TypeError; the others are ValueError.
_TYPE_REASONS = frozenset((1, 2, 7, 11))
_NOT_READ = 19
_INT64 = (-2**63, 2**63 - 1)
# The types a number field, and a whole-number or 0/1 field, take as they
# are on the quick way.
_PLAIN_NUMBERS = frozenset((float, int))
_WHOLE_NUMBERS = {int}

# The library's unit texts as pint spells them; a field with no unit, or
# counted in coils or cycles, takes a pure number.
_PINT_UNITS = {"mm": "mm", "N": "N", "N·mm": "N * mm", "°": "degree",
               "N/mm²": "N / mm ** 2", "kg/m³": "kg / m ** 3", "°C": "degC", "Hz": "Hz"}


def _whole_float(value: float) -> Optional[int]:
    """A float that is a whole number (3.0) as that int, else None."""
    if value.is_integer() and _INT64[0] <= value <= _INT64[1]:
        return int(value)
    return None


class _Message(ctypes.Structure):
    _fields_ = [("Size", ctypes.c_int32), ("Reason", ctypes.c_int32),
                ("Field", ctypes.c_char_p), ("Text", ctypes.c_char_p)]


class _FieldInfo(ctypes.Structure):
    _fields_ = [("Size", ctypes.c_int32), ("Kind", ctypes.c_int32),
                ("Name", ctypes.c_char_p), ("Unit", ctypes.c_char_p),
                ("Meaning", ctypes.c_char_p), ("Explanation", ctypes.c_char_p),
                ("Low", ctypes.c_double), ("High", ctypes.c_double),
                ("Offset", ctypes.c_int32), ("ReadBy", ctypes.c_int32),
                ("RequiredBy", ctypes.c_int32), ("Strength", ctypes.c_int32),
                ("ChoiceCount", ctypes.c_int32), ("Reserved", ctypes.c_int32)]


class _QuantityInfo(ctypes.Structure):
    _fields_ = [("Size", ctypes.c_int32), ("Reserved", ctypes.c_int32),
                ("Kind", ctypes.c_char_p), ("Si", ctypes.c_char_p), ("Us", ctypes.c_char_p),
                ("UsInSi", ctypes.c_double)]


def bind(lib: ctypes.CDLL, into: Any) -> None:
    """The rule book's calls of the native library, as attributes of into."""
    p, i, s, d = ctypes.c_void_p, ctypes.c_int, ctypes.c_char_p, ctypes.c_double
    m = ctypes.POINTER(_Message)
    for name, res, args in (
            ("torsvit_task_new", i, [s, i, ctypes.POINTER(p)]), ("torsvit_task_free", None, [p]),
            ("torsvit_task_set_number", i, [p, s, d]),
            ("torsvit_task_set_whole", i, [p, s, ctypes.c_int64]),
            ("torsvit_task_set_text", i, [p, s, s]), ("torsvit_task_finish", i, [p, p]),
            ("torsvit_task_refusal", i, [p, m]), ("torsvit_task_warning_count", i, [p]),
            ("torsvit_task_warning_at", i, [p, i, m]), ("torsvit_task_note_count", i, [p]),
            ("torsvit_task_note_at", i, [p, i, m]),
            ("torsvit_check_input", i, [p, p, s, i]), ("torsvit_context_refusal", i, [p, m]),
            ("torsvit_field_count", i, []),
            ("torsvit_field_at", i, [i, ctypes.POINTER(_FieldInfo)]),
            ("torsvit_field_find", i, [s]), ("torsvit_field_choice", s, [i, i]),
            ("torsvit_field_unread", s, [i, i]), ("torsvit_required_input", i, [i, i, i]),
            ("torsvit_quantity_at", i, [i, ctypes.POINTER(_QuantityInfo)])):
        fn = getattr(lib, name)
        fn.restype, fn.argtypes = res, args
        setattr(into, name[len("torsvit_"):], fn)


# ---- the fields --------------------------------------------------------------

@dataclasses.dataclass(frozen=True)
class Field:
    """One field of a task as the library describes it: ``kind`` "number",
    "whole" (a 32-bit whole number; ``low``..``high`` its choices when
    low <= high), "flag" (0 or 1) or "text" (Windows-1251, at most 255
    bytes); ``unit``, ``meaning`` and ``explanation``; the calculations that
    read it and those that need it ("design", "verify", "user wire", "user
    pitch", "user coils"); ``strength`` "rules" (Klass_Spring, Typ_Spring:
    needed when UseInpTau is 0) or "own" (InpTau: needed when it is 1);
    ``choices`` the texts it takes (empty: any); ``record`` False for an
    engineering key of the EN 13906-3 check (give those to standard())."""
    name: str
    kind: str
    unit: str
    meaning: str
    explanation: str
    low: float
    high: float
    read_by: Tuple[str, ...]
    required_by: Tuple[str, ...]
    strength: Optional[str]
    choices: Tuple[str, ...]
    record: bool

    def line(self) -> str:
        """The field in one line of a docstring: name, meaning, unit."""
        return f"{self.name}: {self.meaning}" + (f" [{self.unit}]" if self.unit else "")


def _calcs(bits: int) -> Tuple[str, ...]:
    return tuple(name for name, bit in CALCS.items() if bits & bit)


def read_fields(n: Any) -> Tuple[Field, ...]:
    out = []
    for i in range(n.field_count()):
        f = _FieldInfo()
        f.Size = ctypes.sizeof(_FieldInfo)
        if n.field_at(i, ctypes.byref(f)) != 0:
            raise RuntimeError(f"the library describes no field {i}")
        choices = tuple(n.field_choice(i, c).decode() for c in range(f.ChoiceCount))
        out.append(Field(f.Name.decode(), _KIND_NAMES[f.Kind], f.Unit.decode(),
                         f.Meaning.decode(), f.Explanation.decode(), f.Low, f.High,
                         _calcs(f.ReadBy), _calcs(f.RequiredBy), _STRENGTH.get(f.Strength),
                         choices, f.Offset >= 0))
    return tuple(out)


@dataclasses.dataclass(frozen=True)
class Quantity:
    """One kind of quantity of the library's table of units: ``si`` the
    record's unit (a field's ``unit`` names it), ``us`` the inch-pound one,
    ``us_in_si`` how many record units one ``us`` is (exact: 25.4 for the
    inch). Every number of a task and a spring is in ``si``."""
    kind: str
    si: str
    us: str
    us_in_si: float


def read_quantities(n: Any) -> Tuple[Quantity, ...]:
    out: List[Quantity] = []
    q = _QuantityInfo()
    q.Size = ctypes.sizeof(_QuantityInfo)
    while n.quantity_at(len(out), ctypes.byref(q)) == 0:
        out.append(Quantity(q.Kind.decode(), q.Si.decode(), q.Us.decode(), q.UsInSi))
    return tuple(out)


# ---- refusals ----------------------------------------------------------------

class TaskError(Exception):
    """A task the library's rule book refuses, before anything is computed:
    ``field`` the field it names ("" for none), ``reason`` the library's
    TORSVIT_TASK_* number, the message its whole sentence (the torsvit
    command's words). Raised as TaskValueError (a ValueError) or, for a
    value of the wrong kind or an unknown field, TaskTypeError (a
    TypeError)."""

    def __init__(self, message: str, field: str = "", reason: int = 0) -> None:
        super().__init__(message)
        self.field = field
        self.reason = reason

    def __reduce__(self) -> Tuple[Any, Tuple[str, str, int]]:
        # Through pickle (multiprocessing) with its field and reason.
        return type(self), (str(self), self.field, self.reason)


class TaskValueError(TaskError, ValueError):
    """A value the rules refuse, or a required input left out."""


class TaskTypeError(TaskError, TypeError):
    """A value of the wrong kind for its field, or a field no task has."""


def _refused(text: str, field: str, reason: int) -> TaskError:
    kind = TaskTypeError if reason in _TYPE_REASONS else TaskValueError
    return kind(text, field, reason)


def _message(get: Any, handle: Any, *index: int) -> _Message:
    out = _Message()
    out.Size = ctypes.sizeof(_Message)
    get(handle, *index, ctypes.byref(out))
    return out


def refusal_of(get: Any, handle: Any) -> TaskError:
    m = _message(get, handle)
    return _refused(m.Text.decode(), m.Field.decode(), m.Reason)


# What a value of no kind the library takes is, in the words the command's
# task files use for a JSON value ("not a number but a text ("20")"):
# Python's texts, truth values, None and containers are JSON's.
def _shown(value: Any) -> str:
    if isinstance(value, str):
        return "a text (" + json.dumps(value, ensure_ascii=False) + ")"
    if isinstance(value, bool):
        return "true" if value else "false"
    if value is None:
        return "null"
    if isinstance(value, Mapping):
        return "an object"
    if isinstance(value, (list, tuple)):
        return "a list"
    return repr(value)


_WRONG_KIND = {NUMBER: "{name}: not a number but {shown}",
               WHOLE: "{name}: not a whole number but {shown}",
               FLAG: "{name}: must be 0 or 1 (or false or true), not {shown}",
               TEXT: "{name}: not a text but {shown}"}
_WRONG_REASON = {NUMBER: 2, WHOLE: 7, FLAG: 10, TEXT: 11}


# ---- a task ------------------------------------------------------------------

class _Plan:
    """The quick way for the fields of a task given in one order: the
    draft's warnings for them (they depend on which fields are given, not
    on their values) and each field's slot in the record's struct; for
    values of types each field takes as they are (a float or an int for a
    number, an int for a whole number or a flag), the fields read in the record's order (getter) and packed by a struct
    of their own over the whole record, every other byte zero; choices:
    the places among those values of the whole numbers whose 0 is no
    choice made."""

    __slots__ = ("warnings", "slots", "getter", "packer", "choices", "kinds", "_many")

    def __init__(self, warnings: List[str], slots: Tuple[Tuple[int, str], ...],
                 names: Tuple[str, ...]) -> None:
        from . import _records
        self.warnings = warnings
        self.slots = slots
        given = set(names)
        fmt, at = ["<"], 0
        order: List[str] = []
        choices: List[int] = []
        kinds: List[str] = []
        for name, kind, offset in _records.INPUT_FIELDS:
            if name not in given:
                continue
            if offset > at:
                fmt.append(f"{offset - at}x")
            if kind == "i":
                choices.append(len(order))
            one = _records.INPUT_PACK[name][2]
            order.append(name)
            kinds.append(kind)
            fmt.append(one.format[1:])
            at = offset + one.size
        if at < _records.INPUT_REC_SIZE:
            fmt.append(f"{_records.INPUT_REC_SIZE - at}x")
        self.packer = struct.Struct("".join(fmt))
        self.getter: Callable[[Mapping[str, Any]], Tuple[Any, ...]]
        if len(order) == 1:
            only = order[0]
            self.getter = lambda task: (task[only],)
        else:
            self.getter = cast(Callable[[Mapping[str, Any]], Tuple[Any, ...]],
                               operator.itemgetter(*order))
        self.choices = tuple(choices)
        self.kinds = tuple(kinds)
        self._many: Dict[int, struct.Struct] = {}

    def many(self, count: int) -> struct.Struct:
        """A struct of count records one after the other, each as packer."""
        made = self._many.get(count)
        if made is None:
            if len(self._many) >= 4:
                self._many.clear()
            made = self._many[count] = struct.Struct("<" + self.packer.format[1:] * count)
        return made


class Book:
    """The fields of the loaded library and the way each Python value goes
    to its draft."""

    def __init__(self, n: Any) -> None:
        self.n = n
        self.fields = read_fields(n)
        self.quantities = read_quantities(n)
        self.by_name: Dict[str, Field] = {f.name: f for f in self.fields}
        # name: (its bytes for the calls, kind) of the record's fields.
        self._record = {f.name: (f.name.encode(), _KIND_NAMES.index(f.kind))
                        for f in self.fields if f.record}
        self._commands = {c: c.encode() for c in ("design", "verify", "user")}
        # For the quick way: each record field's place in the record's one
        # struct and whether a value of a Python type goes there as it is.
        from . import _records
        self._struct = _records.INPUT_STRUCT
        self._zero = tuple(_records.record_string("") if k == "s" else (0.0 if k == "d" else 0)
                           for _, k, _ in _records.INPUT_FIELDS)
        self._slot = {name: (i, kind) for i, (name, kind, _) in enumerate(_records.INPUT_FIELDS)}
        self._unread: Dict[Tuple[str, int, FrozenSet[str]], List[str]] = {}
        # The quick way's plan for the fields of a task in the order given:
        # the draft's warnings and each field's slot in the record.
        self._plans: Dict[Tuple[str, int, Tuple[str, ...]], _Plan] = {}
        # The plans by command, mode, the fields and their values' types,
        # for types each field takes as they are (see fill_quickly).
        self._straight: Dict[Tuple[Any, ...], _Plan] = {}

    def _set(self, draft: int, name: str, value: Any) -> int:
        n = self.n
        known = self._record.get(name)
        if known is None:
            field = self.by_name.get(name)
            if field is not None:
                raise TaskTypeError(f"{name}: an engineering key of the EN 13906-3 check, not a "
                                    f"field of the input record; give it to standard()", name, 1)
            # The library's own refusal of a name it has no field of, with
            # its "did you mean".
            return int(n.task_set_number(draft, name.encode("utf-8", "surrogatepass"), 0.0))
        key, kind = known
        t = type(value)
        if t is not float and t is not int and t is not str and t is not bool:
            value = self.plain(name, value)
            t = type(value)
        if t is float:
            if kind == WHOLE or kind == FLAG:
                whole = _whole_float(value)
                if whole is not None:
                    return int(n.task_set_whole(draft, key, whole))
            return int(n.task_set_number(draft, key, value))
        if t is int:
            if _INT64[0] <= value <= _INT64[1]:
                return int(n.task_set_whole(draft, key, value))
            return int(n.task_set_number(draft, key, float(value)))
        if t is str and kind == TEXT:
            return int(n.task_set_text(draft, key, value.encode("utf-8", "surrogatepass")))
        if t is bool and kind == FLAG:
            return int(n.task_set_whole(draft, key, int(value)))
        raise _refused(_WRONG_KIND[kind].format(name=name, shown=_shown(value)), name,
                       _WRONG_REASON[kind])

    def plain(self, name: str, value: Any) -> Any:
        """A value of another type as Python's own: a pint quantity as its
        magnitude in the field's unit (the library's field table names
        it), a numpy or other integral number as an int, a numpy truth
        value as a bool, any other real number (numpy's, Decimal,
        Fraction) as a float, a subclass of str as a str. Anything else
        is returned as it is, for the refusal of its kind."""
        if hasattr(value, "m_as") and hasattr(value, "units"):
            field = self.by_name.get(name)
            unit = field.unit if field is not None else ""
            try:
                magnitude = value.m_as(_PINT_UNITS.get(unit, "dimensionless"))
            except Exception as e:  # pint's DimensionalityError, an unknown unit
                raise TaskTypeError(f"{name}: a quantity in {value.units} is not in "
                                    f"{unit or 'a pure number'} ({e})", name,
                                    _WRONG_REASON[NUMBER]) from None
            return self.plain(name, magnitude) if type(magnitude) not in (int, float) \
                else magnitude
        if isinstance(value, (bool, bytes)) or value is None:
            return value
        if isinstance(value, str):
            return str(value)
        dtype = getattr(value, "dtype", None)
        if dtype is not None and getattr(dtype, "kind", "") == "b":
            return bool(value)
        try:
            return operator.index(value)
        except TypeError:
            pass
        if isinstance(value, numbers.Real):
            return float(value)
        return value

    def fill(self, command: str, mode: int, task: Mapping[str, Any],
             record: Any) -> Tuple[List[str], List[str]]:
        """The task's record written into record (a ctypes buffer), or the
        library's refusal raised; the warnings (inputs given that the
        calculation does not read) and notes of the draft."""
        n = self.n
        draft = ctypes.c_void_p()
        code = n.task_new(self._commands[command], mode, ctypes.byref(draft))
        if code != 0:
            raise MemoryError("the library could not make a task draft")
        d = draft.value
        try:
            for name, value in task.items():
                if self._set(cast(int, d), name, value) != 0:
                    raise refusal_of(n.task_refusal, d)
            if n.task_finish(d, record) != 0:
                raise refusal_of(n.task_refusal, d)
            warnings = [_message(n.task_warning_at, d, i).Text.decode()
                        for i in range(n.task_warning_count(d))]
            notes = [_message(n.task_note_at, d, i).Text.decode()
                     for i in range(n.task_note_count(d))]
            return warnings, notes
        finally:
            n.task_free(d)

    def fill_quickly(self, command: str, mode: int, task: Mapping[str, Any],
                     record: Any, offset: int = 0) -> Optional[List[str]]:
        """The quick way to the record, for a task of plain values whose
        fields the library's draft has seen before: packed by struct, its
        warnings those the draft gave for the same fields (they depend on
        which fields are given, not on their values). None when the task
        must go the draft's way. The calculation's own record check then
        judges it; whatever that refuses goes the draft's way again, so
        that the refusal is the draft's, in its words. A value goes
        quickly only where the draft and the record check judge it alike:
        a float or an int (not a truth value, not a whole-number 0, which
        a record takes for a choice not made), an ASCII text that fits."""
        # The fields and the types of their values in one key: a task
        # like one packed straight before is found by one lookup.
        plan = self._straight.get((command, mode, *task, *map(type, task.values())))
        if plan is not None:
            # Types each field takes as they are: the values in the
            # record's order by one call, packed by one more.
            values = plan.getter(task)
            for at in plan.choices:
                if values[at] == 0:
                    return None
            try:
                plan.packer.pack_into(record, offset, *values)
            except (struct_error, OverflowError):
                return None  # a whole number past 32 bits, a flag past a byte
            return list(plan.warnings)  # the caller's own: the kept list stays
        key = (command, mode, tuple(task))
        plan = self._plans.get(key)
        if plan is None:
            plan = self._plan(command, mode, task, key)
            if plan is None:
                return None
        types = tuple(map(type, task.values()))
        warnings = self._fill_each(plan, task, types, record, offset)
        if warnings is not None and all(t is int or (t is float and kind == "d")
                                        for (_, kind), t in zip(plan.slots, types)):
            if len(self._straight) >= 256:
                self._straight.clear()
            self._straight[(command, mode, *task, *types)] = plan
        return warnings

    def fill_many(self, command: str, mode: int, tasks: Sequence[Mapping[str, Any]],
                  records: Any) -> Optional[List[str]]:
        """fill_quickly for tasks of the same fields, one record after the
        other from the start of records, in one struct call: the warnings
        each task has, or None when they must go one at a time (fields
        that differ, a value of a type its field does not take as it is,
        a whole number 0). Each field's values are judged together."""
        first = tasks[0]
        key = (command, mode, tuple(first))
        plan = self._plans.get(key)
        if plan is None:
            plan = self._plan(command, mode, first, key)
            if plan is None:
                return None
        width = len(plan.kinds)
        if any(len(task) != width for task in tasks):
            return None
        try:
            # A task without one of the fields raises; with the same count
            # of fields it then has exactly these.
            values = list(itertools.chain.from_iterable(map(plan.getter, tasks)))
        except (KeyError, TypeError):
            return None
        for at, kind in enumerate(plan.kinds):
            column = values[at::width]
            types = set(map(type, column))
            if kind == "d":
                if not types <= _PLAIN_NUMBERS:
                    return None
            elif types != _WHOLE_NUMBERS or (kind == "i" and 0 in column):
                return None
        try:
            plan.many(len(tasks)).pack_into(records, 0, *values)
        except (struct_error, OverflowError):
            return None
        return plan.warnings

    def _fill_each(self, plan: "_Plan", task: Mapping[str, Any], types: Tuple[type, ...],
                   record: Any, offset: int) -> Optional[List[str]]:
        """fill_quickly value by value, for a task of fields or types not
        seen together before, or of values that need a change on the way:
        a float for a whole number, a text."""
        values = list(self._zero)
        for (index, kind), value in zip(plan.slots, task.values()):
            t = type(value)
            if kind == "d" and (t is float or t is int):
                values[index] = value  # most fields of most tasks
                continue
            if t is float and kind != "d" and kind != "s":
                # 1.0 for a whole number or a 0/1 field, as a frame's row
                # holds it; the draft takes it so too.
                whole = _whole_float(value)
                if whole is None:
                    return None
                value, t = whole, int
            if kind == "d":
                if t is not float and t is not int:
                    return None
            elif kind == "s":
                if t is not str or not value.isascii() or len(value) > 255:
                    return None
                value = bytes((len(value),)) + value.encode("ascii")
            elif t is not int or (value == 0 and kind == "i"):
                return None
            values[index] = value
        try:
            self._struct.pack_into(record, offset, *values)
        except (struct_error, OverflowError):
            return None  # a whole number past 32 bits, a flag past a byte
        return list(plan.warnings)

    def _plan(self, command: str, mode: int, task: Mapping[str, Any],
              key: Tuple[str, int, Tuple[str, ...]]) -> Optional["_Plan"]:
        """The quick way's plan for a task whose fields the draft has seen
        (in any order), kept for the next task of the same fields in the
        same order; None for fields the draft has not seen together."""
        warnings = self._unread.get((command, mode, frozenset(task)))
        if warnings is None:
            return None
        slots = []
        for name in task:
            at = self._slot.get(name)
            if at is None:
                return None
            slots.append(at)
        if len(self._plans) >= 256:
            self._plans.clear()
        plan = self._plans[key] = _Plan(warnings, tuple(slots), tuple(task))
        return plan

    def forget(self) -> None:
        """The fields seen forgotten: the next task of any fields goes the
        draft's way (the benchmark's first sight of a task)."""
        self._unread.clear()
        self._plans.clear()
        self._straight.clear()

    def fill_by_draft(self, command: str, mode: int, task: Mapping[str, Any],
                      record: Any) -> List[str]:
        """fill, and its warnings kept for the quick way."""
        warnings, _ = self.fill(command, mode, task, record)
        if len(self._unread) >= 256:
            self._unread.clear()
        self._unread[(command, mode, frozenset(task))] = warnings
        return warnings

    def check_keys(self, values: Mapping[str, Any]) -> None:
        """Engineering keys of the EN 13906-3 check (Leg1, Rm, ...), each
        by the library's rule for it, or its refusal raised."""
        n = self.n
        draft = ctypes.c_void_p()
        if n.task_new(b"verify", 0, ctypes.byref(draft)) != 0:
            raise MemoryError("the library could not make a task draft")
        try:
            for name, value in values.items():
                if self._set_key(cast(int, draft.value), name, value) != 0:
                    raise refusal_of(n.task_refusal, draft.value)
        finally:
            n.task_free(draft.value)

    def _set_key(self, draft: int, name: str, value: Any) -> int:
        n, key = self.n, name.encode()
        t = type(value)
        if t is not float and t is not int:
            value = self.plain(name, value)
            t = type(value)
        if t is float or (t is not bool and isinstance(value, float)):
            return int(n.task_set_number(draft, key, float(value)))
        if t is int or (t is not bool and isinstance(value, int)):
            if _INT64[0] <= value <= _INT64[1]:
                return int(n.task_set_whole(draft, key, value))
            return int(n.task_set_number(draft, key, float(value)))
        raise _refused(_WRONG_KIND[NUMBER].format(name=name, shown=_shown(value)), name,
                       _WRONG_REASON[NUMBER])

    def check_text(self, name: str, value: Any) -> str:
        """A text of the record as the library takes it (the Windows-1251
        form it holds), or its refusal raised."""
        n = self.n
        draft = ctypes.c_void_p()
        if n.task_new(b"verify", 0, ctypes.byref(draft)) != 0:
            raise MemoryError("the library could not make a task draft")
        try:
            if self._set(cast(int, draft.value), name, value) != 0:
                raise refusal_of(n.task_refusal, draft.value)
        finally:
            n.task_free(draft.value)
        return str(value)

    def required(self, calc: str, own_strength: bool) -> Tuple[str, ...]:
        """The inputs calculation calc needs, in the order they are checked,
        the strength inputs last."""
        out: List[str] = []
        while True:
            i = self.n.required_input(CALCS[calc], 1 if own_strength else 0, len(out))
            if i < 0:
                return tuple(out)
            out.append(self.fields[i].name)
