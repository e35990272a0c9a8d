#!/usr/bin/env bash
# Renders the PNG sizes of the hicolor theme from the SVG icon; run after changing the SVG and
# commit the result (the build does not need rsvg-convert).
set -euo pipefail
cd "$(dirname "$0")/icons"
for size in 16 22 24 32 48 64 128 256; do
  mkdir -p "${size}x${size}"
  rsvg-convert -w "$size" -h "$size" com.talvora.Assistant.svg -o "${size}x${size}/com.talvora.Assistant.png"
done
