//! Conversion between the compiler's token streams and the engine's token
//! buffer.
//!
//! A buffer is a sequence of records, integers little-endian:
//!
//! | tag | record   | payload                                             |
//! |-----|----------|-----------------------------------------------------|
//! | 0   | Ident    | span u32, len u32, text (raw idents keep `r#`)      |
//! | 1   | Punct    | span u32, char u8, spacing u8 (0 alone, 1 joint)    |
//! | 2   | Literal  | span u32, len u32, text as written                  |
//! | 3   | Open     | span u32, delimiter u8 (paren, brace, bracket, none)|
//! | 4   | Close    |                                                     |
//! | 5   | GroupRef | index u32 (output only)                             |
//! | 6   | TokenRef | span u32 (output only)                              |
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

use proc_macro::{
    token_stream, Delimiter, Group, Ident, Literal, Punct, Spacing, Span, TokenStream, TokenTree,
};

const TAG_IDENT: u8 = 0;
const TAG_PUNCT: u8 = 1;
const TAG_LITERAL: u8 = 2;
const TAG_OPEN: u8 = 3;
const TAG_CLOSE: u8 = 4;
const TAG_GROUP_REF: u8 = 5;
const TAG_TOKEN_REF: u8 = 6;
const TAG_SOURCE: u8 = 7;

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
                    out.push(match punct.spacing() {
                        Spacing::Alone => 0,
                        Spacing::Joint => 1,
                    });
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
                    out.push(match group.delimiter() {
                        Delimiter::Parenthesis => 0,
                        Delimiter::Brace => 1,
                        Delimiter::Bracket => 2,
                        Delimiter::None => 3,
                    });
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
                    let spacing = match reader.u8()? {
                        0 => Spacing::Alone,
                        1 => Spacing::Joint,
                        other => return Err(format!("invalid spacing {other}")),
                    };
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
                    let mut literal: Literal = text
                        .parse()
                        .map_err(|_| format!("invalid literal `{text}`"))?;
                    literal.set_span(span);
                    TokenTree::Literal(literal)
                }
                TAG_OPEN => {
                    let span = self.span(reader.u32()?)?;
                    let delimiter = match reader.u8()? {
                        0 => Delimiter::Parenthesis,
                        1 => Delimiter::Brace,
                        2 => Delimiter::Bracket,
                        3 => Delimiter::None,
                        other => return Err(format!("invalid delimiter {other}")),
                    };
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
                    let parsed: TokenStream = text
                        .parse()
                        .map_err(|_| format!("invalid source text `{text}`"))?;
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
    let Ok(stream) = text.parse::<TokenStream>() else {
        return false;
    };
    let mut trees = stream.into_iter();
    matches!(
        (trees.next(), trees.next()),
        (Some(TokenTree::Ident(ident)), None) if ident.to_string() == text
    )
}

fn is_punct_char(ch: char) -> bool {
    matches!(
        ch,
        '=' | '<'
            | '>'
            | '!'
            | '~'
            | '+'
            | '-'
            | '*'
            | '/'
            | '%'
            | '^'
            | '&'
            | '|'
            | '@'
            | '.'
            | ','
            | ';'
            | ':'
            | '#'
            | '$'
            | '?'
            | '\''
    )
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
}
