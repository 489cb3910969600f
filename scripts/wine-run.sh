#!/usr/bin/env bash
# Runs a Windows program under Wine in the project's own prefix:
#   scripts/wine-run.sh program.exe [arguments...]
#   scripts/wine-run.sh --print-prefix [program.exe]   (only names the prefix)
#   scripts/wine-run.sh --make-prefix [program.exe]    (only makes it ready)
# ctest calls it for every test of the windows preset (it is the toolchain's
# CMAKE_CROSSCOMPILING_EMULATOR), from any directory and in parallel; the
# exit code is the program's.
#
# The prefix lives in the build folder, beside the program: the build folder
# is found by walking up from the program to its CMakeCache.txt, and the
# prefix is <build folder>/wineprefix. Environment:
#   VELMORA_WINEPREFIX   use this prefix instead (for a program that is not in
#                        a build folder, or a prefix of its own)
#   VELMORA_WINE_LOCALE  ja_JP.UTF-8 (default: code page 932, Japanese UI), or
#                        another locale such as C (code page 1252); any other
#                        locale gets a prefix of its own, "<prefix>-<locale>"
#   VELMORA_WINEPREFIX_TEMPLATE  a prefix that is not there yet is made as a
#                        copy of this one (itself made first when needed)
#   VELMORA_WINEDEBUG    Wine's diagnostics (WINEDEBUG; default -all, none)
#   VELMORA_BACKUP_ROOT  where the program's dated backups go (a Windows path);
#                        unset, a temporary folder removed after the run: in a
#                        fresh prefix the documents folder is the Linux home,
#                        which no run of the scripts may write into
set -euo pipefail

print_prefix_only=""
make_prefix_only=""
case "${1:-}" in
  --print-prefix) print_prefix_only=1; shift ;;
  --make-prefix) make_prefix_only=1; shift ;;
