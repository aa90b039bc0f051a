#!/usr/bin/env python3
"""Checks that the engine's sources include only their own stage and earlier ones.

The engine is a pipeline; each folder below src/ is one stage:

    utils -> diagnostics -> tokens -> syntax -> options -> walk -> macros -> boundary -> tools

A library source or a fuzz target may include headers of its own stage and of
earlier stages, never of a later one; a fuzz target may also include the
tools' readers of an expansion (`tools/recognise.hpp`, and
`tools/expansion.hpp`, which applies an expansion's splices), which check
what the unit wrote. `utils/` is the base every stage stands on: the small generic
helpers, the arena and its texts and vectors, span ids and the message
table. `diagnostics/`, the error model, stands on the base alone, so the
lexer and every stage after it report errors in its one shape. `testing/`,
the support of the test suites, comes last. Test suites
(`*_test.cpp`) drive their unit through whatever they need and may include
any stage. Every folder below src/ must be one of
the stages, so a new folder has to be placed in the order first. A few
headers of the base are for tests, fuzz targets and tools only (the
standard strings' conversions): no library source includes them.

Exits non-zero and lists the offending includes when the order is broken.
`--src DIR` checks another tree laid out the same way (the test of this
check runs it on a small tree that breaks the order).
"""
import pathlib
import re
import sys

STAGES = ["utils", "diagnostics", "tokens", "syntax", "options", "walk",
          "macros", "boundary", "tools", "testing"]
RANK = {name: i for i, name in enumerate(STAGES)}
DEFAULT_SRC = pathlib.Path(__file__).resolve().parent / "src"
# What fuzz targets may include beyond their stages.
FUZZ_READERS = {"tools/recognise.hpp", "tools/expansion.hpp"}
# Headers that only tests, fuzz targets, tools and testing/ include.
NOT_FOR_THE_LIBRARY = {"utils/standard_strings.hpp"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def stage_of(relative: pathlib.PurePath) -> str:
    return relative.parts[0] if len(relative.parts) > 1 else ""


def main(arguments: list) -> int:
    source_root = DEFAULT_SRC
    if len(arguments) == 2 and arguments[0] == "--src":
        source_root = pathlib.Path(arguments[1]).resolve()
    elif arguments:
        print("usage: check_layout.py [--src DIR]")
        return 2
    problems = []
    for path in sorted(source_root.rglob("*")):
        if path.suffix not in (".cpp", ".hpp", ".h", ".inc") or not path.is_file():
            continue
        relative = path.relative_to(source_root)
        stage = stage_of(relative)
        if stage not in RANK:
            problems.append(f"{relative}: `{stage or '.'}` is not a stage of the engine")
            continue
        if path.name.endswith("_test.cpp"):
            continue
        in_library = (not path.name.endswith("_fuzz.cpp")
                      and stage not in ("tools", "testing"))
        for included in INCLUDE.findall(path.read_text(encoding="utf-8")):
            if path.name.endswith("_fuzz.cpp") and included in FUZZ_READERS:
                continue
            if in_library and included in NOT_FOR_THE_LIBRARY:
                problems.append(
                    f"{relative}: includes \"{included}\", which only tests, fuzz "
                    f"targets and tools may include")
                continue
            target = pathlib.PurePath(included)
            target_stage = stage_of(target)
            if target_stage not in RANK:
                problems.append(f"{relative}: includes \"{included}\", outside the stages")
            elif RANK[target_stage] > RANK[stage]:
                problems.append(
                    f"{relative}: includes \"{included}\" of the later stage "
                    f"`{target_stage}` (`{stage}` may include only "
                    f"{', '.join(STAGES[:RANK[stage] + 1])})")
    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} include(s) break the stage order")
        return 1
    print("every include follows the stage order")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
