# SPDX-License-Identifier: MIT
"""The task's fields and the rules a task must meet before it reaches the
library. They are the torsvit command's rules (cli/fields.cpp and
cli/task.cpp), with its wording, so that a task the command refuses is
refused here for the same field and reason; tests/test_package.py runs the
command on the same bad tasks to keep the two in step."""

from __future__ import annotations

import difflib
import math
import sys
from typing import Dict, Iterable, List, Mapping, Tuple

from ._records import ENCODING, INPUT_FIELDS

_MATERIAL = ('material name; for spring type 2 one of "Проволока Б-2", '
             '"Проволока Б-2А-П", "51ХФА-Ш"')

# name: (unit, meaning), in the order of the input record.
FIELD_HELP: Dict[str, Tuple[str, str]] = {
    "Tau": ("N/mm²", "stress value of the task, carried into the record"),
    "RTau": ("N/mm²", "stress value of the task, carried into the record"),
    "InpTau": ("N/mm²", "own material strength, used instead of the tables when UseInpTau is 1"),
    "G": ("N/mm²", "shear modulus, carried into the record"),
    "Ro": ("kg/m³", "density of the wire, for the mass figure"),
    "E": ("N/mm²", "elastic modulus of the wire"),
    "Mu": ("", "material constant, carried into the record"),
    "rGhd": ("N/mm²", "allowable stress"),
    "Ghd": ("N/mm²", "stress carried in; the calculations report their own"),
    "Mat_Spring": ("", _MATERIAL),
    "typCalc": ("", "host's kind of calculation, carried into the record"),
    "Klass_Spring": ("", "spring class 1..3; with the type it picks the strength rule"),
    "Typ_Spring": ("", "spring type 1..4"),
    "UseInpTau": ("", "1: the strength is InpTau and no strength table is read"),
    "Clearance": ("mm", "gap between neighbouring coils"),
    "Dpr1": ("mm", "wire diameter"),
    "D1": ("mm", "outer diameter of the spring"),
    "AngleN": ("°", "working angle through which the spring turns from M1 to M2"),
    "N_Spire": ("coils", "number of coils"),
    "T": ("mm", "pitch, wire diameter plus clearance"),
    "ResursN": ("cycles", "required number of load cycles (service figure of types 1 and 3)"),
    "M0": ("N·mm", "working moment the verification starts from"),
    "M1": ("N·mm", "first working moment"),
    "M2": ("N·mm", "second working moment"),
    "M3": ("N·mm", "limit moment"),
    "T0": ("°", "twist angle at M0, carried into the record"),
    "T1": ("°", "twist angle at M1, carried into the record"),
    "T3": ("°", "twist angle at the limit moment M3"),
    "InpMat_Spring": ("", "material name as the designer typed it, carried into the record"),
    "N_SpireX": ("coils", "additional coils (design, verification)"),
    "N_SpireA": ("coils", "additional coils (verification)"),
    "ScrolBarNs": ("", "fraction of a coil the design adds: 1 = 0, 2 = 1/4, 3 = 1/2, 4 = 3/4"),
}
assert list(FIELD_HELP) == [n for n, _, _ in INPUT_FIELDS]

KIND = {n: k for n, k, _ in INPUT_FIELDS}
CHOICES = {"Klass_Spring": (1, 3), "Typ_Spring": (1, 4), "ScrolBarNs": (1, 4)}

MODES = {"wire": 0, "pitch": 1, "coils": 2}

_REQUIRED = {
    "design": ("M1", "M2", "AngleN", "D1", "rGhd", "E", "Ro", "ScrolBarNs"),
    "verify": ("D1", "Dpr1", "N_Spire", "M0", "rGhd", "E", "Ro"),
    ("user", 0): ("D1", "Dpr1", "N_Spire", "M1", "M2", "rGhd", "E", "Ro"),
    ("user", 1): ("D1", "T", "Clearance", "N_Spire", "M1", "M2", "rGhd", "E", "Ro"),
    ("user", 2): ("D1", "Dpr1", "M3", "T3", "M1", "M2", "rGhd", "E", "Ro"),
}

# Ordered (a dict's keys) so that the first missing input is named, as the
# command names it; a set for the quick look.
_REQUIRED_ALL = {
    (key if isinstance(key, str) else key[0], 0 if isinstance(key, str) else key[1], own):
    dict.fromkeys(names + (("InpTau",) if own else ("Klass_Spring", "Typ_Spring")))
    for key, names in _REQUIRED.items() for own in (False, True)}

