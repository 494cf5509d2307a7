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
  libdir=$("${pc[@]}" --variable=libdir unlha)
  export LD_LIBRARY_PATH=$libdir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}
fi
rm -rf "$work"
mkdir -p "$work"
"${pc[@]}" --exists --print-errors unlha
# Only C entry points are exported: every name is UnLha... or unlha_..., none is a C++ symbol
# (no std:: type is part of the interface), in the version nodes LIBUNLHA_2 and LIBUNLHA_2.1.
libdir=$("${pc[@]}" --variable=libdir unlha)
symbols=$(nm -D --defined-only "$libdir/libunlha.so.2" | awk '{ print $3 }')
if grep -q '^_Z' <<<"$symbols"; then
  echo "libunlha.so.2 exports C++ symbols:" >&2
  grep '^_Z' <<<"$symbols" | c++filt >&2
  exit 1
fi
unexpected=$(grep -Ev '^(LIBUNLHA_2(\.1)?|(UnLha[A-Za-z]*|unlha_[a-z0-9_]+)@@LIBUNLHA_2|unlha_walk_(path|fd)@@LIBUNLHA_2\.1)$' <<<"$symbols" || true)
if [[ -n $unexpected ]]; then
  echo "libunlha.so.2 exports: $unexpected" >&2
  exit 1
fi
for wanted in UnLha UnLhaEx UnLhaRun UnLhaSetCursorMode unlha_open_path unlha_stream_read unlha_commit; do
  grep -q "^$wanted@@LIBUNLHA_2$" <<<"$symbols" || { echo "libunlha.so.2 lacks $wanted" >&2; exit 1; }
done
for wanted in unlha_walk_path unlha_walk_fd; do
  grep -q "^$wanted@@LIBUNLHA_2\.1$" <<<"$symbols" || { echo "libunlha.so.2 lacks $wanted in LIBUNLHA_2.1" >&2; exit 1; }
done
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
    *_shared) [[ $linked == *"libunlha.so.2 => "* ]] || { echo "$program: not linked to libunlha.so.2" >&2; exit 1; } ;;
    *_static) [[ $linked != *libunlha* ]] || { echo "$program: linked to libunlha.so" >&2; exit 1; } ;;
  esac
  mkdir "$work/$program.out"
  "$work/$program" "$archive" "$work/$program.out" >/dev/null
  diff -r "$files" "$work/$program.out"
done
# The examples of the structured interface (lha/examples, shipped with libunlha-dev): list and
# extract the archive, then create one from what was extracted and list that.
examples=${UNLHA_EXAMPLES:-$here/../../examples}
for example in list extract create; do
  cc -std=c99 "${warnings[@]}" "${cflags[@]}" "$examples/$example.c" "${libs[@]}" -o "$work/$example"
done
"$work/list" "$archive" >"$work/list.txt"
grep -q 'docs/history.txt' "$work/list.txt"
mkdir "$work/examples.out"
"$work/extract" "$archive" "$work/examples.out" >/dev/null 2>&1
diff -r "$files" "$work/examples.out"
(cd "$work/examples.out" && "$work/create" "$work/new.lzh" . >/dev/null)
"$work/list" "$work/new.lzh" >"$work/new.txt"
grep -q 'docs/history.txt' "$work/new.txt"
grep -q 'メモ/note〜1.txt' "$work/new.txt"
echo "libunlha: the C and C++ examples, shared and static, listed and extracted $archive"
