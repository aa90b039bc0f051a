$(crate = "::q"), $(Option<$(u8)>) => $(#[serde(default)])
$(#[serde_as(as = "_")]) #[$(quillon)(skip_apply)] struct S<$('a)> { $(#[serde_as(as = "Vec<_>")]) a: $(Vec<$(&$('a) str)>), #[serde($(borrow))] b: $(Option<u8>) }
