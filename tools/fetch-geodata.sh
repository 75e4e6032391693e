#!/usr/bin/env bash
# Fetches the public-domain Natural Earth country outlines (the npm package
# world-atlas) into a cache outside the repository and prints the path of
# the 1:50m countries file.
set -euo pipefail
cache="${BRIMHOLT_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/brimholt}"
file="$cache/node_modules/world-atlas/countries-50m.json"
if [ ! -f "$file" ]; then
    mkdir -p "$cache"
    (cd "$cache" && npm install --no-audit --no-fund --silent world-atlas@2.0.2 >&2)
fi
echo "$file"
