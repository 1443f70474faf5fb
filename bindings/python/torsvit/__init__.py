# SPDX-License-Identifier: MIT
"""Calculations of cylindrical helical torsion springs wound from round wire.

    >>> import torsvit
    >>> r = torsvit.design(M1=500, M2=1000, AngleN=90, D1=20, rGhd=1000,
    ...                    E=200000, Ro=7850, Clearance=0.5, ScrolBarNs=3,
    ...                    UseInpTau=1, InpTau=1800)
    >>> [(s.Dpr1, s.N_Spire) for s in r.candidates]
    [(2.5, 22.5), (2.8, 35.5)]

A task is given by keyword, with the field names of the library's input
record (see ``help(torsvit.design)``); fields not named are 0. Units: mm,
N·mm, degrees of twist, N/mm², kg/m³. Results are dataclasses whose
``to_dict()`` ``json.dumps`` accepts; the warnings of a call (a material
table that could not be opened) are on its result, never printed.

A :class:`Library` is one context of the native library with its own tables
folder; each may be used from its own thread. The module-level functions
use one made on first use with the tables shipped in this package.

The native library is the one this package carries (or, in a copy that
``cmake --install`` made, the installed one); the environment variable
TORSVIT_CTX_LIBRARY names another file for a developer's trial.
"""

from __future__ import annotations

import ctypes
import dataclasses
import inspect
import json
import operator
import os
import struct
import sys
import threading
import weakref
from typing import (TYPE_CHECKING, Any, Dict, Iterator, List, Optional, Sequence, SupportsFloat,
                    SupportsIndex, Tuple, Union, cast, overload)

from . import _records as _r
from . import _task
from ._task import Field, Quantity, TaskError, TaskTypeError, TaskValueError

if TYPE_CHECKING:  # pragma: no cover - for the type checker only
    import numpy as np
    from numpy.typing import NDArray

# The package's version is its native library's, which is the project's one
# version (CMakeLists.txt, compiled in through torsvit/version.h): asked of
# the library when first read (__getattr__ below), never kept here twice.
__version__: str

__all__ = [
    "__version__", "Library", "Spring", "Candidates", "TableWarning", "DesignResult", "Result",
    "TorsvitError", "design", "verify", "user", "save", "standard", "StandardResult",
    "StandardPoint", "StandardCheck", "default_library",
    "library_version", "DESIGN_ROWS", "USER_MODES", "fields", "Field", "TaskError",
    "TaskValueError", "TaskTypeError", "LibraryTest", "LibraryTests", "run_many", "Run", "Runs",
    "quantities", "Quantity", "size", "size_options", "SizeRow", "SizeRows", "SizeOption",
]

# Shown where they are used from: torsvit.TaskValueError, not torsvit._task.
for _public in (Field, Quantity, TaskError, TaskTypeError, TaskValueError):
    _public.__module__ = __name__
DESIGN_ROWS = _r.DESIGN_ROWS

#: A figure of a task: a float or int, a numpy number, a Decimal or
#: Fraction, a pint quantity (taken in the field's unit).
Number = SupportsFloat
#: A whole-number field: an int, a numpy integer, or a float such as 3.0.
Whole = Union[SupportsIndex, SupportsFloat]
#: A 0/1 field: a bool, or a whole number 0 or 1.
Flag = Union[bool, SupportsIndex, SupportsFloat]
#: A file name.
PathType = Union[str, "os.PathLike[str]"]
#: What the library reports of one test: id, passed, value, limit, name, text.
_RawTest = Tuple[int, int, float, float, bytes, bytes]
USER_MODES = dict(_task.MODES)


class TorsvitError(OSError):
    """The native library could not be loaded, a context could not be made,
    or a file could not be written. ``code`` is the library's result code
    (0 when the library was not reached); for a file that could not be
    written ``os_error`` is the system's reason (errno, or the Windows
    error code; also in ``errno`` off Windows) and ``strerror`` its text."""

    def __init__(self, message: str, code: int = 0, os_error: int = 0,
                 os_text: str = "") -> None:
        super().__init__(message)
        self.code = code
        self.os_error = os_error
        if os_error:
            self.strerror = os_text
            if sys.platform != "win32":
                self.errno = os_error

    def __str__(self) -> str:
        # The library's sentence, whatever errno and strerror say.
        return str(self.args[0]) if self.args else ""


# ---- results ---------------------------------------------------------------

@dataclasses.dataclass(frozen=True)
class TableWarning:
    """A message the library would have shown the user: a material table it
    could not open. ``text`` is its own Russian text, ``english`` the same in
    English, ``original`` the Windows-1251 bytes the library holds."""
    text: str
    english: str
    original: bytes = dataclasses.field(repr=False)

    def to_dict(self) -> Dict[str, str]:
        """``text``, ``english`` and ``original`` (its bytes as Windows-1251
        text, which round-trips)."""
        return {"text": self.text, "english": self.english,
                "original": self.original.decode(_r.ENCODING, errors="replace")}


@dataclasses.dataclass(frozen=True)
class LibraryTest:
    """One test a verification or user calculation of the library made, in
    the order it made them; the last of a refused spring is the one that
    refused it (``passed`` False). ``id`` is the library's TORSVIT_TEST_*
    number (a test two calculations make alike has one), ``name`` short
    ("index", "T3"), ``text`` the test in one sentence with its ``value``
    and ``limit``."""
    id: int
    name: str
    text: str
    passed: bool
    value: float
    limit: float

    def to_dict(self) -> Dict[str, Any]:
        """The fields by name."""
        return dataclasses.asdict(self)


class LibraryTests(Sequence[LibraryTest]):
    """The tests of one calculation, in the order the library made them: a
    read-only sequence (len, index, iterate, compare with a list). It holds
    what the library reported and makes each LibraryTest when it is first
    asked for, so that a verification costs little more for its tests.

    The tests of the Library's last call are read from the library when
    they are first looked at, or at the Library's next call if they are
    still about then, whichever comes first: a result dropped unread
    costs nothing for them."""

    __slots__ = ("_raw", "_lib", "__weakref__")

    def __init__(self, raw: Sequence[_RawTest] = ()) -> None:
        self._raw: Optional[Sequence[_RawTest]] = raw
        self._lib: Optional["Library"] = None

    @classmethod
    def _pending(cls, lib: "Library") -> "LibraryTests":
        tests = cls.__new__(cls)
        tests._raw, tests._lib = None, lib
        return tests

    def _read(self) -> Sequence[_RawTest]:
        raw = self._raw
        if raw is None:
            lib = self._lib
            assert lib is not None
            with lib._lock:
                raw = self._raw  # read by the Library's next call meanwhile?
                if raw is None:
                    raw = self._raw = lib._read_tests()
                    self._lib = None
        return raw

    def __reduce__(self) -> Tuple[Any, Tuple[List[_RawTest]]]:
        return (LibraryTests, (list(self._read()),))

    def __len__(self) -> int:
        return len(self._read())

    @overload
    def __getitem__(self, index: int) -> LibraryTest: ...

    @overload
    def __getitem__(self, index: slice) -> List[LibraryTest]: ...

    def __getitem__(self, index: Union[int, slice]) -> Union[LibraryTest, List[LibraryTest]]:
        raw = self._read()
        if isinstance(index, slice):
            return [self[i] for i in range(*index.indices(len(raw)))]
        i, passed, value, limit, name, text = raw[index]
        return LibraryTest(i, name.decode(), text.decode(), passed != 0, value, limit)

    def __eq__(self, other: object) -> bool:
        if isinstance(other, (LibraryTests, list, tuple)):
            return len(self) == len(other) and all(a == b for a, b in zip(self, other))
        return NotImplemented

    def __repr__(self) -> str:
        return repr(list(self))


