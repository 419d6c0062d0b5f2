#!/usr/bin/python3
"""End to end through WebDriver, as a page's engineers test their page: WebKit's
own driver (WebKitWebDriver) starts the app with --automation and Selenium
drives it.

  webdriver_e2e.py demo APP WEB_FOLDER    the demo page served on a loopback
                                          port: list a folder, open a file,
                                          edit, save, and the bytes on disk
                                          change; scripts, screenshots, alerts
  webdriver_e2e.py installed BINARY       the installed package on its own
                                          packaged page, with no server
"""
import functools
import http.server
import os
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest

from selenium import webdriver
from selenium.webdriver.common.by import By
from selenium.webdriver.support import expected_conditions
from selenium.webdriver.support.ui import WebDriverWait

APP_NAME = "ZORVA Workspace"  # the browserName the app answers the session with
MODE, BINARY = sys.argv[1], sys.argv[2]


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


class Driven(unittest.TestCase):
    """One app per test, under WebKit's driver, in a session of its own."""

    def start(self, environment):
        port = free_port()
        self.driver_process = subprocess.Popen(
            ["WebKitWebDriver", f"--port={port}"], env={**os.environ, **environment},
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(self.stop_driver)
        options = webdriver.WebKitGTKOptions()
        options.binary_location = BINARY
        options.add_argument("--automation")
        options.set_capability("browserName", APP_NAME)
        deadline = time.monotonic() + 20
        while True:
            try:
                self.browser = webdriver.Remote(command_executor=f"http://127.0.0.1:{port}", options=options)
                break
            except Exception:
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.2)
        self.addCleanup(self.browser.quit)
        self.wait = WebDriverWait(self.browser, 20)
        self.wait.until(lambda b: b.execute_script("return window.__ZORVA_DESKTOP__ === true"))

    def watched_inodes(self):
        """The inodes the app's kernel watches (inotify) follow, from /proc."""
        inodes = set()
        for pid in os.listdir("/proc"):
            try:
                with open(f"/proc/{pid}/stat") as stat:
                    parent = int(stat.read().rsplit(")", 1)[1].split()[1])
                if parent != self.driver_process.pid:
                    continue
                for fd in os.listdir(f"/proc/{pid}/fdinfo"):
                    with open(f"/proc/{pid}/fdinfo/{fd}") as info:
                        for line in info:
                            if line.startswith("inotify wd:"):
                                inodes.add(int(line.split(" ino:")[1].split()[0], 16))
            except (OSError, ValueError, IndexError):
                continue
        return inodes

    def stop_driver(self):
        self.driver_process.terminate()
        self.driver_process.wait(10)

    # Debian 12's WebKitGTK 6.0 is built without WebDriver's input simulation
    # (its driver comes from the GTK 3 build), so element clicks and typed
    # keys answer "unsupported operation" there. The page is driven through
    # scripts instead, with the events a person's input would fire.
    def click(self, element):
        self.browser.execute_script("arguments[0].click()", element)

    def double_click(self, element):
        self.browser.execute_script(
            "arguments[0].dispatchEvent(new MouseEvent('dblclick', { bubbles: true }))", element)

    def type(self, element, text):
        self.browser.execute_script(
            "arguments[0].focus(); arguments[0].value = arguments[1];"
            "arguments[0].dispatchEvent(new InputEvent('input', { bubbles: true }))", element, text)

    def invoke(self, command, args=None):
        """A native command from the page, as the page API calls it."""
        return self.browser.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            "window[Symbol.for('zorva.ipc')].invoke(arguments[0], arguments[1], {})"
            ".then(done, (e) => done({ error: String(e) }));", command, args or {})


