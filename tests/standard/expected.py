#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Expected figures of the standard-based module for a table of springs,
worked out here from the formulas themselves, apart from the C++ code.

Sources of each formula (the full list is in data/derived/SOURCES.md):
  D = D1 - d, w = D/d, q = (w + 0.07)/(w - 0.75),
  sigma = q*32*M/(pi*d^3), R = E*d^4/(3667*D*nk) N*mm per degree,
  nk = n + (l1 + l2)/(3*pi*D), alpha = M/R        -- EN 13906-3
  allowable = 0.7*Rm                              -- EN 13906-3, static
  Di(alpha) = D*n/(n + alpha/360) - d             -- coils gain alpha/360 turns
  L0 = d*(n + 1) + n*a for every gap a, close-wound at a = 0 (Mott, Machine
  Elements in Mechanical Design; Newcomb Spring, torsion spring length:
  d(N + 1) close-wound); L(alpha) = L0 + alpha/360*(a + d)
  wire = pi*D*n + l1 + l2, mass = rho*pi*d^2/4*wire
  fatigue: share p of Rm for a cycle from zero (Shigley's Mechanical
  Engineering Design, table of maximum recommended bending stresses for
  torsion springs in cyclic applications), joined to Rm by a Goodman line:
  permissible stroke = p*(Rm - sigma1), safety factor = permissible/(sigma2 - sigma1)
  the second method (Shigley's Mechanical Engineering Design, 9th ed.,
  helical torsion springs, after the SMI):
  Ki = (4C^2 - C - 1)/(4C(C - 1)), R = E*d^4/(10.8*D*nk) per turn (/360 per
  degree), allowable = 0.78 (music wire, cold drawn), 0.87 (oil tempered),
  0.61 (austenitic stainless) * Rm
  modulus at a working temperature T: E*(1 - 0.02*(T - 20)/55), about 2 % per
  55 degC (SMI, on acewirespring.com/elastic-modules.html)

The load's direction, the scope and the legs (the table geometry_cases.inc):
  opening load: the body unwinds alpha/360 turns, D*n = D(alpha)*(n - alpha/360),
  closing: D*n = D(alpha)*(n + alpha/360); inner = D(alpha) - d, outer =
  D(alpha) + d; body L(alpha) = L0 -+ alpha/360*(a + d)
  uncorrected stress 32*M/(pi*d^3), q = 1 (the bending stress of a round wire)
  leg bend of inner radius r: q at the bend's index (2r + d)/d, i.e.
  (2r/d + 1.07)/(2r/d + 0.25); leg stress = that factor * 32*M/(pi*d^3)
  scope (EN 13906-3:2014, table 1, cold coiled): d <= 20 mm, n >= 2, 4 <= w <= 20
  free leg angle of n coils: the fraction of n beyond its whole turns * 360

