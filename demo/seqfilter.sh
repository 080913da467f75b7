#!/usr/bin/env bash
# The sequence filter on the sample capture: the screen is drawn in the terminal (or, without
# one, printed from a snapshot), then the plain text that it wrote is shown.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$here/sample.cap" "$work/"
chmod u+w "$work/sample.cap"
cd "$work"
echo
echo "seqfilter sample.cap sample.txt"
if [ -t 1 ]; then
  "$build/bin/seqfilter" sample.cap sample.txt
else
  ULVERIN_SNAPSHOT="$work/screen.txt" "$build/bin/seqfilter" sample.cap sample.txt
  cat screen.txt
fi
echo
echo "--- the plain text it wrote to sample.txt (CP437, shown as UTF-8) ---"
tr -d '\r' <sample.txt | { iconv -f IBM437 -t UTF-8 2>/dev/null || tr -d '\200-\377'; }
echo
