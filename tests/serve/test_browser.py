# SPDX-License-Identifier: MIT
"""The designer page in headless Chromium against a running `torsvit
serve`: it loads without a console error, shows the worked example's
candidates, the failing verdict of an overloaded spring in red, the same
numbers after inch/lbf and back, downloads that hold what they should, a
bad value's error beside its field, and every control by keyboard.
    test_browser.py TORSVIT EXAMPLES_DIR WORK_DIR"""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

from serve_run import Served, example, program_args

try:
    from selenium import webdriver
    from selenium.webdriver.chrome.options import Options
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys
    from selenium.webdriver.support.ui import Select
except ImportError:
    sys.exit("python3-selenium is missing: run scripts/setup.sh")

PROGRAM, EXAMPLES, rest = program_args()
WORK = rest[0] if rest else tempfile.mkdtemp()
LBF_IN = 4.4482216152605 * 25.4


def wait_for(condition, what, timeout=15):
    end = time.time() + timeout
    while time.time() < end:
        try:
            value = condition()
            if value:
                return value
        except Exception:  # the element may be rebuilt between two looks
            pass
        time.sleep(0.05)
    raise AssertionError("timed out waiting for " + what)


class Page:
    def __init__(self, driver):
        self.d = driver

    def find(self, css):
        return self.d.find_element(By.CSS_SELECTOR, css)

    def all(self, css):
        return self.d.find_elements(By.CSS_SELECTOR, css)

    def done(self):
        return int(self.find("#status").get_attribute("data-done") or 0)

    def after(self, action, what):
        """Runs action and waits for the answer it brings."""
        before = self.done()
        action()
        wait_for(lambda: self.done() > before, what)

    def type(self, name, text):
        field = self.find("#f-" + name)
        field.send_keys(Keys.CONTROL, "a")
        field.send_keys(text if text else Keys.DELETE)

    def values(self):
        return {e.get_attribute("id"): e.get_attribute("value")
                for e in self.all("#groups input")}

    def candidate_rows(self):
        return [[td.text for td in tr.find_elements(By.TAG_NAME, "td")]
                for tr in self.all("#candidateTable tr") if tr.find_elements(By.TAG_NAME, "td")]


def downloaded(folder, name, timeout=15):
    path = os.path.join(folder, name)
    wait_for(lambda: os.path.exists(path) and os.path.getsize(path) > 0, "download " + name, timeout)
    time.sleep(0.2)
    with open(path, encoding="utf-8") as f:
        return f.read()


def start_browser(profile, downloads):
    options = Options()
    for flag in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", "--user-data-dir=" + profile, "--window-size=1400,2400",
                 # WebGL on the CPU for the 3D view: the page is the test's own.
                 "--enable-unsafe-swiftshader"):
        options.add_argument(flag)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    chromium = shutil.which("chromium") or shutil.which("chromium-browser")
    driver_path = shutil.which("chromedriver")
    if not chromium or not driver_path:
        sys.exit("chromium or chromedriver is missing: run scripts/setup.sh")
    options.binary_location = chromium
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    driver = webdriver.Chrome(service=Service(driver_path), options=options)
    driver.execute_cdp_cmd("Browser.setDownloadBehavior",
                           {"behavior": "allow", "downloadPath": downloads})
    return driver


def test_load_and_worked_example(p, served):
    p.d.get(served.url)
    wait_for(lambda: p.done() > 0, "the first answer")
    errors = [e for e in p.d.get_log("browser") if e["level"] == "SEVERE"]
    assert not errors, f"console errors on load: {errors}"
    rows = p.candidate_rows()
    assert len(rows) == 2, rows
    # show, row, Dpr1, N_Spire, T, Ho, M3, ... : the worked example's two wires.
    assert rows[0][1:7] == ["0", "2.5", "22.5", "3", "67.5", "1363.5"], rows[0]
    assert rows[1][1:4] == ["1", "2.8", "35.5"] and rows[1][6] == "1883.2", rows[1]
    assert "Code 0" in p.find("#libraryCode").text
    # The answer first: the library's code 0 is no pass while the verdict
    # cannot check the example's stress (no Rm).
    answer = p.find("#answer")
    assert answer.text.startswith("Not confirmed: EN 13906-3 could not check"), answer.text
    assert "fail" in answer.get_attribute("class"), answer.get_attribute("class")
    assert p.find("#verdictLine").text.startswith("Verdict: ")
    assert p.all("#chartSvg line") and p.all("#sideSvg line"), "no chart or side view"
    assert "The search stopped" in p.find("#explainBody").text


