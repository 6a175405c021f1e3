#!/usr/bin/env python3
"""The page in headless Chromium, opened from file:// and driven through its
own controls; every result is compared byte for byte with the native
converter's, and the preview read back from the canvas with the XBM's pixels.
At the end, the browser's own log of the network says the page asked for
nothing beyond file:, data: and blob:.

    page_test.py PAGE XBMHOST SAMPLES
"""
import base64
import http.server
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.dirname(HERE))

SKIP = 77


def skip(reason):
    if os.environ.get("CI") == "true":
        sys.exit(f"page_test: {reason}, and under CI nothing is skipped")
    print(f"page_test: skipped: {reason}")
    sys.exit(SKIP)


try:
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys
    from selenium.webdriver.support.ui import Select, WebDriverWait
    import browser
except ImportError as error:
    skip(f"selenium is not installed ({error}; Debian: python3-selenium)")
import pictures

WAIT = 60  # seconds for one result; generous, the machine is shared
failures = []


def check(what, have, want):
    if have == want:
        print(f"ok    {what}")
        return True
    failures.append(what)
    show = lambda v: v if len(repr(v)) < 300 else repr(v)[:300] + "..."
    print(f"FAIL  {what}\n      have {show(have)!r}\n      want {show(want)!r}")
    return False


# ---- the native converter -----------------------------------------------------

class Native:
    def __init__(self, xbmhost, work):
        self.xbmhost = xbmhost
        self.work = work

    def run(self, args, source, out_name):
        """What `xbmhost convert ARGS SOURCE OUT` writes, OUT named out_name
        in a folder of its own; or (None, the message after 'FILE: ')."""
        folder = tempfile.mkdtemp(dir=self.work)
        out = os.path.join(folder, out_name)
        done = subprocess.run([self.xbmhost, "convert", *args, source, out],
                              capture_output=True, text=True)
        if done.returncode != 0:
            return None, done.stderr.strip().split(": ", 1)[-1]
        with open(out, "rb") as f:
            return f.read(), None

    def xbm(self, args, source):
        base = os.path.splitext(os.path.basename(source))[0]
        data, message = self.run(args, source, base + ".xbm")
        if data is None:
            raise SystemExit(f"page_test: xbmhost refused {source} {args}: {message}")
        return data

    def pixels(self, xbm_bytes):
        """(width, height, the P4 rows) of an XBM, as the native module reads it."""
        path = os.path.join(tempfile.mkdtemp(dir=self.work), "x.xbm")
        with open(path, "wb") as f:
            f.write(xbm_bytes)
        pbm, message = self.run([], path, "x.pbm")
        if pbm is None:
            raise SystemExit(f"page_test: xbmhost cannot load an XBM: {message}")
        fields, at = [], 0
        while len(fields) < 3:
            while pbm[at:at + 1].isspace():
                at += 1
            start = at
            while not pbm[at:at + 1].isspace():
                at += 1
            fields.append(pbm[start:at])
        width, height = int(fields[1]), int(fields[2])
        return width, height, pbm[at + 1:]


# ---- the page -------------------------------------------------------------------

READ_CANVAS = """
const [display, id] = arguments;
const canvas = document.getElementById(id || "preview");
const width = canvas.width, height = canvas.height;
if (width === 0) return { width, height, odd: 0, bits: "" };
const copy = new OffscreenCanvas(width, height).getContext("2d");
copy.drawImage(canvas, 0, 0);
const data = copy.getImageData(0, 0, width, height).data;
const stride = Math.ceil(width / 8);
const bits = new Uint8Array(stride * height);
let odd = 0;
for (let y = 0; y < height; y++) {
  for (let x = 0; x < width; x++) {
    const i = 4 * (y * width + x);
    const is = (c) => data[i] === c[0] && data[i + 1] === c[1] && data[i + 2] === c[2] && data[i + 3] === 255;
    const set = display.top !== null && y < display.top.rows ? display.top.set : display.set;
    if (is(set)) bits[y * stride + (x >> 3)] |= 0x80 >> (x & 7);
    else if (!is(display.clear)) odd++;
  }
}
let text = "";
for (let i = 0; i < bits.length; i += 8192) text += String.fromCharCode(...bits.subarray(i, i + 8192));
return { width, height, odd, bits: btoa(text) };
"""

# Hands the page a file the way a drop or a paste does.
DISPATCH_FILE = """
const [how, name, b64] = arguments;
const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
const transfer = new DataTransfer();
transfer.items.add(new File([bytes], name, { type: "image/png" }));
if (how === "drop") {
  const zone = document.getElementById("drop");
  zone.dispatchEvent(new DragEvent("dragover", { bubbles: true, cancelable: true, dataTransfer: transfer }));
  zone.dispatchEvent(new DragEvent("drop", { bubbles: true, cancelable: true, dataTransfer: transfer }));
} else {
  document.body.dispatchEvent(new ClipboardEvent("paste", { bubbles: true, cancelable: true, clipboardData: transfer }));
}
"""


