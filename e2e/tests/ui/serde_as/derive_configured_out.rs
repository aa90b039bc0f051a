// The derive held in a `cfg_attr` whose condition does not hold (`any()`
// never does, like a feature that is off), with `#[serde_as]` left outside
// it. The compiler expands the `cfg_attr` before `serde_as` runs, so the
// macro sees an item without a derive, as it does below a derive that has
// already run: the warning says what is true of both. serde's attributes
// that it writes are then read by nothing, which the compiler reports.
use quillon::serde_as;

#[serde_as]
#[cfg_attr(any(), derive(serde::Serialize))]
struct ConfiguredOut {
    #[serde_as(as = "quillon::DisplayFromStr")]
    a: u64,
}

// The way to write it: the macro held in the same `cfg_attr` as the derive.
// Nothing runs, nothing is reported.
#[cfg_attr(any(), serde_as)]
#[cfg_attr(any(), derive(serde::Serialize))]
struct Optional {
    #[cfg_attr(any(), serde_as(as = "quillon::DisplayFromStr"))]
    a: u64,
}

fn main() {
    let _ = (ConfiguredOut { a: 1 }.a, Optional { a: 2 }.a);
}
