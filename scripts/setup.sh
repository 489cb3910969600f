#!/usr/bin/env bash
# Installs what building, testing and running Velmora needs on Debian 12:
# the distribution's packages, the zlib source that minizip for Windows is
# compiled from, and the Japanese locale Wine needs for code page 932.
# Every step first checks whether its result is already there, so a second
# run changes nothing and takes about a second.
set -euo pipefail

# Root does it directly; anyone else goes through sudo.
as_root=()
if [ "$(id -u)" -ne 0 ]; then
  as_root=(sudo)
fi

packages=(
  # Windows build and running it
  g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine wine64 xvfb xauth imagemagick
  # Wine's own fonts (Marlett draws the caption buttons, Tahoma the dialogs)
  fonts-wine
  # The print test renders Wine's PostScript job to a picture
  ghostscript
  # Native build, tests, benchmarks and fuzzing (libFuzzer lives in libclang-rt; the fuzz
  # targets link with lld)
  cmake ninja-build g++ pkg-config python3 googletest libbenchmark-dev zlib1g-dev libminizip-dev
  clang libclang-rt-14-dev lld
  # The native body of the broker's crypto seam
  libssl-dev
  # The FTP stand-in of the settings-package list (tests/online/standin_server.py)
  python3-pyftpdlib
  # Japanese fonts and locale data
  fonts-ipafont locales
)

install_missing_packages() {
  local missing=() package
  for package in "${packages[@]}"; do
    if [ "$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null)" != "install ok installed" ]; then
      missing+=("$package")
    fi
  done
  if [ ${#missing[@]} -eq 0 ]; then
    return
  fi
  echo "setup: installing ${missing[*]}"
  # A fresh machine may have no package lists at all.
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}"
}

# minizip for Windows is compiled from contrib/minizip of Debian's zlib
# source. The machine's sources list only binary packages, so the source
# entry is derived from the existing one into a private apt state that
# leaves the system's lists untouched. The tarball is cached outside the
# tree, where cmake/Dependencies.cmake reads it.
zlib_cache="${HOME:?HOME must be set}/.cache/velmora"
zlib_tarball="$zlib_cache/zlib_1.2.13.dfsg.orig.tar.bz2"

fetch_zlib_source() {
  if [ -s "$zlib_tarball" ]; then
    return
  fi
  echo "setup: fetching the zlib source package for minizip"
  local sources=/etc/apt/sources.list.d/debian.sources
  if [ ! -r "$sources" ]; then
    echo "setup: $sources is missing; cannot derive the source package entry" >&2
    exit 1
  fi
  local work
  work="$(mktemp -d)"
  mkdir -p "$work/parts" "$work/lists/partial" "$work/download"
  # apt downloads as the unprivileged _apt user, which must reach the folders.
  chmod 755 "$work"
  if [ "$(id -u)" -eq 0 ] && id _apt >/dev/null 2>&1; then
    chown _apt "$work/download"
  fi
  sed 's/^Types: deb$/Types: deb-src/' "$sources" > "$work/parts/src.sources"
  local options=(
    -o "Dir::Etc::SourceList=/dev/null" -o "Dir::Etc::SourceParts=$work/parts"
    -o "Dir::State::Lists=$work/lists"
    # Keep the package caches private too, so nothing system-wide changes.
    -o "Dir::Cache::pkgcache=" -o "Dir::Cache::srcpkgcache="
  )
  apt-get "${options[@]}" -q update
  # zlib/bookworm: the security suite's newer source is listed but not served.
  (cd "$work/download" && apt-get "${options[@]}" -q source --download-only zlib/bookworm)
  mkdir -p "$zlib_cache"
  mv "$work/download/$(basename "$zlib_tarball")" "$zlib_tarball.part"
  mv "$zlib_tarball.part" "$zlib_tarball"
  rm -rf "$work"
}

# Wine takes its code page from the Unix locale, which must be generated:
# without it LANG=ja_JP.UTF-8 is ignored and GetACP() stays 1252.
generate_japanese_locale() {
  # (A here-string, not a pipe: grep -q stopping early must not fail the test.)
  if grep -qix 'ja_JP\.utf-\?8' <<< "$(locale -a 2>/dev/null)"; then
    return
  fi
  echo "setup: generating the ja_JP.UTF-8 locale"
  "${as_root[@]}" localedef -i ja_JP -f UTF-8 ja_JP.UTF-8
}

install_missing_packages
fetch_zlib_source
generate_japanese_locale
echo "setup: all prerequisites present"
