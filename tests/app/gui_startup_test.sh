#!/usr/bin/env bash
# The GUI test of the program's start-up and exit (a ctest entry of the
# windows build):
#   tests/app/gui_startup_test.sh <velmora.exe> <velmora_gui_driver.exe> <output folder>
# On a virtual display of its own and in a Wine prefix of its own, the
# driver (a helper of the Windows build) writes a fixture data folder, then
# starts velmora.exe in a virtual desktop and drives it with window
# messages: the main window shows with its title, a second start raises the
# first and ends, WM_CLOSE ends the program with its tables saved, and a
# restart reads them back. Two more folders lack BASEDATA\ken.dat and
# BASEDATA\stockinf.dat: the program must give its notice, end, and change
# nothing. Then the progress window is shown over the main window. Last,
# the frame is driven with keyboard input and mouse messages (search box,
# stock list, scrolling, pattern switches) on a copy of the folder. The
# driver's findings are in <output>/<case>/result.txt, its
# screenshots beside them as PNG files.
set -euo pipefail

program="$(realpath "$1")"
driver="$(realpath "$2")"
out="$(realpath -m "$3")"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
scripts="$root/scripts"
velmora_tag=gui-test
source "$scripts/lib.sh"

windows_path() {
  local path
  path="$(realpath -m "$1")"
  echo "Z:${path//\//\\}"
}

rm -rf "$out"
mkdir -p "$out"
# Nothing else runs in this prefix, so that ending it never touches a test.
export VELMORA_WINEPREFIX="$(dirname "$program")/wineprefix-gui"
prefix="$("$scripts/wine-run.sh" --print-prefix)"
finish() {
  WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
  stop_virtual_display
}
trap finish EXIT
start_virtual_display
"$scripts/wine-run.sh" cmd /c rem > /dev/null 2>&1

# --- Fixtures, written by the Windows build's own demo market writer -----------
"$scripts/wine-run.sh" "$driver" demodata "$(windows_path "$out/data")" 40 3
cp -r "$out/data" "$out/data-frame"
for missing in ken stockinf; do
  cp -r "$out/data" "$out/data-no-$missing"
  rm "$out/data-no-$missing/BASEDATA/$missing.dat"
done

# --- The cases ----------------------------------------------------------------------
# Each runs the driver in a virtual desktop, where the program's windows get
# frames and captions as on Windows and the driver's screenshots see them.
run_case() {
  local name="$1"
  shift
  mkdir -p "$out/$name"
  timeout 600 "$scripts/wine-run.sh" explorer "/desktop=velmora-gui,1280x800" "$(windows_path "$driver")" "$@" \
    > "$out/$name/driver.log" 2>&1 || true
  # explorer returns when its desktop closes; the driver may still be
  # writing its findings for a moment.
  local tries=0
  while ! tail -n 1 "$out/$name/result.txt" 2>/dev/null | grep -qE '^(PASS|FAIL)$' && [ "$tries" -lt 100 ]; do
    sleep 0.2
    tries=$((tries + 1))
  done
  WINEPREFIX="$prefix" wineserver -w 2>/dev/null || true
  local shot
  for shot in "$out/$name"/*.bmp; do
    [ -f "$shot" ] && convert "$shot" "${shot%.bmp}.png" && rm "$shot"
  done
  echo "--- $name"
  cat "$out/$name/result.txt" 2>/dev/null || echo "no findings (see $out/$name/driver.log)"
}

run_case start-and-close scenario "$(windows_path "$program")" "$(windows_path "$out/data")" \
  "$(windows_path "$out/start-and-close")"
run_case no-ken missing "$(windows_path "$program")" "$(windows_path "$out/data-no-ken")" \
  "$(windows_path "$out/no-ken")"
run_case no-stockinf missing "$(windows_path "$program")" "$(windows_path "$out/data-no-stockinf")" \
  "$(windows_path "$out/no-stockinf")"

run_case progress-window progress "$(windows_path "$out/data")" "$(windows_path "$out/progress-window")"
run_case frame frame "$(windows_path "$out/data-frame")" "$(windows_path "$out/frame")"

status=0
for name in start-and-close no-ken no-stockinf progress-window frame; do
  if [ "$(tail -n 1 "$out/$name/result.txt" 2>/dev/null)" != PASS ]; then
    echo "gui-test: $name failed"
    status=1
  fi
done
exit "$status"
