u8 => #[serde(default)], Option<_> => #[serde(skip_serializing_if = "Option::is_none")]
#[serde_as]
#[allow(dead_code)]
struct S {
    #[quillon(skip_aply)]
    a: u8,
    #[quillon(skip_apply, crate = "x", a::b, ::skip_apply)]
    b: Option<u8>,
    #[cfg_attr(x, quillon(skip_apply(now)))]
    #[cfg_attr(y, cfg_attr(z, quillon("skip_apply"), serialize_always))]
    c: Option<u8>,
    #[quillon(skip_apply skip)]
    #[serde_as(as = "_")]
    d: u8,
}
