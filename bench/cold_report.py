#!/usr/bin/env python3
"""The tables of bench/cold, from the results/*.json that measure() wrote.

usage: cold_report.py RESULTS CORES LABEL...
Each file holds one {median, cpu} per command, in the order bench/cold gave
them: the program by hand, with the syn 3 peer and then with each tree
(LABEL...); or one macro crate per tree and then the syn stack.
"""

import json
import os
import sys


def load(results, name):
    with open(os.path.join(results, name + ".json")) as f:
        return json.load(f)


def seconds(x):
    return "-" if x is None else f"{x:.2f} s"


def ratio(a, b):
    return "-" if a is None or b is None or b == 0 else f"{a / b:.2f}"


def main():
    results, cores, labels = sys.argv[1], sys.argv[2], sys.argv[3:]
    data = load(results, "cold_program_j2")
    plain, syn3, quillon = data[0], data[1], data[2:]
    print("| serde_json program, cold, -j2 | by hand | syn 3 macros | "
          + " | ".join(f"quillon ({label})" for label in labels) + " | "
          + " | ".join(f"{label} / syn 3" for label in labels) + " | syn 3 added | "
          + " | ".join(f"{label} added" for label in labels) + " |")
    print("|---|---|---" + "|---" * (2 * len(labels)) + "|---" + "|---" * len(labels) + "|")
    for field, what in (("median", "wall"), ("cpu", "CPU")):
        cells = [seconds(plain[field]), seconds(syn3[field])]
        cells += [seconds(q[field]) for q in quillon]
        cells += [ratio(q[field], syn3[field]) for q in quillon]
        for macros in [syn3] + quillon:
            if macros[field] is None or plain[field] is None:
                cells.append("-")
            else:
                cells.append(f"{macros[field] - plain[field]:+.2f} s")
        print(f"| {what} | " + " | ".join(cells) + " |")
    print()
    print("| cold build of the macro crate with its dependencies | "
          + " | ".join(f"quillon ({label})" for label in labels)
          + " | syn stack | "
          + " | ".join(f"{label} / syn" for label in labels)
          + "".join(f" | {label} / {labels[0]}" for label in labels[1:]) + " |")
    print("|---" * (2 * len(labels) + 1 + len(labels) - 1) + "|---|")
    for jobs in ["2"] if cores == "2" else ["2", cores]:
        data = load(results, f"cold_macro_j{jobs}")
        quillon, syn = data[:-1], data[-1]
        for field, what in (("median", "wall"), ("cpu", "CPU")):
            cells = [seconds(q[field]) for q in quillon] + [seconds(syn[field])]
            cells += [ratio(q[field], syn[field]) for q in quillon]
            cells += [ratio(q[field], quillon[0][field]) for q in quillon[1:]]
            print(f"| -j{jobs}, {what} | " + " | ".join(cells) + " |")


if __name__ == "__main__":
    main()
