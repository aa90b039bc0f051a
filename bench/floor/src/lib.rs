//! The walk-only floor: an attribute macro that reads every input token the
//! way quillon's bridge does (each token's text, span, punctuation, spacing
//! and delimiter, descending into every group) and then gives the item back
//! unchanged. What it costs is what any macro pays to look at its input, so
//! the expansion benchmark measures the other macros against it.

use proc_macro::{Delimiter, Spacing, TokenStream, TokenTree};
use std::hint::black_box;

#[proc_macro_attribute]
pub fn walk_only(args: TokenStream, item: TokenStream) -> TokenStream {
    walk(args);
    walk(item.clone());
    item
}

/// Visits every token with an explicit stack, as quillon's encoder does.
fn walk(stream: TokenStream) {
    let mut stack = vec![stream.into_iter()];
    while let Some(level) = stack.last_mut() {
        let Some(tree) = level.next() else {
            stack.pop();
            continue;
        };
        match tree {
            TokenTree::Ident(ident) => {
                black_box(ident.span());
                black_box(ident.to_string());
            }
            TokenTree::Punct(punct) => {
                black_box(punct.span());
                black_box(punct.as_char());
                black_box(matches!(punct.spacing(), Spacing::Joint));
            }
            TokenTree::Literal(literal) => {
                black_box(literal.span());
                black_box(literal.to_string());
            }
            TokenTree::Group(group) => {
                black_box(group.span());
                black_box(matches!(group.delimiter(), Delimiter::None));
                stack.push(group.stream().into_iter());
            }
        }
    }
}
