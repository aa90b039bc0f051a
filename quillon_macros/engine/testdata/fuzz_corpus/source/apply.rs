crate = "::x::quillon", Option => #[serde(default)], Vec<u8> => #[a] #[b], [u8; _] => #[c], _ => #[d(e = "f")],
#[derive(Debug)]
struct S {
    a: Option<u8>,
    #[quillon(skip_apply)]
    b: Vec<u8>,
    c: [u8; 4],
    d: (i32, &'static str),
    e: Box<dyn Fn(u8) -> u8>,
}
