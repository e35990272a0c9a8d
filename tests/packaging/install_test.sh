#!/usr/bin/env bash
# `cmake --install` into a throwaway prefix: the program, its menu entry, its icons and its
# AppStream metadata, each where the desktop looks for it and accepted by the validators.
# Usage: install_test.sh <build dir>
set -euo pipefail
BUILD=$(cd "${1:?build dir}" && pwd)
ID=com.talvora.Assistant
missing=()
for tool in desktop-file-validate appstreamcli identify; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
if ((${#missing[@]})); then
  echo "install test skipped: ${missing[*]} not installed (./dev setup installs them)"
  exit 77
fi

PREFIX=$(mktemp -d)
trap 'rm -rf "$PREFIX"' EXIT
fail() { echo "INSTALL TEST FAILED: $*" >&2; exit 1; }

cmake --install "$BUILD" --prefix "$PREFIX" >/dev/null

expected=(
  "bin/talvora-assistant"
  "share/applications/$ID.desktop"
  "share/metainfo/$ID.metainfo.xml"
  "share/icons/hicolor/scalable/apps/$ID.svg"
  "share/doc/talvora-assistant/copyright"
)
for size in 16 22 24 32 48 64 128 256; do
  expected+=("share/icons/hicolor/${size}x${size}/apps/$ID.png")
done
for file in "${expected[@]}"; do
  [[ -f "$PREFIX/$file" ]] || fail "$file is not installed"
done
# Nothing else under bin: the stand-in service and the tests stay out.
[[ "$(ls "$PREFIX/bin")" == "talvora-assistant" ]] || fail "bin holds: $(ls "$PREFIX/bin" | tr '\n' ' ')"

desktop-file-validate "$PREFIX/share/applications/$ID.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$PREFIX/share/metainfo/$ID.metainfo.xml" || fail "appstreamcli validate"

# Every PNG is the size its folder names, and the entry names the installed icon.
for size in 16 22 24 32 48 64 128 256; do
  got=$(identify -format '%wx%h' "$PREFIX/share/icons/hicolor/${size}x${size}/apps/$ID.png")
  [[ "$got" == "${size}x${size}" ]] || fail "the ${size}x${size} icon is $got"
done
grep -qx "Icon=$ID" "$PREFIX/share/applications/$ID.desktop" || fail "the entry names another icon"
grep -q "<launchable type=\"desktop-id\">$ID.desktop</launchable>" "$PREFIX/share/metainfo/$ID.metainfo.xml" ||
  fail "the metadata launches another entry"
version=$(env -u DISPLAY -u WAYLAND_DISPLAY "$PREFIX/bin/talvora-assistant" --version | awk '{print $2}')
grep -q "<release version=\"$version\"" "$PREFIX/share/metainfo/$ID.metainfo.xml" ||
  fail "the metadata has no release $version"
grep -q "<screenshot type=\"default\">" "$PREFIX/share/metainfo/$ID.metainfo.xml" || fail "no screenshot"
echo "installed tree passes"
