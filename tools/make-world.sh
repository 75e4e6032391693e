#!/usr/bin/env bash
# Regenerates the shipped world: the four map pictures, MapData.txt,
# LabelData.txt and StartingUnitsData in resources/, from territories.txt and
# the Natural Earth countries.
#   tools/make-world.sh [--debug FOLDER]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
countries="$("$root/tools/fetch-geodata.sh")"
cmake -S "$root" -B "$root/build-tools" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DBRIMHOLT_TESTS=OFF -DBRIMHOLT_TOOLS=ON >/dev/null
if ! log=$(cmake --build "$root/build-tools" --target mapmaker 2>&1); then echo "$log"; exit 1; fi
QT_QPA_PLATFORM=offscreen "$root/build-tools/bin/mapmaker" \
    "$root/tools/territories.txt" "$countries" "$root/resources" "$@"
