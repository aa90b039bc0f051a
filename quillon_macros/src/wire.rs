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
//! | TokenRun | span u32, count u32 (output only)                    |
//!
//! Spans travel as ids into a table kept on this side; id 0 is the call
//! site, and every input token gets an id of its own. Input groups are
//! numbered in the order of their Open records, across the argument buffer
//! and then the item buffer, and a GroupRef in the output hands back input
//! group n unchanged. A TokenRef hands back the input identifier, punctuation
//! or literal whose span id it names, so an unchanged token costs neither a
//! text conversion nor a new token, and a TokenRun hands back `count` of them
//! with consecutive span ids from `span` on, in one record. A Source record
//! holds generated tokens, all at the call site, as source text parsed in
//! one call.
//!
//! Both directions walk the trees with an explicit stack, so the nesting depth
//! of user code costs heap, never native stack.
//!
//! Cost: Cargo builds proc-macro crates without optimisation in its default
//! profiles (`build-override` has `opt-level = 0` in `dev` and `release`),
//! and there every call of a small generic std method (`Vec::push`,
//! `extend_from_slice`, the `?` operator, `Option` combinators) is a real
//! call with debug checks, tens to hundreds of instructions. The per-token
//! paths below therefore use plain indexing of slices and integer arithmetic,
//! which compile to a few instructions without optimisation: bytes are
//! written into a boxed slice ([`Bytes`]), records are read by index
//! ([`read_records`]), each input token is stored once, and every span, input
//! group and input token is found by index in that one store.

use std::fmt;
use std::mem;
use std::panic;
use std::str::FromStr;

use proc_macro::{
    token_stream, Delimiter, Group, Ident, Literal, Punct, Spacing, Span, TokenStream, TokenTree,
};

// The `TAG_*` constants, `delimiter_code`, `delimiter_of_code`,
// `spacing_code`, `spacing_of_code` and `is_punct_char`, from the engine's
// tables of the wire format (tests/tables.rs).
include!("tables/wire_codes.rs");

/// Flattens the input streams of one macro call and rebuilds the engine's
/// answer. Span ids and group numbers are shared by all buffers of the
/// call, so that they are unique across them.
pub struct Encoder {
    /// Every input token of the call, groups included, by span id minus one
    /// (id 0, the call site, names no token). A token's span is read from
    /// it, an unchanged leaf or group is handed back from it.
    tokens: Vec<TokenTree>,
    /// The span id of every input group, by group number.
    group_ids: Vec<u32>,
    /// The buffers encoded so far, one after the other.
    wire: Bytes,
}

impl Encoder {
    pub fn new() -> Self {
        Encoder {
            // Room for a typical item, so that the store rarely grows.
            tokens: Vec::with_capacity(512),
            group_ids: Vec::with_capacity(64),
            // A typical item of 250 tokens takes 2 to 4 KB.
            wire: Bytes::with_capacity(4096),
        }
    }

    /// Encodes `stream` as the next buffer, right after the earlier ones in
    /// [`Encoder::encoded`] (one allocation serves the whole call).
    pub fn encode(&mut self, stream: TokenStream) {
        let out = &mut self.wire;
        let tokens = &mut self.tokens;
        // The span id of the next token: its index in `tokens` plus one.
        let mut next_id = tokens.len() + 1;
        let mut level = stream.into_iter();
        let mut parents: Vec<token_stream::IntoIter> = Vec::new();
        loop {
            let Some(tree) = level.next() else {
                let Some(parent) = parents.pop() else {
                    break;
                };
                level = parent;
                out.put_tag(TAG_CLOSE);
                continue;
            };
            assert!(next_id <= u32::MAX as usize, "token buffer exceeds 4 GiB");
            let id = next_id as u32;
            next_id += 1;
            match &tree {
                TokenTree::Ident(ident) => {
                    out.put_header(TAG_IDENT, id);
                    out.put_text_of(ident);
                }
                TokenTree::Punct(punct) => {
                    // Rust punctuation characters are all ASCII.
                    let spacing = spacing_code(punct.spacing());
                    out.put_punct(id, punct.as_char() as u8, spacing);
                }
                TokenTree::Literal(literal) => {
                    out.put_header(TAG_LITERAL, id);
                    out.put_text_of(literal);
                }
                TokenTree::Group(group) => {
                    out.put_open(id, delimiter_code(group.delimiter()));
                    self.group_ids.push(id);
                    let inner = group.stream().into_iter();
                    parents.push(level);
                    level = inner;
                }
            }
            tokens.push(tree);
        }
    }

