#!/usr/bin/env bash
# Throughput of seqfilter against its peers on four inputs: a synthetic capture of about
# 100 MB (BENCH_MB), real ANSI art when a folder of it is at hand (BENCH_ART), a capture
# dense with clears, repeats and patterns of about 20 MB (BENCH_DENSE_MB) and one thick with
# AVATAR codes of every kind of about 20 MB (BENCH_AVATAR_MB). The peers: minfilter
# (bench/minfilter.c, the same work on a plain 80x25 screen: the yardstick), `ansifilter -T`,
# a sed stripper of CSI sequences, an 80x25 libvterm screen (bench/vterm_peer.cc) and `cat`
# into a file as the floor. BENCH_RUNS runs of seqfilter, minfilter, sed and cat,
# BENCH_PEER_RUNS of the two slow peers; medians and ratios. seqfilter and minfilter take
# turns run by run; their ratio, and whether their outputs are the same bytes, follow each
# table. Then the peak memory of seqfilter on 1 MB and on the full capture. Last, seqrender
# against ansilove (bench/seqrender.sh).
#
#   bench/run.sh BUILD [BASELINE_BUILD]
#
# With a second build directory, seqfilter of both builds is timed on each input, the two
# taking turns run by run, and the ratio of their medians printed.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
base=""
[ $# -ge 2 ] && base=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
mb=${BENCH_MB:-100}
dense_mb=${BENCH_DENSE_MB:-20}
avatar_mb=${BENCH_AVATAR_MB:-20}
runs=${BENCH_RUNS:-5}
peer_runs=${BENCH_PEER_RUNS:-3}
sf="$build/bin/seqfilter"
[ -x "$sf" ] || { echo "no $sf: build first" >&2; exit 1; }
if [ -n "$base" ]; then
  sf_base="$base/bin/seqfilter"
  [ -x "$sf_base" ] || { echo "no $sf_base: build the baseline first" >&2; exit 1; }
fi

# Everything runs in the C locale, as anyone stripping bytes would: in a UTF-8 locale sed
# decodes the input as multibyte text and is several times slower (hundreds on real art).
export LC_ALL=C

# What the peers need, from Debian's packages when missing.
missing=""
command -v ansifilter >/dev/null 2>&1 || missing="$missing ansifilter"
[ -f /usr/include/vterm.h ] || missing="$missing libvterm-dev"
[ -x /usr/bin/time ] || missing="$missing time"
if [ -n "$missing" ]; then
  sudo=""; [ "$(id -u)" = 0 ] || sudo=sudo
  echo "installing:$missing"
  # shellcheck disable=SC2086
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y $missing >/dev/null 2>&1 ||
    { $sudo apt-get update -y >/dev/null 2>&1 &&
      DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y $missing >/dev/null 2>&1; } ||
    echo "could not install:$missing; what is missing is left out"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
g++ -O2 -o "$work/gen" "$here/gen_capture.cc"
mf="$work/minfilter"
gcc -O2 -o "$mf" "$here/minfilter.c"
vterm=""
if [ -f /usr/include/vterm.h ] &&
  g++ -std=c++20 -O2 -o "$work/vterm_peer" "$here/vterm_peer.cc" -lvterm; then
  vterm="$work/vterm_peer"
else
  echo "the libvterm peer could not be built; it is left out"
fi
have_af=0
command -v ansifilter >/dev/null 2>&1 && have_af=1

"$work/gen" "$mb" >"$work/capture.ans"
"$work/gen" 1 >"$work/small.ans"
"$work/gen" "$dense_mb" dense >"$work/dense.ans"
"$work/gen" "$avatar_mb" avatar >"$work/avatar.ans"

# Real ANSI art (BENCH_ART, else the shared corpus): its files over and over to about 50 MB.
art=${BENCH_ART:-}
if [ -z "$art" ]; then
  for d in "$here/../../shared/corpus/ans" /work/shared/corpus/ans; do
    [ -d "$d" ] && { art=$(cd "$d" && pwd); break; }
  done
fi
if [ -n "$art" ] && ls "$art"/*.[aA][nN][sS] >/dev/null 2>&1; then
  cat "$art"/*.[aA][nN][sS] >"$work/art1.ans"
fi
if [ -s "$work/art1.ans" ]; then
  : >"$work/art.ans"
  while [ "$(stat -c %s "$work/art.ans")" -lt 50000000 ]; do cat "$work/art1.ans" >>"$work/art.ans"; done
fi

echo "$(date '+%Y-%m-%d %H:%M'): $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg) (1, 5, 15 min)"
echo "seqfilter: $sf"
[ -n "$base" ] && echo "baseline:  $sf_base"
echo "$runs runs of seqfilter, minfilter, sed and cat, $peer_runs of ansifilter and libvterm; medians"

# Seconds of one run of a command (given as a shell snippet), from inside $work.
time_one() {
  local t0 t1
  t0=$(date +%s.%N)
  (cd "$work" && eval "$1") >/dev/null 2>&1
  t1=$(date +%s.%N)
  awk -v a="$t0" -v b="$t1" 'BEGIN{printf "%.4f\n", b-a}'
}

median() { sort -g | awk '{a[NR]=$1} END{if (NR%2) print a[(NR+1)/2]; else printf "%.4f\n", (a[NR/2]+a[NR/2+1])/2}'; }

# One input: seqfilter, minfilter (and the baseline), in turns, the first of each round
# changing from run to run, then each other peer; a table of medians against seqfilter.
bench_input() {
  local in=$1 title=$2 bytes name i n
  bytes=$(stat -c %s "$work/$in")
  local -A cmd=(
    [seqfilter]="ULVERIN_DISPLAY=none '$sf' $in sf.txt"
    [baseline]="ULVERIN_DISPLAY=none '${sf_base:-}' $in base.txt"
    [minfilter]="'$mf' $in mf.txt"
    [sed]="sed -E 's/\\x1b\\[[0-9;]*[A-Za-z]//g' $in >sed.txt"
    [ansifilter]="ansifilter -T -i $in -o af.txt"
    [libvterm]="'$vterm' $in"
    [cat]="cat $in >cat.txt"
  )
  local peers=(sed)
  [ "$have_af" = 1 ] && peers+=(ansifilter)
  [ -n "$vterm" ] && peers+=(libvterm)
  peers+=(cat)

  echo
  awk -v t="$title" -v b="$bytes" -v l="$(cut -d' ' -f1-3 /proc/loadavg)" \
    'BEGIN{printf "%s, %.1f MiB (load %s)\n", t, b/1048576, l}'
  local turns=(seqfilter minfilter) j k
  [ -n "$base" ] && turns+=(baseline)
  for name in "${turns[@]}"; do : >"$work/times.$name"; done
  k=${#turns[@]}
  for ((i = 0; i < runs; i++)); do
    for ((j = 0; j < k; j++)); do
      name=${turns[$(((i + j) % k))]}
      time_one "${cmd[$name]}" >>"$work/times.$name"
    done
  done
  for name in "${peers[@]}"; do
    n=$runs
    case $name in ansifilter | libvterm) n=$peer_runs ;; esac
    for ((i = 0; i < n; i++)); do time_one "${cmd[$name]}"; done >"$work/times.$name"
  done

  local t_sf
  t_sf=$(median <"$work/times.seqfilter")
  printf '%-12s %10s %10s %14s\n' tool "median s" "MiB/s" "vs seqfilter"
  for name in seqfilter minfilter "${peers[@]}"; do
    awk -v n="$name" -v t="$(median <"$work/times.$name")" -v b="$bytes" -v s="$t_sf" \
      'BEGIN{printf "%-12s %10.3f %10.1f %13.2fx\n", n, t, b/1048576/t, t/s}'
  done
  # The ratio of the medians, and the median of the ratios of the runs taken in turns.
  local mf_same="the same output"
  cmp -s "$work/sf.txt" "$work/mf.txt" || mf_same="OUTPUTS DIFFER"
  awk -v s="$t_sf" -v m="$(median <"$work/times.minfilter")" -v p="$(paste "$work/times.seqfilter" \
    "$work/times.minfilter" | awk '{print $1/$2}' | median)" -v same="$mf_same" \
    'BEGIN{printf "seqfilter/minfilter: %.3f (pairs: %.3f), %s\n", s/m, p, same}'
  if [ -n "$base" ]; then
    local same="the same output" t_base
    cmp -s "$work/sf.txt" "$work/base.txt" || same="OUTPUTS DIFFER"
    t_base=$(median <"$work/times.baseline")
    awk -v n=baseline -v t="$t_base" -v b="$bytes" -v s="$t_sf" \
      'BEGIN{printf "%-12s %10.3f %10.1f %13.2fx\n", n, t, b/1048576/t, t/s}'
    awk -v t="$t_base" -v s="$t_sf" -v p="$(paste "$work/times.baseline" "$work/times.seqfilter" |
      awk '{print $1/$2}' | median)" -v same="$same" \
      'BEGIN{printf "baseline/seqfilter: %.3f (pairs: %.3f), %s\n", t/s, p, same}'
  fi
}

bench_input capture.ans "synthetic capture"
[ -s "$work/art.ans" ] && bench_input art.ans "real ANSI art ($art)"
bench_input dense.ans "dense capture (clears, repeats, patterns)"
bench_input avatar.ans "AVATAR capture (codes of every kind)"
# The cost of a transcript: seqfilter with ULVERIN_TRANSCRIPT against without, on the
# synthetic capture, the two taking turns run by run.
: >"$work/times.plain"
: >"$work/times.transcript"
for ((i = 0; i < runs; i++)); do
  time_one "ULVERIN_DISPLAY=none '$sf' capture.ans plain.txt" >>"$work/times.plain"
  time_one "ULVERIN_DISPLAY=none ULVERIN_TRANSCRIPT=t.txt '$sf' capture.ans tr.txt" \
    >>"$work/times.transcript"
done
echo
awk -v p="$(median <"$work/times.plain")" -v t="$(median <"$work/times.transcript")" \
  'BEGIN{printf "transcript on the synthetic capture: %.3f s with, %.3f s without; with/without %.3f\n", t, p, t/p}'

# One screen as a picture: drawn, then drawn and written as a PNG (25 and 50 rows).
if [ -x "$build/bin/picture_bench" ]; then
  echo "one screen as a picture (time a screen, 25 and 50 rows):"
  "$build/bin/picture_bench" 2>/dev/null | awk '/^BM_/{printf "  %-26s %s %s\n", $1, $2, $3}'
fi

echo "(vs seqfilter: how many times longer than seqfilter the tool takes;"
echo " seqfilter/minfilter above 1: seqfilter takes longer than the yardstick;"
echo " baseline/seqfilter above 1: the build is faster than the baseline)"

rss() {
  (cd "$work" && ULVERIN_DISPLAY=none /usr/bin/time -v "$sf" "$1" rss.txt 2>&1 >/dev/null) |
    awk -F: '/Maximum resident set size/{gsub(/ /, "", $2); print $2}'
}
if [ -x /usr/bin/time ]; then
  echo
  echo "seqfilter peak memory: $(rss small.ans) KiB on 1 MB, $(rss capture.ans) KiB on $mb MB"
fi
echo "load at the end: $(cut -d' ' -f1-3 /proc/loadavg)"

# seqrender beside ansilove: a folder of 10000 files, one file, the PNG's size.
"$here/seqrender.sh" "$build" || echo "the seqrender bench did not finish"
