#!/usr/bin/env python3
"""Writes the benchmark crates: the same N items three times.

  with_quillon   items use quillon's skip_serializing_none and SerializeDisplay
  with_peer      items use the syn-based peer_macros of the same names
  hand_expanded  the macros' output written out by hand: the cost rustc pays
                 for the items themselves, with no macro expansion

Every item carries #[derive(Inert)] so the serde attributes are accepted
without running serde's derive. The sources differ only in their imports and,
for hand_expanded, in having no macros at all.
"""

import argparse
import re
import os
import sys

SKIP = '#[serde(skip_serializing_if = "Option::is_none")]'


def named_struct(i, variant):
    """A struct of eight named fields, four of them Options."""
    out = []
    fields = [
        ("", "pub id: u64"),
        ("", "pub name: Option<String>"),
        ('#[serde(rename = "tag")]', "pub label: Option<Box<str>>"),
        ("", "pub count: u32"),
        ("#[serialize_always]", "pub flag: Option<bool>"),
        ("", "pub data: Vec<u8>"),
        ('#[serde(skip_serializing_if = "Option::is_none")]',
         "pub extra: std::option::Option<i64>"),
        ("", "pub pair: (u16, String)"),
    ]
    out.append(f"pub struct S{i} {{")
    for attr, decl in fields:
        out.extend(field_lines(attr, decl, variant, "    "))
    out.append("}")
    return out


def generic_struct(i, variant):
    """A generic struct with a where clause, four Option fields of eight."""
    out = [f"pub struct G{i}<T, U = u8>", "where", "    T: Clone,", "{"]
    fields = [
        ("", "pub value: Option<T>"),
        ("", "pub other: T"),
        ("", "pub small: Option<U>"),
        ("", "pub count: usize"),
        ('#[serde(default)]', "pub nested: Option<Vec<T>>"),
        ("", "pub text: String"),
        ("#[serialize_always]", "pub seen: ::core::option::Option<u64>"),
        ("", "pub marker: std::marker::PhantomData<U>"),
    ]
    for attr, decl in fields:
        out.extend(field_lines(attr, decl, variant, "    "))
    out.append("}")
    return out


def tuple_struct(i, variant):
    """A tuple struct of eight fields, four of them Options."""
    decls = [
        ("", "pub Option<u8>"),
        ("", "pub u32"),
        ("", "pub Option<String>"),
        ("", "pub Vec<u8>"),
        ("", "pub (Option<i8>)"),
        ("", "pub char"),
        ("#[serialize_always]", "pub ::std::option::Option<u16>"),
        ("", "pub bool"),
    ]
    out = [f"pub struct T{i}("]
    for attr, decl in decls:
        out.extend(field_lines(attr, decl, variant, "    "))
    out.append(");")
    return out


def enum(i, variant):
    """An enum with unit, named and tuple variants: eight fields, four Options."""
    out = [f"pub enum E{i} {{", "    Empty,", "    Named {"]
    for attr, decl in [
        ("", "a: Option<u32>"),
        ("", "b: String"),
        ("#[serialize_always]", "c: Option<u8>"),
        ("", "d: u64"),
    ]:
        out.extend(field_lines(attr, decl, variant, "        "))
    out.append("    },")
    out.append("    Tuple(")
    for attr, decl in [
        ("", "Option<String>"),
        ("", "u16"),
        ("", "core::option::Option<bool>"),
        ("", "Vec<u8>"),
    ]:
        out.extend(field_lines(attr, decl, variant, "        "))
    out.append("    ),")
    out.append("}")
    return out


def is_option(decl):
    """Whether the field's written type is one that the macro treats as Option."""
    ty = decl[4:] if decl.startswith("pub ") else decl
    if re.match(r"^[a-z_]+: ", ty):
        ty = ty.split(": ", 1)[1]
    ty = ty.strip("()")
    return re.match(r"^((::)?(std|core)::option::)?Option\b", ty) is not None


def field_lines(attr, decl, variant, indent):
    """The field as written by the user, or as the macro leaves it."""
    lines = []
    if variant != "hand_expanded":
        if attr:
            lines.append(indent + attr)
        lines.append(indent + decl + ",")
        return lines
    # What skip_serializing_none produces: the marker is dropped, a field that
    # names skip_serializing_if is kept as is, other Options get the attribute.
    if attr and attr != "#[serialize_always]":
        lines.append(indent + attr)
    if (is_option(decl) and attr != "#[serialize_always]"
            and "skip_serializing_if" not in attr):
        lines.append(indent + SKIP)
    lines.append(indent + decl + ",")
    return lines


def display_impl(name, generics):
    if generics:
        head = f"impl<T: Clone, U> fmt::Display for {name}<T, U>"
    else:
        head = f"impl fmt::Display for {name}"
    return [
        head + " {",
        "    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {",
        f'        f.write_str("{name}")',
        "    }",
        "}",
    ]


