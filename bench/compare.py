#!/usr/bin/env python3
"""Compares temperature-calculator with the plain scanf/printf peer.

First checks that both write byte-identical output for every input used here,
then runs the two in turn, pair by pair, and reports medians of CPU time
(user + sys), wall time and maximum resident set as the kernel accounted them,
with the median of the per-pair ratios (program / peer). Run through
bench/run, which builds the programs first.
"""

import argparse
import hashlib
import json
import os
import platform
import statistics
import subprocess
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import generate  # noqa: E402

example_input = "3\n6\n-3\n7\n-5\n9\n-4\n2\n-1\n"


class bench_error(Exception):
    pass


def machine_description():
    model = platform.processor() or "unknown"
    try:
        with open("/proc/cpuinfo", encoding="utf-8") as info:
            for line in info:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    cpus = "{} logical CPUs".format(os.cpu_count())
    # Under taskset or a container's CPU set, fewer of them may run the
    # programs than the machine has.
    if hasattr(os, "sched_getaffinity"):
        usable = len(os.sched_getaffinity(0))
        if usable != os.cpu_count():
            cpus += ", {} usable here".format(usable)
    return "{}, {}, Linux {}".format(model, cpus, platform.release())


def output_digest(program, input_path):
    """Runs program on input_path; returns its exit status, the size and
    digest of its output, and the output's last bytes."""
    digest = hashlib.sha1()
    size = 0
    tail = b""
    with open(input_path, "rb") as stdin:
        child = subprocess.Popen([program], stdin=stdin, stdout=subprocess.PIPE)
        while True:
            chunk = child.stdout.read(1 << 20)
            if not chunk:
                break
            digest.update(chunk)
            size += len(chunk)
            tail = (tail + chunk)[-64:]
        child.stdout.close()
        status = child.wait()
    return status, size, digest.hexdigest(), tail


def first_difference(program, peer, input_path, work_dir):
    """Writes both outputs to files and returns the offset where they part."""
    paths = []
    for name, executable in (("program", program), ("peer", peer)):
        path = os.path.join(work_dir, "mismatch_" + name + ".out")
        with open(input_path, "rb") as stdin, open(path, "wb") as stdout:
            subprocess.run([executable], stdin=stdin, stdout=stdout, check=False)
        paths.append(path)
    offset = 0
    with open(paths[0], "rb") as a, open(paths[1], "rb") as b:
        while True:
            x = a.read(1 << 16)
            y = b.read(1 << 16)
            if x != y:
                for i in range(min(len(x), len(y))):
                    if x[i] != y[i]:
                        return offset + i, paths
                return offset + min(len(x), len(y)), paths
            if not x:
                return None, paths
            offset += len(x)


def check_identical(programs, inputs, work_dir):
    for label, path in inputs:
        ours = output_digest(programs["program"], path)
        theirs = output_digest(programs["peer"], path)
        if ours[0] != 0 or theirs[0] != 0:
            raise bench_error("{}: exit status {} (program) and {} (peer)".format(
                label, ours[0], theirs[0]))
        if not ours[3].endswith(b"Goodbye!\n"):
            raise bench_error(label + ": the program's output does not end "
                              "with the farewell")
        if ours[1:3] != theirs[1:3]:
            offset, paths = first_difference(
                programs["program"], programs["peer"], path, work_dir)
            raise bench_error(
                "{}: outputs differ ({} and {} bytes), first at byte {}; "
                "see {} and {}".format(label, ours[1], theirs[1], offset,
                                       paths[0], paths[1]))
        print("  {:<22} identical, {:,} bytes".format(label, ours[1]))


def measure(run_measured, program, input_path):
    line = subprocess.run(
        [run_measured, input_path, os.devnull, program],
        check=True, capture_output=True, text=True).stdout.split()
    status, user_us, sys_us, wall_ns, rss_kib = (int(x) for x in line)
    if status != 0:
        raise bench_error("{} exited with status {} on {}".format(
            program, status, input_path))
    return {"cpu": (user_us + sys_us) / 1e6, "user": user_us / 1e6,
            "sys": sys_us / 1e6, "wall": wall_ns / 1e9, "rss": rss_kib}


def measured_rounds(programs, jobs, rounds, warm_up):
    """Runs each job once per round and returns the measured rounds.

    A job is (key, "program" or "peer", input path). Every other round runs
    the jobs in reverse order, so that neither side always goes first.
    """
    results = []
    for i in range(warm_up + rounds):
        measured = {}
        for key, name, input_path in (jobs if i % 2 == 0 else jobs[::-1]):
            measured[key] = measure(programs["run_measured"], programs[name],
                                    input_path)
        if i >= warm_up:
            results.append(measured)
    return results


