// `#[serde_as]` below the derive: the derive has already read the fields, so
// the conversion would silently be missing. The compiler warns at the
// attribute; the error at the end only makes this a compile-fail case.
use quillon::{serde_as, DisplayFromStr};
use serde::{Deserialize, Serialize};

#[derive(Serialize, Deserialize)]
#[serde_as]
struct Misplaced {
    #[serde_as(as = "DisplayFromStr")]
    a: u64,
}

/// Docs, lint levels and `repr` cannot bring the derive back.
#[derive(Serialize)]
#[allow(dead_code)]
#[serde_as]
#[repr(C)]
struct AlsoMisplaced {
    #[serde_as(as = "Vec<DisplayFromStr>")]
    a: Vec<u64>,
}

// No warning: above the derive, or where a derive may still come.
#[serde_as]
#[derive(Serialize, Deserialize)]
struct Placed {
    #[serde_as(as = "DisplayFromStr")]
    a: u64,
}

#[serde_as]
#[cfg_attr(all(), derive(Serialize))]
struct DerivedThroughCfgAttr {
    #[serde_as(as = "DisplayFromStr")]
    a: u64,
}

// No warning when nothing was converted.
#[derive(Serialize)]
#[serde_as]
struct NothingConverted {
    a: u64,
}

fn main() {
    let _: () = "the warnings above are what this case checks";
}
