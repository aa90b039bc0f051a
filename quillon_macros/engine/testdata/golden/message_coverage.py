#!/usr/bin/env python3
"""Lists the engine's diagnostic messages and whether the golden corpus
records each one.

Messages are read from the engine's sources (tests, fuzz targets and tools
left out): the literal pieces of `fail(...)`, `fail_at(...)` and
`fail_expected(...)` calls, the `k...Message` constants, the option error
templates with every kind word they can name, and the wire decoder's
complaints. A message counts as recorded when some error or warning line of
a `.out` file contains its literal pieces in order.

    testdata/golden/message_coverage.py [--all]

prints the messages no case records (with --all: every message), and exits
1 if there are any besides those listed in UNREACHABLE. ctest runs it, so a
new message needs a case here (calls/messages.calls is the place for one
written by hand).
"""
import pathlib
import re
import sys

HERE = pathlib.Path(__file__).resolve().parent
SRC = HERE.parent.parent / "src"


def sources():
    for path in sorted(SRC.rglob("*.[ch]pp")):
        name = path.name
        if re.search(r"_(test|fuzz)\.cpp$", name) or path.parent.name in ("testing", "tools"):
            continue
        yield path, path.read_text(encoding="utf-8")


def unescape(text):
    return re.sub(r'\\(.)', lambda m: {"n": "\n", "t": "\t"}.get(m.group(1), m.group(1)), text)


STRING = re.compile(r'"((?:[^"\\\n]|\\.)*)"')


def call_arguments(text, name):
    """The argument text of every `name(...)` call."""
    for match in re.finditer(r"\b%s\(" % name, text):
        depth, i = 1, match.end()
        while depth and i < len(text):
            if text[i] == '"':
                i = STRING.match(text, i).end()
                continue
            depth += {"(": 1, ")": -1}.get(text[i], 0)
            i += 1
        yield text[match.end():i - 1]


def pieces(argument):
    """The string literals of an expression; adjacent ones are one."""
    out, end = [], None
    for match in STRING.finditer(argument):
        text = unescape(match.group(1))
        if end is not None and not argument[end:match.start()].strip():
            out[-1] += text
        else:
            out.append(text)
        end = match.end()
    return out


def body_of(text, signature):
    start = text.find(signature)
    if start < 0:
        return ""
    start = text.index("{", start)
    depth, i = 0, start
    while True:
        depth += {"{": 1, "}": -1}.get(text[i], 0)
        i += 1
        if depth == 0:
            return text[start:i]


# Call sites whose message is put together from several choices; each
# entry lists the messages the choices make.
QUOTED = ["string", "character", "byte", "byte string", "C string"]
COMPOSED = {
    ("struct", "`struct`", "`enum`"): [("error: expected `struct`",), ("error: expected `enum`",),
                                       ("unexpected end of input, expected `struct`",),
                                       ("unexpected end of input, expected `enum`",)],
    ("hexadecimal", "octal", "binary", " float literal is not supported"):
        [(base + " float literal is not supported",) for base in ("hexadecimal", "octal", "binary")],
    ("unterminated ", "double quote ", " literal"):
        [("unterminated character literal",), ("unterminated byte literal",)]
        + [("unterminated double quote " + q,) for q in ("string", "byte string", "C string")],
    ("empty ", " literal", " literal may only contain one codepoint"):
        [("empty byte literal",), ("byte literal may only contain one codepoint",)],
    ("bare CR not allowed in ",): [("bare CR not allowed in " + q,) for q in ("string", "byte string", "C string")],
    ("non-ASCII character in ", " literal"): [("non-ASCII character in " + q + " literal",) for q in ("byte", "byte string")],
    (" constant must be escaped",): [(q + " constant must be escaped",) for q in ("character", "byte")],
    ("unicode escape in ",): [("unicode escape in " + q,) for q in ("byte", "byte string")],
    ("`",): [],  # fail_expected("`" + op + "`"): the operators are listed by their own call sites
}