@dataclasses.dataclass
class Spring:
    """One spring record (TSpringRec) with named fields.

    Units: lengths mm, moments N·mm, angles ° of twist, stresses and moduli
    N/mm², stiffness N·mm/°, density kg/m³, mass figure Lr·Dpr1·Ro/10⁹.
    Main results: Dpr1 wire, D1 outer diameter, N_Spire coils, T pitch, Ho
    free body length, M3 limit moment, T1/T2/T3 twist at M1/M2/M3, Coef_Z
    stiffness of the spring, Ghd allowable stress used, Lr_Spring wire
    length, Mass_Spring mass. ``raw`` keeps the record's bytes as the
    library gave them, so that :meth:`Library.save` writes it exactly; named
    fields changed since are laid over them."""
    Tau: float = 0.0
    RTau: float = 0.0
    InpTau: float = 0.0
    G: float = 0.0
    Ro: float = 0.0
    E: float = 0.0
    Mu: float = 0.0
    rGhd: float = 0.0
    Ghd: float = 0.0
    Coef_Z: float = 0.0
    Klass_Spring: int = 0
    Typ_Spring: int = 0
    UserMaterial: int = 0
    typCalc: int = 0
    Clearance: float = 0.0
    T: float = 0.0
    Dpr1: float = 0.0
    D1: float = 0.0
    AngleN: float = 0.0
    SpringN: float = 0.0
    ResursN: float = 0.0
    Ho: float = 0.0
    AngleI: int = 0
    M0: float = 0.0
    M1: float = 0.0
    M2: float = 0.0
    M3: float = 0.0
    T0: float = 0.0
    T1: float = 0.0
    T2: float = 0.0
    T3: float = 0.0
    T2p: float = 0.0
    N_Spire: float = 0.0
    N_SpireA: float = 0.0
    N_SpireX: float = 0.0
    Mass_Spring: float = 0.0
    Lr_Spring: float = 0.0
    C_Spring: float = 0.0
    Mat_Spring: str = ""
    InpMat_Spring: str = ""
    Other_Material: int = 0
    ScrolBarNs: int = 0
    raw: bytes = dataclasses.field(default=bytes(_r.SPRING_REC_SIZE), repr=False,
                                   compare=False)

    @property
    def index(self) -> float:
        """Spring index D1/Dpr1 - 1 (0 without a wire)."""
        return self.D1 / self.Dpr1 - 1 if self.Dpr1 > 0 else 0.0

    def to_dict(self) -> Dict[str, Any]:
        """Every named field of the record (``raw`` left out)."""
        return dict(zip(_SPRING_NAMES, _SPRING_GET(self._whole())))

    def _whole(self) -> Dict[str, Any]:
        """The instance's fields, every one of them read from ``raw`` that
        was not read yet (see _LazyField), in one struct call."""
        fields = self.__dict__
        if len(fields) <= len(_SPRING_NAMES):
            raw = fields["raw"]
            kept = fields.copy()  # a field read or set already stays
            fields.update(zip(_SPRING_NAMES, _SPRING_UNPACK.unpack(raw)))
            for name, at in _TEXT_FIELDS:
                fields[name] = raw[at:at + fields[name]].decode(_r.ENCODING, errors="replace")
            fields.update(kept)
        return fields

    def __eq__(self, other: object) -> bool:
        if other.__class__ is not self.__class__:
            return NotImplemented
        mine, theirs = self._whole(), cast("Spring", other)._whole()
        return all(mine[n] == theirs[n] for n in _SPRING_NAMES)

    def __repr__(self) -> str:
        fields = self._whole()
        return "Spring(" + ", ".join(f"{n}={fields[n]!r}" for n in _SPRING_NAMES) + ")"

    @classmethod
    def from_dict(cls, values: Dict[str, Any]) -> "Spring":
        """The spring that :meth:`to_dict` gave; unknown keys raise TypeError."""
        spring = cls(**values)
        spring.raw = spring.to_record()
        return spring

    def to_record(self) -> bytes:
        """The record's 1104 bytes: ``raw`` with the named fields laid over."""
        if len(self.raw) != _r.SPRING_REC_SIZE:
            raise ValueError(f"raw holds {len(self.raw)} bytes, not {_r.SPRING_REC_SIZE}")
        out = bytearray(self.raw)
        fields = self.__dict__
        for name, (kind, offset, packer) in _r.SPRING_PACK.items():
            if name not in fields:
                continue  # never read nor set: its bytes are raw's
            value = fields[name]
            if kind == "s":
                # Text read from the record keeps its bytes: a byte with no
                # character would not encode back to itself.
                if value == _r.text_of(self.raw[offset:offset + 256]):
                    continue
                value = _r.record_string(_load().book().check_text(name, value))
            packer.pack_into(out, offset, value)
        return bytes(out)


_SPRING_NAMES = tuple(n for n, _, _ in _r.SPRING_FIELDS)
_SPRING_GET = operator.itemgetter(*_SPRING_NAMES)


class _LazyField:
    """A field of a Spring the library made, read from its ``raw`` bytes
    when first asked for and kept in the instance from then on (the
    instance's own value hides this class attribute): a design of 20
    candidates costs only the fields the caller looks at. A Spring made by
    its constructor has every field set and never comes here."""

    __slots__ = ("name", "offset", "unpack")

    def __init__(self, name: str) -> None:
        self.name = name
        _, self.offset, packer = _r.SPRING_PACK[name]
        self.unpack = packer.unpack_from

    def __get__(self, spring: Optional["Spring"], owner: type) -> Any:
        if spring is None:
            return self
        fields = spring.__dict__
        value = fields[self.name] = self.unpack(fields["raw"], self.offset)[0]
        return value


class _LazyText(_LazyField):
    """A text field of a Spring, read as _LazyField reads a number."""

    __slots__ = ()

    def __get__(self, spring: Optional["Spring"], owner: type) -> Any:
        if spring is None:
            return self
        fields = spring.__dict__
        at = self.offset
        value = fields[self.name] = _r.text_of(fields["raw"][at:at + 256])
        return value


# After the dataclass took its defaults: the constructor keeps them, and
# the class attributes become the lazy readers.
for _name in _SPRING_NAMES:
    setattr(Spring, _name, (_LazyText if _r.SPRING_PACK[_name][0] == "s" else _LazyField)(_name))


# The record with each text field read as its length byte alone: the
# texts are cut from the record's bytes by that length, which costs less
# than unpacking 256 bytes a text and cutting them again.
_SPRING_UNPACK = struct.Struct("<" + "".join(
    f"{k[1:]}x" if k.startswith("x") else ("B255x" if k == "s" else _r.SPRING_PACK[n][2].format[1:])
    for n, k, _ in _r.SPRING_LAYOUT))
_TEXT_FIELDS = tuple((n, o + 1) for n, k, o in _r.SPRING_FIELDS if k == "s")


_new = object.__new__


def _spring(rows: Any, index: int) -> Spring:
    offset = index * _r.SPRING_REC_SIZE
    # The record's bytes alone: each field is read from them when first
    # asked for (_LazyField); the generated __init__ with its 43 arguments
    # would cost more than the rest of the call.
    spring = object.__new__(Spring)
    spring.__dict__ = {"raw": rows[offset:offset + _r.SPRING_REC_SIZE]}
    return spring


