#!/usr/bin/env bash
# Start-up and exit of the Windows build on the full demo market (5000
# stocks, 20 years), under Wine on a private virtual display:
#   bench/app/startup_shutdown_bench.sh [windows build folder]   (default build/windows)
# 1. velmora.exe as its user starts it: seconds from the process's start to
#    its shown main window, and from WM_CLOSE to its end (nothing changed);
# 2. the same start-up inside the driver's own process, then every stock's
#    series changed in the price cache and the exit that writes them all.
# The demo folder is written once, by the Windows build, into
# <build>/bench-data-full; the findings go to <build>/bench-startup/.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$(realpath -m "${1:-$root/build/windows}")"
scripts="$root/scripts"
velmora_tag=bench
source "$scripts/lib.sh"

program="$build/velmora.exe"
driver="$build/tests/velmora_gui_driver.exe"
data="$build/bench-data-full"
out="$build/bench-startup"
for file in "$program" "$driver"; do
  [ -f "$file" ] || { echo "bench: $file is missing; build the windows preset first" >&2; exit 1; }
done
start_private_wine "$build/wineprefix-bench"

if [ ! -f "$data/vlmra.dat" ]; then
  rm -rf "$data"
  echo "bench: writing the full demo market into $data"
  "$scripts/wine-run.sh" "$driver" demodata "$(windows_path "$data")" 5000 20
fi
rm -rf "$out"
mkdir -p "$out"

run_driver() {
  local name="$1"
  shift
  run_gui_driver "$out/$name" 0 "$driver" "$@"
  echo "--- $name"
  cat "$out/$name/result.txt"
}

run_driver process scenario "$(windows_path "$program")" "$(windows_path "$data")" "$(windows_path "$out/process")"
run_driver in-process bench "$(windows_path "$data")" "$(windows_path "$out/in-process")"
