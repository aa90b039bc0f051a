#!/usr/bin/env python3
"""Tables of bench/icount from valgrind's output files.

Reads OUT/CRATE.R.out (cachegrind, runs R = 1..repeats) for the totals and
OUT/CRATE.profile.out (callgrind) for the split of each macro's cost, and
prints markdown.
"""

import argparse
import os
import re
import subprocess
import sys

import items

# Entry points of each crate's macros, as the profile names them.
ENTRIES = {
    "floor": ["floor_macro::walk_only"],
    "syn": ["syn_round_trip::syn_round_trip"],
    "serde_as": ["quillon_macros::serde_as",
                 "quillon_macros::__private_consume_serde_as_attributes"],
    "skip_serializing_none": ["quillon_macros::skip_serializing_none"],
    "apply": ["quillon_macros::apply",
              "quillon_macros::__private_consume_serde_as_attributes"],
    "serialize_display": ["quillon_macros::derive_serialize_display"],
    "deserialize_fromstr": ["quillon_macros::derive_deserialize_fromstr"],
}
ENGINE = "quillon_expand"
# The compiler's side of the proc-macro bridge: every request a macro makes
# (iterating a stream, a token's text or span, building a token) lands here.
SERVER = "<rustc_proc_macro::bridge::server::Dispatcher<rustc_expand::proc_macro_server::Rustc>>::dispatch"

LABELS = {
    "floor": "walk-only floor",
    "syn": "bare syn round trip",
    "serde_as": "quillon `serde_as`",
    "skip_serializing_none": "quillon `skip_serializing_none`",
    "apply": "quillon `apply`",
    "serialize_display": "quillon `SerializeDisplay`",
    "deserialize_fromstr": "quillon `DeserializeFromStr`",
}

LINE = re.compile(r"^\s*([\d,]+)\s+\(\s*[\d.]+%\)\s+(.*?)\s\[(.*)\]\s*$")


def summary(path):
    with open(path) as f:
        for line in f:
            if line.startswith("summary:"):
                return int(line.split()[1])
    raise ValueError(f"no summary in {path}")


def annotate(path, inclusive):
    """(count, function, object) per line of callgrind_annotate."""
    args = ["callgrind_annotate", "--threshold=100", path]
    if inclusive:
        args.insert(1, "--inclusive=yes")
    text = subprocess.run(args, check=True, capture_output=True, text=True).stdout
    rows = []
    for line in text.splitlines():
        match = LINE.match(line)
        if not match:
            continue
        count, name, obj = match.groups()
        # "file:function": the file is ??? without debug info, else a path.
        if name.startswith("???:"):
            name = name[4:]
        elif ":" in name and "/" in name.split(":", 1)[0]:
            name = name.split(":", 1)[1]
        rows.append((int(count.replace(",", "")), name, obj))
    return rows