class Page:
    def __init__(self, driver, url):
        self.driver = driver
        self.url = url
        driver.get(url)
        WebDriverWait(driver, WAIT).until(lambda d: d.execute_script("return document.readyState") == "complete")

    def el(self, id):
        return self.driver.find_element(By.ID, id)

    def shown(self):
        return int(self.el("result").get_attribute("data-shown") or 0)

    def settled(self, before):
        """Waits until a result or a refusal newer than `before` is shown and
        nothing is left to do."""
        WebDriverWait(self.driver, WAIT).until(
            lambda d: self.shown() > before and self.el("result").get_attribute("aria-busy") == "false")

    def act(self, action):
        before = self.shown()
        action()
        self.settled(before)

    def choose(self, path):
        self.act(lambda: self.el("file").send_keys(path))

    def hand_over(self, how, name, data):
        self.act(lambda: self.driver.execute_script(DISPATCH_FILE, how, name, base64.b64encode(data).decode()))

    def select(self, id, value):
        self.act(lambda: Select(self.el(id)).select_by_value(value))

    def type(self, id, value):
        def action():
            field = self.el(id)
            field.send_keys(Keys.CONTROL, "a")
            field.send_keys(value)
        self.act(action)

    def tick(self, id, on):
        if self.el(id).is_selected() != on:
            self.act(lambda: self.el(id).click())

    def reset(self):
        if self.el("defaults").is_enabled():
            self.act(lambda: self.el("defaults").click())

    def text(self):
        return self.el("text").get_attribute("value").encode()

    def message(self):
        return self.el("message").text

    def preview(self, display="paper"):
        """(width, height, pixels in neither colour, the rows) of the preview
        in the display's colours, once the page has drawn it so."""
        Select(self.el("display")).select_by_value(display)
        WebDriverWait(self.driver, WAIT).until(lambda d: self.el("preview").get_attribute("data-display") == display)
        colours = self.driver.execute_script("return DISPLAYS")[display]
        got = self.driver.execute_script(READ_CANVAS, colours)
        return got["width"], got["height"], got["odd"], base64.b64decode(got["bits"])


# ---- the cases --------------------------------------------------------------------

# Each row: what is done through the controls (in order, from the defaults),
# and the converter's options that must give the same bytes.
CONTROL_CASES = [
    ("dither Floyd-Steinberg", [("select", "dither", "floyd-steinberg")], ["--dither", "floyd-steinberg"]),
    ("dither Atkinson", [("select", "dither", "atkinson")], ["--dither", "atkinson"]),
    ("dither ordered", [("select", "dither", "ordered")], ["--dither", "ordered"]),
    ("threshold 100", [("type", "threshold-number", "100")], ["--threshold", "100"]),
    ("threshold auto", [("tick", "threshold-auto", True)], ["--threshold", "auto"]),
    ("fit inside 32 x 32", [("select", "resize", "fit"), ("type", "width", "32"), ("type", "height", "32")],
     ["--resize", "32x32"]),
    ("exactly 40 x 40", [("select", "resize", "exact"), ("type", "width", "40"), ("type", "height", "40")],
     ["--resize", "40x40!"]),
    ("width 50", [("select", "resize", "width"), ("type", "width", "50")], ["--resize", "50x"]),
    ("height 20", [("select", "resize", "height"), ("type", "height", "20")], ["--resize", "x20"]),
    ("128 x 64 with Floyd-Steinberg, inverted on black",
     [("select", "resize", "fit"), ("type", "width", "128"), ("type", "height", "64"),
      ("select", "dither", "floyd-steinberg"), ("tick", "invert", True), ("select", "background", "black")],
     ["--resize", "128x64", "--dither", "floyd-steinberg", "--invert", "--background", "black"]),
    ("background a colour", [("select", "background", "colour")], ["--background", "#808080"]),
    ("keep the stored orientation", [("tick", "keep-orientation", True)], ["--keep-orientation"]),
    ("rotate 90", [("select", "rotate", "90")], ["--rotate", "90"]),
    ("rotate 270, flip h", [("select", "rotate", "270"), ("select", "flip", "h")],
     ["--rotate", "270", "--flip", "h"]),
    ("flip v", [("select", "flip", "v")], ["--flip", "v"]),
    ("gamma 2.2", [("type", "gamma", "2.2")], ["--gamma", "2.2"]),
    ("name", [("type", "name", "logo_small")], ["--name", "logo_small"]),
    ("descending", [("tick", "descending", True)], ["--descending"]),
]


# Options that some builds of the converter do not have yet: their controls
# show, and give the converter's bytes, where the native xbmhost has them.
NEWER_CASES = [
    ("keep the stored orientation", "keep-orientation", ["--keep-orientation"]),
    ("for flash (PROGMEM)", "progmem", ["--progmem"]),
]


