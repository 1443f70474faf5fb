# SPDX-License-Identifier: MIT
"""Sizing by the standard: the torsvit size command's search through the
native library's torsvit_size, its options by the command's names (a dash
written as an underscore: ``D1_min`` for ``--D1-min``), its ranked springs
as rows."""

from __future__ import annotations

import ctypes
import dataclasses
import importlib
import math
import numbers
import operator
from typing import (TYPE_CHECKING, Any, Dict, Iterator, List, Literal, Optional, Sequence,
                    SupportsFloat, SupportsIndex, Tuple, Union, overload)

from ._task import TaskTypeError, refusal_of


if TYPE_CHECKING:  # pragma: no cover - for the type checker only
    from . import Library

Number = SupportsFloat
Whole = Union[SupportsIndex, SupportsFloat]
Flag = Union[bool, SupportsIndex, SupportsFloat]

_VERDICTS = {0: "pass", 1: "fail", 2: "not checked", 3: "outside the standard's scope"}
# The record's units of the options as pint spells them.
_PINT_UNITS = {"mm": "mm", "N": "N", "N·mm": "N * mm", "°": "degree", "N/mm²": "N / mm ** 2",
               "kg/m³": "kg / m ** 3", "N·mm/°": "N * mm / degree"}


class _Row(ctypes.Structure):
    _fields_ = [("Size", ctypes.c_int32), ("Verdict", ctypes.c_int32),
                ("Material", ctypes.c_char_p)] + [
        (name, ctypes.c_double) for name in (
            "Wire", "OuterDiameter", "Coils", "Index", "Rate", "WorkingAngle",
            "AngleDeviation", "AngleM2", "StressM2", "Allowable", "InnerDiameterM2",
            "BodyLengthM2", "Mass")]


class _Result(ctypes.Structure):
    _fields_ = [("Size", ctypes.c_int32), ("Count", ctypes.c_int32),
                ("Tried", ctypes.c_int64), ("Admissible", ctypes.c_int64),
                ("NoSpring", ctypes.c_int64), ("Binding", ctypes.c_char_p),
                ("LeftOut", ctypes.c_char_p)]


class _OptionInfo(ctypes.Structure):
    _fields_ = [("Size", ctypes.c_int32), ("Searched", ctypes.c_int32),
                ("Name", ctypes.c_char_p), ("Value", ctypes.c_char_p),
                ("Meaning", ctypes.c_char_p), ("Group", ctypes.c_char_p),
                ("Unit", ctypes.c_char_p), ("Least", ctypes.c_int32),
                ("Most", ctypes.c_int32)]


@dataclasses.dataclass(frozen=True)
class SizeOption:
    """One option of the search as the native library lists it: ``name``
    the command's (``D1-min``), ``keyword`` the one :func:`size` takes
    (``D1_min``), ``value`` what it takes ("NUMBER", "N", "LIST",
    "closing|opening"; "" for a flag), ``meaning``, ``group`` and ``unit``
    (the record's unit of its number, "" for none), ``searched`` False for
    an option of the command's output, which :func:`size` does not take;
    ``whole`` the least and most a whole-number option (``top``) takes,
    None for any other option."""
    name: str
    keyword: str
    value: str
    meaning: str
    group: str
    unit: str
    searched: bool
    whole: Optional[Tuple[int, int]] = None


@dataclasses.dataclass(frozen=True)
class SizeRow:
    """One spring of the ranked list, as a row of ``torsvit size --format
    json``: its rank (from 1), material, wire, outer diameter and coils
    (mm), index, rate (N·mm/°), the working angle from M1 to M2 (°) and
    how far it lies from the one asked (signed percent), the twist (°),
    stress and allowable (N/mm²; None without a strength) at M2, the inner
    diameter and body length at M2 (mm), the mass (kg) and the verdict."""
    rank: int
    material: str
    wire: float
    outer_diameter: float
    coils: float
    index: float
    rate: float
    working_angle: float
    angle_deviation: float
    angle_M2: float
    stress_M2: float
    allowable: Optional[float]
    inner_diameter_M2: float
    body_length_M2: float
    mass: float
    verdict: str

    def to_dict(self) -> Dict[str, Any]:
        """Plain data for ``json.dumps``, the command's keys in its order."""
        return dataclasses.asdict(self)


