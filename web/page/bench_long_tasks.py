#!/usr/bin/env python3
"""The page's longest main-thread task (a `longtask` observer) while a large
picture is chosen and converted with the default controls (at its own size),
until the result is shown and laid out; with the time from the file chosen
to the result shown. Each picture in a fresh browser. Prints a table; holds
nothing to a bound (the page's test holds a looser one).

    bench_long_tasks.py PAGE [huge]      huge: a 12000 x 12000 and a 16384 x 16384 PNG as well
"""
import os
import shutil
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "tests"))

from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

import browser
import pictures

# Every task of 50 ms or more on the page's thread, from the observer's start.
OBSERVE = """
window.longTasks = [];
new PerformanceObserver((list) => {
  for (const entry of list.getEntries()) window.longTasks.push(entry.duration);
}).observe({ type: "longtask" });
window.chosenAt = null;
document.getElementById("file").addEventListener("change", () => { window.chosenAt = performance.now(); },
                                                 { capture: true });
window.shownAt = null;
new MutationObserver(() => { window.shownAt = performance.now(); })
  .observe(document.getElementById("result"), { attributes: true, attributeFilter: ["data-shown"] });
"""

# Two frames and a little more after the result, so that its layout and
# paint are in the observer's record.
AFTER_FRAMES = """
const done = arguments[0];
requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(() =>
  done({ tasks: window.longTasks, took: window.shownAt - window.chosenAt }), 500)));
"""


def measure(page_path, picture):
    session = browser.Browser()
    try:
        driver = session.driver
        driver.set_script_timeout(600)
        driver.get("file://" + page_path)
        el = lambda id: driver.find_element(By.ID, id)
        driver.execute_script(OBSERVE)
        time.sleep(1)  # the module compiled, so that its start is not in the record
        driver.execute_script("window.longTasks = [];")
        el("file").send_keys(picture)
        WebDriverWait(driver, 600, poll_frequency=0.2).until(
            lambda d: el("result").get_attribute("data-shown") == "1" and
            el("result").get_attribute("aria-busy") == "false")
        got = driver.execute_async_script(AFTER_FRAMES)
        message = el("message").text
    finally:
        session.quit()
    return got["tasks"], got["took"], message


def main(argv):
    if len(argv) not in (1, 2) or argv[1:] not in ([], ["huge"]):
        sys.exit(__doc__.strip())
    page_path = os.path.abspath(argv[0])
    work = tempfile.mkdtemp(prefix="xbm-page-long-tasks-", dir="/dev/shm" if os.path.isdir("/dev/shm") else None)
    cases = [("JPEG 6000 x 4000", "photo.jpg", lambda: pictures.large_photo_jpeg(6000, 4000)),
             ("PNG 4100 x 4100", "photo.png", lambda: pictures.large_photo(4100, 4100))]
    if argv[1:] == ["huge"]:
        cases.append(("PNG 12000 x 12000", "huge.png", lambda: pictures.large_photo(12000, 12000)))
        cases.append(("PNG 16384 x 16384 (grey, the largest taken)", "largest.png", pictures.largest_grey))
    try:
        print("picture | longest task, ms | tasks over 100 ms | file chosen -> result shown, ms | message")
        for label, name, make in cases:
            path = os.path.join(work, name)
            with open(path, "wb") as f:
                f.write(make())
            tasks, took, message = measure(page_path, path)
            longest = max(tasks, default=0)
            shown = f"{longest:.0f}" if tasks else "none of 50 or more"
            print(f"{label} | {shown} | {sum(t > 100 for t in tasks)} | {took:.0f} | {message or '-'}", flush=True)
            os.remove(path)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