def test_newer_options(page, native, scene):
    page.choose(scene)
    taken = subprocess.run([native.xbmhost, "help", "save"], capture_output=True, text=True).stdout
    for label, id, args in NEWER_CASES:
        shown = page.el(f"{id}-field").is_displayed()
        if args[0] not in taken:
            check(f"{label}: the converter has no {args[0]}, and the page no control for it", shown, False)
            continue
        check(f"{label}: a control for {args[0]}", shown, True)
        page.tick(id, True)
        check(f"{label}: the text of xbmhost {' '.join(args)}", page.text(), native.xbm(args, scene))
        page.reset()


def do(page, steps):
    for kind, id, value in steps:
        getattr(page, kind)(id, value)


def same_preview(page, native, label, display="paper"):
    width, height, odd, bits = page.preview(display)
    want_w, want_h, want_bits = native.pixels(page.text())
    check(f"{label}: preview ({display}) is the XBM's {want_w} x {want_h} pixels",
          (width, height, odd, bits), (want_w, want_h, 0, want_bits))


def test_controls(page, native, scene):
    page.choose(scene)
    check("no control changed: the text of `xbmhost convert scene.png scene.xbm`",
          page.text(), native.xbm([], scene))
    same_preview(page, native, "defaults")
    for label, steps, args in CONTROL_CASES:
        page.reset()
        do(page, steps)
        check(f"{label}: the text of xbmhost {' '.join(args)}", page.text(), native.xbm(args, scene))
    same_preview(page, native, "descending")
    for display in ("white", "blue", "yellow-blue", "paper"):
        same_preview(page, native, "descending", display)
    page.reset()


def test_colour_picture(page, native, picture):
    page.choose(picture)
    check("transparent colour picture: the converter's bytes", page.text(), native.xbm([], picture))
    page.select("background", "black")
    check("transparent colour picture on black", page.text(), native.xbm(["--background", "black"], picture))
    page.reset()


def test_copy_and_download(page, native, scene, downloads):
    page.choose(scene)
    page.select("dither", "atkinson")
    want = native.xbm(["--dither", "atkinson"], scene)
    page.driver.execute_cdp_cmd("Browser.grantPermissions",
                                {"permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"]})
    page.el("copy").click()
    WebDriverWait(page.driver, WAIT).until(lambda d: page.el("copy").text == "Copied")
    copied = page.driver.execute_async_script(
        "const done = arguments[0]; navigator.clipboard.readText().then(done, (e) => done('refused: ' + e));")
    check("copy: the clipboard holds the converter's text", copied.encode(), want)
    saved = download(page, "download", downloads, "scene.xbm")
    check("download: scene.xbm holds the converter's bytes", saved, want)
    page.reset()


def download(page, button, downloads, name):
    folder = tempfile.mkdtemp(dir=downloads)
    page.driver.execute_cdp_cmd("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": folder})
    page.el(button).click()
    path = os.path.join(folder, name)
    deadline = time.time() + WAIT
    while time.time() < deadline and not os.path.exists(path):
        time.sleep(0.05)
    if not os.path.exists(path):
        return f"no {name} in the download folder, which holds {os.listdir(folder)}"
    with open(path, "rb") as f:
        return f.read()


def test_xbm_in(page, native, samples, downloads):
    icon = os.path.join(samples, "icon.xbm")
    page.choose(icon)
    with open(icon, "rb") as f:
        check("an XBM chosen: its own text is shown", page.text(), f.read())
    check("an XBM chosen: the conversion's controls do not apply",
          page.driver.execute_script("return document.getElementById('steps').disabled"), True)
    same_preview(page, native, "icon.xbm")
    png, _ = native.run([], icon, "icon.png")
    check("an XBM saved as PNG: the bytes of xbmhost convert icon.xbm icon.png",
          download(page, "download-png", downloads, "icon.png"), png)
    crlf = os.path.join(samples, "framed-crlf.xbm")
    page.choose(crlf)
    same_preview(page, native, "framed-crlf.xbm")


def test_drop_and_paste(page, native, scene):
    with open(scene, "rb") as f:
        data = f.read()
    page.hand_over("drop", "dropped.png", data)
    dropped = copy_as(scene, "dropped.png")
    check("a picture dropped: converted, named after its file", page.text(), native.xbm([], dropped))
    page.select("dither", "ordered")
    check("then a control changed", page.text(), native.xbm(["--dither", "ordered"], dropped))
    page.hand_over("paste", "pasted.png", data)
    check("a picture pasted: converted with the settings shown",
          page.text(), native.xbm(["--dither", "ordered"], copy_as(scene, "pasted.png")))
    page.reset()


def copy_as(path, name):
    target = os.path.join(tempfile.mkdtemp(dir=os.path.dirname(path)), name)
    shutil.copyfile(path, target)
    return target


