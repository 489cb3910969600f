#!/usr/bin/env bash
# Runs the whole GUI set of the windows build again and again on a loaded
# machine, to show that every suite passes the first time:
#   scripts/gui_stability.sh [rounds] [busy loops]
# Defaults: 10 rounds, 6 busy loops. The windows preset must be built. The
# busy loops (each a shell spinning on one core) run beside the suites for
# the whole time and end with the script. Each round is one ctest run of
# every app_gui_ entry on a private virtual display; the findings of a
# failed suite stay in build/windows/gui-<suite>/ until the next round, and
# ctest's output of every round in build/logs/gui-stability-<round>.log.
# Each round names the waits that ran to their bound in a suite that passed.
# Ends with "N passed, N failed" over all rounds and exits non-zero when a
# suite failed once.
set -euo pipefail

rounds="${1:-10}"
loops="${2:-6}"
velmora_tag=gui-stability
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
build="$velmora_root/build/windows"
logs="$velmora_logs"
mkdir -p "$logs"

busy=()
finish() {
  local pid
  for pid in ${busy[@]+"${busy[@]}"}; do
    kill "$pid" 2>/dev/null || true
  done
  stop_virtual_display
}
trap finish EXIT

for _ in $(seq "$loops"); do
  bash -c 'while :; do :; done' &
  busy+=($!)
done
start_virtual_display "$logs/xvfb-gui-stability.log"

passed=0
failed=0
started=$SECONDS
for round in $(seq "$rounds"); do
  round_started=$SECONDS
  log="$logs/gui-stability-$round.log"
  # Half the cores run suites, beside the busy loops: with a suite on every
  # core as well, the start-up test's eight program starts in a row take
  # longer than its ctest bound.
  ctest --test-dir "$build" -R '^app_gui_' -j "$(( ($(nproc) + 1) / 2 ))" --output-on-failure > "$log" 2>&1 || true
  # ctest's summary: "100% tests passed, 0 tests failed out of 30".
  summary="$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -n 1)"
  total="$(sed -E 's/.* out of ([0-9]+).*/\1/' <<< "$summary")"
  bad="$(sed -E 's/.*passed, ([0-9]+) tests failed.*/\1/' <<< "$summary")"
  if [ -z "$summary" ]; then
    echo "round $round: no ctest summary (see $log)"
    failed=$((failed + 1))
    continue
  fi
  passed=$((passed + total - bad))
  failed=$((failed + bad))
  echo "round $round: $((total - bad)) of $total passed in $((SECONDS - round_started)) s"
  grep -E '^\s+[0-9]+ - app_gui_' "$log" | sed 's/^/  failed: /' || true
  # A wait that ran to its bound is named in its suite's findings even
  # when the suite passed.
  grep -H 'ran out after' "$build"/gui-*/result.txt "$build"/gui-test/*/result.txt 2>/dev/null |
    sed "s|^$build/|  |" || true
done
echo "gui-stability: $rounds rounds with $loops busy loops took $((SECONDS - started)) s"
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
