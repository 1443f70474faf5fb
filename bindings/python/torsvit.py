"""Torsion spring calculations through the torsvit library, with ctypes only.

    import torsvit
    r = torsvit.design(M1=500, M2=1000, AngleN=90, D1=20, rGhd=1000,
                       E=200000, Ro=7850, Clearance=0.5,
                       Klass_Spring=1, Typ_Spring=1, ScrolBarNs=3)
    if r.ok:
        for s in r.candidates:
            print(s.Dpr1, s.N_Spire, s.M3, s.T3)

The task is given by keyword, with the field names of the input record
(TInputRec in torsvit.h); fields not named are 0. Units: mm, N*mm, degrees
of twist, N/mm^2. Text goes in and comes out as str; the library keeps it in
Windows-1251.

The library is found, in this order: the path given to load() or Library(),
the environment variable TORSVIT_LIBRARY, the file beside this module, the
library of the installed copy this module belongs to, the system's library
search. It reads its tables from its own folder.

The library keeps one set of working records per process, so calls into one
loaded library are serialised here; it is not re-entrant.
"""

from __future__ import annotations

import ctypes
import ctypes.util
import dataclasses
import os
import sys
import threading
from typing import Optional

__all__ = [
    "TRecString", "TSpringRec", "TInputRec", "Spring", "DesignResult", "Result",
    "SaveResult", "Library", "TorsvitError", "load", "default_library", "design",
    "verify", "user", "save", "make_input", "SPRING_REC_SIZE", "INPUT_REC_SIZE",
    "DESIGN_ROWS", "USER_MODE_WIRE", "USER_MODE_PITCH", "USER_MODE_COILS",
]

SPRING_REC_SIZE = 1104
INPUT_REC_SIZE = 1480
DESIGN_ROWS = 20

USER_MODE_WIRE = 0   # D1, Dpr1, N_Spire given
USER_MODE_PITCH = 1  # D1, T, N_Spire given; Dpr1 = T - Clearance
USER_MODE_COILS = 2  # D1, Dpr1, M3 and T3 given

ENCODING = "cp1251"

_d = ctypes.c_double
_i = ctypes.c_int32
_b = ctypes.c_uint8


def _bytes(n):
    return ctypes.c_uint8 * n


class TRecString(ctypes.Structure):
    """256 bytes: a length byte and up to 255 Windows-1251 characters."""
    _pack_ = 1
    _fields_ = [("Length", _b), ("Chars", _bytes(255))]


# (field, type, offset): the offsets are those of torsvit.h, checked below
# against what ctypes lays out, so a slip in either shows at import.
_SPRING_LAYOUT = [
    ("Tau", _d, 0), ("RTau", _d, 8), ("InpTau", _d, 16), ("G", _d, 24),
    ("Ro", _d, 32), ("E", _d, 40), ("Mu", _d, 48), ("rGhd", _d, 56),
    ("Ghd", _d, 64), ("Coef_Z", _d, 72), ("Klass_Spring", _i, 80),
    ("Typ_Spring", _i, 84), ("UserMaterial", _i, 88), ("typCalc", _i, 92),
    ("Unused1", _bytes(256), 96), ("Clearance", _d, 352), ("T", _d, 360),
    ("Dpr1", _d, 368), ("D1", _d, 376), ("AngleN", _d, 384),
    ("SpringN", _d, 392), ("ResursN", _d, 400), ("Ho", _d, 408),
    ("AngleI", _i, 416), ("Pad1", _bytes(4), 420), ("M0", _d, 424),
    ("M1", _d, 432), ("M2", _d, 440), ("M3", _d, 448), ("T0", _d, 456),
    ("T1", _d, 464), ("T2", _d, 472), ("T3", _d, 480), ("T2p", _d, 488),
    ("N_Spire", _d, 496), ("N_SpireA", _d, 504), ("N_SpireX", _d, 512),
    ("Mass_Spring", _d, 520), ("Lr_Spring", _d, 528), ("C_Spring", _d, 536),
    ("Mat_Spring", TRecString, 544), ("InpMat_Spring", TRecString, 800),
    ("Other_Material", _b, 1056), ("Pad2", _bytes(3), 1057),
    ("ScrolBarNs", _i, 1060), ("Unused2", _bytes(40), 1064),
]

