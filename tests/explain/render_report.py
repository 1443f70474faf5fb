#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Renders report pages in headless Chromium and checks what a reader sees.

For each page: no console message or script error, no request that leaves
the machine, a screenshot with real content in it (not a blank page), no
table or figure wider than an A4 page once printed, and a PDF print on A4
whose charts' text is at least 8 pt, with no heading alone at the foot of
a page and no blank page (read back with pdftotext and pdftoppm).

    render_report.py OUT_DIR -- COMMAND...   runs COMMAND with OUT_DIR/report.html
                                             appended, then checks that file
    render_report.py OUT_DIR FILE.html...    checks the files as they are
    render_report.py --max-pages N OUT_DIR -- COMMAND...
                                             as the first form, and the print may have
                                             at most N A4 pages
    render_report.py --faulty OUT_DIR FILE.html...
                                             checks the checker: each page must fail,
                                             with the problem its <meta name="expect">
                                             names

Exit 0 when every page passes, 1 when one fails, 77 (skipped) when Chromium
is not installed. Only the standard library is used; Chromium is driven
through the DevTools protocol over a pipe, so no port is opened.
"""

import base64
import html
import html.parser
import json
import os
import re
import select
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib

SKIP = 77
A4_WIDTH_PT, A4_HEIGHT_PT = 595.28, 841.89


def find_chromium():
    for name in (os.environ.get("CHROMIUM", ""), "chromium", "chromium-browser", "google-chrome"):
        if name and shutil.which(name):
            return shutil.which(name)
    return None


class Browser:
    """One headless Chromium, spoken to over fds 3 and 4 of the child."""

    def __init__(self, exe, profile):
        to_child_r, self.to_child = os.pipe()
        self.from_child, from_child_w = os.pipe()
        args = [exe, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update",
                "--disable-sync", "--disable-extensions", "--hide-scrollbars",
                "--user-data-dir=" + profile, "--remote-debugging-pipe"]
        if os.geteuid() == 0:
            args.append("--no-sandbox")  # Chromium refuses to start its sandbox as root

        def wire():
            # Copies above both targets first, so that neither pipe end is
            # overwritten before it is moved; then 3 and 4 survive the exec.
            a, b = os.dup(to_child_r), os.dup(from_child_w)
            os.dup2(a, 3)
            os.dup2(b, 4)
            os.set_inheritable(3, True)
            os.set_inheritable(4, True)

        # Every other descriptor of ours is close-on-exec already.
        self.proc = subprocess.Popen(args, preexec_fn=wire, close_fds=False,
                                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        os.close(to_child_r)
        os.close(from_child_w)
        self.buffer = b""
        self.next_id = 0
        self.events = []

    def _read_message(self, deadline):
        while b"\0" not in self.buffer:
            left = deadline - time.monotonic()
            if left <= 0:
                raise TimeoutError("Chromium did not answer in time")
            ready, _, _ = select.select([self.from_child], [], [], left)
            if ready:
                chunk = os.read(self.from_child, 1 << 20)
                if not chunk:
                    raise RuntimeError("Chromium closed its pipe")
                self.buffer += chunk
        message, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(message)

    def call(self, method, params=None, session=None, timeout=60):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        os.write(self.to_child, json.dumps(message).encode() + b"\0")
        deadline = time.monotonic() + timeout
        while True:
            answer = self._read_message(deadline)
            if answer.get("id") == self.next_id:
                if "error" in answer:
                    raise RuntimeError("%s: %s" % (method, answer["error"]))
                return answer.get("result", {})
            self.events.append(answer)

    def wait_for(self, method, timeout=60):
        for i, e in enumerate(self.events):
            if e.get("method") == method:
                return self.events.pop(i)
        deadline = time.monotonic() + timeout
        while True:
            e = self._read_message(deadline)
            if e.get("method") == method:
                return e
            self.events.append(e)

    def close(self):
        try:
            self.call("Browser.close", timeout=10)
        except Exception:
            pass
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        os.close(self.to_child)
        os.close(self.from_child)


def png_pixels(data):
    """Width, height and the RGB(A) rows of a non-interlaced 8-bit PNG."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    pos, idat, width = 8, b"", 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour not in (2, 6) or interlace:
                raise ValueError("unexpected PNG format")
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            a = line[x - channels] if x >= channels else 0
            b = previous[x]
            c = previous[x - channels] if x >= channels else 0
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        previous = line
    return width, height, channels, rows


