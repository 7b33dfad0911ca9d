#!/usr/bin/python3
"""Plays the web build in headless Chromium through the DevTools protocol (`make web-test`).

Serves the build folder on 127.0.0.1, starts Chromium with software GL (SwiftShader) and a
fresh profile, and checks, each step bounded in time:
  1. the home page is drawn (not blank) at 720x1280 CSS pixels and on a 1080x2340 phone
     (devicePixelRatio 3); the screenshots stay in the output folder;
     and once its animations have ended a still home page draws no frames (the canvas keeps
     its picture);
  1a. the server sends the build's brotli copies of what a phone downloads;
  2. touch events press Play and pop a group, seen in the game's event lines on the console,
     and the match buzzes the phone (navigator.vibrate, replaced by one that notes its calls);
  2a. in play the board is drawn at a render scale chosen from the frame time (0.67 of the
     pixels each way at least; a screenshot at a reduced scale kept), and from a reduced scale
     it comes back to full once frames are cheap: on a small window, after a still stretch;
  3. the level is won in the page (the win page's screenshots kept at both sizes), and after
     a reload level 2 is still unlocked and offered under a "Level 2" header;
  3a. the win asked the browser for persistent storage;
  3b. Back in a level goes home, and Back on the home page leaves the page;
  3c. a second tab waits behind "Huddle is open in another tab", takes the game over with the
     first's progress, and the first stops writing (even forced, it refuses its older copy);
  3d. a save the browser refuses (storage full) is said on screen once, never as saved;
  3e. a database deleted under the game goes through, and the progress is stored again;
  3f. landscape: the "turn your phone" screen on a phone on its side, the game in a column on a
     tablet on its side; every touch target measured at 44 CSS px or more (portrait phones too);
  3g. a notch (safe-area insets): the play field and the walls' inner edges lie between the top
     panel and the buttons;
  3h. the canvas in a named landmark, the state in a polite live region, the tabs named;
  3i. the bot asked in the page (window.huddleAutoplay) gives the report the node build's
     `huddle autoplay --request` gives for the same runs, and the player's game and progress
     are as they were;
  4. the page hidden behind another tab and shown again is the game's focus lost and regained,
     its sound suspended meanwhile;
  5. a tab closed (through the protocol) while a save is being written keeps everything the
     earlier saves stored, in the next tab; a tab hidden and closed in the middle of a level
     has the next tab continue it, board, moves and objectives as they were;
  5c. the level studio (studio.html): a change of the moves and of a spawn chance restarts its
     preview with them (the game's own trace in the console); a level made invalid gets the
     validator's message beside its field while the preview keeps the last sound level; undo,
     and the edits kept over a reload; its level file passes `huddle validate` in the catalogue;
     at 1280x800 and on a 390x844 phone;
  5d. Share: the game page opened with the link in a new tab offers the shared level, which is
     won by touch, marked as shared, and leaves the player's own progress as it was; a link
     that is malformed, too large or holds an invalid level gets its one message and no game;
  5e. the studio's Balance button: the bots play its level on a few seeds in web workers and
     give the desktop's `huddle autoplay --level-file` reports byte for byte (timing fields
     aside), the progress bar reaching its end; the figures' screenshots at 1280x800 and
     390x844; a refused level gets its one error, and Stop ends a run;
  6. a new build served (another digest in the service worker) replaces the cached one;
  7. with the network off (the server stopped and the page offline), a reload still opens
     the game from the service worker's copy.
The build is served from a copy in the output folder (step 6 changes it).
HUDDLE_WEB_STEPS=REGEX runs only the steps whose names it matches (while working on them).
With --bench FILE it measures the page's frame rate in play under SwiftShader (and how many
display refreshes each frame took, then the browser's GL time of each draw call; and on a phone's
screen, 390x844 at devicePixelRatio 3, with the render scale its board settled on) and the gzip
size of what a phone downloads instead, and writes them to FILE as JSON.

The game talks to the test through console lines ("huddle:ready", "huddle:event {...}",
"huddle:saved" and the storage's others) and window.huddleStatus() (its state, the levels
unlocked, where to tap, the touch targets, the play field and the top panel on screen).
"""
import argparse
import base64
import contextlib
import gzip
import importlib.util
import json
import math
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request
import zlib

try:
    import websocket  # python3-websocket, installed by scripts/setup web
except ImportError:
    sys.exit("web-test: the python3-websocket package is missing: run scripts/setup web")

HERE = os.path.dirname(os.path.abspath(__file__))


class Failure(Exception):
    pass


def log(text):
    print(f"web-test: {text}", flush=True)


# ------------------------------------------------------------------ the server

def start_server(folder):
    spec = importlib.util.spec_from_file_location("web_serve", os.path.join(HERE, "web-serve.py"))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    server = module.make_server(folder, "127.0.0.1", 0, quiet=True)
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    return server


# ------------------------------------------------------------------ the browser

def find_chromium():
    for name in ("chromium", "chromium-browser", "google-chrome"):
        path = shutil.which(name)
        if path:
            return path
    raise Failure("no Chromium found (expected /usr/bin/chromium: run scripts/setup web)")