_INPUT_LAYOUT = [
    ("Tau", _d, 0), ("RTau", _d, 8), ("InpTau", _d, 16), ("G", _d, 24),
    ("Ro", _d, 32), ("E", _d, 40), ("Mu", _d, 48), ("rGhd", _d, 56),
    ("Ghd", _d, 64), ("NotRead1", _bytes(8), 72),
    ("Mat_Spring", TRecString, 80), ("NotRead2", _bytes(256), 336),
    ("typCalc", _i, 592), ("NotRead3", _bytes(260), 596),
    ("Klass_Spring", _i, 856), ("Typ_Spring", _i, 860), ("UseInpTau", _b, 864),
    ("NotRead4", _bytes(7), 865), ("Clearance", _d, 872), ("Dpr1", _d, 880),
    ("NotRead5", _bytes(8), 888), ("D1", _d, 896),
    ("NotRead6", _bytes(16), 904), ("AngleN", _d, 920), ("N_Spire", _d, 928),
    ("T", _d, 936), ("ResursN", _d, 944), ("NotRead7", _bytes(8), 952),
    ("M0", _d, 960), ("M1", _d, 968), ("M2", _d, 976), ("M3", _d, 984),
    ("T0", _d, 992), ("T1", _d, 1000), ("NotRead8", _bytes(8), 1008),
    ("T3", _d, 1016), ("NotRead9", _bytes(88), 1024),
    ("InpMat_Spring", TRecString, 1112), ("NotRead10", _bytes(24), 1368),
    ("N_SpireX", _d, 1392), ("NotRead11", _bytes(8), 1400),
    ("N_SpireA", _d, 1408), ("NotRead12", _bytes(12), 1416),
    ("ScrolBarNs", _i, 1428), ("NotRead13", _bytes(48), 1432),
]


class TSpringRec(ctypes.Structure):
    """The 1104-byte spring record of every result and every save."""
    _pack_ = 1
    _fields_ = [(name, ctype) for name, ctype, _ in _SPRING_LAYOUT]


class TInputRec(ctypes.Structure):
    """The 1480-byte task record of the three calculations."""
    _pack_ = 1
    _fields_ = [(name, ctype) for name, ctype, _ in _INPUT_LAYOUT]


def _check_layout(record, layout, size):
    if ctypes.sizeof(record) != size:
        raise ImportError(f"{record.__name__} is {ctypes.sizeof(record)} bytes, not {size}")
    for name, _, offset in layout:
        if getattr(record, name).offset != offset:
            raise ImportError(f"{record.__name__}.{name} lies at "
                              f"{getattr(record, name).offset}, not {offset}")


_check_layout(TRecString, [("Length", None, 0), ("Chars", None, 1)], 256)
_check_layout(TSpringRec, _SPRING_LAYOUT, SPRING_REC_SIZE)
_check_layout(TInputRec, _INPUT_LAYOUT, INPUT_REC_SIZE)


def _is_filler(name):
    return name.startswith(("Unused", "Pad", "NotRead"))


SPRING_FIELDS = tuple(n for n, _, _ in _SPRING_LAYOUT if not _is_filler(n))
INPUT_FIELDS = tuple(n for n, _, _ in _INPUT_LAYOUT if not _is_filler(n))


# ---- text -----------------------------------------------------------------

def _to_record_string(text, what):
    if isinstance(text, (bytes, bytearray)):
        data = bytes(text)
    else:
        try:
            data = str(text).encode(ENCODING)
        except UnicodeEncodeError as e:
            raise ValueError(f"{what}: {text!r} has a character that Windows-1251 "
                             f"cannot hold ({e.object[e.start:e.end]!r})") from None
    if len(data) > 255:
        raise ValueError(f"{what}: {len(data)} bytes in Windows-1251, at most 255 fit")
    s = TRecString()
    s.Length = len(data)
    ctypes.memmove(s.Chars, data, len(data))
    return s


_TEXT_FIELDS = ("Mat_Spring", "InpMat_Spring")


def _from_record_string(s):
    # Byte 0x98 has no character in Windows-1251; it shows as U+FFFD.
    return bytes(s.Chars[:s.Length]).decode(ENCODING, errors="replace")


