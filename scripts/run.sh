#!/usr/bin/env bash
# Sets everything up, builds, and starts Velmora on a data folder:
#   scripts/run.sh [data folder]        (default: $HOME/velmora-demo)
# A data folder that does not exist yet is filled with the demo market.
# Velmora runs under Wine with the data folder as its current folder: in a
# window on $DISPLAY when there is one (until it is closed), otherwise on a
# private virtual display: there the script waits until the main window is
# shown and painted (at most VELMORA_WINDOW_WAIT seconds, default 300), then
# VELMORA_SCREENSHOT_DELAY seconds more (default 5), saves a screenshot and
# closes the program as its user would close it (its tables are saved).
# Only what the run needs is built: the demo-data generator, velmora.exe and
# the small helper that waits for its window and closes it; scripts/test.sh
# builds everything else.
set -euo pipefail

velmora_tag=run
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
root="$velmora_root"
scripts="$root/scripts"

data="$(realpath -m "${1:-$HOME/velmora-demo}")"
screenshot="$root/build/velmora-screenshot.png"

bash "$scripts/setup.sh"
build_preset_logged native velmora_demodata
build_preset_logged windows velmora velmora_window

# --- The data folder ----------------------------------------------------------
if [ ! -e "$data" ]; then
  echo "run: writing the demo data folder $data"
  if ! "$root/build/native/tools/velmora_demodata" "$data"; then
    # Half a folder would be taken for a finished one next time.
    rm -rf "$data"
    echo "run: the demo data generator failed" >&2
    exit 1
  fi
  if [ ! -d "$data" ]; then
    echo "run: the demo data generator wrote no folder at $data" >&2
    exit 1
  fi
elif [ ! -d "$data" ]; then
  echo "run: $data is not a folder" >&2
  exit 1
else
  echo "run: using the existing data folder $data"
fi

# --- The program ----------------------------------------------------------------
program="$root/build/windows/velmora.exe"
window_helper="$root/build/windows/tools/velmora_window.exe"
if [ ! -f "$program" ]; then
  echo "run: the windows build made no build/windows/velmora.exe" >&2
  exit 1
fi
if [ ! -f "$data/vlmra.dat" ]; then
  # Without vlmra.dat in the current folder Velmora uses its own folder.
  echo "run: warning: $data holds no vlmra.dat, so Velmora will take build/windows as its data folder" >&2
elif [ -f "$root/build/windows/vlmra.dat" ]; then
  # Settings beside the program win over those of the current folder.
  echo "run: warning: build/windows holds a vlmra.dat, so Velmora will take build/windows as its data folder" >&2
fi

# A prefix of its own, so that ending the program never touches a test run.
export VELMORA_WINEPREFIX="$root/build/windows/wineprefix-run"
# The user's own session: dated backups go where the program keeps them (its
# documents folder), not into the temporary folder a test run gets.
export VELMORA_BACKUP_ROOT="${VELMORA_BACKUP_ROOT-}"
prefix="$("$scripts/wine-run.sh" --print-prefix)"
# The program path as Wine sees it (the Unix root is drive Z:). The virtual
# desktop draws window frames and captions as Windows does.
windows_program="Z:${program//\//\\}"
start_program() {
  (cd "$data" && exec "$scripts/wine-run.sh" explorer /desktop=velmora,1280x800 "$windows_program")
}
# The helper in the same virtual desktop as the program (a window of another
# desktop is not found). A program started into the desktop hands back no
# exit status, and the start returns at once when the desktop exists: the
# helper writes its outcome ("ok", or what was missing) into a file, which
# this waits for a little longer than the helper's own bound.
#   run_window_helper wait|close <seconds>
run_window_helper() {
  local result="$velmora_logs/velmora-window-$1.txt" bound="$2" tries=0
  rm -f "$result"
  "$scripts/wine-run.sh" explorer /desktop=velmora,1280x800 "Z:${window_helper//\//\\}" "$1" "$bound" \
    "$(windows_path "$result")" > /dev/null 2>&1 || true
  while [ ! -s "$result" ] && [ "$tries" -lt $(((bound + 30) * 5)) ]; do
    sleep 0.2
    tries=$((tries + 1))
  done
  local outcome
  outcome="$(tr -d '\r' < "$result" 2>/dev/null || true)"
  if [ "$outcome" = ok ]; then
    return 0
  fi
  echo "run: ${outcome:-the window helper gave no answer}" >&2
  return 1
}
# WM_CLOSE to the main window, as the close button would send it; true when
# the program ended.
close_program() {
  [ -f "$window_helper" ] || return 1
  run_window_helper close 60 || true
  local tries=0
  while kill -0 "$program_pid" 2>/dev/null && [ "$tries" -lt 300 ]; do
    sleep 0.2
    tries=$((tries + 1))
  done
  ! kill -0 "$program_pid" 2>/dev/null
}

if [ -n "${DISPLAY:-}" ]; then
  echo "run: starting Velmora on $DISPLAY in $data"
  start_program
  exit 0
fi

# No display: a virtual one, a screenshot, then everything started here ends.
program_pid=""
finish() {
  if [ -n "$program_pid" ]; then
    WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
    wait "$program_pid" 2>/dev/null || true
  fi
  stop_virtual_display
}
trap finish EXIT
start_virtual_display
# A new prefix takes a while to create; that must not eat the wait below.
"$scripts/wine-run.sh" cmd /c rem > /dev/null 2>&1
echo "run: no \$DISPLAY; starting Velmora on the virtual display $DISPLAY in $data"
start_program > "$velmora_logs/velmora-run.log" 2>&1 &
program_pid=$!
window_wait="${VELMORA_WINDOW_WAIT:-300}"
echo "run: waiting until the main window is shown and painted (at most $window_wait s)"
if ! run_window_helper wait "$window_wait"; then
  if ! kill -0 "$program_pid" 2>/dev/null; then
    echo "run: Velmora ended before its main window was shown (log: build/logs/velmora-run.log)" >&2
  else
    echo "run: the main window was not shown within $window_wait s (set VELMORA_WINDOW_WAIT to wait longer); the screenshot shows the screen as it is" >&2
  fi
fi
# The status bar and the lists fill in right after the first paint.
sleep "${VELMORA_SCREENSHOT_DELAY:-5}"
import -display "$DISPLAY" -window root "$screenshot"
echo "run: screenshot saved as $screenshot; closing Velmora"
if close_program; then
  echo "run: Velmora closed and saved its tables"
else
  echo "run: Velmora did not close by itself; ending it" >&2
fi