def test_too_large(page, native, work, scene):
    huge = os.path.join(work, "huge.png")
    with open(huge, "wb") as f:
        f.write(pictures.declared_only(20000, 20000))
    _, message = native.run([], huge, "huge.xbm")
    page.choose(huge)
    check("a picture too large: the converter's message", page.message(), f"huge.png: {message}")
    check("a picture too large: nothing to copy", page.el("copy").is_enabled(), False)
    for name in ("empty.png", "empty.jpg", "empty"):
        empty = os.path.join(work, name)
        open(empty, "wb").close()
        _, message = native.run([], empty, "empty.xbm")
        page.choose(empty)
        check(f"{name}, of no bytes: the converter's message", page.message(), f"{name}: {message}")
    page.choose(scene)
    check("the next picture still converts", page.text(), native.xbm([], scene))
    check("and the message is gone", page.message(), "")


def test_warning(page, native, work, scene):
    """A GIF of two frames: the first is converted, and the page says what
    xbmhost warns of."""
    ppm = os.path.join(work, "frame.ppm")
    with open(ppm, "wb") as f:
        f.write(b"P6\n8 4\n255\n" + bytes((x * 30) % 256 for x in range(8 * 4 * 3)))
    one = subprocess.run(["pamtogif", ppm], capture_output=True, check=True).stdout
    table = 3 << ((one[10] & 7) + 1) if one[10] & 0x80 else 0
    frames = os.path.join(work, "frames.gif")
    with open(frames, "wb") as f:
        f.write(one[:-1] + one[13 + table:-1] + b";")
    done = subprocess.run([native.xbmhost, "convert", frames, os.path.join(work, "frames.xbm")],
                          capture_output=True, text=True, check=True)
    warning = done.stderr.strip().split(f"{frames}: ", 1)[-1]
    page.choose(frames)
    check("a GIF of two frames: the first is converted", page.text(), native.xbm([], frames))
    check("and xbmhost's warning is shown", page.el("result-info").text.endswith(f"Warning: {warning}"), True)
    page.choose(scene)
    check("a picture without warnings shows none", "Warning" in page.el("result-info").text, False)


def test_refused_setting(page, native, scene):
    page.choose(scene)
    _, message = native.run(["--resize", "99999x99999!"], scene, "scene.xbm")
    do(page, [("select", "resize", "exact"), ("type", "width", "99999"), ("type", "height", "99999")])
    check("a size the picture cannot take: named after the picture, as xbmhost says it", page.message(),
          f"scene.png: {message}")
    page.reset()
    _, message = native.run(["--name", "9lives"], scene, "scene.xbm")
    page.type("name", "9lives")
    check("a name the converter refuses: its message", page.message(),
          message.removesuffix(" (see 'xbmhost help convert')"))
    page.type("name", "lives")
    check("and a name it takes converts", page.text(), native.xbm(["--name", "lives"], scene))
    page.reset()


def test_newest_wins(page, native, scene):
    page.choose(scene)
    before = page.shown()
    # Ten settings in one go, faster than any answer: the one running goes
    # on, the nine after it become one more conversion, of the last.
    page.driver.execute_script("""
        const field = document.getElementById("threshold-number");
        for (let t = 91; t <= 100; t++) {
          field.value = String(t);
          field.dispatchEvent(new Event("input", { bubbles: true }));
        }""")
    page.settled(before + 1)
    check("ten quick changes: two conversions, the first and the last", page.shown() - before, 2)
    check("ten quick changes: the newest settings win", page.text(), native.xbm(["--threshold", "100"], scene))
    page.reset()


def test_worker_replaced(page, native, scene):
    page.choose(scene)
    page.driver.execute_script(
        "window.oldWorker = worker; worker.dispatchEvent(new ErrorEvent('error', { message: 'stopped by the test' }));")
    page.select("dither", "floyd-steinberg")
    check("after the worker failed: a new one converts",
          page.text(), native.xbm(["--dither", "floyd-steinberg"], scene))
    check("after the worker failed: it is another worker",
          page.driver.execute_script("return worker !== null && worker !== window.oldWorker"), True)
    page.reset()


def test_keyboard(page, native, scene):
    page.choose(scene)
    driver = page.driver
    driver.execute_script("document.getElementById('drop').focus()")
    active = lambda: driver.execute_script("return document.activeElement.id")
    order = [active()]
    for _ in range(30):
        driver.switch_to.active_element.send_keys(Keys.TAB)
        order.append(active())
        if order[-1] == "text":
            break
    check("tab order: every control, in the order shown", order,
          ["drop", "name", "background", "keep-orientation", "rotate", "flip", "resize", "gamma", "dither", "threshold",
           "threshold-number", "threshold-auto", "invert", "descending", "progmem", "defaults",
           "compare", "zoom-out", "zoom-in", "zoom-fit", "zoom-one", "display", "preview-box",
           "copy", "download", "download-png", "text"])
    driver.execute_script("document.getElementById('dither').focus()")
    page.act(lambda: driver.switch_to.active_element.send_keys(Keys.ARROW_DOWN))
    check("dither changed from the keyboard", page.text(), native.xbm(["--dither", "floyd-steinberg"], scene))
    driver.execute_script("document.getElementById('invert').focus()")
    page.act(lambda: driver.switch_to.active_element.send_keys(Keys.SPACE))
    check("invert ticked from the keyboard", page.text(),
          native.xbm(["--dither", "floyd-steinberg", "--invert"], scene))
    driver.execute_script("""
        window.chooserOpened = false;
        document.getElementById('file').addEventListener('click', (event) => {
          window.chooserOpened = true;
          event.preventDefault();
        }, { once: true });
        document.getElementById('drop').focus();""")
    driver.switch_to.active_element.send_keys(Keys.ENTER)
    check("Enter on the drop zone opens the file chooser",
          driver.execute_script("return window.chooserOpened"), True)
    page.reset()


