#!/usr/bin/env bash
# Runs a test program beside the local stand-ins of the servers:
#   tests/online/run_with_standins.sh [--wine[=<prefix name>]] program [arguments...]
# Starts standin_server.py on 127.0.0.1, exports the services' addresses
# (VELMORA_LANTRY_URL, VELMORA_PELLIDO_URL, VELMORA_PELLIDO2_URL,
# VELMORA_BROKER_URL, VELMORA_QUOTE_URL, VELMORA_FTPLIST_URL when the FTP stand-in runs,
# and VELMORA_REFERENCE_URL, the network diagnosis's public reference) and
# the stand-ins' folder (VELMORA_STANDIN_FOLDER),
# clears the proxy variables (Wine's pre-configured access may follow them),
# runs the program (under Wine through scripts/wine-run.sh with --wine) and
# stops the server by its process id. The exit code is the program's.
#
# Server and program run in a network namespace of their own with only the
# loopback up, so that an address that was not overridden fails instead of
# reaching out (VELMORA_STANDIN_ISOLATED=1 tells the tests). Where the
# system does not permit a namespace the run says so and goes on without
# one: the stand-ins still listen on 127.0.0.1 only, and the tests that
# need the isolation skip themselves.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"

if [ -z "${VELMORA_STANDIN_NAMESPACE:-}" ]; then
  for command in "unshare -n" "unshare -rn"; do
    if $command true 2> /dev/null; then
      export VELMORA_STANDIN_NAMESPACE=own
      exec $command bash "${BASH_SOURCE[0]}" "$@"
    fi
  done
  echo "run_with_standins: no network namespace permitted here; the stand-ins share the loopback (127.0.0.1 only)" >&2
  export VELMORA_STANDIN_NAMESPACE=shared
fi
if [ "$VELMORA_STANDIN_NAMESPACE" = own ]; then
  ip link set lo up
  export VELMORA_STANDIN_ISOLATED=1
else
  unset VELMORA_STANDIN_ISOLATED
fi

under_wine=""
prefix_name=wineprefix-online
case "${1:-}" in
  --wine) under_wine=1; shift ;;
  --wine=*) under_wine=1; prefix_name="${1#--wine=}"; shift ;;
esac

unset http_proxy https_proxy ftp_proxy all_proxy no_proxy HTTP_PROXY HTTPS_PROXY FTP_PROXY ALL_PROXY NO_PROXY

folder="$(mktemp -d "${TMPDIR:-/tmp}/velmora-standins.XXXXXX")"
/usr/bin/python3 "$here/standin_server.py" "$folder" &
server_pid=$!
stop_server() {
  kill "$server_pid" 2> /dev/null || true
  wait "$server_pid" 2> /dev/null || true
  rm -rf "$folder"
}
trap stop_server EXIT

tries=0
until [ -f "$folder/ports.txt" ]; do
  tries=$((tries + 1))
  if [ "$tries" -gt 200 ] || ! kill -0 "$server_pid" 2> /dev/null; then
    echo "run_with_standins: the stand-in server did not start" >&2
    exit 1
  fi
  sleep 0.05
done
while read -r service port; do
  variable="VELMORA_$(echo "$service" | tr a-z A-Z)_URL"
  export "$variable=http://127.0.0.1:$port"
done < "$folder/ports.txt"

status=0
if [ -n "$under_wine" ]; then
  # Wine makes a program's sockets in its wineserver, so the server must
  # live in this namespace too: the online tests get a prefix of their own
  # beside the build's (wineprefix-online, or the name given with --wine=),
  # one run at a time, and each run waits for its wineserver to end before
  # the next may start one.
  build="$(cd "$(dirname "$1")" && while [ "$PWD" != / ] && [ ! -f CMakeCache.txt ]; do cd ..; done; pwd)"
  export VELMORA_WINEPREFIX="$build/$prefix_name"
  export VELMORA_WINEPREFIX_TEMPLATE="${VELMORA_WINEPREFIX_TEMPLATE:-$build/wineprefix-template}"
  exec 8> "$VELMORA_WINEPREFIX.run-lock"
  flock 8
  export VELMORA_STANDIN_FOLDER="Z:${folder//\//\\}"
  "$root/scripts/wine-run.sh" "$@" || status=$?
  source "$root/scripts/lib.sh"
  end_wine_programs "$("$root/scripts/wine-run.sh" --print-prefix)" 60
else
  export VELMORA_STANDIN_FOLDER="$folder"
  "$@" || status=$?
fi
exit "$status"
