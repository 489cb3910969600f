#!/usr/bin/env bash
# Sets everything up, builds, and starts Velmora on a data folder:
#   scripts/run.sh [data folder]        (default: $HOME/velmora-demo)
# A data folder that does not exist yet is filled with the demo market.
# Velmora runs under Wine with the data folder as its current folder: in a
# window on $DISPLAY when there is one (until it is closed), otherwise on a
# private virtual display, where a screenshot is saved after
# VELMORA_SCREENSHOT_DELAY seconds (default 20) and the program is closed as
# its user would close it (its tables are saved).
set -euo pipefail

velmora_tag=run
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
root="$velmora_root"
scripts="$root/scripts"

data="$(realpath -m "${1:-$HOME/velmora-demo}")"
screenshot="$root/build/velmora-screenshot.png"

bash "$scripts/setup.sh"
build_preset_logged native
build_preset_logged windows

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
closer="$root/build/windows/tests/velmora_gui_driver.exe"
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
# WM_CLOSE to the main window from a helper in the same virtual desktop, as
# the close button would send it; true when the program ended.
close_program() {
  [ -f "$closer" ] || return 1
  "$scripts/wine-run.sh" explorer /desktop=velmora,1280x800 "Z:${closer//\//\\}" close > /dev/null 2>&1 || true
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
sleep "${VELMORA_SCREENSHOT_DELAY:-20}"
if ! kill -0 "$program_pid" 2>/dev/null; then
  echo "run: Velmora ended before the screenshot (log: build/logs/velmora-run.log)" >&2
fi
import -display "$DISPLAY" -window root "$screenshot"
echo "run: screenshot saved as $screenshot; closing Velmora"
if close_program; then
  echo "run: Velmora closed and saved its tables"
else
  echo "run: Velmora did not close by itself; ending it" >&2
fi