def hand_serialize_impl(name, generics):
    """What the display derive writes, as the peer names its paths."""
    if generics:
        head = (f"impl<T, U> ::serde::Serialize for {name}<T, U>\n"
                "where\n    T: Clone,\n    Self: ::core::fmt::Display,")
    else:
        head = (f"impl ::serde::Serialize for {name}\n"
                "where\n    Self: ::core::fmt::Display,")
    return [
        "#[automatically_derived]",
        head,
        "{",
        "    fn serialize<__S>(&self, serializer: __S)"
        " -> ::core::result::Result<__S::Ok, __S::Error>",
        "    where",
        "        __S: ::serde::Serializer,",
        "    {",
        "        serializer.collect_str(&self)",
        "    }",
        "}",
    ]


def item(i, variant):
    if i % 5 == 4:
        name, generics, body = f"E{i}", False, enum(i, variant)
    elif i % 10 == 7:
        name, generics, body = f"T{i}", False, tuple_struct(i, variant)
    elif i % 8 == 3:
        name, generics, body = f"G{i}", True, generic_struct(i, variant)
    else:
        name, generics, body = f"S{i}", False, named_struct(i, variant)
    display = i % 4 == 0
    out = []
    if variant != "hand_expanded":
        out.append("#[skip_serializing_none]")
    out.append("#[derive(Inert)]")
    if display and variant != "hand_expanded":
        out.append("#[derive(SerializeDisplay)]")
    out.extend(body)
    if display:
        if variant == "hand_expanded":
            out.extend(hand_serialize_impl(name, generics))
        out.extend(display_impl(name, generics))
    out.append("")
    return out


def lib_rs(n, variant):
    out = [
        "//! Generated by bench/generate.py; do not edit.",
        "#![allow(dead_code, unused_parens)]",
        "",
        "use std::fmt;",
        "",
        "use bench_support::Inert;",
    ]
    if variant == "with_quillon":
        out.append("use quillon::{skip_serializing_none, SerializeDisplay};")
    elif variant == "with_peer":
        out.append("use peer_macros::{skip_serializing_none, SerializeDisplay};")
    out.append("")
    for i in range(n):
        out.extend(item(i, variant))
    return "\n".join(out) + "\n"


def cargo_toml(variant, crate_dir, bench_dir, quillon_dir, standalone):
    def rel(path):
        return os.path.relpath(path, crate_dir)

    deps = [f'bench_support = {{ path = "{rel(os.path.join(bench_dir, "support"))}" }}']
    serde = 'serde = { version = "1", default-features = false, features = ["std"] }'
    if variant == "with_quillon":
        deps.append(f'quillon = {{ path = "{rel(os.path.join(quillon_dir, "quillon"))}" }}')
    elif variant == "with_peer":
        deps.append(f'peer_macros = {{ path = "{rel(os.path.join(bench_dir, "peer_macros"))}" }}')
        deps.append(serde)
    else:
        deps.append(serde)
    text = [
        "# Generated by bench/generate.py; do not edit.",
        "[package]",
        f'name = "bench_{variant}"',
        'version = "0.0.0"',
        'edition = "2021"',
        "publish = false",
        "",
        "[dependencies]",
        *deps,
    ]
    if standalone:
        text += ["", "[workspace]"]
    return "\n".join(text) + "\n"


def write_if_changed(path, text):
    try:
        with open(path) as f:
            if f.read() == text:
                return
    except FileNotFoundError:
        pass
    with open(path, "w") as f:
        f.write(text)


def main():
    bench_dir = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("-n", type=int, default=2000, help="items per crate (default 2000)")
    parser.add_argument("--out", default=os.path.join(bench_dir, "gen"),
                        help="directory to write the crates into (default bench/gen)")
    parser.add_argument("--quillon-dir", default=os.path.dirname(bench_dir),
                        help="directory holding quillon/ and quillon_macros/")
    parser.add_argument("--only", choices=["with_quillon", "with_peer", "hand_expanded"],
                        action="append", help="write only this crate (repeatable)")
    parser.add_argument("--standalone", action="store_true",
                        help="give each crate its own [workspace] table")
    args = parser.parse_args()
    if args.n < 1:
        sys.exit("-n must be at least 1")

    for variant in args.only or ["with_quillon", "with_peer", "hand_expanded"]:
        crate_dir = os.path.join(os.path.abspath(args.out), variant)
        os.makedirs(os.path.join(crate_dir, "src"), exist_ok=True)
        write_if_changed(os.path.join(crate_dir, "Cargo.toml"),
                         cargo_toml(variant, crate_dir, bench_dir,
                                    os.path.abspath(args.quillon_dir), args.standalone))
        write_if_changed(os.path.join(crate_dir, "src", "lib.rs"), lib_rs(args.n, variant))
        print(f"wrote {crate_dir} ({args.n} items)")


if __name__ == "__main__":
    main()
