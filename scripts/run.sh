#!/usr/bin/env bash
# Sets everything up, builds, and opens Mokuren on the bundled sample archive.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh dev
sample=build/dev/samples/SAMPLE.LZH
build/dev/lha/unlha l "$sample"
build/dev/lha/unlha t "$sample"