class SizeRows(Sequence[SizeRow]):
    """The ranked springs of :func:`size`, best first: a read-only
    sequence of :class:`SizeRow`, with what the search found beside them:
    ``tried`` and ``admissible`` (combinations of material, wire, outer
    diameter and coil count), ``no_spring`` (those whose wire does not fit
    the diameter), ``binding`` (with no spring admissible, the check that
    refuses the most springs alone, e.g. "stress"; else None) and
    ``left_out`` (the grades a group brought in that the search left out,
    each with why)."""

    def __init__(self, rows: Sequence[SizeRow], tried: int, admissible: int, no_spring: int,
                 binding: Optional[str], left_out: Sequence[str]) -> None:
        self._rows = tuple(rows)
        self.tried = tried
        self.admissible = admissible
        self.no_spring = no_spring
        self.binding = binding
        self.left_out = list(left_out)

    def __len__(self) -> int:
        return len(self._rows)

    @overload
    def __getitem__(self, index: int) -> SizeRow: ...

    @overload
    def __getitem__(self, index: slice) -> List[SizeRow]: ...

    def __getitem__(self, index: Union[int, slice]) -> Union[SizeRow, List[SizeRow]]:
        if isinstance(index, slice):
            return list(self._rows[index])
        return self._rows[index]

    def __iter__(self) -> Iterator[SizeRow]:
        return iter(self._rows)

    def records(self) -> List[Dict[str, Any]]:
        """Each row as plain data, in rank order."""
        return [r.to_dict() for r in self._rows]

    def to_pandas(self) -> Any:
        """The rows as a pandas DataFrame indexed by rank (pandas must be
        installed)."""
        try:
            pandas = importlib.import_module("pandas")
        except ImportError:
            raise ImportError("to_pandas() needs pandas (Debian: python3-pandas)") from None
        columns = [f.name for f in dataclasses.fields(SizeRow)]
        return pandas.DataFrame.from_records(self.records(), columns=columns).set_index("rank")

    def __repr__(self) -> str:
        return (f"SizeRows({len(self._rows)} springs, {self.admissible} of {self.tried} "
                f"combinations admissible)")


def _bound(n: Any) -> Tuple[Any, Any]:
    """The library's torsvit_size and torsvit_size_option_at, bound once.
    The search goes through CDLL, which lets Python's other threads run
    while it works."""
    calls = getattr(n, "size_calls", None)
    if calls is None:
        lib = ctypes.CDLL(n.path)
        if not hasattr(lib, "torsvit_size"):
            from . import TorsvitError
            raise TorsvitError(f"{n.path} has no torsvit_size: size() needs the native "
                               f"library of version 1.2 or later")
        search = lib.torsvit_size
        search.restype = ctypes.c_int
        search.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_char_p),
                           ctypes.POINTER(_Row), ctypes.c_int, ctypes.POINTER(_Result)]
        option_at = lib.torsvit_size_option_at
        option_at.restype = ctypes.c_int
        option_at.argtypes = [ctypes.c_int, ctypes.POINTER(_OptionInfo)]
        calls = n.size_calls = (search, option_at)
    return calls


def _options_of(n: Any) -> Tuple[SizeOption, ...]:
    options = getattr(n, "size_options", None)
    if options is None:
        option_at = _bound(n)[1]
        found: List[SizeOption] = []
        while True:
            info = _OptionInfo()
            info.Size = ctypes.sizeof(_OptionInfo)
            if option_at(len(found), ctypes.byref(info)) != 0:
                break
            name = info.Name.decode()
            # A library before 1.2 writes no range: its Size ends before it.
            ranged = info.Size >= ctypes.sizeof(_OptionInfo) and info.Most > 0
            found.append(SizeOption(name, name.replace("-", "_"), info.Value.decode(),
                                    info.Meaning.decode(), info.Group.decode(),
                                    info.Unit.decode(), bool(info.Searched),
                                    (info.Least, info.Most) if ranged else None))
        options = n.size_options = tuple(found)
    return options


