#!/usr/bin/env bash
# Installs the library's runtime and development parts from BUILD into WORK/prefix and runs
# build_and_run.sh against that copy.
# Usage: installed_test.sh BUILD ARCHIVE FILES WORK
set -euo pipefail
build=$1 archive=$2 files=$3 work=$4
rm -rf "$work"
for component in library development; do
  cmake --install "$build" --prefix "$work/prefix" --component "$component" >/dev/null
done
export UNLHA_PREFIX=$work/prefix
exec "$(dirname "$0")/build_and_run.sh" "$archive" "$files" "$work/run"