def test_units_both_ways(p, downloads):
    si_values, si_rows = p.values(), p.candidate_rows()
    units = Select(p.find("#units"))
    units.select_by_value("us")
    shown = p.values()
    assert shown["f-D1"] == "0.787402", shown["f-D1"]           # 20 mm
    assert shown["f-M1"] == "4.42537", shown["f-M1"]            # 500 N·mm
    assert shown["f-rGhd"] == "145038", shown["f-rGhd"]         # 1000 N/mm²
    assert p.candidate_rows()[0][2] == "0.098425", p.candidate_rows()[0]
    assert "[in]" in p.find("#candidateTable").text
    # The report and the drawing come in the inches the page shows, as the
    # command writes them with --units us.
    p.find("#dlReport").click()
    report = downloaded(downloads, "torsvit-report.html")
    p.find("#dlDrawing").click()
    drawing = downloaded(downloads, "torsvit-drawing.svg")
    for name in ("torsvit-report.html", "torsvit-drawing.svg"):
        os.remove(os.path.join(downloads, name))
    assert "--units us</code>" in report and ">lbf·in<" in report, "report: not in inches"
    assert ">0.09843 in<" in drawing, "drawing: the wire not in inches"
    # Typed in lbf·in, the task holds N·mm.
    p.after(lambda: p.type("M2", "10"), "the answer to M2 in lbf·in")
    p.find("#dlTask").click()
    task = json.loads(downloaded(downloads, "task.json"))
    os.remove(os.path.join(downloads, "task.json"))
    assert abs(task["M2"] - 10 * LBF_IN) < 1e-9, task["M2"]
    assert task["D1"] == 20, "an untouched field changed on the way through inches"
    p.after(lambda: p.type("M2", "8.85075"), "M2 back")
    units.select_by_value("si")
    p.after(lambda: p.type("M2", "1000"), "M2 in N·mm")
    assert p.values() == si_values, "the fields differ after inch/lbf and back"
    assert p.candidate_rows() == si_rows, "the candidates differ after inch/lbf and back"


def test_downloads(p, downloads):
    p.find("#dlTask").click()
    task = json.loads(downloaded(downloads, "task.json"))
    worked = json.loads(example(EXAMPLES, "worked.json"))
    assert task == dict(worked, command="design", units="si"), task
    # The downloaded task runs with the command as it stands.
    run = subprocess.run([PROGRAM, "design", "--task", os.path.join(downloads, "task.json"),
                          "--format", "json"], capture_output=True, text=True)
    # 3: the example gives the library's own strength and no Rm, so the
    # verdict cannot check its stress.
    assert run.returncode == 3 and json.loads(run.stdout)["candidates"] == 2, run.stderr
    p.find("#dlReport").click()
    report = downloaded(downloads, "torsvit-report.html")
    assert report.lstrip().startswith("<!DOCTYPE html") and "EN 13906-3" in report
    assert "torsvit design --task task.json</code>" in report, "report: not in mm after inches"
    p.find("#dlParam").click()
    paramfile = wait_for(lambda: os.path.getsize(os.path.join(downloads, "spring.tmp")) > 0 and
                         open(os.path.join(downloads, "spring.tmp"), "rb").read(), "spring.tmp")
    assert paramfile.count(b"\n") == 43


# The 3D canvas as pixels: how many are not the white ground, and the
# picture itself to tell two apart.
CANVAS_PIXELS = """
    const c = document.getElementById('canvas3d');
    const copy = document.createElement('canvas');
    copy.width = c.width; copy.height = c.height;
    const g = copy.getContext('2d');
    g.drawImage(c, 0, 0);
    const px = g.getImageData(0, 0, c.width, c.height).data;
    const ink = [];
    for (let i = 0; i < px.length; i += 4)
      ink.push(px[i] < 240 || px[i + 1] < 240 || px[i + 2] < 240 ? 1 : 0);
    return ink;"""


