#!/usr/bin/env bash
# seqrender beside its peer, Debian's ansilove, in one run:
#   - a folder of the corpus's art copied to BENCH_SR_FILES files (10000):
#     `seqrender -j$(nproc) -q -o OUT DIR` against `xargs -P $(nproc)` running `ansilove -b 8`
#     on each file, in files a second: the median of BENCH_SR_REPEAT runs (3) of each, so
#     that a burst of other work in one run does not decide the figure;
#   - a single art of about 5 KB to PNG, BENCH_SR_RUNS runs (100) of each: the time a file;
#   - the size of that PNG from each, in 8-dot cells.
# What cannot be measured (seqrender failing, no ansilove) is said, and the rest printed:
# the script never fails the bench.
#
#   bench/seqrender.sh BUILD
set -uo pipefail
build=$(cd "${1:-build}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
files=${BENCH_SR_FILES:-10000}
runs=${BENCH_SR_RUNS:-100}
repeat=${BENCH_SR_REPEAT:-3}
cores=$(nproc)
sr="$build/bin/seqrender"
echo
echo "seqrender against ansilove: $cores cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
if [ ! -x "$sr" ]; then
  echo "  no $sr: build first"
  exit 0
fi
peer=""
command -v ansilove >/dev/null 2>&1 && peer=$(command -v ansilove)
[ -n "$peer" ] || echo "  ansilove is not installed (make deps installs it): seqrender alone"

corpus=${BENCH_CORPUS:-}
if [ -z "$corpus" ]; then
  for d in "$here/../../shared/corpus" /work/shared/corpus; do
    [ -d "$d/ans" ] && { corpus=$(cd "$d" && pwd); break; }
  done
fi
if [ -z "$corpus" ]; then
  echo "  no corpus of art found (BENCH_CORPUS): nothing to time"
  exit 0
fi
mapfile -t art < <(find "$corpus/ans" "$corpus/avt" -maxdepth 1 -type f 2>/dev/null | sort)
if [ "${#art[@]}" -eq 0 ]; then
  echo "  no art in $corpus: nothing to time"
  exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

now() { date +%s.%N; }
# Seconds between two times, and a rate.
secs() { awk -v a="$1" -v b="$2" 'BEGIN{printf "%.3f", b-a}'; }
# The median of the numbers given.
median() { printf '%s\n' "$@" | sort -n | awk '{v[NR]=$1} END{print NR%2 ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }

# The corpus copied into folders of its files until there are $files of them.
mkdir -p "$work/art"
n=0
d=0
while [ "$n" -lt "$files" ]; do
  mkdir "$work/art/$d"
  cp "${art[@]}" "$work/art/$d/"
  n=$((n + ${#art[@]}))
  d=$((d + 1))
done
find "$work/art" -type f | sort | tail -n $((n - files)) | xargs -r rm -f
cp -r "$work/art" "$work/peer"
total=$(find "$work/art" -type f | wc -l)
echo "  $total files: the ${#art[@]} files of $corpus/ans and avt, copied"

times=()
for ((i = 0; i < repeat; i++)); do
  rm -rf "$work/out"
  t0=$(now)
  "$sr" -j"$cores" -q -o "$work/out" "$work/art" 2>"$work/sr.err"
  status=$?
  t1=$(now)
  times+=("$(secs "$t0" "$t1")")
done
t_sr=$(median "${times[@]}")
made=$(find "$work/out" -name '*.png' -type f 2>/dev/null | wc -l)
printf '  %-44s %8.3f s %9.0f files/s  (exit %d, %d pictures; runs: %s s)\n' \
  "seqrender -j$cores -q -o OUT DIR" "$t_sr" "$(awk -v n="$total" -v t="$t_sr" 'BEGIN{print n/t}')" \
  "$status" "$made" "${times[*]}"
if [ "$made" -eq 0 ]; then
  echo "  seqrender rendered nothing: $(head -n 1 "$work/sr.err")"
fi
if [ -n "$peer" ]; then
  times=()
  for ((i = 0; i < repeat; i++)); do
    find "$work/peer" -name '*.png' -type f -delete
    t0=$(now)
    # shellcheck disable=SC2016  # expanded by the sh that xargs runs
    find "$work/peer" -type f -print0 |
      xargs -0 -P "$cores" -n 1 sh -c 'ansilove -b 8 "$0" -o "$0.png" >/dev/null 2>&1'
    t1=$(now)
    times+=("$(secs "$t0" "$t1")")
  done
  t_peer=$(median "${times[@]}")
  made_peer=$(find "$work/peer" -name '*.png' -type f | wc -l)
  printf '  %-44s %8.3f s %9.0f files/s  (%d pictures; runs: %s s)\n' \
    "xargs -P $cores -n 1 ansilove -b 8" "$t_peer" \
    "$(awk -v n="$total" -v t="$t_peer" 'BEGIN{print n/t}')" "$made_peer" "${times[*]}"
  [ "$made" -gt 0 ] &&
    awk -v a="$t_peer" -v b="$t_sr" 'BEGIN{printf "  seqrender: %.1f times the files a second of the peer\n", a/b}'
fi

# The art nearest to 5 KB.
one=$(for f in "${art[@]}"; do echo "$(($(stat -c %s "$f") - 5000)) $f"; done |
  awk '{d=$1<0?-$1:$1; print d, $2}' | sort -n | head -n 1 | cut -d' ' -f2-)
mkdir -p "$work/one"
cp "$one" "$work/one/art.ans"
echo "  one file to PNG: $(basename "$one"), $(stat -c %s "$one") bytes, $runs runs each"
t0=$(now)
for ((i = 0; i < runs; i++)); do "$sr" -q --dots 8 -o "$work/one" "$work/one/art.ans" 2>/dev/null; done
t1=$(now)
ok=0
"$sr" -q --dots 8 -o "$work/one" "$work/one/art.ans" 2>"$work/one.err" && ok=1
per_sr=$(awk -v a="$t0" -v b="$t1" -v n="$runs" 'BEGIN{printf "%.2f", (b-a)/n*1000}')
printf '  %-44s %8s ms a file%s\n' "seqrender --dots 8" "$per_sr" \
  "$([ "$ok" = 1 ] || echo " (it failed: $(head -n 1 "$work/one.err"))")"
if [ -n "$peer" ]; then
  t0=$(now)
  for ((i = 0; i < runs; i++)); do ansilove -b 8 "$work/one/art.ans" -o "$work/one/peer.png" >/dev/null 2>&1; done
  t1=$(now)
  per_peer=$(awk -v a="$t0" -v b="$t1" -v n="$runs" 'BEGIN{printf "%.2f", (b-a)/n*1000}')
  printf '  %-44s %8s ms a file\n' "ansilove -b 8" "$per_peer"
  [ "$ok" = 1 ] &&
    awk -v a="$per_sr" -v b="$per_peer" 'BEGIN{printf "  seqrender takes %.2f of the peer'"'"'s time\n", a/b}'
  if [ "$ok" = 1 ] && [ -f "$work/one/art.ans.png" ]; then
    echo "  the PNG in 8 dots: seqrender $(stat -c %s "$work/one/art.ans.png") bytes," \
      "ansilove $(stat -c %s "$work/one/peer.png") bytes"
  else
    echo "  the PNG in 8 dots: ansilove $(stat -c %s "$work/one/peer.png" 2>/dev/null || echo "?") bytes; seqrender wrote none"
  fi
fi
echo "  load at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
exit 0
