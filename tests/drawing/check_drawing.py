#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The manufacturing drawing as its readers see it.

check_drawing.py PART TORSVIT SCRATCH, PART one of
  dxf       the DXF read by ezdxf: its layers, its entities on them, and each
            dimension's measurement (over the sheet's scale) and text equal to
            the spring's figures from the verdict's JSON; every dimension kept
            by ezdxf's audit, drawn by its drawing add-on from the dimension's
            own block, whose text is the measurement;
  pages     the PDF and the SVG rendered (poppler, librsvg): the leg angles,
            the data and the title block there, every word inside the frame;
  bands     the tolerance bands against a computation of their own, by
            EN 13906-3's rate R = E·d⁴/(3667·D·n_k), n_k = n + (l1 + l2)/(3π·D),
            at every corner of the tolerances;
  refusals  bad input refused with exit 2 and no file written.
Exit 77 (skipped) when a reader is not installed.
"""
import itertools
import json
import math
import os
import re
import shutil
import subprocess
import sys

PART, TORSVIT, SCRATCH = sys.argv[1], sys.argv[2], sys.argv[3]
os.makedirs(SCRATCH, exist_ok=True)
ENV = dict(os.environ, SOURCE_DATE_EPOCH="1700000000")

# Two springs that differ where the drawing does: a right-hand one of whole
# coils with an arbor and three working points, and a left-hand one of a
# quarter coil more (legs at 90° free), no arbor; and that one wound up
# past a turn.
SPRINGS = {
    "right": {"D1": 20, "Dpr1": 2, "Clearance": 0.5, "N_Spire": 8, "N_SpireA": 1.5,
              "N_SpireX": 0.5, "E": 200000, "M0": 500, "M1": 300, "M2": 600, "rGhd": 1000,
              "Ro": 7850, "Typ_Spring": 1, "ResursN": 1000000, "UseInpTau": 1, "InpTau": 1600,
              "Leg1": 30, "Leg2": 40, "Winding": "right", "Arbor": 12},
    "left": {"D1": 12, "Dpr1": 1.2, "Clearance": 0.2, "N_Spire": 6.25, "E": 206000, "M0": 40,
             "M1": 100, "M2": 220, "rGhd": 1000, "Ro": 7850, "Typ_Spring": 1, "UseInpTau": 1,
             "InpTau": 1600, "Rm": 1900, "Leg1": 20, "Leg2": 25, "Winding": "left"},
}
# Wound up more than a turn at M2: its arc spans the remainder.
SPRINGS["turns"] = dict(SPRINGS["left"], M2=700, Winding="right")


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def task_file(name, extra=None):
    path = os.path.join(SCRATCH, name + ".json")
    with open(path, "w", encoding="utf-8") as f:
        json.dump(dict(SPRINGS[name], **(extra or {})), f)
    return path


def run(*args):
    return subprocess.run([TORSVIT, *args], capture_output=True, text=True, env=ENV, check=False)


def verdict(task):
    p = run("verify", "--task", task, "--format", "json")
    # 1 and 3 are answers too: a check failed, or could not be made.
    if p.returncode not in (0, 1, 3):
        fail("verify: " + p.stderr)
    return json.loads(p.stdout)["standard"]


def draw(task, path, *more):
    p = run("drawing", path, "--task", task, "--drawing-number", "X-7", *more)
    if p.returncode != 0 or not os.path.exists(path):
        fail("drawing " + path + ": exit " + str(p.returncode) + ": " + p.stderr)


def close(a, b, rel=1e-9, what=""):
    if not math.isclose(a, b, rel_tol=rel, abs_tol=1e-9):
        fail("%s: %r is not %r" % (what, a, b))


def shown(v):
    # The sheet letters a figure with four significant digits.
    return float("%.4g" % v)


def decoded(text):
    return re.sub(r"\\U\+([0-9A-Fa-f]{4})", lambda m: chr(int(m.group(1), 16)), text)


def check_dxf():
    try:
        import ezdxf
    except ImportError:
        print("python3-ezdxf is not installed")
        sys.exit(77)
    for name, spring in SPRINGS.items():
        task = task_file(name)
        std = verdict(task)
        path = os.path.join(SCRATCH, name + ".dxf")
        draw(task, path)
        doc = ezdxf.readfile(path)
        stored = len(doc.modelspace().query("DIMENSION"))
        audit = doc.audit()
        if audit.has_errors or len(doc.modelspace().query("DIMENSION")) != stored:
            fail(name + ": ezdxf's audit kept %d of %d dimensions: %s"
                 % (len(doc.modelspace().query("DIMENSION")), stored,
                    [f.message for f in audit.fixes if "DIMENSION" in f.message]))
        msp = doc.modelspace()
        layers = {"outline", "centre lines", "dimensions", "text"}
        if not layers <= {layer.dxf.name for layer in doc.layers}:
            fail(name + ": layers " + str([layer.dxf.name for layer in doc.layers]))
        kinds = {}
        for e in msp:
            kinds.setdefault(e.dxftype(), set()).add(e.dxf.layer)
        if kinds.get("DIMENSION") != {"dimensions"} or kinds.get("TEXT") != {"text"}:
            fail(name + ": layers of the dimensions and texts " + str(kinds))
        if "outline" not in kinds.get("LINE", set()) or "CIRCLE" not in kinds:
            fail(name + ": no outline lines or circles: " + str(kinds))
        texts = [decoded(t.dxf.text) for t in msp.query("TEXT")]
        scale_text = next(t for t in texts if t.startswith("scale "))
        a, b = scale_text[6:].split(",")[0].split(":")
        scale = float(a) / float(b)
        d, De = spring["Dpr1"], spring["D1"]
        angles = {p: v["angle"] for p, v in std["points"].items() if p != "M3"}
        free = std["leg_angle_of_coils"]
        close(free, math.fmod(std["coils"], 1) * 360, what=name + ": the free leg angle")
        want = {"De": ("Ø", De), "d": ("d ", d), "l1": ("l1 ", spring["Leg1"]),
                "l2": ("l2 ", spring["Leg2"]), "Di": ("Di Ø", std["inner_diameter_free"]),
                "L0": ("", std["body_length_free"])}
        if "Arbor" in spring:
            want["arbor"] = ("arbor Ø", spring["Arbor"])
        for p, angle in angles.items():
            if angle > 0.01:
                want["alpha" + p[1:]] = ("α" + p[1:] + " ", angle)
        if free > 0.01:
            want["free"] = ("°", free)
        seen = {}
        for dim in msp.query("DIMENSION"):
            text = decoded(dim.dxf.text)
            kind = dim.dimtype & 7
            for key, (prefix, _) in sorted(want.items(), key=lambda kv: -len(kv[1][0])):
                if key == "free":
                    match = kind == 2 and not text.startswith("α")
                elif key == "L0":
                    match = kind == 0 and re.fullmatch(r"[0-9.]+", text) is not None
                else:
                    match = text.startswith(prefix)
                if match and key not in seen:
                    seen[key] = (kind, text, dim.get_measurement())
                    break
        if set(seen) != set(want):
            fail(name + ": dimensions %s, wanted %s" % (sorted(seen), sorted(want)))
        for key, (kind, text, measured) in seen.items():
            figure = want[key][1]
            angular = key.startswith("alpha") or key == "free"
            if kind != (2 if angular else 3 if key in ("Di", "arbor") else 0):
                fail(name + ": " + key + " is a dimension of type " + str(kind))
            # An angle's arc spans what is left of a whole turn.
            close(measured if angular else measured / scale,
                  math.fmod(figure, 360) if angular else figure, 1e-6, name + ": " + key)
            number = float(re.findall(r"[0-9]+(?:\.[0-9]+)?", text.split("at")[0])[-1])
            close(number, shown(figure), 1e-9, name + ": the text of " + key)
        drawn = drawn_dimension_texts(doc)
        for dim in msp.query("DIMENSION"):
            text = decoded(dim.dxf.text)
            block = dim.get_geometry_block()
            if block is None:
                fail(name + ": no block of its own for the dimension " + text)
            inside = {t.dxf.handle: decoded(t.dxf.text) for t in block.query("TEXT")}
            # The text checked above against the figure is the one the block shows.
            if list(inside.values()) != [text]:
                fail(name + ": the block of " + text + " says " + str(list(inside.values())))
            # Drawn as stored: the add-on drew this block's own text, once.
            if drawn.get(dim.dxf.handle) != [(h, t) for h, t in inside.items()]:
                fail(name + ": ezdxf's drawing add-on drew %s for the dimension %s"
                     % (drawn.get(dim.dxf.handle), text))
    check_dxf_in_inches(ezdxf)


def check_dxf_in_inches(ezdxf):
    """A sheet in inches stays a millimetre sheet (its paper is ISO's) and
    says so by its scale; each length dimension measures, through its own
    factor, the inch figure its text states."""
    spring = SPRINGS["right"]
    task = task_file("right")
    std = verdict(task)
    path = os.path.join(SCRATCH, "right-inches.dxf")
    draw(task, path, "--units", "us")
    doc = ezdxf.readfile(path)
    if doc.header.get("$INSUNITS") != 4:
        fail("inches: $INSUNITS " + str(doc.header.get("$INSUNITS")))
    msp = doc.modelspace()
    texts = [decoded(t.dxf.text) for t in msp.query("TEXT")]
    if not any(t.startswith("scale ") and t.endswith(", dimensions in inches") for t in texts):
        fail("inches: no title block says so: " + str([t for t in texts if "scale" in t]))
    # By prefix, the longest first; the body length's text is its figure.
    lengths = [("arbor Ø", spring["Arbor"]), ("Di Ø", std["inner_diameter_free"]),
               ("l1 ", spring["Leg1"]), ("l2 ", spring["Leg2"]), ("Ø", spring["D1"]),
               ("d ", spring["Dpr1"]), ("", std["body_length_free"])]
    seen = set()
    for dim in msp.query("DIMENSION"):
        if dim.dimtype & 7 in (2, 5):  # an angle
            continue
        text = decoded(dim.dxf.text)
        prefix, mm = next((p, v) for p, v in lengths
                          if text.startswith(p) and (p or re.fullmatch(r"[0-9.]+", text)))
        inches = mm / 25.4
        close(dim.get_measurement() * dim.override().get("dimlfac"), inches, 1e-6,
              "inches: the measure of " + text)
        close(float(text[len(prefix):]), shown(inches), 1e-9, "inches: the text " + text)
        seen.add(prefix)
    if seen != {p for p, _ in lengths}:
        fail("inches: dimensions " + str(sorted(seen)))


def drawn_dimension_texts(doc):
    """The texts ezdxf's drawing add-on draws for each dimension, by the dimension's
    handle, each with the handle of the block entity it copies; drawn with matplotlib
    when it is installed, else recorded by the add-on's basic backend."""
    from ezdxf.addons.drawing import Frontend, RenderContext
    try:
        import logging
        import matplotlib
        matplotlib.use("Agg")
        # The sheet's text style names the CAD programs' own font, which
        # matplotlib does not have.
        logging.getLogger("matplotlib.font_manager").setLevel(logging.ERROR)
        import matplotlib.pyplot as plt
        from ezdxf.addons.drawing.matplotlib import MatplotlibBackend as base
        figure = plt.figure()
        args = (figure.add_axes([0, 0, 1, 1]),)
    except ImportError:
        from ezdxf.addons.drawing.debug_backend import BasicBackend as base
        args = ()
    drawn = {}

    class Recording(base):
        def draw_text(self, text, transform, properties, cap_height):
            parents = [e for e, _ in self.entity_stack if e.dxftype() == "DIMENSION"]
            if parents:
                source = self.current_entity.source_of_copy
                drawn.setdefault(parents[-1].dxf.handle, []).append(
                    (source.dxf.handle if source is not None else None, decoded(text)))
            super().draw_text(text, transform, properties, cap_height)

    Frontend(RenderContext(doc), Recording(*args)).draw_layout(doc.modelspace(), finalize=True)
    return drawn

def words_inside(pdf, what):
    """Every word's box inside the sheet's frame (20 mm from the left edge, 10 mm from the
    others)."""
    box = subprocess.run(["pdftotext", "-bbox", pdf, "-"], capture_output=True, text=True,
                         check=True).stdout
    page = re.search(r'<page width="([0-9.]+)" height="([0-9.]+)"', box)
    width, height = float(page.group(1)), float(page.group(2))
    frame, binding = 10 / 25.4 * 72, 20 / 25.4 * 72
    words = re.findall(r'xMin="([0-9.-]+)" yMin="([0-9.-]+)" xMax="([0-9.-]+)" '
                       r'yMax="([0-9.-]+)">([^<]*)</word>', box)
    if len(words) < 40:
        fail(what + ": only %d words" % len(words))
    for x0, y0, x1, y1, word in words:
        if float(x0) < binding - 1 or float(y0) < frame - 1 or float(x1) > width - frame + 1 \
                or float(y1) > height - frame + 1:
            fail(what + ": \"%s\" at %s..%s, %s..%s lies outside the frame of %.0f × %.0f pt"
                 % (word, x0, x1, y0, y1, width, height))
    return width, height


def lines_inside(svg, what):
    """Every line and circle of the sheet inside its frame."""
    with open(svg, encoding="utf-8") as f:
        text = f.read()
    box = re.search(r"viewBox='0 0 ([0-9.]+) ([0-9.]+)'", text)
    width, height = float(box.group(1)), float(box.group(2))
    xs, ys = [], []
    for x1, y1, x2, y2 in re.findall(r"<line x1='([-0-9.]+)' y1='([-0-9.]+)' x2='([-0-9.]+)' "
                                     r"y2='([-0-9.]+)'", text):
        xs += [float(x1), float(x2)]
        ys += [float(y1), float(y2)]
    for cx, cy, r in re.findall(r"<circle cx='([-0-9.]+)' cy='([-0-9.]+)' r='([-0-9.]+)'", text):
        xs += [float(cx) - float(r), float(cx) + float(r)]
        ys += [float(cy) - float(r), float(cy) + float(r)]
    if len(xs) < 50:
        fail(what + ": only %d points drawn" % len(xs))
    if min(xs) < 20 - 0.01 or max(xs) > width - 10 + 0.01 or min(ys) < 10 - 0.01 \
            or max(ys) > height - 10 + 0.01:
        fail(what + ": the drawing spans %.1f..%.1f × %.1f..%.1f mm, beyond its frame"
             % (min(xs), max(xs), min(ys), max(ys)))


def page_text(pdf):
    return subprocess.run(["pdftotext", pdf, "-"], capture_output=True, text=True,
                          check=True).stdout


def check_pages():
    for tool in ("pdftotext", "rsvg-convert"):
        if shutil.which(tool) is None:
            print(tool + " is not installed")
            sys.exit(77)
    check_sheets("right", task_file("right", {"TolWire": 0.02, "TolDe": 0.2, "TolCoils": 0.25,
                                              "TolLeg": 1, "TolLegAngle": 5}))
    check_sheets("left", task_file("left", {"TolLegAngle": 3}))
    check_design_rows()
    check_size_rank()


def check_sheets(name, task):
    std = verdict(task)
    sheets = {}
    for paper in ("a4", "a3"):
        pdf = os.path.join(SCRATCH, name + "-" + paper + ".pdf")
        draw(task, pdf, "--paper", paper)
        sheets[paper] = pdf
    svg = os.path.join(SCRATCH, name + ".svg")
    draw(task, svg)
    lines_inside(svg, name)
    svg_pdf = os.path.join(SCRATCH, name + "-svg.pdf")
    subprocess.run(["rsvg-convert", "-f", "pdf", "-o", svg_pdf, svg], check=True)
    sheets["svg"] = svg_pdf
    for what, pdf in sheets.items():
        width, height = words_inside(pdf, what)
        mm = (round(width / 72 * 25.4), round(height / 72 * 25.4))
        if mm != ((420, 297) if what == "a3" else (297, 210)):
            fail(what + ": a page of %s mm" % (mm,))
        text = page_text(pdf)
        for p in ("M1", "M2"):
            angle = "α%s %s° at %s" % (p[1:], "%.4g" % std["points"][p]["angle"], p)
            if angle not in text:
                fail(what + ": no \"" + angle + "\" on the sheet")
        band = std["tolerances"]["bands"]["M2"]
        for needed in ("spring data", "free leg angle", "winding sense", "band M2",
                       "%.4g…%.4g N·mm" % (band["moment_min"], band["moment_max"]),
                       "drawing no. X-7", "date 2023-11-14", "made with torsvit",
                       "Ø%g" % SPRINGS[name]["D1"]):
            if needed not in text:
                fail(what + ": \"" + needed + "\" is not on the sheet")


def rate(d, De, n, legs, E):
    D = De - d
    return E * d ** 4 / (3667 * D * (n + legs / (3 * math.pi * D)))


def check_bands():
    cases = [
        # name, tolerances (wire, De, coils, leg, leg angle)
        ("every tolerance", (0.02, 0.2, 0.25, 1, 5)),
        ("the leg angle alone", (0, 0, 0, 0, 5)),
        ("the wire alone", (0.03, 0, 0, 0, 0)),
    ]
    for name, tol in cases:
        keys = dict(zip(("TolWire", "TolDe", "TolCoils", "TolLeg", "TolLegAngle"), tol))
        task = task_file("left", keys)
        std = verdict(task)
        s = SPRINGS["left"]
        E, n = std["modulus"], std["coils"]
        corners = [rate(s["Dpr1"] + a * tol[0], s["D1"] + b * tol[1], n + c * tol[2],
                        s["Leg1"] + s["Leg2"] + 2 * e * tol[3], E)
                   for a, b, c, e in itertools.product((-1, 1), repeat=4)]
        lo, hi = min(corners), max(corners)
        close(std["tolerances"]["rate_min"], lo, what=name + ": the lowest rate")
        close(std["tolerances"]["rate_max"], hi, what=name + ": the highest rate")
        nominal = rate(s["Dpr1"], s["D1"], n, s["Leg1"] + s["Leg2"], E)
        bands = std["tolerances"]["bands"]
        if set(bands) != {"M0", "M1", "M2"}:
            fail(name + ": bands of " + str(sorted(bands)))
        for p in ("M0", "M1", "M2"):
            M = s[p]
            alpha = M / nominal
            b = bands[p]
            close(b["angle"], alpha, what=name + ": " + p + " nominal angle")
            close(b["moment_min"], max(0, lo * (alpha - tol[4])), what=name + ": " + p + " M min")
            close(b["moment_max"], hi * (alpha + tol[4]), what=name + ": " + p + " M max")
            close(b["angle_min"], max(0, M / hi - tol[4]), what=name + ": " + p + " α min")
            close(b["angle_max"], M / lo + tol[4], what=name + ": " + p + " α max")
        if tol[:4] == (0, 0, 0, 0):
            close(lo, nominal, what=name + ": an unchanged rate")
    # Without tolerances there is no band, in the JSON nor in the text.
    task = task_file("left")
    if "tolerances" in verdict(task):
        fail("a band without tolerances")
    if "tolerances:" in run("verify", "--task", task).stdout:
        fail("a band line without tolerances")
    text = run("verify", "--task", task_file("left", {"TolLegAngle": 5})).stdout
    if not re.search(r"tolerances: R [0-9.]+ … [0-9.]+ N·mm/°; M0 .* \(worst case\)", text):
        fail("no band line in the text:\n" + text)


def check_design_rows():
    """A design's --row names the candidate drawn."""
    here = os.path.dirname(os.path.abspath(__file__))
    worked = os.path.join(here, "..", "..", "examples", "worked.json")
    result = os.path.join(SCRATCH, "design.json")
    p = run("design", "--task", worked, "--format", "json")
    if p.returncode not in (0, 1, 3):
        fail("design: " + p.stderr)
    with open(result, "w", encoding="utf-8") as f:
        f.write(p.stdout)
    rows = json.loads(p.stdout)["rows"]
    for n in (0, 1):
        svg = os.path.join(SCRATCH, "row%d.svg" % n)
        q = run("design", "--task", result, "--row", str(n), "--drawing", svg)
        if q.returncode not in (0, 1, 3):
            fail("design --row %d --drawing: %s" % (n, q.stderr))
        with open(svg, encoding="utf-8") as f:
            drawn = re.search(r">d ([0-9.]+)<", f.read())
        close(float(drawn.group(1)), shown(rows[n]["spring"]["Dpr1"]), what="row %d's wire" % n)


def check_size_rank():
    """size --drawing draws the spring of --rank."""
    here = os.path.dirname(os.path.abspath(__file__))
    hinge = os.path.join(here, "..", "..", "examples", "size-hinge.json")
    svg = os.path.join(SCRATCH, "size-rank2.svg")
    p = run("size", "--task", hinge, "--format", "json", "--drawing", svg, "--rank", "2")
    if p.returncode != 0:
        fail("size --drawing: " + p.stderr)
    second = json.loads(p.stdout)["springs"][1]
    with open(svg, encoding="utf-8") as f:
        sheet = f.read()
    close(float(re.search(r">d ([0-9.]+)<", sheet).group(1)), shown(second["wire"]),
          what="rank 2's wire")
    close(float(re.search(r"free body length L0</text>\s*<text[^>]*>([0-9.]+) mm<", sheet).group(1)),
          shown(second["standard"]["body_length_free"]), what="rank 2's body length")


def check_refusals():
    task = task_file("right")
    out = os.path.join(SCRATCH, "refused")
    cases = [
        (["verify", "--task", task, "--Grade", "2"], "no tolerance grade is offered"),
        (["verify", "--task", task, "--TolDe", "-0.1"], "--TolDe: must not be negative"),
        (["drawing", out + ".svg", "--task", task, "--TolLegAngle", "-1"], "must not be negative"),
        (["drawing", out + ".bmp", "--task", task], "neither .svg, .dxf, .pdf nor .step"),
        (["drawing", out + ".svg", "--task", task, "--drawing-format", "png"],
         "must be svg, dxf, pdf or step"),
        (["drawing", out + ".pdf", "--task", task, "--paper", "a5"], "must be a4 or a3"),
        (["verify", "--task", task, "--drawing", ""], "no file name"),
    ]
    for args, said in cases:
        p = run(*args)
        if p.returncode != 2 or said not in p.stderr:
            fail(" ".join(args[:2] + args[3:]) + ": exit %d, %s" % (p.returncode, p.stderr))
    for ext in ("svg", "bmp", "pdf"):
        if os.path.exists(out + "." + ext):
            fail("a refused drawing was written: " + out + "." + ext)


{"dxf": check_dxf, "pages": check_pages, "bands": check_bands, "refusals": check_refusals}[PART]()
print("ok")
