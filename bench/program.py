#!/usr/bin/env python3
"""Writes a small serde + serde_json application three times, for the
cold-build comparison of bench/cold:

  program_plain    serde's derives only: the Option fields name
                   skip_serializing_if, the numbers kept as strings go
                   through a `display_from_str` module written by hand, and
                   the string-like identifiers have hand-written impls
  program_quillon  the same types with quillon's macros doing that work:
                   #[serde_as] with DisplayFromStr, #[skip_serializing_none]
                   and #[derive(SerializeDisplay, DeserializeFromStr)]
  program_syn3     the same with the macros of peer_syn3/ (written on the
                   syn 3 that serde's derive builds anyway):
                   #[skip_serializing_none] and the two derives, and
                   quillon's adapters named in serde's own attribute,
                   #[serde(with = "quillon::As::<DisplayFromStr>")], from the
                   runtime crate built without its macros (--peer-quillon-dir,
                   default Q)

Each round-trips a value of every type through JSON in main() and checks that
it comes back equal, so each is a working program of the same behaviour.

quillon and peer_syn3 are git dependencies of the repositories Q (holding
quillon/ and quillon_macros/) and PEER (holding peer_syn3/), which must be
git repositories with those crates committed: Cargo builds a git dependency
as it builds one from a registry (not incremental, rustc's default codegen
units, lints capped), while the program's own crate is built as a user's
crate is (incremental, the dev profile). With --path-deps they are path
dependencies of the working trees instead (PEER defaults to this directory),
which Cargo compiles as local packages: incremental, lints on.

usage: program.py DIR --quillon-dir Q [--peer-quillon-dir Q2] [--peer-dir PEER]
                  [--path-deps] [--modules M]
"""

import argparse
import os
import urllib.parse

