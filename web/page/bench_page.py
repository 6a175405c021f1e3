#!/usr/bin/env python3
"""Times the page against the native converter in one run: a 4000 x 3000 PNG
and JPEG to 128 x 64 with Floyd-Steinberg, chosen in the page (read, decoded
and converted in its worker, the preview drawn) and converted by `xbmhost
convert`; then the time from one control changed on the decoded picture to
the preview drawn again. Prints medians; holds nothing to a bound.

    bench_page.py PAGE XBMHOST [ROUNDS]
"""
import base64
import os
import statistics
import subprocess
import sys
import tempfile
import shutil
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "tests"))

from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import Select, WebDriverWait

import browser
import pictures

WIDTH, HEIGHT = 4000, 3000
OPTIONS = ["--resize", "128x64", "--dither", "floyd-steinberg"]

# From the first event of an action (a file chosen, a control changed) to
# the page showing its result, both taken by the page's own clock.
STOPWATCH = """
window.bench = { start: null, took: null };
const begin = () => { if (window.bench.start === null) window.bench.start = performance.now(); };
for (const kind of ["input", "change"]) document.addEventListener(kind, begin, { capture: true });
new MutationObserver(() => {
  if (window.bench.start !== null) window.bench.took = performance.now() - window.bench.start;
}).observe(document.getElementById("result"), { attributes: true, attributeFilter: ["data-shown"] });
"""


def timed(driver, action):
    driver.execute_script("window.bench.start = null; window.bench.took = null;")
    action()
    WebDriverWait(driver, 120).until(lambda d: d.execute_script(
        "return window.bench.took !== null && document.getElementById('result').getAttribute('aria-busy') === 'false'"))
    return driver.execute_script("return window.bench.took") / 1000


# The module alone in a Worker of the same browser, without the page: where
# the page's own time goes. The module's text is the one inside the page.
API_ALONE = """
const [b64, rounds, done] = arguments;
const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
const url = (text) => "data:text/javascript;charset=utf-8," + encodeURIComponent(text);
const api = url(document.getElementById("api-source").textContent);
const worker = new Worker(url(`
  const loading = import(${JSON.stringify(api)});
  onmessage = async ({ data: [bytes, rounds] }) => {
    const xbm = await loading;
    const times = { oneShot: [], open: [], first: [], next: [] };
    const clock = async (list, work) => { const t = performance.now(); const r = await work(); list.push(performance.now() - t); return r; };
    const options = (dither) => ({ resize: "128x64", dither, output: "photo.xbm" });
    for (let i = 0; i <= rounds; i++) {
      await clock(times.oneShot, () => xbm.convert(bytes, options("floyd-steinberg")));
      const picture = await clock(times.open, () => xbm.openPicture(bytes));
      await clock(times.first, () => picture.convert(options("floyd-steinberg")));
      await clock(times.next, () => picture.convert(options("atkinson")));
      picture.close();
    }
    for (const list of Object.values(times)) list.shift(); // the first round warms up
    postMessage(times);
  };`), { type: "module" });
worker.onmessage = (event) => done(event.data);
worker.onerror = (event) => done({ error: event.message });
worker.postMessage([bytes, rounds]);
"""


def api_alone(driver, picture, rounds):
    with open(picture, "rb") as f:
        data = base64.b64encode(f.read()).decode()
    driver.set_script_timeout(600)
    return driver.execute_async_script(API_ALONE, data, rounds)


def native_once(xbmhost, picture, out):
    start = time.perf_counter()
    subprocess.run([xbmhost, "convert", *OPTIONS, picture, out], check=True)
    return time.perf_counter() - start


KINDS = [("PNG", "photo.png", lambda: pictures.large_photo(WIDTH, HEIGHT)),
         ("JPEG", "photo.jpg", lambda: pictures.large_photo_jpeg(WIDTH, HEIGHT))]


def line(label, times):
    return (f"{label:58} median {statistics.median(times) * 1000:7.1f} ms"
            f"  (min {min(times) * 1000:.1f}, max {max(times) * 1000:.1f})")


def bench(page_path, xbmhost, work, label, picture, rounds):
    out = os.path.join(work, "photo.xbm")
    session = browser.Browser()
    try:
        driver = session.driver
        driver.get("file://" + page_path)
        Select(driver.find_element(By.ID, "resize")).select_by_value("fit")
        for id, value in (("width", "128"), ("height", "64")):
            field = driver.find_element(By.ID, id)
            field.clear()
            field.send_keys(value)
        Select(driver.find_element(By.ID, "dither")).select_by_value("floyd-steinberg")
        driver.execute_script(STOPWATCH)
        file_input = driver.find_element(By.ID, "file")
        dither = Select(driver.find_element(By.ID, "dither"))
        timed(driver, lambda: file_input.send_keys(picture))  # the first compiles and warms up
        page, native, follow = [], [], []
        # Interleaved, so that the machine's load falls on both alike.
        for i in range(rounds):
            native.append(native_once(xbmhost, picture, out))
            page.append(timed(driver, lambda: file_input.send_keys(picture)))
            method = "atkinson" if i % 2 == 0 else "floyd-steinberg"
            follow.append(timed(driver, lambda: dither.select_by_value(method)))
        if dither.first_selected_option.get_attribute("value") != "floyd-steinberg":
            timed(driver, lambda: dither.select_by_value("floyd-steinberg"))
        text = driver.find_element(By.ID, "text").get_attribute("value").encode()
        api = api_alone(driver, picture, rounds)
    finally:
        session.quit()
    with open(out, "rb") as f:
        same = f.read() == text
    print(f"{WIDTH} x {HEIGHT} {label} to 128 x 64, Floyd-Steinberg, {rounds} rounds interleaved")
    print(line("native xbmhost convert (whole process)", native))
    print(line("page: file chosen -> preview drawn (read, decode, convert)", page))
    print(line("page: dither changed on the decoded picture -> preview", follow))
    if "error" in api:
        print(f"the module alone in a worker: {api['error']}")
    else:
        seconds = {k: [t / 1000 for t in v] for k, v in api.items()}
        print(line("module alone in a worker: convert(bytes)", seconds["oneShot"]))
        print(line("module alone in a worker: openPicture(bytes)", seconds["open"]))
        print(line("module alone in a worker: its first convert", seconds["first"]))
        print(line("module alone in a worker: the next, dither changed", seconds["next"]))
    ratio = statistics.median(page) / statistics.median(native)
    print(f"page / native: {ratio:.2f} (target: at most 1.5)")
    print(f"follow-up: {statistics.median(follow) * 1000:.1f} ms (target: at most 100 ms)")
    print(f"the page's bytes equal the native converter's: {'yes' if same else 'NO'}", flush=True)
    return same


def main(argv):
    if len(argv) not in (2, 3):
        sys.exit(__doc__.strip())
    page_path, xbmhost = (os.path.abspath(a) for a in argv[:2])
    rounds = int(argv[2]) if len(argv) == 3 else 7
    work = tempfile.mkdtemp(prefix="xbm-page-bench-")
    all_same = True
    try:
        for label, name, make in KINDS:
            picture = os.path.join(work, name)
            with open(picture, "wb") as f:
                f.write(make())
            all_same = bench(page_path, xbmhost, work, label, picture, rounds) and all_same
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0 if all_same else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
