# shellcheck shell=bash disable=SC2154  # $root comes from the script that sources this
# Shared by the benchmark scripts, which source it after setting $root (the repository).

# The unlha to time: $UNLHA, else the release build, else the dev build.
find_unlha() {
    if [[ -n ${UNLHA:-} ]]; then echo "$UNLHA"; return; fi
    local candidate
    for candidate in "$root/build/release/lha/unlha" "$root/build/dev/lha/unlha"; do
        if [[ -x $candidate ]]; then echo "$candidate"; return; fi
    done
    echo "unlha not found: build it (cmake --preset release && cmake --build build/release --target unlha) or set UNLHA" >&2
    exit 1
}

# require_tools "PACKAGES" TOOL...: stops, naming the Debian packages to install, when a tool is
# missing.
require_tools() {
    local packages=$1 tool missing=()
    shift
    for tool in "$@"; do
        command -v "$tool" > /dev/null || missing+=("$tool")
    done
    if ((${#missing[@]})); then
        echo "missing: ${missing[*]} (apt-get install $packages)" >&2
        exit 1
    fi
}

# time_commands HYPERFINE-OPTIONS...: hyperfine, or with INTERLEAVE=1 interleave.py, which takes
# the same options and runs the commands in rounds, one run of each per round, so that a change
# of the machine's load falls on every tool alike rather than on one.
time_commands() {
    if [[ ${INTERLEAVE:-0} == 1 ]]; then
        python3 "$root/lha/bench/interleave.py" "$@"
    else
        hyperfine "$@"
    fi
}