Run without arguments it prints the C++ table (standard_cases.inc); with
--check FILE it says whether FILE holds exactly that table. With
"geometry" first it does the same for the table geometry_cases.inc.
"""
import math
import sys

FATIGUE = {  # (row, peened): (share at 1e5, share at 1e6)
    ("music", False): (0.53, 0.50), ("music", True): (0.62, 0.60),
    ("oil", False): (0.55, 0.53), ("oil", True): (0.64, 0.60),
}
# The wire kinds in the order of the table's kind column; the fatigue row
# each reads (hard-drawn wire has none) and its static share by Shigley.
# "cold" is patented cold-drawn carbon wire, music wire among it.
KINDS = ["cold", "oil", "hard", "stainless"]
ROW = {"cold": "music", "oil": "oil", "hard": None, "stainless": "music"}
SHIGLEY_SHARE = {"cold": 0.78, "hard": 0.78, "oil": 0.87, "stainless": 0.61}
NONE = float("nan")

# d, D1, n, l1, l2, E, rho, gap, Rm, M1, M2, cycles, peened, kind[, method, T]
SPRINGS = [
    (0.5, 2.5, 3, 0, 0, 206000, 7850, 0, 2600, 20, 40, 0, False, "cold"),
    (0.5, 8.5, 40, 10, 10, 206000, 7850, 0.1, 2600, 5, 12, 1e5, False, "cold"),
    (1.0, 6.0, 10, 0, 0, 206000, 7850, 0, 2000, 100, 300, 1e6, True, "cold"),
    (1.6, 16.0, 12.5, 20, 25, 206000, 7850, 0.2, 1800, 200, 600, 3e5, False, "oil"),
    (2.0, 20.0, 8, 0, 0, 200000, 7850, 0.5, 1600, 500, 1000, 0, False, "cold"),
    (2.5, 20.0, 22.5, 30, 30, 206000, 7850, 0.5, 1620, 500, 1000, 1e4, True, "oil"),
    (3.0, 51.0, 6, 40, 0, 206000, 7850, 0, 1700, 2000, 4000, 5e5, False, "oil"),
    (4.0, 36.0, 15, 50, 50, 206000, 7800, 1.0, 1500, 5000, 12000, 0, False, "cold"),
    (5.0, 45.0, 4.25, 0, 0, 206000, 7850, 0, 1450, 20000, 40000, 1e5, True, "cold"),
    (6.3, 70.0, 30, 60, 80, 206000, 7850, 0.3, 1400, 30000, 60000, 1e6, False, "oil"),
    (8.0, 40.0, 3, 100, 100, 206000, 7850, 0, 1300, 80000, 150000, 2e5, False, "cold"),
    (8.0, 136.0, 10.5, 0, 120, 206000, 7850, 2.0, 1300, 50000, 90000, 0, False, "oil"),
    # The second method on each kind, and the modulus at temperature.
    (2.0, 20.0, 10, 25.4, 25.4, 196500, 7850, 0, 2030, 100, 300, 3e5, False, "cold",
     "shigley", NONE),
    (1.6, 16.0, 12.5, 20, 25, 206000, 7850, 0.2, 1800, 200, 600, 3e5, True, "oil",
     "shigley", NONE),
    (1.0, 10.0, 6, 5, 5, 193000, 7900, 0, 1900, 30, 80, 5e5, False, "stainless",
     "shigley", 150),
    (3.0, 30.0, 8, 0, 0, 206000, 7850, 0.3, 1600, 1000, 3000, 1e5, False, "hard",
     "shigley", NONE),
    (2.5, 25.0, 9, 10, 10, 206000, 7850, 0, 1650, 400, 900, 2e6, False, "cold",
     "en13906", 250),
    (1.2, 12.0, 7.25, 0, 15, 193000, 7900, 0.1, 1850, 40, 90, 1e6, True, "stainless",
     "en13906", -40),
]


def share(cycles, kind, peened):
    if cycles < 1e4 or cycles > 1e6 or ROW[kind] is None:
        return None
    a, b = FATIGUE[(ROW[kind], peened)]
    if cycles <= 1e5:
        return a
    return a + (b - a) * (math.log10(cycles) - 5)


def full(s):
    return tuple(s) + (("en13906", NONE) if len(s) == 14 else ())


def figures(s):
    d, D1, n, l1, l2, E, rho, gap, Rm, M1, M2, cycles, peened, kind, method, T = full(s)
    if not math.isnan(T):
        E = E * (1 - 0.02 * (T - 20) / 55)
    D = D1 - d
    w = D / d
    nk = n + (l1 + l2) / (3 * math.pi * D)
    if method == "shigley":
        q = (4 * w * w - w - 1) / (4 * w * (w - 1))
        R = E * d**4 / (10.8 * D * nk) / 360
        allow = SHIGLEY_SHARE[kind] * Rm
    else:
        q = (w + 0.07) / (w - 0.75)
        R = E * d**4 / (3667 * D * nk)
        allow = 0.7 * Rm
    pitch = d + gap
    L0 = d * (n + 1) + n * gap
    out = [D, w, q, nk, R, allow]
    sig = []
    for M in (M1, M2):
        a = M / R
        sigma = q * 32 * M / (math.pi * d**3)
        sig.append(sigma)
        out += [a, sigma, sigma / allow, D * n / (n + a / 360) - d, L0 + a / 360 * pitch]
    wire = math.pi * D * n + l1 + l2
    out += [L0, (n + 1) * d, wire, rho * math.pi * d * d / 4 * wire * 1e-9]
    p = share(cycles, kind, peened)
    allowed = p * (Rm - sig[0]) if p is not None else NONE
    stroke = sig[1] - sig[0] if p is not None else NONE
    out += [allowed, stroke, allowed / stroke, E, allow / Rm]
    return out


def table():
    lines = ["// Generated by tests/standard/expected.py; do not edit by hand.",
             "// d, D1, n, l1, l2, E, rho, gap, Rm, M1, M2, cycles, peened, kind (cold,",
             "// oil, hard, stainless), Shigley's method, temperature;",
             "// D, w, q, nk, R, allowable; at M1 and M2: angle, stress, ratio, inner",
             "// diameter, body length; free body length, close-wound, wire length, mass,",
             "// stroke allowed, stroke, safety factor, modulus used, static share."]
    for s in SPRINGS:
        f = full(s)
        given = list(f[:12]) + [1 if f[12] else 0, KINDS.index(f[13]),
                                1 if f[14] == "shigley" else 0, f[15]]
        want = figures(s)
        cells = ", ".join(repr(float(v)) if not math.isnan(v) else "kNaN" for v in given + want)
        lines.append("{" + cells + "},")
    return "\n".join(lines) + "\n"


# d, D1, n, l1, l2, E, gap, M, opening, r1, r2 (an r of -1: no bend radius)
GEOMETRY = [
    (1.0, 10.0, 6.25, 0, 0, 206000, 0, 300, True, 1.0, -1),
    (1.0, 10.0, 6.25, 0, 0, 206000, 0, 300, False, 1.0, 2.5),
    (2.0, 20.0, 8, 10, 10, 200000, 0.5, 1200, True, -1, 0.5),
    (0.8, 6.0, 1.75, 5, 5, 206000, 0, 60, False, 0.8, -1),
    (22.0, 300.0, 5.5, 0, 0, 206000, 2.0, 4e6, False, 30.0, 40.0),
    (3.0, 66.0, 12.9, 40, 0, 206000, 0, 5000, True, -1, -1),
]


def geometry(g):
    d, D1, n, l1, l2, E, gap, M, opening, r1, r2 = g
    D = D1 - d
    w = D / d
    nk = n + (l1 + l2) / (3 * math.pi * D)
    R = E * d**4 / (3667 * D * nk)
    a = M / R
    turns = n - a / 360 if opening else n + a / 360
    Da = D * n / turns
    L0 = d * (n + 1) + n * gap
    body = L0 - a / 360 * (d + gap) if opening else L0 + a / 360 * (d + gap)
    plain = 32 * M / (math.pi * d**3)
    factors = [((2 * r / d + 1.07) / (2 * r / d + 0.25)) if r >= 0 else float("nan")
               for r in (r1, r2)]
    known = [f for f in factors if not math.isnan(f)]
    leg = max(known) * plain if known else float("nan")
    inside = 1.0 if d <= 20 and n >= 2 and 4 <= w <= 20 else 0.0
    return [a, Da - d, Da + d, body, plain, factors[0], factors[1], leg, inside,
            (n - math.floor(n)) * 360]


def geometry_table():
    lines = ["// Generated by tests/standard/expected.py geometry; do not edit by hand.",
             "// d, D1, n, l1, l2, E, gap, M, opening, r1, r2 (-1: none); angle, inner and",
             "// outer diameter and body length at M, stress at q = 1, the legs' factors",
             "// (NaN: none), leg stress, inside the scope (1), free leg angle."]
    for g in GEOMETRY:
        given = list(g[:8]) + [1 if g[8] else 0, g[9], g[10]]
        cells = ", ".join(repr(float(v)) if not math.isnan(v) else "kNaN"
                          for v in given + geometry(g))
        lines.append("{" + cells + "},")
    return "\n".join(lines) + "\n"


if __name__ == "__main__":
    if len(sys.argv) > 1 and sys.argv[1] == "geometry":
        sys.argv.pop(1)
        text = geometry_table()
    else:
        text = table()
    if len(sys.argv) == 3 and sys.argv[1] == "--check":
        with open(sys.argv[2], encoding="utf-8") as f:
            same = f.read() == text
        print("the table matches its script" if same else "the table differs from its script")
        sys.exit(0 if same else 1)
    sys.stdout.write(text)