class DemoPage(Driven):
    def setUp(self):
        handler = functools.partial(Quiet, directory=sys.argv[3])
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        self.addCleanup(self.server.shutdown)
        self.url = f"http://127.0.0.1:{self.server.server_address[1]}/"
        self.start({"ZORVA_TEST_START_URL": self.url})  # the start address of the app built for tests
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)
        self.note = os.path.join(self.folder.name, "note.txt")
        with open(self.note, "wb") as file:
            file.write(b"first draft\n")

    def test_edits_a_file_and_saves_it_to_disk(self):
        b = self.browser
        # The page lists the home folder first; then the user types a folder of their own.
        self.wait.until(lambda b: " entries in " in b.find_element(By.ID, "status").text)
        # The home folder shown at start is not watched (a watch is recursive:
        # on a home folder it would hold a kernel watch for every folder below).
        home = os.stat(os.path.expanduser("~")).st_ino
        self.assertFalse(home in self.watched_inodes(), "the home folder is watched at start")
        self.type(b.find_element(By.ID, "path"), self.folder.name)
        b.execute_script("document.getElementById('location').requestSubmit()")
        row = self.wait.until(expected_conditions.presence_of_element_located(
            (By.XPATH, "//table[@id='entries']//td[text()='note.txt']")))
        # The folder the user opened is.
        opened = os.stat(self.folder.name).st_ino
        self.wait.until(lambda b: opened in self.watched_inodes())
        self.assertFalse(home in self.watched_inodes(), "the home folder is watched")
        self.double_click(row)
        self.wait.until(lambda b: b.find_element(By.ID, "content").get_property("value") == "first draft\n")
        self.type(b.find_element(By.ID, "content"), "first draft\nsecond line")
        self.click(b.find_element(By.ID, "save"))
        self.wait.until(lambda b: b.find_element(By.ID, "status").text.startswith("Saved"))
        with open(self.note, "rb") as file:
            self.assertEqual(file.read(), b"first draft\nsecond line")

    def test_navigates_runs_scripts_takes_screenshots_and_handles_alerts(self):
        b = self.browser
        b.get(self.url + "?from=driver")
        self.wait.until(lambda b: b.current_url.endswith("?from=driver") and
                        b.execute_script("return document.readyState") == "complete")
        self.assertEqual(b.execute_script("return [1, 2, 3].map((n) => n * 2)"), [2, 4, 6])
        self.assertEqual(self.invoke("read_file", {"path": self.note}), list(b"first draft\n"))
        self.assertTrue(b.get_screenshot_as_png().startswith(b"\x89PNG"))
        b.execute_script("setTimeout(() => alert('from the page'), 0)")
        alert = self.wait.until(expected_conditions.alert_is_present())
        self.assertEqual(alert.text, "from the page")
        alert.accept()
        b.execute_script("setTimeout(() => window.answer = confirm('sure?'), 0)")
        self.wait.until(expected_conditions.alert_is_present()).dismiss()
        self.wait.until(lambda b: b.execute_script("return window.answer === false"))


class InstalledPackage(Driven):
    def test_runs_offline_on_its_packaged_page(self):
        self.start({})
        b = self.browser
        self.assertTrue(b.current_url.startswith("zorva-app://localhost/"), b.current_url)
        self.assertEqual(b.execute_script("return [window.__ZORVA_NATIVE__, window.__ZORVA_PLATFORM__]"),
                         [True, "zorva"])
        self.wait.until(lambda b: "__ZORVA_DESKTOP__" in b.find_element(By.ID, "markers").text)
        self.assertEqual(self.invoke("plugin:app|bundle_type"), "deb")
        # Small calls go as messages of the page, through the installed
        # web-process module: with fetch taken away one is answered all the same.
        self.assertEqual(b.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            "window.fetch = () => Promise.reject('went by fetch');"
            "window[Symbol.for('zorva.ipc')].invoke('plugin:app|bundle_type').then(done, (e) => done(String(e)));"),
            "deb")


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]], defaultTest={"demo": "DemoPage", "installed": "InstalledPackage"}[MODE],
                  verbosity=2)
