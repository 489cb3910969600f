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
# nothing. One more has a DAY\1001 cut inside a bar: the main window, then
# one message naming that file, and nothing changed after the close. Then a
# folder whose every file is read-only (one message at the exit, nothing
# changed), one whose grp.dat is cut (one message, the cut file kept), one
# whose stock.dat is newer than its grp.dat (one message, then the offer of
# the recalculation), a first start closed behind its dialog, and a start on
# a folder whose lock another copy holds (one message, nothing changed). Last,
# the frame is driven with keyboard input and mouse messages (search box,
# stock list, scrolling, pattern switches) on a copy of the folder. The
# driver's findings are in <output>/<case>/result.txt, its
# screenshots beside them as PNG files.
set -Eeuo pipefail

program="$(realpath "$1")"
driver="$(realpath "$2")"
out="$(realpath -m "$3")"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
scripts="$root/scripts"
velmora_tag=gui-test
source "$scripts/lib.sh"
# A step that fails says which one it was.
trap 'echo "$velmora_tag: \"$BASH_COMMAND\" failed with exit status $? (line $LINENO)" >&2' ERR

# A run that was stopped may have left its immutable folder behind.
chattr -R -i "$out" 2>/dev/null || true
rm -rf "$out"
mkdir -p "$out"
# Nothing else runs in this prefix, so that ending it never touches a test.
start_private_wine "$(dirname "$program")/wineprefix-gui"

# --- Fixtures, written by the Windows build's own demo market writer -----------
copy_demo_folder "$driver" "$out/data" 40 3
cp -r "$out/data" "$out/data-frame"
for missing in ken stockinf; do
  cp -r "$out/data" "$out/data-no-$missing"
  rm "$out/data-no-$missing/BASEDATA/$missing.dat"
done

# --- The cases ----------------------------------------------------------------------
# A case that fails says why at once (report_gui_failure in scripts/lib.sh).
run_case() {
  local name="$1"
  shift
  run_gui_driver "$out/$name" 600 "$driver" "$@"
  echo "--- $name"
  cat "$out/$name/result.txt" 2>/dev/null || true
  if [ "$(tail -n 1 "$out/$name/result.txt" 2>/dev/null)" != PASS ]; then
    report_gui_failure "$out/$name" 600
  fi
}

run_case start-and-close scenario "$(windows_path "$program")" "$(windows_path "$out/data")" \
  "$(windows_path "$out/start-and-close")"
run_case no-ken missing "$(windows_path "$program")" "$(windows_path "$out/data-no-ken")" \
  "$(windows_path "$out/no-ken")"
run_case no-stockinf missing "$(windows_path "$program")" "$(windows_path "$out/data-no-stockinf")" \
  "$(windows_path "$out/no-stockinf")"
# The folder as the runs above left it, its main index's price file (the
# first chart's stock) cut inside bar 401.
cp -r "$out/data" "$out/data-cut-day"
truncate -s $((8 + 24 * 400 + 10)) "$out/data-cut-day/DAY/1001"
run_case cut-day damaged "$(windows_path "$program")" "$(windows_path "$out/data-cut-day")" \
  "$(windows_path "$out/cut-day")"

# The folder as the runs above left it (every table file in it, the month's
# backup made): every file read-only; then its grp.dat cut in the middle;
# then without DAY\1001, a first start closed while its window is hidden.
# Immutable (the data folder of a user without write rights there): the
# program runs as root here, which file permissions would not stop.
cp -r "$out/data" "$out/data-read-only"
trap 'chattr -R -i "$out/data-read-only" 2>/dev/null || true; end_private_wine' EXIT
chattr -R +i "$out/data-read-only"
run_case read-only readonly "$(windows_path "$program")" "$(windows_path "$out/data-read-only")" \
  "$(windows_path "$out/read-only")"
chattr -R -i "$out/data-read-only"
cp -r "$out/data" "$out/data-cut-groups"
truncate -s $((2534568 / 2)) "$out/data-cut-groups/grp.dat"
run_case cut-groups cutgroups "$(windows_path "$program")" "$(windows_path "$out/data-cut-groups")" \
  "$(windows_path "$out/cut-groups")"
# Its stock.dat as a refresh saved it, the grp.dat beside it from before.
cp -r "$out/data" "$out/data-out-of-step"
run_case out-of-step outofstep "$(windows_path "$program")" "$(windows_path "$out/data-out-of-step")" \
  "$(windows_path "$out/out-of-step")"
cp -r "$out/data" "$out/data-first-start"
rm "$out/data-first-start/DAY/1001"
run_case first-start-close firstclose "$(windows_path "$program")" "$(windows_path "$out/data-first-start")" \
  "$(windows_path "$out/first-start-close")"

# A folder whose lock another copy holds: a second velmora.exe says so and
# ends, changing nothing.
cp -r "$out/data" "$out/data-held"
run_case held-folder heldfolder "$(windows_path "$program")" "$(windows_path "$out/data-held")" \
  "$(windows_path "$out/held-folder")"

run_case frame frame "$(windows_path "$out/data-frame")" "$(windows_path "$out/frame")"

status=0
for name in start-and-close no-ken no-stockinf cut-day read-only cut-groups out-of-step first-start-close held-folder frame; do
  if [ "$(tail -n 1 "$out/$name/result.txt" 2>/dev/null)" != PASS ]; then
    echo "gui-test: $name failed"
    status=1
  fi
done
exit "$status"
