use quillon::serde_as;

#[serde_as(crat = "quillon", schema, "x")]
struct Unknown {
    #[serde_as(as = "_")]
    a: u8,
}

#[serde_as(crate = "quillon", crate = "quillon", schemars = 1)]
struct Duplicate {
    #[serde_as(as = "_")]
    a: u8,
}

#[serde_as(crate, schemars = "maybe")]
struct Values {
    #[serde_as(as = "_")]
    a: u8,
}

#[serde_as(crate = "not a path")]
struct NotAPath {
    #[serde_as(as = "_")]
    a: u8,
}

#[serde_as(crate = "quillon" schemars)]
struct Unparsed {
    #[serde_as(as = "_")]
    a: u8,
}

fn main() {}
