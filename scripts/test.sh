#!/usr/bin/env bash
# Sets everything up, then builds and runs all tests: once normally, once under
# AddressSanitizer and UBSan (with assertions on), once built by clang; the threaded engine tests
# under ThreadSanitizer; then runs every fuzz target for 30 seconds.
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
# ThreadSanitizer over the engine's tests that run threads of their own (their inputs are smaller
# there), with the tool they start; any race report fails the run.
cmake --preset tsan >/dev/null
cmake --build --preset tsan --target lha_tests unlha
threaded='AddThreads.*:CheckThreads.*:ExtractThreads.*:ExtractPlanner.*:OrderedJobs.*'
threaded+=':EntryPointsTest.*:Cancel.*:LibraryApi.*:UnlhaToolInterrupt.*'
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  build/tsan/lha/tests/lha_tests --gtest_filter="$threaded" --gtest_brief=1
# Every fuzz target at once, 30 seconds each; a crash or leak fails the run.
lha/fuzz/run.sh all 30
# The Debian package: built, checked with lintian, installed, tried and removed again.
if [[ $(id -u) -eq 0 ]]; then
  scripts/check_package.sh
else
  echo "Not root: the package check (scripts/check_package.sh, which installs with apt) is skipped"
fi