def size_options() -> List[SizeOption]:
    """Every option of the torsvit size command as the native library lists
    them, in the order of ``torsvit size --help``; :func:`size` takes those
    whose ``searched`` is True, by their ``keyword``."""
    from . import _load
    return list(_options_of(_load()))


def _number_text(value: Any) -> Optional[str]:
    """A real number as the text that reads back as the same double; None
    for a value that is none."""
    if isinstance(value, bool):
        return None
    try:
        return str(operator.index(value))
    except TypeError:
        pass
    if isinstance(value, numbers.Real) or hasattr(value, "__float__"):
        try:
            v = float(value)
        except (TypeError, ValueError):
            return None
        # The command's own spelling of what no double holds.
        return repr(v) if math.isfinite(v) else ("nan" if v != v else
                                                 ("inf" if v > 0 else "-inf"))
    return None


def _text_of(option: SizeOption, value: Any) -> str:
    """A Python value of an option as the text the command would be given."""
    label = "--" + option.name
    if option.value == "":  # a flag
        if isinstance(value, bool) or _number_text(value) in ("0", "1"):
            return "1" if value else "0"
        raise TaskTypeError(f"{label}: a flag is True or False, not {value!r}", option.name, 10)
    if isinstance(value, str):
        return value
    if option.name == "materials" and isinstance(value, (list, tuple)) and \
            all(isinstance(v, str) for v in value):
        return ",".join(value)
    if option.value in ("NUMBER", "PERCENT", "N", "0|1"):
        if hasattr(value, "m_as") and hasattr(value, "units"):
            # A pint quantity: its magnitude in the option's record unit,
            # with that unit written after it, so that --units does not
            # take it for inch-pound.
            into = "percent" if option.value == "PERCENT" else \
                _PINT_UNITS.get(option.unit, "dimensionless")
            try:
                magnitude = value.m_as(into)
            except Exception as e:  # pint's DimensionalityError, an unknown unit
                raise TaskTypeError(f"{label}: a quantity in {value.units} is not in "
                                    f"{option.unit or 'a pure number'} ({e})", option.name,
                                    2) from None
            text = _number_text(magnitude)
            if text is not None:
                return text + (option.unit if option.unit in _PINT_UNITS else "")
        else:
            if isinstance(value, bool) and option.value == "0|1":
                return "1" if value else "0"
            text = _number_text(value)
            if text is not None:
                return text
        raise TaskTypeError(f"{label}: not a number but {value!r}", option.name, 2)
    raise TaskTypeError(f"{label}: not a text but {value!r}", option.name, 11)


def _size(lib: "Library", given: Dict[str, Any]) -> SizeRows:
    n = lib._n
    search = _bound(n)[0]
    by_keyword = {o.keyword: o for o in _options_of(n) if o.searched}
    texts: List[bytes] = []
    top = 10
    for keyword, value in given.items():
        if value is None:
            continue
        option = by_keyword.get(keyword)
        if option is None:
            raise TaskTypeError(f"size() got an unexpected keyword argument {keyword!r}",
                                keyword, 1)
        text = _text_of(option, value)
        texts += [option.name.encode(), text.encode("utf-8", "surrogatepass")]
        if option.name == "top":
            try:
                top = int(float(text))
            except (ValueError, OverflowError):
                pass  # the library refuses it in its own words
            if option.whole is not None:  # rows for no more than it lists
                top = min(max(top, option.whole[0]), option.whole[1])
            top = max(top, 1)
    names = (ctypes.c_char_p * (len(texts) + 1))(*texts, None)
    rows = (_Row * top)()
    rows[0].Size = ctypes.sizeof(_Row)
    result = _Result()
    result.Size = ctypes.sizeof(_Result)
    with lib._lock:
        if lib._unread_tests is not None:
            lib._settle()
        ctx = lib._handle()
        code = search(ctx, names, rows, top, ctypes.byref(result))
        if code == -14:  # TORSVIT_E_TASK
            raise refusal_of(n.context_refusal, ctx)
        if code < 0:
            from . import TorsvitError
            raise TorsvitError(f"size: {n.text_of(code)}", int(code))
        springs = [SizeRow(i + 1, r.Material.decode(), r.Wire, r.OuterDiameter, r.Coils,
                           r.Index, r.Rate, r.WorkingAngle, r.AngleDeviation, r.AngleM2,
                           r.StressM2, None if math.isnan(r.Allowable) else r.Allowable,
                           r.InnerDiameterM2, r.BodyLengthM2, r.Mass,
                           _VERDICTS.get(r.Verdict, "fail"))
                   for i, r in enumerate(rows[:min(code, top)])]
        left_out = result.LeftOut.decode()
        return SizeRows(springs, int(result.Tried), int(result.Admissible),
                        int(result.NoSpring), result.Binding.decode() or None,
                        left_out.split("; ") if left_out else [])


