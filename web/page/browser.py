"""Headless Chromium through Selenium and Debian's chromedriver, for the
page's tests, its benchmark and its screenshot: a fresh profile each time,
nothing that reaches the network on its own, downloads into a given folder.
"""
import json
import os
import shutil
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


def chromium_binary():
    # Debian's /usr/bin/chromium is a shell wrapper; the driver wants the program.
    for path in (os.environ.get("XBM_CHROMIUM"), "/usr/lib/chromium/chromium",
                 shutil.which("chromium")):
        if path and os.path.exists(path):
            return path
    raise SystemExit("chromium not found (set XBM_CHROMIUM)")


class Browser:
    def __init__(self, download_dir=None, width=1280, height=900):
        self.profile = tempfile.mkdtemp(prefix="xbm-page-profile-")
        options = webdriver.ChromeOptions()
        options.binary_location = chromium_binary()
        for flag in FLAGS:
            options.add_argument(flag)
        options.add_argument(f"--user-data-dir={self.profile}")
        options.add_argument(f"--window-size={width},{height}")
        if os.geteuid() == 0:
            options.add_argument("--no-sandbox")  # Chromium's sandbox refuses to run as root
        options.set_capability("goog:loggingPrefs", {"performance": "ALL"})
        driver_path = os.environ.get("XBM_CHROMEDRIVER") or shutil.which("chromedriver") or "/usr/bin/chromedriver"
        self.driver = webdriver.Chrome(service=Service(driver_path), options=options)
        if download_dir is not None:
            self.driver.execute_cdp_cmd("Browser.setDownloadBehavior",
                                        {"behavior": "allow", "downloadPath": download_dir,
                                         "eventsEnabled": True})

    def requests(self):
        """The URLs the browser asked for since the last call, from the performance log."""
        urls = []
        for entry in self.driver.get_log("performance"):
            message = json.loads(entry["message"])["message"]
            if message["method"] == "Network.requestWillBeSent":
                urls.append(message["params"]["request"]["url"])
        return urls

    def quit(self):
        try:
            self.driver.quit()
        finally:
            shutil.rmtree(self.profile, ignore_errors=True)
