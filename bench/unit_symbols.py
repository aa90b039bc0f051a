#!/usr/bin/env python3
"""What the compiler emitted into unity objects of the engine: the functions
defined, by kind, with their code size, and the sizes of the code, unwind
table and exception table sections.

usage: bench/unit_symbols.py OBJECT...

The objects are those `bench/unit_cost` leaves in
target/unit-cost/<tree>/counts/ (`-j 1` gives one unit of every library
source). Reads `nm -C --defined-only -S` and `size -A`; prints a Markdown
table with one column per object.
"""
import re
import subprocess
import sys

KINDS = [
    ("`format_message`", lambda n: n.startswith("quillon::format_message")),
    ("`quote` templates", lambda n: re.match(r"quillon::(quote|quote_into|quote_template)<", n)),
    ("`Cursor::fail`, `fail_at`, `fail_expected`", lambda n: n.startswith("quillon::Cursor::fail")),
    ("the lexer's `fail`", lambda n: "Lexer::fail" in n),
    ("the wire decoder's `malformed`", lambda n: "malformed" in n),
    ("`FlatVector`", lambda n: "FlatVector" in n or "flat_vector" in n),
    ("standard library", lambda n: n.startswith(("std::", "__gnu_cxx::"))),
    ("the engine's other functions", lambda n: True),
]


def qualified_name(symbol):
    """The function's qualified name: before its parameter list, after its
    return type."""
    depth, cut = 0, len(symbol)
    for i, c in enumerate(symbol):
        if c == "<":
            depth += 1
        elif c == ">":
            depth -= 1
        elif c == "(" and depth == 0 and not symbol[:i].endswith("operator"):
            cut = i
            break
    head, depth, start = symbol[:cut], 0, 0
    for i, c in enumerate(head):
        if c == "<":
            depth += 1
        elif c == ">":
            depth -= 1
        elif c == " " and depth == 0 and not head[:i].endswith("operator"):
            start = i + 1
    return head[start:]


def functions(obj):
    out = subprocess.run(["nm", "-C", "--defined-only", "-S", obj],
                         check=True, capture_output=True, text=True).stdout
    counts = {kind: [0, 0] for kind, _ in KINDS}
    for line in out.splitlines():
        parts = line.split(None, 3)
        if len(parts) < 4 or parts[2] not in "TtWw":
            continue
        name = qualified_name(parts[3])
        for kind, matches in KINDS:
            if matches(name):
                counts[kind][0] += 1
                counts[kind][1] += int(parts[1], 16)
                break
    return counts


def sections(obj):
    out = subprocess.run(["size", "-A", obj], check=True, capture_output=True,
                         text=True).stdout
    sizes = {"code (.text*)": 0, ".eh_frame": 0, ".gcc_except_table": 0}
    for line in out.splitlines():
        parts = line.split()
        if len(parts) < 2 or not parts[1].isdigit():
            continue
        if parts[0].startswith(".text"):
            sizes["code (.text*)"] += int(parts[1])
        elif parts[0] in sizes:
            sizes[parts[0]] += int(parts[1])
    return sizes


def label(obj):
    """`<tree>/<unit>` for an object of bench/unit_cost, else the path."""
    parts = obj.replace("\\", "/").split("/")
    if "unit-cost" in parts and len(parts) >= parts.index("unit-cost") + 4:
        tree = parts[parts.index("unit-cost") + 1]
        return f"{tree}/{parts[-1].removeprefix('quillon_engine_').removesuffix('.o')}"
    return obj


def main(objects):
    if not objects:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    table = [functions(obj) for obj in objects]
    section_table = [sections(obj) for obj in objects]
    print("| functions defined (count, bytes) | " + " | ".join(map(label, objects)) + " |")
    print("|---|" + "---|" * len(objects))
    for kind, _ in KINDS:
        print(f"| {kind} | " + " | ".join(f"{t[kind][0]}, {t[kind][1]:,} B" for t in table) + " |")
    print("| all | " + " | ".join(
        f"{sum(v[0] for v in t.values())}, {sum(v[1] for v in t.values()):,} B" for t in table) + " |")
    for name in section_table[0]:
        print(f"| {name} | " + " | ".join(f"{s[name]:,} B" for s in section_table) + " |")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
