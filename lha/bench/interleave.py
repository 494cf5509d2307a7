#!/usr/bin/env python3
"""Times commands the way the benchmark scripts ask hyperfine to, but in rounds.

hyperfine runs all of one command's runs before the next command's, so on a shared machine a
change of load lands on one tool alone and moves its ratio to the others. Here every round runs
each command once, starting one command later each round, and the figures are medians over the
rounds. Takes the subset of hyperfine's options the scripts use:

    interleave.py [--style S] [--warmup N] [--runs N] [--prepare CMD] [--export-json FILE]
                  [-n NAME] COMMAND [-n NAME] COMMAND ...

and writes the same JSON fields the scripts read (results[].command, median, mean, user,
system, times). Each command runs under `sh -c`, as hyperfine runs it; its CPU time is that of
the shell and everything it waited for.
"""
import json
import os
import statistics
import subprocess
import sys
import time


def parse(argv):
    opts = {"warmup": 0, "runs": 10, "prepare": None, "export": None}
    commands = []  # (name, command)
    name = None
    i = 0
    while i < len(argv):
        arg = argv[i]
        if arg in ("--style", "--warmup", "--runs", "--prepare", "--export-json", "-n"):
            if i + 1 >= len(argv):
                sys.exit(f"interleave.py: {arg} needs a value")
            value = argv[i + 1]
            i += 2
            if arg == "--warmup":
                opts["warmup"] = int(value)
            elif arg == "--runs":
                opts["runs"] = int(value)
            elif arg == "--prepare":
                opts["prepare"] = value
            elif arg == "--export-json":
                opts["export"] = value
            elif arg == "-n":
                name = value
            continue
        if arg.startswith("-"):
            sys.exit(f"interleave.py: unknown option {arg}")
        commands.append((name if name is not None else arg, arg))
        name = None
        i += 1
    if not commands:
        sys.exit("interleave.py: no command to time")
    return opts, commands


def run_once(command, prepare):
    """Wall seconds, user seconds, system seconds of one run (after `prepare`, not timed)."""
    if prepare:
        subprocess.run(["sh", "-c", prepare], check=True, stdout=subprocess.DEVNULL)
    start = time.perf_counter()
    child = subprocess.Popen(["sh", "-c", command], stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    child.returncode = os.waitstatus_to_exitcode(status)
    if child.returncode != 0:
        sys.exit(f"interleave.py: exit code {child.returncode}: {command}")
    return wall, usage.ru_utime, usage.ru_stime


def main():
    opts, commands = parse(sys.argv[1:])
    count = len(commands)
    samples = [[] for _ in commands]
    for round_no in range(opts["warmup"] + opts["runs"]):
        for step in range(count):
            k = (round_no + step) % count
            sample = run_once(commands[k][1], opts["prepare"])
            if round_no >= opts["warmup"]:
                samples[k].append(sample)
    results = []
    for (name, _), runs in zip(commands, samples):
        walls = [w for w, _, _ in runs]
        results.append({
            "command": name,
            "median": statistics.median(walls),
            "mean": statistics.mean(walls),
            "user": statistics.mean(u for _, u, _ in runs),
            "system": statistics.mean(s for _, _, s in runs),
            "times": walls,
        })
    if opts["export"]:
        with open(opts["export"], "w") as f:
            json.dump({"results": results}, f, indent=1)
    for r in results:
        print(f"{r['command']}: median {r['median'] * 1000:.1f} ms over {len(r['times'])} rounds")


if __name__ == "__main__":
    main()
