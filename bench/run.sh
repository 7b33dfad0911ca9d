#!/usr/bin/env bash
# Runs every benchmark program of a build and merges their figures into one report.
#
#   bash bench/run.sh [BUILD_DIR]        (default: build/release)
#
# Each BUILD_DIR/bench/bench_* program is run with HUDDLE_BENCH_OUT set to that folder and
# writes its figures there as <name>.json; every such file is then merged into
# BUILD_DIR/bench/report.json as { "<name>": {...}, ... }. Figures left by an earlier run are
# cleared first, so the report only holds what this run measured. With no benchmarks built the
# report is empty and the run succeeds. A benchmark that fails is named, the others still run,
# and the run exits non-zero at the end.
set -uo pipefail

build_dir="${1:-build/release}"
bench_dir="$build_dir/bench"
mkdir -p "$bench_dir"
bench_dir="$(cd "$bench_dir" && pwd)"
report="$bench_dir/report.json"

find "$bench_dir" -maxdepth 1 -name '*.json' -type f -delete

programs=()
for p in "$bench_dir"/bench_*; do
  [ -f "$p" ] && [ -x "$p" ] && programs+=("$p")
done

failed=()
if [ ${#programs[@]} -eq 0 ]; then
  echo "bench: no benchmark programs in $bench_dir"
fi
for p in "${programs[@]}"; do
  name="$(basename "$p")"
  echo "bench: running $name"
  if ! HUDDLE_BENCH_OUT="$bench_dir" "$p"; then
    echo "bench: $name failed" >&2
    failed+=("$name")
  fi
done

# The browser build's figures (frame rate under SwiftShader, download size) when a web build
# exists beside this one and the browser driver can run; `make web-bench` runs this step alone.
web_dir="$(dirname "$build_dir")/web"
if [ -f "$web_dir/huddle.wasm" ] && /usr/bin/python3 -c 'import websocket' 2>/dev/null; then
  echo "bench: running the web build in headless Chromium"
  if ! /usr/bin/python3 "$(dirname "$0")/../scripts/web-test.py" "$web_dir" "$(dirname "$build_dir")/web-test" \
      --bench "$bench_dir/web.json"; then
    echo "bench: the web bench failed" >&2
    failed+=("web")
  fi
fi

# Merge with python3 when there is one (it checks every file); else a plain shell merge, which
# trusts each file to be one JSON value.
shell_merge() {
  local tmp="$report.tmp" first=1 f name
  {
    printf '{'
    for f in "$bench_dir"/*.json; do
      [ -f "$f" ] && [ "$f" != "$report" ] && [ "$f" != "$tmp" ] || continue
      name="$(basename "$f" .json)"
      [ $first -eq 1 ] || printf ','
      first=0
      printf '\n  "%s": ' "$name"
      cat "$f"
    done
    printf '\n}\n'
  } >"$tmp" && mv "$tmp" "$report"
  echo "bench: result files merged into $report (without checking them: python3 is not installed)"
}

if ! command -v python3 >/dev/null 2>&1; then
  shell_merge
  merge_status=$?
else
python3 - "$bench_dir" "$report" <<'PY'
import json, os, sys

bench_dir, report_path = sys.argv[1], sys.argv[2]
report = {}
for entry in sorted(os.listdir(bench_dir)):
    path = os.path.join(bench_dir, entry)
    if not entry.endswith(".json") or path == report_path or not os.path.isfile(path):
        continue
    try:
        with open(path, encoding="utf-8") as f:
            report[entry[: -len(".json")]] = json.load(f)
    except (OSError, ValueError) as e:
        print(f"bench: {path} is not readable JSON ({e}); left out of the report", file=sys.stderr)
tmp = report_path + ".tmp"
with open(tmp, "w", encoding="utf-8") as f:
    json.dump(report, f, indent=2, sort_keys=True)
    f.write("\n")
os.replace(tmp, report_path)
print(f"bench: {len(report)} result file(s) merged into {report_path}")
PY
merge_status=$?
fi

if [ ${#failed[@]} -gt 0 ]; then
  echo "bench: failed: ${failed[*]}" >&2
  exit 1
fi
exit $merge_status