# Messages the sources can form that no input reaches through the macro
# entries, with the reason.
UNREACHABLE = {
    ("error: expected `#`",): "an outer attribute is parsed only after a `#` was seen",
    ("unexpected end of input, expected `#`",): "an outer attribute is parsed only after a `#` was seen",
    ("unexpected end of input, expected identifier or literal",):
        "a meta item is parsed only where a token follows (a trailing comma ends the list)",
    ("error: expected `=`",): "the `let` pattern is skipped up to `=`, so only the end of input stops it",
    ("error: expected `in`",): "the `for` pattern is skipped up to `in`, so only the end of input stops it",
    ("unexpected end of input, expected pattern",): "an empty pattern is noticed only at `=`, `in` or `=>`",
    ("error: expected `enum`",): "the walkers report a struct-or-enum failure with their own message",
    ("unexpected end of input, expected `enum`",): "the walkers report a struct-or-enum failure with their own message",
    ("error: expected `{`, `(` or `;`",): "the walkers report a struct-or-enum failure with their own message",
    ("unexpected end of input, expected `{`, `(` or `;`",):
        "the walkers report a struct-or-enum failure with their own message",
    ("Unexpected type `group`",): "the option reader looks through invisible groups before naming the kind",
    ("Unexpected type `lit`",): "literals and `true`/`false` are named by their literal kind",
    ("Unexpected type `verbatim`",): "every literal token the lexer makes has a known kind",
}


def messages():
    found = {}

    def add(where, *parts):
        parts = tuple(p for p in parts if p)
        if parts in COMPOSED:
            for message in COMPOSED[parts]:
                found.setdefault(message, where)
        elif parts:
            found.setdefault(parts, where)

    for path, text in sources():
        where = path.relative_to(SRC).as_posix()
        if where.startswith("boundary/"):
            # Through the token buffer only; neither input form reaches it.
            continue
        for argument in call_arguments(text, "fail_expected"):
            if tuple(pieces(argument)) in COMPOSED:
                add(where, *pieces(argument))
                continue
            for what in pieces(argument):
                add(where, "error: expected " + what)
                add(where, "unexpected end of input, expected " + what)
        for name in ("fail", "fail_at"):
            for argument in call_arguments(text, name):
                # `fail(message)` forwards; literal arguments are messages.
                if pieces(argument):
                    add(where, *pieces(argument))
        for match in re.finditer(r"k\w*Message\s*=\s*((?:\s*\"(?:[^\"\\]|\\.)*\")+)", text):
            add(where, "".join(unescape(s) for s in STRING.findall(match.group(1))))
        if where == "options/option_error.cpp":
            for word in re.findall(r'return "([^"]+)"', body_of(text, "literal_kind_word(")):
                add(where, "Unexpected type `%s`" % word)
            add(where, "Duplicate field `")
            add(where, "Unknown field: `")
            add(where, "Unknown field: `", "`. Did you mean `")
            add(where, "Unknown literal value `")
        if where == "syntax/expr.cpp":
            for word in re.findall(r'return "([^"]+)"', body_of(text, "std::string_view expr_kind_word(")):
                add("options/option_error.cpp", "Unexpected type `%s`" % word)
        if where == "options/reader.cpp":
            for word in re.findall(r'unsupported_format\("(\w+)"\)', text):
                add(where, "Unexpected meta-item format `%s`" % word)
    return found


def recorded_errors():
    lines = []
    for out in sorted(HERE.rglob("*.out")):
        for line in out.read_text(encoding="utf-8", errors="replace").splitlines():
            if "error" in line or ": warning: " in line:
                lines.append(line)
    return lines


def covered(parts, lines):
    for line in lines:
        at = 0
        for part in parts:
            at = line.find(part, at)
            if at < 0:
                break
            at += len(part)
        else:
            return True
    return False


def main():
    show_all = "--all" in sys.argv[1:]
    lines = recorded_errors()
    missing = 0
    found = messages()
    recorded = unreachable = 0
    for parts, where in sorted(found.items(), key=lambda kv: (kv[1], kv[0])):
        if covered(parts, lines):
            state = "recorded"
            recorded += 1
        elif parts in UNREACHABLE:
            state = "unreached"
            unreachable += 1
        else:
            state = "MISSING"
            missing += 1
        if show_all or state == "MISSING":
            note = "  (%s)" % UNREACHABLE[parts] if state == "unreached" else ""
            print("%-9s %-26s %s%s" % (state, where, " ... ".join(parts), note))
    print("%d of %d messages recorded, %d not reachable through the macros, %d missing"
          % (recorded, len(found), unreachable, missing))
    if missing:
        print("add a case that produces each missing message (see README.md)")
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
