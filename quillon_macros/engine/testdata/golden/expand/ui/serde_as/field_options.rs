use quillon::serde_as;

#[serde_as]
struct Keys {
    #[serde_as(serialise_as = "A")]
    a: u8,
    #[serde_as(as = "A", as = "B")]
    b: u8,
    #[serde_as(no_default)]
    #[serde_as(r#as = "A", no_default)]
    c: u8,
}

#[serde_as]
struct Values {
    #[serde_as(as = DisplayFromStr)]
    a: u8,
    #[serde_as(as = "Vec<")]
    b: u8,
    #[serde_as(as, no_default = "yes", deserialize_as(x))]
    c: u8,
    #[serde_as = "A"]
    d: u8,
    #[serde_as(as = "A" no_default)]
    e: u8,
}

// serde's own attributes are read once the serde_as ones are clean.
#[serde_as]
struct SerdeKeys {
    #[serde_as(as = "_")]
    #[serde(with = "a", rename = "x")]
    #[serde(with = "b", default(x))]
    a: u8,
}

fn main() {}
