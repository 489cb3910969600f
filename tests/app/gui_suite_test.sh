#!/usr/bin/env bash
# One suite of the GUI driver as a ctest entry of the windows build:
#   tests/app/gui_suite_test.sh <velmora_gui_driver.exe> <output folder> <suite> [stocks] [years]
# On a virtual display and in a Wine prefix of its own (inside the output
# folder), the driver writes a demo data folder (<output>/data), then runs
# its suite on it: `velmora_gui_driver <suite> <data> <output>`. The suite
# starts velmora's own code in the driver's process and drives it with
# real input. Its findings are in <output>/result.txt, its screenshots
# beside them as PNG files; the test passes when the findings end in PASS
# (a suite that ended in FAIL runs once more, see below).
set -euo pipefail

driver="$(realpath "$1")"
out="$(realpath -m "$2")"
suite="$3"
stocks="${4:-40}"
years="${5:-3}"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
scripts="$root/scripts"
velmora_tag="gui-$suite"
source "$scripts/lib.sh"

# One run of the suite with its findings, screenshots and demo data in the
# folder; succeeds when the findings end in PASS.
run_suite() {
  local folder="$1"
  mkdir -p "$folder"
  "$scripts/wine-run.sh" "$driver" demodata "$(windows_path "$folder/data")" "$stocks" "$years"
  run_gui_driver "$folder" "velmora-$suite" 600 20 "$driver" "$suite" "$(windows_path "$folder/data")" "$(windows_path "$folder")"
  cat "$folder/result.txt" 2>/dev/null || echo "no findings (see $folder/driver.log)"
  [ "$(tail -n 1 "$folder/result.txt" 2>/dev/null)" = PASS ]
}

rm -rf "$out"
mkdir -p "$out"
start_private_wine "$out/wineprefix"
run_suite "$out" && exit 0
# Real input under Wine on a loaded X server now and then arrives from the
# pointer's place before its last warp. A suite that ran to its end with a
# failed finding runs once more, on a fresh demo folder; both runs' findings
# stay in the log and in the output folder, and the second run's folder tells
# the test command's summary that the first one failed. A suite that hung or
# died does not run again.
[ "$(tail -n 1 "$out/result.txt" 2>/dev/null)" = FAIL ] || exit 1
echo "GUI SUITE RERUN: $suite failed once; it runs once more in $out/second-run"
run_suite "$out/second-run"
