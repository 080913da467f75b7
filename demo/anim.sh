#!/usr/bin/env bash
# An AVATAR animation at a modem's pace: the sequence filter plays anim.avt at 9600 baud
# (about three seconds) in the terminal, or headless without one, recording it as a GIF in
# the build directory's demo folder.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
out="$build/demo"
mkdir -p "$out"
rm -f "$out/anim.gif"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$here/anim.avt" "$work/"
chmod u+w "$work/anim.avt"
cd "$work"
echo
echo "ULVERIN_BAUD=9600 ULVERIN_RECORD=$out/anim.gif seqfilter anim.avt anim.txt"
if [ -t 1 ]; then
  ULVERIN_BAUD=9600 ULVERIN_RECORD="$out/anim.gif" "$build/bin/seqfilter" anim.avt anim.txt
else
  ULVERIN_BAUD=9600 ULVERIN_RECORD="$out/anim.gif" ULVERIN_SNAPSHOT="$work/screen.txt" \
    "$build/bin/seqfilter" anim.avt anim.txt
  cat screen.txt
fi
echo
if [ -s "$out/anim.gif" ]; then
  echo "The recording of it is $out/anim.gif"
else
  echo "No recording in $out/anim.gif: this build does not write ULVERIN_RECORD files yet"
fi