# ---- plain objects ----------------------------------------------------------

@dataclasses.dataclass
class Spring:
    """One spring record with named fields (units as in torsvit.h).

    raw keeps the record's 1104 bytes as the library gave them, so that a
    save writes the record exactly; the named fields, changed or not, are
    laid over it when the spring goes back to the library."""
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
    Other_Material: bool = False
    ScrolBarNs: int = 0
    raw: bytes = dataclasses.field(default=bytes(SPRING_REC_SIZE), repr=False, compare=False)

    @classmethod
    def from_record(cls, rec: TSpringRec) -> "Spring":
        values = {}
        for name in SPRING_FIELDS:
            v = getattr(rec, name)
            if isinstance(v, TRecString):
                v = _from_record_string(v)
            elif name == "Other_Material":
                v = v != 0
            values[name] = v
        return cls(raw=ctypes.string_at(ctypes.addressof(rec), SPRING_REC_SIZE), **values)

    def to_record(self) -> TSpringRec:
        if len(self.raw) != SPRING_REC_SIZE:
            raise ValueError(f"raw holds {len(self.raw)} bytes, not {SPRING_REC_SIZE}")
        rec = TSpringRec.from_buffer_copy(self.raw)
        for name in SPRING_FIELDS:
            value = getattr(self, name)
            # An unchanged name keeps its bytes: text read from the record
            # need not encode back to them (a byte without a character).
            if name in _TEXT_FIELDS and value == _from_record_string(getattr(rec, name)):
                continue
            _set_field(rec, name, value)
        return rec


DESIGN_MEANINGS = {
    0: "at least one candidate kept",
    1: "the design search kept no candidate",
    2: "the input was not processed",
    3: "the declared input size is not 1480",
    4: "no allowable stress (rGhd is 0.0001 or less); no trial made",
}
VERIFY_MEANINGS = {
    0: "the spring is admissible",
    2: "the input was not processed",
    3: "the declared input size is not 1480",
    4: "spring index above 10",
    5: "spring index below 3",
    6: "no allowable stress (rGhd below 0.0001)",
    7: "no stress correction factor for the spring index",
    8: "the twist at the limit moment is too large for the number of coils",
}
USER_MEANINGS = {
    0: "the spring is admissible",
    1: "the input was not processed, the mode is not 0, 1 or 2, "
       "or the spring is inadmissible",
    2: "the declared input size is not 1480",
}


def _meaning(table, code):
    return table.get(code, f"unknown result code {code}")


@dataclasses.dataclass
class Result:
    """Outcome of a verification or a user calculation."""
    code: int
    meaning: str
    spring: Optional[Spring]

    @property
    def ok(self) -> bool:
        return self.code == 0


@dataclasses.dataclass
class DesignResult:
    """Outcome of a design search.

    rows: the 20 records the library returned (empty unless code 0). The
    library never clears its rows, so rows past this search's candidates
    still hold an earlier search's springs.
    candidates: the leading rows that belong to this task: kept (M3 above
    M2), each with a thicker wire than the one before, and carrying every
    field of this task that the search leaves as the transfer gave it.
    A row of an earlier search of the very same task in all those fields
    (differing only in UseInpTau, say) cannot be told apart."""
    code: int
    meaning: str
    rows: list
    candidates: list

    @property
    def ok(self) -> bool:
        return self.code == 0


@dataclasses.dataclass
class SaveResult:
    """Outcome of a save; path is None when the library's folder is unknown."""
    ok: bool
    path: Optional[str]
    meaning: str


# ---- the task ---------------------------------------------------------------

_INT32 = (-2**31, 2**31 - 1)
_INT_FIELDS = frozenset(n for n, t, _ in _INPUT_LAYOUT + _SPRING_LAYOUT if t is _i)


def _int32(value, what):
    # ctypes would keep only the low 32 bits of a larger number, and a
    # class of 2**32 + 1 would then arrive as class 1.
    if isinstance(value, bool) or not isinstance(value, int):
        try:
            as_int = int(value)
        except (TypeError, ValueError):
            as_int = None
        if as_int is None or as_int != value:
            raise TypeError(f"{what}: {value!r} is not a whole number")
        value = as_int
    if not _INT32[0] <= value <= _INT32[1]:
        raise ValueError(f"{what}: {value} does not fit a 32-bit integer")
    return value


