#!/usr/bin/env python3
"""Lists the engine's diagnostic messages and whether the golden corpus
records each one.

Messages are read from the engine's message table (src/utils/messages.def).
A text without holes is one message. A text with `{}` holes forms one
message for each filling that FILLS lists; the words that `expected {}`
names are read from the `fail_expected(...)` call sites, and the kinds that
`Unexpected type {}` and `Unexpected meta-item format {}` name from the
functions that choose them. Any other text with holes counts by its literal
pieces. The boundary's messages are left out: neither input form reaches
them. A message counts as recorded when some error or warning line of a
`.out` file contains its literal pieces in order.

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
TABLE = SRC / "utils" / "messages.def"


def sources():
    for path in sorted(SRC.rglob("*.[ch]pp")):
        name = path.name
        if re.search(r"_(test|fuzz)\.cpp$", name) or path.parent.name in ("testing", "tools"):
            continue
        yield path, path.read_text(encoding="utf-8")


def unescape(text):
    return re.sub(r'\\(.)', lambda m: {"n": "\n", "t": "\t"}.get(m.group(1), m.group(1)), text)


STRING = re.compile(r'"((?:[^"\\\n]|\\.)*)"')
ENTRY = re.compile(r'^QUILLON_MESSAGE\((\w+),\s*((?:"(?:[^"\\]|\\.)*"\s*)+)\)', re.M)


def table():
    """The (id, text) entries of the message table before the boundary's."""
    text = TABLE.read_text(encoding="utf-8")
    text = text[:text.index("// --- the boundary")]
    return [(m.group(1), "".join(unescape(s) for s in STRING.findall(m.group(2))))
            for m in ENTRY.finditer(text)]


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
    """The body of the function defined with `signature`; "" where it is
    only declared."""
    start = text.find(signature)
    while start >= 0:
        brace, semicolon = text.find("{", start), text.find(";", start)
        if brace >= 0 and (semicolon < 0 or brace < semicolon):
            break
        start = text.find(signature, start + 1)
    if start < 0:
        return ""
    start = text.index("{", start)
    depth, i = 0, start
    while True:
        depth += {"{": 1, "}": -1}.get(text[i], 0)
        i += 1
        if depth == 0:
            return text[start:i]


# The fillings of texts whose holes take a few fixed words.
QUOTED = ["string", "byte string", "C string"]
FILLS = {
    "FloatBaseNotSupported": ["hexadecimal", "octal", "binary"],
    "UnterminatedQuote": ["character", "byte"],
    "UnterminatedDoubleQuote": QUOTED,
    "EmptyQuote": ["character", "byte"],
    "MoreThanOneCodepoint": ["character", "byte"],
    "BareCarriageReturn": QUOTED + ["raw string"],
    "NonAsciiInBytes": ["byte", "byte string"],
    "MustBeEscaped": ["character", "byte"],
    "UnicodeEscapeInBytes": ["byte", "byte string"],
}

# `fail_expected(...)` arguments put together from several choices; each
# entry lists the words the choices make.
COMPOSED = {
    ("`",): [],  # fail_expected("`" + op + "`"): the operators are listed by their own call sites
}


# Messages the table can form that no input reaches through the macro
# entries, with the reason.
UNREACHABLE = {
    ("error: expected `#`",): "an outer attribute is parsed only after a `#` was seen",
    ("unexpected end of input, expected `#`",): "an outer attribute is parsed only after a `#` was seen",
    ("unexpected end of input, expected identifier or literal",):
        "a meta item is parsed only where a token follows (a trailing comma ends the list)",
    ("error: expected `=`",): "the `let` pattern is skipped up to `=`, so only the end of input stops it",
    ("error: expected `in`",): "the `for` pattern is skipped up to `in`, so only the end of input stops it",
    ("unexpected end of input, expected pattern",): "an empty pattern is noticed only at `=`, `in` or `=>`",
    ("error: expected `struct` or `enum`",): "the walkers report a struct-or-enum failure with their own message",
    ("unexpected end of input, expected `struct` or `enum`",):
        "the walkers report a struct-or-enum failure with their own message",
    ("error: expected `enum`",): "the walkers report a struct-or-enum failure with their own message",
    ("unexpected end of input, expected `enum`",): "the walkers report a struct-or-enum failure with their own message",
    ("error: expected `{`, `(` or `;`",): "the walkers report a struct-or-enum failure with their own message",
    ("unexpected end of input, expected `{`, `(` or `;`",):
        "the walkers report a struct-or-enum failure with their own message",
    ("Unexpected type `group`",): "the option reader looks through invisible groups before naming the kind",
    ("Unexpected type `lit`",): "literals and `true`/`false` are named by their literal kind",
    ("Unexpected type `verbatim`",): "every literal token the lexer makes has a known kind",
    ("token text longer than 4 GiB",): "token texts come from source text or macro input far below 4 GiB",
}


def fillings(texts):
    """The arguments each text with holes is filled with, read from the
    call sites and the kind-word functions."""
    expected, kinds, formats = [], [], []
    for path, text in sources():
        for argument in call_arguments(text, "fail_expected"):
            parts = tuple(pieces(argument))
            expected.extend(COMPOSED.get(parts, parts))
        for signature in ("std::string_view literal_kind_word(", "std::string_view expr_kind_word("):
            kinds.extend(re.findall(r'return "([^"]+)"', body_of(text, signature)))
        formats.extend(re.findall(r'unsupported_format\("(\w+)"\)', text))
    return {"Expected": expected, "ExpectedAtEnd": expected,
            "UnexpectedType": kinds, "UnsupportedFormat": formats, **FILLS}


def messages():
    found = {}
    entries = table()
    fills = fillings(entries)
    for name, text in entries:
        prefix = "error: " if name == "Expected" else ""
        holes = text.split("{}")
        if len(holes) == 1:
            found.setdefault((prefix + text,), name)
        elif name in fills:
            for word in fills[name]:
                found.setdefault((prefix + text.replace("{}", word),), name)
        else:
            found.setdefault(tuple(p for p in holes if p), name)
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
