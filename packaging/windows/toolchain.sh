#!/usr/bin/env bash
# Builds the Windows libraries the assistant needs (zlib, nghttp2, ICU, Qt base) with mingw-w64 from
# Debian's source packages, once, into a cache outside the work tree. Each library lands in a
# folder keyed by its version and options, so a change to either rebuilds just that library.
#   packaging/windows/toolchain.sh          build what is missing, print the prefix
#   packaging/windows/toolchain.sh --cached print the prefix when all is built, else fail
#   TALVORA_WINDOWS_CACHE=dir               where the cache lives (default ~/.cache/talvora-windows)
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
CACHE=${TALVORA_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/talvora-windows}
JOBS=${JOBS:-$(nproc)}
MINGW=x86_64-w64-mingw32
TOOLCHAIN=$ROOT/cmake/toolchains/mingw-w64.cmake

ZLIB_VERSION=1.2.13
NGHTTP2_VERSION=1.52.0
ICU_VERSION=72.1
QT_VERSION=6.4.2

QT_FEATURES=(
  -DFEATURE_sql=OFF -DFEATURE_opengl=OFF -DFEATURE_dbus=OFF -DFEATURE_printsupport=OFF
  -DFEATURE_vulkan=OFF -DFEATURE_tabletevent=OFF -DFEATURE_direct2d=OFF -DFEATURE_directwrite3=OFF
  -DFEATURE_dynamicgl=OFF
  -DFEATURE_openssl=OFF
  -DFEATURE_freetype=OFF -DFEATURE_fontconfig=OFF -DFEATURE_icu=OFF -DFEATURE_xml=OFF
  -DFEATURE_schannel=ON -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF
  -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF
  -DFEATURE_system_doubleconversion=OFF
)
ICU_OPTIONS=(--enable-shared --disable-static --disable-tests --disable-samples --disable-extras
  --disable-tools --disable-layoutex --with-data-packaging=library)

log() { printf '==> %s\n' "$*" >&2; }
# step LOG COMMAND...: one command of a library's build, its output added to LOG; on failure the
# end of LOG is shown and the build stops.
step() {
  local out=$1
  shift
  "$@" >>"$out" 2>&1 || { tail -20 "$out"; exit 1; }
}
key() { printf '%s' "$*" | sha256sum | cut -c1-12; }