    /// The buffers encoded so far, one after the other.
    pub fn encoded(&self) -> &[u8] {
        &self.wire.buf[..self.wire.len]
    }

    /// Rebuilds a token stream from an output buffer of the engine. Fails
    /// only when the buffer is malformed, which is an engine fault; never
    /// panics on one.
    pub fn decode(&self, data: &[u8]) -> Result<TokenStream, String> {
        let mut builder = StreamBuilder::new(self, data.len());
        read_records(data, &mut builder)?;
        Ok(builder.finish())
    }
}

impl Drop for Encoder {
    /// Forgets the input tokens instead of dropping them one by one: only a
    /// group owns something (its stream's handle), dropping a handle is a
    /// round trip into the compiler, and the compiler frees every handle
    /// handed out during a macro call when the call returns.
    fn drop(&mut self) {
        // SAFETY: length 0 is within the capacity; the elements are never
        // read again, so they are leaked, which is safe, and the vector
        // still frees its own buffer.
        unsafe { self.tokens.set_len(0) }
    }
}

/// A growing byte buffer written with plain indexing, which costs a few
/// instructions per byte even unoptimised (see the module's notes): a record
/// is written through one subslice of its size, at constant indices, so no
/// byte's offset needs an overflow check of its own. The whole slice is
/// initialised; `len` bytes of it are written.
struct Bytes {
    buf: Box<[u8]>,
    cap: usize,
    len: usize,
}

impl Bytes {
    fn with_capacity(cap: usize) -> Self {
        Bytes {
            buf: vec![0; cap].into_boxed_slice(),
            cap,
            len: 0,
        }
    }

    /// Makes room for `extra` more bytes.
    #[inline(always)]
    fn reserve(&mut self, extra: usize) {
        if self.cap - self.len < extra {
            self.grow(extra);
        }
    }

    #[cold]
    #[inline(never)]
    fn grow(&mut self, extra: usize) {
        let needed = self
            .len
            .checked_add(extra)
            .expect("token buffer exceeds the address space");
        let cap = needed.max(2 * self.cap);
        let mut bigger = vec![0; cap].into_boxed_slice();
        bigger[..self.len].copy_from_slice(&self.buf[..self.len]);
        self.buf = bigger;
        self.cap = cap;
    }

    #[inline(always)]
    fn put_u32_unchecked(&mut self, value: u32) {
        let at = self.len;
        self.buf[at] = value as u8;
        self.buf[at + 1] = (value >> 8) as u8;
        self.buf[at + 2] = (value >> 16) as u8;
        self.buf[at + 3] = (value >> 24) as u8;
        self.len = at + 4;
    }

    #[cfg(test)]
    fn put_u32_le(&mut self, value: u32) {
        self.reserve(4);
        self.put_u32_unchecked(value);
    }

    #[inline(always)]
    fn put_tag(&mut self, tag: u8) {
        self.reserve(1);
        self.buf[self.len] = tag;
        self.len += 1;
    }

    /// The tag and span id of an Ident or Literal record.
    #[inline(always)]
    fn put_header(&mut self, tag: u8, id: u32) {
        self.reserve(5);
        let at = self.len;
        let record = &mut self.buf[at..at + 5];
        record[0] = tag;
        put_u32_into(record, id);
        self.len = at + 5;
    }

