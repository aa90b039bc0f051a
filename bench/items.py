#!/usr/bin/env python3
"""Inputs of the expansion measurements.

  crates DIR --quillon-dir Q [-n N]
      Writes a cargo workspace to DIR with one crate per macro under test
      (see MACROS), each holding the same N structs of ten fields, half of
      them annotated, and the crate `icount_base` with the same structs and
      no macro attribute. bench/icount counts the instructions rustc spends
      checking each of them.

  wire DIR [--sizes 1024,...]
      Writes the items fed to bench/engine_driver straight through the C
      ABI, in the engine's wire format: `typical.*` (one struct of the
      crates above) and `sized_<bytes>.*` (one struct of about that many
      bytes of source), each as `.args`, `.item` and `.tokens` (the token
      count of the item), for every macro id.

  tokens
      Prints the token count of one struct of the crates above.

A token is one leaf or one group of the token tree, as a macro that walks
its input meets them (the closing delimiter is not a token of its own).
"""

import argparse
import os
import struct
import sys

# The attribute lines put above every struct of each measured crate, by the
# crate's name; `base` is what the others are measured against. The macros
# are named by path, so that the helper attribute `serde_as` of `Inert`
# cannot be taken for the macro.
MACROS = {
    "base": [],
    "floor": ["#[floor_macro::walk_only]"],
    "syn": ["#[syn_round_trip::syn_round_trip]"],
    "serde_as": ["#[quillon::serde_as]"],
    "skip_serializing_none": ["#[quillon::skip_serializing_none]"],
    "apply": ["#[quillon::apply(Option => #[serde(default)], "
              "Vec<_> => #[serde(skip_serializing_if = \"Vec::is_empty\")])]"],
    "serialize_display": ["#[derive(quillon::SerializeDisplay)]"],
    "deserialize_fromstr": ["#[derive(quillon::DeserializeFromStr)]"],
}

ENGINE_SRC = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..",
                          "quillon_macros", "engine", "src")


def def_table(relative, macro):
    """The (name, code) entries `macro(Name, code)` of one of the engine's
    boundary tables, the one place the codes are written."""
    entries = {}
    with open(os.path.join(ENGINE_SRC, relative)) as table:
        for line in table:
            line = line.strip()
            if line.startswith(macro + "(") and line.endswith(")"):
                name, code = line[len(macro) + 1:-1].split(",")
                entries[name.strip()] = int(code)
    return entries


MACRO_IDS = def_table("macros/macro_ids.def", "QUILLON_MACRO")
WIRE_TAGS = def_table("boundary/wire.def", "QUILLON_WIRE_TAG")
WIRE_DELIMITERS = def_table("boundary/wire.def", "QUILLON_WIRE_DELIMITER")
WIRE_SPACING = def_table("boundary/wire.def", "QUILLON_WIRE_SPACING")

# Engine macros for the wire inputs, with the argument tokens each gets.
ENGINE_MACROS = {
    "skip_serializing_none": (MACRO_IDS["SkipSerializingNone"], ""),
    "serde_as": (MACRO_IDS["SerdeAs"], ""),
    "deserialize_fromstr": (MACRO_IDS["DeserializeFromStr"], None),
    "serialize_display": (MACRO_IDS["SerializeDisplay"], None),
    "apply": (MACRO_IDS["Apply"], "Option => #[serde(default)], Vec<_> => #[serde(skip_serializing_if = \"Vec::is_empty\")]"),
}

# Ten fields: (annotation or "", declaration). Five carry a serde_as
# annotation; the others mix plain types, Options and serde attributes.
FIELDS = [
    ('#[serde_as(as = "DisplayFromStr")]', "pub id: core::num::NonZeroU64"),
    ('#[serde(rename = "display_name")]', "pub name: std::borrow::Cow<'static, str>"),
    ('#[serde_as(as = "Option<DisplayFromStr>")]', "pub port: Option<core::num::NonZeroU16>"),
    ('#[serde(default, rename = "labels")]', "pub tags: std::vec::Vec<std::string::String>"),
    ('#[serde_as(as = "Vec<DisplayFromStr>")]', "pub samples: std::vec::Vec<u32>"),
    ("#[serde(default)]", "pub parent: Option<std::boxed::Box<str>>"),
    ('#[serde_as(as = "std::collections::BTreeMap<DisplayFromStr, _>")]',
     "pub limits: std::collections::BTreeMap<u8, std::string::String>"),
    ('#[serde(default)]', "pub pair: (u16, std::string::String, Option<char>)"),
    ('#[serde_as(as = "Option<Vec<(DisplayFromStr, _)>>")]',
     "pub extra: Option<std::vec::Vec<(i64, bool)>>"),
    ('#[serde(skip_serializing_if = "is_false")]', "pub enabled: bool"),
]


