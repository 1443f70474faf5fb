# SPDX-License-Identifier: MIT
"""Two springs of the worked example pinned on the designer page and
compared, saved as a picture of the comparison (table and chart) for the
README:
    designer_shot.py TORSVIT EXAMPLES_DIR OUT.png
(the `designer_screenshot` build target runs it into docs/)."""

import os
import sys
import tempfile

import test_browser as tb


def pin_two(p):
    """On the design form with the worked example: rows 0 and 1 pinned."""
    if not p.find("input[name=command][value=design]").is_selected():
        p.after(lambda: p.find("input[name=command][value=design]").click(), "the design")
    p.find("#pin").click()
    tb.wait_for(lambda: len(p.all("#pinTable tr")) > 1, "the first pin")
    p.all("#candidateTable button")[1].click()
    tb.wait_for(lambda: p.all("#candidateTable button")[1].get_attribute("aria-pressed") == "true",
                "row 1 shown")
    p.find("#pin").click()
    tb.wait_for(lambda: len(p.all("#pinTable tr:first-of-type th")) == 3, "the second pin")


def main():
    out = os.path.abspath(sys.argv[3] if len(sys.argv) > 3 else "designer-pinned.png")
    with tempfile.TemporaryDirectory() as profile, tb.Served(tb.PROGRAM) as served:
        driver = tb.start_browser(profile, profile)
        try:
            # Wide enough for the page's two columns, tall enough for the whole
            # comparison in one picture.
            driver.set_window_size(1600, 1400)
            p = tb.Page(driver)
            driver.get(served.url)
            tb.wait_for(lambda: p.done() > 0, "the first answer")
            pin_two(p)
            section = p.find("#pinned")
            driver.execute_script("arguments[0].scrollIntoView()", section)
            section.screenshot(out)
        finally:
            driver.quit()
    print("designer with two pinned springs:", out)


if __name__ == "__main__":
    main()