    fn put_punct(&mut self, id: u32, ch: u8, spacing: u8) {
        self.reserve(7);
        let at = self.len;
        let record = &mut self.buf[at..at + 7];
        record[0] = TAG_PUNCT;
        put_u32_into(record, id);
        record[5] = ch;
        record[6] = spacing;
        self.len = at + 7;
    }

    fn put_open(&mut self, id: u32, delimiter: u8) {
        self.reserve(6);
        let at = self.len;
        let record = &mut self.buf[at..at + 6];
        record[0] = TAG_OPEN;
        put_u32_into(record, id);
        record[5] = delimiter;
        self.len = at + 6;
    }

    /// Writes the length and text of `value` as it displays, straight into
    /// the buffer (no string of its own).
    fn put_text_of(&mut self, value: &dyn fmt::Display) {
        self.reserve(4);
        let at = self.len;
        self.len += 4;
        // Writing into `Bytes` cannot fail. `fmt::write` rather than
        // `write!`: unoptimised, the layer of `write_fmt` between them costs
        // a tenth of a text's conversion.
        let _ = fmt::write(self, format_args!("{value}"));
        let len = self.len - at - 4;
        assert!(len <= u32::MAX as usize, "token text exceeds 4 GiB");
        let end = self.len;
        self.len = at;
        self.put_u32_unchecked(len as u32);
        self.len = end;
    }

    #[cfg(test)]
    fn into_vec(self) -> Vec<u8> {
        let mut bytes = self.buf.into_vec();
        bytes.truncate(self.len);
        bytes
    }
}

/// Writes `value` little-endian into `record[1..5]`, after the record's tag:
/// one range check for the record, then constant indices.
#[inline(always)]
fn put_u32_into(record: &mut [u8], value: u32) {
    record[1] = value as u8;
    record[2] = (value >> 8) as u8;
    record[3] = (value >> 16) as u8;
    record[4] = (value >> 24) as u8;
}

impl fmt::Write for Bytes {
    fn write_str(&mut self, text: &str) -> fmt::Result {
        let text = text.as_bytes();
        let n = text.len();
        self.reserve(n);
        let at = self.len;
        self.buf[at..at + n].copy_from_slice(text);
        self.len = at + n;
        Ok(())
    }
}

/// What an output buffer describes, record by record, as `read_records`
/// finds it. Every method may refuse its record (an id out of range, a text
/// the compiler would not take); the first refusal ends the reading.
trait Records {
    fn ident(&mut self, span: u32, text: &str) -> Result<(), String>;
    fn punct(&mut self, span: u32, ch: u8, spacing: Spacing) -> Result<(), String>;
    fn literal(&mut self, span: u32, text: &str) -> Result<(), String>;
    fn open(&mut self, span: u32, delimiter: Delimiter) -> Result<(), String>;
    /// Always matches an earlier `open`.
    fn close(&mut self) -> Result<(), String>;
    fn group_ref(&mut self, index: u32) -> Result<(), String>;
    fn token_ref(&mut self, span: u32) -> Result<(), String>;
    fn token_run(&mut self, span: u32, count: u32) -> Result<(), String>;
    fn source(&mut self, text: &str) -> Result<(), String>;
}

#[inline(always)]
fn read_u32(data: &[u8], at: usize) -> u32 {
    data[at] as u32
        | (data[at + 1] as u32) << 8
        | (data[at + 2] as u32) << 16
        | (data[at + 3] as u32) << 24
}

