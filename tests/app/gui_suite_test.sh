#!/usr/bin/env bash
# One suite of the GUI driver as a ctest entry of the windows build:
#   tests/app/gui_suite_test.sh <velmora_gui_driver.exe> <output folder> <suite> [stocks] [years]
# On a virtual display and in a Wine prefix of its own (inside the output
# folder), the driver's demo data folder is copied to <output>/data (see
# copy_demo_folder in scripts/lib.sh), then the driver runs its suite on
# it: `velmora_gui_driver <suite> <data> <output>`. The suite
# starts velmora's own code in the driver's process and drives it with
# real input. Its findings are in <output>/result.txt, its screenshots
# beside them as PNG files; the test passes when the findings end in PASS.
# A failure prints what the harness saw: the driver's exit status, the
# last step and wait, the screenshot of the failure, the last lines of
# Wine's and the display's output.
set -Eeuo pipefail

driver="$(realpath "$1")"
out="$(realpath -m "$2")"
suite="$3"
stocks="${4:-40}"
years="${5:-3}"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
scripts="$root/scripts"
velmora_tag="gui-$suite"
source "$scripts/lib.sh"
# A step that fails says which one it was.
trap 'echo "$velmora_tag: \"$BASH_COMMAND\" failed with exit status $? (line $LINENO)" >&2' ERR

rm -rf "$out"
mkdir -p "$out"
start_private_wine "$out/wineprefix"
copy_demo_folder "$driver" "$out/data" "$stocks" "$years"
limit=600
run_gui_driver "$out" "$limit" "$driver" "$suite" "$(windows_path "$out/data")" "$(windows_path "$out")"
cat "$out/result.txt" 2>/dev/null || true
# A suite passes on its first run or fails: nothing here runs it again. A
# failure says why on this output (report_gui_failure in scripts/lib.sh).
if [ "$(tail -n 1 "$out/result.txt" 2>/dev/null)" != PASS ]; then
  report_gui_failure "$out" "$limit"
  exit 1
fi
