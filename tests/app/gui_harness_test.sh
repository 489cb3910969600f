#!/usr/bin/env bash
# The GUI harness tells why a run of the driver failed, on its own output
# (scripts/lib.sh: run_gui_driver, report_gui_failure): a stand-in driver
# that ends at once having written nothing is reported with its exit status
# and as a fault of the harness with the command that was run; one killed
# mid-way with the last step it reached, the wait it was in and the last
# lines of its output.
set -Eeuo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
velmora_tag=gui-harness
velmora_gui_runner="$work/runner.sh"
source "$root/scripts/lib.sh"
# No Wine here: the prefix is an empty folder, no display.
prefix="$work/prefix"
mkdir -p "$prefix"
export VELMORA_WINEPREFIX="$prefix"
unset DISPLAY
xvfb_pid=""
xvfb_log="$work/xvfb.log"
: > "$xvfb_log"

failed=0
# The report of a run of the stand-in (its body given) must hold each text.
#   expect_report <name> <runner body> <text>...
expect_report() {
  local name="$1" body="$2" text report
  shift 2
  printf '#!/usr/bin/env bash\n%s\n' "$body" > "$velmora_gui_runner"
  chmod +x "$velmora_gui_runner"
  run_gui_driver "$work/$name" 600 "$work/driver.exe" suite "Z:\\data" "$(windows_path "$work/$name")"
  report="$(report_gui_failure "$work/$name" 600)"
  for text in "$@"; do
    if ! grep -qF -- "$text" <<< "$report"; then
      echo "gui-harness: the report of '$name' lacks: $text"
      failed=1
    fi
  done
  if [ "$failed" -ne 0 ]; then
    echo "--- the report of '$name':"
    echo "$report"
  fi
}

expect_report silent-exit 'exit 3' \
  'exit status: 3 after' \
  'no findings:' \
  "the log is empty and there are no findings: a fault of the harness; what was run:" \
  "$work/runner.sh $work/driver.exe suite Z:\\data" \
  'is NOT running'

# The stand-in writes its findings where the driver would (the last
# argument, a Windows path of this machine), prints a line of Wine's and is
# killed in a wait.
expect_report killed-mid-way '
out="${!#}"; out="${out#Z:}"; out="${out//\\//}"
mkdir -p "$out"
printf "ok     the first step\nok     the second step\nnote   still waiting 30 s in HandWaitUntil at SignalGui_win.cpp:42 (Run)\n" > "$out/result.txt"
echo "0024:err:module:import_dll Library X.dll not found"
kill -9 $$' \
  'exit status: 137 after' \
  'last step reached: ok     the second step' \
  'waiting for: note   still waiting 30 s in HandWaitUntil at SignalGui_win.cpp:42' \
  '| 0024:err:module:import_dll Library X.dll not found'

[ "$failed" -eq 0 ] && echo "gui-harness: every failure was reported with its reason"
exit "$failed"
