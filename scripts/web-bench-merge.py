#!/usr/bin/python3
"""Puts the web bench's figures (FILE) into the bench report under "web", keeping the rest of
the report: `make web-bench` runs it after measuring. A missing report is started afresh."""
import json
import os
import sys


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: web-bench-merge.py WEB_JSON REPORT_JSON")
    web_path, report_path = sys.argv[1], sys.argv[2]
    with open(web_path, encoding="utf-8") as f:
        web = json.load(f)
    report = {}
    if os.path.exists(report_path):
        try:
            with open(report_path, encoding="utf-8") as f:
                report = json.load(f)
        except ValueError as e:
            sys.exit(f"web-bench: {report_path} is not readable JSON ({e}); left as it is")
    report["web"] = web
    os.makedirs(os.path.dirname(report_path) or ".", exist_ok=True)
    # Also beside the native figures, so bench/run.sh's next merge keeps it until it re-measures.
    with open(os.path.join(os.path.dirname(report_path) or ".", "web.json"), "w", encoding="utf-8") as f:
        json.dump(web, f, indent=2)
    tmp = report_path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        json.dump(report, f, indent=2, sort_keys=True)
        f.write("\n")
    os.replace(tmp, report_path)
    print(f"web-bench: figures merged into {report_path} under \"web\"")
    return 0


if __name__ == "__main__":
    sys.exit(main())
