# SPDX-License-Identifier: MIT
"""The two records of the library as byte layouts, packed and unpacked with
one precompiled struct each: turning a record into Python values is one C
call, not one ctypes attribute read a field."""

from __future__ import annotations

import struct
from typing import Dict, List, Tuple

SPRING_REC_SIZE = 1104
INPUT_REC_SIZE = 1480
DESIGN_ROWS = 20
ENCODING = "cp1251"

# (field, kind, offset) in the order of torsvit.h. Kinds: "d" double, "i"
# int32, "b" byte, "s" record string (a length byte and 255 bytes), "xN"
# an area of N bytes that is no field (padding, unused, not read).
SPRING_LAYOUT: List[Tuple[str, str, int]] = [
    ("Tau", "d", 0), ("RTau", "d", 8), ("InpTau", "d", 16), ("G", "d", 24),
    ("Ro", "d", 32), ("E", "d", 40), ("Mu", "d", 48), ("rGhd", "d", 56),
    ("Ghd", "d", 64), ("Coef_Z", "d", 72), ("Klass_Spring", "i", 80),
    ("Typ_Spring", "i", 84), ("UserMaterial", "i", 88), ("typCalc", "i", 92),
    ("Unused1", "x256", 96), ("Clearance", "d", 352), ("T", "d", 360),
    ("Dpr1", "d", 368), ("D1", "d", 376), ("AngleN", "d", 384),
    ("SpringN", "d", 392), ("ResursN", "d", 400), ("Ho", "d", 408),
    ("AngleI", "i", 416), ("Pad1", "x4", 420), ("M0", "d", 424),
    ("M1", "d", 432), ("M2", "d", 440), ("M3", "d", 448), ("T0", "d", 456),
    ("T1", "d", 464), ("T2", "d", 472), ("T3", "d", 480), ("T2p", "d", 488),
    ("N_Spire", "d", 496), ("N_SpireA", "d", 504), ("N_SpireX", "d", 512),
    ("Mass_Spring", "d", 520), ("Lr_Spring", "d", 528), ("C_Spring", "d", 536),
    ("Mat_Spring", "s", 544), ("InpMat_Spring", "s", 800),
    ("Other_Material", "b", 1056), ("Pad2", "x3", 1057),
    ("ScrolBarNs", "i", 1060), ("Unused2", "x40", 1064),
]

INPUT_LAYOUT: List[Tuple[str, str, int]] = [
    ("Tau", "d", 0), ("RTau", "d", 8), ("InpTau", "d", 16), ("G", "d", 24),
    ("Ro", "d", 32), ("E", "d", 40), ("Mu", "d", 48), ("rGhd", "d", 56),
    ("Ghd", "d", 64), ("NotRead1", "x8", 72),
    ("Mat_Spring", "s", 80), ("NotRead2", "x256", 336),
    ("typCalc", "i", 592), ("NotRead3", "x260", 596),
    ("Klass_Spring", "i", 856), ("Typ_Spring", "i", 860), ("UseInpTau", "b", 864),
    ("NotRead4", "x7", 865), ("Clearance", "d", 872), ("Dpr1", "d", 880),
    ("NotRead5", "x8", 888), ("D1", "d", 896),
    ("NotRead6", "x16", 904), ("AngleN", "d", 920), ("N_Spire", "d", 928),
    ("T", "d", 936), ("ResursN", "d", 944), ("NotRead7", "x8", 952),
    ("M0", "d", 960), ("M1", "d", 968), ("M2", "d", 976), ("M3", "d", 984),
    ("T0", "d", 992), ("T1", "d", 1000), ("NotRead8", "x8", 1008),
    ("T3", "d", 1016), ("NotRead9", "x88", 1024),
    ("InpMat_Spring", "s", 1112), ("NotRead10", "x24", 1368),
    ("N_SpireX", "d", 1392), ("NotRead11", "x8", 1400),
    ("N_SpireA", "d", 1408), ("NotRead12", "x12", 1416),
    ("ScrolBarNs", "i", 1428), ("NotRead13", "x48", 1432),
]

_SIZES = {"d": 8, "i": 4, "b": 1, "s": 256}
_CODES = {"d": "d", "i": "i", "b": "B", "s": "256s"}


def _size(kind: str) -> int:
    return int(kind[1:]) if kind.startswith("x") else _SIZES[kind]


def _fields(layout: List[Tuple[str, str, int]]) -> List[Tuple[str, str, int]]:
    return [(n, k, o) for n, k, o in layout if not k.startswith("x")]


def _struct(layout: List[Tuple[str, str, int]], size: int) -> struct.Struct:
    # Each field must start where the one before ends, and the last must end
    # at the record's size: a slip in the table shows at import.
    at = 0
    for name, kind, offset in layout:
        if offset != at:
            raise ImportError(f"record layout: {name} at {offset}, expected {at}")
        at += _size(kind)
    if at != size:
        raise ImportError(f"record layout: {at} bytes, expected {size}")
    fmt = "<" + "".join(f"{kind[1:]}x" if kind.startswith("x") else _CODES[kind]
                        for _, kind, _ in layout)
    made = struct.Struct(fmt)
    assert made.size == size
    return made


SPRING_FIELDS = _fields(SPRING_LAYOUT)
INPUT_FIELDS = _fields(INPUT_LAYOUT)
SPRING_STRUCT = _struct(SPRING_LAYOUT, SPRING_REC_SIZE)
INPUT_STRUCT = _struct(INPUT_LAYOUT, INPUT_REC_SIZE)

# Per input field: (kind, offset, struct for that one field).
INPUT_PACK = {n: (k, o, struct.Struct("<" + _CODES[k])) for n, k, o in INPUT_FIELDS}
SPRING_PACK = {n: (k, o, struct.Struct("<" + _CODES[k])) for n, k, o in SPRING_FIELDS}


def text_of(record_string: bytes) -> str:
    """The text of a record string: its length byte, then that many
    Windows-1251 bytes (0x98, which has no character, shows as U+FFFD)."""
    return record_string[1:1 + record_string[0]].decode(ENCODING, errors="replace")


def texts_of(records: bytes, offset: int, count: int, size: int) -> List[str]:
    """The texts of the record string at offset of each of count records of
    size bytes, as text_of reads them: each distinct string decoded once,
    since a design's rows mostly share one material's name."""
    lengths = records[offset:offset + count * size:size]
    if lengths.count(0) == count:
        return [""] * count
    known: Dict[bytes, str] = {}
    texts = []
    for at, length in zip(range(offset, offset + count * size, size), lengths):
        key = records[at:at + 1 + length]
        text = known.get(key)
        if text is None:
            text = known[key] = text_of(key)
        texts.append(text)
    return texts


def record_string(text: str) -> bytes:
    """256 bytes holding text; the caller has checked that it fits."""
    data = text.encode(ENCODING)
    return bytes((len(data),)) + data
