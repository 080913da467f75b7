#!/usr/bin/env bash
# The demonstration: the key compiler on a sample source, the sequence filter on a sample
# capture, the pictures and the transcript of a capture taller than the screen, then an
# AVATAR animation played at 9600 baud and recorded.
set -euo pipefail
build=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)
for part in vrk seqfilter pictures anim; do
  if [ -x "$here/$part.sh" ]; then "$here/$part.sh" "$build"; fi
done