# ---- zoom, comparison, phones and long tasks ----------------------------------------

WHEEL = """
const [deltaY, ctrlKey] = arguments;
const box = document.getElementById("preview-box");
const r = box.getBoundingClientRect();
box.dispatchEvent(new WheelEvent("wheel", { deltaY, ctrlKey, clientX: r.left + 40, clientY: r.top + 40,
                                            bubbles: true, cancelable: true }));
"""

# Two fingers: one still, the other moved away to twice the distance.
PINCH = """
const box = document.getElementById("preview-box");
const r = box.getBoundingClientRect();
const at = (id, type, x) => box.dispatchEvent(new PointerEvent(type, { pointerId: id, pointerType: "touch",
  isPrimary: id === 1, button: 0, clientX: r.left + x, clientY: r.top + 60, bubbles: true }));
at(1, "pointerdown", 40); at(2, "pointerdown", 90); at(2, "pointermove", 140);
at(1, "pointerup", 40); at(2, "pointerup", 140);
"""

# Each row: what is done, and the zoom shown after it (four steps to a doubling).
ZOOM_CASES = [
    ("1:1", [("click", "zoom-one")], "100%"),
    ("a step out", [("click", "zoom-out")], "84%"),
    ("three more out, to a half", [("click", "zoom-out")] * 3, "50%"),
    ("two steps in", [("click", "zoom-in")] * 2, "71%"),
    ("a wheel's notch towards the user: out", [("wheel", 100, False)], "59%"),
    ("two notches away: in", [("wheel", -100, False)] * 2, "84%"),
    ("a touchpad's pinch (a wheel with Ctrl): smooth", [("wheel", -69.314718, True)], "168%"),
    ("two fingers moved apart to twice their distance", [("pinch",)], "336%"),
    ("a step in after a pinch: the next step", [("click", "zoom-in")], "400%"),
    ("the key - on the preview: a step out", [("key", "-")], "336%"),
    ("the key + : a step in", [("key", "+")], "400%"),
]


def canvas_box(page, id):
    return page.driver.execute_script(
        f"const r = document.getElementById('{id}').getBoundingClientRect();"
        "return [r.left, r.top, r.width, r.height];")


def test_zoom(page, native, scene):
    page.choose(scene)
    driver = page.driver
    for label, steps, want in ZOOM_CASES:
        for step in steps:
            if step[0] == "click":
                page.el(step[1]).click()
            elif step[0] == "key":
                page.el("preview-box").send_keys(step[1])
            elif step[0] == "wheel":
                driver.execute_script(WHEEL, step[1], step[2])
            else:
                driver.execute_script(PINCH)
        shown = page.el("zoom-level").text
        check(f"zoom: {label}", shown, want)
        width = canvas_box(page, "preview")[2]
        check(f"zoom: {label}: the preview 97 px wide at {want}", round(width / 97 * 100), int(want[:-1]))
    # A drag moves the picture when it is larger than the box.
    page.el("zoom-one").click()
    for _ in range(16):
        page.el("zoom-in").click()
    box = page.el("preview-box")
    before = driver.execute_script("return [arguments[0].scrollLeft, arguments[0].scrollTop]", box)
    ActionChains(driver).move_to_element(box).click_and_hold().move_by_offset(-120, -60).release().perform()
    after = driver.execute_script("return [arguments[0].scrollLeft, arguments[0].scrollTop]", box)
    check("a drag pans the picture by as much", [after[0] - before[0], after[1] - before[1]], [120, 60])
    # Fit: below 1x for a result wider than the box, and the whole of it inside.
    page.select("resize", "width")
    page.type("width", "3000")
    page.el("zoom-fit").click()
    level = page.el("zoom-level").text
    check("fit for a 3000 px result: below 100%", level.startswith("fit ") and float(level[4:-1]) < 100, True)
    inside = driver.execute_script("""
        const box = document.getElementById("preview-box").getBoundingClientRect();
        const r = document.getElementById("preview").getBoundingClientRect();
        return r.left >= box.left && r.right <= box.right && r.top >= box.top && r.bottom <= box.bottom;""")
    check("fit: the whole result inside the box", inside, True)
    check("and its text still the converter's (its first part)",
          native.xbm(["--resize", "3000x"], scene).startswith(page.text()), True)
    page.reset()
    page.el("zoom-fit").click()


def wait_original(page):
    WebDriverWait(page.driver, WAIT).until(lambda d: d.execute_script(
        "return state.original !== null && document.getElementById('original').dataset.place === state.original"))


