#!/usr/bin/env python3
"""Serves the web build folder over HTTP: `make web-serve` (HOST=, PORT= to change where).

The game's files get the types browsers want (wasm streaming compiles only application/wasm)
and no HTTP caching, so a new build is seen on the next reload; the service worker keeps the
offline copy. A file with a precompressed copy beside it (NAME.br, NAME.gz, written by the web
build) is sent as that copy to a browser that accepts its encoding, with Content-Encoding and
Vary: Accept-Encoding."""
import argparse
import functools
import http.server
import os
import sys
import urllib.parse


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".js": "text/javascript",
        ".data": "application/octet-stream",
        ".webmanifest": "application/manifest+json",
        ".svg": "image/svg+xml",
    }

    def end_headers(self):
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def send_head(self):
        path = self.translate_path(urllib.parse.urlsplit(self.path).path)
        accepted = [part.split(";")[0].strip() for part in self.headers.get("Accept-Encoding", "").split(",")]
        if os.path.isfile(path):
            for encoding, suffix in (("br", ".br"), ("gzip", ".gz")):
                # A copy older than its file (the file changed since the build) is never sent.
                if (encoding in accepted and os.path.isfile(path + suffix) and
                        os.path.getmtime(path + suffix) >= os.path.getmtime(path)):
                    return self.send_encoded(path, path + suffix, encoding)
        return super().send_head()

    def send_encoded(self, path, encoded, encoding):
        f = open(encoded, "rb")
        try:
            size = os.fstat(f.fileno()).st_size
            self.send_response(200)
            self.send_header("Content-Type", self.guess_type(path))
            self.send_header("Content-Encoding", encoding)
            self.send_header("Content-Length", str(size))
            self.send_header("Vary", "Accept-Encoding")
            self.end_headers()
            return f
        except Exception:
            f.close()
            raise

    def log_message(self, fmt, *args):
        if self.server.quiet:
            return
        super().log_message(fmt, *args)


def make_server(folder, host="127.0.0.1", port=8080, quiet=False):
    handler = functools.partial(Handler, directory=folder)
    server = http.server.ThreadingHTTPServer((host, port), handler)
    server.quiet = quiet
    return server


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("folder")
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=8080)
    args = parser.parse_args()
    server = make_server(args.folder, args.host, args.port)
    print(f"Huddle: open http://{args.host}:{server.server_address[1]}/ (Ctrl-C stops)", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