def test_view3d(p, served, downloads):
    """The spring in 3D draws (pixels on the canvas), turns with the mouse,
    shows its legs at each working point's twist when chosen, downloads its
    STEP model, and everything the page loaded came from the server."""
    p.after(lambda: p.find("input[name=command][value=verify]").click(), "the verification")
    p.after(lambda: p.d.execute_script(
        "Object.assign(App.values.verify, {Leg1: 30, Leg2: 40, M1: 200, M2: 400}); calculate();"),
        "a verification with legs and two working points")
    wait_for(lambda: len(p.all("#pose3d option")) == 4, "the poses free, M0, M1, M2")
    view = p.find("#view3d")
    assert view.is_displayed(), "no 3D view"
    options = [o.get_attribute("value") for o in p.all("#pose3d option")]
    assert options == ["free", "M0", "M1", "M2"], options
    free = p.d.execute_script(CANVAS_PIXELS)
    inked = sum(free)
    assert inked > len(free) * 0.03, f"the canvas is near blank: {inked} of {len(free)} pixels"
    Select(p.find("#pose3d")).select_by_value("M2")
    turned = p.d.execute_script(CANVAS_PIXELS)
    moved = sum(a != b for a, b in zip(free, turned))
    assert moved > len(free) * 0.002, f"at M2 the picture barely changed: {moved} pixels"
    assert sum(turned) > len(free) * 0.03
    ActionChains(p.d).drag_and_drop_by_offset(p.find("#canvas3d"), 60, 20).perform()
    dragged = p.d.execute_script(CANVAS_PIXELS)
    assert sum(a != b for a, b in zip(turned, dragged)) > len(free) * 0.005, "dragging did not turn it"
    # The twist is the verdict's own angle at M2.
    twist = p.d.execute_script("return App.result.standard.points.M2.angle")
    assert f"{float(f'{twist:.4g}'):g}°" in p.find("#pose3d").text, (twist, p.find("#pose3d").text)
    p.find("#dlStep").click()
    step = downloaded(downloads, "torsvit-spring.step")
    assert step.startswith("ISO-10303-21;") and "MANIFOLD_SOLID_BREP" in step, step[:200]
    loaded = p.d.execute_script(
        "return performance.getEntriesByType('resource').map(e => e.name)")
    assert any(n.endswith("/three.js") for n in loaded), loaded
    outside = [n for n in loaded if not n.startswith(served.url)]
    assert not outside, f"requests outside the server: {outside}"
    p.after(lambda: p.d.execute_script(
        "for (const k of ['Leg1', 'Leg2', 'M1', 'M2']) delete App.values.verify[k]; calculate();"),
        "the verification as it was")


def test_overloaded_verify(p):
    p.after(lambda: p.find("input[name=command][value=verify]").click(), "the verification")
    p.after(lambda: p.type("Rm", "1600"), "the verification with Rm")
    p.after(lambda: p.type("M0", "3000"), "the overloaded verification")
    line = p.find("#verdictLine")
    assert line.text == "Verdict: fail" and "fail" in line.get_attribute("class"), line.text
    failing = [tr for tr in p.all("#checks tr") if "fail" in (tr.get_attribute("class") or "")]
    assert failing, "no failing check is marked"
    cells = [td.text for td in failing[0].find_elements(By.TAG_NAME, "td")]
    assert cells == ["stress at M0", "4199.4 N/mm²", "1120 N/mm²", "fail"], cells
    red = failing[0].find_elements(By.TAG_NAME, "td")[0].value_of_css_property("color")
    assert red in ("rgba(176, 0, 32, 1)", "rgb(176, 0, 32)"), red
    # The library's own answer stands apart, and here it differs.
    assert "admissible" in p.find("#libraryCode").text