def original_levels(page):
    """The original's canvas as grey levels (it is a grey picture), or None
    where its channels differ."""
    got = page.driver.execute_script("""
        const canvas = document.getElementById("original");
        const copy = new OffscreenCanvas(canvas.width, canvas.height).getContext("2d");
        copy.drawImage(canvas, 0, 0);
        const data = copy.getImageData(0, 0, canvas.width, canvas.height).data;
        const levels = [];
        for (let i = 0; i < data.length; i += 4)
          levels.push(data[i] === data[i + 1] && data[i] === data[i + 2] ? data[i] : -1);
        return [canvas.width, canvas.height, levels];""")
    return got[0], got[1], got[2]


def placed(levels, width, height, rotate, flip):
    """The scene's levels turned, then mirrored, as the converter's steps do."""
    w, h = (height, width) if rotate in (90, 270) else (width, height)
    out = []
    for oy in range(h):
        for ox in range(w):
            x = w - 1 - ox if flip == "h" else ox
            y = h - 1 - oy if flip == "v" else oy
            sx, sy = {0: (x, y), 90: (y, height - 1 - x), 180: (width - 1 - x, height - 1 - y),
                      270: (width - 1 - y, x)}[rotate]
            out.append(levels[sy * width + sx])
    return w, h, out


# Each row: the steps, and the original's place as they put it.
ORIGINAL_CASES = [
    ("as it is", [], 0, ""),
    ("rotate 90", [("select", "rotate", "90")], 90, ""),
    ("rotate 270, flip h", [("select", "rotate", "270"), ("select", "flip", "h")], 270, "h"),
    ("flip v", [("select", "flip", "v")], 0, "v"),
]


def test_comparison(page, native, scene):
    page.choose(scene)
    levels = [pictures.photo_level(x, y, 97, 61) for y in range(61) for x in range(97)]
    Select(page.el("compare")).select_by_value("split")
    for label, steps, rotate, flip in ORIGINAL_CASES:
        page.reset()
        do(page, steps)
        wait_original(page)
        width, height, have = original_levels(page)
        w, h, want = placed(levels, 97, 61, rotate, flip)
        check(f"the original, {label}: as large as the result", (width, height), (w, h))
        off = sum(1 for a, b in zip(have, want) if a < 0 or abs(a - b) > 2) + abs(len(have) - len(want))
        check(f"the original, {label}: placed as the steps place it (pixels off by more than 2)", off, 0)
    page.reset()
    do(page, [("select", "resize", "exact"), ("type", "width", "40"), ("type", "height", "40")])
    page.select("resize", "fit")
    wait_original(page)
    width, height, have = original_levels(page)
    check("the original fitted into 40 x 40: on its bars", (width, height, have[:40 * 7], have[-40 * 7:]),
          (40, 40, [255] * 280, [255] * 280))
    check("split: the original over the left half",
          page.driver.execute_script("return document.getElementById('original').style.clipPath"), "inset(0px 50% 0px 0px)")
    page.driver.execute_script("""
        const split = document.getElementById("split");
        split.value = "25";
        split.dispatchEvent(new Event("input", { bubbles: true }));""")
    check("split moved to a quarter", page.driver.execute_script(
        "return document.getElementById('original').style.clipPath"), "inset(0px 75% 0px 0px)")
    left, top, w, h = canvas_box(page, "original")
    check("split: the original and the result in one place", canvas_box(page, "preview"), [left, top, w, h])
    Select(page.el("compare")).select_by_value("side")
    original, result = canvas_box(page, "original"), canvas_box(page, "preview")
    check("side by side: the original left of the result, as large, on one line",
          (original[0] + original[2] <= result[0], original[2:] == result[2:], original[1] == result[1]),
          (True, True, True))
    Select(page.el("compare")).select_by_value("result")
    check("the result alone: the original hidden", page.el("original").is_displayed(), False)
    page.reset()
    pgm = os.path.join(os.path.dirname(scene), "grey.pgm")
    with open(pgm, "wb") as f:
        f.write(b"P5\n8 8\n255\n" + bytes(range(0, 256, 4)))
    page.choose(pgm)
    Select(page.el("compare")).select_by_value("split")
    wait_original(page)
    width, height, have = original_levels(page)
    check("a kind the browser does not read: the converter's own levels, as the steps placed them",
          (width, height, have, page.text() == native.xbm([], pgm)), (8, 8, list(range(0, 256, 4)), True))
    # A PBM turned: its 1-bit rows as the converter shaped them.
    pbm = os.path.join(os.path.dirname(scene), "bits.pbm")
    rows = [0b10110011, 0b11000000, 0b01010101, 0b10000000, 0b11111111, 0b01000000]
    with open(pbm, "wb") as f:
        f.write(b"P4\n10 3\n" + bytes(rows))
    page.choose(pbm)
    page.select("rotate", "90")
    wait_original(page)
    levels = [0 if rows[y * 2 + x // 8] >> (7 - x % 8) & 1 else 255 for y in range(3) for x in range(10)]
    check("a PBM turned 90: its pixels, placed as the steps place them", original_levels(page),
          placed(levels, 10, 3, 90, ""))
    page.reset()
    Select(page.el("compare")).select_by_value("result")


def test_phone(driver, page_path, scene):
    """At 390 x 844 CSS pixels, as a phone and as a narrow window (with its
    scroll bar): nothing wider than the screen or out of its box, and the
    preview in sight with the controls, wherever they are scrolled to."""
    for mobile in (True, False):
        phone_layout(driver, page_path, scene, "phone" if mobile else "a window 390 px wide", mobile)


def phone_layout(driver, page_path, scene, as_what, mobile):
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                           {"width": 390, "height": 844, "deviceScaleFactor": 3 if mobile else 1, "mobile": mobile})
    try:
        page = Page(driver, "file://" + page_path)
        page.choose(scene)
        page.select("resize", "fit")
        wide = driver.execute_script("""
            const out = [];
            for (const e of document.querySelectorAll("body *")) {
              const r = e.getBoundingClientRect();
              if (r.width > 0 && (r.left < -0.5 || r.right > document.documentElement.clientWidth + 0.5))
                out.push(`${e.tagName.toLowerCase()}#${e.id}: ${Math.round(r.left)} to ${Math.round(r.right)}`);
            }
            return [document.documentElement.scrollWidth, document.documentElement.clientWidth, out];""")
        width = driver.execute_script("return document.documentElement.clientWidth")
        check(f"{as_what}: no element wider than the screen", wide, [width, width, []])
        spilled = driver.execute_script("""
            const out = [];
            for (const e of document.querySelectorAll("section *")) {
              if (e.closest("#preview-box") !== null) continue; // the picture scrolls in its box
              const box = (e.parentElement.closest("fieldset") ?? e.closest("section")).getBoundingClientRect();
              const r = e.getBoundingClientRect();
              if (r.width > 0 && (r.left < box.left - 0.5 || r.right > box.right + 0.5))
                out.push(`${e.tagName.toLowerCase()}#${e.id}: ${Math.round(r.left)} to ${Math.round(r.right)} ` +
                         `in ${Math.round(box.left)} to ${Math.round(box.right)}`);
            }
            return out;""")
        check(f"{as_what}: no control out of its fieldset or section", spilled, [])
        for id in ("drop", "resize", "dither", "threshold-auto", "descending", "defaults"):
            seen = driver.execute_script("""
                const control = document.getElementById(arguments[0]);
                control.scrollIntoView({ block: "end" });
                const box = document.getElementById("preview-box").getBoundingClientRect();
                const view = document.getElementById("view").getBoundingClientRect();
                const c = control.getBoundingClientRect();
                return [box.top >= 0 && box.bottom <= innerHeight + 1 && box.height >= 120,
                        c.top >= view.bottom - 1 && c.bottom <= innerHeight + 1];""", id)
            check(f"{as_what}: the preview and #{id} in sight together", seen, [True, True])
    finally:
        driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})