# One domain module; {M} is its name. A line starting with letters and a
# colon is only in the variants named by the letters: P plain, Q quillon,
# S the syn 3 peer ("QS:" in both macro variants).
MODULE = r'''
pub mod {M} {
    use serde::{Deserialize, Serialize};
    use std::collections::BTreeMap;
    use std::fmt;
    use std::str::FromStr;
Q:    use quillon::{serde_as, skip_serializing_none, DeserializeFromStr, DisplayFromStr, SerializeDisplay};
S:    use peer_syn3::{skip_serializing_none, DeserializeFromStr, SerializeDisplay};
S:    use quillon::DisplayFromStr;

    /// A stock-keeping unit, written as "AB-1234".
QS:    #[derive(Debug, Clone, PartialEq, Eq, PartialOrd, Ord, SerializeDisplay, DeserializeFromStr)]
P:    #[derive(Debug, Clone, PartialEq, Eq, PartialOrd, Ord)]
    pub struct Sku {
        pub prefix: String,
        pub number: u32,
    }

    impl fmt::Display for Sku {
        fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
            write!(f, "{}-{}", self.prefix, self.number)
        }
    }

    impl FromStr for Sku {
        type Err = String;
        fn from_str(s: &str) -> Result<Self, String> {
            let (prefix, number) = s.split_once('-').ok_or_else(|| format!("no dash in {s:?}"))?;
            let number = number.parse().map_err(|e| format!("bad number in {s:?}: {e}"))?;
            Ok(Sku { prefix: prefix.to_string(), number })
        }
    }
P:
P:    impl Serialize for Sku {
P:        fn serialize<S: serde::Serializer>(&self, serializer: S) -> Result<S::Ok, S::Error> {
P:            serializer.collect_str(self)
P:        }
P:    }
P:
P:    impl<'de> Deserialize<'de> for Sku {
P:        fn deserialize<D: serde::Deserializer<'de>>(deserializer: D) -> Result<Self, D::Error> {
P:            let text = String::deserialize(deserializer)?;
P:            text.parse().map_err(serde::de::Error::custom)
P:        }
P:    }

    /// A currency code, written as its three letters.
QS:    #[derive(Debug, Clone, Copy, PartialEq, Eq, SerializeDisplay, DeserializeFromStr)]
P:    #[derive(Debug, Clone, Copy, PartialEq, Eq)]
    pub enum Currency {
        Eur,
        Usd,
        Chf,
    }

    impl fmt::Display for Currency {
        fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
            f.write_str(match self {
                Currency::Eur => "EUR",
                Currency::Usd => "USD",
                Currency::Chf => "CHF",
            })
        }
    }

    impl FromStr for Currency {
        type Err = String;
        fn from_str(s: &str) -> Result<Self, String> {
            match s {
                "EUR" => Ok(Currency::Eur),
                "USD" => Ok(Currency::Usd),
                "CHF" => Ok(Currency::Chf),
                _ => Err(format!("unknown currency {s:?}")),
            }
        }
    }
P:
P:    impl Serialize for Currency {
P:        fn serialize<S: serde::Serializer>(&self, serializer: S) -> Result<S::Ok, S::Error> {
P:            serializer.collect_str(self)
P:        }
P:    }
P:
P:    impl<'de> Deserialize<'de> for Currency {
P:        fn deserialize<D: serde::Deserializer<'de>>(deserializer: D) -> Result<Self, D::Error> {
P:            let text = String::deserialize(deserializer)?;
P:            text.parse().map_err(serde::de::Error::custom)
P:        }
P:    }

Q:    #[serde_as]
    #[derive(Debug, Clone, PartialEq, Serialize, Deserialize)]
    pub struct Money {
Q:        #[serde_as(as = "DisplayFromStr")]
S:        #[serde(with = "quillon::As::<DisplayFromStr>")]
P:        #[serde(with = "crate::display_from_str")]
        pub cents: i64,
        pub currency: Currency,
    }

QS:    #[skip_serializing_none]
    #[derive(Debug, Clone, PartialEq, Serialize, Deserialize)]
    #[serde(rename_all = "camelCase")]
    pub struct Address {
        pub street: String,
P:        #[serde(skip_serializing_if = "Option::is_none")]
        pub extra_line: Option<String>,
        pub city: String,
        pub postal_code: String,
P:        #[serde(skip_serializing_if = "Option::is_none")]
        pub region: Option<String>,
        pub country: String,
    }

Q:    #[serde_as]
QS:    #[skip_serializing_none]
    #[derive(Debug, Clone, PartialEq, Serialize, Deserialize)]
    #[serde(rename_all = "camelCase")]
    pub struct Customer {
Q:        #[serde_as(as = "DisplayFromStr")]
S:        #[serde(with = "quillon::As::<DisplayFromStr>")]
P:        #[serde(with = "crate::display_from_str")]
        pub id: u64,
        pub name: String,
P:        #[serde(skip_serializing_if = "Option::is_none")]
        pub email: Option<String>,
P:        #[serde(skip_serializing_if = "Option::is_none")]
        pub phone: Option<String>,
        pub billing: Address,
P:        #[serde(skip_serializing_if = "Option::is_none")]
        pub shipping: Option<Address>,
        #[serde(default)]
        pub tags: Vec<String>,
    }

Q:    #[serde_as]
QS:    #[skip_serializing_none]
    #[derive(Debug, Clone, PartialEq, Serialize, Deserialize)]
    #[serde(rename_all = "camelCase")]
    pub struct Line {
        pub sku: Sku,
Q:        #[serde_as(as = "DisplayFromStr")]
S:        #[serde(with = "quillon::As::<DisplayFromStr>")]
P:        #[serde(with = "crate::display_from_str")]
        pub quantity: u32,
        pub unit_price: Money,
P:        #[serde(skip_serializing_if = "Option::is_none")]
        pub discount: Option<Money>,
P:        #[serde(skip_serializing_if = "Option::is_none")]
        pub note: Option<String>,
    }

    #[derive(Debug, Clone, PartialEq, Serialize, Deserialize)]
    #[serde(tag = "kind", rename_all = "snake_case")]
    pub enum Payment {
        Card { last_digits: String, holder: String },
        Transfer { iban: String, reference: Option<String> },
        Voucher(VoucherCode),
        OnDelivery,
    }

Q:    #[serde_as]
    #[derive(Debug, Clone, PartialEq, Serialize, Deserialize)]
    pub struct VoucherCode {
        pub code: String,
Q:        #[serde_as(as = "DisplayFromStr")]
S:        #[serde(with = "quillon::As::<DisplayFromStr>")]
P:        #[serde(with = "crate::display_from_str")]
        pub value_cents: u32,
    }

    #[derive(Debug, Clone, Copy, PartialEq, Serialize, Deserialize)]
    #[serde(rename_all = "snake_case")]
    pub enum Status {
        Draft,
        Placed,
        Paid,
        Shipped,
        Delivered,
        Cancelled,
    }

QS:    #[skip_serializing_none]
    #[derive(Debug, Clone, PartialEq, Serialize, Deserialize)]
    pub struct Event {
        pub at: String,
        pub status: Status,
P:        #[serde(skip_serializing_if = "Option::is_none")]
        pub by: Option<String>,
    }

Q:    #[serde_as]
QS:    #[skip_serializing_none]
    #[derive(Debug, Clone, PartialEq, Serialize, Deserialize)]
    #[serde(rename_all = "camelCase")]
    pub struct Order {
Q:        #[serde_as(as = "DisplayFromStr")]
S:        #[serde(with = "quillon::As::<DisplayFromStr>")]
P:        #[serde(with = "crate::display_from_str")]
        pub id: u64,
        pub customer: Customer,
        pub lines: Vec<Line>,
        pub payment: Payment,
        pub status: Status,
        pub history: Vec<Event>,
P:        #[serde(skip_serializing_if = "Option::is_none")]
        pub coupon: Option<String>,
        #[serde(default)]
        pub attributes: BTreeMap<String, String>,
    }

    #[derive(Debug, Clone, PartialEq, Serialize, Deserialize)]
    #[serde(untagged)]
    pub enum Reply {
        One(Order),
        Many(Vec<Order>),
        Failure { error: String, code: u16 },
    }

    pub fn sample(seed: u64) -> Reply {
        let address = Address {
            street: format!("{seed} Main Street"),
            extra_line: None,
            city: "Basel".to_string(),
            postal_code: "4051".to_string(),
            region: Some("BS".to_string()),
            country: "CH".to_string(),
        };
        let customer = Customer {
            id: seed * 7,
            name: "Ada".to_string(),
            email: Some("ada@example.org".to_string()),
            phone: None,
            billing: address.clone(),
            shipping: Some(address),
            tags: vec!["vip".to_string()],
        };
        let line = Line {
            sku: Sku { prefix: "AB".to_string(), number: 1234 },
            quantity: 3,
            unit_price: Money { cents: 1999, currency: Currency::Chf },
            discount: Some(Money { cents: 200, currency: Currency::Chf }),
            note: None,
        };
        let order = Order {
            id: seed,
            customer,
            lines: vec![line.clone(), line],
            payment: Payment::Voucher(VoucherCode { code: "X1".to_string(), value_cents: 500 }),
            status: Status::Paid,
            history: vec![
                Event { at: "2024-01-01".to_string(), status: Status::Placed, by: None },
                Event { at: "2024-01-02".to_string(), status: Status::Paid, by: Some("bank".to_string()) },
            ],
            coupon: None,
            attributes: BTreeMap::from([("channel".to_string(), "web".to_string())]),
        };
        let other = Order {
            payment: Payment::Transfer { iban: "CH00".to_string(), reference: None },
            ..order.clone()
        };
        match seed % 3 {
            0 => Reply::One(order),
            1 => Reply::Many(vec![order, other]),
            _ => Reply::Failure { error: "none".to_string(), code: 404 },
        }
    }

    pub fn round_trip(seed: u64) -> usize {
        let value = sample(seed);
        let json = serde_json::to_string(&value).expect("serialize");
        let back: Reply = serde_json::from_str(&json).expect("deserialize");
        assert_eq!(back, value);
        json.len()
    }
}
'''