def test_designer_words_and_layout(p):
    """At 1280 × 800 nothing runs off the page sideways (the sizing's wide
    table scrolls inside its box); every control has its label bound to
    it, in the designer's words with the record name beside; flags are
    boxes, choices lists, the sizing's materials a list of several; the
    chart's point labels keep apart; the side view draws the verdict's
    body length."""
    try:
        for size in ((1400, 900), (1280, 800)):
            p.d.set_window_size(*size)
            for command in ("design", "verify", "user", "size"):
                if not p.find(f"input[name=command][value={command}]").is_selected():
                    p.after(lambda: p.find(f"input[name=command][value={command}]").click(),
                            command)
                width = p.d.execute_script("return [document.documentElement.scrollWidth, "
                                           "document.documentElement.clientWidth]")
                assert width[0] <= width[1], \
                    f"{command} at {size}: the page is {width[0]} wide in {width[1]}"
        for command in ("design", "verify", "user", "size"):
            p.after(lambda: p.find(f"input[name=command][value={command}]").click(), command)
            for c in p.all("#groups input, #groups select"):
                cid = c.get_attribute("id")
                labels = p.all(f"label[for='{cid}']")
                assert len(labels) == 1, f"{command}: {cid} has {len(labels)} labels"
                record = labels[0].find_element(By.CSS_SELECTOR, "small.record")
                assert record.get_attribute("textContent") == cid[2:], cid
                words = labels[0].get_attribute("textContent")
                assert len(words) > len(cid[2:]) + 3, f"{cid}: no words beside the name: {words}"
        sizing = p.find("#f-materials")
        assert sizing.tag_name == "select" and sizing.get_attribute("multiple"), "materials"
        assert [o.get_attribute("value") for o in sizing.find_elements(By.TAG_NAME, "option")][:1] \
            == ["spces001"]
        p.after(lambda: p.find("input[name=command][value=design]").click(), "the design")
        assert "outer diameter" in p.find("label[for='f-D1']").text.lower()
        assert p.find("#f-UseInpTau").get_attribute("type") == "checkbox"
        assert p.find("#f-Klass_Spring").tag_name == "select"
        assert p.find("#f-ScrolBarNs").tag_name == "select"
        # A verification's M0 and M1 are often one point: their labels keep apart.
        p.after(lambda: p.find("input[name=command][value=verify]").click(), "the verification")
        # (M1 is among the record's further fields of a verification.)
        p.after(lambda: p.d.execute_script(
            "App.values.verify.M1 = App.values.verify.M0; calculate();"), "M1 on M0's point")
        boxes = p.d.execute_script("""
            return [...document.querySelectorAll('#chartSvg text.point')].map(t => {
              const b = t.getBBox(); return [t.textContent, b.x, b.y, b.width, b.height]; });""")
        assert len(boxes) >= 2, boxes
        for i, a in enumerate(boxes):
            for b in boxes[i + 1:]:
                apart = a[1] + a[3] <= b[1] or b[1] + b[3] <= a[1] or \
                    a[2] + a[4] <= b[2] or b[2] + b[4] <= a[2]
                assert apart, f"the labels {a[0]} and {b[0]} overlap: {a} {b}"
        p.after(lambda: p.d.execute_script("delete App.values.verify.M1; calculate();"),
                "M1 cleared")
        free = p.d.execute_script("return App.result.standard.body_length_free")
        side = p.find("#sideSvg").text
        assert f"body {float(f'{free:.4g}'):g} mm long" in side, (free, side)
    finally:
        p.d.set_window_size(1400, 2400)


def test_pinned_springs(p):
    """Two design rows pinned compare in one table and one chart; four at
    most; unpinned by keyboard; the table follows the units."""
    from designer_shot import pin_two
    pin_two(p)
    head = [th.text for th in p.all("#pinTable tr:first-of-type th")]
    assert head[1].startswith("■ design row 0: 2.5 mm") and head[2].startswith("■ design row 1: 2.8 mm"), head
    assert len([l for l in p.all("#pinChartSvg line") if l.get_attribute("stroke-width") == "3"]) == 2
    wires = [td.text for td in p.all("#pinTable tr")[1].find_elements(By.TAG_NAME, "td")]
    assert wires == ["2.5", "2.8"], wires
    # A verification and a sizing spring join them; then the button rests.
    p.after(lambda: p.find("input[name=command][value=verify]").click(), "the verification")
    p.find("#pin").click()
    p.after(lambda: p.find("input[name=command][value=size]").click(), "the sizing")
    p.find("#pin").click()
    assert len(p.all("#pinTable tr:first-of-type th")) == 5
    assert not p.find("#pin").is_enabled(), "a fifth pin"
    Select(p.find("#units")).select_by_value("us")
    wires = [td.text for td in p.all("#pinTable tr")[1].find_elements(By.TAG_NAME, "td")]
    assert wires[0] == "0.098425", wires
    Select(p.find("#units")).select_by_value("si")
    unpin = p.all("#pinTable button")[3]
    unpin.send_keys(Keys.ENTER)
    head = [th.text for th in p.all("#pinTable tr:first-of-type th")]
    assert len(head) == 4 and p.find("#pin").is_enabled(), head
    while p.all("#pinTable button"):  # each unpin builds the table anew
        p.all("#pinTable button")[0].click()
    assert not p.find("#pinned").is_displayed()


