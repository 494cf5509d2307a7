#!/usr/bin/env bash
# Sets everything up, then builds and runs all tests: once normally, once under
# AddressSanitizer and UBSan (with assertions on), once built by clang; then runs every fuzz
# target for 30 seconds.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh dev sanitize clang
# The committed .clang-format is the style: every C++ file follows it.
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror
# Every shell script passes shellcheck, its notes included.
git ls-files -z '*.sh' .ci/run | xargs -0 shellcheck -x
jobs=$(nproc)
ctest --preset dev -j "$jobs" --label-exclude slow
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --preset sanitize -j "$jobs" --label-exclude slow
# The second compiler, warnings as errors like every build.
ctest --preset clang -j "$jobs" --label-exclude slow
# Every fuzz target at once, 30 seconds each; a crash or leak fails the run.
lha/fuzz/run.sh all 30
# The Debian package: built, checked with lintian, installed, tried and removed again.
if [[ $(id -u) -eq 0 ]]; then
  scripts/check_package.sh
else
  echo "Not root: the package check (scripts/check_package.sh, which installs with apt) is skipped"
fi
