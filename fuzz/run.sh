#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a set time each, on a corpus seeded from the
# bundled assets, and prints one summary line per target (executions, coverage, crashes).
#   [FUZZ_JOBS=N] bash fuzz/run.sh BUILD_DIR SECONDS_PER_TARGET [TARGET...]
# Corpora grow in BUILD_DIR/fuzz/corpus/<target>; a crash leaves its input in
# BUILD_DIR/fuzz/crashes/<target>/ and makes the script exit non-zero.
set -uo pipefail
cd "$(dirname "$0")/.."
build="${1:?build folder}"
seconds="${2:-60}"
shift 2 || true

# Target → the bundled files that seed its corpus. A new reader adds its row here (and, when
# it can, a dictionary of its format's keys in fuzz/dicts/<target>.dict).
declare -A SEEDS=(
  [fuzz_level]="assets/levels/Level*.json"
  [fuzz_catalogue]="assets/levels/catalogue.json"
  [fuzz_card_template]="assets/cards/*.json"
  [fuzz_environment]="assets/environments/*.json"
  [fuzz_scene_settings]="assets/scene.json"
  [fuzz_game_settings]="assets/GameSettings.json"
  [fuzz_preferences]="fuzz/seeds/preferences/*.json"
  [fuzz_scenario]="docs/scenarios/*.json fuzz/seeds/scenario/*.json"
  [fuzz_page]="assets/ui/pages/*.json assets/ui/home/*.json assets/ui/tutorials/*.json"
  [fuzz_backgrounds]="assets/skins/*.json"
  [fuzz_effect]="assets/effects/*.json"
  [fuzz_recording]="fuzz/seeds/recording/*"
)

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for t in "$build"/fuzz/fuzz_*; do [ -x "$t" ] && targets+=("$(basename "$t")"); done
fi
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz: no fuzz targets in $build/fuzz (make fuzz builds them there first)" >&2
  exit 1
fi

# One target: its run, then its summary line in BUILD_DIR/fuzz/<target>.summary (exit code as
# the fuzzer's).
run_one() {
  local target=$1
  local corpus="$build/fuzz/corpus/$target"
  local crashes="$build/fuzz/crashes/$target"
  mkdir -p "$corpus" "$crashes"
  for f in ${SEEDS[$target]:-}; do [ -f "$f" ] && cp -n "$f" "$corpus/" 2>/dev/null; done
  local log="$build/fuzz/$target.log"
  # A format's keys and names, when the target has a dictionary (fuzz/dicts/<target>.dict).
  local dict=()
  [ -f "fuzz/dicts/$target.dict" ] && dict=(-dict="fuzz/dicts/$target.dict")
  # Leak reports stay on; a run is bounded in time, input size and memory.
  ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    "$build/fuzz/$target" "$corpus" "${dict[@]}" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=3072 \
    -max_len=65536 -print_final_stats=1 -artifact_prefix="$crashes/" >"$log" 2>&1
  local code=$?
  local execs cov corpusSize line
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1)
  cov=$(grep -oE '(INITED|DONE|pulse|NEW|REDUCE) +cov: [0-9]+ ft: [0-9]+' "$log" | tail -1 | grep -oE 'cov: [0-9]+ ft: [0-9]+')
  corpusSize=$(ls "$corpus" | wc -l)
  line=$(printf '%-22s %8s execs  %-22s corpus %5s' "$target" "${execs:-?}" "${cov:-cov: ?}" "$corpusSize")
  if [ $code -ne 0 ]; then
    line="$line  FAILED (exit $code, see $log)"
  fi
  echo "$line" >"$build/fuzz/$target.summary"
  return $code
}

# FUZZ_JOBS targets at a time (one by default), each on its own for its whole time; the lines
# come out in the targets' order.
jobs=${FUZZ_JOBS:-1}
running=0
for target in "${targets[@]}"; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n
    running=$((running - 1))
  fi
  rm -f "$build/fuzz/$target.summary"
  run_one "$target" &
  running=$((running + 1))
done
wait
failed=0
for target in "${targets[@]}"; do
  line=$(cat "$build/fuzz/$target.summary" 2>/dev/null || echo "$target  FAILED (no summary)")
  case "$line" in *FAILED*) failed=1 ;; esac
  echo "$line"
done
echo "fuzz: ${#targets[@]} targets, ${seconds}s each, $jobs at a time"
exit $failed
