#!/usr/bin/env bash
# Runs the grid export benchmark and its peer in one go: our export under
# Wine (grid_export_benchmark.exe), then xlwt on the same grid, then the
# comparison. Usage: benchmarks/workbench/grid_export_benchmark.sh [FOLDER]
# (default: a fresh folder under build/; build first with tools/build).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${VELKARO_BUILD:-$root/build}
folder=${1:-$build/grid_export_benchmark}
mkdir -p "$folder"
folder=$(cd "$folder" && pwd)
"$build/wine-run" "$build/bin/grid_export_benchmark.exe" "Z:${folder//\//\\}"
# Debian's own python3, which has python3-xlwt.
/usr/bin/python3 "$root/benchmarks/workbench/xlwt_peer.py" "$folder"
