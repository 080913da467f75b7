#!/usr/bin/env bash
# Writes tall.ans: sixty numbered rows of colour, taller than the screen, ending with a SAUCE
# record (an end-of-file byte, one comment line, the 128-byte record) that asks for iCE colours
# and 9-dot cells. Usage: gen_tall.sh [FILE] (default: tall.ans beside this script).
set -euo pipefail
export LC_ALL=C
out=${1:-$(cd "$(dirname "$0")" && pwd)/tall.ans}
# A field of n bytes: the text, padded with blanks.
pad() { printf '%-*.*s' "$2" "$2" "$1"; }
{
  for i in $(seq 1 60); do
    fg=$((31 + i % 7))
    bg=$((40 + (i / 7) % 8))
    printf '\033[0;1;%d;%dm Row %02d \033[0;%dm ' "$fg" "$bg" "$i" "$fg"
    for _ in $(seq 1 $((i % 40 + 1))); do printf '\333'; done
    printf '\033[0m\r\n'
  done
} >"$out.tmp"
size=$(stat -c %s "$out.tmp")
le32() { printf "\\$(printf %03o $(($1 & 255)))\\$(printf %03o $((($1 >> 8) & 255)))\\$(printf %03o $((($1 >> 16) & 255)))\\$(printf %03o $((($1 >> 24) & 255)))"; }
{
  cat "$out.tmp"
  printf '\032'
  printf 'COMNT'
  pad "A capture taller than the screen, for the transcript." 64
  printf 'SAUCE00'
  pad "Sixty numbered rows" 35
  pad "Ulverin demo" 20
  pad "" 20
  printf '20261220'
  le32 "$size"
  printf '\001\001'                   # character data, an ANSI file
  printf '\120\000\074\000\000\000\000\000' # 80 columns, 60 rows
  printf '\001\005'                   # one comment line; iCE colours, 9 dots
  head -c 22 /dev/zero
} >"$out"
rm -f "$out.tmp"
