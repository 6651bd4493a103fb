#!/usr/bin/env bash
# The whole trim as a user meets it, beside GEOS: `kestrel < answers` trims
# the 200,000 walks of bench/trim_walks.cpp on the 1,000-vertex star, and
# geos_clip clips the same lines on the same star, as whole processes in
# alternating rounds; prints each round and the medians. With a second
# program, that one is timed in the same rounds too (an earlier build, say),
# and its output files and transcript must equal the first one's.
#
#   bench/trim_vs_geos.sh BENCH_BUILD_DIR KESTREL [ROUNDS [OTHER_KESTREL]]
set -euo pipefail
bench=$(cd "$1" && pwd)
kestrel=$(realpath "$2")
rounds=${3:-5}
other=${4:+$(realpath "$4")}
dir=$(mktemp -d /tmp/kestrel-trim-vs-geos.XXXXXX)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
"$bench/bench/trim_walks"
printf '3\nWALKS\nOUT\nSTAR\n8\n' > answers

elapsed() {  # command...: runs it, prints its seconds
  local start end
  start=$(date +%s.%N)
  "$@"
  end=$(date +%s.%N)
  echo "$end - $start" | bc
}
trim() {  # program output-directory
  mkdir -p "$2"
  (cd "$2" && rm -f OUT.NDX OUT.LSF OUT.NOD && ln -sf ../WALKS.* ../STAR.* ../answers . && "$1" < answers > transcript)
}
median() { sort -n | sed -n "$(( (rounds + 1) / 2 ))p"; }

trims=() clips=() others=()
for round in $(seq "$rounds"); do
  t=$(elapsed trim "$kestrel" trim)
  c=$(elapsed "$bench/bench/geos_clip" WALKS STAR clip.out)
  line="round $round: trim $t s, GEOS clip $c s"
  trims+=("$t") clips+=("$c")
  if [ -n "$other" ]; then
    o=$(elapsed trim "$other" other)
    for f in OUT.NDX OUT.LSF OUT.NOD transcript; do cmp -s "trim/$f" "other/$f" || { echo "$f differs" >&2; exit 1; }; done
    line="$line, other $o s"
    others+=("$o")
  fi
  echo "$line"
done
mt=$(printf '%s\n' "${trims[@]}" | median)
mc=$(printf '%s\n' "${clips[@]}" | median)
echo "medians of $rounds rounds: trim $mt s, GEOS clip $mc s, trim / GEOS clip $(echo "scale=3; $mt / $mc" | bc)"
if [ -n "$other" ]; then
  mo=$(printf '%s\n' "${others[@]}" | median)
  echo "other $mo s, other / trim $(echo "scale=1; $mo / $mt" | bc), output bytes and transcript the same"
fi
echo "output: $(stat -c %s trim/OUT.NDX) + $(stat -c %s trim/OUT.LSF) + $(stat -c %s trim/OUT.NOD) bytes"