def pairs_of(programs, input_path, rounds, warm_up):
    return measured_rounds(programs, [("program", "program", input_path),
                                      ("peer", "peer", input_path)],
                           rounds, warm_up)


def summary(rounds, metric, ours="program", theirs="peer"):
    """Returns the two medians and the per-round ratios ours / theirs."""
    a = statistics.median(r[ours][metric] for r in rounds)
    b = statistics.median(r[theirs][metric] for r in rounds)
    ratios = [r[ours][metric] / r[theirs][metric] for r in rounds
              if r[theirs][metric] > 0]
    return a, b, ratios


def short_count(n):
    for size, suffix in ((1_000_000, "M"), (1_000, "k")):
        if n >= size and n % size == 0:
            return "{}{}".format(n // size, suffix)
    return str(n)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--programs", required=True,
                        help="programs.json written by bench/CMakeLists.txt")
    parser.add_argument("--quick", action="store_true",
                        help="small inputs and one round: checks only that "
                        "the comparison runs, judges no figure")
    parser.add_argument("--check", action="store_true",
                        help="exit with status 1 if a target is missed")
    parser.add_argument("--rounds", type=int, default=21,
                        help="measured pairs for the 1M-query scenario")
    parser.add_argument("--start-up-rounds", type=int, default=301,
                        help="measured pairs for the start-up scenario")
    parser.add_argument("--large-rounds", type=int, default=3,
                        help="measured pairs for the 10M-query scenario")
    parser.add_argument("--scaling-rounds", type=int, default=9,
                        help="rounds of the program at 1M and 10M queries")
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()

    with open(args.programs, encoding="utf-8") as f:
        programs = json.load(f)
    work_dir = os.path.join(os.path.dirname(os.path.abspath(args.programs)),
                            "inputs")
    os.makedirs(work_dir, exist_ok=True)

    if args.quick:
        bulk_queries, large_queries = 1_000, 10_000
        rounds, start_up_rounds, large_rounds, scaling_rounds = 1, 3, 1, 1
        warm_up = 0
    else:
        bulk_queries, large_queries = 1_000_000, 10_000_000
        rounds, start_up_rounds = args.rounds, args.start_up_rounds
        large_rounds = args.large_rounds
        scaling_rounds = args.scaling_rounds
        warm_up = 1

    print("machine:   " + machine_description())
    print("program:   " + programs["program"])
    print("peer:      " + programs["peer"])
    print("build:     {} (C++ {} / C {})".format(
        programs["build_type"], programs["cxx_flags"].strip(),
        programs["c_flags"].strip()))

    example_path = os.path.join(work_dir, "example.txt")
    with open(example_path, "w", encoding="ascii") as f:
        f.write(example_input)
    bulk_path = os.path.join(work_dir, "queries_{}.txt".format(bulk_queries))
    large_path = os.path.join(work_dir, "queries_{}.txt".format(large_queries))
    generate.write_session(bulk_path, bulk_queries, args.seed)
    generate.write_session(large_path, large_queries, args.seed)
    bulk_label = "{:,} queries".format(bulk_queries)
    large_label = "{:,} queries".format(large_queries)

    print("\nidentical output:")
    try:
        check_identical(programs, [("example session", example_path),
                                   (bulk_label, bulk_path),
                                   (large_label, large_path)], work_dir)
    except bench_error as error:
        print("FAILED: " + str(error), file=sys.stderr)
        return 2

    print("\nmeasuring, in rounds: start-up {} pairs after {} warm-up, {} {} "
          "pairs after {} warm-up, {} {} pairs, scaling {} rounds".format(
              start_up_rounds, 5 * warm_up, bulk_label, rounds, warm_up,
              large_label, large_rounds, scaling_rounds))
    started = time.monotonic()
    try:
        start_up = pairs_of(programs, example_path, start_up_rounds,
                            5 * warm_up)
        bulk = pairs_of(programs, bulk_path, rounds, warm_up)
        large = pairs_of(programs, large_path, large_rounds, 0)
        # The machine's speed drifts, so the two sizes are run side by side
        # in each round and compared within it.
        scaling = measured_rounds(
            programs, [("small", "program", bulk_path),
                       ("large", "program", large_path)],
            scaling_rounds, 0)
    except (bench_error, subprocess.CalledProcessError) as error:
        print("FAILED: " + str(error), file=sys.stderr)
        return 2
    print("  took {:.0f} s".format(time.monotonic() - started))

    rows = []
    missed = []

    def judge(ratio, target, low=None):
        if target is None:
            return ""
        if args.quick:
            return "not judged"
        if ratio <= target and (low is None or ratio >= low):
            return "pass"
        return "MISS"

    def row(scenario, metric, unit, scale, rounds_, target=None):
        a, b, ratios = summary(rounds_, metric)
        ratio = statistics.median(ratios) if ratios else float("nan")
        result = judge(ratio, target)
        if result == "MISS":
            missed.append("{}: {}".format(scenario, metric))
        rows.append({"scenario": scenario, "metric": metric, "unit": unit,
                     "program": a * scale, "peer": b * scale, "ratio": ratio,
                     "ratio_range": (min(ratios), max(ratios)) if ratios
                     else (float("nan"), float("nan")),
                     "rounds": len(rounds_), "target": target,
                     "result": result})

    row("start-up (example)", "wall", "ms", 1e3, start_up, 1.10)
    row("start-up (example)", "cpu", "ms", 1e3, start_up)
    row("start-up (example)", "rss", "KiB", 1, start_up, 1.10)
    row(bulk_label, "cpu", "ms", 1e3, bulk, 0.10)
    row(bulk_label, "wall", "ms", 1e3, bulk)
    row(bulk_label, "sys", "ms", 1e3, bulk)
    row(bulk_label, "rss", "KiB", 1, bulk, 1.10)
    row(large_label, "cpu", "ms", 1e3, large)
    row(large_label, "rss", "KiB", 1, large)

    metric_names = {"wall": "wall time", "cpu": "CPU time", "sys": "system CPU",
                    "rss": "max RSS"}
    print("\n{:<20} {:<10} {:>12} {:>12} {:>7} {:>13} {:>6} {:>7}  {}".format(
        "scenario", "metric", "program", "peer", "ratio", "ratio range",
        "rounds", "target", "result"))
    for r in rows:
        target = "" if r["target"] is None else "<= {:.2f}".format(r["target"])
        print("{:<20} {:<10} {:>8.{p}f} {:<3} {:>8.{p}f} {:<3} {:>7.3f} "
              "{:>6.3f}-{:<6.3f} {:>6} {:>7}  {}".format(
                  r["scenario"], metric_names[r["metric"]], r["program"],
                  r["unit"], r["peer"], r["unit"], r["ratio"],
                  r["ratio_range"][0], r["ratio_range"][1], r["rounds"],
                  target, r["result"], p=0 if r["unit"] == "KiB" else 2))
    print("program and peer are medians; ratio is the median of the "
          "per-round ratios program / peer,\nand its range their lowest and "
          "highest. CPU time is user + system, as wait4 reports it.")

    # Growth is the 10M figure over the 1M one of the same round, divided by
    # ten for time: 1.00 is exactly linear time, or exactly flat memory.
    size_ratio = large_queries / bulk_queries
    small_name = short_count(bulk_queries)
    large_name = short_count(large_queries)
    small_cpu, large_cpu, _ = summary(scaling, "cpu", "small", "large")
    time_growth = statistics.median(
        r["large"]["cpu"] / r["small"]["cpu"] / size_ratio for r in scaling)
    large_rss, small_rss, rss_growths = summary(scaling, "rss", "large",
                                                "small")
    rss_growth = statistics.median(rss_growths)
    # Linear within the noise of a shared machine. Address space layout
    # randomisation moves the maximum resident set by some pages from run to
    # run, while anything kept per query would grow it by megabytes.
    time_result = judge(time_growth, 1.20, 0.80)
    rss_result = judge(rss_growth, 1.10)
    if time_result == "MISS":
        missed.append("linear time")
    if rss_result == "MISS":
        missed.append("flat memory")
    print("\nscaling of the program, {} against {} in the same round "
          "({} rounds, medians):".format(large_label, bulk_label,
                                         len(scaling)))
    print("  CPU per query   {:>8.1f} ns at {}, {:>8.1f} ns at {}: growth "
          "{:.3f} (target 0.80 to 1.20)  {}".format(
              small_cpu / bulk_queries * 1e9, small_name,
              large_cpu / large_queries * 1e9, large_name, time_growth,
              time_result))
    print("  max RSS         {:>8.0f} KiB at {}, {:>7.0f} KiB at {}: growth "
          "{:.3f} (target <= 1.10)      {}".format(
              small_rss, small_name, large_rss, large_name, rss_growth,
              rss_result))

    results_path = os.path.join(work_dir, "results.json")
    with open(results_path, "w", encoding="utf-8") as f:
        json.dump({"machine": machine_description(), "rows": rows,
                   "rounds": {"start_up": start_up, "bulk": bulk,
                              "large": large, "scaling": scaling}},
                  f, indent=1)
    print("\nraw figures: " + results_path)

    if args.quick:
        print("quick run: outputs identical and every run ended normally; "
              "no figure judged")
        return 0
    if missed:
        print("missed targets: " + ", ".join(missed))
        return 1 if args.check else 0
    print("all targets met")
    return 0


if __name__ == "__main__":
    sys.exit(main())
