use quillon::DeserializeFromStr;

#[derive(DeserializeFromStr)]
#[quillon(crate = "quillon", crate = "quillon")]
struct SameAttribute;

#[derive(DeserializeFromStr)]
#[quillon(crate = "quillon")]
#[quillon(crate = "::quillon")]
struct TwoAttributes;

fn main() {}
