#!/usr/bin/python3
"""Takes the README's screenshots of the demo workspace: the app built for
tests, driven through WebKit's driver on the demo page served on a loopback
port, a sample folder listed, a file open in the editor, the delete question
(a native dialog) and the context menu on a file (a native menu). Each is a
capture of the whole window, native parts included, into docs/.

  scripts/screenshots.py APP WEB_FOLDER OUT_FOLDER   (scripts/screenshots.sh runs it)
"""
import functools
import http.server
import os
import subprocess
import sys
import tempfile
import threading
import time

import socket

from selenium import webdriver
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

app, web, out = sys.argv[1:4]


class Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def sample_folder():
    root = tempfile.mkdtemp(prefix="workspace-")
    os.makedirs(os.path.join(root, "designs"))
    os.makedirs(os.path.join(root, "notes"))
    files = {
        "README.md": "# Launch plan\n\nShip the desktop app to the pilot teams on Monday.\n",
        "todo.txt": "- review the onboarding copy\n- record the demo\n- send the release notes\n",
        "budget.csv": "item,amount\nlicences,1200\nhosting,340\n",
        "notes/meeting.md": "Decisions: keep the tray icon optional.\n",
    }
    for name, text in files.items():
        with open(os.path.join(root, name), "w") as file:
            file.write(text)
    return root


def main():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Quiet, directory=web))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        port = probe.getsockname()[1]
    driver_process = subprocess.Popen(
        ["WebKitWebDriver", f"--port={port}"],
        env={**os.environ, "ZORVA_TEST_START_URL": f"http://127.0.0.1:{server.server_address[1]}/"},
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    options = webdriver.WebKitGTKOptions()
    options.binary_location = app
    options.add_argument("--automation")
    options.set_capability("browserName", "ZORVA Workspace")
    for _ in range(100):
        try:
            browser = webdriver.Remote(command_executor=f"http://127.0.0.1:{port}", options=options)
            break
        except Exception:
            time.sleep(0.2)
    try:
        wait = WebDriverWait(browser, 20)
        wait.until(lambda b: b.execute_script("return window.__ZORVA_DESKTOP__ === true"))
        window = subprocess.run(["xdotool", "search", "--sync", "--name", "^ZORVA Workspace$"],
                                capture_output=True, text=True, check=True).stdout.split()[0]

        def shot(name):
            time.sleep(0.6)  # let the window settle (menus and dialogs animate in)
            info = subprocess.run(["xwininfo", "-id", window], capture_output=True, text=True, check=True).stdout
            g = {key.strip(): value.strip() for key, value in
                 (line.split(":", 1) for line in info.splitlines() if ":" in line)}
            crop = (f"{g['Width']}x{g['Height']}+{g['Absolute upper-left X']}+{g['Absolute upper-left Y']}")
            subprocess.run(["import", "-window", "root", "-crop", crop, "+repage",
                            os.path.join(out, f"{name}.png")], check=True)

        # The page is driven through scripts firing the events a person's input
        # would: this WebKit's driver cannot simulate input (see tests/e2e).
        def fire(xpath, script):
            browser.execute_script(script, browser.find_element(By.XPATH, xpath))

        def row(name):
            return f"//table[@id='entries']//td[text()='{name}']"

        folder = sample_folder()
        wait.until(lambda b: " entries in " in b.find_element(By.ID, "status").text)
        browser.execute_script("document.getElementById('path').value = arguments[0];"
                               "document.getElementById('location').requestSubmit()", folder)
        wait.until(lambda b: "todo.txt" in b.find_element(By.ID, "entries").text)
        shot("files")
        fire(row("todo.txt"), "arguments[0].dispatchEvent(new MouseEvent('dblclick', { bubbles: true }))")
        wait.until(lambda b: "onboarding" in b.find_element(By.ID, "content").get_property("value"))
        shot("editor")
        fire(row("todo.txt"), "arguments[0].click()")
        fire("//button[@id='delete']", "setTimeout(() => arguments[0].click())")
        subprocess.run(["xdotool", "search", "--sync", "--name", "^Delete$"], capture_output=True, timeout=10)
        shot("dialog")
        subprocess.run(["xdotool", "key", "Escape"], check=True)
        time.sleep(0.5)
        fire(row("README.md"), "const r = arguments[0].getBoundingClientRect();"
             "arguments[0].dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true,"
             " clientX: r.left + 40, clientY: r.bottom }))")
        shot("context-menu")
        subprocess.run(["xdotool", "key", "Escape"], check=True)
    finally:
        browser.quit()
        driver_process.terminate()


main()
