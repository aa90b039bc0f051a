use quillon::SerializeDisplay;

// Every problem is reported, and no impl is emitted.
#[derive(SerializeDisplay)]
#[quillon(crat = "quillon", crate = 5)]
#[quillon(crate = "quillon")]
struct Several;

fn main() {}