esac
if [ $# -eq 0 ] && { [ -z "$print_prefix_only$make_prefix_only" ] || [ -z "${VELMORA_WINEPREFIX:-}" ]; }; then
  echo "usage: $0 program.exe [arguments...]" >&2
  exit 2
fi

locale_name="${VELMORA_WINE_LOCALE:-ja_JP.UTF-8}"

# Folder holding CMakeCache.txt above the given path, if any.
find_build_folder() {
  local folder
  folder="$(cd "$(dirname "$1")" 2>/dev/null && pwd)" || return 1
  while [ "$folder" != / ]; do
    if [ -f "$folder/CMakeCache.txt" ]; then
      echo "$folder"
      return 0
    fi
    folder="$(dirname "$folder")"
  done
  return 1
}

if [ -n "${VELMORA_WINEPREFIX:-}" ]; then
  prefix="$VELMORA_WINEPREFIX"
elif build_folder="$(find_build_folder "$1")"; then
  prefix="$build_folder/wineprefix"
  # Every prefix of a build folder is a copy of one made once.
  export VELMORA_WINEPREFIX_TEMPLATE="${VELMORA_WINEPREFIX_TEMPLATE:-$build_folder/wineprefix-template}"
else
  echo "wine-run: $1 is not inside a build folder; set VELMORA_WINEPREFIX" >&2
  exit 2
fi
prefix_suffix=""
if [ "$locale_name" != ja_JP.UTF-8 ]; then
  prefix_suffix="-${locale_name//[^A-Za-z0-9_.-]/_}"
fi
prefix="$prefix$prefix_suffix"
if [ -n "$print_prefix_only" ]; then
  echo "$prefix"
  exit 0
fi

# Without the generated locale Wine silently ignores LANG and runs with
# code page 1252, which would make Japanese tests fail for the wrong reason.
if [ "$locale_name" != C ] && [ "$locale_name" != POSIX ]; then
  wanted="$(echo "$locale_name" | tr 'A-Z' 'a-z' | sed 's/utf-8$/utf8/')"
  generated="$(locale -a 2>/dev/null | tr 'A-Z' 'a-z' | sed 's/utf-8$/utf8/')"
  if ! grep -qxF "$wanted" <<< "$generated"; then
    echo "wine-run: the locale $locale_name is not generated; run scripts/setup.sh" >&2
    exit 2
  fi
fi

# libX11 looks for ~/.Xdefaults-<host> on every resource lookup as long as
# it has found no resources at all (no resource property on the display, no
# ~/.Xdefaults), as on a bare virtual display; Wine looks up its font
# settings whenever a font is selected, hundreds of times per paint. A file
# that sets nothing, named by XENVIRONMENT in place of the per-host file,
# is read once and changes no setting. The caller's XENVIRONMENT, or a
# per-host file of the user's, is left as it is.
if [ -z "${XENVIRONMENT:-}" ] && [ ! -e "${HOME:-}/.Xdefaults-$(uname -n)" ]; then
  export XENVIRONMENT="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/x-resources"
fi

export WINEPREFIX="$prefix"
export WINEARCH=win64
export WINEDEBUG="${VELMORA_WINEDEBUG:--all}"  # Wine's own diagnostics would drown test output
export WINEDLLOVERRIDES="mscoree,mshtml="  # no Mono or Gecko install prompt
export LANG="$locale_name"
export LC_ALL="$locale_name"               # LC_ALL from the caller would override LANG

# The prefix's settings, imported once. Fonts the program asks for by name
# map to the IPA fonts. The scripts' displays have no window manager: Wine
# would wait two seconds for one to take back every window that is hidden
# or destroyed (a progress window, a dialog, a test's main window), so its
# windows are its own ("Managed"="N"), as under any display without one.
# regedit reads .reg files as UTF-16 when they carry the byte-order mark.
#   import_prefix_settings <prefix>
import_prefix_settings() {
  local reg="$1/velmora-settings.reg"
  {
    printf '\xff\xfe'
    iconv -f UTF-8 -t UTF-16LE <<'EOF'
Windows Registry Editor Version 5.00

[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]
"MS Gothic"="IPAGothic"
"MS PGothic"="IPAPGothic"
"MS UI Gothic"="IPAPGothic"
"ＭＳ ゴシック"="IPAGothic"
"ＭＳ Ｐゴシック"="IPAPGothic"

[HKEY_CURRENT_USER\Software\Wine\X11 Driver]
"Managed"="N"
EOF
  } > "$reg"
  # A relative name: regedit would take a leading '/' for an option.
  (cd "$1" && WINEPREFIX="$1" wine regedit /S velmora-settings.reg)
}

# Wine 8 as Debian builds it looks for its own fonts (Marlett for the caption
# buttons, Tahoma for dialogs) beside its data folder instead of inside it;
# fonts in the prefix's Windows\Fonts folder are always found.
#   link_wine_fonts <prefix>
link_wine_fonts() {
  local font
  for font in /usr/share/wine/fonts/*; do
    if [ -f "$font" ]; then
      ln -sf "$font" "$1/drive_c/windows/Fonts/"
    fi
  done
}

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

# Waits for the new prefix's programs to end, so that creating the prefix
# cannot hang a test.
#   settle_prefix <prefix>
settle_prefix() {
  end_wine_programs "$1" 90
}

# A copy of a finished prefix: a few seconds where Wine's first boot of a
# new one costs tens of seconds of processor time.
#   copy_prefix <template> <new prefix>
copy_prefix() {
  cp -a "$1" "$2"
  rm -f "$2/.velmora-ready"
}

# Created once; the lock keeps parallel tests from building it together, and
# the marker written last tells a finished prefix from an interrupted one.
# With a template the new prefix is a copy of it (the template made first the
# same way).
#   ensure_prefix <prefix> <lock descriptor> [template]
ensure_prefix() {
  local target="$1" descriptor="$2" template="${3:-}"
  if [ -f "$target/.velmora-ready" ]; then
    return
  fi
  mkdir -p "$(dirname "$target")"
  eval "exec $descriptor> \"\$target.lock\""
  flock "$descriptor"
  if [ ! -f "$target/.velmora-ready" ]; then
    rm -rf "$target"
    if [ -n "$template" ]; then
      ensure_prefix "$template" $((descriptor - 1))
      copy_prefix "$template" "$target"
    else
      echo "wine-run: creating the Wine prefix $target ($locale_name)" >&2
      local log="$target.log"
      if ! { WINEPREFIX="$target" wineboot -i && settle_prefix "$target" && link_wine_fonts "$target" &&
             import_prefix_settings "$target" && settle_prefix "$target"; } > "$log" 2>&1; then
        echo "wine-run: creating the prefix failed; see $log" >&2
        exit 1
      fi
    fi
    touch "$target/.velmora-ready"
  fi
  eval "exec $descriptor>&-"
}

template=""
if [ -n "${VELMORA_WINEPREFIX_TEMPLATE:-}" ]; then
  template="$VELMORA_WINEPREFIX_TEMPLATE$prefix_suffix"
  [ "$template" != "$WINEPREFIX" ] || template=""
fi
ensure_prefix "$WINEPREFIX" 9 "$template"
if [ -n "$make_prefix_only" ]; then
  exit 0
fi

# GoogleTest on Windows takes "/path" for a relative name and puts its report
# below the current folder; the same file as a drive path lands where ctest
# asked. Wine maps the Unix root to drive Z:.
arguments=()
for argument in "$@"; do
  case "$argument" in
    --gtest_output=xml:/* | --gtest_output=json:/*)
      kind="${argument#--gtest_output=}"
      kind="${kind%%:*}"
      path="${argument#--gtest_output=$kind:}"
      argument="--gtest_output=$kind:Z:${path//\//\\}"
      ;;
  esac
  arguments+=("$argument")
done
scratch="$(mktemp -d "${TMPDIR:-/tmp}/velmora-wine.XXXXXX")"
if [ -z "${VELMORA_BACKUP_ROOT+set}" ]; then
  mkdir "$scratch/backups"
  export VELMORA_BACKUP_ROOT="Z:${scratch//\//\\}\\backups"
fi
# The program writes into files that are copied to this script's output as
# they grow. The first program of a prefix starts the Wine server and its
# services, which inherit the program's output and can outlive it by far (a
# desktop process started twice under load never ends); a caller reading a
# pipe to its end, as ctest and command substitutions do, would wait for
# them as long. The copies end with the program.
wine "${arguments[@]}" > "$scratch/out" 2> "$scratch/err" &
child=$!
tail -s 0.2 -n +1 --pid="$child" -f "$scratch/out" &
copy_out=$!
tail -s 0.2 -n +1 --pid="$child" -f "$scratch/err" >&2 &
copy_err=$!
trap 'kill "$child" 2>/dev/null' TERM INT HUP
status=0
wait "$child" || status=$?
# A signal ends the first wait early; the program is then waited for.
while kill -0 "$child" 2>/dev/null; do wait "$child" || status=$?; done
wait "$copy_out" "$copy_err" 2>/dev/null || true
# A program that failed says so on the test's output with its exit status;
# one that failed having written nothing at all (nor Wine about it) is
# named a fault of the harness, with what was run: Wine may not have
# started it. (A caller whose program writes its findings into files of
# its own sets VELMORA_OUTPUT_IN_FILES and tells the rest itself.)
if [ "$status" -ne 0 ]; then
  how="exit status $status"
  if [ "$status" -gt 128 ]; then
    how="$how (signal $((status - 128)), $(kill -l $((status - 128)) 2>/dev/null || echo '?'))"
  fi
  if [ ! -s "$scratch/out" ] && [ ! -s "$scratch/err" ] && [ -z "${VELMORA_OUTPUT_IN_FILES:-}" ]; then
    echo "wine-run: $* ended with $how and wrote nothing: a fault of the harness" \
         "(what ran: WINEPREFIX=$WINEPREFIX DISPLAY=${DISPLAY:-} wine $*)" >&2
  else
    echo "wine-run: $* ended with $how" >&2
  fi
fi
rm -rf "$scratch"
exit "$status"
