crate = "::quillon"
#[rustfmt::skip]
#[clippy::msrv = "1.65"]
#[quillon::serde_as]
#[::quillon::apply(X => #[serde(default)])]
#[derive(::quillon::__private_consume_serde_as_attributes)]
#[derive]
struct S {
    #[serde_as($(as) = "Vec<_>")]
    a: Vec<u8>,
    #[serde_as(as = "Option<_>")]
    #[rustfmt::skip]
    b: Option<$(Vec<u8>)>,
    #[serde_as(as = "_")]
    #[serde(with = 1, borrow = 2)]
    c: u8,
}