/// Reads every record of `data` into `records`, checking the framing: known
/// tags, complete records, UTF-8 texts, valid spacing and delimiter codes,
/// balanced groups. Never panics, whatever the bytes.
fn read_records(data: &[u8], records: &mut impl Records) -> Result<(), String> {
    let size = data.len();
    let mut at = 0;
    let mut depth: usize = 0;
    while at < size {
        let start = at;
        let tag = data[at];
        at += 1;
        let fixed = match tag {
            TAG_IDENT | TAG_LITERAL => 8,
            TAG_PUNCT => 6,
            TAG_OPEN => 5,
            TAG_CLOSE => 0,
            TAG_TOKEN_RUN => 8,
            TAG_GROUP_REF | TAG_TOKEN_REF | TAG_SOURCE => 4,
            other => return Err(format!("invalid record tag {other} at byte {start}")),
        };
        if size - at < fixed {
            return Err(format!("truncated record at byte {start}"));
        }
        let done = match tag {
            TAG_IDENT | TAG_LITERAL | TAG_SOURCE => {
                let span = if tag == TAG_SOURCE {
                    0
                } else {
                    at += 4;
                    read_u32(data, at - 4)
                };
                let len = read_u32(data, at) as usize;
                at += 4;
                if size - at < len {
                    return Err(format!("truncated record at byte {start}"));
                }
                let text = match std::str::from_utf8(&data[at..at + len]) {
                    Ok(text) => text,
                    Err(_) => return Err(format!("text at byte {at} is not UTF-8")),
                };
                at += len;
                match tag {
                    TAG_IDENT => records.ident(span, text),
                    TAG_LITERAL => records.literal(span, text),
                    _ => records.source(text),
                }
            }
            TAG_PUNCT => {
                let span = read_u32(data, at);
                let ch = data[at + 4];
                let code = data[at + 5];
                at += 6;
                let Some(spacing) = spacing_of_code(code) else {
                    return Err(format!("invalid spacing {code}"));
                };
                records.punct(span, ch, spacing)
            }
            TAG_OPEN => {
                let span = read_u32(data, at);
                let code = data[at + 4];
                at += 5;
                let Some(delimiter) = delimiter_of_code(code) else {
                    return Err(format!("invalid delimiter {code}"));
                };
                depth += 1;
                records.open(span, delimiter)
            }
            TAG_CLOSE => {
                if depth == 0 {
                    return Err("unbalanced group close".to_string());
                }
                depth -= 1;
                records.close()
            }
            TAG_TOKEN_RUN => {
                let span = read_u32(data, at);
                let count = read_u32(data, at + 4);
                at += 8;
                records.token_run(span, count)
            }
            _ => {
                let value = read_u32(data, at);
                at += 4;
                if tag == TAG_GROUP_REF {
                    records.group_ref(value)
                } else {
                    records.token_ref(value)
                }
            }
        };
        // Not `?`: unoptimised, that is two calls per record.
        #[allow(clippy::question_mark)]
        if let Err(message) = done {
            return Err(message);
        }
    }
    if depth != 0 {
        return Err("unclosed group in output".to_string());
    }
    Ok(())
}

/// A group being rebuilt: its tokens so far are `stream`, then `pending`
/// from `start` on.
struct Frame {
    start: usize,
    /// The group's earlier tokens as one stream, once a Source record has
    /// made one: its parsed stream joins as it is (parsed tokens never cross
    /// the bridge a second time), and the tokens before and after it are
    /// appended to that stream, each run in one request.
    stream: Option<TokenStream>,
    delimiter: Delimiter,
    span: Span,
}

/// Rebuilds the engine's answer as compiler tokens.
struct StreamBuilder<'a> {
    tokens: &'a [TokenTree],
    group_ids: &'a [u32],
    call_site: Span,
    /// The tokens of the open groups, innermost last: each frame's tokens
    /// from its `start`, so that one allocation serves every group.
    pending: Vec<TokenTree>,
    current: Frame,
    parents: Vec<Frame>,
}

impl<'a> StreamBuilder<'a> {
    fn new(encoder: &'a Encoder, output_size: usize) -> Self {
        let call_site = Span::call_site();
        StreamBuilder {
            tokens: &encoder.tokens,
            group_ids: &encoder.group_ids,
            call_site,
            // A record is at least five bytes, the typical one five.
            pending: Vec::with_capacity(output_size / 5 + 16),
            current: Frame {
                start: 0,
                stream: None,
                delimiter: Delimiter::None,
                span: call_site,
            },
            parents: Vec::new(),
        }
    }

