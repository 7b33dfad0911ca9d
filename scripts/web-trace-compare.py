#!/usr/bin/env python3
"""The same game on both builds: every scenario the scenario tests play gives, byte for byte,
the same trace (and the same exit code) under node as with the desktop binary.

    web-trace-compare.py NATIVE_BUILD WEB_BUILD OUT

NATIVE_BUILD holds `huddle` and `test_scenarios` (build/release), WEB_BUILD `huddle-node.js`
(build/web). The scenario tests write their scenarios into OUT/scenarios (HUDDLE_SCENARIO_DUMP),
both builds play each one into OUT/native and OUT/node, and the first line that differs is
reported with the event it belongs to. Then the bot: a request the browser's page would send
(`huddle autoplay --request`: a catalogue level, and a level sent as its own JSON) gives under
node the report the desktop's `huddle autoplay --level I ... --json` prints, timing aside. Every
run is bounded in time; exit 0 only when every trace and report matches.
"""
import argparse
import concurrent.futures
import json
import os
import shutil
import subprocess
import sys
import time

RUN_SECONDS = 180  # one scenario in one build
DUMP_SECONDS = 300  # the scenario tests, writing their files


def fail(message):
    print(f"web-trace-compare: FAILED: {message}", file=sys.stderr)
    sys.exit(1)


def run(command, seconds, env=None):
    try:
        p = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=seconds, env=env)
        return p.returncode, p.stdout.decode("utf-8", "replace")
    except subprocess.TimeoutExpired:
        return None, f"did not finish within {seconds} s"


def describe(line):
    """The event (or log line, or final report) a trace line is, for the failure message."""
    try:
        j = json.loads(line)
    except ValueError:
        return "an unreadable line"
    if "event" in j:
        return f"event {j['event']} at t={j.get('t')}"
    if "log" in j:
        return f"{j['log']} log line at t={j.get('t')}"
    if "final" in j:
        return "the final report"
    return "a line"


def first_difference(a, b):
    la, lb = a.splitlines(), b.splitlines()
    for i in range(max(len(la), len(lb))):
        x = la[i] if i < len(la) else "<end of trace>"
        y = lb[i] if i < len(lb) else "<end of trace>"
        if x != y:
            return i + 1, x, y
    return None


def untimed(text, keep_index=True):
    """A bot report without its timing fields (and without the levels' indices when asked)."""
    report = json.loads(text)
    for key in ("jobs", "wall_seconds", "sim_speed"):
        report.pop(key, None)
    for level in report.get("levels", []):
        for key in ("wall_seconds", "sim_speed") + (() if keep_index else ("level",)):
            level.pop(key, None)
    return report


def report_of(command):
    """The exit code and the standard output alone (the summary lines go to the standard error)."""
    try:
        p = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=RUN_SECONDS)
    except subprocess.TimeoutExpired:
        return None, f"did not finish within {RUN_SECONDS} s"
    text = p.stdout.decode("utf-8", "replace")
    if p.returncode != 0:
        text += p.stderr.decode("utf-8", "replace")[-600:]
    return p.returncode, text


