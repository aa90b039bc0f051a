use quillon::DeserializeFromStr;

#[derive(DeserializeFromStr)]
#[quillon(crate = 5)]
struct Number;

#[derive(DeserializeFromStr)]
#[quillon(crate = "not a path")]
struct NotAPath;

#[derive(DeserializeFromStr)]
#[quillon(crate)]
struct Word;

#[derive(DeserializeFromStr)]
#[quillon(crate(quillon))]
struct List;

fn main() {}
