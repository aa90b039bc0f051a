//! Conversion between the compiler's token streams and the engine's token
//! buffer.
//!
//! A buffer is a sequence of records, each a tag byte and its payload,
//! integers little-endian (the codes of the tags, delimiters and spacings are
//! those of the engine's `boundary/wire.def`, included below):
//!
//! | record   | payload                                              |
//! |----------|------------------------------------------------------|
//! | Ident    | span u32, len u32, text (raw idents keep `r#`)       |
//! | Punct    | span u32, char u8, spacing u8 (alone or joint)       |
//! | Literal  | span u32, len u32, text as written                   |
//! | Open     | span u32, delimiter u8 (paren, brace, bracket, none) |
//! | Close    |                                                      |
//! | GroupRef | index u32 (output only)                              |
//! | TokenRef | span u32 (output only)                               |
//! | Source   | len u32, Rust source text (output only)              |
//!
//! Spans travel as ids into a table kept on this side; id 0 is the call
//! site, and every input token gets an id of its own. Input groups are
//! numbered in the order of their Open records, across the argument buffer
//! and then the item buffer, and a GroupRef in the output hands back input
//! group n unchanged. A TokenRef hands back the input identifier, punctuation
//! or literal whose span id it names, so an unchanged token costs neither a
//! text conversion nor a new token.
//!
//! Both directions walk the trees with an explicit stack, so the nesting depth
//! of user code costs heap, never native stack.

use std::panic;
use std::str::FromStr;

use proc_macro::{
    token_stream, Delimiter, Group, Ident, Literal, Punct, Spacing, Span, TokenStream, TokenTree,
};

// The `TAG_*` constants, `delimiter_code`, `delimiter_of_code`,
// `spacing_code`, `spacing_of_code` and `is_punct_char`, from the engine's
// tables of the wire format (build/boundary.rs).
include!(concat!(env!("OUT_DIR"), "/wire_codes.rs"));

/// Flattens the input streams of one macro call. The span table and the
/// group list are shared by all buffers of the call, so that span ids and
/// group numbers are unique across them.
pub struct Encoder {
    spans: Vec<Span>,
    /// By span id: the input identifier, punctuation or literal that has it
    /// (`None` for the call site and for groups).
    leaves: Vec<Option<TokenTree>>,
    groups: Vec<Group>,
}

impl Encoder {
    pub fn new() -> Self {
        Encoder {
            spans: vec![Span::call_site()],
            leaves: vec![None],
            groups: Vec::new(),
        }
    }

    /// Encodes `stream` into a buffer of its own.
    pub fn encode(&mut self, stream: TokenStream) -> Vec<u8> {
        let mut out = Vec::new();
        let mut stack: Vec<token_stream::IntoIter> = vec![stream.into_iter()];
        while let Some(level) = stack.last_mut() {
            let Some(tree) = level.next() else {
                stack.pop();
                if !stack.is_empty() {
                    out.push(TAG_CLOSE);
                }
                continue;
            };
            match tree {
                TokenTree::Ident(ident) => {
                    out.push(TAG_IDENT);
                    self.put_span(&mut out, ident.span());
                    put_text(&mut out, &ident.to_string());
                    self.leaves.push(Some(TokenTree::Ident(ident)));
                }
                TokenTree::Punct(punct) => {
                    out.push(TAG_PUNCT);
                    self.put_span(&mut out, punct.span());
                    // Rust punctuation characters are all ASCII.
                    out.push(punct.as_char() as u8);
                    out.push(spacing_code(punct.spacing()));
                    self.leaves.push(Some(TokenTree::Punct(punct)));
                }
                TokenTree::Literal(literal) => {
                    out.push(TAG_LITERAL);
                    self.put_span(&mut out, literal.span());
                    put_text(&mut out, &literal.to_string());
                    self.leaves.push(Some(TokenTree::Literal(literal)));
                }
                TokenTree::Group(group) => {
                    out.push(TAG_OPEN);
                    self.put_span(&mut out, group.span());
                    self.leaves.push(None);
                    out.push(delimiter_code(group.delimiter()));
                    let children = group.stream();
                    self.groups.push(group);
                    stack.push(children.into_iter());
                }
            }
        }
        out
    }

    /// Writes the next span id and records `span` under it; the caller
    /// records the token that has it in `leaves` right after.
    fn put_span(&mut self, out: &mut Vec<u8>, span: Span) {
        put_u32(out, self.spans.len());
        self.spans.push(span);
    }

