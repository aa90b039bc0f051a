use quillon::apply;

#[apply(Option #[serde(default)])]
struct MissingArrow {
    a: Option<u8>,
}

#[apply(Option => #[serde(default)] Vec<u8> => #[serde(default)])]
struct MissingComma {
    a: Option<u8>,
}

#[apply(Option => serde(default))]
struct BareAttribute {
    a: Option<u8>,
}

fn main() {}
