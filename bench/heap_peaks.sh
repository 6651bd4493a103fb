#!/usr/bin/env bash
# Peak heap memory of each file-bound operation, measured by heaptrack on the
# data bases that bench/whole_process.py makes (run that once first).
#
#     bench/heap_peaks.sh [build/kestrel] [/tmp/kestrel-whole]
set -euo pipefail
binary=$(realpath "${1:-build/kestrel}")
data=${2:-/tmp/kestrel-whole}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$data"
for run in "select:select.txt:OUT" "rotate:rotate.txt:TURN" "fragment:fragment.txt:FRAG" \
           "export:export.txt:out" "import:import.txt:BACK"; do
  IFS=: read -r name answers output <<<"$run"
  rm -f "$output".*
  heaptrack -o "$scratch/$name" "$binary" < "$answers" > /dev/null 2>&1
  peak=$(heaptrack_print "$scratch/$name".zst 2>/dev/null | sed -n 's/^peak heap memory consumption: //p')
  printf '%-9s %s\n' "$name" "$peak"
  rm -f "$output".*
done