    /// Rebuilds a token stream from an output buffer of the engine. Fails
    /// only when the buffer is malformed, which is an engine fault.
    pub fn decode(&self, data: &[u8]) -> Result<TokenStream, String> {
        struct Frame {
            tokens: Vec<TokenTree>,
            delimiter: Delimiter,
            span: Span,
        }
        let mut reader = Reader { data, pos: 0 };
        let mut stack = vec![Frame {
            tokens: Vec::new(),
            delimiter: Delimiter::None,
            span: Span::call_site(),
        }];
        while !reader.at_end() {
            let tree = match reader.u8()? {
                TAG_IDENT => {
                    let span = self.span(reader.u32()?)?;
                    let text = reader.text()?;
                    TokenTree::Ident(make_ident(text, span)?)
                }
                TAG_PUNCT => {
                    let span = self.span(reader.u32()?)?;
                    let ch = reader.u8()? as char;
                    let code = reader.u8()?;
                    let spacing =
                        spacing_of_code(code).ok_or_else(|| format!("invalid spacing {code}"))?;
                    if !is_punct_char(ch) {
                        return Err(format!("invalid punctuation {ch:?}"));
                    }
                    let mut punct = Punct::new(ch, spacing);
                    punct.set_span(span);
                    TokenTree::Punct(punct)
                }
                TAG_LITERAL => {
                    let span = self.span(reader.u32()?)?;
                    let text = reader.text()?;
                    let mut literal: Literal =
                        compiler_parse(text).ok_or_else(|| format!("invalid literal `{text}`"))?;
                    literal.set_span(span);
                    TokenTree::Literal(literal)
                }
                TAG_OPEN => {
                    let span = self.span(reader.u32()?)?;
                    let code = reader.u8()?;
                    let delimiter = delimiter_of_code(code)
                        .ok_or_else(|| format!("invalid delimiter {code}"))?;
                    stack.push(Frame {
                        tokens: Vec::new(),
                        delimiter,
                        span,
                    });
                    continue;
                }
                TAG_CLOSE => {
                    if stack.len() == 1 {
                        return Err("unbalanced group close".to_string());
                    }
                    let frame = stack.pop().expect("checked above");
                    let mut group = Group::new(frame.delimiter, frame.tokens.into_iter().collect());
                    group.set_span(frame.span);
                    TokenTree::Group(group)
                }
                TAG_GROUP_REF => {
                    let index = reader.u32()?;
                    let group = self
                        .groups
                        .get(index as usize)
                        .ok_or_else(|| format!("group reference {index} out of range"))?;
                    TokenTree::Group(group.clone())
                }
                TAG_SOURCE => {
                    let text = reader.text()?;
                    let parsed: TokenStream = compiler_parse(text)
                        .ok_or_else(|| format!("invalid source text `{text}`"))?;
                    stack.last_mut().expect("root frame").tokens.extend(parsed);
                    continue;
                }
                TAG_TOKEN_REF => {
                    let id = reader.u32()?;
                    self.leaves
                        .get(id as usize)
                        .and_then(Option::as_ref)
                        .cloned()
                        .ok_or_else(|| format!("token reference {id} names no input token"))?
                }
                other => return Err(format!("invalid record tag {other}")),
            };
            stack.last_mut().expect("root frame").tokens.push(tree);
        }
        if stack.len() != 1 {
            return Err("unclosed group in output".to_string());
        }
        Ok(stack
            .pop()
            .expect("root frame")
            .tokens
            .into_iter()
            .collect())
    }

    fn span(&self, id: u32) -> Result<Span, String> {
        self.spans
            .get(id as usize)
            .copied()
            .ok_or_else(|| format!("span id {id} out of range"))
    }
}

/// The engine writes raw identifiers with their `r#` prefix. `Ident::new`
/// panics on a text that is not an identifier, so the text is checked first
/// and a bad one is an error of the buffer like any other.
fn make_ident(text: &str, span: Span) -> Result<Ident, String> {
    if !is_identifier_text(text) {
        return Err(format!("invalid identifier `{text}`"));
    }
    Ok(match text.strip_prefix("r#") {
        Some(name) => Ident::new_raw(name, span),
        None => Ident::new(text, span),
    })
}

/// Whether `Ident::new` (or `Ident::new_raw` after an `r#`) takes `text`.
fn is_identifier_text(text: &str) -> bool {
    let (name, raw) = match text.strip_prefix("r#") {
        Some(name) => (name, true),
        None => (text, false),
    };
    if name.is_ascii() {
        is_ascii_identifier(name) && !(raw && cannot_be_raw(name))
    } else {
        // Rare enough to ask the compiler, which knows the Unicode rules.
        parses_as_identifier(text)
    }
}