def size(*, M1: Optional[Number] = None, M2: Optional[Number] = None,
         F1: Optional[Number] = None, F2: Optional[Number] = None,
         Arm: Optional[Number] = None, AngleN: Optional[Number] = None,
         Rate: Optional[Number] = None, tolerance: Optional[Number] = None,
         D1: Optional[Number] = None, D1_min: Optional[Number] = None,
         D1_max: Optional[Number] = None, D1_step: Optional[Number] = None,
         Arbor: Optional[Number] = None, BodySpace: Optional[Number] = None,
         Bore: Optional[Number] = None, Load: Optional[Literal["closing", "opening"]] = None,
         Leg1: Optional[Number] = None, Leg2: Optional[Number] = None,
         Clearance: Optional[Number] = None, d_min: Optional[Number] = None,
         d_max: Optional[Number] = None, index_min: Optional[Number] = None,
         index_max: Optional[Number] = None, ResursN: Optional[Number] = None,
         ShotPeened: Optional[Flag] = None, Winding: Optional[Literal["left", "right"]] = None,
         LegRadius1: Optional[Number] = None, LegRadius2: Optional[Number] = None,
         LegAngle: Optional[Number] = None,
         materials: Optional[Union[str, Sequence[str]]] = None,
         material: Optional[str] = None, Rm: Optional[Number] = None,
         E: Optional[Number] = None, Ro: Optional[Number] = None,
         coil_step: Optional[Number] = None, coils_min: Optional[Number] = None,
         coils_max: Optional[Number] = None, outside_scope: Optional[bool] = None,
         objective: Optional[str] = None, jobs: Optional[Whole] = None,
         max_combinations: Optional[Whole] = None, top: Optional[Whole] = None,
         units: Optional[Literal["si", "us"]] = None,
         library: Optional["Library"] = None) -> SizeRows:
    """The springs that pass every EN 13906-3 check for two working
    moments (or forces at an arm), the working angle between them (or the
    rate) and the space, ranked by the objective: the torsvit size
    command's own search, not the library's design walk.

    The keywords are the command's options (``torsvit size --help``,
    :func:`size_options`), a dash written as an underscore: ``D1_min=15``
    for ``--D1-min 15``; None (the default) leaves one out. A number may be
    a float or int, a numpy number, a text as typed on the command line
    ("0.75in"), or a pint quantity (taken in the option's unit);
    ``materials`` a text ("spces001,stainless") or a list of names.
    ``units="us"`` reads plain numbers as inch-pound; the rows keep the
    record's units. The search runs on ``jobs`` threads of the native
    library (default one a processor; fewer when a limit of the address
    space leaves room for fewer) on ``library``'s tables (default:
    :func:`default_library`).

    An option the command refuses raises TaskValueError (a ValueError) or
    TaskTypeError in the command's words, naming the command's option
    ("--Load: must be ..."); a search larger than ``max_combinations``
    (default 1e10) is refused before it starts. Returns :class:`SizeRows`
    (empty when no spring passes: its ``binding`` says what binds)."""
    given = dict(locals())
    del given["library"]
    if library is None:
        from . import default_library
        library = default_library()
    return _size(library, given)
