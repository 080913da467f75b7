#!/usr/bin/env bash
# libFuzzer's -timeout must be able to fire in the targets that run the virtual PC, whose
# timer tick runs meanwhile: a unit longer than the limit is reported as a timeout (exit
# status 70). libFuzzer counts the limit in whole seconds, so the smallest is 1.
#   seqfilter_fuzz: 32 MB of text and sequences, passed through in chunks of one byte.
#   vrk_fuzz: its input is cut at 5000 bytes and no unit takes near a second, so one unit
#   is made long by stopping the process for 2.5 seconds in the middle of the runs.
set -uo pipefail
build=${1:-build-fuzz}
work=$(mktemp -d "${TMPDIR:-/tmp}/fuzztimeout.XXXXXX")
trap 'rm -rf "$work"' EXIT
status=0

expect_timeout() {  # NAME RC LOG
  if [ "$2" -eq 70 ] && grep -q "ERROR: libFuzzer: timeout" "$3"; then
    echo "$1: a long unit is reported as a timeout"
  else
    echo "$1: no timeout reported (exit status $2)"
    tail -n 20 "$3"
    status=1
  fi
}

if [ -x "$build/bin/seqfilter_fuzz" ]; then
  # First byte 5: the first screen, chunks of one byte.
  { printf '\005'; yes $'\e[1;31mslow \e[0m\x16\x01\x1ftext\x19x\x05\r' | head -c 32000000; } >"$work/sf"
  "$build/bin/seqfilter_fuzz" -timeout=1 -artifact_prefix="$work/" "$work/sf" >"$work/sf.log" 2>&1
  expect_timeout seqfilter_fuzz $? "$work/sf.log"
fi

if [ -x "$build/bin/vrk_fuzz" ]; then
  yes $'ab\r' | head -c 5000 >"$work/vrk"
  "$build/bin/vrk_fuzz" -timeout=1 -runs=100000000 -artifact_prefix="$work/" "$work/vrk" \
    >"$work/vrk.log" 2>&1 &
  pid=$!
  # A stop can fall between units, or the alarm after it reach another thread; a few
  # tries.
  sleep 1
  for _ in 1 2 3 4 5 6; do
    kill -0 "$pid" 2>/dev/null || break
    kill -STOP "$pid"
    sleep 2.5
    kill -CONT "$pid"
    for _ in $(seq 20); do
      kill -0 "$pid" 2>/dev/null || break 2
      sleep 0.1
    done
  done
  kill -0 "$pid" 2>/dev/null && kill -KILL "$pid"
  wait "$pid"
  expect_timeout vrk_fuzz $? "$work/vrk.log"
fi
exit $status