fn is_ascii_identifier(name: &str) -> bool {
    let mut chars = name.chars();
    matches!(chars.next(), Some(first) if first == '_' || first.is_ascii_alphabetic())
        && chars.all(|c| c == '_' || c.is_ascii_alphanumeric())
}

/// Identifiers that have no raw form.
fn cannot_be_raw(name: &str) -> bool {
    matches!(name, "_" | "self" | "super" | "crate" | "Self")
}

fn parses_as_identifier(text: &str) -> bool {
    let Some(stream) = compiler_parse::<TokenStream>(text) else {
        return false;
    };
    let mut trees = stream.into_iter();
    matches!(
        (trees.next(), trees.next()),
        (Some(TokenTree::Ident(ident)), None) if ident.to_string() == text
    )
}

/// `text.parse()` by the compiler's lexer, `None` where it fails. A text the
/// lexer cannot finish (an unterminated string, character or block comment)
/// is a fatal error of the compiler, which reports it and unwinds through the
/// call; that unwinding is caught here, so a malformed buffer is an error of
/// `decode` and never a panic of it.
fn compiler_parse<T: FromStr>(text: &str) -> Option<T> {
    panic::catch_unwind(|| text.parse::<T>().ok())
        .ok()
        .flatten()
}

fn put_u32(out: &mut Vec<u8>, value: usize) {
    let value = u32::try_from(value).expect("token buffer exceeds 4 GiB");
    out.extend_from_slice(&value.to_le_bytes());
}

fn put_text(out: &mut Vec<u8>, text: &str) {
    put_u32(out, text.len());
    out.extend_from_slice(text.as_bytes());
}

struct Reader<'a> {
    data: &'a [u8],
    pos: usize,
}

impl<'a> Reader<'a> {
    fn at_end(&self) -> bool {
        self.pos >= self.data.len()
    }

    fn bytes(&mut self, len: usize) -> Result<&'a [u8], String> {
        let end = self
            .pos
            .checked_add(len)
            .filter(|&end| end <= self.data.len());
        let end = end.ok_or_else(|| format!("truncated record at byte {}", self.pos))?;
        let bytes = &self.data[self.pos..end];
        self.pos = end;
        Ok(bytes)
    }

    fn u8(&mut self) -> Result<u8, String> {
        Ok(self.bytes(1)?[0])
    }

    fn u32(&mut self) -> Result<u32, String> {
        let bytes = self.bytes(4)?;
        Ok(u32::from_le_bytes([bytes[0], bytes[1], bytes[2], bytes[3]]))
    }

    fn text(&mut self) -> Result<&'a str, String> {
        let len = self.u32()? as usize;
        let at = self.pos;
        std::str::from_utf8(self.bytes(len)?).map_err(|_| format!("text at byte {at} is not UTF-8"))
    }
}

#[cfg(test)]
mod tests {
    use super::*;

    #[test]
    fn identifier_texts_are_checked_before_they_reach_the_compiler() {
        for good in [
            "a",
            "_",
            "_x1",
            "Self",
            "self",
            "r#as",
            "r#type",
            "snake_case",
        ] {
            assert!(is_identifier_text(good), "{good}");
        }
        let bad = [
            "", "1a", "a-b", "a b", "::", "r#", "r#_", "r#self", "r#super", "r#crate", "r#Self",
            "r#r#a",
        ];
        for text in bad {
            assert!(!is_identifier_text(text), "{text:?}");
        }
    }

    /// Takes `ok`, rejects `bad`, and unwinds on anything else the way the
    /// compiler's lexer does on an unterminated literal or comment (with
    /// `resume_unwind`, which skips the panic hook).
    struct LexedLikeTheCompiler;

    impl FromStr for LexedLikeTheCompiler {
        type Err = ();
        fn from_str(text: &str) -> Result<Self, ()> {
            match text {
                "ok" => Ok(LexedLikeTheCompiler),
                "bad" => Err(()),
                _ => panic::resume_unwind(Box::new("unterminated double quote string")),
            }
        }
    }

    #[test]
    fn a_parse_that_unwinds_is_an_error_of_the_buffer() {
        let results = ["ok", "bad", "\"unterminated"]
            .map(|text| compiler_parse::<LexedLikeTheCompiler>(text).is_some());
        assert_eq!(results, [true, false, false]);
    }
}