class Browser:
    def __init__(self, profile):
        args = [find_chromium(), "--headless=new",
                "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
                "--remote-debugging-address=127.0.0.1", "--remote-debugging-port=0",
                f"--user-data-dir={profile}",
                # This machine's network is closed: nothing of Chromium's own may wait on it.
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                "--no-first-run", "--no-default-browser-check", "--disable-extensions",
                "--disable-default-apps", "--disable-breakpad", "--metrics-recording-only",
                "--mute-audio",
                "--window-size=720,1280", "about:blank"]
        if os.geteuid() == 0:
            args.insert(2, "--no-sandbox")
        # Extra switches for an experiment (HUDDLE_CHROMIUM_FLAGS="--a --b").
        args[1:1] = os.environ.get("HUDDLE_CHROMIUM_FLAGS", "").split()  # Chromium refuses to run its sandbox as root
        self.log_path = os.path.join(profile, "..", "chromium.log")
        self.log_file = open(self.log_path, "wb")
        self.process = subprocess.Popen(args, stdout=self.log_file, stderr=subprocess.STDOUT,
                                        stdin=subprocess.DEVNULL, start_new_session=True)
        port_file = os.path.join(profile, "DevToolsActivePort")
        deadline = time.monotonic() + 60
        while not os.path.exists(port_file) or os.path.getsize(port_file) == 0:
            if self.process.poll() is not None:
                raise Failure(f"Chromium exited at start (code {self.process.returncode}); see {self.log_path}")
            if time.monotonic() > deadline:
                raise Failure(f"Chromium did not open its DevTools port within 60 s; see {self.log_path}")
            time.sleep(0.1)
        time.sleep(0.2)
        with open(port_file) as f:
            self.port = int(f.readline().strip())

    def _targets(self):
        with urllib.request.urlopen(f"http://127.0.0.1:{self.port}/json/list", timeout=5) as r:
            return json.load(r)

    def page_socket_url(self, exclude=()):
        """The protocol address of a page tab (not one of `exclude`'s ids), and its target id."""
        deadline = time.monotonic() + 20
        while True:
            try:
                for t in self._targets():
                    if t.get("type") == "page" and t.get("webSocketDebuggerUrl") and t.get("id") not in exclude:
                        return t["webSocketDebuggerUrl"], t["id"]
            except OSError:
                pass
            if time.monotonic() > deadline:
                raise Failure("Chromium offered no page to drive within 20 s")
            time.sleep(0.2)

    def call(self, method, params=None, timeout=30):
        """One call on the browser's own protocol session (tabs opened and closed)."""
        with urllib.request.urlopen(f"http://127.0.0.1:{self.port}/json/version", timeout=5) as r:
            url = json.load(r)["webSocketDebuggerUrl"]
        session = Page(url)
        try:
            return session.call(method, params, timeout)
        finally:
            session.close()

    def open_tab(self):
        """A new tab on about:blank, its page session ready; returns (page, target id)."""
        target = self.call("Target.createTarget", {"url": "about:blank"})["targetId"]
        deadline = time.monotonic() + 20
        while not any(t.get("id") == target and t.get("webSocketDebuggerUrl") for t in self._targets()):
            if time.monotonic() > deadline:
                raise Failure("the new tab did not come up within 20 s")
            time.sleep(0.1)
        url = next(t["webSocketDebuggerUrl"] for t in self._targets() if t.get("id") == target)
        page = Page(url)
        page.target = target
        page.call("Runtime.enable")
        page.call("Page.enable")
        return page

    def close_tab(self, page):
        """Closes the tab the way a player closing it does: no unload handshake with the page."""
        self.call("Target.closeTarget", {"targetId": page.target})
        page.close()

    def close(self):
        if self.process.poll() is None:
            try:
                os.killpg(self.process.pid, signal.SIGTERM)
                self.process.wait(timeout=10)
            except (subprocess.TimeoutExpired, ProcessLookupError):
                try:
                    os.killpg(self.process.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
                self.process.wait(timeout=10)
        self.log_file.close()


class Page:
    """One page over the DevTools protocol: calls with answers, events kept in order."""

    def __init__(self, url):
        self.ws = websocket.create_connection(url, timeout=30, suppress_origin=True)
        self.next_id = 0
        self.console = []  # every console line, in order
        self.events = []   # the game's "huddle:event" objects, in order
        self.answers = {}  # answers read while waiting for another one

    def _take(self, message):
        if message.get("method") == "Runtime.consoleAPICalled":
            parts = []
            for a in message["params"].get("args", []):
                parts.append(str(a.get("value", a.get("description", ""))))
            self._line(" ".join(parts))
        elif message.get("method") == "Runtime.exceptionThrown":
            d = message["params"]["exceptionDetails"]
            self._line("exception: " + d.get("exception", {}).get("description", d.get("text", "")))

    def _line(self, text):
        self.console.append(text)
        if text.startswith("huddle:event "):
            try:
                self.events.append(json.loads(text[len("huddle:event "):]))
            except ValueError:
                pass

    def _read(self, timeout):
        self.ws.settimeout(max(0.05, timeout))
        try:
            raw = self.ws.recv()
        except websocket.WebSocketTimeoutException:
            return None
        message = json.loads(raw)
        self._take(message)
        if "id" in message:
            self.answers[message["id"]] = message
        return message

    def send(self, method, params=None):
        self.next_id += 1
        self.ws.send(json.dumps({"id": self.next_id, "method": method, "params": params or {}}))
        return self.next_id

    def call(self, method, params=None, timeout=30):
        return self.answer(self.send(method, params), method, timeout)

    def answer(self, mid, method, timeout=30):
        deadline = time.monotonic() + timeout
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                raise Failure(f"no answer to {method} within {timeout} s")
            m = self.answers.pop(mid, None) or self._read(left)
            if m and m.get("id") == mid:
                self.answers.pop(mid, None)
                if "error" in m:
                    raise Failure(f"{method} failed: {m['error'].get('message')}")
                return m.get("result", {})

    def pump(self, seconds):
        """Reads events for `seconds`."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            self._read(deadline - time.monotonic())

    def evaluate(self, expression, timeout=30, await_promise=False):
        r = self.call("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                           "awaitPromise": await_promise}, timeout)
        if "exceptionDetails" in r:
            raise Failure(f"page script '{expression}' failed: {r['exceptionDetails'].get('text')}")
        return r.get("result", {}).get("value")

    def status(self):
        return self.evaluate("window.huddleStatus ? window.huddleStatus() : null")

    def wait_until(self, what, check, timeout, poll=0.25):
        deadline = time.monotonic() + timeout
        while True:
            value = check()
            if value:
                return value
            if time.monotonic() > deadline:
                tail = "\n    ".join(self.console[-15:])
                raise Failure(f"expected {what} within {timeout} s; it did not come. Last console lines:\n    {tail}")
            self.pump(poll)

    def wait_event(self, what, predicate, timeout, since=0):
        return self.wait_until(what, lambda: next((e for e in self.events[since:] if predicate(e)), None), timeout)

    def screenshot(self, path):
        data = self.call("Page.captureScreenshot", {"format": "png"}, timeout=60)["data"]
        png = base64.b64decode(data)
        with open(path, "wb") as f:
            f.write(png)
        return png

    def frames(self):
        return (self.status() or {}).get("frames", 0)

    def touch(self, x, y):
        """A finger down and straight up again at CSS pixel (x, y). Chromium hands touches to
        the page with its frames, so both come in one frame or two: a tap however slowly the
        page draws (a press held over several slow frames would no longer count as one)."""
        point = {"x": x, "y": y, "id": 1, "radiusX": 4, "radiusY": 4, "force": 1}
        # Both sent before either is answered: Chromium answers a touch only once the page
        # handled it, which waits for a frame.
        down = self.send("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": [point]})
        up = self.send("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})
        self.answer(down, "Input.dispatchTouchEvent")
        self.answer(up, "Input.dispatchTouchEvent")

    def close(self):
        try:
            self.ws.close()
        except OSError:
            pass


@contextlib.contextmanager
def fresh_browser(out):
    """A Chromium with a fresh profile under `out` and its page, both closed afterwards."""
    profile = tempfile.mkdtemp(prefix="profile-", dir=out)
    browser = Browser(profile)
    page = None
    try:
        url, target = browser.page_socket_url()
        page = Page(url)
        page.target = target
        page.call("Runtime.enable")
        page.call("Page.enable")
        yield browser, page
    finally:
        if page:
            page.close()
        browser.close()
        shutil.rmtree(profile, ignore_errors=True)


# ------------------------------------------------------------------ pictures

def png_pixels(png):
    """Width, height and rows of (r, g, b) of an 8-bit RGB or RGBA PNG (what Chromium writes)."""
    if png[:8] != b"\x89PNG\r\n\x1a\n":
        raise Failure("the screenshot is not a PNG")
    pos, idat, width, height, channels = 8, b"", 0, 0, 0
    while pos < len(png):
        length, kind = struct.unpack(">I4s", png[pos:pos + 8])
        body = png[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour not in (2, 6) or interlace:
                raise Failure(f"unexpected PNG layout (depth {depth}, colour {colour})")
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, prev = [], bytearray(stride)
    for y in range(height):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + ((a + b) >> 1)) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        prev = line
    return width, height, rows, channels


def check_drawn(png, name, size):
    """The picture has the expected size and looks like a drawn game, not one flat colour."""
    width, height, rows, channels = png_pixels(png)
    if (width, height) != size:
        raise Failure(f"{name}: expected a {size[0]}x{size[1]} screenshot, got {width}x{height}")
    colours, samples = {}, 0
    for y in range(0, height, max(1, height // 120)):
        row = rows[y]
        for x in range(0, width, max(1, width // 80)):
            i = x * channels
            key = (row[i] >> 3, row[i + 1] >> 3, row[i + 2] >> 3)
            colours[key] = colours.get(key, 0) + 1
            samples += 1
    commonest = max(colours.values()) / samples
    if len(colours) < 16 or commonest > 0.9:
        raise Failure(f"{name}: the page looks blank ({len(colours)} colours, the commonest covers "
                      f"{commonest:.0%} of it); expected the game drawn")
    return len(colours)


# ------------------------------------------------------------------ the steps

def open_game(page, url, css, ratio, timeout=120):
    page.call("Emulation.setDeviceMetricsOverride",
              {"width": css[0], "height": css[1], "deviceScaleFactor": ratio, "mobile": True})
    page.call("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
    start = len(page.console)
    page.call("Page.navigate", {"url": url})
    page.wait_until("the game's first frame (a 'huddle:ready' console line)",
                    lambda: any(l.startswith("huddle:ready") for l in page.console[start:]), timeout)


def wait_home(page, timeout=60):
    """The home page is up and its play button takes touches."""
    return page.wait_until("the home page with its play button ready",
                           lambda: (lambda s: s if s and s["state"] == "Home" and "tap" in s else None)(page.status()),
                           timeout)


def resize(page, css, ratio):
    page.call("Emulation.setDeviceMetricsOverride",
              {"width": css[0], "height": css[1], "deviceScaleFactor": ratio, "mobile": True})
    want = [css[0] * ratio, css[1] * ratio]
    page.wait_until(f"the game to draw at {want[0]}x{want[1]} pixels after the resize",
                    lambda: (page.status() or {}).get("size") == want, 30)


def back(page):
    """The phone's Back: the browser goes to the previous entry of the tab's history."""
    history = page.call("Page.getNavigationHistory")
    index = history["currentIndex"]
    if index < 1:
        raise Failure("no history entry to go back to")
    page.call("Page.navigateToHistoryEntry", {"entryId": history["entries"][index - 1]["id"]})


def play_until_won(page, timeout):
    """Taps where a player would (the largest group) until the win page is up."""
    since = len(page.events)
    deadline = time.monotonic() + timeout
    taps = 0
    while True:
        if any(e.get("event") == "GameStateChanged" and e.get("state") == "EndWin" for e in page.events[since:]):
            return taps
        if any(e.get("event") == "GameStateChanged" and e.get("state") == "EndLose" for e in page.events[since:]):
            raise Failure(f"expected level 1 won; it was lost after {taps} taps")
        if time.monotonic() > deadline:
            raise Failure(f"expected level 1 won within {timeout} s; after {taps} taps it was not")
        s = page.status() or {}
        if s.get("state") == "InGame" and "tap" in s:
            before = len(page.events)
            page.touch(s["tap"]["x"], s["tap"]["y"])
            taps += 1
            # The match plays out before the next look at the board; a tap the board did not
            # take (cards still settling) is simply tried again.
            limit = time.monotonic() + 20
            while time.monotonic() < min(limit, deadline) and not any(
                    e.get("event") in ("Match", "GameStateChanged") for e in page.events[before:]):
                page.pump(0.25)
        page.pump(0.5)


def run_tests(folder, out, url_of, server):
    results = []
    with fresh_browser(out) as (browser, first_page):
        tab = {"page": first_page}  # the tab in use; step 5 closes it and opens another
        console = []  # the console lines of every tab, in order
        try:
            run_steps(browser, tab, console, folder, out, url_of, server, results)
        finally:
            with open(os.path.join(out, "console.log"), "w") as f:
                f.write("\n".join(console + tab["page"].console) + "\n")
    return results


def run_steps(browser, tab, console, folder, out, url_of, server, results):
    only = os.environ.get("HUDDLE_WEB_STEPS")  # a regular expression: only the steps it finds run

    def step(name, fn):
        if only and not re.search(only, name):
            log(f"skip {name}")
            return
        t = time.monotonic()
        try:
            # Nothing a step waits for may hang it: each has a limit of its own beside the
            # limits of the waits inside it.
            with time_limit(STEP_SECONDS, name):
                fn(tab["page"])
        except Failure as e:
            results.append((name, False, time.monotonic() - t))
            log(f"FAIL {name} ({time.monotonic() - t:.1f} s): {e}")
            try:  # what the page showed when the step gave up
                with time_limit(30, "the failure screenshot"):
                    tab["page"].screenshot(os.path.join(out, f"failed-step-{name.split()[0]}.png"))
                    log(f"     the page at that moment: {json.dumps(tab['page'].status())}")
            except (Failure, OSError, websocket.WebSocketException):
                pass
            raise
        results.append((name, True, time.monotonic() - t))
        log(f"ok   {name} ({time.monotonic() - t:.1f} s)")

    url = url_of("index.html")

    def home_both_sizes(page):
        open_game(page, url, (720, 1280), 1)
        wait_home(page)
        page.pump(1.0)  # the page's fade-in
        check_drawn(page.screenshot(os.path.join(out, "home-720x1280.png")), "home at 720x1280", (720, 1280))
        resize(page, (360, 780), 3)
        wait_home(page)
        page.pump(1.0)
        check_drawn(page.screenshot(os.path.join(out, "home-1080x2340.png")), "home at 1080x2340", (1080, 2340))

    def still_home_draws_nothing(page):
        # Once the home page's own animations have played out, its frames go on (the game
        # keeps time) but none of them is drawn: the canvas keeps the last picture.
        wait_home(page)
        ticked, _ = wait_until_still(page, "the still home page")
        log(f"     {ticked} frames of a still home page, none drawn")
        check_drawn(page.screenshot(os.path.join(out, "home-still-1080x2340.png")), "the still home page",
                    (1080, 2340))

    audio_state = "Module.SDL2 && Module.SDL2.audioContext ? Module.SDL2.audioContext.state : 'none'"

    def touch_play_and_pop(page):
        s = wait_home(page)
        before_touch = page.evaluate(audio_state)
        # The phone's buzz on a match, caught: the page's vibrate replaced by one that notes
        # its calls.
        page.evaluate("window.huddleBuzzes = []; Object.defineProperty(navigator, 'vibrate', "
                      "{configurable: true, value: function (p) { window.huddleBuzzes.push(p); return true; }})")
        since = len(page.events)
        page.touch(s["tap"]["x"], s["tap"]["y"])
        page.wait_event("a 'ClickedPlayButton' event after touching Play",
                        lambda e: e.get("event") == "ClickedPlayButton", 20, since)
        # Browsers hold sound back until a gesture: the first touch starts it.
        page.wait_until(f"the sound running after the first touch (it was '{before_touch}' before)",
                        lambda: page.evaluate(audio_state) == "running", 10)
        log(f"     sound: '{before_touch}' before the first touch, 'running' after it")
        # A tap the board did not take (its cards still settling) is made again, as a
        # player would; three tries.
        for attempt in range(3):
            s = page.wait_until("a group to tap on the board",
                                lambda: (lambda s: s if s and s["state"] == "InGame" and "tap" in s else None)(
                                    page.status()), 60)
            since = len(page.events)
            page.touch(s["tap"]["x"], s["tap"]["y"])
            try:
                page.wait_event("a 'ClickedCard' event after touching a group",
                                lambda e: e.get("event") == "ClickedCard", 15, since)
                break
            except Failure:
                if attempt == 2:
                    raise
                log(f"     the board did not take the tap at {s['tap']}; trying again")
        page.wait_event("a 'Match' event (the group popped)", lambda e: e.get("event") == "Match", 30, since)
        buzzes = page.wait_until("a vibration on the match (navigator.vibrate called)",
                                 lambda: page.evaluate("window.huddleBuzzes"), 10)
        log(f"     vibrate called with {buzzes} on the match")
        page.pump(3.0)  # the popped group's effects and any banner it raised
        check_drawn(page.screenshot(os.path.join(out, "level-1080x2340.png")), "level in play at 1080x2340",
                    (1080, 2340))
        resize(page, (720, 1280), 1)
        page.pump(1.5)
        check_drawn(page.screenshot(os.path.join(out, "level-720x1280.png")), "level in play at 720x1280",
                    (720, 1280))
        resize(page, (360, 780), 3)

    def win_and_reload(page):
        taps = play_until_won(page, 300)
        log(f"     level won after {taps} more taps")
        page.pump(2.0)  # the win page slides in
        check_drawn(page.screenshot(os.path.join(out, "win-1080x2340.png")), "win page at 1080x2340", (1080, 2340))
        resize(page, (720, 1280), 1)
        page.pump(1.5)
        check_drawn(page.screenshot(os.path.join(out, "win-720x1280.png")), "win page at 720x1280", (720, 1280))
        s = page.wait_until("level 2 unlocked after the win",
                            lambda: (lambda s: s if s and len(s["unlocked"]) >= 2 else None)(page.status()), 20)
        page.wait_until("the progress stored in the browser (a 'huddle:saved' line)",
                        lambda: any(l.startswith("huddle:saved") for l in page.console), 20)
        unlocked = s["unlocked"]
        open_game(page, url, (720, 1280), 1)
        s = wait_home(page)
        if len(s["unlocked"]) < 2:
            raise Failure(f"expected level 2 still unlocked after the reload; unlocked: {s['unlocked']} "
                          f"(before it: {unlocked})")
        # The home page comes back on the level after the one won, under the matching header.
        if s.get("label") != "Play level 2" or "Level 2" not in s.get("headers", []):
            raise Failure(f"expected 'Play level 2' under a 'Level 2' header after the reload; the page "
                          f"shows '{s.get('label')}' under {s.get('headers')}")
        page.pump(1.0)
        check_drawn(page.screenshot(os.path.join(out, "home-after-win-720x1280.png")), "home after the win",
                    (720, 1280))

    def hidden_is_focus_lost(page):
        # A touch on the page's title (no button there) lets its sound start, as a player's
        # first touch after a reload does.
        page.touch(page.evaluate("innerWidth") / 2, 30)
        page.wait_until("the sound running after a touch", lambda: page.evaluate(audio_state) == "running", 10)
        # Another tab brought to the front hides this one, as the phone's home screen does.
        since = len(page.events)
        other = browser.open_tab()
        try:
            browser.call("Target.activateTarget", {"targetId": other.target})
            page.wait_until("the page hidden behind the other tab",
                            lambda: page.evaluate("document.visibilityState") == "hidden", 20)
            page.wait_event("a focus-lost event when the page was hidden",
                            lambda e: e.get("event") == "Focus" and e.get("focused") is False, 20, since)
            page.wait_until("the sound suspended while the page is hidden",
                            lambda: page.evaluate(audio_state) == "suspended", 10)
            since = len(page.events)
            browser.call("Target.activateTarget", {"targetId": tab["page"].target})
            page.call("Page.bringToFront")
        finally:
            browser.close_tab(other)
        page.wait_event("a focus-regained event when the page was shown again",
                        lambda e: e.get("event") == "Focus" and e.get("focused") is True, 20, since)
        page.wait_until("the sound running again once the page is shown",
                        lambda: page.evaluate(audio_state) == "running", 10)
        wait_home(page)

    def tab_closed_during_a_save(page):
        # A save that is still being written when the tab goes: a large file in the saved
        # folder makes the browser's write take a while, and the tab is closed while it runs.
        # What the earlier saves stored (level 2 unlocked) must all be there in the next tab.
        before = wait_home(page)
        # The saves before it (the focus change's) done first: none may end during this one.
        saved = -1
        while saved != sum(1 for l in page.console if l.startswith("huddle:saved")):
            saved = sum(1 for l in page.console if l.startswith("huddle:saved"))
            page.pump(1.5)
        page.evaluate("FS.writeFile('/data/ballast.bin', new Uint8Array(48 * 1024 * 1024).fill(7)); "
                      "Module.huddlePersist(); true")
        browser.close_tab(page)
        console.extend(page.console)
        if sum(1 for l in page.console if l.startswith("huddle:saved")) != saved:
            raise Failure("the save finished before the tab was closed: the step did not close it during one")
        tab["page"] = page = browser.open_tab()
        open_game(page, url, (720, 1280), 1)
        s = wait_home(page)
        if sorted(s["unlocked"]) != sorted(before["unlocked"]) or s.get("label") != before.get("label"):
            raise Failure(f"expected the progress saved before the closed tab; it was {before['unlocked']} "
                          f"('{before.get('label')}'), the new tab has {s['unlocked']} ('{s.get('label')}')")
        lost = [l for l in page.console if "could not be read" in l]
        if lost:
            raise Failure(f"the new tab could not read the saved progress: {lost[0]}")
        # Either the whole interrupted write or none of it.
        size = page.evaluate("(function () { try { return FS.stat('/data/ballast.bin').size; } "
                             "catch (e) { return 0; } })()")
        if size not in (0, 48 * 1024 * 1024):
            raise Failure(f"the save cut short by the closed tab left a partial file ({size} bytes)")
        log(f"     the interrupted write {'was stored whole' if size else 'left nothing'}; progress intact")
        if size:
            page.evaluate("FS.unlink('/data/ballast.bin'); Module.huddlePersist(); true")

    def level_continued_in_a_new_tab(page):
        level_continued_after_the_tab_closed(browser, tab, console, page, url, out)

    def new_build_is_picked_up(page):
        old_keys = wait_for_cache(page)
        # A new build served: another digest in the service worker, and a page that says so.
        with open(os.path.join(folder, "sw.js"), encoding="utf-8") as f:
            worker = f.read()
        old_name = next(k for k in old_keys if k.startswith("huddle-"))
        new_name = old_name + "-next"
        if old_name not in worker:
            raise Failure(f"the served sw.js does not name its cache {old_name}")
        with open(os.path.join(folder, "sw.js"), "w", encoding="utf-8") as f:
            f.write(worker.replace(old_name, new_name))
        with open(os.path.join(folder, "index.html"), encoding="utf-8") as f:
            html = f.read()
        with open(os.path.join(folder, "index.html"), "w", encoding="utf-8") as f:
            f.write(html.replace("<title>Huddle</title>", '<title>Huddle</title><meta name="huddle-build" content="next">'))
        open_game(page, url, (720, 1280), 1)
        page.wait_until(f"the new build's cache {new_name} in place of {old_name}",
                        lambda: wait_for_cache(page) == [new_name], 60, poll=0.5)
        open_game(page, url, (720, 1280), 1)
        page.wait_until("the new build's page shown (its mark in the page)",
                        lambda: page.evaluate("!!document.querySelector('meta[name=huddle-build][content=next]')"), 20)
        wait_home(page)

    def offline(page):
        cached = page.evaluate(
            "navigator.serviceWorker.ready.then(() => caches.keys()).then(keys => Promise.all(keys.map("
            "k => caches.open(k).then(c => c.keys()).then(r => r.map(q => q.url))))).then(l => [].concat(...l))",
            timeout=60, await_promise=True) or []
        missing = [f for f in ("huddle.js", "huddle.wasm", "huddle.data", "index.html")
                   if not any(u.endswith("/" + f) for u in cached)]
        if missing:
            raise Failure(f"expected the service worker to hold the game's files; missing: {missing}")
        page.wait_until("the service worker to control the page",
                        lambda: page.evaluate("!!navigator.serviceWorker.controller"), 30)
        server.shutdown()
        server.server_close()
        page.call("Network.enable")
        page.call("Network.emulateNetworkConditions",
                  {"offline": True, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1})
        # Opened afresh on the phone's screen: the game starts at its size.
        open_game(page, url, (360, 780), 3)
        s = wait_home(page)
        if s.get("size") != [1080, 2340]:
            raise Failure(f"expected the game opened on a 360x780 phone at ratio 3 to draw 1080x2340 "
                          f"pixels; it draws {s.get('size')}")
        page.pump(1.0)
        check_drawn(page.screenshot(os.path.join(out, "home-offline-1080x2340.png")), "home offline",
                    (1080, 2340))

    def served_compressed(page):
        # What a phone downloads comes as the build's brotli copies, under the files' own types.
        sizes = {}
        for name, kind in (("huddle.wasm", "application/wasm"), ("huddle.data", "application/octet-stream"),
                           ("huddle.js", "text/javascript")):
            request = urllib.request.Request(url_of(name), headers={"Accept-Encoding": "br, gzip"})
            with urllib.request.urlopen(request, timeout=30) as r:
                body = r.read()
                encoding, served_type = r.headers.get("Content-Encoding"), r.headers.get("Content-Type")
            if encoding != "br" or served_type != kind:
                raise Failure(f"{name} came as '{encoding}' '{served_type}', not brotli as {kind}")
            with open(os.path.join(folder, name + ".br"), "rb") as f:
                if f.read() != body:
                    raise Failure(f"{name} did not come as the build's brotli copy")
            sizes[name] = len(body)
        log(f"     brotli as served: {sizes}, {sum(sizes.values())} bytes in all")

    def persistent_storage_asked_after_a_win(page):
        # Step 3 won a level: the page asked the browser to keep its storage then.
        asked = [l for l in page.console if l.startswith("huddle:persist")]
        if not asked:
            raise Failure("expected the page to ask for persistent storage after the win (a 'huddle:persist' line)")
        log(f"     {asked[0]}; navigator.storage.persisted() now "
            f"{page.evaluate('navigator.storage.persisted()', await_promise=True)}")

    def back_goes_home_then_leaves(page):
        s = wait_home(page)
        base = page.call("Page.getNavigationHistory")["currentIndex"]
        since = len(page.events)
        page.touch(s["tap"]["x"], s["tap"]["y"])  # Play, and the touch Back needs to be armed
        page.wait_event("the level started", lambda e: e.get("event") == "GameStateChanged" and
                        e.get("state") == "InGame", 30, since)
        page.pump(1.0)
        back(page)
        page.wait_event("Back in a level to go home", lambda e: e.get("event") == "GameStateChanged" and
                        e.get("state") == "Home", 20, since)
        if not page.evaluate("typeof Module !== 'undefined' && Module.calledRun"):
            raise Failure("Back in a level left the page")
        wait_home(page)
        back(page)
        def left():
            try:  # between two documents the tab answers no history
                return page.call("Page.getNavigationHistory")["currentIndex"] < base
            except Failure:
                return False
        page.wait_until("Back on the home page to leave the game's page", left, 20)
        page.pump(1.0)
        log(f"     Back: level -> home, then home -> left the page (history {base} -> "
            f"{page.call('Page.getNavigationHistory')['currentIndex']})")
        open_game(page, url, (720, 1280), 1)
        wait_home(page)

    def two_tabs_one_writer(page):
        before = wait_home(page)
        other = browser.open_tab()
        try:
            start = len(other.console)
            other.call("Emulation.setDeviceMetricsOverride",
                       {"width": 720, "height": 1280, "deviceScaleFactor": 1, "mobile": True})
            other.call("Page.navigate", {"url": url})
            other.wait_until("the second tab to say the game is open in another tab",
                             lambda: any(l.startswith("huddle:elsewhere") for l in other.console[start:]), 60)
            shown = other.evaluate("getComputedStyle(document.getElementById('elsewhere')).display")
            text = other.evaluate("document.getElementById('elsewhere-text').textContent")
            if shown == "none" or "open in another tab" not in text:
                raise Failure(f"expected the second tab to show 'Huddle is open in another tab'; it shows "
                              f"'{text}' ({shown})")
            other.screenshot(os.path.join(out, "second-tab-720x1280.png"))
            if any(l.startswith("huddle:ready") for l in other.console[start:]):
                raise Failure("the second tab started a game beside the first")
            # The player takes the game over in the second tab: it reads the first's progress,
            # and the first stops writing.
            since_first = len(page.console)
            other.evaluate("document.getElementById('take-over').click()")
            other.wait_until("the game to start in the tab that took over",
                             lambda: any(l.startswith("huddle:ready") for l in other.console[start:]), 60)
            page.wait_until("the first tab to know it was taken over",
                            lambda: any(l.startswith("huddle:taken-over") for l in page.console[since_first:]), 20)
            s = wait_home(other)
            if sorted(s["unlocked"]) != sorted(before["unlocked"]):
                raise Failure(f"the tab that took over has {s['unlocked']}, not the first's {before['unlocked']}")
            # The new writer saves; the old tab's copy is older now, and even forced to write it
            # refuses instead of putting it back.
            mark = len(other.console)
            other.evaluate("Module.huddlePersist(); true")
            other.wait_until("the new writer's save", lambda: any(l.startswith("huddle:saved")
                                                                  for l in other.console[mark:]), 20)
            # (It was the writer until then: the saves before it, when the second tab hid it, count.)
            taken_at = next(i for i in range(since_first, len(page.console))
                            if page.console[i].startswith("huddle:taken-over"))
            page.evaluate("Module.huddlePersist(); Module.huddleStorage.writer = true; Module.huddlePersist(); true")
            page.wait_until("the old tab's forced save refused as older than the store",
                            lambda: any(l.startswith("huddle:save-refused") for l in page.console[taken_at:]), 20)
            if any(l.startswith("huddle:saved") for l in page.console[taken_at:]):
                raise Failure("the tab that was taken over still wrote its copy")
            # A tab behind another draws nothing: brought to the front for its picture.
            browser.call("Target.activateTarget", {"targetId": page.target})
            page.call("Page.bringToFront")
            page.screenshot(os.path.join(out, "taken-over-720x1280.png"))
            log("     second tab waited behind 'Huddle is open in another tab', took over with the first's "
                "progress; the first stopped writing and refused its older copy")
        finally:
            browser.close_tab(other)
            console.extend(other.console)
        # Back in the first tab: taking over again reloads it from the store.
        start = len(page.console)
        page.evaluate("document.getElementById('take-over').click()")
        page.wait_until("the first tab's game back after taking over again",
                        lambda: any(l.startswith("huddle:ready") for l in page.console[start:]), 60)
        s = wait_home(page)
        if sorted(s["unlocked"]) != sorted(before["unlocked"]):
            raise Failure(f"after taking the game back the first tab has {s['unlocked']}, not {before['unlocked']}")

    def failed_save_is_shown_once(page):
        wait_home(page)
        since = len(page.console)
        # A full storage: the browser refuses every write into the database, as it does over
        # its quota (the test's hand on IndexedDB's put, which is where the refusal comes).
        page.evaluate("window.huddleRealPut = IDBObjectStore.prototype.put; "
                      "IDBObjectStore.prototype.put = function () { "
                      "throw new DOMException('The quota has been exceeded.', 'QuotaExceededError'); }; true")
        try:
            page.evaluate("FS.writeFile('/data/ballast.bin', new Uint8Array(256 * 1024).fill(3)); "
                          "Module.huddlePersist(); true")
            page.wait_until("the failed save reported ('huddle:save-failed')",
                            lambda: any(l.startswith("huddle:save-failed") for l in page.console[since:]), 30)
            if any(l.startswith("huddle:saved") for l in page.console[since:]):
                raise Failure("a save the browser refused was reported as saved")
            notice = page.evaluate("(function (n) { return getComputedStyle(n).display === 'none' ? '' : "
                                   "n.textContent; })(document.getElementById('notice'))")
            if "could not be saved" not in (notice or ""):
                raise Failure(f"expected the failed save said on screen; the notice shows '{notice}'")
            page.pump(0.5)
            page.screenshot(os.path.join(out, "save-failed-720x1280.png"))
            page.evaluate("document.getElementById('notice').click(); Module.huddlePersist(); true")
            page.wait_until("the second failed save", lambda: sum(
                1 for l in page.console[since:] if l.startswith("huddle:save-failed")) >= 2, 30)
            if page.evaluate("getComputedStyle(document.getElementById('notice')).display") != "none":
                raise Failure("the failed save was said on screen a second time")
        finally:
            page.evaluate("if (window.huddleRealPut) IDBObjectStore.prototype.put = window.huddleRealPut; true")
        mark = len(page.console)
        page.evaluate("FS.unlink('/data/ballast.bin'); Module.huddlePersist(); true")
        page.wait_until("a save once there is room again", lambda: any(
            l.startswith("huddle:saved") for l in page.console[mark:]), 30)
        log(f"     storage full: {next(l for l in page.console[since:] if l.startswith('huddle:save-failed'))}, "
            f"said on screen once: '{notice}'")

    def deleted_database_keeps_later_saves(page):
        before = wait_home(page)
        since = len(page.console)
        deleted = page.evaluate(
            "new Promise(function (done) { var r = indexedDB.deleteDatabase('/data'); "
            "r.onsuccess = function () { done('deleted'); }; r.onerror = function () { done('error'); }; "
            "r.onblocked = function () { console.log('huddle-test: deletion blocked'); }; "
            "setTimeout(function () { done('still waiting'); }, 10000); })", timeout=30, await_promise=True)
        if deleted != "deleted":
            raise Failure(f"the database deletion did not go through ({deleted}): the game kept it open")
        page.wait_until("the progress stored again after the deletion", lambda: any(
            l.startswith("huddle:saved") for l in page.console[since:]), 30)
        open_game(page, url, (720, 1280), 1)
        s = wait_home(page)
        if sorted(s["unlocked"]) != sorted(before["unlocked"]):
            raise Failure(f"after the database was deleted and the page reloaded, {s['unlocked']} is unlocked, "
                          f"not the {before['unlocked']} the game had saved")
        log("     database deleted under the game: the connection let it go, the progress was stored again")

    def screen_reader_view(page):
        s = wait_home(page)
        landmark = page.evaluate("(function (m) { return m && m.contains(document.getElementById('canvas')) ? "
                                 "m.getAttribute('aria-label') : null; })(document.querySelector('main'))")
        live = page.evaluate("(function (l) { return l.getAttribute('aria-live') + ': ' + l.textContent; })"
                             "(document.getElementById('live'))")
        if not landmark or not live.startswith("polite: Home. Play Level"):
            raise Failure(f"expected the canvas in a named landmark and the state in a polite live region; "
                          f"the landmark is '{landmark}', the live region '{live}'")
        # The hidden tab buttons name real tabs, and pressing one presses the game's.
        tabs = page.evaluate("Array.prototype.map.call(document.querySelectorAll('nav [data-press]'), "
                             "function (b) { return [b.textContent, b.dataset.press]; })")
        names = {t["name"] for t in s.get("targets", [])}
        if not tabs or any(not label or name not in names for label, name in tabs):
            raise Failure(f"expected every named tab button to press a tab of the home page ({sorted(names)}); "
                          f"they are {tabs}")
        for label, name in tabs[::-1]:
            if page.evaluate(f"Module.ccall('huddle_web_press', 'number', ['string'], ['{name}'])") != 1:
                raise Failure(f"the '{label}' tab button did not press the game's {name}")
            page.pump(0.5)
        log(f"     landmark '{landmark}', live region '{live}', tabs {tabs}")

    def targets_of(status):
        return [(t["name"], t["rect"][2] - t["rect"][0], t["rect"][3] - t["rect"][1]) for t in status.get("targets", [])]

    def check_targets(status, where):
        small = [t for t in targets_of(status) if min(t[1], t[2]) < 44]
        if not targets_of(status):
            raise Failure(f"{where}: no touch targets measured")
        if small:
            raise Failure(f"{where}: touch targets under 44 CSS px: {small}")
        return min(min(t[1], t[2]) for t in targets_of(status))

    def landscape(page):
        sizes = []
        for css, ratio in (((390, 844), 3), ((320, 568), 2)):
            resize(page, css, ratio)
            sizes.append((css, check_targets(wait_home(page), f"home at {css[0]}x{css[1]}")))
        # A phone on its side: the turn-your-phone screen.
        page.call("Emulation.setDeviceMetricsOverride",
                  {"width": 844, "height": 390, "deviceScaleFactor": 3, "mobile": True})
        page.wait_until("the 'turn your phone' screen at 844x390", lambda: page.evaluate(
            "getComputedStyle(document.getElementById('turn')).display") == "flex", 20)
        page.pump(0.5)
        text = page.evaluate("document.getElementById('turn').innerText")
        if "Turn your phone" not in text:
            raise Failure(f"the landscape screen says '{text}', not to turn the phone")
        page.screenshot(os.path.join(out, "landscape-844x390.png"))
        # A tablet on its side: the game in a column as tall as the screen.
        page.call("Emulation.setDeviceMetricsOverride",
                  {"width": 1024, "height": 768, "deviceScaleFactor": 2, "mobile": True})
        page.wait_until("the game laid out at 1024x768", lambda: (page.status() or {}).get("size", [0, 0])[1] == 1536, 30)
        if page.evaluate("getComputedStyle(document.getElementById('turn')).display") != "none":
            raise Failure("the 'turn your phone' screen covers a 1024x768 tablet, where the game fits")
        s = wait_home(page)
        sizes.append(((1024, 768), check_targets(s, "home at 1024x768")))
        page.pump(1.0)
        check_drawn(page.screenshot(os.path.join(out, "landscape-1024x768.png")), "landscape tablet", (2048, 1536))
        page.touch(s["tap"]["x"], s["tap"]["y"])
        page.wait_until("the level at 1024x768", lambda: (page.status() or {}).get("state") == "InGame", 30)
        page.pump(2.0)
        sizes.append(("level 1024x768", check_targets(page.status(), "level at 1024x768")))
        check_drawn(page.screenshot(os.path.join(out, "landscape-level-1024x768.png")), "landscape level",
                    (2048, 1536))
        back(page)
        page.wait_until("home again", lambda: (page.status() or {}).get("state") == "Home", 30)
        resize(page, (720, 1280), 1)
        log(f"     smallest touch target (CSS px) by screen: {sizes}")

    def notch(page):
        # Notched phones' insets as the page reads them (CSS px): a tall phone, where the board has
        # room to spare above and below it, and a shorter one, where it has none. The play field
        # (the floor and the walls' inner edges) must lie between the panel and the buttons.
        for css, ratio, (top, bottom) in (((390, 844), 3, (47, 34)), ((375, 667), 2, (44, 34))):
            resize(page, css, ratio)
            s = wait_home(page)
            page.evaluate("var st = document.createElement('style'); st.id = 'notch'; "
                          f"st.textContent = '#safe {{ padding: {top}px 0 {bottom}px 0 !important; }}'; "
                          "document.head.appendChild(st); window.dispatchEvent(new Event('resize')); true")
            # Pressed by name: on the shortest phone the level list's last row reaches over
            # the play button's top edge, where the status's tap point lies.
            page.evaluate("Module.ccall('huddle_web_press', 'number', ['string'], ['PlayButton'])")
            page.wait_until("the level on the notched phone",
                            lambda: (page.status() or {}).get("state") == "InGame", 30)
            page.pump(2.5)
            s = page.status()
            field, panel = s.get("field"), s.get("panel")
            buttons = [t["rect"] for t in s.get("targets", [])]
            if not field or not panel or not buttons:
                raise Failure(f"expected the play field, the top panel and the buttons measured; got {field}, {panel}, "
                              f"{buttons}")
            if panel[1] < top:
                raise Failure(f"{css}: the top panel ({panel}) is not inside the notch's inset of {top} px")
            if field[1] < panel[3] - 0.5 or field[3] > min(b[1] for b in buttons) + 0.5:
                raise Failure(f"{css}: the play field {field} runs under the interface: the panel ends at "
                              f"{panel[3]}, the buttons start at {min(b[1] for b in buttons)} (CSS px)")
            check_drawn(page.screenshot(os.path.join(out, f"notch-level-{css[0] * ratio}x{css[1] * ratio}.png")),
                        "notched level", (css[0] * ratio, css[1] * ratio))
            log(f"     {css[0]}x{css[1]} with insets {top},{bottom}: play field {[round(v) for v in field]} between the "
                f"panel's bottom {round(panel[3])} and the buttons' top {round(min(b[1] for b in buttons))}")
            back(page)
            page.wait_until("home again", lambda: (page.status() or {}).get("state") == "Home", 30)
            page.evaluate("document.getElementById('notch').remove(); window.dispatchEvent(new Event('resize')); true")
        resize(page, (720, 1280), 1)
        wait_home(page)

    def bot_in_the_page(page):
        open_game(page, url, (720, 1280), 1)
        before = wait_home(page)
        request = {"levels": [1], "runs": 2, "seed": 3, "policy": "random"}
        report = page.evaluate(f"window.huddleAutoplay({json.dumps(request)})", timeout=300)
        if not report or "levels" not in report:
            raise Failure(f"the page's bot gave no report: {report}")
        node = shutil.which("node") or shutil.which("nodejs")
        with tempfile.TemporaryDirectory() as scratch:
            request_file = os.path.join(scratch, "request.json")
            with open(request_file, "w", encoding="utf-8") as f:
                json.dump(request, f)
            p = subprocess.run([node, NODE_BUILD, "--data-dir", scratch, "autoplay",
                                "--request", request_file], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               timeout=300)
            if p.returncode != 0:
                raise Failure(f"the node build's bot exited {p.returncode}: {p.stderr.decode()[-500:]}")
            expected = json.loads(p.stdout)

        def untimed(r):
            r = {k: v for k, v in r.items() if k not in ("jobs", "wall_seconds", "sim_speed")}
            r["levels"] = [{k: v for k, v in level.items() if k not in ("wall_seconds", "sim_speed")}
                           for level in r["levels"]]
            return r
        if untimed(report) != untimed(expected):
            raise Failure(f"the page's bot reported {json.dumps(untimed(report))[:600]}, the node build "
                          f"{json.dumps(untimed(expected))[:600]}")
        after = page.status()
        if after.get("state") != before.get("state") or after.get("unlocked") != before.get("unlocked"):
            raise Failure(f"the bot changed the player's game: {before} before, {after} after")
        page.pump(1.0)
        check_drawn(page.screenshot(os.path.join(out, "home-after-the-bot.png")), "home after the bot", (720, 1280))

    step("1 home page drawn at 720x1280 and 1080x2340", home_both_sizes)
    step("1a the game's files are served compressed", served_compressed)
    step("1b a still home page draws no frames once its animations end", still_home_draws_nothing)
    step("2 touch presses Play and pops a group (with a vibration)", touch_play_and_pop)
    step("2a the board's render scale comes back to full when frames are cheap",
         lambda page: board_scale_comes_back_to_full(page, out))
    step("3 level won, level 2 unlocked and offered after a reload", win_and_reload)
    step("3a persistent storage asked for after the win", persistent_storage_asked_after_a_win)
    step("3b Back in a level goes home, Back on the home page leaves", back_goes_home_then_leaves)
    step("3c a second tab waits, takes over, and never writes older progress", two_tabs_one_writer)
    step("3d a save that fails is said on screen once", failed_save_is_shown_once)
    step("3e a database deleted under the game takes no later save with it", deleted_database_keeps_later_saves)
    step("3f landscape: a column on a tablet, 'turn your phone' on a phone, targets of 44 px", landscape)
    step("3g a notch: the play field and its walls clear of the interface", notch)
    step("3h the page's landmark, live region and named tabs", screen_reader_view)
    step("3i the bot plays a level in the page as under node, and the player's game goes on", bot_in_the_page)
    step("4 the page hidden and shown is the game's focus lost and regained", hidden_is_focus_lost)
    step("5 a tab closed during a save keeps the progress saved before it", tab_closed_during_a_save)
    step("5b a tab closed in the middle of a level: the next tab continues it as it was",
         level_continued_in_a_new_tab)
    studio_steps(browser, tab, console, out, url_of, step)
    step("5e Balance: the bots in web workers give the desktop's reports for the studio's level, the bar reaches "
         "its end", lambda _: balance_in_workers(browser, console, url_of, os.path.join(out, "balance")))
    step("6 a new build served is picked up by the service worker", new_build_is_picked_up)
    step("7 offline reload opens the game (on the phone-sized screen)", offline)


def wait_until_still(page, what, timeout=30):
    """Waits for two seconds of frames none of which is drawn: the frames ticked then, and the
    status at their end."""
    deadline = time.monotonic() + timeout
    while True:
        s0 = page.status()
        page.pump(2.0)
        s1 = page.status()
        ticked, drawn = s1["frames"] - s0["frames"], s1["drawn"] - s0["drawn"]
        if ticked > 0 and drawn == 0:
            return ticked, s1
        if time.monotonic() > deadline:
            raise Failure(f"{what} still draws: {drawn} of its last {ticked} frames drawn")


def start_render_scale_at(page, scale):
    """Puts the board's render scale at `scale` as if slow frames had brought it there."""
    if page.evaluate(f"Module._huddle_web_start_render_scale_at({scale})") != 1:
        raise Failure("the page chooses no render scale for its board")


def board_scale_comes_back_to_full(page, out):
    """In play the board is drawn at a render scale chosen from the frame time (never below
    0.67 of the pixels each way); from a reduced scale it comes back to full once frames are
    cheap: on a small window in play, and after a still stretch (a still home page)."""
    scale = lambda: (page.status() or {}).get("renderScale")
    steps = (1.0, 0.89, 0.78, 0.67)
    resize(page, (390, 844), 3)
    page.pump(3.0)
    chosen = scale()
    if chosen not in steps:
        raise Failure(f"expected the board's render scale to be one of {steps} in play; it is {chosen}")
    log(f"     a phone's 1170x2532 pixels in play: the board drawn at {chosen} of them each way")
    start_render_scale_at(page, 0.67)
    page.pump(0.3)
    check_drawn(page.screenshot(os.path.join(out, "level-scaled-1170x2532.png")),
                "level in play with the board at a reduced scale", (1170, 2532))
    if scale() == 1.0:
        raise Failure("the render scale was back at full before two seconds of cheap frames")

    resize(page, (360, 640), 1)
    start_render_scale_at(page, 0.67)
    start = time.monotonic()
    try:
        page.wait_until("the render scale back at full on a small window in play", lambda: scale() == 1.0, 45)
        log(f"     on a 360x640 window in play: 0.67 -> 1.0 in {time.monotonic() - start:.1f} s")
    except Failure:
        # Frames that keep up with the display must have brought it back; on a machine too
        # busy to keep up even there, they are not cheap, and the scale rightly stays down.
        f0, t0 = page.frames(), time.monotonic()
        page.pump(3.0)
        fps = (page.frames() - f0) / (time.monotonic() - t0)
        if fps >= 57:
            raise
        log(f"     on a 360x640 window in play the machine keeps {fps:.0f} frames/s, not the display's 60: "
            f"the scale stays at {scale()}, as it should")

    start_render_scale_at(page, 0.67)
    home = page.wait_until("the in-game page's home button", lambda: (page.status() or {}).get("home"), 20)
    page.touch(home["x"], home["y"])
    wait_home(page)
    _, s1 = wait_until_still(page, "the home page")
    if s1.get("renderScale") != 1.0:
        raise Failure(f"expected full scale after a still stretch; the render scale is {s1.get('renderScale')}")
    log("     a still home page: the render scale back at 1.0")
    # Back in play on the phone-sized screen, where the next step expects it.
    resize(page, (360, 780), 3)
    s = wait_home(page)
    page.touch(s["tap"]["x"], s["tap"]["y"])
    page.wait_until("level 1 in play again", lambda: (page.status() or {}).get("state") == "InGame", 30)


# ------------------------------------------------------------------ the studio's Balance button

TIMING_FIELDS = re.compile(r'"(jobs|wall_seconds|sim_speed)":[-+0-9.eE]+')


def desktop_autoplay(level_file, seeds, policy):
    """The desktop `huddle autoplay --level-file` report's JSON line for the level's first
    `seeds` seeds."""
    if not os.path.exists(DESKTOP_BUILD):
        raise Failure(f"the desktop build {DESKTOP_BUILD} is missing: make build (make web-test builds it first)")
    with tempfile.TemporaryDirectory() as data:
        p = subprocess.run([DESKTOP_BUILD, "--data-dir", data, "autoplay", "--level-file", level_file,
                            "--runs", str(seeds), "--seed", "1", "--policy", policy, "--json"],
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300)
    if p.returncode != 0:
        raise Failure(f"the desktop autoplay exited {p.returncode}: {p.stderr.decode()[-500:]}")
    return p.stdout.decode()


def balance_in_workers(browser, console, url_of, shots, sizes=((1280, 800, 1), (390, 844, 3))):
    """The studio's Balance button: the bots play the edited level on a few seeds in web
    workers, one per core up to the number of runs, and give byte for byte the JSON reports of
    the desktop's `huddle autoplay --level-file` for that level and those seeds, apart from the
    timing fields ("jobs", "wall_seconds", "sim_speed"); the progress bar reaches its end, the
    figures are drawn at both sizes, a level the game refuses gets its one error and Stop ends
    a run at once."""
    seeds, total = 3, 6
    width, height, ratio = sizes[0]
    page = browser.open_tab()
    try:
        page.call("Emulation.setDeviceMetricsOverride",
                  {"width": width, "height": height, "deviceScaleFactor": ratio, "mobile": False})
        page.call("Page.navigate", {"url": url_of("studio.html")})
        page.wait_until("the studio with its Balance button", lambda: page.evaluate(
            "!!(window.HuddleStudio && HuddleStudio.ready && document.querySelector('#balance .hb-run'))"), 120)
        # Level 3 of the game, in its own slot (the band of levels 1 to 8).
        studio_field(page, "from", "2")
        page.wait_until("Level03 in the studio", lambda: page.evaluate(
            "(function (s) { return s && s.name === 'Level03' && s.slot === 2; })(HuddleStudio.state())"), 20)
        level = page.evaluate("HuddleStudio.levelForGame()")
        cores = page.evaluate("navigator.hardwareConcurrency")
        page.evaluate(f"""(function () {{
            var box = document.querySelector('#balance');
            box.querySelector('.hb-seeds').value = '{seeds}';
            window.balanceSeen = [];
            window.balanceResult = null;
            var bar = box.querySelector('.hb-bar');
            new MutationObserver(function () {{
              window.balanceSeen.push([+bar.getAttribute('aria-valuenow'), +bar.getAttribute('aria-valuemax')]);
            }}).observe(bar, {{ attributes: true }});
            box.addEventListener('huddle-balance', function (e) {{ window.balanceResult = e.detail; }});
            box.querySelector('.hb-run').click();
            return true;
          }})()""")
        t = time.monotonic()
        page.wait_until("the bots' figures", lambda: page.evaluate(
            "!!window.balanceResult || !!document.querySelector('#balance .hb-error')"), 240)
        error = page.evaluate("(document.querySelector('#balance .hb-error') || {}).textContent || ''")
        if error:
            raise Failure(f"Balance gave an error: {error}")
        result = page.evaluate("({texts: balanceResult.texts, workers: balanceResult.workers, band: balanceResult.band,"
                               " seen: balanceSeen, fill: document.querySelector('#balance .hb-fill').style.width,"
                               " shown: document.querySelector('#balance .hb-results').innerText})")
        log(f"     Balance: {total} runs on {result['workers']} workers in {time.monotonic() - t:.1f} s")
        want_workers = min(cores or 1, total)
        if result["workers"] != want_workers:
            raise Failure(f"Balance played on {result['workers']} workers; the browser offers {cores} cores for "
                          f"{total} runs, so {want_workers}")
        seen = result["seen"]
        if result["fill"] != "100%" or not seen or seen[-1] != [total, total]:
            raise Failure(f"the progress bar ended at {seen[-1:]} (filled {result['fill']}); expected {total} of {total}")
        steps = sorted({done for done, _ in seen})
        if steps != list(range(0, total + 1)):
            raise Failure(f"the progress bar showed {steps} runs done on its way; expected every count 0 to {total}")
        if not result["band"] or result["band"].get("levels") != [1, 8]:
            raise Failure(f"slot 3's band is {result['band']}; expected that of levels 1 to 8")
        name = json.loads(result["texts"]["greedy"])["levels"][0]["name"]
        with tempfile.TemporaryDirectory() as scratch:
            level_file = os.path.join(scratch, name + ".json")  # the desktop names a level after its file
            with open(level_file, "w", encoding="utf-8") as f:
                json.dump(level, f)
            for policy in ("greedy", "random"):
                desktop = desktop_autoplay(level_file, seeds, policy)
                web = result["texts"][policy]
                if TIMING_FIELDS.sub(r'"\1":T', web) != TIMING_FIELDS.sub(r'"\1":T', desktop):
                    raise Failure(f"Balance's {policy} report differs from the desktop's:\n  web     {web[:700]}\n"
                                  f"  desktop {desktop[:700]}")
        if not all(w in result["shown"] for w in ("Greedy", "Random", "band", "Seeds 1 to 3")):
            raise Failure(f"the results on the page read: {result['shown'][:400]}")
        os.makedirs(shots, exist_ok=True)
        for width, height, ratio in sizes:
            page.call("Emulation.setDeviceMetricsOverride",
                      {"width": width, "height": height, "deviceScaleFactor": ratio, "mobile": ratio > 1})
            page.evaluate("document.getElementById('balance-section').scrollIntoView(); true")
            page.pump(0.5)
            name = f"balance-{width}x{height}.png"
            got = png_pixels(page.screenshot(os.path.join(shots, name)))[:2]
            if got != (width * ratio, height * ratio):
                raise Failure(f"{name}: expected a {width * ratio}x{height * ratio} screenshot, got {got[0]}x{got[1]}")
        # A level the game refuses gives its one error, naming the field; Stop ends a run at once.
        refused = page.evaluate("HuddleBalance.run({level: {maxMoveCount: 'lots'}, seeds: 1})"
                                ".then(function () { return 'a report'; }, function (e) { return e.message; })",
                                timeout=120, await_promise=True)
        if "maxMoveCount" not in (refused or ""):
            raise Failure(f"Balance of a level with moves 'lots' gave {refused!r}; expected an error naming maxMoveCount")
        page.evaluate("document.querySelector('#balance .hb-seeds').value = '40';"
                      "document.querySelector('#balance .hb-run').click(); true")
        page.wait_until("Balance under way", lambda: page.evaluate(
            "document.querySelector('#balance .hb-run').textContent === 'Stop'"), 30)
        page.evaluate("document.querySelector('#balance .hb-run').click(); true")
        page.wait_until("Balance stopped", lambda: page.evaluate(
            "document.querySelector('#balance .hb-run').textContent === 'Balance' && /^Stopped after \\d+ of 80 "
            "runs[.]$/.test(document.querySelector('#balance .hb-status').textContent)"), 30)
    finally:
        browser.close_tab(page)
        console.extend(page.console)


def wait_group(page, what, timeout=60):
    """The board in play with a group to tap: the status naming where."""
    return page.wait_until(what, lambda: (lambda s: s if s and s["state"] == "InGame" and "tap" in s else None)(
        page.status()), timeout)


def level_continued_after_the_tab_closed(browser, tab, console, page, url, out):
    """Two groups popped in a level, the tab hidden (the phone's home screen, where a browser
    discards tabs as it likes) and closed: the next tab opens on the same level, its board,
    moves and objectives as they were when the tab was hidden, and plays on. Leaves the game on
    the home page."""
    s = wait_home(page)
    since = len(page.events)
    page.touch(s["tap"]["x"], s["tap"]["y"])
    page.wait_event("a 'ClickedPlayButton' event after touching Play",
                    lambda e: e.get("event") == "ClickedPlayButton", 20, since)
    popped = 0
    deadline = time.monotonic() + 120
    while popped < 2:
        if time.monotonic() > deadline:
            raise Failure(f"expected two groups popped within 120 s; {popped} were")
        s = wait_group(page, "a group to tap on the board")
        before = len(page.events)
        page.touch(s["tap"]["x"], s["tap"]["y"])
        try:
            page.wait_event("a 'Match' event", lambda e: e.get("event") == "Match", 15, before)
            popped += 1
        except Failure:
            pass  # the board did not take it (cards settling): tapped again
    # Hidden behind another tab: the game loses the focus and keeps its frames since the last
    # tap; what it kept is stored in the browser before the tab is closed.
    saved = sum(1 for l in page.console if l.startswith("huddle:saved"))
    other = browser.open_tab()
    try:
        browser.call("Target.activateTarget", {"targetId": other.target})
        page.wait_until("the page hidden behind the other tab",
                        lambda: page.evaluate("document.visibilityState") == "hidden", 20)
        kept = page.wait_until("the level's state kept when the page was hidden",
                               lambda: (page.status() or {}).get("kept"), 20)
        page.wait_until("the kept level stored in the browser (a 'huddle:saved' line)",
                        lambda: sum(1 for l in page.console if l.startswith("huddle:saved")) > saved, 20)
        page.pump(1.0)
        browser.close_tab(page)
    finally:
        browser.close_tab(other)
    console.extend(page.console)
    tab["page"] = page = browser.open_tab()
    open_game(page, url, (360, 780), 3)
    s = page.wait_until("the level on the board again in the new tab",
                        lambda: (lambda s: s if s and s["state"] == "InGame" else None)(page.status()), 60)
    if s.get("continued") != kept:
        raise Failure(f"expected the level continued as it was kept ({kept}); the new tab continued it at "
                      f"'{s.get('continued')}'")
    log(f"     continued in the new tab at: {kept}")
    page.pump(1.0)
    check_drawn(page.screenshot(os.path.join(out, "continued-1080x2340.png")), "the continued level",
                (1080, 2340))
    before = len(page.events)
    s = wait_group(page, "a group to tap on the continued board")
    page.touch(s["tap"]["x"], s["tap"]["y"])
    page.wait_event("a 'Match' event on the continued board", lambda e: e.get("event") == "Match", 30, before)
    s = page.wait_until("the in-game page's home button",
                        lambda: (lambda s: s if s and "home" in s else None)(page.status()), 30)
    page.touch(s["home"]["x"], s["home"]["y"])
    wait_home(page)
    page.pump(1.0)
    if page.evaluate("(function () { try { FS.stat('/data/level-in-progress.jsonl'); return true; } "
                     "catch (e) { return false; } })()"):
        raise Failure("the level left for the home page is still kept")


# ------------------------------------------------------------------ the level studio

def studio_field(page, path, value):
    """Types `value` into the studio's field for `path` (or picks it in a list), as a designer does."""
    done = page.evaluate(
        "(function (path, value) { var i = document.querySelector('#form [data-field=\"' + path + '\"]');"
        " if (!i) return false; i.value = value;"
        " i.dispatchEvent(new Event(i.tagName === 'SELECT' ? 'change' : 'input', {bubbles: true})); return true; })"
        f"({json.dumps(path)}, {json.dumps(value)})")
    if not done:
        raise Failure(f"the studio has no field '{path}'")


def studio_loaded(page, since, check, what, timeout=30):
    """The preview's game restarted on a level `check` accepts, and in play: its 'LevelLoaded'
    line, then 'InGame'. Returns the seconds it took and the level's line."""
    start = time.monotonic()
    def found():
        events = page.events[since:]
        for i, e in enumerate(events):
            if e.get("event") == "LevelLoaded" and check(e) and any(
                    x.get("event") == "GameStateChanged" and x.get("state") == "InGame" for x in events[i + 1:]):
                return e
        return None
    level = page.wait_until(what, found, timeout, poll=0.02)
    return time.monotonic() - start, level


def studio_message(page, path):
    """The validator's message shown beside the studio's field `path`, or None."""
    return page.evaluate(
        "(function (path) { var i = document.querySelector('#form [data-field=\"' + path + '\"]');"
        " var box = i && (i.closest('.field') || i); var m = box && box.querySelector('.msg');"
        " return m ? m.textContent : null; })" f"({json.dumps(path)})")


def studio_steps(browser, tab, console, out, url_of, step):
    studio = {"page": None, "share": None}
    shots = os.path.join(out, "studio")
    os.makedirs(shots, exist_ok=True)

    def studio_tab():
        if not studio["page"]:
            studio["page"] = browser.open_tab()
        return studio["page"]

    def open_studio(page, css, ratio, mobile):
        page.call("Emulation.setDeviceMetricsOverride",
                  {"width": css[0], "height": css[1], "deviceScaleFactor": ratio, "mobile": mobile})
        page.call("Emulation.setTouchEmulationEnabled", {"enabled": mobile, "maxTouchPoints": 5})
        since = len(page.console)
        studio["opened"] = len(page.events)
        page.call("Page.navigate", {"url": url_of("studio.html")})
        page.wait_until("the studio with the game's levels", lambda: page.evaluate(
            "!!(window.HuddleStudio && HuddleStudio.ready)"), 120)
        page.wait_until("the studio's preview playing", lambda: any(
            l.startswith("huddle-studio:played") for l in page.console[since:]), 60)

    def edit_and_see_it_played(_):
        page = studio_tab()
        open_studio(page, (1280, 800), 1, False)
        studio_field(page, "from", "0")  # the first level of the game, whatever was kept
        first = page.evaluate("HuddleStudio.catalogue().levels[0]")
        moves = first["level"].get("maxMoveCount", 50)
        studio_loaded(page, studio["opened"], lambda e: e.get("level") == first["name"] and e.get("moves") == moves,
                      f"the preview playing {first['name']} as the catalogue has it ({moves} moves)")
        # The moves, then the chance of the first card kind (a shared entry: the level gets its own).
        since = len(page.events)
        studio_field(page, "maxMoveCount", "12")
        moves_s, _ = studio_loaded(page, since, lambda e: e.get("moves") == 12, "the preview restarted with 12 moves")
        since = len(page.events)
        studio_field(page, "cardSpawnDatas[0].spawnChance", "250")
        chance_s, level = studio_loaded(page, since, lambda e: e.get("moves") == 12 and
                                        (e.get("spawnChances") or [0])[0] == 250,
                                        "the preview restarted with the first kind's chance at 250")
        played = [json.loads(l.split(" ", 1)[1])["ms"] for l in page.console if l.startswith("huddle-studio:played")]
        log(f"     preview restarted {moves_s * 1000:.0f} ms after the moves changed, {chance_s * 1000:.0f} ms after "
            f"the chance did (the studio's own count, change to play: {played[-2:]} ms): {level}")
        page.pump(2.0)
        check_drawn(page.screenshot(os.path.join(shots, "studio-1280x800.png")), "the studio at 1280x800",
                    (1280, 800))

    def invalid_level_keeps_the_last_sound_one(_):
        page = studio["page"]
        since = len(page.events)
        studio_field(page, "maxMoveCount", "0")
        text = page.wait_until("the validator's message beside the moves",
                               lambda: studio_message(page, "maxMoveCount"), 20)
        if "must be a whole number" not in text:
            raise Failure(f"the message beside the moves says '{text}'")
        page.pump(1.5)
        restarted = [e for e in page.events[since:] if e.get("event") == "LevelLoaded"]
        if restarted:
            raise Failure(f"the invalid level reached the preview: {restarted}")
        status = page.evaluate("document.getElementById('preview').contentWindow.huddleStatus()")
        if not status or status.get("state") != "InGame":
            raise Failure(f"the preview stopped playing the last sound level: {status}")
        # A colour the level never spawns: the message beside that objective.
        studio_field(page, "maxMoveCount", "12")
        studio_field(page, "objectives[0].cardData.value", "Purple")
        text = page.wait_until("the validator's message beside the objective", lambda: page.evaluate(
            "(function (r) { var m = r && r.querySelector(':scope > .msg'); return m ? m.textContent : null; })"
            "(document.querySelector('#form [data-field=\"objectives[0]\"]'))"), 20)
        if "never puts one on the board" not in text:
            raise Failure(f"the message beside the objective says '{text}'")
        page.evaluate("document.querySelector('#form [data-field=\"objectives[0]\"]').scrollIntoView()")
        page.pump(0.5)
        page.screenshot(os.path.join(shots, "studio-invalid-1280x800.png"))
        log(f"     beside the objective: '{text}'; the preview plays on")
        # Undo goes back through the edits, and what is edited survives a reload.
        page.evaluate("document.getElementById('undo').click()")
        page.wait_until("the objective's colour back after Undo", lambda: page.evaluate(
            "HuddleStudio.state().level.objectives[0].cardData.value") == "Blue", 10)
        page.wait_until("no problem once undone", lambda: page.evaluate("HuddleStudio.problems().length") == 0, 20)
        open_studio(page, (1280, 800), 1, False)
        kept = page.evaluate("(function (l) { return [l.maxMoveCount, l.cardSpawnDatas[0].spawnChance]; })"
                             "(HuddleStudio.state().level)")
        if kept != [12, 250]:
            raise Failure(f"after a reload the studio edits moves and chance {kept}, not the [12, 250] left")

    def studio_file_passes_the_validator(_):
        page = studio["page"]
        node = shutil.which("node") or shutil.which("nodejs")
        with tempfile.TemporaryDirectory() as scratch:
            # Download: the level file as the browser saves it.
            downloads = os.path.join(scratch, "downloads")
            os.makedirs(downloads)
            page.call("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": downloads})
            page.evaluate("document.getElementById('download').click()")
            name = page.evaluate("HuddleStudio.state().name") + ".json"
            page.wait_until(f"{name} downloaded", lambda: os.path.exists(os.path.join(downloads, name)), 20)
            with open(os.path.join(downloads, name), encoding="utf-8") as f:
                text = f.read()
            assets = os.path.join(scratch, "assets")
            shutil.copytree(os.path.join(os.path.dirname(HERE), "assets"), assets)
            with open(os.path.join(assets, "levels", "StudioLevel.json"), "w", encoding="utf-8") as f:
                f.write(text)
            with open(os.path.join(assets, "levels", "catalogue.json"), encoding="utf-8") as f:
                catalogue = json.load(f)
            catalogue["levels"].append("StudioLevel")
            n = len(catalogue["levels"])
            catalogue["bands"].append({"levels": [n, n], "randomWinBand": [0, 1], "greedyWinMin": 0})
            with open(os.path.join(assets, "levels", "catalogue.json"), "w", encoding="utf-8") as f:
                json.dump(catalogue, f)
            p = subprocess.run([node, NODE_BUILD, "--data-dir", os.path.join(scratch, "data"), "validate",
                                "--assets", assets], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=300)
            said = p.stdout.decode(errors="replace")
            if p.returncode != 0:
                raise Failure(f"the studio's level file fails `huddle validate` in the catalogue: {said[-800:]}")
            log(f"     the studio's file in the catalogue: {said.strip().splitlines()[-1]}")
            # Open: a level file read from disk replaces the one edited, named after the file.
            opened = json.loads(text)
            opened["maxMoveCount"] = 21
            path = os.path.join(scratch, "Opened_1.json")
            with open(path, "w", encoding="utf-8") as f:
                json.dump(opened, f)
            root = page.call("DOM.getDocument")["root"]["nodeId"]
            node = page.call("DOM.querySelector", {"nodeId": root, "selector": "#open-file"})["nodeId"]
            page.call("DOM.setFileInputFiles", {"files": [path], "nodeId": node})
            page.wait_until("the opened file in the studio", lambda: page.evaluate(
                "(function (s) { return s.name === 'Opened_1' && s.level.maxMoveCount === 21; })(HuddleStudio.state())"), 20)
        page.evaluate("document.getElementById('undo').click()")
        page.wait_until("the level before the file was opened, after Undo", lambda: page.evaluate(
            "HuddleStudio.state().level.maxMoveCount") == 12, 10)

    def phone_layout(_):
        page = studio["page"]
        open_studio(page, (390, 844), 3, True)
        check_drawn(page.screenshot(os.path.join(shots, "studio-form-390x844.png")), "the studio's form on a phone",
                    (1170, 2532))
        tab_rect = page.evaluate("(function (r) { return [r.left + r.width / 2, r.top + r.height / 2]; })"
                                 "(document.getElementById('tab-stage').getBoundingClientRect())")
        page.touch(tab_rect[0], tab_rect[1])
        page.wait_until("the preview tab shown", lambda: page.evaluate(
            "getComputedStyle(document.getElementById('stage')).visibility") == "visible", 10)
        page.pump(3.0)  # the level's banner slides away
        check_drawn(page.screenshot(os.path.join(shots, "studio-preview-390x844.png")),
                    "the studio's preview on a phone", (1170, 2532))
        # The preview takes touches like the game page: a group popped in it.
        frame = page.evaluate("(function (r) { return [r.left, r.top]; })"
                              "(document.getElementById('preview').getBoundingClientRect())")
        since = len(page.events)
        for attempt in range(3):
            s = page.wait_until("a group to tap in the preview", lambda: (lambda s: s if s and s.get(
                "state") == "InGame" and "tap" in s else None)(page.evaluate(
                    "document.getElementById('preview').contentWindow.huddleStatus()")), 60)
            page.touch(frame[0] + s["tap"]["x"], frame[1] + s["tap"]["y"])
            try:
                page.wait_event("a match in the preview", lambda e: e.get("event") == "Match", 15, since)
                break
            except Failure:
                if attempt == 2:
                    raise

    def share_and_win_it(_):
        page = studio_tab()
        player = tab["page"]

        def to_front(p):  # a tab behind another runs no frames
            browser.call("Target.activateTarget", {"targetId": p.target})
            p.call("Page.bringToFront")
        to_front(player)
        if not player.status():  # the player's game, when the steps before did not leave it open
            open_game(player, url_of("index.html"), (720, 1280), 1)
        before = wait_home(player)
        to_front(page)
        origin = url_of("").rstrip("/")
        open_studio(page, (1280, 800), 1, False)
        # The clipboard as a player's browser offers it to a page in front: allowed, and focused
        # (a grant lasts as long as the protocol session that made it).
        page.call("Browser.grantPermissions", {"origin": origin,
                                               "permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"]})
        page.call("Emulation.setFocusEmulationEnabled", {"enabled": True})
        since = len(page.console)
        page.call("Page.bringToFront")
        page.evaluate("document.getElementById('share').click()")
        page.wait_until("the level shared", lambda: any(l.startswith("huddle-studio:shared") for l in page.console[since:]), 20)
        links = page.evaluate("HuddleStudio.lastShare()")
        shared_level = page.evaluate("HuddleStudio.levelForGame()")
        made = page.evaluate("(function (l) { return {moves: l.maxMoveCount, chances: l.cardSpawnDatas.map("
                             "function (e) { return typeof e === 'string' ? 100 : e.spawnChance; })}; })"
                             "(HuddleStudio.levelForGame())")
        copied = page.evaluate("navigator.clipboard.readText().catch(function (e) { return 'refused: ' + e; })",
                               await_promise=True)
        log(f"     {next(l for l in page.console[since:] if l.startswith('huddle-studio:shared'))}")
        if copied != links["play"]:
            raise Failure(f"the clipboard holds '{str(copied)[:80]}', not the play link")
        if "index.html#play=" not in links["play"] or "studio.html#level=" not in links["studio"]:
            raise Failure(f"the share links are {links}")
        studio["share"] = links
        log(f"     play link of {len(links['play'])} characters copied")
        shared = browser.open_tab()
        try:
            to_front(shared)
            shared.call("Emulation.setDeviceMetricsOverride",
                        {"width": 390, "height": 844, "deviceScaleFactor": 3, "mobile": True})
            shared.call("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
            shared.call("Page.navigate", {"url": links["play"]})
            shared.wait_until("the shared level offered", lambda: any(
                l.startswith('huddle:shared-level {"offered"') for l in shared.console), 120)
            shared.pump(0.5)
            check_drawn(shared.screenshot(os.path.join(shots, "shared-offer-390x844.png")), "the shared level's offer",
                        (1170, 2532))
            button = shared.evaluate("(function (r) { return [r.left + r.width / 2, r.top + r.height / 2]; })"
                                     "(document.getElementById('play-shared').getBoundingClientRect())")
            since = len(shared.events)
            shared.touch(button[0], button[1])
            _, level = studio_loaded(shared, since, lambda e: e.get("level") == "Shared" and
                                     e.get("moves") == made["moves"] and e.get("spawnChances") == made["chances"],
                                     f"the shared level in play ({made})")
            bar = shared.evaluate("(function (b) { return getComputedStyle(b).display === 'none' ? '' : b.innerText; })"
                                  "(document.getElementById('shared-bar'))")
            if "Shared level" not in bar:
                raise Failure(f"the shared level is not marked as one: the bar says '{bar}'")
            taps = play_until_won(shared, 300)
            shared.pump(2.0)
            check_drawn(shared.screenshot(os.path.join(shots, "shared-won-390x844.png")), "the shared level won",
                        (1170, 2532))
            log(f"     the shared level ({level}) won by touch in {taps} taps")
            # Back: the win page's popup closes first, then the game goes home.
            since = len(shared.events)
            for presses in range(1, 4):
                back(shared)
                try:
                    shared.wait_event("Back after the shared level to go home", lambda e: e.get(
                        "event") == "GameStateChanged" and e.get("state") == "Home", 8, since)
                    break
                except Failure:
                    if presses == 3:
                        raise
            log(f"     home after {presses} presses of Back")
            if any(l.startswith("huddle:saved") or l.startswith("huddle:elsewhere") for l in shared.console):
                raise Failure("the shared level's tab wrote the browser's storage or waited for the player's game")
        finally:
            browser.close_tab(shared)
            console.extend(shared.console)
        # The studio's own link opens the level for editing in place of the one edited (Undo
        # brings that back), and leaves the address bare.
        open_studio(page, (1280, 800), 1, False)
        studio_field(page, "maxMoveCount", "30")
        page.call("Page.navigate", {"url": "about:blank"})
        page.call("Page.navigate", {"url": links["studio"]})
        page.wait_until("the studio link's level in the studio", lambda: page.evaluate(
            "!!(window.HuddleStudio && HuddleStudio.ready) && location.hash === '' && "
            "HuddleStudio.levelForGame().maxMoveCount") == made["moves"], 60)
        if page.evaluate("HuddleStudio.levelForGame()") != shared_level:
            raise Failure("the studio link opened another level than the one shared")
        page.evaluate("document.getElementById('undo').click()")
        page.wait_until("the level edited before the link, after Undo", lambda: page.evaluate(
            "HuddleStudio.state().level.maxMoveCount") == 30, 10)
        page.evaluate("document.getElementById('redo').click()")
        # The player's own game: as it was, with no level of the shared one kept to continue.
        to_front(player)
        open_game(player, url_of("index.html"), (720, 1280), 1)
        after = wait_home(player)
        if sorted(after["unlocked"]) != sorted(before["unlocked"]) or after.get("label") != before.get("label") \
                or after.get("continued"):
            raise Failure(f"the player's progress changed: {before['unlocked']} '{before.get('label')}' before, "
                          f"{after['unlocked']} '{after.get('label')}' (continued '{after.get('continued')}') after")

    def bad_links_get_their_message(_):
        page = studio["page"]
        good = studio["share"]["play"]
        payload = good.split("#play=", 1)[1]
        invalid = page.evaluate("HuddleLink.encode(Object.assign(HuddleStudio.levelForGame(), {maxMoveCount: 0}))",
                                await_promise=True)
        base = good.split("#", 1)[0]
        cases = [("malformed", base + "#play=" + payload[: len(payload) // 2], "broken", False),
                 ("not base64url", base + "#play=%25%25not-a-level", "broken", False),
                 ("too large", base + "#play=" + "A" * 20000, "too large", False),
                 ("invalid", base + "#play=" + invalid, "maxMoveCount: must be a whole number", True)]
        other = browser.open_tab()
        try:
            other.call("Emulation.setDeviceMetricsOverride",
                       {"width": 390, "height": 844, "deviceScaleFactor": 3, "mobile": True})
            for what, link, said, loads in cases:
                since = len(other.console)
                other.call("Page.navigate", {"url": "about:blank"})  # each link opened afresh
                other.call("Page.navigate", {"url": link})
                line = other.wait_until(f"the {what} link refused", lambda: next(
                    (l for l in other.console[since:] if l.startswith('huddle:shared-level {"refused"')), None), 120)
                text = other.evaluate("document.getElementById('shared-text').textContent")
                if said not in text or other.evaluate(
                        "getComputedStyle(document.getElementById('shared')).display") == "none":
                    raise Failure(f"the {what} link shows '{text}', expected it to say '{said}'")
                started = any(l.startswith("huddle:ready") for l in other.console[since:])
                if started and not loads:
                    raise Failure(f"the {what} link started a game")
                if other.evaluate("document.getElementById('play-shared').offsetParent !== null"):
                    raise Failure(f"the {what} link still offers to play")
                log(f"     {what}: '{text}'")
                if what == "malformed":
                    other.screenshot(os.path.join(shots, "shared-broken-390x844.png"))
        finally:
            browser.close_tab(other)
            console.extend(other.console)
        browser.close_tab(page)
        console.extend(page.console)

    step("5c the studio restarts its preview with each change", edit_and_see_it_played)
    step("5c invalid level: the message beside its field, the preview on the last sound one; undo; reload",
         invalid_level_keeps_the_last_sound_one)
    step("5c the studio's level file passes huddle validate in the catalogue", studio_file_passes_the_validator)
    step("5c the studio on a phone: form and preview tabs, touches in the preview", phone_layout)
    step("5d share: the game page plays the shared level by touch, the player's progress untouched",
         share_and_win_it)
    step("5d a malformed, too large or invalid link gets its one message", bad_links_get_their_message)


def wait_for_cache(page):
    """The names of the service worker's caches, once it is ready."""
    return page.evaluate("navigator.serviceWorker.ready.then(() => caches.keys())", timeout=60,
                         await_promise=True) or []


STEP_SECONDS = 360
# The node build beside the page's build (the served copy leaves it out): the bot's reference.
NODE_BUILD = ""
DESKTOP_BUILD = os.path.join(HERE, "..", "build", "release", "huddle")


@contextlib.contextmanager
def time_limit(seconds, what):
    """Raises Failure in the main thread once `seconds` have passed; a limit already running
    outside it still holds (the earlier of the two ends first)."""
    outer_left = signal.alarm(0)
    outer_deadline = time.monotonic() + outer_left if outer_left else None
    previous = signal.signal(signal.SIGALRM, lambda *_: (_ for _ in ()).throw(
        Failure(f"{what} took over {seconds} s")))
    signal.alarm(min(seconds, outer_left) if outer_left else seconds)
    try:
        yield
    finally:
        signal.alarm(0)
        signal.signal(signal.SIGALRM, previous)
        if outer_deadline is not None:
            signal.alarm(max(1, math.ceil(outer_deadline - time.monotonic())))


# The spacing of the page's animation frames, in the display's refresh intervals: the browser
# starts a frame only on a refresh, so a frame whose drawing takes a little over two intervals
# costs three.
FRAME_SPACING_JS = """(function () {
  var request = window.requestAnimationFrame.bind(window), last = 0;
  window.huddleFrameGaps = [];
  window.requestAnimationFrame = function (callback) {
    return request(function (t) {
      if (last) window.huddleFrameGaps.push(t - last);
      last = t;
      callback(t);
    });
  };
})()"""

# What each of the game's draw calls costs the browser's GL, from timer queries around each one
# (EXT_disjoint_timer_query_webgl2), by call in frame order and program. The queries hold up
# the drawing a little, so this runs after the frame rate was measured, not during it.
DRAW_TIMES_JS = """(function () {
  var gl = GLctx, timer = gl.getExtension('EXT_disjoint_timer_query_webgl2');
  if (!timer) return false;
  var waiting = [], totals = {}, counts = {}, index = 0, program = '-', programs = new Map();
  var drawsMade = 0;
  // The GL time of every draw measured so far, in nanoseconds, and how many draws were made.
  window.huddleGlTime = function () {
    var ns = 0;
    Object.keys(totals).forEach(function (k) { ns += totals[k]; });
    return {ns: ns, draws: drawsMade, pending: waiting.length};
  };
  var useProgram = gl.useProgram;
  gl.useProgram = function (p) {
    if (p && !programs.has(p)) programs.set(p, 'program ' + (programs.size + 1));
    program = p ? programs.get(p) : '-';
    return useProgram.apply(gl, arguments);
  };
  ['clear', 'drawArrays', 'drawElements', 'drawArraysInstanced', 'drawElementsInstanced'].forEach(function (name) {
    var call = gl[name];
    gl[name] = function () {
      var query = gl.createQuery();
      gl.beginQuery(timer.TIME_ELAPSED_EXT, query);
      var result = call.apply(gl, arguments);
      gl.endQuery(timer.TIME_ELAPSED_EXT);
      drawsMade++;
      waiting.push([query, (index++) + ' ' + name + (name === 'clear' ? '' : ' ' + program)]);
      return result;
    };
  });
  var request = window.requestAnimationFrame;
  window.requestAnimationFrame = function (callback) {
    return request(function (t) {
      index = 0;
      waiting = waiting.filter(function (w) {
        if (!gl.getQueryParameter(w[0], gl.QUERY_RESULT_AVAILABLE)) return true;
        if (!gl.getParameter(timer.GPU_DISJOINT_EXT)) {
          totals[w[1]] = (totals[w[1]] || 0) + gl.getQueryParameter(w[0], gl.QUERY_RESULT);
          counts[w[1]] = (counts[w[1]] || 0) + 1;
        }
        gl.deleteQuery(w[0]);
        return false;
      });
      callback(t);
    });
  };
  window.huddleDrawTimes = function () {
    var ms = {};
    Object.keys(totals).forEach(function (k) { ms[k] = totals[k] / counts[k] / 1e6; });
    return ms;
  };
  return true;
})()"""


def bench_phone(out, url_of, seconds=10):
    """Level 1 on a phone's screen (390x844 CSS pixels at devicePixelRatio 3, 1170x2532): its
    frame rate once the board's render scale has settled, and the scale it settled on."""
    with fresh_browser(out) as (_, page):
        open_game(page, url_of("index.html") + os.environ.get("HUDDLE_BENCH_QUERY", ""), (390, 844), 3)
        s = wait_home(page)
        page.touch(s["tap"]["x"], s["tap"]["y"])
        page.wait_until("level 1 in play", lambda: (page.status() or {}).get("state") == "InGame", 30)
        page.pump(5.0)  # the level's intro, and the render scale finding its step
        s0, t0 = page.status(), time.monotonic()
        scales = []
        while time.monotonic() - t0 < seconds:
            page.pump(1.0)
            scales.append((page.status() or {}).get("renderScale"))
        s1, t1 = page.status(), time.monotonic()
        fps = (s1["frames"] - s0["frames"]) / (t1 - t0)
        page.screenshot(os.path.join(out, "level-1170x2532.png"))
        # The browser's GL time a frame, measured after the frame rate (the queries slow it).
        gl_ms = None
        if page.evaluate(DRAW_TIMES_JS):
            page.pump(1.0)
            g0 = page.evaluate("window.huddleGlTime()")
            f0 = page.status()["frames"]
            page.pump(3.0)
            g1 = page.evaluate("window.huddleGlTime()")
            f1 = page.status()["frames"]
            gl_ms = round((g1["ns"] - g0["ns"]) / 1e6 / max(1, f1 - f0), 1)
    settled = s1.get("renderScale")
    note = f"level 1 at 390x844 CSS pixels, devicePixelRatio 3, headless Chromium, SwiftShader, {seconds} s"
    log(f"{fps:.1f} frames/s in play on a phone's screen, the board at {settled} of its pixels each way "
        f"(each second: {scales}; the browser's GL time a frame: {gl_ms} ms)")
    return {
        "web_frames_per_second_phone": {"value": round(fps, 2), "goal": ">= 55", "unit": "frames/s",
                                        "met": fps >= 55, "frame_ms": round(1000 / fps, 1) if fps else None,
                                        "gl_ms_per_frame": gl_ms, "note": note},
        # The render scale at the end, and as sampled each second of the measure.
        "web_render_scale_phone": {"value": settled, "goal": ">= 0.67", "unit": "share of the pixels each way",
                                   "met": settled is not None and settled >= 0.67, "each_second": scales,
                                   "note": note},
    }


def run_bench(folder, out, url_of, bench_file, seconds=10):
    with fresh_browser(out) as (_, page):
        # Settings for a comparison (HUDDLE_BENCH_QUERY="?env=NAME=VALUE").
        open_game(page, url_of("index.html") + os.environ.get("HUDDLE_BENCH_QUERY", ""), (720, 1280), 1)
        s = wait_home(page)
        page.touch(s["tap"]["x"], s["tap"]["y"])
        page.wait_until("level 1 in play", lambda: (page.status() or {}).get("state") == "InGame", 30)
        page.pump(2.0)
        page.evaluate(FRAME_SPACING_JS)
        s0, t0 = page.status(), time.monotonic()
        page.pump(seconds)
        s1, t1 = page.status(), time.monotonic()
        frames = max(1, s1["frames"] - s0["frames"])
        fps = (s1["frames"] - s0["frames"]) / (t1 - t0)
        work_ms = (s1["workMs"] - s0["workMs"]) / frames
        gaps = page.evaluate("window.huddleFrameGaps") or []
        refresh_ms = 1000 / 60
        spacing = {}
        for gap in gaps:
            key = str(max(1, round(gap / refresh_ms)))
            spacing[key] = spacing.get(key, 0) + 1
        spacing = dict(sorted(spacing.items(), key=lambda kv: int(kv[0])))
        page.screenshot(os.path.join(out, "level-720x1280.png"))
        draws = None
        play_gl_ms_per_s = None
        if page.evaluate(DRAW_TIMES_JS):
            page.pump(1.0)
            g0, t0 = page.evaluate("window.huddleGlTime()"), time.monotonic()
            page.pump(4.0)
            g1, t1 = page.evaluate("window.huddleGlTime()"), time.monotonic()
            play_gl_ms_per_s = (g1["ns"] - g0["ns"]) / 1e6 / (t1 - t0)
            draws = {k: round(v, 2) for k, v in (page.evaluate("window.huddleDrawTimes()") or {}).items()}
    # The same GL time on a still home page: once its animations end it draws nothing.
    idle_gl_ms_per_s = None
    with fresh_browser(out) as (_, page):
        open_game(page, url_of("index.html") + os.environ.get("HUDDLE_BENCH_QUERY", ""), (720, 1280), 1)
        wait_home(page)
        if page.evaluate(DRAW_TIMES_JS):
            page.pump(4.0)  # the page's fade-in and the list's slide
            g0, t0 = page.evaluate("window.huddleGlTime()"), time.monotonic()
            page.pump(5.0)
            g1, t1 = page.evaluate("window.huddleGlTime()"), time.monotonic()
            idle_gl_ms_per_s = (g1["ns"] - g0["ns"]) / 1e6 / (t1 - t0)
    phone = bench_phone(out, url_of, seconds)
    idle_share = (idle_gl_ms_per_s / play_gl_ms_per_s
                  if idle_gl_ms_per_s is not None and play_gl_ms_per_s else None)
    sizes = {}
    for name in ("huddle.wasm", "huddle.js", "huddle.data"):
        with open(os.path.join(folder, name), "rb") as f:
            raw = f.read()
        sizes[name] = {"bytes": len(raw), "gzip": len(gzip.compress(raw, 9))}
    report = {
        "web_frames_per_second_software": {"value": round(fps, 2), "goal": ">= 30",
                                           "unit": "frames/s", "met": fps >= 30,
                                           "frame_ms": round(1000 / fps, 1) if fps else None,
                                           "game_work_ms_per_frame": round(work_ms, 1),
                                           # How many of the display's refreshes (60 a second)
                                           # each frame took, and how often.
                                           "frames_by_refreshes": spacing,
                                           # The browser's GL time for each draw call of a frame
                                           # (milliseconds, measured after the frame rate), and
                                           # their sum; null where the browser offers no timer.
                                           "gl_ms_by_draw": draws,
                                           "gl_ms_per_frame": round(sum(draws.values()), 1) if draws else None,
                                           "note": f"level 1 at 720x1280, headless Chromium, SwiftShader, {seconds} s"},
        **phone,
        "web_idle_gl_share": {"value": None if idle_share is None else round(idle_share, 4), "goal": "<= 0.1",
                              "unit": "ratio", "met": idle_share is not None and idle_share <= 0.1,
                              "idle_gl_ms_per_second": None if idle_gl_ms_per_s is None else round(idle_gl_ms_per_s, 2),
                              "play_gl_ms_per_second": None if play_gl_ms_per_s is None else round(play_gl_ms_per_s, 2),
                              "note": "the browser's GL time a second on a still home page over that in level 1, "
                                      "720x1280, headless Chromium, SwiftShader"},
        "web_download_bytes_gz": {"value": sum(v["gzip"] for v in sizes.values()), "goal": "<= 3000000",
                                  "unit": "bytes", "met": sum(v["gzip"] for v in sizes.values()) <= 3_000_000,
                                  "files": sizes},
    }
    with open(bench_file, "w") as f:
        json.dump(report, f, indent=2)
    log(f"{fps:.1f} frames/s in play ({work_ms:.1f} ms of each frame in the game's own code, frames by "
        f"display refreshes {spacing}); download {report['web_download_bytes_gz']['value']} bytes gzip")
    if draws:
        log(f"the browser's GL time a frame: {sum(draws.values()):.1f} ms; by draw call: {draws}")
    if idle_share is not None:
        log(f"GL time a second: {idle_gl_ms_per_s:.2f} ms on a still home page, {play_gl_ms_per_s:.1f} ms in play "
            f"(share {idle_share:.4f})")
    return report


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("folder", help="the web build (build/web)")
    parser.add_argument("out", help="where screenshots and logs go (build/web-test)")
    parser.add_argument("--bench", metavar="FILE", help="measure instead of testing; write JSON here")
    args = parser.parse_args()
    for name in ("index.html", "huddle.js", "huddle.wasm", "huddle.data", "sw.js"):
        if not os.path.exists(os.path.join(args.folder, name)):
            sys.exit(f"web-test: {args.folder}/{name} is missing: run make web first")
    os.makedirs(args.out, exist_ok=True)
    for old in os.listdir(args.out):  # an earlier run's failure pictures would mislead
        if old.startswith("failed-step-"):
            os.remove(os.path.join(args.out, old))
    # Nothing here may hang the build: the whole run has a hard limit too.
    signal.signal(signal.SIGALRM, lambda *_: (_ for _ in ()).throw(Failure("the whole run took over 20 minutes")))
    signal.alarm(1200)
    # The tests serve a copy of the build: one of them serves a new build in its place.
    global NODE_BUILD
    NODE_BUILD = os.path.abspath(os.path.join(args.folder, "huddle-node.js"))
    site = os.path.join(args.out, "site")
    shutil.rmtree(site, ignore_errors=True)
    shutil.copytree(args.folder, site, ignore=shutil.ignore_patterns("huddle-node.*"))
    server = start_server(site)
    port = server.server_address[1]

    def url_of(name):
        return f"http://127.0.0.1:{port}/{name}"

    start = time.monotonic()
    try:
        if args.bench:
            run_bench(args.folder, args.out, url_of, args.bench)
            return 0
        results = run_tests(site, args.out, url_of, server)
    except Failure as e:
        log(f"failed: {e}")
        log(f"screenshots, console.log and chromium.log are in {args.out}")
        return 1
    finally:
        try:
            server.shutdown()
        except Exception:
            pass
    log(f"all {len(results)} steps passed in {time.monotonic() - start:.0f} s; screenshots in {args.out}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
