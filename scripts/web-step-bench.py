#!/usr/bin/env python3
"""web_step_ratio: how much slower the game steps under node (the web build's WebAssembly) than
the desktop binary, over the same headless catalogue run.

    web-step-bench.py NATIVE_BUILD WEB_BUILD OUT_JSON [--report REPORT_JSON] [--runs N]

The run is `huddle autoplay --all --runs 1 --policy greedy --jobs 0 --json`: every level of the
bundled catalogue played once by the greedy bot, headless, in one process (no worker processes,
which node cannot start). The two builds run in turn, desktop then node, N times; the figure is
the median of the pairs' wall-time ratios (pairing keeps it fair when the machine's speed drifts);
the ratio of processor time (user + system) is reported beside it.
Both builds must also agree on every level's outcome (the same game), or the bench fails.
The figure and its parts go to OUT_JSON and, with --report, into that bench report as
"web_step".
"""
import argparse
import json
import os
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

GOAL = 1.5
RUN_SECONDS = 900


def fail(message):
    print(f"web-step-bench: FAILED: {message}", file=sys.stderr)
    sys.exit(1)


def timed(program, arguments, data_dir):
    command = program + ["--data-dir", data_dir] + arguments
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    started = time.monotonic()
    try:
        p = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=RUN_SECONDS)
    except subprocess.TimeoutExpired:
        fail(f"{' '.join(command)} did not finish within {RUN_SECONDS} s")
    seconds = time.monotonic() - started
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    if p.returncode != 0:
        fail(f"{' '.join(command)} exited {p.returncode}: {p.stderr.decode('utf-8', 'replace')[-2000:]}")
    try:
        result = json.loads(p.stdout)
    except ValueError:
        fail(f"{' '.join(command)} printed no JSON report: {p.stdout[:500]!r}")
    return seconds, cpu, result


def outcomes(report):
    """Each level's outcome, without the timings (which differ by build)."""
    keep = ("level", "name", "runs", "wins", "lost_seeds", "moves_left", "stars", "stuck", "timed_out", "failed")
    return [{k: level.get(k) for k in keep} for level in report.get("levels", [])]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("native_build")
    parser.add_argument("web_build")
    parser.add_argument("out_json")
    parser.add_argument("--report")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--assets", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets"))
    args = parser.parse_args()

    huddle = os.path.join(args.native_build, "huddle")
    node_js = os.path.join(args.web_build, "huddle-node.js")
    node = shutil.which("node") or shutil.which("nodejs")
    if not os.path.isfile(huddle) or not os.path.isfile(node_js) or not node:
        fail(f"needs {huddle}, {node_js} and node (make build; make web)")
    play = ["--assets", os.path.abspath(args.assets), "autoplay", "--all", "--runs", "1", "--policy", "greedy",
            "--jobs", "0", "--json"]
    builds = {"native": [huddle], "node": [node, node_js]}

    ratios, cpu_ratios, seconds = [], [], {"native": [], "node": []}
    results = {}
    with tempfile.TemporaryDirectory(prefix="huddle-web-step-") as scratch:
        for i in range(max(1, args.runs)):
            pair, cpu = {}, {}
            for build, program in builds.items():
                data = os.path.join(scratch, f"{build}-{i}")
                os.makedirs(data)
                pair[build], cpu[build], results[build] = timed(program, play, data)
                seconds[build].append(pair[build])
            ratios.append(pair["node"] / pair["native"])
            cpu_ratios.append(cpu["node"] / max(cpu["native"], 1e-6))
            print(f"  run {i + 1}: desktop {pair['native']:.2f} s, node {pair['node']:.2f} s, "
                  f"ratio {ratios[-1]:.2f} (processor time {cpu_ratios[-1]:.2f})")
    if outcomes(results["native"]) != outcomes(results["node"]):
        fail("the desktop and node builds disagree on the levels' outcomes of the same catalogue run")

    figure = {
        "web_step_ratio": round(statistics.median(ratios), 3),
        "web_step_ratio_goal": GOAL,
        "web_step_ratio_met": statistics.median(ratios) <= GOAL,
        "native_seconds_median": round(statistics.median(seconds["native"]), 3),
        "node_seconds_median": round(statistics.median(seconds["node"]), 3),
        "ratios": [round(r, 3) for r in ratios],
        # For reading beside the figure: user + system time, node's wasm compiler threads included.
        "cpu_ratio": round(statistics.median(cpu_ratios), 3),
        "levels": len(results["native"].get("levels", [])),
        "command": "huddle " + " ".join(play[2:]),
    }
    os.makedirs(os.path.dirname(os.path.abspath(args.out_json)), exist_ok=True)
    with open(args.out_json, "w", encoding="utf-8") as f:
        json.dump(figure, f, indent=2)
        f.write("\n")
    if args.report:
        report = {}
        if os.path.isfile(args.report):
            with open(args.report, encoding="utf-8") as f:
                report = json.load(f)
        report["web_step"] = figure
        os.makedirs(os.path.dirname(os.path.abspath(args.report)), exist_ok=True)
        with open(args.report + ".tmp", "w", encoding="utf-8") as f:
            json.dump(report, f, indent=2, sort_keys=True)
            f.write("\n")
        os.replace(args.report + ".tmp", args.report)
    print(f"web-step-bench: web_step_ratio {figure['web_step_ratio']} (goal <= {GOAL}): "
          f"desktop {figure['native_seconds_median']} s, node {figure['node_seconds_median']} s "
          f"for {figure['levels']} levels")


if __name__ == "__main__":
    main()
