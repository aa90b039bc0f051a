// Keys in a field's `#[quillon(...)]` that no macro reads are ignored, each
// with a warning at the key (the nearest known key suggested). One warning
// per key, however many quillon macros run on the item. The error at the end
// only makes this a compile-fail case.
use quillon::{apply, serde_as, DisplayFromStr};
use serde::Serialize;

#[apply(u8 => #[serde(default)])]
#[serde_as]
#[derive(Serialize)]
struct Keys {
    #[quillon(skip_aply)]
    a: u8,
    #[quillon(skip_apply, crate = "x")]
    b: u8,
    #[cfg_attr(all(), quillon(skip_apply(now)))]
    c: u8,
    #[quillon("skip_apply")]
    #[serde_as(as = "DisplayFromStr")]
    d: u64,
}

// `serde_as` checks the keys as well; `apply` after it finds them checked.
#[serde_as]
#[apply(u8 => #[serde(default)])]
#[derive(Serialize)]
struct SerdeAsFirst {
    #[quillon(skip_apply)]
    a: u8,
    #[quillon(skipapply)]
    b: u8,
}

// A key that reaches the item through a declarative macro.
macro_rules! keyed {
    ($key:ident) => {
        #[apply(u8 => #[serde(default)])]
        #[derive(Serialize)]
        struct FromMacro {
            #[quillon($key)]
            a: u8,
        }
    };
}
keyed!(skip_appl);

fn main() {
    let _: () = "the warnings above are what this case checks";
}
