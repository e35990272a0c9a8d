#!/usr/bin/env bash
# Runs a Windows program of the build under wine64 with the DLLs it needs on its path.
#   wine-run.sh <windows prefix> program.exe [arguments]
# The Wine prefix is private (WINEPREFIX, default: a folder beside the toolchain prefix), made
# once and kept: its first start takes a while.
set -euo pipefail
prefix=$1
shift
export WINEPREFIX=${WINEPREFIX:-$(dirname "$prefix")/wine}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)

windows_path() { local p=${1//\//\\}; printf 'Z:%s' "$p"; }
gcc_runtime=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")
paths=("$prefix/bin" "$prefix/lib" "$gcc_runtime" /usr/x86_64-w64-mingw32/lib)
winepath=""
for p in "${paths[@]}"; do winepath+="$(windows_path "$p");"; done
export WINEPATH="$winepath${WINEPATH:-}"
# Qt's fatal messages on stderr, not in a message box nobody answers.
export QT_FORCE_STDERR_LOGGING=1
# Qt finds its plugins beside itself.
export QT_PLUGIN_PATH=${QT_PLUGIN_PATH:-$(windows_path "$prefix/plugins")}

exec "$wine" "$@"