_INT32 = (-2**31, 2**31 - 1)


def required(command: str, mode: int, use_own_strength: bool) -> Tuple[str, ...]:
    """The inputs a calculation cannot do without: the command's list, and
    either the own strength or the class and type that pick one."""
    return tuple(_REQUIRED_ALL[(command, mode, use_own_strength)])


def field_doc(names: Iterable[str]) -> str:
    lines = []
    for name in names:
        unit, meaning = FIELD_HELP[name]
        lines.append(f"    {name}: {meaning}" + (f" [{unit}]" if unit else ""))
    return "\n".join(lines)


def _unknown(name: str) -> TypeError:
    close = difflib.get_close_matches(name, list(FIELD_HELP), n=1)
    if not close:
        close = [n for n in FIELD_HELP if n.lower() == name.lower()]
    hint = f'; did you mean "{close[0]}"?' if close else ""
    return TypeError(f"{name}: unknown field of the task{hint}")


def check_value(name: str, value):
    """The value as the record takes it, or ValueError / TypeError naming
    the field and the reason, in the command's words."""
    kind = KIND.get(name)
    if kind is None:
        raise _unknown(name)
    if kind == "d":
        # A text is no number here: the command reads texts, a program
        # passes numbers. Numbers of other types (Decimal, numpy) convert.
        if isinstance(value, (str, bytes, bool)):
            raise TypeError(f"{name}: {value!r} is not a number")
        try:
            value = float(value)
        except (TypeError, ValueError):
            raise TypeError(f"{name}: {value!r} is not a number") from None
        if not math.isfinite(value):
            raise ValueError(f"{name}: not a finite number")
        # The library would read a negative value as absent; a sign typed
        # by mistake should not pass for "not given".
        if value < 0:
            raise ValueError(f"{name}: must not be negative")
        return value
    if kind == "i":
        if isinstance(value, bool) or not isinstance(value, int):
            if isinstance(value, float) and value.is_integer():
                value = int(value)
            else:
                raise TypeError(f"{name}: {value!r} is not a whole number")
        low_high = CHOICES.get(name)
        if low_high and not low_high[0] <= value <= low_high[1]:
            raise ValueError(f"{name}: must be a whole number from {low_high[0]} to "
                             f"{low_high[1]}, not {value}")
        if not _INT32[0] <= value <= _INT32[1]:
            raise ValueError(f"{name}: out of range for a 32-bit whole number")
        return value
    if kind == "b":
        if value in (0, 1) and not isinstance(value, float):
            return int(value)
        raise ValueError(f"{name}: must be 0 or 1 (true or false), not {value!r}")
    # A record string.
    if not isinstance(value, str):
        raise TypeError(f"{name}: {value!r} is not a text")
    try:
        data = value.encode(ENCODING)
    except UnicodeEncodeError as e:
        ch = e.object[e.start]
        raise ValueError(f'{name}: the character "{ch}" (U+{ord(ch):04X}) has no '
                         f"Windows-1251 form") from None
    if len(data) > 255:
        raise ValueError(f"{name}: {len(data)} bytes in Windows-1251; the record holds at "
                         f"most 255")
    return value


def check_task(command: str, mode: int, task: Mapping[str, object],
               index: Mapping[str, int], values: List[object]) -> None:
    """Every field checked and put in values at its index, then the
    required ones looked for."""
    for name, value in task.items():
        # A finite, non-negative number for a double is the common case and
        # needs no more (the comparisons are false for NaN).
        if type(value) in _PLAIN_NUMBERS and name in _DOUBLES and 0 <= value <= _FLOAT_MAX:
            values[index[name]] = float(value)
        else:
            values[index[name]] = check_value(name, value)
    need = _REQUIRED_ALL[(command, mode, bool(task.get("UseInpTau", 0)))]
    if not task.keys() >= need.keys():
        name = next(n for n in need if n not in task)
        unit, meaning = FIELD_HELP[name]
        raise ValueError(f"{name}: missing required input ({meaning}"
                         f"{', ' + unit if unit else ''})")


_FLOAT_MAX = sys.float_info.max
_PLAIN_NUMBERS = (float, int)
_DOUBLES = frozenset(n for n, k in KIND.items() if k == "d")