def picture_summary(png):
    width, height, channels, rows = png_pixels(png)
    inked, colours = 0, set()
    for row in rows:
        for x in range(0, len(row), channels):
            r, g, b = row[x], row[x + 1], row[x + 2]
            if min(r, g, b) < 200:
                inked += 1
            if max(r, g, b) - min(r, g, b) > 60:  # a colour, not grey
                colours.add((r >> 5, g >> 5, b >> 5))
    return width, height, inked / float(width * height), len(colours)


class PageTexts(html.parser.HTMLParser):
    """The words of a report page by where they stand: in a chart (an
    inline SVG), in a heading (h1 to h3, each heading whole), elsewhere."""

    def __init__(self):
        super().__init__()
        self.svg = 0
        self.heading = None
        self.chart, self.other, self.title = set(), set(), set()
        self.headings = []

    def handle_starttag(self, tag, attrs):
        if tag == "svg":
            self.svg += 1
        elif tag in ("h1", "h2", "h3"):
            self.heading = [tag, ""]

    def handle_endtag(self, tag):
        if tag == "svg":
            self.svg -= 1
        elif tag in ("h1", "h2", "h3") and self.heading:
            self.headings.append((self.heading[0], " ".join(self.heading[1].split())))
            self.heading = None

    def handle_data(self, data):
        if self.heading:
            self.heading[1] += data
        words = data.split()
        if self.svg:
            self.chart.update(words)
        else:
            self.other.update(words)
            if self.heading and self.heading[0] == "h1":
                self.title.update(words)


def pdf_pages(pdf_path):
    """Each printed page's height and words with their boxes, in pt."""
    out = subprocess.run(["pdftotext", "-bbox", pdf_path, "-"], capture_output=True,
                         text=True, check=True).stdout
    pages = []
    for page in re.finditer(r'<page width="([0-9.]+)" height="([0-9.]+)">(.*?)</page>', out, re.S):
        words = [(float(a), float(b), float(c), float(d), html.unescape(t)) for a, b, c, d, t in
                 re.findall(r'<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" '
                            r'yMax="([0-9.]+)">(.*?)</word>', page.group(3))]
        pages.append((float(page.group(2)), words))
    return pages


