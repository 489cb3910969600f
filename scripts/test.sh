#!/usr/bin/env bash
# Builds every preset and runs every test:
#   scripts/test.sh
# 1. installs what is missing (scripts/setup.sh);
# 2. configures and builds the native, native-tsan, windows and fuzz presets;
# 3. runs ctest for native (ASan, UBSan), the tests that start threads once
#    more under ThreadSanitizer (native-tsan), and ctest for windows (under
#    Wine, on a private virtual display);
# 4. runs every fuzz target for a few seconds on its seeds, beside the
#    Windows tests;
# and ends with the line "N passed, N failed" counted from the GoogleTest
# reports, the other ctest entries and the fuzz runs. A test case that
# skipped itself counts as failed (this command arranges what every test
# needs); cases disabled by name (measurements run by hand) are counted
# apart. Exits non-zero when anything failed, a build included.
# Environment: VELMORA_FUZZ_SECONDS (default 5) per fuzz target.
set -euo pipefail

velmora_tag=test
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
root="$velmora_root"
cd "$root"
scripts="$root/scripts"
logs="$velmora_logs"
jobs="$(nproc)"
fuzz_seconds="${VELMORA_FUZZ_SECONDS:-5}"

passed=0
failed=0
disabled=0
failures=()
started=$SECONDS
# The last lines of every failed ctest entry's output, shown again at the end.
failed_output="$velmora_logs/failed-output.txt"
mkdir -p "$velmora_logs"
: > "$failed_output"

note() { echo "test: $*"; }

record_failure() {
  failed=$((failed + 1))
  failures+=("$1")
}

# The virtual display this script starts ends with the script, once the
# tests' Wine programs have gone: those of the build's prefix, the online
# tests' and every GUI suite's (a Wine server ends by itself a few seconds
# after its last program; what is left after half a minute is ended).
cleanup() {
  local prefix
  # Fuzz runs still going when the script ends early (see start_fuzz_runs).
  if [ -n "${fuzz_runner:-}" ]; then
    pkill -P "$fuzz_runner" 2>/dev/null || true
    kill "$fuzz_runner" 2>/dev/null || true
  fi
  if [ -n "${xvfb_pid:-}" ]; then
    for prefix in ${VELMORA_WINEPREFIX:-} "$root"/build/windows/wineprefix* "$root"/build/windows/gui-*/wineprefix; do
      if [ -f "$prefix/.velmora-ready" ]; then
        end_wine_programs "$prefix" 30
      fi
    done
  fi
  stop_virtual_display
}
trap cleanup EXIT

bash "$scripts/setup.sh"

# --- Builds -----------------------------------------------------------------
declare -A built=()
for preset in native native-tsan windows fuzz; do
  if build_preset_logged "$preset"; then
    built[$preset]=1
  else
    record_failure "build of the $preset preset"
  fi
done

# --- ctest ------------------------------------------------------------------
add_counts() {
  local label="$1" junit="$2" reports="$3" line counts
  counts=""
  while IFS= read -r line; do
    case "$line" in
      "FAILED "*) failures+=("${line#FAILED }") ;;
      *) counts="$line" ;;
    esac
  done < <(python3 "$scripts/test_totals.py" "$label" "$junit" "$reports" "$failed_output")
  local p f d
  read -r p f d <<< "$counts"
  passed=$((passed + p))
  failed=$((failed + f))
  disabled=$((disabled + d))
}

# Runs a ctest command (its arguments) with fresh reports in the build folder
# and counts them under the label; a run that failed without leaving results
# counts as one failure, named by what.
#   count_ctest_run <label> <build folder> <what> ctest [arguments...]
count_ctest_run() {
  local label="$1" build="$2" what="$3"
  shift 3
  # Reports of an earlier run must not be counted again.
  rm -rf "$build/test-reports" "$build/ctest-junit.xml"
  mkdir -p "$build/test-reports"
  local rc=0
  "$@" --output-junit "$build/ctest-junit.xml" || rc=$?
  if [ ! -f "$build/ctest-junit.xml" ] && [ "$rc" -ne 0 ]; then
    record_failure "$what (exit status $rc, no results)"
  else
    add_counts "$label" "$build/ctest-junit.xml" "$build/test-reports"
  fi
}

run_ctest() {
  local preset="$1" build="$root/build/$1" step_started=$SECONDS
  if [ -z "${built[$preset]:-}" ]; then
    return
  fi
  note "running ctest --preset $preset"
  count_ctest_run "$preset" "$build" "ctest --preset $preset" ctest --preset "$preset" -j "$jobs" --no-tests=ignore
  note "ctest $preset took $((SECONDS - step_started)) s"
}

run_ctest native

# The tests that start threads, run again under ThreadSanitizer (the
# preset's build holds only those; tests/CMakeLists.txt names them).
run_tsan_tests() {
  local build="$root/build/native-tsan" step_started=$SECONDS
  if [ -z "${built[native-tsan]:-}" ]; then
    return
  fi
  note "running the concurrency tests under ThreadSanitizer"
  count_ctest_run native-tsan "$build" "ThreadSanitizer tests" \
    ctest --test-dir "$build" -R '^(analysis|stockdb|simulator|online)_tests$' -j "$jobs" --output-on-failure
  note "ThreadSanitizer tests took $((SECONDS - step_started)) s"
}
run_tsan_tests

