# SPDX-License-Identifier: MIT
"""The designer page's 3D view of a spring with legs, at its second working
point, saved as a picture for the README:
    view3d_shot.py TORSVIT EXAMPLES_DIR OUT.png
(the `view3d_screenshot` build target runs it into docs/)."""

import os
import sys
import tempfile

import test_browser as tb
from selenium.webdriver.support.ui import Select


def main():
    out = os.path.abspath(sys.argv[3] if len(sys.argv) > 3 else "spring-3d.png")
    with tempfile.TemporaryDirectory() as profile, tb.Served(tb.PROGRAM) as served:
        driver = tb.start_browser(profile, profile)
        try:
            p = tb.Page(driver)
            driver.get(served.url)
            tb.wait_for(lambda: p.done() > 0, "the first answer")
            p.after(lambda: p.find("input[name=command][value=verify]").click(), "verify")
            p.after(lambda: driver.execute_script(
                "Object.assign(App.values.verify, {Leg1: 30, Leg2: 40, M1: 200, M2: 400,"
                " Winding: 'right'}); calculate();"), "the spring with legs")
            tb.wait_for(lambda: len(p.all("#pose3d option")) == 4, "its poses")
            Select(p.find("#pose3d")).select_by_value("M2")
            driver.execute_script("document.activeElement.blur()")
            section = p.find("#view3d")
            driver.execute_script("arguments[0].scrollIntoView()", section)
            section.screenshot(out)
        finally:
            driver.quit()
    print("the 3D view of a spring at M2:", out)


if __name__ == "__main__":
    main()