DISPLAY_FROM_STR = r'''
/// Numbers written as JSON strings.
pub mod display_from_str {
    use serde::{Deserialize, Deserializer, Serializer};
    use std::fmt::Display;
    use std::str::FromStr;

    pub fn serialize<T: Display, S: Serializer>(value: &T, serializer: S) -> Result<S::Ok, S::Error> {
        serializer.collect_str(value)
    }

    pub fn deserialize<'de, T, D>(deserializer: D) -> Result<T, D::Error>
    where
        T: FromStr,
        T::Err: Display,
        D: Deserializer<'de>,
    {
        let text = String::deserialize(deserializer)?;
        text.parse().map_err(serde::de::Error::custom)
    }
}
'''


VARIANTS = {"plain": "P", "quillon": "Q", "syn3": "S"}


def main_rs(variant, modules):
    letter = VARIANTS[variant]
    out = ["//! Generated by bench/program.py; do not edit.", "#![allow(dead_code)]"]
    if variant == "plain":
        out.append(DISPLAY_FROM_STR)
    names = [f"shop{i}" for i in range(modules)]
    for name in names:
        for line in MODULE.replace("{M}", name).splitlines():
            tags, colon, rest = line.partition(":")
            if colon and tags and set(tags) <= set("PQS"):
                if letter not in tags:
                    continue
                line = rest
            out.append(line)
    out.append("fn main() {")
    out.append("    let mut bytes = 0;")
    for name in names:
        out.append(f"    for seed in 0..3 {{ bytes += {name}::round_trip(seed); }}")
    out.append('    println!("{bytes} bytes of JSON round-tripped");')
    out.append("}")
    return "\n".join(out) + "\n"


