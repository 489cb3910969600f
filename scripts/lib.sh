# Shared by scripts/run.sh and scripts/test.sh, the GUI test and the start-up
# benchmark (sourced, not run).

velmora_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
velmora_logs="$velmora_root/build/logs"

# Configures and builds one preset, all of it or only the targets named;
# the compiler's output goes to build/logs/build-<preset>.log and is shown
# only when the build fails.
#   build_preset_logged <preset> [target...]
build_preset_logged() {
  local preset="$1" log="$velmora_logs/build-$1.log" started=$SECONDS
  shift
  local targets=()
  if [ $# -gt 0 ]; then
    targets=(--target "$@")
  fi
  mkdir -p "$velmora_logs"
  echo "$velmora_tag: building $preset${targets[*]:+ (${targets[*]:1})} (log: build/logs/build-$preset.log)"
  if (cd "$velmora_root" && cmake --preset "$preset" && cmake --build --preset "$preset" ${targets[@]+"${targets[@]}"}) > "$log" 2>&1; then
    echo "$velmora_tag: built $preset in $((SECONDS - started)) s"
    return 0
  fi
  tail -n 300 "$log"
  echo "$velmora_tag: building $preset FAILED"
  return 1
}

# Waits up to <seconds> for the programs of a Wine prefix to end, then ends
# what is left. Under load Wine now and then starts a prefix's desktop
# process twice, and the second never ends by itself; inside a network
# namespace with only the loopback the device services of a new prefix now
# and then never end either (the wineserver saves the registry as it goes).
# Nothing of a finished run may wait for them.
#   end_wine_programs <prefix> <seconds>
end_wine_programs() {
  if ! WINEPREFIX="$1" timeout "$2" wineserver -w 2>/dev/null; then
    echo "the programs of the Wine prefix $1 did not end by themselves; ending them" >&2
    WINEPREFIX="$1" wineserver -k 2>/dev/null || true
    WINEPREFIX="$1" timeout 30 wineserver -w 2>/dev/null || true
  fi
}

# The programs of a Wine prefix other than Wine's own services, one process
# id a line: a Wine process names itself by its Windows path.
#   wine_programs_of <prefix>
wine_programs_of() {
  local environ pid command
  for environ in $(grep -lzxF "WINEPREFIX=$1" /proc/[0-9]*/environ 2>/dev/null); do
    pid="${environ#/proc/}"
    pid="${pid%/environ}"
    command="$(tr '\0' ' ' < "/proc/$pid/cmdline" 2>/dev/null)" || continue
    case "$command" in
      'C:\windows\system32\services.exe '* | 'C:\windows\system32\winedevice.exe '* | \
      'C:\windows\system32\plugplay.exe '* | 'C:\windows\system32\svchost.exe '* | \
      'C:\windows\system32\rpcss.exe '* | 'C:\windows\system32\explorer.exe /desktop '*) ;;
      [A-Za-z]:\\*) echo "$pid" ;;
    esac
  done
}

# As end_wine_programs, for a prefix whose registry nobody reads again (a
# run's own, removed with it): once its programs have ended, the server and
# its services are ended at once rather than shut down one by one, which
# takes Wine a second or two every time.
#   end_private_wine_programs <prefix> <seconds>
end_private_wine_programs() {
  local deadline=$((SECONDS + $2))
  while [ -n "$(wine_programs_of "$1")" ]; do
    if [ "$SECONDS" -ge "$deadline" ]; then
      echo "the programs of the Wine prefix $1 did not end by themselves; ending them" >&2
      break
    fi
    sleep 0.1
  done
  WINEPREFIX="$1" wineserver -k 2>/dev/null || true
  WINEPREFIX="$1" timeout 30 wineserver -w 2>/dev/null || true
}

# Starts a private Xvfb and exports DISPLAY. Sets xvfb_pid for the caller,
# which ends it.
#
# The number is chosen here, not by Xvfb (-displayfd alone): Xvfb takes the
# first number whose abstract socket is free, and a suite inside a network
# namespace of its own (tests/online/run_with_standins.sh) sees none of the
# other servers' abstract sockets. It would take :0 again, replace the
# socket file /tmp/.X11-unix/X0 of the server already there and remove it
# when it ends, and the programs that connect through the file meanwhile
# (Wine's programs of another test) would land on the wrong server and lose
# it. A number is taken only when no server has its socket or lock file, and
# is claimed by an flock that the Xvfb itself holds for as long as it runs,
# so that two of these scripts never start on one number.
start_virtual_display() {
  local number ready_file tries
  mkdir -p "$velmora_logs"
  ready_file="$(mktemp)"
  for number in $(seq 40 139); do
    if [ -e "/tmp/.X11-unix/X$number" ] || [ -e "/tmp/.X$number-lock" ]; then
      continue
    fi
    : > "$ready_file"
    # The subshell takes the claim on fd 9 and becomes the Xvfb, which keeps
    # fd 9 (and the claim) open until it ends.
    ( flock -n 9 || exit 3
      exec Xvfb ":$number" -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3> "$ready_file" ) \
      9> "/tmp/.velmora-display-$number.claim" > "$velmora_logs/xvfb.log" 2>&1 &
    xvfb_pid=$!
    tries=0
    # -displayfd writes the number once the server accepts connections.
    while ! grep -q '^[0-9]' "$ready_file" 2>/dev/null; do
      tries=$((tries + 1))
      if [ "$tries" -gt 600 ] || ! kill -0 "$xvfb_pid" 2>/dev/null; then
        break
      fi
      sleep 0.1
    done
    if grep -q '^[0-9]' "$ready_file" 2>/dev/null; then
      rm -f "$ready_file"
      export DISPLAY=":$number"
      return 0
    fi
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=""
    if [ "$tries" -gt 600 ]; then
      break
    fi
  done
  rm -f "$ready_file"
  echo "$velmora_tag: Xvfb did not start (see build/logs/xvfb.log)" >&2
  return 1
}

