"""Headless Chromium through Selenium and Debian's chromedriver, for the
page's tests, its benchmark and its screenshot: a fresh profile each time,
the flags that keep its own use of the network down, downloads into a given
folder.
"""
import os
import shutil
import signal
import sys
import tempfile

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

FLAGS = [
    "--headless",
    "--disable-gpu",
    "--disable-quic",
    "--no-first-run",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
]


class Missing(Exception):
    pass


def chromium_binary():
    # Debian's /usr/bin/chromium is a shell wrapper; the driver wants the program.
    for path in (os.environ.get("XBM_CHROMIUM"), "/usr/lib/chromium/chromium",
                 shutil.which("chromium")):
        if path and os.access(path, os.X_OK):
            return path
    raise Missing("chromium is not installed (Debian: chromium; or set XBM_CHROMIUM)")


def chromedriver_binary():
    for path in (os.environ.get("XBM_CHROMEDRIVER"), shutil.which("chromedriver"),
                 "/usr/bin/chromedriver"):
        if path and os.access(path, os.X_OK):
            return path
    raise Missing("chromedriver is not installed (Debian: chromium-driver; or set XBM_CHROMEDRIVER)")


class Browser:
    def __init__(self, download_dir=None, width=1280, height=900, netlog=None):
        # A run stopped by ctest's timeout still quits the browser on its way out.
        signal.signal(signal.SIGTERM, lambda *_: sys.exit(128 + signal.SIGTERM))
        self.profile = tempfile.mkdtemp(prefix="xbm-page-profile-")
        options = webdriver.ChromeOptions()
        options.binary_location = chromium_binary()
        for flag in FLAGS:
            options.add_argument(flag)
        options.add_argument(f"--user-data-dir={self.profile}")
        options.add_argument(f"--window-size={width},{height}")
        if netlog is not None:
            options.add_argument(f"--log-net-log={netlog}")  # complete once the browser has quit
        if os.geteuid() == 0:
            options.add_argument("--no-sandbox")  # Chromium's sandbox refuses to run as root
        options.set_capability("goog:loggingPrefs", {"performance": "ALL"})
        self.driver = webdriver.Chrome(service=Service(chromedriver_binary()), options=options)
        if download_dir is not None:
            self.driver.execute_cdp_cmd("Browser.setDownloadBehavior",
                                        {"behavior": "allow", "downloadPath": download_dir,
                                         "eventsEnabled": True})

    def quit(self):
        try:
            self.driver.quit()
        finally:
            shutil.rmtree(self.profile, ignore_errors=True)
