#!/usr/bin/env python3
"""Remakes the screenshots of the page: docs/web-page.png (a desktop: a
photo converted for a 128 x 64 two-colour OLED, the original and the result
under a split) and docs/web-page-phone.png (a phone, 390 x 844: the preview
above the controls). Each PNG is written again without loss, with the
filter that packs each row best.

    screenshot.py PAGE DOCS-DIR
"""
import os
import struct
import sys
import tempfile
import time
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "tests"))

from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import Select, WebDriverWait

import browser
import pictures


def rgb_rows(png):
    """The rows of an 8-bit RGB or RGBA PNG without interlacing, as RGB."""
    at, header, data = 8, None, b""
    while at < len(png):
        length, kind = struct.unpack(">I4s", png[at:at + 8])
        body = png[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            data += body
        at += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace != 0:
        raise SystemExit("screenshot: the browser's PNG is not 8-bit RGB(A) without interlacing")
    channels = 3 if colour == 2 else 4
    stride = width * channels
    raw = zlib.decompress(data)
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        row = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        unfilter(kind, row, previous, channels)
        rows.append(bytes(row) if channels == 3 else bytes(b for i, b in enumerate(row) if i % 4 != 3))
        previous = row
    return width, height, rows


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    return a if pa <= pb and pa <= pc else b if pb <= pc else c


def predictor(kind, row, up, bpp, i):
    """What filter kind predicts for byte i of row, from the bytes before it
    (already unfiltered when unfiltering in place) and the row above."""
    if kind == 0:
        return 0
    a = row[i - bpp] if i >= bpp else 0
    if kind == 1:
        return a
    b = up[i]
    if kind == 2:
        return b
    if kind == 3:
        return (a + b) // 2
    return paeth(a, b, up[i - bpp] if i >= bpp else 0)


def unfilter(kind, row, up, bpp):
    for i in range(len(row)):
        row[i] = (row[i] + predictor(kind, row, up, bpp, i)) & 255


def filtered(kind, row, up, bpp):
    return bytes((row[i] - predictor(kind, row, up, bpp, i)) & 255 for i in range(len(row)))


def packed_png(width, height, rows):
    """RGB, each row with the filter whose bytes deflate smallest."""
    raw, up = bytearray(), bytes(width * 3)
    for row in rows:
        choices = [bytes([kind]) + filtered(kind, row, up, 3) for kind in range(5)]
        raw += min(choices, key=lambda c: len(zlib.compress(c, 9)))
        up = row
    return pictures.png_of_filtered(width, height, bytes(raw), 2, 8, 9)


def settle(driver, el, shown):
    WebDriverWait(driver, 60).until(lambda d: el("result").get_attribute("data-shown") == str(shown) and
                                    el("result").get_attribute("aria-busy") == "false")


def shoot(page_path, photo, phone):
    session = browser.Browser(width=1200, height=960)
    try:
        driver = session.driver
        if phone:
            driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                                   {"width": 390, "height": 844, "deviceScaleFactor": 2, "mobile": True})
        driver.get("file://" + page_path)
        el = lambda id: driver.find_element(By.ID, id)
        Select(el("resize")).select_by_value("fit")
        Select(el("dither")).select_by_value("floyd-steinberg")
        Select(el("background")).select_by_value("black")
        el("invert").click()
        Select(el("display")).select_by_value("yellow-blue" if not phone else "blue")
        el("file").send_keys(photo)
        settle(driver, el, 1)
        if not phone:
            Select(el("compare")).select_by_value("split")
            WebDriverWait(driver, 60).until(lambda d: d.execute_script(
                "return state.original !== null && document.getElementById('original').dataset.place === state.original"))
        else:
            driver.execute_script("document.getElementById('invert').scrollIntoView({ block: 'end' })")
        driver.execute_script("document.activeElement.blur()")
        time.sleep(0.3)
        return driver.get_screenshot_as_png()
    finally:
        session.quit()


def write(shot, out):
    packed = packed_png(*rgb_rows(shot))
    partial = out + ".partial"
    with open(partial, "wb") as f:
        f.write(packed)
    os.replace(partial, out)
    print(f"{out}: {len(packed)} bytes (the browser's: {len(shot)})")


def main(argv):
    if len(argv) != 2:
        sys.exit(__doc__.strip())
    page_path, docs = (os.path.abspath(a) for a in argv)
    work = tempfile.mkdtemp(prefix="xbm-page-shot-")
    photo = os.path.join(work, "photo.png")
    with open(photo, "wb") as f:
        f.write(pictures.photo())
    try:
        shots = {name: shoot(page_path, photo, phone)
                 for name, phone in (("web-page.png", False), ("web-page-phone.png", True))}
    finally:
        os.remove(photo)
        os.rmdir(work)
    for name, shot in shots.items():
        write(shot, os.path.join(docs, name))


if __name__ == "__main__":
    main(sys.argv[1:])