def struct_lines(name, attrs, fields=FIELDS):
    out = list(attrs)
    out.append("#[derive(Inert)]")
    out.append('#[serde(deny_unknown_fields, rename_all = "camelCase")]')
    out.append(f"pub struct {name} {{")
    for attr, decl in fields:
        if attr:
            out.append("    " + attr)
        out.append("    " + decl + ",")
    out.append("}")
    return out


def support_impls(name):
    """Display and FromStr, which the two derives' impls require; every crate has them."""
    return [
        f"impl fmt::Display for {name} {{",
        "    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {",
        f'        f.write_str("{name}")',
        "    }",
        "}",
        f"impl FromStr for {name} {{",
        "    type Err = String;",
        "    fn from_str(_: &str) -> Result<Self, String> {",
        '        Err(String::from("unsupported"))',
        "    }",
        "}",
    ]


def lib_rs(variant, count):
    attrs = MACROS[variant]
    out = [
        "//! Generated by bench/items.py; do not edit.",
        "#![allow(dead_code)]",
        "use std::fmt;",
        "use std::str::FromStr;",
        "use bench_support::Inert;",
    ]
    out.append("fn is_false(value: &bool) -> bool { !*value }")
    for i in range(count):
        name = f"Record{i}"
        out.extend(struct_lines(name, attrs))
        out.extend(support_impls(name))
    return "\n".join(out) + "\n"


def write_crates(out_dir, quillon_dir, bench_dir, count):
    out_dir = os.path.abspath(out_dir)
    os.makedirs(out_dir, exist_ok=True)
    members = []
    for variant in MACROS:
        crate = f"icount_{variant}"
        members.append(f'"{crate}"')
        crate_dir = os.path.join(out_dir, crate)
        os.makedirs(os.path.join(crate_dir, "src"), exist_ok=True)

        def rel(path):
            return os.path.relpath(path, crate_dir)

        # Every crate has the same dependencies, so that their command lines
        # differ only in the crate name.
        toml = "\n".join([
            "# Generated by bench/items.py; do not edit.",
            "[package]",
            f'name = "{crate}"',
            'version = "0.0.0"',
            'edition = "2021"',
            "publish = false",
            "",
            "[dependencies]",
            f'bench_support = {{ path = "{rel(os.path.join(bench_dir, "support"))}" }}',
            f'floor_macro = {{ path = "{rel(os.path.join(bench_dir, "floor"))}" }}',
            f'syn_round_trip = {{ path = "{rel(os.path.join(bench_dir, "syn_round_trip"))}" }}',
            f'quillon = {{ path = "{rel(os.path.join(os.path.abspath(quillon_dir), "quillon"))}" }}',
        ]) + "\n"
        write_if_changed(os.path.join(crate_dir, "Cargo.toml"), toml)
        write_if_changed(os.path.join(crate_dir, "src", "lib.rs"), lib_rs(variant, count))
    write_if_changed(os.path.join(out_dir, "Cargo.toml"),
                     "# Generated by bench/items.py; do not edit.\n[workspace]\nresolver = \"2\"\n"
                     f"members = [{', '.join(members)}]\n")


def write_if_changed(path, text):
    try:
        with open(path) as f:
            if f.read() == text:
                return
    except FileNotFoundError:
        pass
    with open(path, "w") as f:
        f.write(text)


# --- A lexer for the generated code and the engine's wire format. ---

PUNCT = set("=<>!~+-*/%^&|@.,;:#$?'")
OPEN = {"(": WIRE_DELIMITERS["Parenthesis"], "{": WIRE_DELIMITERS["Brace"],
        "[": WIRE_DELIMITERS["Bracket"]}
CLOSE = {")": "(", "}": "{", "]": "["}


