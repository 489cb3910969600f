#!/usr/bin/env bash
# The menu work of the Windows build under Wine on a private virtual
# display, on a demo market of 200 stocks and 5 years:
#   bench/app/menu_state_bench.sh [windows build folder]   (default build/windows)
# UpdateMenus per call (the default chart, then three charts of twelve
# panes), RebuildGroupMenus with every operand and 124 manual groups, and
# an unforced switch between two three-chart patterns. The findings go to
# <build>/bench-menus/result.txt.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$(realpath -m "${1:-$root/build/windows}")"
scripts="$root/scripts"
velmora_tag=bench-menus
source "$scripts/lib.sh"

driver="$build/tests/velmora_gui_driver.exe"
out="$build/bench-menus"
[ -f "$driver" ] || { echo "bench: $driver is missing; build the windows preset first" >&2; exit 1; }
rm -rf "$out"
mkdir -p "$out"
start_private_wine "$out/wineprefix"
"$scripts/wine-run.sh" "$driver" demodata "$(windows_path "$out/data")" 200 5
run_gui_driver "$out" 0 "$driver" menubench "$(windows_path "$out/data")" "$(windows_path "$out")"
cat "$out/result.txt"
