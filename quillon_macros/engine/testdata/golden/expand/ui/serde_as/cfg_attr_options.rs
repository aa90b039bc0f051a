// Mistakes inside `cfg_attr` are reported as for a written `serde_as`, at the
// held tokens, whether or not the predicate holds.
use quillon::serde_as;

#[serde_as]
struct S {
    #[cfg_attr(any(), serde_as(as = "A", as = "B"))]
    a: u8,
    #[cfg_attr(all(), cfg_attr(unix, serde_as(serialise_as = "A")))]
    b: u8,
    #[cfg_attr(feature = "on", serde_as)]
    c: u8,
}

#[serde_as]
enum E {
    #[cfg_attr(feature = "on", serde_as(as = "X"))]
    V(u8),
}

fn main() {}
