#!/usr/bin/env bash
# Runs every libFuzzer target of a fuzz build for the given number of seconds each, with
# long inputs from the start (faults in long stretches of text need them); then checks that
# a unit over libFuzzer's -timeout is reported (timeouts.sh).
set -euo pipefail
build=${1:-build-fuzz}
seconds=${2:-60}
shopt -s nullglob
status=0
for f in "$build"/bin/*_fuzz; do
  name=$(basename "$f")
  corpus="$build/corpus-$name"
  mkdir -p "$corpus"
  echo "fuzzing $name for ${seconds}s"
  if ! "$f" -max_total_time="$seconds" -max_len=5000 -len_control=0 -print_final_stats=1 "$corpus" \
      >"$build/$name.log" 2>&1; then
    tail -n 40 "$build/$name.log"
    status=1
  else
    tail -n 3 "$build/$name.log"
  fi
done
"$(dirname "$0")/timeouts.sh" "$build" || status=1
exit $status
