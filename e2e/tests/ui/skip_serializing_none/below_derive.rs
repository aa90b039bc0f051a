// `#[skip_serializing_none]` below the derive: the derive has already read
// the fields, so every `None` would silently be written. The compiler warns
// at the attribute; the error at the end only makes this a compile-fail case.
use quillon::skip_serializing_none;
use serde::{Deserialize, Serialize};

#[derive(Serialize, Deserialize)]
#[skip_serializing_none]
struct Misplaced {
    a: Option<u8>,
    b: u8,
}

/// Docs, lint levels and `repr` cannot bring the derive back.
#[derive(Serialize)]
#[allow(dead_code)]
#[skip_serializing_none]
#[repr(C)]
enum AlsoMisplaced {
    V(Option<u8>),
}

// No warning: above the derive, or where a derive may still come.
#[skip_serializing_none]
#[derive(Serialize, Deserialize)]
struct Placed {
    a: Option<u8>,
}

#[skip_serializing_none]
#[cfg_attr(all(), derive(Serialize))]
struct DerivedThroughCfgAttr {
    a: Option<u8>,
}

// No warning when nothing was added: no `Option`, or every `Option` keeps
// its own choice.
#[derive(Serialize)]
#[skip_serializing_none]
struct NothingAdded {
    a: u8,
    #[serialize_always]
    b: Option<u8>,
    #[serde(skip_serializing_if = "Option::is_some")]
    c: Option<u8>,
}

fn main() {
    let _: () = "the warnings above are what this case checks";
}
