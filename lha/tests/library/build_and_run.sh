#!/usr/bin/env bash
# Builds the C and the C++ example against the installed libunlha through pkg-config, linked to
# the shared and to the static library, runs each on ARCHIVE (they check the result codes) and
# compares what each extracted with FILES. UNLHA_PREFIX: a copy installed outside the system.
# Usage: build_and_run.sh ARCHIVE FILES WORK
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
archive=$1 files=$2 work=$3
pc=(pkg-config)
if [[ -n ${UNLHA_PREFIX:-} ]]; then
  pc_file=$(find "$UNLHA_PREFIX" -name unlha.pc -path '*/pkgconfig/*' | head -n 1)
  export PKG_CONFIG_PATH=${pc_file%/*}${PKG_CONFIG_PATH:+:$PKG_CONFIG_PATH}
  export LD_LIBRARY_PATH=$("${pc[@]}" --variable=libdir unlha)${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}
fi
rm -rf "$work"
mkdir -p "$work"
"${pc[@]}" --exists --print-errors unlha
# Exactly the entry points of lha/unlha.h are exported (names without their parameters).
libdir=$("${pc[@]}" --variable=libdir unlha)
exported=$(nm -D --defined-only "$libdir/libunlha.so.1" | awk '{ print $3 }' | c++filt |
  sed 's/(.*//; s/@.*//' | LC_ALL=C sort | paste -sd ' ')
if [[ $exported != "LIBUNLHA_1 UnLha UnLha UnLhaRemoveTemporaryFiles UnLhaRun UnLhaSetCursorMode lha::UnLhaSetProgressCallback" ]]; then
  echo "libunlha.so.1 exports: $exported" >&2
  exit 1
fi
read -ra cflags <<<"$("${pc[@]}" --cflags unlha)"
read -ra libs <<<"$("${pc[@]}" --libs unlha)"
# The static form: the archive itself, then the libraries it needs.
read -ra static <<<"$libdir/libunlha.a $("${pc[@]}" --static --libs-only-other --libs-only-l unlha | sed 's/-lunlha\b//')"
warnings=(-Wall -Wextra -Werror)
cc -std=c99 "${warnings[@]}" "${cflags[@]}" "$here/list_extract.c" "${libs[@]}" -o "$work/c_shared"
cc -std=c99 "${warnings[@]}" "${cflags[@]}" "$here/list_extract.c" "${static[@]}" -o "$work/c_static"
c++ -std=c++20 "${warnings[@]}" "${cflags[@]}" "$here/list_extract.cpp" "${libs[@]}" -o "$work/cpp_shared"
c++ -std=c++20 "${warnings[@]}" "${cflags[@]}" "$here/list_extract.cpp" "${static[@]}" -o "$work/cpp_static"
for program in c_shared c_static cpp_shared cpp_static; do
  linked=$(ldd "$work/$program")
  case $program in
    *_shared) [[ $linked == *"libunlha.so.1 => "* ]] || { echo "$program: not linked to libunlha.so.1" >&2; exit 1; } ;;
    *_static) [[ $linked != *libunlha* ]] || { echo "$program: linked to libunlha.so" >&2; exit 1; } ;;
  esac
  mkdir "$work/$program.out"
  "$work/$program" "$archive" "$work/$program.out" >/dev/null
  diff -r "$files" "$work/$program.out"
done
echo "libunlha: the C and C++ examples, shared and static, listed and extracted $archive"
