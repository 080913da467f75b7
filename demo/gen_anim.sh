#!/usr/bin/env bash
# Writes anim.avt: an AVATAR animation of about three seconds at 9600 baud. A spinner turns
# while a bar grows a cell at a time (^V^H positioning, ^V^A colours) with its percentage,
# then seven colour bars grow side by side, each step one ^Y repeat.
# Usage: gen_anim.sh [FILE] (default: anim.avt beside this script).
set -euo pipefail
export LC_ALL=C
out=${1:-$(cd "$(dirname "$0")" && pwd)/anim.avt}
byte() { printf "\\$(printf %03o "$1")"; }
goto() { printf '\026\010'; byte "$1"; byte "$2"; }  # row, column, from 1
attr() { printf '\026\001'; byte "$1"; }
rep() { printf '\031'; byte "$1"; byte "$2"; }       # character, count
{
  printf '\014'
  goto 2 28; attr 0x1F; printf ' Ulverin AVATAR at 9600 baud '
  goto 4 10; attr 0x0B; rep 0xC4 62
  goto 8 10; rep 0xC4 62
  spin='|/-\'
  for i in $(seq 1 60); do
    goto 6 8; attr 0x0E; printf '%s' "${spin:$((i % 4)):1}"
    if [ "$i" -le 20 ]; then a=0x0C; elif [ "$i" -le 40 ]; then a=0x0E; else a=0x0A; fi
    goto 6 $((10 + i)); attr "$a"; byte 0xDB
    goto 6 73; attr 0x0F; printf '%3d%%' $((i * 100 / 60))
  done
  goto 6 8; attr 0x0A; byte 0xFB
  for w in $(seq 1 14); do
    for r in $(seq 0 6); do
      goto $((10 + r)) 12; attr $(((r + 1) * 16 + 15)); rep 0xB1 $((w * 4))
    done
  done
  goto 19 30; attr 0x0A; printf 'That took about 3 s.'
  goto 21 1; attr 0x07
} >"$out"
