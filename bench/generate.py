#!/usr/bin/env python3
"""Writes a seeded benchmark session for temperature-calculator.

Ten days of small readings, so that no sum can overflow and the peer's 32-bit
arithmetic agrees with ours, then the given number of queries, mostly 1 to 10
with every eighth one 0 or 11, then -1. One number per line.
"""

import argparse
import random
import sys

day_count = 10


def session_lines(queries, seed):
    rng = random.Random(seed)
    lines = [str(day_count)]
    for _ in range(day_count):
        high = rng.randint(-20, 40)
        low = rng.randint(-40, high)
        lines.append(str(high))
        lines.append(str(low))
    answers = [str(k) for k in range(1, day_count + 1)]
    picked = rng.choices(answers, k=queries)
    # The eighth, sixteenth and so on query is refused, to keep the short
    # prompt in the mix.
    refused = rng.choices(("0", "11"), k=len(range(7, queries, 8)))
    picked[7::8] = refused
    lines.extend(picked)
    lines.append("-1")
    return lines


def write_session(path, queries, seed):
    with open(path, "w", encoding="ascii") as out:
        out.write("\n".join(session_lines(queries, seed)))
        out.write("\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("queries", type=int, help="number of queries")
    parser.add_argument("--seed", type=int, default=1, help="random seed")
    parser.add_argument("--output", default="-", help="file, or - for stdout")
    args = parser.parse_args()
    if args.queries < 0:
        parser.error("the number of queries cannot be negative")
    if args.output == "-":
        sys.stdout.write("\n".join(session_lines(args.queries, args.seed)))
        sys.stdout.write("\n")
    else:
        write_session(args.output, args.queries, args.seed)


if __name__ == "__main__":
    main()