def test_bad_values(p):
    p.type("D1", "abc")
    error = wait_for(lambda: p.find("#e-D1").text, "the error beside D1")
    assert "not a number" in error, error
    assert p.find("#f-D1").get_attribute("aria-invalid") == "true"
    wait_for(lambda: "Not calculated: D1" in p.find("#status").text, "the status of a bad D1")
    p.after(lambda: p.type("D1", "20"), "D1 mended")
    assert p.find("#e-D1").text == ""
    # A value only the server refuses comes back beside its own field.
    p.after(lambda: p.type("Mat_Spring", "steel \u2603"), "the refused material")
    assert "no Windows-1251 form" in p.find("#e-Mat_Spring").text, p.find("#status").text
    p.after(lambda: p.type("Mat_Spring", ""), "the material cleared")


def test_sizing(p, downloads):
    """The sizing preset ranks the springs that pass the standard, and
    says the library gave no answer; its report downloads."""
    p.after(lambda: p.find("input[name=command][value=size]").click(), "the sizing")
    assert p.find("#dlReport").is_enabled() and not p.find("#dlParam").is_enabled()
    p.find("#dlReport").click()
    report = downloaded(downloads, "torsvit-size-report.html")
    assert report.lstrip().startswith("<!DOCTYPE html") and "Pareto front" in report
    rows = p.candidate_rows()
    # The hinge preset searches "all" materials: the lightest is a stainless one.
    assert rows and rows[0][1:6] == ["1", "EN 10270-3 1.4310", "0.9", "14.5", "4.25"], rows[:1]
    assert all(r[-1] == "pass" for r in rows), rows
    # How far each spring's working angle misses the asked one, in per cent.
    assert "angle_deviation [%]" in p.find("#candidateTable").text
    assert "No answer of the library" in p.find("#libraryCode").text
    assert p.find("#verdictLine").text == "Verdict: pass"
    assert p.all("#sideSvg line")


def test_superseded_request_aborted(p):
    """A new calculation aborts the request of the one before (its answer
    would be thrown away), so that the server stops working on it; the
    last one is answered."""
    before = p.done()
    signals = p.d.execute_script("""
        const seen = [];
        const fetchBefore = window.fetch;
        window.fetch = (url, options) => { seen.push(options && options.signal); return fetchBefore(url, options); };
        calculate();
        calculate();
        window.fetch = fetchBefore;
        return seen.map((s) => s ? s.aborted : null);""")
    assert signals == [True, False], signals
    wait_for(lambda: p.done() > before, "the last calculation's answer")
    assert "did not answer" not in p.find("#status").text, p.find("#status").text


def test_drop_task(p):
    """A task file dropped on the page loads into its own form."""
    task = example(EXAMPLES, "user-coils.json")
    p.after(lambda: p.d.execute_script("""
        const dt = new DataTransfer();
        dt.items.add(new File([arguments[0]], "coils.json", {type: "application/json"}));
        document.dispatchEvent(new DragEvent("drop", {dataTransfer: dt, bubbles: true}));
    """, task), "the dropped task")
    assert p.find("input[name=command][value=user]").is_selected()
    assert p.find("#mode").get_attribute("value") == "coils"
    assert p.find("#f-T3").get_attribute("value") == "120"
    assert "Code 0" in p.find("#libraryCode").text
    # A file in inches says so; the page holds its numbers in mm.
    inches = dict(json.loads(task), units="us", D1=1)
    p.after(lambda: p.d.execute_script("""
        const dt = new DataTransfer();
        dt.items.add(new File([arguments[0]], "inches.json", {type: "application/json"}));
        document.dispatchEvent(new DragEvent("drop", {dataTransfer: dt, bubbles: true}));
    """, json.dumps(inches)), "the dropped task in inches")
    assert p.find("#f-D1").get_attribute("value") == "25.4", p.find("#f-D1").get_attribute("value")
    assert p.find("#f-T3").get_attribute("value") == "120", "an angle is the same in inches"


