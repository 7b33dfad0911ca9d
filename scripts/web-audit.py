#!/usr/bin/python3
"""Checks the web build from outside (`make web-audit`): Lighthouse and axe-core against the
served build in headless Chromium, at a phone's size (390x844 CSS pixels, devicePixelRatio 3).

Lighthouse 12.2.3 (13 needs Node 22) and axe-core, at pinned versions, are installed from npm
into the web cache (~/.cache/huddle-web/, HUDDLE_WEB_CACHE moves it) on the first run: this is
the one step of the build that downloads at run time, so CI does not run it. The scores go to
OUT as JSON (beside the bench report: build/release/bench/web-audit.json) and are printed:
Lighthouse's four categories with every audit that did not pass, and axe's violations by impact.
"""
import argparse
import importlib.util
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
LIGHTHOUSE = "12.2.3"
AXE = "4.10.2"
PHONE = {"width": 390, "height": 844, "deviceScaleFactor": 3}


def load(name, file):
    spec = importlib.util.spec_from_file_location(name, os.path.join(HERE, file))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def log(text):
    print(f"web-audit: {text}", flush=True)


def tools():
    """The folder holding node_modules/lighthouse and node_modules/axe-core at the pinned versions."""
    node = shutil.which("node")
    if not node:
        sys.exit("web-audit: node is missing: run scripts/setup web")
    major = int(subprocess.run([node, "--version"], check=True, stdout=subprocess.PIPE, text=True)
                .stdout.strip().lstrip("v").split(".")[0])
    if major < 18:
        sys.exit(f"web-audit: Lighthouse {LIGHTHOUSE} needs Node 18 or later; this is Node {major}")
    cache = os.environ.get("HUDDLE_WEB_CACHE", os.path.expanduser("~/.cache/huddle-web"))
    folder = os.path.join(cache, f"audit-lh{LIGHTHOUSE}-axe{AXE}")
    ready = all(os.path.exists(os.path.join(folder, "node_modules", p, "package.json"))
                for p in ("lighthouse", "axe-core"))
    if not ready:
        log(f"installing lighthouse@{LIGHTHOUSE} and axe-core@{AXE} from npm into {folder}")
        os.makedirs(folder, exist_ok=True)
        subprocess.run(["npm", "install", "--no-audit", "--no-fund", "--save-exact", "--prefix", folder,
                        f"lighthouse@{LIGHTHOUSE}", f"axe-core@{AXE}"], check=True)
    return node, folder


def run_lighthouse(node, folder, url, out_dir):
    report = os.path.join(out_dir, "lighthouse.json")
    flags = "--headless=new --use-angle=swiftshader --enable-unsafe-swiftshader --disable-background-networking " \
            "--disable-component-update --no-first-run --mute-audio"
    if os.geteuid() == 0:
        flags += " --no-sandbox"
    command = [node, os.path.join(folder, "node_modules", "lighthouse", "cli", "index.js"), url,
               "--quiet", "--output=json", f"--output-path={report}", f"--chrome-flags={flags}",
               "--only-categories=performance,accessibility,best-practices,seo", "--form-factor=mobile",
               f"--screenEmulation.width={PHONE['width']}", f"--screenEmulation.height={PHONE['height']}",
               f"--screenEmulation.deviceScaleFactor={PHONE['deviceScaleFactor']}", "--screenEmulation.mobile",
               "--max-wait-for-load=90000"]
    env = dict(os.environ, CHROME_PATH=shutil.which("chromium") or "/usr/bin/chromium")
    subprocess.run(command, check=True, env=env, timeout=600)
    with open(report) as f:
        data = json.load(f)
    categories = {k: v["score"] for k, v in data["categories"].items()}
    failed = {}
    for key, category in data["categories"].items():
        for ref in category["auditRefs"]:
            audit = data["audits"][ref["id"]]
            if audit.get("scoreDisplayMode") in ("binary", "numeric", "metricSavings") and \
                    audit.get("score") is not None and audit["score"] < 1 and ref.get("weight", 0) > 0:
                failed.setdefault(key, []).append({"id": ref["id"], "score": audit["score"],
                                                   "title": audit.get("title")})
    return categories, failed


def run_axe(folder, url, out_dir):
    web_test = load("web_test", "web-test.py")
    with open(os.path.join(folder, "node_modules", "axe-core", "axe.min.js"), encoding="utf-8") as f:
        axe_source = f.read()
    with web_test.fresh_browser(out_dir) as (_, page):
        web_test.open_game(page, url, (PHONE["width"], PHONE["height"]), PHONE["deviceScaleFactor"])
        web_test.wait_home(page)
        page.pump(1.0)
        page.evaluate(axe_source + "; true", timeout=60)
        result = page.evaluate(
            "axe.run(document, {resultTypes: ['violations']}).then(function (r) { return r.violations.map("
            "function (v) { return {id: v.id, impact: v.impact, help: v.help, nodes: v.nodes.length}; }); })",
            timeout=120, await_promise=True)
    by_impact = {}
    for v in result:
        by_impact[v["impact"]] = by_impact.get(v["impact"], 0) + 1
    return result, by_impact


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("folder", help="the web build (build/web)")
    parser.add_argument("out", help="the JSON file the scores go to")
    args = parser.parse_args()
    if not os.path.exists(os.path.join(args.folder, "index.html")):
        sys.exit(f"web-audit: {args.folder}/index.html is missing: run make web first")
    node, folder = tools()
    serve = load("web_serve", "web-serve.py")
    server = serve.make_server(args.folder, "127.0.0.1", 0, quiet=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    url = f"http://127.0.0.1:{server.server_address[1]}/index.html"
    scratch = tempfile.mkdtemp(prefix="huddle-audit-")
    try:
        start = time.monotonic()
        categories, failed = run_lighthouse(node, folder, url, scratch)
        violations, by_impact = run_axe(folder, url, scratch)
    finally:
        server.shutdown()
        shutil.rmtree(scratch, ignore_errors=True)
    report = {
        "web_lighthouse": {"categories": categories, "audits_not_passed": failed,
                           "note": f"Lighthouse {LIGHTHOUSE}, headless Chromium (SwiftShader), "
                                   f"{PHONE['width']}x{PHONE['height']} at {PHONE['deviceScaleFactor']}x, "
                                   "served by scripts/web-serve.py on loopback"},
        "web_axe": {"violations": violations, "by_impact": by_impact, "note": f"axe-core {AXE}, same screen"},
    }
    os.makedirs(os.path.dirname(os.path.abspath(args.out)), exist_ok=True)
    with open(args.out, "w") as f:
        json.dump(report, f, indent=2)
    log("Lighthouse: " + ", ".join(f"{k} {v}" for k, v in categories.items()))
    for key, audits in failed.items():
        log(f"  {key} not passed: " + ", ".join(f"{a['id']} ({a['score']})" for a in audits))
    log(f"axe-core: {len(violations)} violations " + json.dumps(by_impact))
    for v in violations:
        log(f"  {v['impact']}: {v['id']} ({v['nodes']} elements): {v['help']}")
    log(f"written to {args.out} in {time.monotonic() - start:.0f} s")
    return 0


if __name__ == "__main__":
    sys.exit(main())
