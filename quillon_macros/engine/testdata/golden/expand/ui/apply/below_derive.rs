// `#[apply]` below the derive: the derive has already read the fields, so the
// attributes that the rules add would silently be missing.
use quillon::{apply, serde_as};
use serde::Serialize;

#[derive(Serialize)]
#[apply(u64 => #[serde(rename = "renamed")])]
struct Misplaced {
    a: u64,
}

// A bare `#[serde_as]` below runs within apply's call: one warning, apply's.
#[derive(Serialize)]
#[apply(u64 => #[serde_as(as = "quillon::DisplayFromStr")])]
#[serde_as]
struct MisplacedWithSerdeAs {
    a: u64,
}

// No warning: above the derive, or no rule matched a field, or what the rules
// add is read by the compiler itself.
#[apply(u64 => #[serde(rename = "renamed")])]
#[derive(Serialize)]
struct Placed {
    a: u64,
}

#[derive(Serialize)]
#[apply(u8 => #[serde(rename = "renamed")])]
struct NoMatch {
    a: u64,
}

#[derive(Serialize)]
#[apply(u64 => #[doc = "A number."] #[allow(dead_code)])]
struct OnlyCompilerAttributes {
    a: u64,
}

fn main() {
    let _: () = "the warnings above are what this case checks";
}
