#!/usr/bin/env python3
"""Writes the seeds that nest past the engine's limits (256 levels, raw
strings with more than 255 `#`), so the fuzzers start next to the
too-deep and too-long branches instead of having to grow there.

    python3 make_deep_seeds.py        # from anywhere; rewrites the deep_* files

Source seeds go to source/, token buffers for abi_fuzz to wire/ (same
layout as the other wire seeds: macro id, argument length as two
little-endian bytes, argument buffer, item buffer). The output is
deterministic; src/boundary/fuzz_seeds_test.cpp checks that every seed
reaches the branch it is meant for.
"""

import os
import re
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
DEEP = 300  # past the limit of 256 in every form
HASHES = 256  # one past the 255 a raw string may carry

# Macro ids of the C ABI.
SKIP_SERIALIZING_NONE, SERDE_AS, DESERIALIZE_FROM_STR, SERIALIZE_DISPLAY, _, APPLY = range(6)


def nest(depth, open_, close, inner):
    return open_ * depth + inner + close * depth


def raw(hashes, body):
    return "r" + "#" * hashes + '"' + body + '"' + "#" * hashes


def rust_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


SOURCES = {
    # Delimiters past the limit: the lexer refuses the text.
    "deep_groups.rs": "\nstruct S { a: " + nest(DEEP, "(", ")", "u8") + " }\n",
    # Within the lexer's limit, past the parser's: a deep type in groups.
    "deep_parens.rs": "\nstruct S { a: " + nest(250, "(", ",)", "u8") + " }\n",
    # No groups at all, yet deep for the parser: generic arguments.
    "deep_angles.rs": "\nstruct S { a: " + nest(DEEP, "Vec<", ">", "u8") + " }\n",
    # The same depth inside the string that serde_as parses as a type.
    "deep_as_string.rs": "\n#[serde_as]\nstruct S {\n    #[serde_as(as = "
    + rust_string(nest(DEEP, "Vec<", ">", "_"))
    + ")]\n    a: u8,\n}\n",
    # Deep arguments: the attribute's own tokens.
    "deep_args.rs": "crate = " + nest(200, "(", ")", "x") + ", "
    + nest(DEEP, "Vec<", ">", "u8") + " => #[serde(default)]\nstruct S { a: u8 }\n",
    # Raw strings: the longest delimiter allowed, and one more.
    "raw_hashes_max.rs": "\n#[serde_as]\nstruct S {\n    #[serde_as(as = "
    + raw(255, "Vec<_>")
    + ")]\n    a: Vec<u8>,\n}\n",
    "raw_hashes_long.rs": "\nstruct S {\n    #[doc = " + raw(HASHES, "x") + "]\n    a: u8,\n}\n",
    # A raw string past the limit inside a string that the engine lexes.
    "raw_hashes_in_string.rs": "\n#[serde_as]\nstruct S {\n    #[serde_as(as = "
    + rust_string("[u8; " + raw(HASHES, "") + ".len()]")
    + ")]\n    a: u8,\n}\n",
}

# A tokenizer for the plain subset of Rust the seeds above use.
TOKEN = re.compile(
    r"""(?P<space>\s+)
      | (?P<literal>r(?P<h>\#*)"(?:.|\n)*?"(?P=h)|"(?:\\.|[^"\\])*"|\d+)
      | (?P<ident>[A-Za-z_][A-Za-z0-9_]*)
      | (?P<open>[(\[{])
      | (?P<close>[)\]}])
      | (?P<punct>[#:;,=<>!&.\-])""",
    re.X,
)
DELIMITER = {"(": 0, "{": 1, "[": 2}


class Encoder:
    def __init__(self):
        self.span = 0

    def next_span(self):
        self.span += 1
        return self.span

    def encode(self, text):
        out = bytearray()
        pos = 0
        matches = []
        while pos < len(text):
            m = TOKEN.match(text, pos)
            if not m:
                raise ValueError("cannot tokenize at %r" % text[pos : pos + 20])
            matches.append(m)
            pos = m.end()
        for i, m in enumerate(matches):
            kind = m.lastgroup if m.lastgroup != "h" else "literal"
            value = m.group(kind)
            if kind == "space":
                continue
            if kind in ("ident", "literal"):
                data = value.encode()
                tag = 0 if kind == "ident" else 2
                out += struct.pack("<BII", tag, self.next_span(), len(data)) + data
            elif kind == "open":
                out += struct.pack("<BIB", 3, self.next_span(), DELIMITER[value])
            elif kind == "close":
                out += struct.pack("<B", 4)
            else:
                following = matches[i + 1] if i + 1 < len(matches) else None
                joint = following is not None and following.lastgroup == "punct" and following.start() == m.end()
                out += struct.pack("<BIBB", 1, self.next_span(), ord(value), 1 if joint else 0)
        return bytes(out)


def nested_groups(encoder, depth, inner, delimiters=(0, 1, 2, 3)):
    """`depth` groups around `inner`, cycling through every delimiter,
    the invisible one included."""
    out = bytearray()
    for level in range(depth):
        out += struct.pack("<BIB", 3, encoder.next_span(), delimiters[level % len(delimiters)])
    out += inner
    out += struct.pack("<B", 4) * depth
    return bytes(out)


def wire_seed(macro, args, item):
    assert len(args) < 1 << 16
    return struct.pack("<BH", macro, len(args)) + args + item


def wire_seeds():
    seeds = {}

    e = Encoder()
    args = nested_groups(e, DEEP, e.encode("x"))
    seeds["deep_args.bin"] = wire_seed(SERDE_AS, args, e.encode("struct S { a: u8 }"))

    e = Encoder()
    args = e.encode("")
    item = e.encode("struct S { a: ") + nested_groups(e, DEEP, e.encode("u8")) + e.encode(" }")
    seeds["deep_item.bin"] = wire_seed(SKIP_SERIALIZING_NONE, args, item)

    # Exactly as deep as the decoder takes, so one more level in a mutation
    # crosses the limit; the parser's own guard answers first.
    e = Encoder()
    item = e.encode("struct S { a: ") + nested_groups(e, 254, e.encode("u8"), (0,)) + e.encode(" }")
    seeds["limit_item.bin"] = wire_seed(APPLY, e.encode(""), item)

    for name in ("deep_angles.rs", "deep_as_string.rs", "raw_hashes_max.rs", "raw_hashes_in_string.rs"):
        first, _, rest = SOURCES[name].partition("\n")
        e = Encoder()
        args = e.encode(first)
        seeds[name.replace(".rs", ".bin")] = wire_seed(SERDE_AS, args, e.encode(rest))
    return seeds


def main():
    for name, text in SOURCES.items():
        with open(os.path.join(HERE, "source", name), "w", newline="\n") as f:
            f.write(text)
    for name, data in wire_seeds().items():
        with open(os.path.join(HERE, "wire", name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
