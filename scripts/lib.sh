# Shared by scripts/run.sh and scripts/test.sh (sourced, not run).

velmora_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
velmora_logs="$velmora_root/build/logs"

# Configures and builds one preset; the compiler's output goes to
# build/logs/build-<preset>.log and is shown only when the build fails.
build_preset_logged() {
  local preset="$1" log="$velmora_logs/build-$1.log" started=$SECONDS
  mkdir -p "$velmora_logs"
  echo "$velmora_tag: building $preset (log: build/logs/build-$preset.log)"
  if (cd "$velmora_root" && cmake --preset "$preset" && cmake --build --preset "$preset") > "$log" 2>&1; then
    echo "$velmora_tag: built $preset in $((SECONDS - started)) s"
    return 0
  fi
  tail -n 300 "$log"
  echo "$velmora_tag: building $preset FAILED"
  return 1
}

# Starts a private Xvfb on the first free display number (Xvfb picks it and
# reports it through -displayfd) and exports DISPLAY. Sets xvfb_pid for the
# caller, which ends it.
start_virtual_display() {
  local number_file tries=0
  number_file="$(mktemp)"
  mkdir -p "$velmora_logs"
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3> "$number_file" > "$velmora_logs/xvfb.log" 2>&1 &
  xvfb_pid=$!
  while ! grep -q '^[0-9]' "$number_file" 2>/dev/null; do
    tries=$((tries + 1))
    if [ "$tries" -gt 100 ] || ! kill -0 "$xvfb_pid" 2>/dev/null; then
      rm -f "$number_file"
      echo "$velmora_tag: Xvfb did not start (see build/logs/xvfb.log)" >&2
      return 1
    fi
    sleep 0.1
  done
  export DISPLAY=":$(head -n 1 "$number_file")"
  rm -f "$number_file"
}

stop_virtual_display() {
  if [ -n "${xvfb_pid:-}" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=""
  fi
}