# --- Fuzzing ----------------------------------------------------------------
# The fuzz targets run beside the Windows tests, whose Wine programs and GUI
# suites leave the processor idle much of the time (starting Wine, waiting
# for a window or a deadline): at the lowest priority they take only what
# those leave, and each still runs its seeds and then its seconds.
start_fuzz_runs() {
  local fuzz_build="$root/build/fuzz" source
  shopt -s nullglob
  fuzz_sources=("$root"/fuzz/*_fuzz.cpp)
  shopt -u nullglob
  if [ ${#fuzz_sources[@]} -eq 0 ]; then
    note "no fuzz targets yet (fuzz/*_fuzz.cpp)"
    return
  fi
  # A fresh corpus each run: the seeds as the generator makes them now.
  local corpus="$fuzz_build/corpus" artifacts="$fuzz_build/artifacts"
  rm -rf "$corpus" "$artifacts"
  mkdir -p "$corpus" "$artifacts"
  if [ -x "$fuzz_build/fuzz/velmora_fuzz_seeds" ]; then
    if ! "$fuzz_build/fuzz/velmora_fuzz_seeds" "$corpus" > "$logs/fuzz-seeds.log" 2>&1; then
      cat "$logs/fuzz-seeds.log"
      record_failure "fuzz seed generator"
    fi
  fi
  rm -f "$logs"/fuzz-*.status
  note "running the fuzz targets beside the Windows tests"
  run_fuzz_targets "$corpus" "$artifacts" &
  fuzz_runner=$!
}

# As many targets at a time as there are cores, each for its own seconds.
# (Every target runs equally long, so the oldest run ends first; the waits
# name the runs, never the virtual display, a child too.)
#   run_fuzz_targets <corpus> <artifacts>
run_fuzz_targets() {
  local source name running=()
  renice -n 19 -p "$BASHPID" > /dev/null
  for source in "${fuzz_sources[@]}"; do
    name="$(basename "$source" .cpp)"
    if [ ${#running[@]} -ge "$jobs" ]; then
      wait "${running[0]}" || true
      running=("${running[@]:1}")
    fi
    run_fuzz_target "$name" "$1" "$2" &
    running+=($!)
  done
  for pid in "${running[@]}"; do
    wait "$pid" || true
  done
}

# The results, read in the targets' order once all have ended.
count_fuzz_runs() {
  local step_started=$SECONDS source
  [ -n "$fuzz_runner" ] || return 0
  wait "$fuzz_runner" || true
  note "the fuzz targets ended $((SECONDS - step_started)) s after the Windows tests"
  for source in "${fuzz_sources[@]}"; do
    count_fuzz_result "$(basename "$source" .cpp)"
  done
}

# Runs one fuzz target on its seeds and leaves its exit status beside its
# log (build/logs/fuzz-<name>.log and .status).
#   run_fuzz_target <name> <corpus> <artifacts>
run_fuzz_target() {
  local name="$1" seeds="$2/${1%_fuzz}" artifacts="$3" log="$logs/fuzz-$1.log" rc=0
  mkdir -p "$seeds"
  # Extra libFuzzer flags a target may want (-max_len, -dict) sit in
  # fuzz/<name>.options, one line.
  local extra=()
  if [ -f "$root/fuzz/$name.options" ]; then
    read -r -a extra < "$root/fuzz/$name.options" || true
  fi
  "$root/build/fuzz/fuzz/$name" -max_total_time="$fuzz_seconds" -rss_limit_mb=4096 -timeout=30 \
    -print_final_stats=1 -artifact_prefix="$artifacts/$name-" ${extra[@]+"${extra[@]}"} "$seeds" \
    > "$log" 2>&1 || rc=$?
  echo "$rc" > "$logs/fuzz-$name.status"
}

count_fuzz_result() {
  local name="$1" log="$logs/fuzz-$1.log" rc
  rc="$(cat "$logs/fuzz-$name.status" 2>/dev/null || echo 'unknown')"
  if [ "$rc" = 0 ]; then
    passed=$((passed + 1))
    note "fuzz $name: ok, $(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo '?') runs"
  else
    tail -n 80 "$log"
    record_failure "fuzz $name (exit status $rc; log build/logs/fuzz-$name.log, inputs in build/fuzz/artifacts)"
    note "fuzz $name FAILED"
  fi
}

fuzz_sources=()
fuzz_runner=""
if [ -n "${built[fuzz]:-}" ]; then
  start_fuzz_runs
fi

# Windows tests that open windows get a display of their own, so that no
# test depends on (or disturbs) the caller's desktop.
if [ -n "${built[windows]:-}" ]; then
  if start_virtual_display; then
    # The prefix template, made here outside the online tests' network
    # namespace (where a new prefix's services may not end by themselves),
    # before the entries that copy it start side by side.
    "$scripts/wine-run.sh" --make-prefix "$root/build/windows/CMakeCache.txt" || true
    run_ctest windows
  else
    record_failure "starting Xvfb for the windows tests"
  fi
fi

count_fuzz_runs

# --- Totals -----------------------------------------------------------------
if [ -s "$failed_output" ]; then
  echo
  echo "The output of each failed ctest entry, its last lines (all of it in build/logs/failed-output.txt):"
  cat "$failed_output"
fi
if [ ${#failures[@]} -gt 0 ]; then
  echo
  echo "Failures:"
  printf '  %s\n' "${failures[@]}"
fi
note "took $((SECONDS - started)) s"
# The closing line keeps the form CI reads: cases disabled by name never
# ran, so they are the skipped ones (no case may skip itself, see above).
if [ "$disabled" -gt 0 ]; then
  note "$disabled test cases are disabled by name and did not run"
  echo "$passed passed, $failed failed, $disabled skipped"
else
  echo "$passed passed, $failed failed"
fi
[ "$failed" -eq 0 ]
