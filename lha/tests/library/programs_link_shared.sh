#!/usr/bin/env bash
# The project's programs take the engine from libunlha.so, not from a copy of their own: each
# needs the library and defines none of its entry points or its archive reader.
# Usage: programs_link_shared.sh PROGRAM...
set -euo pipefail
for program in "$@"; do
  readelf -d "$program" | grep -q 'NEEDED.*\[libunlha\.so\.' ||
    { echo "$program does not need libunlha.so" >&2; exit 1; }
  copies=$(nm -C --defined-only "$program" | grep -E ' (UnLha|UnLhaRun|lha::ArchiveReader::)' || true)
  if [[ -n $copies ]]; then
    echo "$program has the engine inside:" >&2
    echo "$copies" | head -5 >&2
    exit 1
  fi
done
