use quillon::serde_as;

#[serde_as]
fn f() {}

fn main() {}
