
#![doc = r##"inner "# doc"##]
/** block doc */
struct L { a: [u8; 0x1F_u8 as usize + 0o7 + 0b1 + 1_000], b: [char; 'x' as usize], c: [u8; b'\n' as usize], s: [(); "a\u{1F600}\x7f" .len()], f: [u8; 1.5e3 as usize], r: [u8; br#"x"#.len() + c"c".len()] }
