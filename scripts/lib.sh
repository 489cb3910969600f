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

# Starts a private Xvfb and exports DISPLAY; its output goes to the log
# file given (default build/logs/xvfb.log). Sets xvfb_pid and xvfb_log for
# the caller, which ends it.
#   start_virtual_display [log file]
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
  local number ready_file log="${1:-$velmora_logs/xvfb.log}" deadline
  mkdir -p "$velmora_logs" "$(dirname "$log")"
  xvfb_log="$log"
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
      9> "/tmp/.velmora-display-$number.claim" > "$log" 2>&1 &
    xvfb_pid=$!
    # -displayfd writes the number once the server accepts connections; a
    # server that ends first (the number taken meanwhile) makes way for the
    # next number. The bound is the clock's, not a count of passes, which a
    # loaded machine stretches.
    deadline=$((SECONDS + 120))
    while ! grep -q '^[0-9]' "$ready_file" 2>/dev/null && kill -0 "$xvfb_pid" 2>/dev/null &&
          [ "$SECONDS" -lt "$deadline" ]; do
      sleep 0.05
    done
    if grep -q '^[0-9]' "$ready_file" 2>/dev/null; then
      rm -f "$ready_file"
      export DISPLAY=":$number"
      return 0
    fi
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=""
    if [ "$SECONDS" -ge "$deadline" ]; then
      echo "$velmora_tag: Xvfb :$number accepted no connection within 120 s" >&2
      break
    fi
  done
  rm -f "$ready_file"
  echo "$velmora_tag: Xvfb did not start (the last tried: Xvfb :$number -displayfd 3 -screen 0 1280x800x24 -nolisten tcp); its output ($log):" >&2
  report_log "$log" 20 "$log is empty: Xvfb ended without a word" >&2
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
# private virtual display (its output in <prefix folder>.xvfb.log); both end
# when the script exits, the prefix removed. Sets prefix. A new prefix is a
# copy of build/windows/wineprefix-template, which the first suite makes
# (VELMORA_WINEPREFIX_TEMPLATE chooses another). Every program of the
# prefix runs in its 1280x800 virtual desktop (see use_virtual_desktop).
start_private_wine() {
  export VELMORA_WINEPREFIX="$1"
  export VELMORA_WINEPREFIX_TEMPLATE="${VELMORA_WINEPREFIX_TEMPLATE:-$velmora_root/build/windows/wineprefix-template}"
  prefix="$("$velmora_root/scripts/wine-run.sh" --print-prefix)"
  trap end_private_wine EXIT
  start_virtual_display "$prefix.xvfb.log"
  # The prefix is made here (a copy of the template, made first when
  # needed); what went wrong there is told, never a silent exit of the
  # calling script. Its Wine server starts with the first program.
  local log="$prefix.start.log" status=0
  "$velmora_root/scripts/wine-run.sh" --make-prefix > "$log" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    echo "$velmora_tag: the Wine prefix $prefix could not be made (exit status $status); its output:" >&2
    report_log "$log" 40 "$log is empty: a fault of the harness; what was run: VELMORA_WINEPREFIX=$VELMORA_WINEPREFIX scripts/wine-run.sh --make-prefix" >&2
    return "$status"
  fi
  use_virtual_desktop "$prefix"
}

# Windows get frames and captions in a desktop of Wine's own, as on
# Windows, and screenshots see them. The prefix's default desktop is made
# a 1280x800 virtual desktop (what "explorer /desktop=..." gives), written
# into its registry file before its Wine server first reads it. Every
# program then runs as itself: its own exit status and output reach the
# caller, and its desktop starts when the program first asks for it and
# lives as long as the program. A desktop that explorer makes for a program
# it starts closes itself a second after its last user leaves: on a loaded
# machine that can come before the new program has joined it, and the
# desktop's close then ends that program before its first line.
#   use_virtual_desktop <prefix>
use_virtual_desktop() {
  if ! grep -qF '[Software\\Wine\\Explorer\\Desktops]' "$1/user.reg"; then
    printf '\n[Software\\\\Wine\\\\Explorer] 1765700000\n"Desktop"="Default"\n' >> "$1/user.reg"
    printf '\n[Software\\\\Wine\\\\Explorer\\\\Desktops] 1765700000\n"Default"="1280x800"\n' >> "$1/user.reg"
  fi
}

