#!/usr/bin/env bash
# The demonstration: the key compiler on a sample source, then the sequence filter on a
# sample capture.
set -euo pipefail
build=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)
for part in vrk seqfilter; do
  if [ -x "$here/$part.sh" ]; then "$here/$part.sh" "$build"; fi
done
