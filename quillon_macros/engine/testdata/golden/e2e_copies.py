#!/usr/bin/env python3
"""Checks that the golden corpus's copies of the e2e tests are the tests as
they are.

`expand/e2e/<name>.rs` is a byte-for-byte copy of each run-pass test
`e2e/tests/<name>.rs` (the compile-fail runner `ui.rs` excepted), so the
golden corpus records what the engine makes of the real tests. Two files
there are no copies: `nested_items.rs` hoists the items the tests nest in
modules, `macro_templates.rs` the item templates of their `macro_rules!`
bodies. Each of their pieces starts with `// from e2e/tests/<file>, line N`
and must be the lines of that file from line N on, but for their
indentation.

    testdata/golden/e2e_copies.py            check; exit 1 on any difference
    testdata/golden/e2e_copies.py --refresh  copy the tests over the copies

ctest runs the check as `golden_e2e_copies`. A copy that changes needs its
`.out` recorded again: `--refresh` deletes the `.out` of every copy it
rewrites and prints the command that records them (read the new outputs
before committing them).
"""
import pathlib
import re
import sys

HERE = pathlib.Path(__file__).resolve().parent
COPIES = HERE / "expand" / "e2e"
ROOT = HERE.parents[3]
TESTS = ROOT / "e2e" / "tests"
NOT_RUN_PASS = {"ui.rs"}
EXTRACTS = ("nested_items.rs", "macro_templates.rs")
FROM = re.compile(r"^// from (e2e/tests/[\w./-]+), line (\d+)$")
RECORD = "QUILLON_GOLDEN_RECORD=missing build/engine/golden_corpus_test"


def run_pass_tests():
    return sorted(p for p in TESTS.glob("*.rs") if p.name not in NOT_RUN_PASS)


def copy_problems():
    problems = []
    tests = run_pass_tests()
    names = {t.name for t in tests}
    for test in tests:
        copy = COPIES / test.name
        if not copy.exists():
            problems.append("%s: no golden copy of %s" % (copy.relative_to(ROOT), test.relative_to(ROOT)))
        elif copy.read_bytes() != test.read_bytes():
            problems.append("%s differs from %s" % (copy.relative_to(ROOT), test.relative_to(ROOT)))
    for copy in sorted(COPIES.glob("*.rs")):
        if copy.name not in names and copy.name not in EXTRACTS:
            problems.append("%s: no e2e test of that name" % copy.relative_to(ROOT))
    return problems


def pieces(text):
    """(source, line, piece lines) for each `// from` piece of an extract."""
    out = []
    for line in text.splitlines():
        match = FROM.match(line)
        if match:
            out.append((match.group(1), int(match.group(2)), []))
        elif out:
            out[-1][2].append(line)
    for _, _, lines in out:
        while lines and not lines[-1].strip():
            lines.pop()
    return out


def extract_problems():
    problems = []
    for name in EXTRACTS:
        extract = COPIES / name
        if not extract.exists():
            problems.append("%s is missing" % extract.relative_to(ROOT))
            continue
        found = pieces(extract.read_text(encoding="utf-8"))
        if not found:
            problems.append("%s: no `// from` pieces" % extract.relative_to(ROOT))
        for source, line, lines in found:
            path = ROOT / source
            if not path.exists():
                problems.append("%s: %s does not exist" % (extract.relative_to(ROOT), source))
                continue
            original = path.read_text(encoding="utf-8").splitlines()[line - 1 : line - 1 + len(lines)]
            if [l.strip() for l in original] != [l.strip() for l in lines]:
                problems.append("%s: the piece from %s, line %d is not that file's text there"
                                % (extract.relative_to(ROOT), source, line))
    return problems


def refresh():
    rewritten = []
    for test in run_pass_tests():
        copy = COPIES / test.name
        if copy.exists() and copy.read_bytes() == test.read_bytes():
            continue
        copy.write_bytes(test.read_bytes())
        out = copy.with_name(copy.name + ".out")
        if out.exists():
            out.unlink()
        rewritten.append(copy)
    for copy in rewritten:
        print("copied %s" % copy.relative_to(ROOT))
    if rewritten:
        print("record their outputs: %s" % RECORD)
    for problem in extract_problems():
        print(problem + " (edit it by hand)")


def main():
    if "--refresh" in sys.argv[1:]:
        refresh()
        return 0
    problems = copy_problems() + extract_problems()
    for problem in problems:
        print(problem)
    if problems:
        print("refresh the copies: %s --refresh, then %s"
              % (pathlib.Path(__file__).relative_to(ROOT), RECORD))
        return 1
    print("%d golden copies of the e2e tests are the tests as they are" % len(run_pass_tests()))
    return 0


if __name__ == "__main__":
    sys.exit(main())
