use quillon::apply;

#[apply(_ => #[inline])]
fn f() {}

fn main() {}
