use quillon::DeserializeFromStr;

#[derive(DeserializeFromStr)]
#[quillon(crat = "quillon")]
struct NearMiss;

#[derive(DeserializeFromStr)]
#[quillon(path = "quillon")]
struct NoSuggestion;

fn main() {}
