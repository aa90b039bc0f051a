use quillon::serde_as;

#[serde_as]
struct Empty {
    #[serde_as]
    a: u8,
    #[serde_as(no_default)]
    b: u8,
}

#[serde_as]
struct WithSerdeWith {
    #[serde_as(as = "_")]
    #[serde(with = "m")]
    a: u8,
}

#[serde_as]
struct Directions {
    #[serde_as(as = "_", deserialize_as = "_", serialize_as = "_")]
    a: u8,
    #[serde_as(as = "_", serialize_as = "_")]
    b: u8,
}

// Two conflicts on one field are reported together, at the macro.
#[serde_as]
struct Several {
    #[serde_as(as = "_", deserialize_as = "_")]
    #[serde(serialize_with = "f")]
    a: u8,
}

fn main() {}
