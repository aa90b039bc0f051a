
struct S<const N: usize = { 1 + 2 * 3 }> {
    a: [u8; N * 2 - (3 << 1) as usize],
    b: [u8; if true { 1 } else { match x { 0..=9 => 2, _ => 3 } }],
    c: [(); { let x = |a: u8| -> u8 { a.0 }; x(1)? }],
    d: [u8; f::<u8>(&mut *y, [1; 2], (1,), S { a: 1, ..Default::default() }).z[0]],
}
