#!/usr/bin/python3
"""The web build's install icons and its compressed copies (run by the web build, web/Web.cmake).

  icons FOLDER SVG   writes icon-192.png and icon-512.png (any purpose), icon-maskable-512.png
                     (the art shrunk into the safe circle a launcher's mask always keeps) and
                     apple-touch-icon.png (180 px) into FOLDER, from our SVG through rsvg-convert.
  compress FOLDER    writes NAME.gz and NAME.br beside each of the game's files in FOLDER that a
                     browser downloads (the level studio's among them), so the server can send them compressed without
                     compressing on every request (scripts/web-serve.py does).
"""
import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile

COMPRESSED = ("huddle.wasm", "huddle.js", "huddle.data", "index.html", "sw.js", "huddle.webmanifest", "icon.svg",
              "huddle-link.js")
# And the level studio's page, scripts and style, whatever their names.
STUDIO = re.compile(r"^studio[\w.-]*\.(html|js|css)$")


def need(tool):
    path = shutil.which(tool)
    if not path:
        sys.exit(f"web-pack: {tool} is missing: run scripts/setup web")
    return path


def write_if_changed(path, data):
    if os.path.exists(path):
        with open(path, "rb") as f:
            if f.read() == data:
                return
    with open(path, "wb") as f:
        f.write(data)


def render(svg_text, size):
    rsvg = need("rsvg-convert")
    with tempfile.NamedTemporaryFile("w", suffix=".svg", delete=False) as f:
        f.write(svg_text)
        name = f.name
    try:
        return subprocess.run([rsvg, "-w", str(size), "-h", str(size), name], check=True,
                              stdout=subprocess.PIPE).stdout
    finally:
        os.unlink(name)


def maskable(svg_text):
    """The same icon with everything after its full-bleed background drawn at 72% about the
    centre: the characters then sit inside the circle of 80% that every mask keeps."""
    background = re.search(r"<rect [^>]*width=\"512\" height=\"512\"[^>]*/>", svg_text)
    if not background:
        sys.exit("web-pack: the icon has no 512x512 background rectangle to keep full-bleed")
    end = svg_text.rindex("</svg>")
    scale = 0.72
    offset = 256 * (1 - scale)
    return (svg_text[:background.end()] + f'\n<g transform="translate({offset:g} {offset:g}) scale({scale:g})">' +
            svg_text[background.end():end] + "</g>\n" + svg_text[end:])


def icons(folder, svg):
    with open(svg, encoding="utf-8") as f:
        text = f.read()
    for name, size, source in (("icon-192.png", 192, text), ("icon-512.png", 512, text),
                               ("icon-maskable-512.png", 512, maskable(text)),
                               ("apple-touch-icon.png", 180, text)):
        write_if_changed(os.path.join(folder, name), render(source, size))


def compress(folder):
    brotli = need("brotli")
    for name in list(COMPRESSED) + sorted(n for n in os.listdir(folder) if STUDIO.match(n)):
        path = os.path.join(folder, name)
        if not os.path.exists(path):
            continue
        copies = (path + ".gz", path + ".br")
        if all(os.path.exists(c) and os.path.getmtime(c) >= os.path.getmtime(path) for c in copies):
            continue  # made from this very file already
        with open(path, "rb") as f:
            raw = f.read()
        write_if_changed(path + ".gz", gzip.compress(raw, 9, mtime=0))
        subprocess.run([brotli, "-f", "-q", "11", "-o", path + ".br", path], check=True)
        # Never older than the file they stand for (the server refuses a copy that is): brotli
        # gives its copy the file's time to the second, and an unchanged copy keeps an old time.
        for copy in copies:
            os.utime(copy, None)


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "icons":
        icons(sys.argv[2], sys.argv[3])
    elif len(sys.argv) == 3 and sys.argv[1] == "compress":
        compress(sys.argv[2])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