# The last lines of a log, indented, or the text given when it is empty.
#   report_log <file> <lines> <text when empty>
report_log() {
  if [ -s "$1" ]; then
    tail -n "$2" "$1" | sed 's/^/  | /'
  else
    echo "  $3"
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

# What runs a Windows program of the GUI tests (the harness's own test puts
# a stand-in here).
velmora_gui_runner="${velmora_gui_runner:-$velmora_root/scripts/wine-run.sh}"

# Runs the driver with its arguments in the prefix's virtual desktop (see
# start_private_wine); its output and Wine's go to <folder>/driver.log, its
# exit status and seconds to <folder>/driver.status. The driver bounds its
# own run to <limit> seconds counted from its own start
# (VELMORA_GUI_BOUND_SECONDS; 0: never) and then ends with findings that
# name what it waited for. Only a driver that cannot act at all any more
# is ended from here, two minutes after that. A run that did not end with
# exit status 0 leaves a picture of the display as the driver left it
# (<folder>/display-at-end.png). Then the programs the driver started are
# waited for, and the BMP screenshots of other programs turned into PNG
# files. Sets gui_driver_command, gui_driver_status, gui_driver_seconds.
#   run_gui_driver <folder> <limit> <driver.exe> [arguments...]
run_gui_driver() {
  local folder="$1" limit="$2" driver="$3" backstop=0 started=$SECONDS
  shift 3
  mkdir -p "$folder"
  rm -f "$folder/display-at-end.png"
  if [ "$limit" -gt 0 ]; then
    backstop=$((limit + 120))
  fi
  gui_driver_command="VELMORA_WINEPREFIX=${VELMORA_WINEPREFIX:-} DISPLAY=${DISPLAY:-} $velmora_gui_runner $driver $*"
  gui_driver_status=0
  # Wine's error channel stays on here: its lines land in driver.log,
  # which a failure shows.
  VELMORA_GUI_BOUND_SECONDS="$limit" VELMORA_WINEDEBUG="-all,err+all" VELMORA_OUTPUT_IN_FILES=1 \
    timeout -k 30 "$backstop" "$velmora_gui_runner" "$driver" "$@" \
    > "$folder/driver.log" 2>&1 || gui_driver_status=$?
  gui_driver_seconds=$((SECONDS - started))
  echo "$gui_driver_status $gui_driver_seconds" > "$folder/driver.status"
  if [ "$gui_driver_status" -ne 0 ] && [ -n "${DISPLAY:-}" ]; then
    timeout 30 import -display "$DISPLAY" -window root "$folder/display-at-end.png" 2>/dev/null || true
  fi
  end_private_wine_programs "$prefix" 60
  # The driver writes its screenshots as PNG; a picture made by another
  # program (the print suite's rendered page) is converted here.
  local shot
  for shot in "$folder"/*.bmp; do
    [ -f "$shot" ] && convert "$shot" "${shot%.bmp}.png" && rm "$shot"
  done
  return 0
}

# What the exit status of a run means.
#   describe_exit_status <status> <seconds> <limit>
describe_exit_status() {
  case "$1" in
    0) echo "0 after $2 s" ;;
    124) echo "124 after $2 s: the harness ended it, $(($3 + 120)) s after it was started, the driver's own bound of $3 s having ended nothing" ;;
    137) echo "137 after $2 s: killed (SIGKILL), by the harness when it did not end on SIGTERM or from outside" ;;
    1) echo "1 after $2 s (the findings say FAIL)" ;;
    *) if [ "$1" -gt 128 ]; then
         echo "$1 after $2 s: ended by signal $(($1 - 128)) ($(kill -l $(($1 - 128)) 2>/dev/null || echo '?'))"
       else
         echo "$1 after $2 s"
       fi ;;
  esac
}

# A failed run of the driver told on the test's own output, as ctest shows
# it: the command and its exit status, the last findings, the last step the
# suite reached and the wait it was in, the screenshot taken at the
# failure, the last lines of Wine's output and of the display's. A run that
# left nothing at all to read is named a fault of the harness.
#   report_gui_failure <folder> <limit>
report_gui_failure() {
  local folder="$1" limit="$2" result="$1/result.txt" status seconds line
  read -r status seconds 2>/dev/null < "$folder/driver.status" || { status='?'; seconds='?'; }
  echo "$velmora_tag: FAILED in $folder"
  echo "  command: $gui_driver_command"
  echo "  exit status: $(describe_exit_status "$status" "$seconds" "$limit")"
  if [ -s "$result" ]; then
    line="$(grep -E '^(ok    |FAILED) ' "$result" | grep -vF 'the suite ends on its bound' | tail -n 1)" || true
    echo "  last step reached: ${line:-(no step finished)}"
    line="$(grep -E '^note   (still waiting|waiting|.* ran out after)' "$result" | tail -n 1)" || true
    echo "  waiting for: ${line:-(no wait of the driver ran long or out)}"
    line="$(grep -oE 'screenshot at the failure: [^ )]+' "$result" | tail -n 1)" || true
    if [ -n "$line" ]; then
      echo "  screenshot at the failure: $folder/${line#screenshot at the failure: }"
    fi
    echo "  the last findings ($result):"
    tail -n 15 "$result" | sed 's/^/  | /'
  else
    echo "  no findings: $result was never written (the driver did not reach its first line)"
  fi
  if [ -f "$folder/display-at-end.png" ]; then
    echo "  the display as the driver left it: $folder/display-at-end.png"
  fi
  echo "  Wine's and the driver's output ($folder/driver.log):"
  if [ -s "$result" ]; then
    report_log "$folder/driver.log" 25 "(empty: nothing besides the findings)"
  else
    report_log "$folder/driver.log" 25 "the log is empty and there are no findings: a fault of the harness; what was run: $gui_driver_command"
  fi
  if [ -n "${xvfb_pid:-}" ] && kill -0 "$xvfb_pid" 2>/dev/null; then
    echo "  the display $DISPLAY (Xvfb, process $xvfb_pid) is running; its output (${xvfb_log:-?}):"
  else
    echo "  the display ${DISPLAY:-?} (Xvfb) is NOT running; its output (${xvfb_log:-?}):"
  fi
  report_log "${xvfb_log:-/nonexistent}" 10 "(empty)"
}
