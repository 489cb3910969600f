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
windows_path() {
  local path
  path="$(realpath -m "$1")"
  echo "Z:${path//\//\\}"
}

export VELMORA_WINEPREFIX="$build/wineprefix-bench"
prefix="$("$scripts/wine-run.sh" --print-prefix)"
finish() {
  WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
  stop_virtual_display
}
trap finish EXIT
start_virtual_display
"$scripts/wine-run.sh" cmd /c rem > /dev/null 2>&1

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
  mkdir -p "$out/$name"
  "$scripts/wine-run.sh" explorer "/desktop=velmora-bench,1280x800" "$(windows_path "$driver")" "$@" \
    > "$out/$name/driver.log" 2>&1 || true
  local tries=0
  while ! tail -n 1 "$out/$name/result.txt" 2>/dev/null | grep -qE '^(PASS|FAIL)$' && [ "$tries" -lt 300 ]; do
    sleep 0.2
    tries=$((tries + 1))
  done
  WINEPREFIX="$prefix" wineserver -w 2>/dev/null || true
  local shot
  for shot in "$out/$name"/*.bmp; do
    [ -f "$shot" ] && convert "$shot" "${shot%.bmp}.png" && rm "$shot"
  done
  echo "--- $name"
  cat "$out/$name/result.txt"
}

run_driver process scenario "$(windows_path "$program")" "$(windows_path "$data")" "$(windows_path "$out/process")"
run_driver in-process bench "$(windows_path "$data")" "$(windows_path "$out/in-process")"
