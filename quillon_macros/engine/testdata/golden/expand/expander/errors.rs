// Errors from several items, each reported at its own position, in order.
#[skip_serializing_none]
struct A {
    #[serialize_always]
    a: u8,
}

#[serde_as(crate = 1)]
struct B;

#[apply(Option => )]
struct C;

#[derive(DeserializeFromStr)]
#[quillon(crate = "a b")]
struct D;

#[derive(SerializeDisplay)]
#[quillon = "x"]
struct E;

#[skip_serializing_none]
fn f() {}

#[serde_as]
enum F {
    #[serde_as(as = "_")]
    A(u8),
}
