#!/usr/bin/env bash
# The .deb that CPack makes of the installed tree: its dependencies come from dpkg-shlibdeps and
# lintian finds no error in it.
# Usage: deb_test.sh <build dir>
set -euo pipefail
BUILD=$(cd "${1:?build dir}" && pwd)
if ! command -v lintian >/dev/null; then
  echo "deb test skipped: lintian is not installed, so the package cannot be checked (./dev setup installs it)"
  exit 77
fi
command -v dpkg-shlibdeps >/dev/null || { echo "deb test skipped: dpkg-shlibdeps (dpkg-dev) is not installed"; exit 77; }

OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT
fail() { echo "DEB TEST FAILED: $*" >&2; exit 1; }

(cd "$BUILD" && cpack -G DEB -B "$OUT" >"$OUT/cpack.log" 2>&1) || { cat "$OUT/cpack.log" >&2; fail "cpack"; }
deb=$(ls "$OUT"/*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
[[ "$depends" == *libqt6widgets6* && "$depends" == *libc6* ]] || fail "Depends is '$depends'"
contents=$(dpkg-deb -c "$deb")
grep -q "\./usr/bin/talvora-assistant$" <<<"$contents" || fail "the program is not in the package"
grep -q "talvora-devserver" <<<"$contents" && fail "the stand-in service is in the package"

# Run as root, lintian wants to be told that this is fine.
lintian --allow-root --fail-on error --tag-display-limit 0 "$deb" | tee "$OUT/lintian.log" ||
  fail "lintian reports errors"
echo "$(basename "$deb") passes lintian"