def _set_field(rec, name, value):
    if name in _TEXT_FIELDS:
        value = _to_record_string(value, name)
    elif name in ("UseInpTau", "Other_Material"):
        value = 1 if value else 0
    elif name in _INT_FIELDS:
        value = _int32(value, name)
    else:
        try:
            if isinstance(value, (str, bytes, bytearray)):
                raise TypeError
            value = float(value)
        except (TypeError, ValueError):
            raise TypeError(f"{name}: {value!r} is not a number") from None
    setattr(rec, name, value)


def make_input(**task) -> TInputRec:
    """A TInputRec from keyword fields; unnamed fields and areas are 0."""
    rec = TInputRec()
    for name, value in task.items():
        if name not in INPUT_FIELDS:
            raise TypeError(f"{name!r} is not a field of the input record; "
                            f"the fields are {', '.join(INPUT_FIELDS)}")
        _set_field(rec, name, value)
    return rec


# Fields of a design row that the input transfer fills and the search never
# writes: in a row of this search they equal the task's, after the
# transfer's rule that a double of 0.0001 or less (or not a number) is 0.
_CARRIED_DOUBLES = ("Tau", "RTau", "InpTau", "G", "Ro", "E", "Mu", "rGhd", "Clearance", "D1",
                    "AngleN", "ResursN", "M0", "M1", "M2", "T0", "N_SpireA", "N_SpireX")
_CARRIED_OTHERS = ("Klass_Spring", "Typ_Spring", "typCalc", "ScrolBarNs")


def _transferred(value):
    return value if value > 0.0001 else 0.0


def _belongs_to(row: Spring, task: TInputRec, previous: Optional[Spring]) -> bool:
    if not (row.Dpr1 > 0.0001 and row.M3 > row.M2):
        return False
    # The walk goes up the catalogue, one thicker wire per candidate.
    if previous is not None and not row.Dpr1 > previous.Dpr1:
        return False
    if row.T2p != _transferred(task.AngleN):
        return False
    if any(getattr(row, n) != _transferred(getattr(task, n)) for n in _CARRIED_DOUBLES):
        return False
    if any(getattr(row, n) != getattr(task, n) for n in _CARRIED_OTHERS):
        return False
    return (row.Mat_Spring == _from_record_string(task.Mat_Spring)
            and row.InpMat_Spring == _from_record_string(task.InpMat_Spring))


# ---- the library ------------------------------------------------------------

class TorsvitError(OSError):
    """The library could not be found or loaded."""


_NAMES = ("torsvit.dll",) if sys.platform == "win32" else ("libtorsvit.so", "libtorsvit.so.1")
_CALL_LOCK = threading.Lock()

# The library's folder seen from this file's folder, in an installed copy;
# `cmake --install` writes it into the copy it installs.
_LIBRARY_FROM_MODULE = None


def _candidates(path):
    if path is not None:
        yield os.fspath(path), "the given path"
        return
    env = os.environ.get("TORSVIT_LIBRARY")
    if env:
        yield env, "TORSVIT_LIBRARY"
        return
    here = os.path.dirname(os.path.abspath(__file__))
    places = [(here, "beside the module")]
    if _LIBRARY_FROM_MODULE:
        places.append((os.path.join(here, _LIBRARY_FROM_MODULE), "in the installed copy"))
    for folder, how in places:
        for name in _NAMES:
            path = os.path.normpath(os.path.join(folder, name))
            if os.path.exists(path):
                yield path, how
                return
    found = ctypes.util.find_library("torsvit")
    yield (found or _NAMES[0]), "the system's library search"


