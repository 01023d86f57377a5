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
    return "{}, {} logical CPUs, Linux {}".format(
        model, os.cpu_count(), platform.release())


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
    return {"cpu": (user_us + sys_us) / 1e6, "wall": wall_ns / 1e9,
            "rss": rss_kib}


def paired_runs(programs, input_path, rounds, warm_up):
    """Runs program and peer in turn; the first of each pair alternates."""
    pairs = []
    for i in range(warm_up + rounds):
        order = ("program", "peer") if i % 2 == 0 else ("peer", "program")
        pair = {}
        for name in order:
            pair[name] = measure(programs["run_measured"], programs[name],
                                 input_path)
        if i >= warm_up:
            pairs.append(pair)
    return pairs


def summary(pairs, metric):
    ours = statistics.median(p["program"][metric] for p in pairs)
    theirs = statistics.median(p["peer"][metric] for p in pairs)
    ratios = [p["program"][metric] / p["peer"][metric] for p in pairs
              if p["peer"][metric] > 0]
    return ours, theirs, ratios


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--programs", required=True,
                        help="programs.json written by bench/CMakeLists.txt")
    parser.add_argument("--quick", action="store_true",
                        help="small inputs and one round: checks only that "
                        "the comparison runs, judges no figure")
    parser.add_argument("--check", action="store_true",
                        help="exit with status 1 if a target is missed")
    parser.add_argument("--rounds", type=int, default=11,
                        help="measured pairs for the 1M-query scenario")
    parser.add_argument("--start-up-rounds", type=int, default=301,
                        help="measured pairs for the start-up scenario")
    parser.add_argument("--large-rounds", type=int, default=5,
                        help="measured pairs for the 10M-query scenario")
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()

    with open(args.programs, encoding="utf-8") as f:
        programs = json.load(f)
    work_dir = os.path.join(os.path.dirname(os.path.abspath(args.programs)),
                            "inputs")
    os.makedirs(work_dir, exist_ok=True)

    if args.quick:
        bulk_queries, large_queries = 1_000, 10_000
        rounds, start_up_rounds, large_rounds = 1, 3, 1
        warm_up = 0
    else:
        bulk_queries, large_queries = 1_000_000, 10_000_000
        rounds, start_up_rounds = args.rounds, args.start_up_rounds
        large_rounds = args.large_rounds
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

    print("\nmeasuring (pairs, each after {} warm-up pair{}): start-up {}, "
          "{} {}, {} {}".format(warm_up, "" if warm_up == 1 else "s",
                                start_up_rounds, bulk_label, rounds,
                                large_label, large_rounds))
    started = time.monotonic()
    try:
        start_up = paired_runs(programs, example_path, start_up_rounds,
                               5 * warm_up)
        bulk = paired_runs(programs, bulk_path, rounds, warm_up)
        large = paired_runs(programs, large_path, large_rounds, 0)
    except (bench_error, subprocess.CalledProcessError) as error:
        print("FAILED: " + str(error), file=sys.stderr)
        return 2
    print("  took {:.0f} s".format(time.monotonic() - started))

    rows = []

    def row(scenario, metric, unit, scale, pairs, target=None):
        ours, theirs, ratios = summary(pairs, metric)
        ratio = statistics.median(ratios) if ratios else float("nan")
        rows.append({"scenario": scenario, "metric": metric, "unit": unit,
                     "program": ours * scale, "peer": theirs * scale,
                     "ratio": ratio,
                     "ratio_range": (min(ratios), max(ratios)) if ratios
                     else (float("nan"), float("nan")),
                     "pairs": len(pairs), "target": target})

    row("start-up (example)", "wall", "ms", 1e3, start_up, 1.10)
    row("start-up (example)", "cpu", "ms", 1e3, start_up)
    row("start-up (example)", "rss", "KiB", 1, start_up, 1.10)
    row(bulk_label, "cpu", "ms", 1e3, bulk, 0.10)
    row(bulk_label, "wall", "ms", 1e3, bulk)
    row(bulk_label, "rss", "KiB", 1, bulk, 1.10)
    row(large_label, "cpu", "ms", 1e3, large)
    row(large_label, "rss", "KiB", 1, large)

    metric_names = {"wall": "wall time", "cpu": "CPU time", "rss": "max RSS"}
    print("\n{:<20} {:<10} {:>12} {:>12} {:>8} {:>17} {:>6} {:>8}  {}".format(
        "scenario", "metric", "program", "peer", "ratio", "ratio range",
        "pairs", "target", "result"))
    missed = []
    for r in rows:
        if r["target"] is None:
            target, result = "", ""
        else:
            target = "<= {:.2f}".format(r["target"])
            if args.quick:
                result = "not judged"
            elif r["ratio"] <= r["target"]:
                result = "pass"
            else:
                result = "MISS"
                missed.append("{} {}".format(r["scenario"], r["metric"]))
        print("{:<20} {:<10} {:>8.{p}f} {:<3} {:>8.{p}f} {:<3} {:>8.3f} "
              "{:>8.3f}-{:<8.3f} {:>6} {:>8}  {}".format(
                  r["scenario"], metric_names[r["metric"]], r["program"],
                  r["unit"], r["peer"], r["unit"], r["ratio"],
                  r["ratio_range"][0], r["ratio_range"][1], r["pairs"],
                  target, result, p=0 if r["unit"] == "KiB" else 2))

    print("\nscaling from {} to {} (medians):".format(bulk_label, large_label))
    scale = large_queries / bulk_queries
    for name in ("program", "peer"):
        small_cpu = statistics.median(p[name]["cpu"] for p in bulk)
        large_cpu = statistics.median(p[name]["cpu"] for p in large)
        small_rss = statistics.median(p[name]["rss"] for p in bulk)
        large_rss = statistics.median(p[name]["rss"] for p in large)
        per_query_small = small_cpu / bulk_queries * 1e9
        per_query_large = large_cpu / large_queries * 1e9
        growth = large_cpu / small_cpu / scale
        rss_growth = large_rss / small_rss
        line = ("  {:<8} CPU per query {:.1f} ns and {:.1f} ns ({:.3f} of "
                "linear), max RSS {:.0f} KiB and {:.0f} KiB ({:.3f})".format(
                    name, per_query_small, per_query_large, growth,
                    small_rss, large_rss, rss_growth))
        if name == "program":
            # Linear within the noise of a shared machine, and not a page
            # more memory for ten times the input.
            linear = 0.8 <= growth <= 1.2
            flat = rss_growth <= 1.05
            if args.quick:
                line += "  not judged"
            else:
                line += "  time {}, memory {}".format(
                    "linear" if linear else "NOT LINEAR",
                    "flat" if flat else "GROWS")
                if not linear:
                    missed.append("linear time")
                if not flat:
                    missed.append("flat memory")
        print(line)

    results_path = os.path.join(work_dir, "results.json")
    with open(results_path, "w", encoding="utf-8") as f:
        json.dump({"machine": machine_description(), "rows": rows,
                   "pairs": {"start_up": start_up, "bulk": bulk,
                             "large": large}}, f, indent=1)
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