def print_problems(page_path, pdf_path, out_dir, stem):
    """What the print shows wrong: a chart's text under 8 pt, a heading
    left alone at the foot of a page, a blank page."""
    problems = []
    with open(page_path, encoding="utf-8") as f:
        texts = PageTexts()
        texts.feed(f.read())
    pages = pdf_pages(pdf_path)
    # The height pdftotext gives a word, to the font size, from the title
    # (16 pt, the same font as the charts).
    title = [w[3] - w[1] for _, words in pages[:1] for w in words if w[4] in texts.title]
    if not title:
        return ["the title is not found in the print"]
    per_pt = sorted(title)[len(title) // 2] / 16
    chart_only = texts.chart - texts.other
    sizes = []
    for number, (_, words) in enumerate(pages, 1):
        for x0, y0, x1, y1, word in words:
            # Text set upright only: a turned axis title's box is its length.
            if word in chart_only and not (y1 - y0 > 2 * (x1 - x0) and len(word) > 2):
                sizes.append(((y1 - y0) / per_pt, word, number))
    if sizes:
        smallest = min(sizes)
        print("%s: chart text %.1f pt at the smallest (\"%s\", page %d), %d words measured"
              % (stem, smallest[0], smallest[1], smallest[2], len(sizes)))
        if smallest[0] < 7.9:
            problems.append("chart text \"%s\" prints at %.1f pt on page %d, under 8 pt"
                            % (smallest[1], smallest[0], smallest[2]))
    elif texts.chart:
        problems.append("no chart text is found in the print")
    # A heading is orphaned when it is the last line of a page with a page
    # after it.
    headings = {text for _, text in texts.headings if text}
    for number, (_, words) in enumerate(pages[:-1], 1):
        if not words:
            continue
        last = max(w[1] for w in words)
        line = " ".join(w[4] for w in sorted((w for w in words if abs(w[1] - last) < 2),
                                              key=lambda w: w[0]))
        if line in headings:
            problems.append("the heading \"%s\" stands alone at the foot of page %d"
                            % (line, number))
    # Every page as a picture: none blank.
    prefix = os.path.join(out_dir, stem + "-page")
    for old in os.listdir(out_dir):
        if old.startswith(stem + "-page"):
            os.remove(os.path.join(out_dir, old))
    subprocess.run(["pdftoppm", "-r", "24", "-png", pdf_path, prefix], check=True)
    pictures = sorted(f for f in os.listdir(out_dir) if f.startswith(stem + "-page"))
    if len(pictures) != len(pages):
        problems.append("pdftoppm made %d pages of %d" % (len(pictures), len(pages)))
    for number, name in enumerate(pictures, 1):
        with open(os.path.join(out_dir, name), "rb") as f:
            inked = picture_summary(f.read())[2]
        if inked < 0.002 and number <= len(pages) and not pages[number - 1][1]:
            problems.append("page %d of the print is blank" % number)
    return problems


def check_page(browser, path, out_dir, stem, max_pages=None):
    problems = []
    target = browser.call("Target.createTarget", {"url": "about:blank"})["targetId"]
    session = browser.call("Target.attachToTarget", {"targetId": target, "flatten": True})[
        "sessionId"]
    for domain in ("Page", "Runtime", "Log", "Network"):
        browser.call(domain + ".enable", session=session)
    browser.call("Emulation.setDeviceMetricsOverride",
                 {"width": 900, "height": 1200, "deviceScaleFactor": 1, "mobile": False},
                 session=session)
    browser.call("Page.navigate", {"url": "file://" + os.path.abspath(path)}, session=session)
    browser.wait_for("Page.loadEventFired")

    layout = browser.call("Page.getLayoutMetrics", session=session)["cssContentSize"]
    width, height = layout["width"], layout["height"]
    shot = browser.call("Page.captureScreenshot",
                        {"format": "png", "captureBeyondViewport": True,
                         "clip": {"x": 0, "y": 0, "width": width, "height": height, "scale": 1}},
                        session=session)
    png = base64.b64decode(shot["data"])
    with open(os.path.join(out_dir, stem + ".png"), "wb") as f:
        f.write(png)
    small = browser.call("Page.captureScreenshot",
                         {"format": "png", "captureBeyondViewport": True,
                          "clip": {"x": 0, "y": 0, "width": width, "height": height,
                                   "scale": 0.25}},
                         session=session)
    w, h, inked, colours = picture_summary(base64.b64decode(small["data"]))
    print("%s: page %dx%d CSS px, %.1f%% inked, %d colours in the quarter-size shot"
          % (stem, width, height, 100 * inked, colours))
    if inked < 0.01:
        problems.append("the screenshot is (nearly) blank: %.2f%% inked" % (100 * inked))
    if colours < 3:
        problems.append("the screenshot shows no coloured diagram (%d colours)" % colours)

    # Laid out for print on A4 (190 mm of text width at 96 px per inch),
    # nothing may stick out sideways.
    browser.call("Emulation.setEmulatedMedia", {"media": "print"}, session=session)
    browser.call("Emulation.setDeviceMetricsOverride",
                 {"width": 706, "height": 1000, "deviceScaleFactor": 1, "mobile": False},
                 session=session)
    wide = browser.call("Runtime.evaluate", {
        "expression": "[document.documentElement.scrollWidth, document.documentElement.clientWidth]",
        "returnByValue": True}, session=session)["result"]["value"]
    if wide[0] > wide[1] + 1:
        problems.append("printed, the page is %d px wide in a %d px column" % tuple(wide))
    pdf = browser.call("Page.printToPDF", {"paperWidth": 8.27, "paperHeight": 11.69,
                                           "preferCSSPageSize": True, "printBackground": True},
                       session=session)
    pdf = base64.b64decode(pdf["data"])
    with open(os.path.join(out_dir, stem + ".pdf"), "wb") as f:
        f.write(pdf)
    if not pdf.startswith(b"%PDF"):
        problems.append("the print is not a PDF")
    boxes = re.findall(rb"/MediaBox \[0 0 ([0-9.]+) ([0-9.]+)\]", pdf)
    print("%s: %d bytes of PDF, %d pages" % (stem, len(pdf), len(boxes)))
    if not boxes:
        problems.append("the print has no pages")
    if max_pages is not None and len(boxes) > max_pages:
        problems.append("the print has %d pages, more than %d" % (len(boxes), max_pages))
    for w, h in boxes:
        if abs(float(w) - A4_WIDTH_PT) > 2 or abs(float(h) - A4_HEIGHT_PT) > 2:
            problems.append("a printed page is %s x %s pt, not A4" % (w.decode(), h.decode()))
    if boxes:
        problems += print_problems(path, os.path.join(out_dir, stem + ".pdf"), out_dir, stem)

    for e in browser.events:
        method, params = e.get("method", ""), e.get("params", {})
        if method == "Runtime.consoleAPICalled":
            problems.append("console %s: %s" % (params.get("type"), params.get("args")))
        elif method == "Runtime.exceptionThrown":
            problems.append("script error: %s" % params.get("exceptionDetails"))
        elif method == "Log.entryAdded":
            entry = params.get("entry", {})
            if entry.get("level") in ("error", "warning"):
                problems.append("console %s: %s" % (entry.get("level"), entry.get("text")))
        elif method == "Network.requestWillBeSent":
            url = params.get("request", {}).get("url", "")
            if not url.startswith(("file:", "data:", "about:")):
                problems.append("the page fetches %s" % url)
    browser.events = []
    browser.call("Target.closeTarget", {"targetId": target})
    return problems


def expected_problem(path):
    with open(path, encoding="utf-8") as f:
        found = re.search(r'<meta name="expect" content="([^"]+)">', f.read())
    return found.group(1) if found else None


def main(argv):
    faulty = len(argv) > 1 and argv[1] == "--faulty"
    if faulty:
        argv = argv[:1] + argv[2:]
    max_pages = None
    if len(argv) > 2 and argv[1] == "--max-pages":
        max_pages = int(argv[2])
        argv = argv[:1] + argv[3:]
    if len(argv) < 3:
        print(__doc__)
        return 2
    out_dir = argv[1]
    os.makedirs(out_dir, exist_ok=True)
    if argv[2] == "--":
        pages = [os.path.join(out_dir, "report.html")]
        if os.path.exists(pages[0]):
            os.remove(pages[0])
        made = subprocess.run(argv[3:] + [pages[0]])
        # 1 and 3 are answers too (a check failed, or could not be made).
        if made.returncode not in (0, 1, 3) or not os.path.exists(pages[0]):
            print("FAIL: %s gave %d and no page" % (" ".join(argv[3:]), made.returncode))
            return 1
    else:
        pages = argv[2:]
    exe = find_chromium()
    if exe is None:
        print("SKIP: no Chromium to render the report with (Debian package chromium)")
        return SKIP
    if not shutil.which("pdftotext") or not shutil.which("pdftoppm"):
        print("SKIP: no pdftotext and pdftoppm to read the print with (Debian package "
              "poppler-utils)")
        return SKIP
    failed = False
    with tempfile.TemporaryDirectory(prefix="torsvit-chromium-") as profile:
        browser = Browser(exe, profile)
        try:
            for i, page in enumerate(pages):
                stem = os.path.splitext(os.path.basename(page))[0] + ("" if i == 0 else str(i))
                problems = check_page(browser, page, out_dir, stem, max_pages)
                if faulty:
                    expect = expected_problem(page)
                    if expect is None or not any(expect in p for p in problems):
                        print("FAIL: %s: no problem \"%s\" among %s" % (page, expect, problems))
                        failed = True
                    continue
                for p in problems:
                    print("FAIL: %s: %s" % (page, p))
                    failed = True
        finally:
            browser.close()
    print("screenshots and prints in %s" % out_dir)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
