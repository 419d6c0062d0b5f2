#!/usr/bin/env python3
"""Serves a folder on the development start address, telling the web engine
not to cache anything, so an edited page shows on the next load."""
import functools
import http.server
import sys


class NoCacheHandler(http.server.SimpleHTTPRequestHandler):
    def end_headers(self):
        self.send_header("Cache-Control", "no-store")
        super().end_headers()

    def log_message(self, *args):
        pass


if __name__ == "__main__":
    folder = sys.argv[1] if len(sys.argv) > 1 else "web"
    handler = functools.partial(NoCacheHandler, directory=folder)
    http.server.ThreadingHTTPServer(("127.0.0.1", 3000), handler).serve_forever()