OBSERVE_LONG_TASKS = """
window.longTasks = [];
new PerformanceObserver((list) => {
  for (const entry of list.getEntries()) window.longTasks.push(Math.round(entry.duration));
}).observe({ type: "longtask" });
"""

# After the result, two frames and a little more: its layout and paint.
AFTER_FRAMES = """
const done = arguments[0];
requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(() => done(window.longTasks), 300)));
"""

# The page's thread stays free: web/page/bench_long_tasks.py measures the
# longest task (no task of 50 ms at all on these, unloaded); the bound here
# holds on a loaded machine.
LONG_TASK_MOST = 250


def test_long_tasks(page, native, work):
    cases = [("JPEG 6000 x 4000", "large.jpg", lambda: pictures.large_photo_jpeg(6000, 4000)),
             ("PNG 4100 x 4100", "large.png", lambda: pictures.large_photo(4100, 4100))]
    page.driver.set_script_timeout(WAIT)
    for label, name, make in cases:
        path = os.path.join(work, name)
        with open(path, "wb") as f:
            f.write(make())
        page.driver.execute_script(OBSERVE_LONG_TASKS)
        page.choose(path)
        tasks = page.driver.execute_async_script(AFTER_FRAMES)
        check(f"{label} at its own size: no task on the page's thread over {LONG_TASK_MOST} ms (tasks of 50 ms "
              f"or more: {tasks})", max(tasks, default=0) <= LONG_TASK_MOST, True)
        want = native.xbm([], path)
        shown = page.text()
        check(f"{label}: a part of the text shown, the converter's first {len(shown)} bytes",
              (len(shown) < len(want), want.startswith(shown), page.el("parts").is_displayed()), (True, True, True))
        page.el("part-next").click()
        second = page.text()
        check(f"{label}: the next part follows it", want[len(shown):len(shown) + len(second)], second)
        os.remove(path)


# ---- the network ------------------------------------------------------------------

