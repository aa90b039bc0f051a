use quillon::skip_serializing_none;

#[skip_serializing_none]
fn f() {}

#[skip_serializing_none]
union U {
    a: u8,
}

fn main() {}