def lex(text):
    """Token records: ("ident", s), ("punct", ch, joint), ("literal", s),
    ("open", delimiter), ("close",). Handles what this file generates:
    identifiers, integer and string literals, punctuation, groups and
    lifetimes; no comments."""
    out = []
    i, n = 0, len(text)
    stack = []
    while i < n:
        c = text[i]
        if c.isspace():
            i += 1
        elif c.isalpha() or c == "_":
            j = i
            while j < n and (text[j].isalnum() or text[j] == "_"):
                j += 1
            if text[i:j] == "r" and j < n and text[j] == "#":
                j += 1
                while j < n and (text[j].isalnum() or text[j] == "_"):
                    j += 1
            out.append(("ident", text[i:j]))
            i = j
        elif c.isdigit():
            j = i
            while j < n and (text[j].isalnum() or text[j] == "_"):
                j += 1
            out.append(("literal", text[i:j]))
            i = j
        elif c == '"':
            j = i + 1
            while text[j] != '"':
                j += 2 if text[j] == "\\" else 1
            out.append(("literal", text[i:j + 1]))
            i = j + 1
        elif c in OPEN:
            stack.append(c)
            out.append(("open", OPEN[c]))
            i += 1
        elif c in CLOSE:
            if not stack or stack.pop() != CLOSE[c]:
                raise ValueError(f"unbalanced {c!r} at {i}")
            out.append(("close",))
            i += 1
        elif c in PUNCT:
            # A lifetime's quote is joint with the identifier after it, as
            # the compiler hands it over; other punctuation is joint when
            # more punctuation follows at once.
            joint = i + 1 < n and (text[i + 1] in PUNCT or (c == "'" and text[i + 1].isalpha()))
            out.append(("punct", c, joint))
            i += 1
        else:
            raise ValueError(f"unexpected {c!r} at {i}")
    if stack:
        raise ValueError("unclosed group")
    return out


def count_tokens(records):
    return sum(1 for r in records if r[0] != "close")


def encode(records, spans):
    """Wire bytes; `spans` is the next span id (a one-element list), shared
    by the buffers of one call as the macro crate numbers them."""
    out = bytearray()

    def span():
        out.extend(struct.pack("<I", spans[0]))
        spans[0] += 1

    for r in records:
        if r[0] in ("ident", "literal"):
            out.append(WIRE_TAGS["Ident" if r[0] == "ident" else "Literal"])
            span()
            data = r[1].encode()
            out.extend(struct.pack("<I", len(data)))
            out.extend(data)
        elif r[0] == "punct":
            out.append(WIRE_TAGS["Punct"])
            span()
            out.append(ord(r[1]))
            out.append(WIRE_SPACING["Joint" if r[2] else "Alone"])
        elif r[0] == "open":
            out.append(WIRE_TAGS["Open"])
            span()
            out.append(r[1])
        else:
            out.append(WIRE_TAGS["Close"])
    return bytes(out)


def sized_fields(target_bytes):
    """Fields cycling through FIELDS, renamed, until the struct's source
    reaches about `target_bytes`."""
    fields, size, i = [], 40, 0
    while size < target_bytes:
        attr, decl = FIELDS[i % len(FIELDS)]
        field_name, rest = decl[4:].split(":", 1)
        decl = f"pub {field_name}_{i}:{rest}"
        fields.append((attr, decl))
        size += len(attr) + len(decl) + 10
        i += 1
    return fields


def write_wire(out_dir, sizes):
    os.makedirs(out_dir, exist_ok=True)
    cases = [("typical", FIELDS)] + [(f"sized_{s}", sized_fields(s)) for s in sizes]
    for case, fields in cases:
        source = "\n".join(struct_lines("Record", [], fields)) + "\n"
        item_records = lex(source)
        for name, (macro_id, args) in ENGINE_MACROS.items():
            spans = [1]
            args_records = lex(args) if args else []
            args_bytes = encode(args_records, spans) if args is not None else b""
            item_bytes = encode(item_records, spans)
            base = os.path.join(out_dir, f"{case}.{name}")
            with open(base + ".args", "wb") as f:
                f.write(args_bytes)
            with open(base + ".item", "wb") as f:
                f.write(item_bytes)
            with open(base + ".info", "w") as f:
                f.write(f"{macro_id} {count_tokens(item_records)} {len(source.encode())}\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = parser.add_subparsers(dest="command", required=True)
    crates = sub.add_parser("crates")
    crates.add_argument("dir")
    crates.add_argument("--quillon-dir", required=True)
    crates.add_argument("-n", type=int, default=400)
    wire = sub.add_parser("wire")
    wire.add_argument("dir")
    wire.add_argument("--sizes", default="1024,4096,16384,65536,262144,1048576")
    sub.add_parser("tokens")
    args = parser.parse_args()
    bench_dir = os.path.dirname(os.path.abspath(__file__))
    if args.command == "crates":
        write_crates(args.dir, args.quillon_dir, bench_dir, args.n)
    elif args.command == "wire":
        write_wire(args.dir, [int(s) for s in args.sizes.split(",")])
    else:
        print(count_tokens(lex("\n".join(struct_lines("Record0", [])))))


if __name__ == "__main__":
    sys.exit(main())
