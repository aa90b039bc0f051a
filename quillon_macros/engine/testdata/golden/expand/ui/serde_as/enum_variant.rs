use quillon::serde_as;

#[serde_as]
enum E {
    #[serde_as(as = "DisplayFromStr")]
    A(u8),
    B {
        #[serde_as]
        b: u8,
    },
    /// Documented.
    #[serde_as]
    C,
}

fn main() {}