    fn span(&self, id: u32) -> Result<Span, String> {
        let index = id as usize;
        if index == 0 {
            return Ok(self.call_site);
        }
        if index > self.tokens.len() {
            return Err(format!("span id {id} out of range"));
        }
        Ok(self.tokens[index - 1].span())
    }

    /// Appends the current group's pending tokens to its stream, making
    /// the stream when it has none: one request to the compiler, none when
    /// nothing is pending.
    fn flush_pending(&mut self) {
        let start = self.current.start;
        if self.pending.len() == start {
            return;
        }
        // `split_off` rather than `drain`: unoptimised, a vector's own
        // iterator hands its elements on for less.
        let trees = self.pending.split_off(start);
        match &mut self.current.stream {
            Some(stream) => stream.extend(trees),
            None => self.current.stream = Some(trees.into_iter().collect()),
        }
    }

    /// The current group's tokens as one stream.
    fn take_stream(&mut self) -> TokenStream {
        self.flush_pending();
        self.current.stream.take().unwrap_or_default()
    }

    fn finish(mut self) -> TokenStream {
        self.take_stream()
    }
}

impl Records for StreamBuilder<'_> {
    fn ident(&mut self, span: u32, text: &str) -> Result<(), String> {
        let span = self.span(span)?;
        let ident = make_ident(text, span)?;
        self.pending.push(TokenTree::Ident(ident));
        Ok(())
    }

    fn punct(&mut self, span: u32, ch: u8, spacing: Spacing) -> Result<(), String> {
        let span = self.span(span)?;
        let ch = ch as char;
        if !is_punct_char(ch) {
            return Err(format!("invalid punctuation {ch:?}"));
        }
        let mut punct = Punct::new(ch, spacing);
        punct.set_span(span);
        self.pending.push(TokenTree::Punct(punct));
        Ok(())
    }

    fn literal(&mut self, span: u32, text: &str) -> Result<(), String> {
        let span = self.span(span)?;
        let Some(mut literal) = compiler_parse::<Literal>(text) else {
            return Err(format!("invalid literal `{text}`"));
        };
        literal.set_span(span);
        self.pending.push(TokenTree::Literal(literal));
        Ok(())
    }

    fn open(&mut self, span: u32, delimiter: Delimiter) -> Result<(), String> {
        let span = self.span(span)?;
        let inner = Frame {
            start: self.pending.len(),
            stream: None,
            delimiter,
            span,
        };
        self.parents.push(mem::replace(&mut self.current, inner));
        Ok(())
    }

    fn close(&mut self) -> Result<(), String> {
        let Some(parent) = self.parents.pop() else {
            return Err("unbalanced group close".to_string());
        };
        let stream = self.take_stream();
        let frame = mem::replace(&mut self.current, parent);
        let mut group = Group::new(frame.delimiter, stream);
        group.set_span(frame.span);
        self.pending.push(TokenTree::Group(group));
        Ok(())
    }

    fn group_ref(&mut self, index: u32) -> Result<(), String> {
        let index = index as usize;
        if index < self.group_ids.len() {
            if let TokenTree::Group(group) = &self.tokens[self.group_ids[index] as usize - 1] {
                self.pending.push(TokenTree::Group(group.clone()));
                return Ok(());
            }
        }
        Err(format!("group reference {index} out of range"))
    }

    fn token_ref(&mut self, span: u32) -> Result<(), String> {
        let index = span as usize;
        if index != 0 && index <= self.tokens.len() {
            let token = &self.tokens[index - 1];
            if !matches!(token, TokenTree::Group(_)) {
                self.pending.push(token.clone());
                return Ok(());
            }
        }
        Err(format!("token reference {span} names no input token"))
    }

    fn token_run(&mut self, span: u32, count: u32) -> Result<(), String> {
        // Ids from `span` to `span + count - 1`, all of input leaves.
        // (In u64, which no u32 sum overflows on any host.)
        if span == 0 || count == 0 || span as u64 + count as u64 - 1 > self.tokens.len() as u64 {
            return Err(format!(
                "token run of {count} from {span} names no input tokens"
            ));
        }
        let first = span as usize - 1;
        let run = &self.tokens[first..first + count as usize];
        self.pending.reserve(run.len());
        // A plain loop: unoptimised, `extend_from_slice` costs half as much
        // again through its iterator adapters.
        let mut i = 0;
        while i < run.len() {
            let token = &run[i];
            if let TokenTree::Group(_) = token {
                return Err(format!("token run from {span} names a group"));
            }
            self.pending.push(token.clone());
            i += 1;
        }
        Ok(())
    }

    fn source(&mut self, text: &str) -> Result<(), String> {
        let Some(parsed) = compiler_parse::<TokenStream>(text) else {
            return Err(format!("invalid source text `{text}`"));
        };
        self.flush_pending();
        match &mut self.current.stream {
            Some(stream) => stream.extend(std::iter::once(parsed)),
            None => self.current.stream = Some(parsed),
        }
        Ok(())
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
        is_ascii_identifier(name.as_bytes()) && !(raw && cannot_be_raw(name))
    } else {
        // Rare enough to ask the compiler, which knows the Unicode rules.
        parses_as_identifier(text)
    }
}

