use quillon::SerializeDisplay;

#[derive(SerializeDisplay)]
#[quillon = "::quillon"]
struct NameValue;

fn main() {}
