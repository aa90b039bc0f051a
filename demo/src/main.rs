//! A small inventory written as JSON and read back, with every quillon macro
//! at work.

use std::collections::BTreeMap;
use std::fmt;
use std::str::FromStr;

use quillon::{
    apply, serde_as, skip_serializing_none, DeserializeFromStr, DisplayFromStr, SerializeDisplay,
};
use serde::{Deserialize, Serialize};

/// A stock-keeping unit such as `ab-0042`, written in JSON as that string.
#[derive(
    Debug, Clone, Copy, PartialEq, Eq, PartialOrd, Ord, DeserializeFromStr, SerializeDisplay,
)]
struct Sku {
    prefix: [u8; 2],
    number: u16,
}

impl fmt::Display for Sku {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        let [a, b] = self.prefix;
        write!(f, "{}{}-{:04}", a as char, b as char, self.number)
    }
}

impl FromStr for Sku {
    type Err = String;

    fn from_str(text: &str) -> Result<Self, Self::Err> {
        let (prefix, number) = text
            .split_once('-')
            .ok_or_else(|| format!("`{text}` has no `-`"))?;
        let prefix: [u8; 2] = prefix
            .as_bytes()
            .try_into()
            .ok()
            .filter(|p: &[u8; 2]| p.iter().all(u8::is_ascii_lowercase))
            .ok_or_else(|| format!("`{text}` needs two lowercase letters before `-`"))?;
        let number = number.parse().map_err(|e| format!("`{text}`: {e}"))?;
        Ok(Sku { prefix, number })
    }
}

/// `None` fields are left out of the output.
#[skip_serializing_none]
#[derive(Debug, PartialEq, Serialize, Deserialize)]
struct Item {
    sku: Sku,
    name: String,
    note: Option<String>,
    #[serialize_always]
    discontinued: Option<bool>,
}

/// Numbers written as strings, for consumers that lose precision on big
/// integers; `_` keeps a type's own representation.
#[serde_as]
#[derive(Debug, PartialEq, Serialize, Deserialize)]
struct Stock {
    #[serde_as(as = "BTreeMap<_, DisplayFromStr>")]
    counts: BTreeMap<Sku, u64>,
    #[serde_as(as = "Option<DisplayFromStr>")]
    total_value_cents: Option<u128>,
}

/// `apply` gives every `Option` field the same attributes.
#[apply(Option => #[serde(default, skip_serializing_if = "Option::is_none")])]
#[derive(Debug, PartialEq, Serialize, Deserialize)]
struct Shop {
    name: String,
    city: Option<String>,
    phone: Option<String>,
    items: Vec<Item>,
    stock: Stock,
}

fn main() {
    let lamp: Sku = "la-0007".parse().expect("valid sku");
    let desk: Sku = "de-0100".parse().expect("valid sku");
    let shop = Shop {
        name: "Corner Supplies".to_owned(),
        city: Some("Lyon".to_owned()),
        phone: None,
        items: vec![
            Item {
                sku: lamp,
                name: "Desk lamp".to_owned(),
                note: None,
                discontinued: None,
            },
            Item {
                sku: desk,
                name: "Desk".to_owned(),
                note: Some("oak".to_owned()),
                discontinued: Some(false),
            },
        ],
        stock: Stock {
            counts: BTreeMap::from([(lamp, 12), (desk, 3)]),
            total_value_cents: Some(18_446_744_073_709_551_616),
        },
    };

    let json = serde_json::to_string_pretty(&shop).expect("serialisable");
    println!("{json}");

    let back: Shop = serde_json::from_str(&json).expect("reads back");
    assert_eq!(back, shop);
    let minimal: Shop = serde_json::from_str(
        r#"{"name": "Kiosk", "items": [], "stock": {"counts": {"ki-0001": "5"}, "total_value_cents": null}}"#,
    )
    .expect("optional fields may be missing");
    println!("{}", serde_json::to_string(&minimal).expect("serialisable"));
    match serde_json::from_str::<Sku>(r#""LAMP""#) {
        Ok(sku) => println!("unexpected: {sku}"),
        Err(error) => println!("rejected: {error}"),
    }
}