ZLIB_PREFIX=$CACHE/zlib-$ZLIB_VERSION-$(key "$ZLIB_VERSION static")
NGHTTP2_PREFIX=$CACHE/nghttp2-$NGHTTP2_VERSION-$(key "$NGHTTP2_VERSION static lib-only")
ICU_PREFIX=$CACHE/icu-$ICU_VERSION-$(key "$ICU_VERSION ${ICU_OPTIONS[*]}")
# Our own fixes on top of Debian's, applied once to the unpacked source.
QT_PATCHES=("$HERE"/patches/qt6-base/*.patch)
QT_PREFIX=$CACHE/qt-$QT_VERSION-$(key "$QT_VERSION ${QT_FEATURES[*]} $(cat "${QT_PATCHES[@]}")")
PREFIX=$CACHE/prefix-$(key "$ZLIB_PREFIX $NGHTTP2_PREFIX $ICU_PREFIX $QT_PREFIX")

packages() {
  local wanted=(g++-mingw-w64-x86-64-posix wine64 dpkg-dev cmake ninja-build python3 xz-utils
    qt6-base-dev qt6-base-dev-tools qcoro-qt6-dev nlohmann-json3-dev xvfb zip patch)
  local missing=()
  for p in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  local sudo=""
  [[ $(id -u) -eq 0 ]] || sudo="sudo"
  # Source packages come from the same archive as the binaries.
  if ! grep -rqs '^Types:.*deb-src\|^deb-src' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    log "adding the archive's source packages to apt"
    $sudo tee /etc/apt/sources.list.d/talvora-deb-src.sources >/dev/null <<'EOF'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
    missing+=(.update)
  fi
  if ((${#missing[@]})); then
    log "installing: ${missing[*]}"
    $sudo apt-get update -qq
    local real=("${missing[@]/.update/}")
    real=($(printf '%s\n' "${real[@]}" | grep -v '^$' || true))
    ((${#real[@]})) && DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${real[@]}"
  fi
  return 0
}

# Unpacks a Debian source package (with Debian's patches) into $CACHE/src and prints its folder.
source_of() {
  local name=$1 dir=$CACHE/src/$1
  if [[ ! -f $dir/.unpacked ]]; then
    rm -rf "$dir" && mkdir -p "$dir"
    (cd "$dir" && apt-get source -qq "$name" >/dev/null 2>&1) || { log "apt-get source $name failed"; exit 1; }
    touch "$dir/.unpacked"
  fi
  find "$dir" -mindepth 1 -maxdepth 1 -type d | head -1
}

# Applies our patches of a source package (patches/<package>/*.patch), each once. A source that
# carries a patch we no longer have is unpacked afresh first.
apply_patches() {
  local package=$1 src applied name p
  src=$(source_of "$package")
  applied=$src/.talvora-patches
  touch "$applied"
  while read -r name; do
    if [[ -n $name && ! -f $HERE/patches/$package/$name ]]; then
      log "$name is gone: unpacking $package again"
      rm -rf "$CACHE/src/$package"
      apply_patches "$package"
      return
    fi
  done <"$applied"
  for p in "$HERE/patches/$package"/*.patch; do
    name=$(basename "$p")
    grep -qxF "$name" "$applied" && continue
    log "patching the source: $name"
    patch -s -p1 -d "$src" <"$p" || { log "$name does not apply"; exit 1; }
    echo "$name" >>"$applied"
  done
}

build_zlib() {
  [[ -f $ZLIB_PREFIX/.done ]] && return
  log "zlib $ZLIB_VERSION for Windows"
  local src work=$CACHE/work/zlib
  src=$(source_of zlib)
  rm -rf "$work" "$work.log" && mkdir -p "$work"
  # Static only: Debian's source leaves out the Windows resource file the DLL needs.
  step "$work.log" cmake -S "$src" -B "$work" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" \
    -DCMAKE_BUILD_TYPE=Release
  step "$work.log" cmake --build "$work" --target zlibstatic -j "$JOBS"
  mkdir -p "$ZLIB_PREFIX/include" "$ZLIB_PREFIX/lib"
  cp "$src/zlib.h" "$work/zconf.h" "$ZLIB_PREFIX/include/"
  cp "$work/libzlibstatic.a" "$ZLIB_PREFIX/lib/libz.a"
  touch "$ZLIB_PREFIX/.done"
}

build_nghttp2() {
  [[ -f $NGHTTP2_PREFIX/.done ]] && return
  log "nghttp2 $NGHTTP2_VERSION for Windows (the library only)"
  local src work=$CACHE/work/nghttp2
  src=$(source_of nghttp2)
  rm -rf "$work" "$work.log" && mkdir -p "$work"
  # mingw has both clocks, and with both found the source asks for a helper it only defines
  # without clock_gettime: Windows' own tick count is taken.
  step "$work.log" cmake -S "$src" -B "$work" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$NGHTTP2_PREFIX" -DENABLE_LIB_ONLY=ON \
    -DENABLE_STATIC_LIB=ON -DENABLE_SHARED_LIB=OFF -DENABLE_DOC=OFF -DHAVE_CLOCK_GETTIME=OFF
  step "$work.log" cmake --build "$work" -j "$JOBS"
  step "$work.log" cmake --install "$work"
  touch "$NGHTTP2_PREFIX/.done"
}

build_icu() {
  [[ -f $ICU_PREFIX/.done ]] && return
  log "ICU $ICU_VERSION for Windows (a host build first, for its data tools)"
  local src host=$CACHE/work/icu-host cross=$CACHE/work/icu-cross
  src=$(source_of icu)/source
  rm -rf "$host" "$cross" && mkdir -p "$host" "$cross"
  (cd "$host" && "$src/configure" --disable-tests --disable-samples >/dev/null && make -j "$JOBS" >/dev/null)
  (cd "$cross" && "$src/configure" --host=$MINGW --with-cross-build="$host" --prefix="$ICU_PREFIX" \
    CC=$MINGW-gcc-posix CXX=$MINGW-g++-posix "${ICU_OPTIONS[@]}" >/dev/null &&
    make -j "$JOBS" >/dev/null && make install >/dev/null)
  touch "$ICU_PREFIX/.done"
}

build_qt() {
  [[ -f $QT_PREFIX/.done ]] && return
  log "Qt base $QT_VERSION for Windows (the longest step: about 40 minutes on 2 cores)"
  local src work=$CACHE/work/qtbase
  apply_patches qt6-base
  src=$(source_of qt6-base)
  # Kept between runs: a changed option rebuilds only what it touches.
  mkdir -p "$work"
  cmake -S "$src" -B "$work" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$QT_PREFIX" -DBUILD_SHARED_LIBS=ON \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    "${QT_FEATURES[@]}" >"$work.configure.log" 2>&1 || { tail -40 "$work.configure.log"; exit 1; }
  cmake --build "$work" -j "$JOBS" >"$work.build.log" 2>&1 || { tail -40 "$work.build.log"; exit 1; }
  cmake --install "$work" >/dev/null
  touch "$QT_PREFIX/.done"
}

# One prefix the project's build points at: the libraries above, plus the header-only pieces
# (QCoro's coroutine types, nlohmann's JSON) from Debian's packages.
assemble() {
  [[ -f $PREFIX/.done ]] && return
  rm -rf "$PREFIX" && mkdir -p "$PREFIX/include"
  for p in "$ZLIB_PREFIX" "$NGHTTP2_PREFIX" "$ICU_PREFIX" "$QT_PREFIX"; do
    cp -a "$p"/. "$PREFIX"/
  done
  cp -a /usr/include/qcoro6 "$PREFIX/include/"
  cp -a /usr/include/nlohmann "$PREFIX/include/"
  rm -f "$PREFIX/.done" && touch "$PREFIX/.done"
}

# --cached: print the prefix only when everything is built already; build nothing.
if [[ ${1:-} == --cached ]]; then
  [[ -f $PREFIX/.done ]] && { echo "$PREFIX"; exit 0; }
  exit 1
fi

packages
mkdir -p "$CACHE"
build_zlib
build_nghttp2
build_icu
build_qt
assemble
# Only the prefix on stdout, for the caller.
echo "$PREFIX"
