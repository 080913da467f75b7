#!/usr/bin/env bash
# The key compiler on the sample source demo/vt100.asc, in a temporary directory, and the
# table it made, byte by byte.
set -euo pipefail
build=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)
vrk=$(cd "$build" && pwd)/bin/vrk
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$here/vt100.asc" "$work/vt100.asc"

(cd "$work" && "$vrk" vt100)
echo
echo
echo "== vrk vt100: the source demo/vt100.asc (escape bytes shown as ^[)"
tr -d '\r' <"$work/vt100.asc" | cat -v
echo
echo "== the table VT100.BIN: entry count, name length, stored name, then the records"
echo "   (key code low byte first, text length, text)"
if command -v xxd >/dev/null 2>&1; then
  xxd "$work/VT100.BIN"
else
  od -A x -t x1z -v "$work/VT100.BIN"
fi