class Candidates(Sequence[Spring]):
    """The springs of one design search, thinnest wire first: a read-only
    sequence (len, index, slice, iterate, compare with a list). It holds the
    rows' bytes as the library wrote them and makes each Spring when it is
    first asked for, so that a search of 20 rows costs its caller nothing
    for the rows it never looks at. Read as a table (numpy), the same bytes
    are every candidate's fields as columns: :meth:`to_numpy`,
    :meth:`column`, :meth:`to_pandas`."""

    __slots__ = ("_raw", "_made", "_table")

    def __init__(self, raw: bytes = b"") -> None:
        self._raw = raw
        self._made: List[Optional[Spring]] = [None] * (len(raw) // _r.SPRING_REC_SIZE)
        self._table: Optional["NDArray[np.void]"] = None

    def to_numpy(self) -> "NDArray[np.void]":
        """The candidates as a table: a read-only numpy structured array,
        one element a candidate, over the rows' bytes as the library wrote
        them (nothing copied; a field set on a Spring since is not in it).
        Its fields are the record's by name (``to_numpy()["Dpr1"]``); a
        text field is the record's 256 bytes, a length byte first (read
        :meth:`column` for its text). Needs numpy (Debian: python3-numpy)."""
        table = self._table
        return self._table_for("to_numpy()") if table is None else table

    def _table_for(self, asked: str) -> "NDArray[np.void]":
        table = self._table = _columns.spring_table(self._raw, len(self._made), asked)
        return table

    def column(self, name: str) -> "NDArray[Any]":
        """One field of every candidate, as numpy gives it: a read-only view
        of the rows for a number (float64, or the record's int32 or byte
        for a whole number or a flag), the texts for a text field (an
        object array of str, each read as a Spring reads it). An unknown
        name raises KeyError. Needs numpy (Debian: python3-numpy)."""
        table = self._table
        if table is None:
            table = self._table_for("column()")
        # A number's column straight from the table, which costs a tenth
        # of a µs: a frame of every field asks for 42 of them.
        try:
            values: "NDArray[Any]" = table[name]
        except ValueError:  # no field of that name
            raise KeyError(f"{name!r} is no field of the spring record") from None
        return values if values.ndim == 1 else _columns.spring_column(self._raw, table, name)

    def to_pandas(self) -> Any:
        """The candidates as a pandas DataFrame: one line a candidate
        (its index, ``candidate``, the row's place), one column a field
        in the record's order, each as :meth:`column` gives it but whole
        numbers as int64, as in a frame of :func:`run_many`'s answers.
        Needs pandas (Debian: python3-pandas)."""
        table = self._table
        return _columns.spring_frame(
            self._raw, self._table_for("to_pandas()") if table is None else table)

    def __len__(self) -> int:
        return len(self._made)

    @overload
    def __getitem__(self, index: int) -> Spring: ...

    @overload
    def __getitem__(self, index: slice) -> List[Spring]: ...

    def __getitem__(self, index: Union[int, slice]) -> Union[Spring, List[Spring]]:
        if isinstance(index, slice):
            return [self[i] for i in range(*index.indices(len(self._made)))]
        spring = self._made[index]
        if spring is None:
            n = len(self._made)
            spring = self._made[index] = _spring(self._raw, index if index >= 0 else n + index)
        return spring

    def __iter__(self) -> Iterator[Spring]:
        made, raw, size = self._made, self._raw, _r.SPRING_REC_SIZE
        for i, spring in enumerate(made):
            if spring is None:
                # As _spring makes one, without the call.
                spring = made[i] = _new(Spring)
                spring.__dict__ = {"raw": raw[i * size:(i + 1) * size]}
            yield spring

    def __eq__(self, other: object) -> bool:
        if isinstance(other, (Candidates, list, tuple)):
            return len(self) == len(other) and all(a == b for a, b in zip(self, other))
        return NotImplemented

    def __repr__(self) -> str:
        return repr(list(self))


@dataclasses.dataclass
class DesignResult:
    """Outcome of a design search: ``candidates`` are exactly the springs this
    search kept, thinnest wire first (empty when it kept none); ``code`` and
    ``message`` the library's result (0 when the search ran: "success", or
    "the design search kept no candidate"; negative when it could not run,
    such as for no allowable stress); ``warnings`` those of this call: the
    tables the library could not open; ``task_warnings`` the inputs given
    that the search does not read, each with why."""
    code: int
    message: str
    candidates: Candidates
    warnings: List["TableWarning"]
    task_warnings: List[str] = dataclasses.field(default_factory=list)

    @property
    def ok(self) -> bool:
        """True when at least one candidate was found."""
        return bool(self.candidates)

    def to_dict(self) -> Dict[str, Any]:
        """Plain data for ``json.dumps``: code, message, candidates, warnings,
        task_warnings."""
        return {"code": self.code, "message": self.message,
                "candidates": [s.to_dict() for s in self.candidates],
                "warnings": [w.to_dict() for w in self.warnings],
                "task_warnings": list(self.task_warnings)}


@dataclasses.dataclass
class Result:
    """Outcome of a verification or a user calculation: ``spring`` is the
    completed spring when it is admissible (``code`` 0), else None and
    ``code``/``message`` say why; ``warnings`` those of this call: the
    tables the library could not open; ``task_warnings`` the inputs given
    that the calculation does not read, each with why; ``tests`` the tests
    the library made, the deciding one last (empty from a native library
    that does not report them)."""
    code: int
    message: str
    spring: Optional[Spring]
    warnings: List["TableWarning"]
    task_warnings: List[str] = dataclasses.field(default_factory=list)
    tests: LibraryTests = dataclasses.field(default_factory=LibraryTests)

    @property
    def ok(self) -> bool:
        """True when the spring is admissible."""
        return self.code == 0

    def to_dict(self) -> Dict[str, Any]:
        """Plain data for ``json.dumps``: code, message, spring, warnings,
        task_warnings, tests."""
        return {"code": self.code, "message": self.message,
                "spring": None if self.spring is None else self.spring.to_dict(),
                "warnings": [w.to_dict() for w in self.warnings],
                "task_warnings": list(self.task_warnings),
                "tests": [t.to_dict() for t in self.tests]}


# ---- the native library ------------------------------------------------------

_HERE = os.path.dirname(os.path.abspath(__file__))
_NAMES = ("torsvitctx.dll",) if sys.platform == "win32" else ("libtorsvitctx.so.1",)

# The folder of the native library seen from this package, in a copy that
# `cmake --install` made (it writes the path into _location.py); None in a
# package that carries the library itself.
try:
    from ._location import LIBRARY_FROM_PACKAGE as _FROM_PACKAGE  # type: ignore
except ImportError:  # pragma: no cover - only installed copies have it
    _FROM_PACKAGE = None


def _find_native() -> str:
    env = os.environ.get("TORSVIT_CTX_LIBRARY")
    if env:
        return env
    places = [os.path.join(_HERE, "_native")]
    if _FROM_PACKAGE:
        places.append(os.path.normpath(os.path.join(_HERE, _FROM_PACKAGE)))
    for folder in places:
        for name in _NAMES:
            path = os.path.join(folder, name)
            if os.path.exists(path):
                return path
    # A package that carries no library (a distribution's, beside the
    # library's own package) leaves the search to the loader: the system's
    # library folder, whatever the architecture calls it.
    return _NAMES[0]


# The made spring's tolerances (±), after the grade's name.
_TOLERANCES = ("TolWire", "TolDe", "TolCoils", "TolLeg", "TolLegAngle")


class _StandardTask(ctypes.Structure):
    _fields_ = [("Size", ctypes.c_int32), ("ShotPeened", ctypes.c_int32),
                ("Leg1", ctypes.c_double), ("Leg2", ctypes.c_double),
                ("Arbor", ctypes.c_double), ("BodySpace", ctypes.c_double),
                ("Rm", ctypes.c_double), ("Winding", ctypes.c_int32),
                ("LimitGiven", ctypes.c_int32), ("Temperature", ctypes.c_double),
                ("Frequency", ctypes.c_double), ("Method", ctypes.c_int32),
                ("TemperatureGiven", ctypes.c_int32), ("Load", ctypes.c_int32),
                ("LegAngleGiven", ctypes.c_int32), ("Bore", ctypes.c_double),
                ("LegRadius1", ctypes.c_double), ("LegRadius2", ctypes.c_double),
                ("LegAngle", ctypes.c_double), ("Material", ctypes.c_char_p)] + [
        (n, ctypes.c_double) for n in _TOLERANCES]


# Appended after the geometry: the named grade's figures.
_GRADE_FIGURES = ("Rm", "GradeRm", "RmMax", "E", "G", "MaxServiceTemperature")


_FIGURES = ("MeanDiameter", "Index", "Coils", "ActiveCoils", "Rate", "StressFactor",
            "Allowable", "LimitMoment", "InnerFree", "BodyFree", "BodyCloseWound",
            "WireLength", "Mass", "FatiguePermissible")
# Appended after the counts: the fatigue stroke and its safety factor, the
# modulus the rate is worked with, the static allowable's share of Rm.
_SERVICE_FIGURES = ("FatigueStroke", "FatigueSafety", "Modulus", "StaticShare")
_METHODS = ("en13906", "shigley")


# The figures of the load's direction and the legs, after the counts.
_GEOMETRY = ("OuterFree", "LegFactor1", "LegFactor2", "LegAngleOfCoils")


class _StandardResult(ctypes.Structure):
    _fields_ = [("Size", ctypes.c_int32), ("Verdict", ctypes.c_int32)] + [
        (n, ctypes.c_double) for n in _FIGURES] + [
        ("Winding", ctypes.c_int32), ("PointCount", ctypes.c_int32),
        ("CheckCount", ctypes.c_int32), ("Reserved1", ctypes.c_int32)] + [
        (n, ctypes.c_double) for n in _SERVICE_FIGURES] + [
        ("Method", ctypes.c_int32), ("Reserved2", ctypes.c_int32),
        ("FatigueSource", ctypes.c_char_p),
        ("Load", ctypes.c_int32), ("Reserved3", ctypes.c_int32)] + [
        (n, ctypes.c_double) for n in _GEOMETRY] + [("Grade", ctypes.c_char_p)] + [
        (n, ctypes.c_double) for n in _GRADE_FIGURES] + [
        ("RateMin", ctypes.c_double), ("RateMax", ctypes.c_double)]


class _StandardPoint(ctypes.Structure):
    _fields_ = [("Size", ctypes.c_int32), ("Name", ctypes.c_char_p)] + [
        (n, ctypes.c_double) for n in ("Moment", "Angle", "Stress", "Ratio", "InnerDiameter",
                                       "BodyLength", "PlainStress", "OuterDiameter",
                                       "LegStress", "MomentMin", "MomentMax", "AngleMin",
                                       "AngleMax")]


class _StandardCheck(ctypes.Structure):
    _fields_ = [("Size", ctypes.c_int32), ("Status", ctypes.c_int32)] + [
        (n, ctypes.c_char_p) for n in ("Name", "Relation", "Unit", "Reason", "Sentence")] + [
        ("Value", ctypes.c_double), ("Limit", ctypes.c_double), ("Asked", ctypes.c_int32)]


class _Test(ctypes.Structure):
    _fields_ = [("Size", ctypes.c_int32), ("Id", ctypes.c_int32), ("Passed", ctypes.c_int32),
                ("Reserved", ctypes.c_int32), ("Value", ctypes.c_double),
                ("Limit", ctypes.c_double), ("Name", ctypes.c_char_p), ("Text", ctypes.c_char_p)]


_TEST_SIZE = ctypes.sizeof(_Test)


class _Many(ctypes.Structure):
    _fields_ = [("Size", ctypes.c_int32), ("Command", ctypes.c_int32), ("Mode", ctypes.c_int32),
                ("Jobs", ctypes.c_int32), ("Count", ctypes.c_int32),
                ("RowCapacity", ctypes.c_int32), ("Inputs", ctypes.c_void_p),
                ("Rows", ctypes.c_void_p), ("Codes", ctypes.POINTER(ctypes.c_int32)),
                ("Warnings", ctypes.POINTER(ctypes.c_int32))]
_VERDICTS = ("pass", "fail", "not checked", "outside the standard's scope")
_LOADS = {"closing": 0, "opening": 1}
_STATUSES = ("pass", "fail", "warning", "not checked")
_WINDINGS = {None: 0, "left": 1, "right": 2}


def _number(v: float) -> Optional[float]:
    # NaN, a figure that cannot be formed, is None: JSON has no NaN.
    return v if v == v else None


@dataclasses.dataclass(frozen=True)
class StandardPoint:
    """A working point ("M0" to "M3"): moment N·mm, angle ° of twist from
    free, corrected bending stress N/mm², stress over the allowable, inner
    diameter and body length at that twist, mm (None: cannot be formed);
    the same stress without the correction (q = 1), the outer diameter at
    that twist, mm, and the larger leg's bend stress (None without a bend
    radius). Under the tolerances given, worst case: the moment the spring
    gives at this angle, moment_min to moment_max N·mm, and the angle at
    which it gives this moment, angle_min to angle_max ° (None without
    tolerances, and for M3)."""
    name: str
    moment: Optional[float]
    angle: Optional[float]
    stress: Optional[float]
    ratio: Optional[float]
    inner_diameter: Optional[float]
    body_length: Optional[float]
    plain_stress: Optional[float]
    outer_diameter: Optional[float]
    leg_stress: Optional[float]
    moment_min: Optional[float] = None
    moment_max: Optional[float] = None
    angle_min: Optional[float] = None
    angle_max: Optional[float] = None

    def to_dict(self) -> Dict[str, Any]:
        """The fields by name."""
        return dataclasses.asdict(self)


@dataclasses.dataclass(frozen=True)
class StandardCheck:
    """One check: ``value`` against ``limit`` by ``relation`` in ``unit``;
    ``status`` "pass", "fail", "warning" or "not checked" (``reason`` says
    why, or what a failure means); ``sentence`` the check in one line;
    ``asked`` False for a check the task does not call for."""
    name: str
    value: Optional[float]
    limit: Optional[float]
    relation: str
    unit: str
    status: str
    reason: str
    sentence: str
    asked: bool

    @property
    def passed(self) -> bool:
        return self.status == "pass"

    def to_dict(self) -> Dict[str, Any]:
        """The fields by name."""
        return dataclasses.asdict(self)


@dataclasses.dataclass
class StandardResult:
    """The engineer's verdict by EN 13906-3, beside the library's own answer
    and never mixed with it. Figures (None where one cannot be formed):
    mean_diameter, inner_free, body_free, body_close_wound, wire_length mm;
    index; coils, active_coils; rate N·mm/°; stress_factor; allowable
    (the static share of Rm) N/mm²; limit_moment N·mm; mass kg;
    fatigue_permissible N/mm², with the stroke asked for (fatigue_stroke),
    the safety factor permissible/actual (fatigue_safety) and the table
    the share comes from (fatigue_source); modulus, the E the rate is worked
    with (at the working temperature when given); static_share; method,
    "en13906" or "shigley", the method that spoke.
    ``verdict`` is "pass" only when every check asked for ran and
    passed, "fail" when one failed, "outside the standard's scope" when
    none failed but the spring lies outside it, else "not checked".
    ``load`` "closing" or "opening"; outer_free mm; leg_factor1,
    leg_factor2 the correction at each leg's bend; leg_angle_of_coils °."""
    verdict: str
    winding: Optional[str]
    points: List[StandardPoint]
    checks: List[StandardCheck]
    mean_diameter: Optional[float]
    index: Optional[float]
    coils: Optional[float]
    active_coils: Optional[float]
    rate: Optional[float]
    stress_factor: Optional[float]
    allowable: Optional[float]
    limit_moment: Optional[float]
    inner_free: Optional[float]
    body_free: Optional[float]
    body_close_wound: Optional[float]
    wire_length: Optional[float]
    mass: Optional[float]
    fatigue_permissible: Optional[float]
    fatigue_stroke: Optional[float]
    fatigue_safety: Optional[float]
    modulus: Optional[float]
    static_share: Optional[float]
    method: str
    fatigue_source: str
    load: str = "closing"
    outer_free: Optional[float] = None
    leg_factor1: Optional[float] = None
    leg_factor2: Optional[float] = None
    leg_angle_of_coils: Optional[float] = None
    # The named grade (``material=``) and its figures: the Rm used, the
    # grade's minimum and maximum for this wire, E used, the grade's G,
    # its maximum service temperature (°C); None without a grade.
    grade: Optional[str] = None
    rm: Optional[float] = None
    grade_rm: Optional[float] = None
    rm_max: Optional[float] = None
    e: Optional[float] = None
    g: Optional[float] = None
    max_service_temperature: Optional[float] = None
    # Under the tolerances given (``TolWire=`` …), worst case: the softest
    # and the stiffest rate, N·mm/°; None without tolerances.
    rate_min: Optional[float] = None
    rate_max: Optional[float] = None

    def to_dict(self) -> Dict[str, Any]:
        """Plain data for ``json.dumps``."""
        return dataclasses.asdict(self)


_SNAKE = {n: "".join("_" + c.lower() if c.isupper() and i else c.lower()
                     for i, c in enumerate(n)) for n in _FIGURES + _SERVICE_FIGURES + _GEOMETRY}


class _Native:
    # The native calls, bound in __init__ (ctypes functions).
    version: Any
    message: Any
    context_new: Any
    context_free: Any
    context_tables: Any
    design: Any
    verify: Any
    user: Any
    save: Any
    warning_count: Any
    warning_text: Any
    warning_english: Any
    warning_cp1251: Any
    standard: Any
    standard_point_at: Any
    standard_check_at: Any
    os_error: Any
    os_error_text: Any
    test_count: Any
    test_at: Any
    context_refusal: Any
    run_many: Any
    design_now: Any
    verify_now: Any
    user_now: Any
    warning_count_now: Any

    def __init__(self, path: str) -> None:
        try:
            # What waits on the disk alone (a context made on its folder,
            # a save with its flushes) and the many records of
            # run_many go through CDLL, which lets other threads run
            # Python meanwhile. Everything else through PyDLL (the same
            # loaded library), which keeps the interpreter's lock: a
            # calculation on kept tables takes a few microseconds, and
            # handing the lock over and waiting to get it back costs more
            # than that; with four threads at work those hand-overs made
            # 4000 designs take 1.2 to 2.7 times as long as on one thread
            # (bench/python_speed.py), held they take as long as on one.
            # A profile of the four threads puts more than half the time
            # in the kernel, waking a thread that waits for the lock and
            # switching to it, at each hand-over; the calculation is a
            # few per cent of it. Threads of Python's never ran such calls
            # side by side: run_many hands many tasks to the library's
            # threads at once.
            lib = ctypes.CDLL(path)
            quick = ctypes.PyDLL(path)
        except OSError as e:
            raise TorsvitError(f"cannot load {path}: {e}") from None
        self.path = path
        p, i, s = ctypes.c_void_p, ctypes.c_int, ctypes.c_char_p
        slow = {"torsvit_context_new", "torsvit_context_free", "torsvit_save"}
        for name, res, args in (
                ("torsvit_version", s, []), ("torsvit_message", s, [i]),
                ("torsvit_context_new", i, [s, ctypes.POINTER(p)]),
                ("torsvit_context_free", None, [p]), ("torsvit_context_tables", s, [p]),
                ("torsvit_design", i, [p, p, p, i]), ("torsvit_verify", i, [p, p, p]),
                ("torsvit_user", i, [p, p, i, p]), ("torsvit_save", i, [p, p, s]),
                ("torsvit_warning_count", i, [p]), ("torsvit_warning_text", s, [p, i]),
                ("torsvit_warning_english", s, [p, i]),
                ("torsvit_warning_cp1251", s, [p, i]),
                ("torsvit_standard", i, [p, p, ctypes.POINTER(_StandardTask),
                                         ctypes.POINTER(_StandardResult)]),
                ("torsvit_standard_point_at", i, [p, i, ctypes.POINTER(_StandardPoint)]),
                ("torsvit_standard_check_at", i, [p, i, ctypes.POINTER(_StandardCheck)]),
                ("torsvit_os_error", i, [p]), ("torsvit_os_error_text", s, [p])):
            fn = getattr(lib if name in slow else quick, name)
            fn.restype, fn.argtypes = res, args
            setattr(self, name[len("torsvit_"):], fn)
        # The calculations again, without argument types: each argument
        # is passed as it is (the Library's context as a c_void_p, the
        # record buffers, an int), which spares the conversion a call.
        for name in ("torsvit_design", "torsvit_verify", "torsvit_user",
                     "torsvit_warning_count"):
            fn = getattr(ctypes.PyDLL(path), name)
            fn.restype = i
            setattr(self, name[len("torsvit_"):] + "_now", fn)
        # The task draft's calls check a value or copy a record: quick.
        _task.bind(quick, self)
        # The tests of a verification or user calculation, where the
        # library reports them.
        self.has_tests = hasattr(lib, "torsvit_test_count")
        if self.has_tests:
            for name, res, args in (("torsvit_test_count", i, [p]),
                                    ("torsvit_test_at", i, [p, i, ctypes.POINTER(_Test)])):
                fn = getattr(quick, name)
                fn.restype, fn.argtypes = res, args
                setattr(self, name[len("torsvit_"):], fn)
        # Many records in one call on the library's threads, where the
        # library has it.
        self.has_many = hasattr(lib, "torsvit_run_many")
        if self.has_many:
            self.run_many = lib.torsvit_run_many
            self.run_many.restype = i
            self.run_many.argtypes = [p, ctypes.POINTER(_Many)]
        self._texts: Dict[int, str] = {}
        self._book: Optional[_task.Book] = None

    def book(self) -> _task.Book:
        """The library's fields and rules, read once."""
        if self._book is None:
            self._book = _task.Book(self)
        return self._book

    def text_of(self, code: int) -> str:
        """The library's text of a result code (all counts share one)."""
        code = min(code, 1)
        text = self._texts.get(code)
        if text is None:
            text = self._texts[code] = self.message(code).decode()
        return text


_TASK_REFUSED = -14  # TORSVIT_E_TASK
_native: Optional[_Native] = None
_native_lock = threading.Lock()


def _load() -> _Native:
    global _native
    with _native_lock:
        if _native is None:
            _native = _Native(_find_native())
        return _native


def library_version() -> str:
    """The version of the loaded native library ("1.0.0"); the package's
    ``__version__`` is the same figure, read from the package's metadata."""
    return str(_load().version().decode())


def _package_version() -> str:
    # The installed package's metadata carries the project's one version, so
    # asking for it needs no native library. Only metadata beside this very
    # package counts (another copy installed elsewhere may be older); a
    # package run from the source tree has none and asks the library it loads.
    try:
        from importlib import metadata
        here = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
        for found in metadata.distributions(path=[here]):
            if (found.metadata["Name"] or "").lower() == "torsvit":
                return str(found.version)
    except Exception:
        pass
    return library_version()


def __getattr__(name: str) -> Any:
    if name == "__version__":
        return _package_version()
    raise AttributeError(f"module {__name__!r} has no attribute {name!r}")


def fields() -> List[Field]:
    """Every field a task may have, as the native library describes it: the
    input record's in record order, then the engineering keys of the
    EN 13906-3 check (``record`` False; give those to :func:`standard`)."""
    return list(_load().book().fields)


def quantities() -> List[Quantity]:
    """The native library's one table of units: each kind of quantity by
    the record's unit, with its inch-pound unit and the exact factor, as
    the torsvit command (``--units us``) and its designer page convert."""
    return list(_load().book().quantities)


def _mode_number(mode: Union[int, str]) -> int:
    if isinstance(mode, str):
        if mode not in _task.MODES:
            raise TaskValueError(f'mode: must be "wire", "pitch" or "coils", not '
                                 f'{json.dumps(mode, ensure_ascii=False)}', "mode", 18)
        return _task.MODES[mode]
    if mode not in (0, 1, 2) or isinstance(mode, bool):
        raise TaskValueError(f"mode: {mode!r} is not 0 (wire), 1 (pitch) or 2 (coils)", "mode",
                             18)
    return int(mode)


def _path_bytes(path: PathType) -> bytes:
    """A path as the library takes it. ctypes ends a path at a NUL byte,
    so a path that holds one would name another file: refused, as open()
    refuses it."""
    name = os.fsencode(path)
    if b"\0" in name:
        raise ValueError("embedded null byte")
    return name


class Library:
    """One context of the native library, reading its material tables from
    ``tables`` (a folder; None: the tables shipped beside the native
    library). Each Library may be used from its own thread; calls on one
    Library from several threads take turns. Raises TorsvitError when the
    folder does not exist. ``close()`` (or ``with``) frees it early."""

    def __init__(self, tables: Optional[PathType] = None) -> None:
        folder = None if tables is None else _path_bytes(tables)
        self._n = _load()
        self._lock = threading.Lock()
        handle = ctypes.c_void_p()
        code = self._n.context_new(folder, ctypes.byref(handle))
        if code != 0:
            raise TorsvitError(f"{os.fsdecode(folder or b'')}: "
                               f"{self._n.message(code).decode()}", int(code))
        self._ctx: Optional[int] = handle.value
        # The context as the calls without argument types take it.
        self._ctx_arg = ctypes.c_void_p(handle.value)
        self._input = ctypes.create_string_buffer(_r.INPUT_REC_SIZE)
        self._rows = ctypes.create_string_buffer(_r.SPRING_REC_SIZE * _r.DESIGN_ROWS)
        self._row = ctypes.create_string_buffer(_r.SPRING_REC_SIZE)
        # The record a calculation's tests are read into, one at a time.
        self._test = _Test()
        self._test_ref = ctypes.byref(self._test)
        # The tests of the last call while no one has read them.
        self._unread_tests: Optional["weakref.ReferenceType[LibraryTests]"] = None

    @property
    def tables(self) -> str:
        """The tables folder this Library reads, with its trailing separator."""
        return os.fsdecode(self._n.context_tables(self._handle()))

    @property
    def native_path(self) -> str:
        """The file of the native library."""
        return self._n.path

    def close(self) -> None:
        """Frees the context; the Library cannot be used afterwards."""
        with self._lock:
            self._settle()
            if self._ctx is not None:
                self._n.context_free(self._ctx)
                self._ctx = None

    def __enter__(self) -> "Library":
        return self

    def __exit__(self, *exc: object) -> None:
        self.close()

    def __del__(self) -> None:
        ctx, self._ctx = getattr(self, "_ctx", None), None
        if ctx is not None:
            try:
                self._n.context_free(ctx)
            except Exception:  # pragma: no cover - interpreter shutting down
                pass

    def _handle(self) -> int:
        if self._ctx is None:
            raise ValueError("the Library is closed")
        return self._ctx

    def _settle(self) -> None:
        """Before a call that replaces the context's last results: the
        tests of the call before read while they can be, if their result
        is still about. Under the lock."""
        pending = self._unread_tests
        if pending is not None:
            self._unread_tests = None
            tests = pending()
            if tests is not None and tests._raw is None:
                tests._raw = self._read_tests()
                tests._lib = None

    def _fill(self, command: str, mode: int, task: Dict[str, Any]) -> Tuple[List[str], bool]:
        # The library's draft checks the task and writes the record straight
        # into the buffer the calculation reads; a task of plain values whose
        # fields the draft has seen goes the quick way (see
        # _task.Book.fill_quickly). Also says which way it went.
        if self._unread_tests is not None:
            self._settle()
        book = self._n.book()
        warnings = book.fill_quickly(command, mode, task, self._input)
        if warnings is not None:
            return warnings, True
        return book.fill_by_draft(command, mode, task, self._input), False

    def _refused(self, command: str, mode: int, task: Dict[str, Any], quick: bool) -> None:
        """After the calculation refused the record: the draft's refusal of
        the task when it went the quick way, else the calculation's own."""
        if quick:
            self._n.book().fill(command, mode, task, self._input)
        raise _task.refusal_of(self._n.context_refusal, self._ctx)

    def _warnings(self) -> List[TableWarning]:
        n = self._n
        count = n.warning_count(self._ctx)
        if count <= 0:
            return []
        return [TableWarning(n.warning_text(self._ctx, i).decode("utf-8"),
                        n.warning_english(self._ctx, i).decode("utf-8"),
                        n.warning_cp1251(self._ctx, i)) for i in range(count)]

    if TYPE_CHECKING:
        # The calls' keywords for a type checker and an editor: every field
        # of the input record, typed by its kind (a test holds them to the
        # library's field table); at run time the task is taken whole.
        def design(self, *,
        Tau: Number = ..., RTau: Number = ..., InpTau: Number = ..., G: Number = ...,
        Ro: Number = ..., E: Number = ..., Mu: Number = ..., rGhd: Number = ..., Ghd: Number = ...,
        Mat_Spring: str = ..., typCalc: Whole = ..., Klass_Spring: Whole = ...,
        Typ_Spring: Whole = ..., UseInpTau: Flag = ..., Clearance: Number = ...,
        Dpr1: Number = ..., D1: Number = ..., AngleN: Number = ..., N_Spire: Number = ...,
        T: Number = ..., ResursN: Number = ..., M0: Number = ..., M1: Number = ...,
        M2: Number = ..., M3: Number = ..., T0: Number = ..., T1: Number = ..., T3: Number = ...,
        InpMat_Spring: str = ..., N_SpireX: Number = ..., N_SpireA: Number = ...,
        ScrolBarNs: Whole = ...,) -> DesignResult: ...

        def verify(self, *,
        Tau: Number = ..., RTau: Number = ..., InpTau: Number = ..., G: Number = ...,
        Ro: Number = ..., E: Number = ..., Mu: Number = ..., rGhd: Number = ..., Ghd: Number = ...,
        Mat_Spring: str = ..., typCalc: Whole = ..., Klass_Spring: Whole = ...,
        Typ_Spring: Whole = ..., UseInpTau: Flag = ..., Clearance: Number = ...,
        Dpr1: Number = ..., D1: Number = ..., AngleN: Number = ..., N_Spire: Number = ...,
        T: Number = ..., ResursN: Number = ..., M0: Number = ..., M1: Number = ...,
        M2: Number = ..., M3: Number = ..., T0: Number = ..., T1: Number = ..., T3: Number = ...,
        InpMat_Spring: str = ..., N_SpireX: Number = ..., N_SpireA: Number = ...,
        ScrolBarNs: Whole = ...,) -> Result: ...

        def user(self, mode: Union[int, str], *,
        Tau: Number = ..., RTau: Number = ..., InpTau: Number = ..., G: Number = ...,
        Ro: Number = ..., E: Number = ..., Mu: Number = ..., rGhd: Number = ..., Ghd: Number = ...,
        Mat_Spring: str = ..., typCalc: Whole = ..., Klass_Spring: Whole = ...,
        Typ_Spring: Whole = ..., UseInpTau: Flag = ..., Clearance: Number = ...,
        Dpr1: Number = ..., D1: Number = ..., AngleN: Number = ..., N_Spire: Number = ...,
        T: Number = ..., ResursN: Number = ..., M0: Number = ..., M1: Number = ...,
        M2: Number = ..., M3: Number = ..., T0: Number = ..., T1: Number = ..., T3: Number = ...,
        InpMat_Spring: str = ..., N_SpireX: Number = ..., N_SpireA: Number = ...,
        ScrolBarNs: Whole = ...,) -> Result: ...
    else:
        def design(self, **task):
            return self._design(task)

        def verify(self, **task):
            return self._verify(task)

        def user(self, mode, **task):
            return self._user(mode, task)

    # The three calculations go by the calls of _Native made for them
    # (no argument conversion) with this Library's arguments made once;
    # their results are made as _spring makes a Spring, their fields set
    # straight, which costs less than the dataclasses' __init__.

    def _design(self, task: Dict[str, Any]) -> DesignResult:
        with self._lock:
            if self._unread_tests is not None:
                self._settle()
            n = self._n
            book = n._book or n.book()
            unread = book.fill_quickly("design", 0, task, self._input)
            quick = unread is not None
            if unread is None:
                unread = book.fill_by_draft("design", 0, task, self._input)
            if self._ctx is None:
                self._handle()
            code = n.design_now(self._ctx_arg, self._input, self._rows, _r.DESIGN_ROWS)
            if code == _TASK_REFUSED:
                self._refused("design", 0, task, quick)
            found = _new(Candidates)
            found._table = None
            if code > 0:
                found._raw = cast(bytes, self._rows[:code * _r.SPRING_REC_SIZE])
                found._made = [None] * code
            else:
                found._raw, found._made = b"", []
            result = _new(DesignResult)
            result.__dict__ = {
                "code": 0 if code > 0 else code,
                "message": n.text_of(code) if code else "the design search kept no candidate",
                "candidates": found,
                "warnings": self._warnings() if n.warning_count_now(self._ctx_arg) else [],
                "task_warnings": unread}
            return result

    def _verify(self, task: Dict[str, Any]) -> Result:
        with self._lock:
            if self._unread_tests is not None:
                self._settle()
            n = self._n
            book = n._book or n.book()
            unread = book.fill_quickly("verify", 0, task, self._input)
            quick = unread is not None
            if unread is None:
                unread = book.fill_by_draft("verify", 0, task, self._input)
            if self._ctx is None:
                self._handle()
            code = n.verify_now(self._ctx_arg, self._input, self._row)
            if code == _TASK_REFUSED:
                self._refused("verify", 0, task, quick)
            return self._one(code, unread)

    def _user(self, mode: Union[int, str], task: Dict[str, Any]) -> Result:
        number = _mode_number(mode)
        with self._lock:
            unread, quick = self._fill("user", number, task)
            if self._ctx is None:
                self._handle()
            code = self._n.user_now(self._ctx_arg, self._input, number, self._row)
            if code == _TASK_REFUSED:
                self._refused("user", number, task, quick)
            return self._one(code, unread)

    def _one(self, code: int, unread: List[str]) -> Result:
        n = self._n
        if code == 0:
            spring: Optional[Spring] = _new(Spring)
            spring.__dict__ = {"raw": self._row.raw}
        else:
            spring = None
        if n.has_tests:
            # Read when first looked at, or at this Library's next call if
            # the result is still about then (see _settle).
            tests = _new(LibraryTests)
            tests._raw, tests._lib = None, self
            self._unread_tests = weakref.ref(tests)
        else:
            tests = LibraryTests()
        result = _new(Result)
        result.__dict__ = {
            "code": code, "message": n._texts.get(code) or n.text_of(code), "spring": spring,
            "warnings": self._warnings() if n.warning_count_now(self._ctx_arg) else [],
            "task_warnings": unread, "tests": tests}
        return result

    def _read_tests(self) -> List[_RawTest]:
        """The tests of the context's last call. Under the lock."""
        n = self._n
        raw: List[_RawTest] = []
        t = self._test
        at, ctx, ref = n.test_at, self._ctx, self._test_ref
        for i in range(n.test_count(ctx)):
            t.Size = _TEST_SIZE
            at(ctx, i, ref)
            raw.append((t.Id, t.Passed, t.Value, t.Limit, t.Name, t.Text))
        return raw

    def save(self, spring: Spring, path: PathType) -> None:
        """Writes ``spring`` as the library's 43-line parameter file
        (Windows-1251, CR LF) to ``path``: the whole file or, on failure, the
        earlier file left as it was. Raises TorsvitError when it cannot be
        written, ValueError for an empty path."""
        name = _path_bytes(path)
        if not name:
            raise ValueError("path: no file name")
        record = spring.to_record()
        with self._lock:
            self._settle()
            code = self._n.save(self._handle(), record, name)
            os_error = self._n.os_error(self._ctx) if code != 0 else 0
            os_text = self._n.os_error_text(self._ctx).decode() if os_error else ""
        if code != 0:
            reason = f" ({os_text})" if os_text else ""
            raise TorsvitError(f"{os.fsdecode(name)}: {self._n.message(code).decode()}{reason}",
                               code, os_error, os_text)

    def standard(self, spring: Spring, *, Leg1: Number = 0.0, Leg2: Number = 0.0,
                 Arbor: Number = 0.0, BodySpace: Number = 0.0, Rm: Number = 0.0,
                 ShotPeened: bool = False, Winding: Optional[str] = None,
                 limit_given: bool = False, Temperature: Optional[Number] = None,
                 Frequency: Number = 0.0, Method: str = "en13906", Load: str = "closing",
                 Bore: Number = 0.0, LegRadius1: Number = 0.0, LegRadius2: Number = 0.0,
                 LegAngle: Optional[Number] = None,
                 material: Optional[str] = None, TolWire: Number = 0.0, TolDe: Number = 0.0,
                 TolCoils: Number = 0.0, TolLeg: Number = 0.0,
                 TolLegAngle: Number = 0.0) -> StandardResult:
        """The engineer's verdict by EN 13906-3 on any spring (a design
        candidate, a verified or completed spring, or one made by hand):
        its figures, working points and checks, beside the library's answer.

        From the spring: wire Dpr1, outer diameter D1, N_Spire body coils, E,
        Ro, Clearance, ResursN, and its working moments M0, M1, M2 where given
        (M1 equal to M0, as in a verified spring, is the same point). Beside it:
            Leg1, Leg2: leg lengths from the body to the load point [mm]
            Arbor: arbor diameter, for the space inside the coils [mm]
            BodySpace: body length available [mm]
            Rm: tensile strength of the wire [N/mm²]; 0: the "RM" of the
                strength table the spring's class, type and material pick
            ShotPeened: shot-peened wire, for the fatigue check
            Winding: "left", "right" or None (carried; no figure depends on it)
            limit_given: the spring's M3 and T3 are the designer's limit
                moment and its angle (the user calculation in mode "coils");
                the body coils then follow from them, not from N_Spire
            Temperature: working temperature [°C] or None; the modulus is
                taken at it and checked against the grade's highest
            Frequency: working frequency [Hz]; 0: not given
            Method: "en13906" (default) or "shigley", whose formulas speak
            Load: "closing" (winds the coils on) or "opening" (unwinds them)
            Bore: bore (housing) diameter the outer diameter must fit [mm]
            LegRadius1, LegRadius2: inner bend radius of each leg [mm]; 0: none
            LegAngle: angle between the legs, free [°]; None: not given
            material: a named wire grade ("EN 10270-1 SH", "music wire";
                ``torsvit materials`` lists them): its minimum Rm for the
                wire (unless Rm is given), its E and density where the
                spring holds none, and its wire kind for the fatigue check;
                a name that is no grade raises ValueError
            TolWire, TolDe, TolCoils, TolLeg, TolLegAngle: the made spring's
                tolerances, ± of the wire [mm], the outer diameter [mm], the
                body coils, each leg's length [mm] and the free angle between
                the legs [°]; any above 0 gives the rate's extremes and each
                working point's band of moment and angle, worst case
        A negative, NaN or infinite figure raises TaskValueError (a
        ValueError), a value that is no number TaskTypeError (a TypeError),
        by the library's rules for these keys."""
        return _standard(self, spring, Leg1, Leg2, Arbor, BodySpace, Rm, ShotPeened, Winding,
                         limit_given, Temperature, Frequency, Method, Load, Bore, LegRadius1,
                         LegRadius2, LegAngle, material,
                         {"TolWire": TolWire, "TolDe": TolDe, "TolCoils": TolCoils,
                          "TolLeg": TolLeg, "TolLegAngle": TolLegAngle})


def _standard(lib: "Library", spring: Spring, Leg1: Number, Leg2: Number, Arbor: Number,
              BodySpace: Number, Rm: Number, ShotPeened: bool, Winding: Optional[str],
              limit_given: bool, Temperature: Optional[Number] = None,
              Frequency: Number = 0.0, Method: str = "en13906", Load: str = "closing",
              Bore: Number = 0.0, LegRadius1: Number = 0.0, LegRadius2: Number = 0.0,
              LegAngle: Optional[Number] = None,
              material: Optional[str] = None,
              tolerances: Optional[Dict[str, Number]] = None) -> StandardResult:
    # The engineering keys by the library's rules for them, in its words.
    book = lib._n.book()
    keys = {"Leg1": Leg1, "Leg2": Leg2, "Arbor": Arbor, "BodySpace": BodySpace, "Rm": Rm,
            "Frequency": Frequency, "Bore": Bore, "LegRadius1": LegRadius1,
            "LegRadius2": LegRadius2}
    keys.update({n: (tolerances or {}).get(n, 0.0) for n in _TOLERANCES})
    if Temperature is not None:
        keys["Temperature"] = Temperature
    if LegAngle is not None:
        keys["LegAngle"] = LegAngle
    book.check_keys(keys)
    # numpy's numbers, pint's quantities (in the key's unit) as floats.
    plain = {k: float(book.plain(k, v)) for k, v in keys.items()}
    if Winding not in _WINDINGS:
        raise ValueError(f"Winding: {Winding!r} is not left, right or None")
    if Method not in _METHODS:
        raise ValueError(f"Method: {Method!r} is not en13906 or shigley")
    if Load not in _LOADS:
        raise ValueError(f"Load: {Load!r} is not closing or opening")
    if material is not None and not isinstance(material, str):
        raise TypeError(f"material: {material!r} is not a grade's name")
    task = _StandardTask(ctypes.sizeof(_StandardTask), 1 if ShotPeened else 0, plain["Leg1"],
                         plain["Leg2"], plain["Arbor"], plain["BodySpace"], plain["Rm"],
                         _WINDINGS[Winding], 1 if limit_given else 0,
                         plain.get("Temperature", 0.0), plain["Frequency"],
                         _METHODS.index(Method), 1 if Temperature is not None else 0,
                         _LOADS[Load], 0 if LegAngle is None else 1, plain["Bore"],
                         plain["LegRadius1"], plain["LegRadius2"], plain.get("LegAngle", 0.0),
                         material.encode() if material else None,
                         *(plain[n] for n in _TOLERANCES))
    out = _StandardResult(ctypes.sizeof(_StandardResult))
    n = lib._n
    with lib._lock:
        lib._settle()
        code = n.standard(lib._handle(), spring.to_record(), ctypes.byref(task),
                          ctypes.byref(out))
        if code != 0 and material:
            raise ValueError(f"material: {material!r} is no wire grade the library offers "
                             "(torsvit materials lists them)")
        if code != 0:
            raise TorsvitError(n.text_of(code), code)
        points = []
        p, c = _StandardPoint(), _StandardCheck()
        for i in range(out.PointCount):
            p.Size = ctypes.sizeof(p)
            n.standard_point_at(lib._ctx, i, ctypes.byref(p))
            points.append(StandardPoint(p.Name.decode(), _number(p.Moment), _number(p.Angle),
                                        _number(p.Stress), _number(p.Ratio),
                                        _number(p.InnerDiameter), _number(p.BodyLength),
                                        _number(p.PlainStress), _number(p.OuterDiameter),
                                        _number(p.LegStress), _number(p.MomentMin),
                                        _number(p.MomentMax), _number(p.AngleMin),
                                        _number(p.AngleMax)))
        checks = []
        for i in range(out.CheckCount):
            c.Size = ctypes.sizeof(c)
            n.standard_check_at(lib._ctx, i, ctypes.byref(c))
            checks.append(StandardCheck(c.Name.decode(), _number(c.Value), _number(c.Limit),
                                        c.Relation.decode(), c.Unit.decode(),
                                        _STATUSES[c.Status], c.Reason.decode(),
                                        c.Sentence.decode(), bool(c.Asked)))
        # The source text lives in the context until its next verdict.
        source = out.FatigueSource.decode() if out.FatigueSource else ""
    winding = {1: "left", 2: "right"}.get(out.Winding)
    figures: Dict[str, Any] = {_SNAKE[f]: _number(getattr(out, f))
                               for f in _FIGURES + _SERVICE_FIGURES + _GEOMETRY}
    load = "opening" if out.Load == 1 else "closing"
    result = StandardResult(_VERDICTS[out.Verdict], winding, points, checks, **figures,
                            method=_METHODS[out.Method], fatigue_source=source, load=load,
                            rate_min=_number(out.RateMin), rate_max=_number(out.RateMax))
    if out.Grade:
        result.grade = out.Grade.decode()
        result.rm, result.grade_rm, result.rm_max, result.e, result.g = (
            _number(out.Rm), _number(out.GradeRm), _number(out.RmMax), _number(out.E),
            _number(out.G))
        result.max_service_temperature = _number(out.MaxServiceTemperature)
    return result


_RULES_DOC = """
Any other field of the input record may be given too (torsvit.fields()
lists them all, with their rules); a field the calculation does not read
is named in the result's task_warnings. The native library checks the
task by the rules the torsvit command checks it by: a task that breaks one
raises TaskValueError (a ValueError) naming the field and the reason in the
command's words, TaskTypeError (a TypeError) for an unknown field or a
value of the wrong kind; nothing is computed."""


def _field_lines(calcs: Sequence[str]) -> str:
    """The record's fields the calculations read, from the library, in the
    order of the record: the required ones (by the library's list) first."""
    try:
        book = _load().book()
    except (TorsvitError, RuntimeError, AttributeError) as e:
        return f"    (the native library describes the fields; it could not be loaded: {e})"
    need = [n for c in calcs for own in (False, True) for n in book.required(c, own)]
    need = list(dict.fromkeys(need))
    read = [f.name for f in book.fields if f.record and set(calcs) & set(f.read_by)]
    names = need + [n for n in read if n not in need]
    return "\n".join("    " + book.by_name[n].line() for n in names)


def _required(calc: str) -> str:
    try:
        names = _load().book().required(calc, False)
    except (TorsvitError, RuntimeError, AttributeError):
        return "(the native library's list)"
    return ", ".join(n for n in names if n not in ("Klass_Spring", "Typ_Spring"))


Library.design.__doc__ = f"""Design search: up to 20 candidate springs for two working moments,
the working angle between them and the outer diameter, walking up the wire
catalogue of this Library's tables.

Required: {_required("design")} and the strength (Klass_Spring and
Typ_Spring, or UseInpTau=1 with InpTau).
Fields:
{_field_lines(("design",))}
{_RULES_DOC}

Returns a DesignResult whose candidates are exactly this search's."""

Library.verify.__doc__ = f"""Verification of a spring of given geometry.

Required: {_required("verify")} and the strength (Klass_Spring and
Typ_Spring, or UseInpTau=1 with InpTau).
Fields:
{_field_lines(("verify",))}
{_RULES_DOC}

Returns a Result: code 0 and the completed spring when it is admissible,
else a negative code and its message (spring index out of 3..10, no
allowable stress, no correction factor, twist test failed)."""

Library.user.__doc__ = f"""User calculation: completes a spring from what the designer fixed.

mode and what it requires:
    "wire" (0): {_required("user wire")}
    "pitch" (1; the wire is T - Clearance): {_required("user pitch")}
    "coils" (2): {_required("user coils")}
each also the strength (Klass_Spring and Typ_Spring, or UseInpTau=1 with
InpTau).
Fields:
{_field_lines(("user wire", "user pitch", "user coils"))}
{_RULES_DOC}

Returns a Result: code 0 and the spring when admissible, else a negative
code and its message."""


# ---- the default Library -----------------------------------------------------

_default: Optional[Library] = None
_default_lock = threading.Lock()


def default_library() -> Library:
    """The Library of the module-level functions, on the shipped tables."""
    global _default
    made = _default
    if made is not None:
        return made
    with _default_lock:
        if _default is None:
            _default = Library()
        return _default


if TYPE_CHECKING:
    def design(*,
    Tau: Number = ..., RTau: Number = ..., InpTau: Number = ..., G: Number = ...,
    Ro: Number = ..., E: Number = ..., Mu: Number = ..., rGhd: Number = ..., Ghd: Number = ...,
    Mat_Spring: str = ..., typCalc: Whole = ..., Klass_Spring: Whole = ...,
    Typ_Spring: Whole = ..., UseInpTau: Flag = ..., Clearance: Number = ...,
    Dpr1: Number = ..., D1: Number = ..., AngleN: Number = ..., N_Spire: Number = ...,
    T: Number = ..., ResursN: Number = ..., M0: Number = ..., M1: Number = ...,
    M2: Number = ..., M3: Number = ..., T0: Number = ..., T1: Number = ..., T3: Number = ...,
    InpMat_Spring: str = ..., N_SpireX: Number = ..., N_SpireA: Number = ...,
    ScrolBarNs: Whole = ...,) -> DesignResult: ...

    def verify(*,
    Tau: Number = ..., RTau: Number = ..., InpTau: Number = ..., G: Number = ...,
    Ro: Number = ..., E: Number = ..., Mu: Number = ..., rGhd: Number = ..., Ghd: Number = ...,
    Mat_Spring: str = ..., typCalc: Whole = ..., Klass_Spring: Whole = ...,
    Typ_Spring: Whole = ..., UseInpTau: Flag = ..., Clearance: Number = ...,
    Dpr1: Number = ..., D1: Number = ..., AngleN: Number = ..., N_Spire: Number = ...,
    T: Number = ..., ResursN: Number = ..., M0: Number = ..., M1: Number = ...,
    M2: Number = ..., M3: Number = ..., T0: Number = ..., T1: Number = ..., T3: Number = ...,
    InpMat_Spring: str = ..., N_SpireX: Number = ..., N_SpireA: Number = ...,
    ScrolBarNs: Whole = ...,) -> Result: ...

    def user(mode: Union[int, str], *,
    Tau: Number = ..., RTau: Number = ..., InpTau: Number = ..., G: Number = ...,
    Ro: Number = ..., E: Number = ..., Mu: Number = ..., rGhd: Number = ..., Ghd: Number = ...,
    Mat_Spring: str = ..., typCalc: Whole = ..., Klass_Spring: Whole = ...,
    Typ_Spring: Whole = ..., UseInpTau: Flag = ..., Clearance: Number = ...,
    Dpr1: Number = ..., D1: Number = ..., AngleN: Number = ..., N_Spire: Number = ...,
    T: Number = ..., ResursN: Number = ..., M0: Number = ..., M1: Number = ...,
    M2: Number = ..., M3: Number = ..., T0: Number = ..., T1: Number = ..., T3: Number = ...,
    InpMat_Spring: str = ..., N_SpireX: Number = ..., N_SpireA: Number = ...,
    ScrolBarNs: Whole = ...,) -> Result: ...
else:
    # The default Library once made, without a call to find it.
    def design(**task):
        return (_default or default_library())._design(task)

    def verify(**task):
        return (_default or default_library())._verify(task)

    def user(mode, **task):
        return (_default or default_library())._user(mode, task)


def save(spring: Spring, path: PathType) -> None:
    default_library().save(spring, path)


def standard(spring: Spring, *, Leg1: Number = 0.0, Leg2: Number = 0.0, Arbor: Number = 0.0,
             BodySpace: Number = 0.0, Rm: Number = 0.0, ShotPeened: bool = False,
             Winding: Optional[str] = None, limit_given: bool = False,
             Temperature: Optional[Number] = None, Frequency: Number = 0.0,
             Method: str = "en13906", Load: str = "closing", Bore: Number = 0.0,
             LegRadius1: Number = 0.0, LegRadius2: Number = 0.0,
             LegAngle: Optional[Number] = None,
             material: Optional[str] = None, TolWire: Number = 0.0, TolDe: Number = 0.0,
             TolCoils: Number = 0.0, TolLeg: Number = 0.0,
             TolLegAngle: Number = 0.0) -> StandardResult:
    return default_library().standard(spring, Leg1=Leg1, Leg2=Leg2, Arbor=Arbor,
                                      BodySpace=BodySpace, Rm=Rm, ShotPeened=ShotPeened,
                                      Winding=Winding, limit_given=limit_given,
                                      Temperature=Temperature, Frequency=Frequency,
                                      Method=Method, Load=Load, Bore=Bore,
                                      LegRadius1=LegRadius1, LegRadius2=LegRadius2,
                                      LegAngle=LegAngle, material=material, TolWire=TolWire,
                                      TolDe=TolDe, TolCoils=TolCoils, TolLeg=TolLeg,
                                      TolLegAngle=TolLegAngle)


class _NotGivenType:
    # The default of a task's field in a signature: not given (0).
    def __repr__(self) -> str:
        return "..."


_NOT_GIVEN = _NotGivenType()


def _signatures() -> None:
    """The calls' keywords at run time (help(), an interactive shell's
    hints): the fields of the input record, typed by their kind, as the
    library lists them; the same the type checker sees above."""
    try:
        fields_ = [f for f in _load().book().fields if f.record]
    except (TorsvitError, RuntimeError, AttributeError):
        return
    kinds = {"number": "Number", "whole": "Whole", "flag": "Flag", "text": "str"}
    keywords = [inspect.Parameter(f.name, inspect.Parameter.KEYWORD_ONLY, default=_NOT_GIVEN,
                                  annotation=kinds[f.kind]) for f in fields_]
    me = inspect.Parameter("self", inspect.Parameter.POSITIONAL_ONLY)
    mode = inspect.Parameter("mode", inspect.Parameter.POSITIONAL_OR_KEYWORD,
                             annotation="Union[int, str]")
    calls: List[Tuple[Any, List[inspect.Parameter], str]] = [
        (Library.design, [me], "DesignResult"),
        (Library.verify, [me], "Result"),
        (Library.user, [me, mode], "Result"),
        (design, [], "DesignResult"), (verify, [], "Result"),
        (user, [mode], "Result")]
    for fn, first, returns in calls:
        fn.__signature__ = inspect.Signature(first + keywords, return_annotation=returns)


design.__doc__ = Library.design.__doc__
verify.__doc__ = Library.verify.__doc__
user.__doc__ = Library.user.__doc__
save.__doc__ = Library.save.__doc__
standard.__doc__ = Library.standard.__doc__
_signatures()

from ._many import Run, Runs, run_many  # noqa: E402  (it needs the names above)
from . import _columns  # noqa: E402,F401  (tasks as columns, by numpy when it is there)
from ._size import SizeOption, SizeRow, SizeRows, size, size_options  # noqa: E402
