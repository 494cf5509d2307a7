#!/usr/bin/env bash
# Listing and extracting through the library against the tool, whole process against whole
# process, in interleaved rounds: `unlha`, the C examples (lha/examples/list.c and extract.c,
# on libunlha.so) and the Python module (unlha.LhaFile). Prints each one's median time and its
# ratio to unlha's.
#
#   library_peers.sh        Environment: BUILD (default build/release, else build/dev), RUNS
#                           (default 5), BENCH_DIR (default build/bench-library)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${BUILD:-}
if [[ -z $build ]]; then
    for candidate in "$root/build/release" "$root/build/dev"; do
        [[ -x $candidate/lha/unlha ]] && { build=$candidate; break; }
    done
fi
[[ -n $build && -f $build/lha/libunlha.so.2 && -d $build/lha/python/unlha ]] ||
    { echo "build the library and the Python module first (cmake --build build/release)" >&2; exit 1; }
unlha=$build/lha/unlha
bench_dir=${BENCH_DIR:-$root/build/bench-library}
runs=${RUNS:-5}
python=${PYTHON:-/usr/bin/python3}
mkdir -p "$bench_dir"

if [[ ! -f $bench_dir/corpus/.done ]]; then
    rm -rf "$bench_dir/corpus"
    python3 "$here/make_corpus.py" "$bench_dir/corpus" >&2
    touch "$bench_dir/corpus/.done"
fi
for kind in text small; do
    archive=$bench_dir/$kind.lzh
    [[ -f $archive ]] || (cd "$bench_dir/corpus/$kind" && "$unlha" a "$archive" ./* >/dev/null)
done
for example in list extract; do
    cc -O2 -std=c99 -I"$root/lha/include" "$root/lha/examples/$example.c" -L"$build/lha" -lunlha \
        -Wl,-rpath,"$build/lha" -o "$bench_dir/$example"
done
export PYTHONPATH=$build/lha/python
out=$bench_dir/out
py_list='import sys, unlha
for i in unlha.LhaFile(sys.argv[1]).infolist(): print(i.file_size, i.method, i.CRC, i.date_time, i.filename)'
py_extract='import sys, unlha; unlha.LhaFile(sys.argv[1]).extractall(sys.argv[2])'

report() {
    python3 - "$1" "$2" <<'PY'
import json, sys
results = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
base = results["unlha"]["median"]
for name, r in results.items():
    print(f"{sys.argv[2]:<14} {name:<8} {r['median'] * 1000:9.1f} ms  {r['median'] / base:5.2f}x unlha's time")
PY
}

for kind in small text; do
    archive=$bench_dir/$kind.lzh
    python3 "$here/interleave.py" --warmup 1 --runs "$runs" --export-json "$bench_dir/l-$kind.json" \
        -n unlha "'$unlha' l '$archive' > /dev/null" \
        -n C "'$bench_dir/list' '$archive' > /dev/null" \
        -n Python "'$python' -c '$py_list' '$archive' > /dev/null" > /dev/null
    report "$bench_dir/l-$kind.json" "list $kind"
    python3 "$here/interleave.py" --warmup 1 --runs "$runs" --export-json "$bench_dir/x-$kind.json" \
        --prepare "rm -rf '$out' && mkdir -p '$out'" \
        -n unlha "'$unlha' x -c '$archive' '$out/' > /dev/null" \
        -n C "'$bench_dir/extract' '$archive' '$out' 2> /dev/null" \
        -n Python "'$python' -c '$py_extract' '$archive' '$out'" > /dev/null
    report "$bench_dir/x-$kind.json" "extract $kind"
done
rm -rf "$out"