fn is_ascii_identifier(name: &[u8]) -> bool {
    let n = name.len();
    if n == 0 || !(name[0] == b'_' || name[0].is_ascii_alphabetic()) {
        return false;
    }
    let mut i = 1;
    while i < n {
        if !(name[i] == b'_' || name[i].is_ascii_alphanumeric()) {
            return false;
        }
        i += 1;
    }
    true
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

    /// Writes down every record it is given, refusing the ones its filter
    /// names.
    #[derive(Default)]
    struct Log {
        records: Vec<String>,
        refuse: Option<&'static str>,
    }

    impl Log {
        fn add(&mut self, record: String) -> Result<(), String> {
            if self.refuse.is_some_and(|kind| record.starts_with(kind)) {
                return Err(format!("refused {record}"));
            }
            self.records.push(record);
            Ok(())
        }
    }

    impl Records for Log {
        fn ident(&mut self, span: u32, text: &str) -> Result<(), String> {
            self.add(format!("ident {span} {text}"))
        }
        fn punct(&mut self, span: u32, ch: u8, spacing: Spacing) -> Result<(), String> {
            self.add(format!("punct {span} {} {spacing:?}", ch as char))
        }
        fn literal(&mut self, span: u32, text: &str) -> Result<(), String> {
            self.add(format!("literal {span} {text}"))
        }
        fn open(&mut self, span: u32, delimiter: Delimiter) -> Result<(), String> {
            self.add(format!("open {span} {delimiter:?}"))
        }
        fn close(&mut self) -> Result<(), String> {
            self.add("close".to_string())
        }
        fn group_ref(&mut self, index: u32) -> Result<(), String> {
            self.add(format!("group_ref {index}"))
        }
        fn token_ref(&mut self, span: u32) -> Result<(), String> {
            self.add(format!("token_ref {span}"))
        }
        fn token_run(&mut self, span: u32, count: u32) -> Result<(), String> {
            self.add(format!("token_run {span} {count}"))
        }
        fn source(&mut self, text: &str) -> Result<(), String> {
            self.add(format!("source {text}"))
        }
    }

    /// One record of every kind, written the way the engine writes them.
    fn every_record() -> Vec<u8> {
        let mut out = Bytes::with_capacity(1);
        out.put_header(TAG_IDENT, 1);
        out.put_text_of(&"r#as");
        out.put_punct(2, b'\'', spacing_code(Spacing::Joint));
        out.put_header(TAG_LITERAL, 300);
        out.put_text_of(&r#"b"\xff""#);
        out.put_open(0x0102_0304, delimiter_code(Delimiter::None));
        out.put_tag(TAG_GROUP_REF);
        out.put_u32_le(7);
        out.put_tag(TAG_TOKEN_REF);
        out.put_u32_le(9);
        out.put_tag(TAG_TOKEN_RUN);
        out.put_u32_le(10);
        out.put_u32_le(u32::MAX);
        out.put_tag(TAG_SOURCE);
        out.put_text_of(&"# [é]");
        out.put_tag(TAG_CLOSE);
        out.into_vec()
    }

    fn read(data: &[u8]) -> Result<Vec<String>, String> {
        let mut log = Log::default();
        read_records(data, &mut log).map(|()| log.records)
    }

    #[test]
    fn records_are_written_little_endian_and_read_back() {
        let data = every_record();
        assert_eq!(&data[..5], &[TAG_IDENT, 1, 0, 0, 0]);
        assert_eq!(&data[5..13], b"\x04\0\0\0r#as");
        assert_eq!(
            read(&data).unwrap(),
            [
                "ident 1 r#as",
                "punct 2 ' Joint",
                r#"literal 300 b"\xff""#,
                "open 16909060 None",
                "group_ref 7",
                "token_ref 9",
                "token_run 10 4294967295",
                "source # [é]",
                "close",
            ]
        );
        // Texts longer than the buffer's room make it grow.
        let long = "x".repeat(10_000);
        let mut out = Bytes::with_capacity(1);
        out.put_header(TAG_IDENT, 5);
        out.put_text_of(&long);
        assert_eq!(read(&out.into_vec()).unwrap(), [format!("ident 5 {long}")]);
    }

    #[test]
    fn malformed_buffers_are_errors_not_panics() {
        let data = every_record();
        // Every cut of a valid buffer: only those between records before the
        // group opens read as complete.
        for len in 0..data.len() {
            let cut = &data[..len];
            let at_boundary = read(cut).is_ok();
            assert!(
                !at_boundary || [0, 13, 20, 36].contains(&len),
                "a buffer cut at {len} reads as complete"
            );
        }
        let cases: [(&[u8], &str); 9] = [
            (&[9], "invalid record tag 9 at byte 0"),
            (&[TAG_CLOSE], "unbalanced group close"),
            (&[TAG_OPEN, 0, 0, 0, 0, 1], "unclosed group in output"),
            (&[TAG_OPEN, 0, 0, 0, 0, 4, TAG_CLOSE], "invalid delimiter 4"),
            (&[TAG_PUNCT, 0, 0, 0, 0, b'+', 2], "invalid spacing 2"),
            (
                &[TAG_IDENT, 0, 0, 0, 0, 1, 0, 0, 0, 0xff],
                "text at byte 9 is not UTF-8",
            ),
            (
                &[TAG_SOURCE, 0xff, 0xff, 0xff, 0xff, b'a'],
                "truncated record at byte 0",
            ),
            (&[TAG_TOKEN_REF, 1, 0, 0], "truncated record at byte 0"),
            (
                &[TAG_TOKEN_RUN, 1, 0, 0, 0, 2, 0, 0],
                "truncated record at byte 0",
            ),
        ];
        for (data, message) in cases {
            assert_eq!(read(data), Err(message.to_string()), "{data:?}");
        }
        // The first refusal of the receiving side ends the reading.
        let mut log = Log {
            refuse: Some("group_ref"),
            ..Log::default()
        };
        assert_eq!(
            read_records(&data, &mut log),
            Err("refused group_ref 7".to_string())
        );
        assert_eq!(log.records.len(), 4);
        // Arbitrary bytes (a fixed pseudo-random sequence) never panic.
        let mut state: u32 = 0x9e37_79b9;
        for _ in 0..2_000 {
            let mut bytes = Vec::new();
            for _ in 0..(state % 40) {
                state = state.wrapping_mul(1_664_525).wrapping_add(1_013_904_223);
                // Mostly small values, so that tags and lengths are often valid.
                bytes.push(if state >> 31 == 0 {
                    (state >> 24) as u8 % 10
                } else {
                    (state >> 16) as u8
                });
            }
            let _ = read(&bytes);
            state = state.wrapping_mul(1_664_525).wrapping_add(1_013_904_223);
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