def tab_cycle(p):
    """The elements Tab reaches, once round the page, and the controls it
    should have reached (shown, enabled; of a radio group the chosen one)."""
    controls = p.d.execute_script("""
        const all = [...document.querySelectorAll('input, select, button, summary, a[href], textarea')];
        return all.filter(e => e.checkVisibility() && !e.disabled &&
                               !(e.type === 'radio' && !e.checked));""")
    p.d.execute_script("document.activeElement.blur(); window.scrollTo(0, 0);")
    reached = []
    for _ in range(len(controls) * 2 + 10):
        # Keys go to whatever holds the focus, as a person's would.
        ActionChains(p.d).send_keys(Keys.TAB).perform()
        now = p.d.switch_to.active_element
        if reached and now == reached[0]:
            break
        reached.append(now)
    missing = [c.get_attribute("id") or c.get_attribute("outerHTML")[:80]
               for c in controls if c not in reached]
    assert not missing, f"not reached by Tab: {missing}"
    return reached


def test_keyboard(p):
    """Tab reaches every control, those behind "More" once it is opened
    from the keyboard; a radio group is one stop whose arrows move the
    choice; a candidate is picked with the space bar."""
    p.after(lambda: p.find("input[name=command][value=design]").click(), "the design")
    tab_cycle(p)
    summary = p.find("#groups summary")
    for _ in range(200):
        ActionChains(p.d).send_keys(Keys.TAB).perform()
        if p.d.switch_to.active_element == summary:
            break
    ActionChains(p.d).send_keys(Keys.ENTER).perform()
    wait_for(lambda: p.find("#f-Tau").is_displayed(), "the further fields open")
    reached = tab_cycle(p)
    assert p.find("#f-Tau") in reached
    radio = p.find("input[name=command][value=design]")
    p.after(lambda: radio.send_keys(Keys.ARROW_DOWN), "the arrow key's command")
    assert p.find("input[name=command][value=verify]").is_selected()
    p.after(lambda: ActionChains(p.d).send_keys(Keys.ARROW_UP).perform(), "back to design")
    second = [b for b in p.all("#candidateTable button")][1]
    second.send_keys(Keys.SPACE)
    wait_for(lambda: p.all("#candidateTable button")[1].get_attribute("aria-pressed") == "true",
             "row 1 picked by keyboard")
    assert "row 1" in p.find("#verdictBody").text


def main():
    os.makedirs(WORK, exist_ok=True)
    downloads = os.path.join(WORK, "downloads")
    shutil.rmtree(downloads, ignore_errors=True)
    os.makedirs(downloads)
    with tempfile.TemporaryDirectory() as profile, Served(PROGRAM) as served:
        driver = start_browser(profile, downloads)
        try:
            p = Page(driver)
            test_load_and_worked_example(p, served)
            driver.save_screenshot(os.path.join(WORK, "designer.png"))
            test_units_both_ways(p, downloads)
            test_downloads(p, downloads)
            if p.d.execute_script("return typeof THREE === 'object'"):
                test_view3d(p, served, downloads)
            else:
                print("serve browser: this build has no three.js, no 3D view to test")
            test_bad_values(p)
            test_sizing(p, downloads)
            test_superseded_request_aborted(p)
            test_drop_task(p)
            test_keyboard(p)
            test_overloaded_verify(p)
            test_designer_words_and_layout(p)
            test_pinned_springs(p)
            driver.save_screenshot(os.path.join(WORK, "verify-fail.png"))
            # The refused values were answered 400 on purpose; any other
            # error is the page's own.
            errors = [e for e in driver.get_log("browser")
                      if e["level"] == "SEVERE" and e.get("source") != "network"]
            assert not errors, f"console errors: {errors}"
        finally:
            driver.quit()
    print("serve browser: all passed; screenshots in", WORK)


if __name__ == "__main__":
    main()
