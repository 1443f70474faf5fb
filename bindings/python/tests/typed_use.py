# SPDX-License-Identifier: MIT
"""A user's script, checked with mypy --strict against the installed
package by test_typing.py: each line leans on a type the package declares."""

from typing import TYPE_CHECKING, Any, List, Optional, Sequence

import torsvit

if TYPE_CHECKING:
    import numpy
    from numpy.typing import NDArray


def thinnest(result: torsvit.DesignResult) -> Optional[torsvit.Spring]:
    candidates: Sequence[torsvit.Spring] = result.candidates
    first: torsvit.Spring = candidates[0]
    some: List[torsvit.Spring] = result.candidates[1:3]
    return first if some or candidates else None


def as_table(result: torsvit.DesignResult) -> float:
    table: "NDArray[numpy.void]" = result.candidates.to_numpy()
    wires: "NDArray[Any]" = result.candidates.column("Dpr1")
    return float(wires.sum()) + len(table)


def main() -> None:
    found = torsvit.design(M1=500, M2=1000.0, AngleN=90, D1=20, rGhd=1000, E=206000,
                           Ro=7850, Clearance=0.5, ScrolBarNs=3, UseInpTau=True, InpTau=1800)
    spring = thinnest(found)
    print(as_table(found))
    wire: float = spring.Dpr1 if spring is not None else 0.0
    checked: torsvit.Result = torsvit.verify(D1=20, Dpr1=wire, N_Spire=8, E=200000, M0=500,
                                             rGhd=1000, Ro=7850, Klass_Spring=2, Typ_Spring=1)
    tests: Sequence[torsvit.LibraryTest] = checked.tests
    names: List[str] = [t.name for t in tests]
    with torsvit.Library() as lib:
        user: torsvit.Result = lib.user("wire", D1=20, Dpr1=2, N_Spire=10, M1=200, M2=500)
    if user.spring is not None and spring is not None:
        verdict: torsvit.StandardResult = torsvit.standard(spring, Leg1=20, Rm=2000.0,
                                                           TolDe=0.2, TolLegAngle=5)
        softest: Optional[float] = verdict.rate_min
        lowest: Optional[float] = verdict.points[0].moment_min
        print(verdict.verdict, names, softest, lowest)
    runs: torsvit.Runs = torsvit.run_many([{"M1": 500}, {"M1": 600}], jobs=2)
    for run in runs:
        code: Optional[int] = run.result.code if run.result is not None else None
        print(run.task, code, run.error)
    sized: torsvit.SizeRows = torsvit.size(M2=1000, AngleN=90, D1_min=15, D1_max=30.0,
                                           materials=["spces001", "stainless"], Load="closing",
                                           outside_scope=False, top=3)
    best: Sequence[torsvit.SizeRow] = sized[:2]
    masses: List[float] = [row.mass for row in sized]
    allowable: Optional[float] = sized[0].allowable if sized else None
    print(best, masses, allowable, sized.binding, sized.left_out)
    fields: List[torsvit.Field] = torsvit.fields()
    print(len(fields), torsvit.library_version())


if __name__ == "__main__":
    main()