def page_requests(log_entries, page_url):
    """The URLs the page asked for, from the DevTools performance log."""
    urls = []
    for entry in log_entries:
        message = json.loads(entry["message"])["message"]
        # The browser escapes a file: URL's blanks; compared unescaped.
        if message["method"] == "Network.requestWillBeSent" and \
                urllib.parse.unquote(message["params"].get("documentURL", "")) == \
                urllib.parse.unquote(page_url):
            urls.append(message["params"]["request"]["url"])
    return urls


def netlog_requests(path):
    """The network requests made for a page or its workers, from Chromium's
    NetLog (the DevTools log does not see a worker's). The browser's own
    (updates, accounts) say they have no origin."""
    with open(path) as f:
        log = json.load(f)
    start = log["constants"]["logEventTypes"]["URL_REQUEST_START_JOB"]
    urls = []
    for event in log["events"]:
        params = event.get("params") or {}
        if event["type"] == start and "url" in params and params.get("initiator") != "not an origin":
            urls.append(params["url"])
    return urls


LOCAL = ("file:", "data:", "blob:")


def test_probe_sees_requests(work):
    """The network check would see a request: a page whose worker fetches."""
    probe = os.path.join(work, "probe.html")
    with open(probe, "w") as f:
        f.write("""<!doctype html><title>probe</title><script>
new Worker("data:text/javascript," + encodeURIComponent(
  'fetch("http://127.0.0.1:9/from-the-worker").catch(() => {}); postMessage(1);'), { type: "module" })
  .onmessage = () => { document.title = "done"; };
</script>""")
    netlog = os.path.join(work, "probe-netlog.json")
    session = browser.Browser(netlog=netlog)
    try:
        session.driver.get("file://" + probe)
        WebDriverWait(session.driver, WAIT).until(lambda d: d.title == "done")
        time.sleep(0.5)
    finally:
        session.quit()
    check("the network check sees a worker's request", netlog_requests(netlog),
          ["http://127.0.0.1:9/from-the-worker"])


def test_static_server(page_path, native, scene):
    """The same page served over HTTP converts the same."""
    folder = os.path.dirname(page_path)

    class Quiet(http.server.SimpleHTTPRequestHandler):
        def __init__(self, *args, **kwargs):
            super().__init__(*args, directory=folder, **kwargs)

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Quiet)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    session = browser.Browser()
    try:
        url = f"http://127.0.0.1:{server.server_port}/{os.path.basename(page_path)}"
        page = Page(session.driver, url)
        page.choose(scene)
        check("served over HTTP: the converter's bytes", page.text(), native.xbm([], scene))
    finally:
        session.quit()
        server.shutdown()


def main(argv):
    if len(argv) != 3:
        sys.exit(__doc__.strip())
    page_path, xbmhost, samples = (os.path.abspath(a) for a in argv)
    if not os.access(xbmhost, os.X_OK):
        sys.exit(f"page_test: {xbmhost}: no native converter to compare with (build the linux preset)")
    try:
        browser.chromium_binary()
        browser.chromedriver_binary()
    except browser.Missing as missing:
        skip(str(missing))
    work = tempfile.mkdtemp(prefix="xbm-page-test-")
    try:
        native = Native(xbmhost, work)
        scene = os.path.join(work, "scene.png")
        with open(scene, "wb") as f:
            f.write(pictures.photo(97, 61))
        colour = os.path.join(work, "colour.png")
        with open(colour, "wb") as f:
            f.write(pictures.colour_with_alpha())
        downloads = os.path.join(work, "downloads")
        os.mkdir(downloads)

        netlog = os.path.join(work, "netlog.json")
        session = browser.Browser(netlog=netlog)
        try:
            session.driver.get_log("performance")  # the browser's start, before the page
            url = "file://" + page_path
            page = Page(session.driver, url)
            test_controls(page, native, scene)
            test_colour_picture(page, native, colour)
            test_copy_and_download(page, native, scene, downloads)
            test_xbm_in(page, native, samples, downloads)
            test_drop_and_paste(page, native, scene)
            test_too_large(page, native, work, scene)
            test_warning(page, native, work, scene)
            test_refused_setting(page, native, scene)
            test_newest_wins(page, native, scene)
            test_worker_replaced(page, native, scene)
            test_keyboard(page, native, scene)
            test_newer_options(page, native, scene)
            test_zoom(page, native, scene)
            test_comparison(page, native, scene)
            test_long_tasks(page, native, work)
            test_phone(session.driver, page_path, scene)
            asked = page_requests(session.driver.get_log("performance"), url)
            check("the page asked only for file:, data: and blob: URLs",
                  [u[:80] for u in asked if not u.startswith(LOCAL)], [])
            check("the page asked for itself",
                  urllib.parse.unquote(url) in [urllib.parse.unquote(u) for u in asked], True)
        finally:
            session.quit()
        check("no network request for the page or its worker (NetLog)", netlog_requests(netlog), [])
        test_probe_sees_requests(work)
        test_static_server(page_path, native, scene)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if failures:
        print(f"page_test: {len(failures)} failed: " + "; ".join(failures))
        return 1
    print("page_test: all passed")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