stop_virtual_display() {
  if [ -n "${xvfb_pid:-}" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=""
  fi
}

# --- The GUI driver in a Wine prefix of its own ---------------------------------

# A path of this machine as the programs under Wine name it (Z:\...).
windows_path() {
  local path
  path="$(realpath -m "$1")"
  echo "Z:${path//\//\\}"
}

# Makes <prefix folder> the Wine prefix (VELMORA_WINEPREFIX) and starts a
# private virtual display; both end when the script exits, the prefix
# removed. Sets prefix. A new prefix is a copy of
# build/windows/wineprefix-template, which the first suite makes
# (VELMORA_WINEPREFIX_TEMPLATE chooses another).
start_private_wine() {
  export VELMORA_WINEPREFIX="$1"
  export VELMORA_WINEPREFIX_TEMPLATE="${VELMORA_WINEPREFIX_TEMPLATE:-$velmora_root/build/windows/wineprefix-template}"
  prefix="$("$velmora_root/scripts/wine-run.sh" --print-prefix)"
  trap end_private_wine EXIT
  start_virtual_display
  # The prefix is made here (a copy of the template, made first when
  # needed); what went wrong there is told, never a silent exit of the
  # calling script. Its Wine server starts with the first program.
  local log="$prefix.start.log" status=0
  "$velmora_root/scripts/wine-run.sh" --make-prefix > "$log" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    echo "$velmora_tag: the Wine prefix $prefix could not be made (exit status $status); its output:" >&2
    cat "$log" >&2
    return "$status"
  fi
}

# Writes the GUI driver's demo data folder of <stocks> and <years> as
# <folder>: a copy of the one this build of the driver wrote first, kept
# beside it (gui-demodata/), since writing it costs a Wine program each
# time. The copy's files are new, as written ones would be.
#   copy_demo_folder <driver.exe> <folder> <stocks> <years>
copy_demo_folder() {
  local driver="$1" folder="$2" stocks="$3" years="$4" cache
  cache="$(dirname "$driver")/gui-demodata"
  local made="$cache/$stocks-$years-$(stat -c %Y "$driver")"
  mkdir -p "$cache"
  (
    flock 9
    if [ ! -d "$made" ]; then
      rm -rf "$made.new" "$cache/$stocks-$years-"*
      "$velmora_root/scripts/wine-run.sh" "$driver" demodata "$(windows_path "$made.new")" "$stocks" "$years"
      mv "$made.new" "$made"
    fi
  ) 9> "$cache/$stocks-$years.lock"
  cp -r "$made" "$folder"
}

# The prefix, a copy, goes with the run (about 700 MB each): what a run
# leaves to look at is in its output folder.
end_private_wine() {
  WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
  WINEPREFIX="$prefix" timeout 30 wineserver -w 2>/dev/null || true
  stop_virtual_display
  rm -rf "$prefix" "$prefix.lock"
}

# Runs the driver with its arguments in a 1280x800 Wine virtual desktop,
# where windows get frames and captions as on Windows and screenshots see
# them; its output goes to <folder>/driver.log, the run is ended after
# <limit> seconds (0: never). Then waits up to <wait> seconds for its
# findings (<folder>/result.txt ending in PASS or FAIL) and turns its BMP
# screenshots into PNG files.
#   run_gui_driver <folder> <desktop name> <limit> <wait> <driver.exe> [arguments...]
run_gui_driver() {
  local folder="$1" desktop="$2" limit="$3" wait="$4" driver="$5"
  shift 5
  mkdir -p "$folder"
  timeout "$limit" "$velmora_root/scripts/wine-run.sh" explorer "/desktop=$desktop,1280x800" \
    "$(windows_path "$driver")" "$@" > "$folder/driver.log" 2>&1 || true
  # explorer returns when its desktop closes; the driver may still be
  # writing its findings for a moment.
  local tries=0
  while ! tail -n 1 "$folder/result.txt" 2>/dev/null | grep -qE '^(PASS|FAIL)$' && [ "$tries" -lt $((wait * 5)) ]; do
    sleep 0.2
    tries=$((tries + 1))
  done
  end_private_wine_programs "$prefix" 60
  # The driver writes its screenshots as PNG; a picture made by another
  # program (the print suite's rendered page) is converted here.
  local shot
  for shot in "$folder"/*.bmp; do
    [ -f "$shot" ] && convert "$shot" "${shot%.bmp}.png" && rm "$shot"
  done
  return 0
}
