#!/usr/bin/env bash
# Gathers the Windows program into one folder with every DLL it loads that Windows does not
# have (Qt, its plugins, ICU, the mingw runtime), found from the binaries' own import lists,
# and zips it.
#   package.sh BUILD_DIR WINDOWS_PREFIX      -> BUILD_DIR/talvora-assistant-windows.zip
set -euo pipefail
build=$(cd "${1:?build dir}" && pwd)
prefix=${2:?windows prefix}
out=$build/talvora-assistant-windows
rm -rf "$out" "$out.zip" && mkdir -p "$out"

gcc_runtime=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")
search=("$prefix/bin" "$prefix/lib" "$gcc_runtime" /usr/x86_64-w64-mingw32/lib)

imports() { x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^\s*DLL Name: //p'; }
# Copies what a binary imports, and what those import, once each; names the system provides
# (KERNEL32.dll, USER32.dll, ...) are found nowhere here and stay out.
declare -A copied=()
gather() {
  local dll found dir
  for dll in $(imports "$1"); do
    [[ -n ${copied[${dll,,}]:-} ]] && continue
    copied[${dll,,}]=1
    found=""
    for dir in "${search[@]}"; do
      [[ -f $dir/$dll ]] && { found=$dir/$dll; break; }
    done
    [[ -n $found ]] || continue
    cp "$found" "$out/"
    gather "$found"
  done
}

cp "$build/bin/talvora-assistant.exe" "$out/"
# Qt loads these by name: the window system, the native style, TLS, image formats for icons.
for plugin in platforms/qwindows.dll styles/qwindowsvistastyle.dll tls/qschannelbackend.dll \
              imageformats/qico.dll; do
  if [[ -f $prefix/plugins/$plugin ]]; then
    mkdir -p "$out/$(dirname "$plugin")"
    cp "$prefix/plugins/$plugin" "$out/$plugin"
    gather "$prefix/plugins/$plugin"
  fi
done
gather "$out/talvora-assistant.exe"
# ICU loads its data by name, not through an import of the program's.
cp "$prefix"/lib/icudt*.dll "$prefix"/bin/icudt*.dll "$out/" 2>/dev/null || true
# The program keeps its symbol table, which names the frames of its stack traces.
x86_64-w64-mingw32-strip --strip-unneeded "$out"/*.dll "$out"/*/*.dll 2>/dev/null || true

(cd "$build" && zip -qr9 "$(basename "$out").zip" "$(basename "$out")")
echo "$out.zip"