def git_url(directory):
    """The file URL Cargo fetches a local git repository from."""
    return "file://" + urllib.parse.quote(os.path.abspath(directory))


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("dir")
    parser.add_argument("--quillon-dir", required=True)
    parser.add_argument("--peer-quillon-dir")
    parser.add_argument("--peer-dir")
    parser.add_argument("--path-deps", action="store_true")
    parser.add_argument("--modules", type=int, default=4)
    args = parser.parse_args()
    out_dir = os.path.abspath(args.dir)
    bench_dir = os.path.dirname(os.path.abspath(__file__))
    if args.path_deps:
        peer_dir = os.path.abspath(args.peer_dir or bench_dir)
    elif args.peer_dir is None:
        parser.error("--peer-dir is needed without --path-deps")
    else:
        peer_dir = os.path.abspath(args.peer_dir)
        for repository in (args.quillon_dir, args.peer_quillon_dir, peer_dir):
            if repository is not None and not os.path.isdir(os.path.join(repository, ".git")):
                parser.error(f"{repository} is not a git repository (or use --path-deps)")

    def dependency(crate_dir, repository, package, extra=""):
        repository = os.path.abspath(repository)
        if args.path_deps:
            path = os.path.relpath(os.path.join(repository, package), crate_dir)
            return f'{package} = {{ path = "{path}"{extra} }}'
        return f'{package} = {{ git = "{git_url(repository)}"{extra} }}'

    for variant in VARIANTS:
        crate_dir = os.path.join(out_dir, f"program_{variant}")
        os.makedirs(os.path.join(crate_dir, "src"), exist_ok=True)
        deps = ['serde = { version = "1", features = ["derive"] }', 'serde_json = "1"']
        if variant == "quillon":
            deps.append(dependency(crate_dir, args.quillon_dir, "quillon"))
        if variant == "syn3":
            deps.append(dependency(crate_dir, args.peer_quillon_dir or args.quillon_dir, "quillon",
                                   ', default-features = false, features = ["std"]'))
            deps.append(dependency(crate_dir, peer_dir, "peer_syn3"))
        toml = "\n".join(["# Generated by bench/program.py; do not edit.", "[package]",
                          f'name = "program_{variant}"', 'version = "0.0.0"', 'edition = "2021"',
                          "publish = false", "", "[dependencies]", *deps, "", "[workspace]"]) + "\n"
        with open(os.path.join(crate_dir, "Cargo.toml"), "w") as f:
            f.write(toml)
        with open(os.path.join(crate_dir, "src", "main.rs"), "w") as f:
            f.write(main_rs(variant, args.modules))


if __name__ == "__main__":
    main()
