#!/usr/bin/env bash
# Throughput of seqfilter on a synthetic capture of about 100 MB (BENCH_MB), against
# `ansifilter -T`, a sed stripper of CSI sequences and `cat` into a file as the floor;
# BENCH_RUNS runs of each, medians and ratios. Then the peak memory of seqfilter on 1 MB
# and on the full capture; then real ANSI art, when there is some.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
mb=${BENCH_MB:-100}
runs=${BENCH_RUNS:-5}
sf="$build/bin/seqfilter"
[ -x "$sf" ] || { echo "no $sf: build first" >&2; exit 1; }

if ! command -v ansifilter >/dev/null 2>&1; then
  sudo=""; [ "$(id -u)" = 0 ] || sudo=sudo
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y ansifilter >/dev/null 2>&1 ||
    { $sudo apt-get update -y >/dev/null 2>&1 &&
      DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y ansifilter >/dev/null 2>&1; } ||
    echo "ansifilter could not be installed; it is left out"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
g++ -O2 -o "$work/gen" "$here/gen_capture.cc"
"$work/gen" "$mb" >"$work/capture.ans"
"$work/gen" 1 >"$work/small.ans"
bytes=$(stat -c %s "$work/capture.ans")
echo "capture: $bytes bytes ($(awk -v b="$bytes" 'BEGIN{printf "%.1f", b/1048576}') MiB), $runs runs each"

# Seconds of one run of a command (given as a shell snippet), from inside $work.
time_one() {
  local t0 t1
  t0=$(date +%s.%N)
  (cd "$work" && eval "$1") >/dev/null 2>&1
  t1=$(date +%s.%N)
  awk -v a="$t0" -v b="$t1" 'BEGIN{printf "%.4f\n", b-a}'
}

median() { sort -g | awk '{a[NR]=$1} END{if (NR%2) print a[(NR+1)/2]; else printf "%.4f\n", (a[NR/2]+a[NR/2+1])/2}'; }

declare -A cmd=(
  [seqfilter]="ULVERIN_DISPLAY=none '$sf' capture.ans sf.txt"
  [ansifilter]="ansifilter -T -i capture.ans -o af.txt"
  [sed]="sed -E 's/\\x1b\\[[0-9;]*[A-Za-z]//g' capture.ans >sed.txt"
  [cat]="cat capture.ans >cat.txt"
)
order=(seqfilter sed ansifilter cat)
command -v ansifilter >/dev/null 2>&1 || order=(seqfilter sed cat)

declare -A med
for name in "${order[@]}"; do
  for ((i = 0; i < runs; i++)); do time_one "${cmd[$name]}"; done >"$work/times.$name"
  med[$name]=$(median <"$work/times.$name")
done

printf '\n%-12s %10s %10s %14s\n' tool "median s" "MiB/s" "vs seqfilter"
for name in "${order[@]}"; do
  awk -v n="$name" -v t="${med[$name]}" -v b="$bytes" -v s="${med[seqfilter]}" \
    'BEGIN{printf "%-12s %10.3f %10.1f %13.2fx\n", n, t, b/1048576/t, t/s}'
done
echo "(vs seqfilter: how many times longer than seqfilter the tool takes)"

rss() {
  (cd "$work" && ULVERIN_DISPLAY=none /usr/bin/time -v "$sf" "$1" rss.txt 2>&1 >/dev/null) |
    awk -F: '/Maximum resident set size/{gsub(/ /, "", $2); print $2}'
}
echo
echo "seqfilter peak memory: $(rss small.ans) KiB on 1 MB, $(rss capture.ans) KiB on $mb MB"

# Real ANSI art, when a folder of it is at hand (BENCH_ART, by default the shared corpus):
# its files over and over to about 50 MB, seqfilter against ansifilter.
art=${BENCH_ART:-$here/../../shared/corpus/ans}
ls "$art"/*.[aA][nN][sS] >/dev/null 2>&1 && cat "$art"/*.[aA][nN][sS] >"$work/art1.ans"
if [ -s "$work/art1.ans" ]; then
  : >"$work/art.ans"
  while [ "$(stat -c %s "$work/art.ans")" -lt 50000000 ]; do cat "$work/art1.ans" >>"$work/art.ans"; done
  abytes=$(stat -c %s "$work/art.ans")
  for ((i = 0; i < runs; i++)); do
    time_one "ULVERIN_DISPLAY=none '$sf' art.ans art.txt"
  done >"$work/times.art"
  t_sf=$(median <"$work/times.art")
  echo
  awk -v b="$abytes" -v t="$t_sf" \
    'BEGIN{printf "real ANSI art, %.1f MiB: seqfilter %.3f s, %.1f MiB/s\n", b/1048576, t, b/1048576/t}'
  if command -v ansifilter >/dev/null 2>&1; then
    t_af=$(time_one "ansifilter -T -i art.ans -o art_af.txt")
    awk -v b="$abytes" -v t="$t_af" -v s="$t_sf" \
      'BEGIN{printf "                           ansifilter %.3f s (one run), %.1f MiB/s, %.1fx seqfilter\n", t, b/1048576/t, t/s}'
  fi
fi