def millions(x):
    return f"{x / 1e6:.2f} M"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("out")
    parser.add_argument("--structs", type=int, required=True)
    parser.add_argument("--repeats", type=int, required=True)
    parser.add_argument("--label", default="")
    args = parser.parse_args()
    n = args.structs
    tokens = items.count_tokens(items.lex("\n".join(items.struct_lines("Record0", []))))

    totals = {}
    for variant in items.MACROS:
        runs = []
        for r in range(1, args.repeats + 1):
            runs.append(summary(os.path.join(args.out, f"icount_{variant}.{r}.out")))
        totals[variant] = runs
    mean = {v: sum(runs) / len(runs) for v, runs in totals.items()}
    per_struct = {v: (mean[v] - mean["base"]) / n for v in items.MACROS if v != "base"}
    # Per-struct cost of each run paired with the base run of the same round.
    per_struct_runs = {v: [(totals[v][r] - totals["base"][r]) / n for r in range(args.repeats)]
                       for v in per_struct}

    print(f"Expansion instructions, quillon from {args.label}: {n} structs of {tokens} tokens,"
          f" `cargo check`, {args.repeats} cachegrind runs of every crate")
    print()
    print("| macro | instructions per struct | / floor | / syn round trip | per input token |"
          " spread of the crate's total | spread of the per-struct figure |")
    print("|---|---|---|---|---|---|---|")
    worst = 0.0
    for v in per_struct:
        spread_total = (max(totals[v]) - min(totals[v])) / min(totals[v])
        runs = per_struct_runs[v]
        spread_diff = (max(runs) - min(runs)) / abs(per_struct[v]) if per_struct[v] else 0.0
        worst = max(worst, spread_total, (max(totals["base"]) - min(totals["base"])) / min(totals["base"]))
        print(f"| {LABELS[v]} | {millions(per_struct[v])} | {per_struct[v] / per_struct['floor']:.2f}"
              f" | {per_struct[v] / per_struct['syn']:.2f} | {per_struct[v] / tokens:,.0f}"
              f" | {spread_total * 100:.3f} % | {spread_diff * 100:.2f} % |")
    base_spread = (max(totals["base"]) - min(totals["base"])) / min(totals["base"])
    print()
    print(f"Crate without the attribute: {millions(mean['base'])} in all"
          f" (spread {base_spread * 100:.3f} %). Largest spread of a crate's total over the runs:"
          f" {worst * 100:.3f} % ({'within' if worst <= 0.001 else 'NOT within'} 0.1 %).")

    # Where each macro's instructions go, from the callgrind run.
    print()
    print("Split per struct (callgrind, inclusive counts): the engine is `quillon_expand`; the"
          " compiler's bridge is its request dispatcher; the macro crate's side is the rest of"
          " the macro's entry point (token conversion, bridge client); the compiler's remainder"
          " is the crate's total above the base minus the macro entry points (handing the item"
          " over, parsing the output, checking what it generated).")
    print()
    print("| macro | engine | engine per input token | macro crate's side | compiler's bridge |"
          " compiler's remainder |")
    print("|---|---|---|---|---|---|")
    engine_profile = None
    for v in per_struct:
        path = os.path.join(args.out, f"icount_{v}.profile.out")
        if not os.path.exists(path):
            continue
        rows = annotate(path, inclusive=True)
        by_name = {}
        for count, name, _ in rows:
            by_name[name] = max(count, by_name.get(name, 0))
        entries = sum(by_name.get(name, 0) for name in ENTRIES[v])
        engine = by_name.get(ENGINE, 0)
        server = by_name.get(SERVER, 0)
        total = summary(path) - summary(os.path.join(args.out, "icount_base.profile.out"))
        client = entries - engine - server
        rest = total - entries
        engine_cell = f"{millions(engine / n)}" if engine else "-"
        token_cell = f"{engine / n / tokens:,.0f}" if engine else "-"
        print(f"| {LABELS[v]} | {engine_cell} | {token_cell} | {millions(client / n)}"
              f" | {millions(server / n)} | {millions(rest / n)} |")
        if v == "serde_as":
            engine_profile = (path, engine)

    if engine_profile:
        path, engine = engine_profile
        print()
        print("Top functions of the engine by their own instructions, `serde_as`"
              " (share of the engine's inclusive count; allocator calls are counted in the"
              " compiler's allocator, outside these):")
        print()
        rows = [r for r in annotate(path, inclusive=False)
                if "libquillon_macros" in r[2] and ("(" in r[1] or r[1] == ENGINE)]
        rows.sort(key=lambda r: -r[0])
        for count, name, _ in rows[:10]:
            name = re.sub(r"std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >",
                          "std::string", name)
            name = re.sub(r"std::basic_string_view<char, std::char_traits<char> >", "std::string_view", name)
            name = re.sub(r", std::allocator<quillon::(\w+)> >", ">", name)
            print(f"- {count / engine * 100:.1f} %: `{name}`")


if __name__ == "__main__":
    sys.exit(main())