class Library:
    """One loaded torsvit library and its five functions."""

    def __init__(self, path=None):
        loader = ctypes.WinDLL if sys.platform == "win32" else ctypes.CDLL
        tried = []
        for where, how in _candidates(path):
            try:
                self.raw = loader(where)
                self.path = where
                break
            except OSError as e:
                tried.append(f"{where} ({how}): {e}")
        else:
            hint = ""
            if sys.platform == "win32" and ctypes.sizeof(ctypes.c_void_p) == 8:
                hint = " (torsvit.dll is a 32-bit DLL: it loads into a 32-bit Python only)"
            raise TorsvitError("torsvit library not found: " + "; ".join(tried) + hint)
        f = self.raw
        spring_p = ctypes.POINTER(TSpringRec)
        self._declare(f.ECTQNPROJEKT, [_i, TInputRec, spring_p, _i])
        self._declare(f.ECTQNVERIFY, [_i, TInputRec, spring_p])
        self._declare(f.ECTQNUSER, [_i, TInputRec, _i, spring_p])
        self._declare(f.ECTQNPSAVETMP, [_i, TSpringRec, _i])
        self._declare(f.ECTQNPSAVEUSE, [_i, TSpringRec, _i, ctypes.POINTER(TRecString)])

    @staticmethod
    def _declare(fn, argtypes):
        fn.argtypes = argtypes
        fn.restype = ctypes.c_uint8

    def design(self, **task) -> DesignResult:
        """ECTQNPROJEKT: up to 20 candidate springs for the task."""
        rec = make_input(**task)
        rows = (TSpringRec * DESIGN_ROWS)()
        with _CALL_LOCK:
            code = self.raw.ECTQNPROJEKT(INPUT_REC_SIZE, rec, rows, 0)
        if code != 0:
            return DesignResult(code, _meaning(DESIGN_MEANINGS, code), [], [])
        springs = [Spring.from_record(r) for r in rows]
        kept = []
        for s in springs:
            if not _belongs_to(s, rec, kept[-1] if kept else None):
                break
            kept.append(s)
        return DesignResult(code, _meaning(DESIGN_MEANINGS, code), springs, kept)

    def verify(self, **task) -> Result:
        """ECTQNVERIFY: check the spring whose geometry the task gives."""
        rec = make_input(**task)
        row = TSpringRec()
        with _CALL_LOCK:
            code = self.raw.ECTQNVERIFY(INPUT_REC_SIZE, rec, ctypes.byref(row))
        return Result(code, _meaning(VERIFY_MEANINGS, code),
                      Spring.from_record(row) if code == 0 else None)

    def user(self, mode: int, **task) -> Result:
        """ECTQNUSER: complete the spring in mode 0 (wire given), 1 (pitch
        given) or 2 (limit moment and its angle given)."""
        rec = make_input(**task)
        row = TSpringRec()
        with _CALL_LOCK:
            code = self.raw.ECTQNUSER(INPUT_REC_SIZE, rec, _int32(mode, "mode"),
                                      ctypes.byref(row))
        return Result(code, _meaning(USER_MEANINGS, code),
                      Spring.from_record(row) if code == 0 else None)

    def save(self, spring, path=None) -> SaveResult:
        """Write the spring as a parameter file: under path, or as
        "torsvit.tmp" beside the library when no path is given. A relative
        path is relative to the current folder."""
        rec = spring if isinstance(spring, TSpringRec) else spring.to_record()
        if path is None:
            # The library writes beside its own file; known here only when it
            # was loaded by path rather than found by the system's search.
            where = os.path.join(os.path.dirname(os.path.realpath(self.path)), "torsvit.tmp") \
                if os.path.dirname(self.path) else None
            with _CALL_LOCK:
                ok = self.raw.ECTQNPSAVETMP(SPRING_REC_SIZE, rec, 0) != 0
        else:
            where = os.fspath(path)
            name = _to_record_string(where, "path")
            with _CALL_LOCK:
                ok = self.raw.ECTQNPSAVEUSE(SPRING_REC_SIZE, rec, 0, ctypes.byref(name)) != 0
        return SaveResult(ok, where, "written" if ok else "not written; an earlier file is kept")


_default: Optional[Library] = None


def load(path=None) -> Library:
    """Load the library (see the module's notes on where it is found) and
    make it the one that design(), verify(), user() and save() use."""
    global _default
    _default = Library(path)
    return _default


def default_library() -> Library:
    return _default if _default is not None else load()


def design(**task) -> DesignResult:
    return default_library().design(**task)


def verify(**task) -> Result:
    return default_library().verify(**task)


def user(mode: int, **task) -> Result:
    return default_library().user(mode, **task)


def save(spring, path=None) -> SaveResult:
    return default_library().save(spring, path)
