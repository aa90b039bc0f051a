//! Inner attributes at the top of a file.
#![allow(dead_code)]

#[skip_serializing_none]
struct First {
    a: Option<u8>,
}

#[skip_serializing_none]
struct Second {
    a: Option<u8>,
}
