#!/usr/bin/env bash
# Pictures and a transcript: a PNG of the sample capture's screen, then the sequence filter
# on a capture taller than the screen (tall.ans, which ends with a SAUCE record), with the
# transcript of every row that left the screen and a PNG of the art. They are kept in the
# build directory's demo folder.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
out="$build/demo"
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$here/sample.cap" "$here/tall.ans" "$work/"
chmod u+w "$work/sample.cap" "$work/tall.ans"
cd "$work"
export ULVERIN_DISPLAY=none
echo
echo "ULVERIN_SNAPSHOT=$out/demo.png seqfilter sample.cap sample.txt"
ULVERIN_SNAPSHOT="$out/demo.png" "$build/bin/seqfilter" sample.cap sample.txt
echo "ULVERIN_TRANSCRIPT=$out/tall.txt ULVERIN_SNAPSHOT=$out/tall.png seqfilter tall.ans tall.txt"
ULVERIN_TRANSCRIPT="$out/tall.txt" ULVERIN_SNAPSHOT="$out/tall.png" \
  "$build/bin/seqfilter" tall.ans tall.txt
echo
echo "--- the first rows of the transcript ($out/tall.txt) ---"
head -n 8 "$out/tall.txt"
echo
echo "The pictures and the transcript are in $out:"
echo "  demo.png  the screen of the sample capture"
echo "  tall.png  the screen of tall.ans as its art left it (its SAUCE record not drawn)"
echo "  tall.txt  every row of tall.ans that left the screen, then the final screen"