def compare_bot(huddle, node_command, assets, out):
    """The bot's requests under node against the desktop command for the same runs."""
    with open(os.path.join(assets, "levels", "catalogue.json"), encoding="utf-8") as f:
        names = json.load(f)["levels"]
    last = len(names) - 1
    with open(os.path.join(assets, "levels", names[last] + ".json"), encoding="utf-8") as f:
        last_level = json.load(f)
    # The command counts levels from 1; a request names catalogue indices.
    cases = [
        ("level 3 by index", {"levels": [3], "runs": 3, "seed": 4, "policy": "random"},
         ["--level", "4", "--runs", "3", "--seed", "4", "--policy", "random"], True),
        (f"level {last} sent as JSON", {"level": last_level, "name": names[last], "runs": 2, "seed": 7},
         ["--level", str(last + 1), "--runs", "2", "--seed", "7"], False),
    ]
    failures = []
    for what, request, options, keep_index in cases:
        folder = os.path.abspath(os.path.join(out, "bot", what.replace(" ", "-")))
        os.makedirs(os.path.join(folder, "data"))
        request_file = os.path.join(folder, "request.json")
        with open(request_file, "w", encoding="utf-8") as f:
            json.dump(request, f)
        common = ["--assets", assets, "--data-dir", os.path.join(folder, "data"), "autoplay"]
        dcode, desktop = report_of([huddle] + common + options + ["--jobs", "1", "--json"])
        wcode, web = report_of(node_command + common + ["--request", request_file])
        try:
            same = dcode == wcode == 0 and untimed(desktop, keep_index) == untimed(web, keep_index)
        except ValueError:
            same = False
        if same:
            print(f"  identical  bot, {what}")
        else:
            failures.append(f"bot, {what}: the reports differ (exit {dcode} on the desktop, {wcode} under node)"
                            f"\n    desktop: {desktop.strip()[-600:]}\n    node:    {web.strip()[-600:]}")
    return failures


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("native_build")
    parser.add_argument("web_build")
    parser.add_argument("out")
    parser.add_argument("--assets", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets"))
    parser.add_argument("--jobs", type=int, default=min(8, os.cpu_count() or 1))
    args = parser.parse_args()

    huddle = os.path.join(args.native_build, "huddle")
    tests = os.path.join(args.native_build, "test_scenarios")
    node_js = os.path.join(args.web_build, "huddle-node.js")
    node = shutil.which("node") or shutil.which("nodejs")
    for path, what in ((huddle, "the desktop binary"), (tests, "the scenario tests"), (node_js, "the node build")):
        if not os.path.isfile(path):
            fail(f"{what} {path} is missing (make build; make web)")
    if not node:
        fail("node is not installed (scripts/setup web)")
    assets = os.path.abspath(args.assets)

    started = time.monotonic()
    scenarios = os.path.join(args.out, "scenarios")
    shutil.rmtree(args.out, ignore_errors=True)
    for sub in ("scenarios", "native", "node"):
        os.makedirs(os.path.join(args.out, sub))
    env = dict(os.environ, HUDDLE_SCENARIO_DUMP=os.path.abspath(scenarios))
    code, output = run([tests, "--gtest_brief=1"], DUMP_SECONDS, env)
    if code != 0:
        fail(f"the scenario tests did not pass while writing their scenarios ({code}):\n{output[-3000:]}")
    names = sorted(f[:-5] for f in os.listdir(scenarios) if f.endswith(".json"))
    if not names:
        fail(f"the scenario tests wrote no scenario into {scenarios}")

    def play(name):
        scenario = os.path.abspath(os.path.join(scenarios, name + ".json"))
        results = {}
        for build, command in (("native", [huddle]), ("node", [node, node_js])):
            trace = os.path.abspath(os.path.join(args.out, build, name + ".trace"))
            code, output = run(command + ["--assets", assets, "scenario", scenario, "--out", trace], RUN_SECONDS)
            text = ""
            if os.path.isfile(trace):
                with open(trace, encoding="utf-8", errors="replace") as f:
                    text = f.read()
            results[build] = (code, text, output)
        return name, results

    failures = []

    def compare(name, desktop, web, differ, same):
        """Notes the first line where the two builds' texts differ, or that they are the same."""
        if desktop == web:
            print(f"  identical  {name} ({same})")
            return
        line, a, b = first_difference(desktop, web)
        failures.append(f"{name}: " + differ.format(line=line, event=describe(a)) +
                        f"\n    desktop: {a[:400]}\n    node:    {b[:400]}")

    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        for name, r in pool.map(play, names):
            (ncode, ntext, nout), (wcode, wtext, wout) = r["native"], r["node"]
            if ncode is None or wcode is None:
                which = "desktop" if ncode is None else "node"
                failures.append(f"{name}: the {which} run {nout if ncode is None else wout}")
            elif ncode != wcode:
                failures.append(f"{name}: exit {ncode} on the desktop, {wcode} under node\n    node said: "
                                + wout.strip()[-1500:])
            elif not ntext and not wtext:
                # A scenario refused before it starts leaves no trace: its message must match.
                compare(name, nout, wout, f"refused (exit {ncode}) with different messages at line {{line}}",
                        f"refused with exit {ncode} and the same message")
            else:
                compare(name, ntext, wtext, "first difference at line {line}, {event}",
                        f"{len(ntext.splitlines())} lines, exit {ncode}")

    failures += compare_bot(huddle, [node, node_js], assets, args.out)

    seconds = time.monotonic() - started
    if failures:
        print("\n".join(failures), file=sys.stderr)
        fail(f"{len(failures)} of {len(names)} scenarios give different traces under node and on the desktop "
             f"(traces in {args.out}/native and {args.out}/node)")
    print(f"web-trace-compare: all {len(names)} scenarios give the same trace under node as on the desktop "
          f"({seconds:.0f} s)")


if __name__ == "__main__":
    main()
