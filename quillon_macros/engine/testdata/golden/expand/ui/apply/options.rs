use quillon::apply;

#[apply(crat = "quillon", Option => #[serde(default)])]
struct Unknown {
    a: Option<u8>,
}

#[apply(crate = "quillon", crate = "quillon", Option => #[serde(default)])]
struct Duplicate {
    a: Option<u8>,
}

fn main() {}
