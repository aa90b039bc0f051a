// How quillon-expand finds items and macros: attribute macros run outermost
// first (each may be named by a path), derives run on the expanded item, and
// items without quillon's macros pass through.
use std::collections::{BTreeMap, HashMap};
use quillon::{apply, serde_as, skip_serializing_none};

const LIMIT: usize = { 3 };
static NAMES: [&str; 2] = ["a", "b"];

fn helper() -> u8 {
    1
}

impl Default for Plain {
    fn default() -> Self {
        Plain
    }
}

struct Plain;

/// Documented, with everything on it.
#[skip_serializing_none]
#[quillon::serde_as(crate = "::quillon")]
#[::quillon::apply(Option<_> => #[serde(default)], u8 => #[serde(rename = "byte")])]
#[derive(Debug, quillon::DeserializeFromStr, ::quillon::SerializeDisplay)]
#[serde(deny_unknown_fields)]
pub struct Everything<'a, T: Clone = u8> where T: Default {
    /// A field doc.
    #[serde_as(as = "Option<_>")]
    pub first: Option<T>,
    second: u8,
    #[serialize_always]
    third: Option<&'a str>,
    #[quillon(skip_apply)]
    fourth: Option<u8>,
}

// The derive list runs once per quillon derive, in list order.
#[derive(SerializeDisplay, Clone, DeserializeFromStr)]
#[quillon(crate = "other")]
enum Unit {
    A,
    B,
}

#[serde_as]
#[skip_serializing_none]
struct Reordered {
    #[serde_as(as = "Vec<_>")]
    a: Option<Vec<u8>>,
}

// Macros not at the front of the attributes still run.
#[derive(Serialize)]
#[cfg_attr(test, derive(Debug))]
#[skip_serializing_none]
struct Later {
    a: Option<u8>,
}

mod nested {
    // Not expanded: only top-level items are.
    #[skip_serializing_none]
    struct Inner {
        a: Option<u8>,
    }
}

type Alias = HashMap<String, BTreeMap<u8, Vec<u8>>>;
