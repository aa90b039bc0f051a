/*
 * Turns Rust source into token trees in one forward pass, and checks whether a text is one
 * identifier or one literal. The lexer looks at the next character and hands over to a method for
 * that kind of token, which checks the text, moves the position past it and appends to a flat
 * pending run. An opening delimiter pushes a frame; its closing one folds the tail of the run into
 * a group. A failing method records its message and returns false, which ends the pass. With a
 * source map, a group takes its span id before its children, so ids follow preorder.
 */
#include "tokens/lexer.hpp"

#include <cstddef>

#include "utils/inline.hpp"
#include "utils/messages.hpp"
#include "utils/traits.hpp"

namespace quillon {

// Helpers live in a named namespace: the crate build compiles every engine
// source as one translation unit.
namespace lexer_detail {

// Both ends belong to the range, so a single code point has `lo` equal to `hi`.
struct XidRange {
  std::uint32_t lo, hi;
};
#include "tokens/unicode_xid.inc"

// Binary search over the half-open window from `lo` to `hi`. The table must be sorted by code
// point without overlaps, since each miss drops part of the window on the evidence of one range.
template <std::size_t N>
bool in_ranges(const XidRange (&ranges)[N], std::uint32_t cp) {
  std::size_t lo = 0, hi = N;
  while (lo < hi) {
    std::size_t mid = lo + (hi - lo) / 2;
    if (cp < ranges[mid].lo) {
      hi = mid;
    } else if (cp > ranges[mid].hi) {
      lo = mid + 1;
    } else {
      return true;
    }
  }
  return false;
}

QUILLON_INLINE bool is_ascii_alpha(std::uint32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
QUILLON_INLINE bool is_digit(std::uint32_t c) { return c >= '0' && c <= '9'; }

// What an ASCII byte may be to the checks of token texts below: part of an
// identifier, part of a string that needs no lexing (no quote, backslash
// or carriage return). Bytes from 0x80 on are neither.
enum : std::uint8_t { kIdentByte = 1, kPlainStringByte = 2 };
// A struct around the array, because a function cannot return a bare array and the table is
// computed by one at compile time.
struct ByteClasses {
  std::uint8_t of[256];
};
// `a` gets both bits (3), `-` only the plain string bit (2) and `"` neither. The loop stops at
// 0x80, which leaves the upper half at zero.
constexpr ByteClasses make_byte_classes() {
  ByteClasses classes{};
  for (int c = 0; c < 0x80; ++c) {
    bool ident = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                 (c >= '0' && c <= '9') || c == '_';
    bool plain = c != '"' && c != '\\' && c != '\r';
    classes.of[c] = static_cast<std::uint8_t>((ident ? kIdentByte : 0) |
                                              (plain ? kPlainStringByte : 0));
  }
  return classes;
}
constexpr ByteClasses kByteClasses = make_byte_classes();

// `char` may be signed, so without the cast a byte from 0x80 on could index before the table.
QUILLON_INLINE bool byte_is(char c, std::uint8_t byte_class) {
  return (kByteClasses.of[static_cast<unsigned char>(c)] & byte_class) != 0;
}

// An ASCII letter, digit or `_`: the bytes most identifiers are made of.
QUILLON_INLINE bool is_ascii_ident_byte(char c) {
  return byte_is(c, kIdentByte);
}

bool is_ident_start(std::uint32_t c) {
  if (c < 0x80) return is_ascii_alpha(c) || c == '_';
  return in_ranges(kXidStart, c);
}

// Code point 0 is no part of an identifier. `cp_at` returns 0 at the end and on bad UTF-8, so the
// loops that scan names stop there without a check of their own.
bool is_ident_continue(std::uint32_t c) {
  if (c < 0x80) return is_ascii_alpha(c) || is_digit(c) || c == '_';
  return in_ranges(kXidContinue, c);
}

// Identifiers that have no raw form: `r#_`, `r#crate` and the like are
// not identifiers.
bool has_no_raw_form(StringView name) {
  return name == "_" || name == "crate" || name == "self" || name == "super" ||
         name == "Self";
}

// The characters with the Unicode property Pattern_White_Space, which Rust skips between tokens. A
// no-break space is not one of them and ends up as an unknown token start.
bool is_whitespace(std::uint32_t c) {
  switch (c) {
    case ' ':
    case '\t':
    case '\n':
    case '\r':
    case 0x0B:
    case 0x0C:
    case 0x85:
    case 0x200E:
    case 0x200F:
    case 0x2028:
    case 0x2029:
      return true;
    default:
      return false;
  }
}

// Returns -1 for anything but a hex digit; callers test the sign before they use the value.
int hex_value(std::uint32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  return -1;
}

// Which quoted literal an escape sequence belongs to; each allows a
// different set of escapes and characters.
enum class QuoteMode { Str, Char, Byte, ByteStr, CStr };

const char* quote_name(QuoteMode mode) {
  switch (mode) {
    case QuoteMode::Str:
      return "string";
    case QuoteMode::Char:
      return "character";
    case QuoteMode::Byte:
      return "byte";
    case QuoteMode::ByteStr:
      return "byte string";
    case QuoteMode::CStr:
      return "C string";
  }
  return "string";
}

// Decodes one UTF-8 code point at `pos`; `len` receives its length. Returns
// false on malformed UTF-8.
bool decode_utf8(StringView s, std::size_t pos, std::uint32_t& cp,
                 std::size_t& len) {
  // `pos` must lie inside `s`. On failure `len` is untouched, while `cp` may hold a partial value.
  unsigned char b0 = static_cast<unsigned char>(s[pos]);
  if (b0 < 0x80) {
    cp = b0;
    len = 1;
    return true;
  }
  std::size_t n;
  // The smallest code point that needs `n` bytes. The bytes C0 AF decode to 0x2F, which is below
  // 0x80, so this overlong form is refused at the end.
  std::uint32_t min;
  if ((b0 & 0xE0) == 0xC0) {
    n = 2;
    cp = b0 & 0x1F;
    min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    n = 3;
    cp = b0 & 0x0F;
    min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    n = 4;
    cp = b0 & 0x07;
    min = 0x10000;
  } else {
    return false;
  }
  // A sequence cut off by the end of the text is malformed; the check also keeps the loop's reads
  // in bounds.
  if (pos + n > s.size()) return false;
  for (std::size_t i = 1; i < n; ++i) {
    unsigned char b = static_cast<unsigned char>(s[pos + i]);
    if ((b & 0xC0) != 0x80) return false;
    // Each continuation byte adds six bits. For E2 82 AC, `cp` goes from 0x2 to 0x82 to 0x20AC.
    cp = (cp << 6) | (b & 0x3F);
  }
  // Besides overlong forms, this refuses values past the last code point and the surrogates, which
  // UTF-8 may not encode.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    return false;
  }
  len = n;
  return true;
}

// Comments and raw strings are taken over without decoding; the source must
// still be UTF-8 there.
bool valid_utf8(StringView s) {
  std::size_t i = 0;
  while (i < s.size()) {
    // Runs of ASCII, nearly all of any Rust source, need no decoding.
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
      continue;
    }
    std::uint32_t cp = 0;
    std::size_t len = 1;
    if (!decode_utf8(s, i, cp, len)) return false;
    i += len;
  }
  return true;
}

// Visible ASCII is shown as itself and the rest by number. For 0xA0 the digits are collected
// lowest first as `0`, `A`, padded with two zeros and written backwards as U+00A0.
Text describe_char(std::uint32_t cp) {
  if (cp >= 0x21 && cp < 0x7F) return Text::of_char(static_cast<char>(cp));
  static const char kHex[] = "0123456789ABCDEF";
  // At most six hex digits (U+10FFFF), at least four.
  char digits[8];
  std::size_t count = 0;
  do {
    digits[count++] = kHex[cp & 0xF];
    cp >>= 4;
  } while (cp);
  while (count < 4) digits[count++] = '0';
  TextBuilder out;
  out += "U+";
  while (count > 0) out.push_back(digits[--count]);
  return out.finish();
}

// `value` in decimal digits, in the current arena.
Text decimal_text(std::uint64_t value) {
  TextBuilder out;
  out.append_decimal(value);
  return out.finish();
}

// A group being lexed: its children so far are the tokens of `pending_`
// from `first_child` on.
struct Frame {
  TokenTree group;
  // An index rather than a pointer, since the pending run may reallocate as it grows.
  std::size_t first_child = 0;
  // The character that must close the group. The message for an unclosed group works out the
  // opener from it.
  char close = '\0';
  SourceLocation open;
};

class Lexer {
 public:
  // The source is copied into the current token arena once; the tokens view
  // their texts in that copy.
  Lexer(StringView source, SourceMap* map, SpanId fixed_span,
        DiagnosticMessage* error)
      : src_(current_token_arena().store(source)),
        map_(map),
        fixed_span_(fixed_span),
        error_(error) {}

  bool run(TokenStream& out);

 private:
  // Position bookkeeping.
  bool at_end(std::size_t i = 0) const { return pos_ + i >= src_.size(); }
  // Reads past the end give NUL, so lookahead needs no bounds checks. A NUL in the source looks
  // the same; where that matters, callers also ask `at_end`.
  QUILLON_INLINE char byte(std::size_t i = 0) const {
    return pos_ + i < src_.size() ? src_[pos_ + i] : '\0';
  }
  // The code point `offset` bytes ahead, or 0 at the end or on bad UTF-8.
  QUILLON_INLINE std::uint32_t cp_at(std::size_t at,
                                     std::size_t* len = nullptr) const {
    // ASCII, most of any source, is its own code point.
    if (at < src_.size() && static_cast<unsigned char>(src_[at]) < 0x80) {
      if (len) *len = 1;
      return static_cast<unsigned char>(src_[at]);
    }
    return non_ascii_cp_at(at, len);
  }
  // cp_at past its ASCII case: the end, a longer code point or bad UTF-8.
  std::uint32_t non_ascii_cp_at(std::size_t at, std::size_t* len) const;
  SourceLocation here() const { return {line_, column_}; }
  // The text of a token from `begin` up to `end`, in the arena's copy of the
  // source.
  Text text_between(std::size_t begin, std::size_t end) const {
    return Text::lasting(src_.substr(begin, end - begin));
  }
  // Columns count code points, not bytes: continuation bytes (10xxxxxx) add nothing, so a two-byte
  // `é` moves the column by one. Only a line feed starts a new line.
  void advance_to(std::size_t target) {
    const unsigned char* const bytes =
        reinterpret_cast<const unsigned char*>(src_.data());
    if (target > src_.size()) target = src_.size();
    while (pos_ < target) {
      unsigned char b = bytes[pos_++];
      if (b == '\n') {
        ++line_;
        column_ = 1;
      } else if ((b & 0xC0) != 0x80) {
        ++column_;
      }
    }
  }
  // Moves past `count` ASCII bytes that hold no line break.
  QUILLON_INLINE void advance_on_line(std::size_t count) {
    pos_ += count;
    column_ += static_cast<std::uint32_t>(count);
  }
  // Without a map each token gets the same fixed span and no position is recorded.
  SpanId new_span(SourceLocation start, SourceLocation end) {
    return map_ ? map_->add(start, end) : fixed_span_;
  }
  // Records the message at `at` (when the caller asked for errors) and
  // returns false. With a source map the message's span is a new, empty one
  // there at `at`; without one it is the fixed span.
  bool fail(MessageWithHoles<0> message, SourceLocation at);
  bool fail(MessageWithHoles<1> message, SourceLocation at,
            StringView argument);
  // The tokens of every open group, innermost last; see Frame.
  TokenStream& current() { return pending_; }

  // Token kinds.
  bool lex_line_comment();
  bool lex_block_comment();
  void push_doc(StringView text, bool inner, SourceLocation start);
  bool lex_ident_or_prefixed();
  bool lex_plain_ident(std::size_t start_pos, SourceLocation start);
  bool lex_number();
  bool lex_quote();
  bool lex_quoted(std::size_t start_pos, SourceLocation start, QuoteMode mode,
                  char quote);
  bool lex_raw_string(std::size_t start_pos, SourceLocation start,
                      std::size_t hash_pos);
  void eat_suffix();
  bool validate_escapes(StringView body, QuoteMode mode, SourceLocation start);
  void push_literal(std::size_t start_pos, SourceLocation start);
  bool open_group(char c);
  bool close_group(char c);
  void lex_punct();

  // The arena's copy of the source; token texts are views into it.
  StringView src_;
  // A byte offset. `line_` and `column_` describe the same place, so apart from the skipped byte
  // order mark it moves only through the two advance methods.
  std::size_t pos_ = 0;
  std::uint32_t line_ = 1;
  std::uint32_t column_ = 1;
  // Null when lexing with a fixed span.
  SourceMap* map_;
  SpanId fixed_span_;
  // May be null, for callers that only need to know whether the text lexes.
  DiagnosticMessage* error_;
  // The bottom frame stands for the top level, so the size is the number of open groups plus one.
  FlatVector<Frame> stack_;
  TokenStream pending_;
};

// The end and bad UTF-8 both give 0 with a length of 1. A caller that must tell them from a real
// NUL looks at the byte itself.
std::uint32_t Lexer::non_ascii_cp_at(std::size_t at, std::size_t* len) const {
  std::uint32_t cp = 0;
  std::size_t n = 1;
  if (at >= src_.size() || !decode_utf8(src_, at, cp, n)) {
    if (len) *len = 1;
    return 0;
  }
  if (len) *len = n;
  return cp;
}

bool Lexer::fail(MessageWithHoles<0> message, SourceLocation at) {
  if (error_) {
    error_->text = format_message(message);
    // With a map this takes the next id, so the caller can look the position up there like that of
    // a token.
    error_->span = SpanRange::of(new_span(at, at));
    error_->kind = DiagnosticKind::Error;
  }
  return false;
}

bool Lexer::fail(MessageWithHoles<1> message, SourceLocation at,
                 StringView argument) {
  if (error_) {
    error_->text = format_message(message, argument);
    error_->span = SpanRange::of(new_span(at, at));
    error_->kind = DiagnosticKind::Error;
  }
  return false;
}

// `out` receives tokens only after the whole source has lexed without an error. Whitespace and
// plain comments leave no token.
bool Lexer::run(TokenStream& out) {
  stack_.clear();
  // The frame of the top level, which `close_group` does not pop.
  stack_.emplace_back();
  pending_.clear();
  // Room the caller gave `out` up front holds the tokens from the start.
  if (out.empty() && out.capacity() != 0) pending_ = move(out);
  // A byte order mark at the very start is not part of the text.
  if (src_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
  const char* const bytes = src_.data();
  while (!at_end()) {
    char c = bytes[pos_];
    // The common ASCII starts first: a space, and a word that starts with
    // none of the literal prefixes `r`, `b`, `c`.
    if (c == ' ') {
      advance_on_line(1);
      continue;
    }
    if (is_ascii_alpha(static_cast<unsigned char>(c)) || c == '_') {
      bool ok = c == 'r' || c == 'b' || c == 'c'
                    ? lex_ident_or_prefixed()
                    : lex_plain_ident(pos_, here());
      if (!ok) return false;
      continue;
    }
    std::size_t len = 1;
    std::uint32_t cp = cp_at(pos_, &len);
    // `cp_at` gives 0 both for bad UTF-8 and for a NUL; the byte tells which one it was.
    if (cp == 0 && c != '\0') {
      return fail(MessageId::InvalidUtf8Source, here());
    }
    if (is_whitespace(cp)) {
      advance_to(pos_ + len);
      continue;
    }
    bool ok = true;
    // Comments are tested before operator characters, because `/` is one of those too.
    if (c == '/' && byte(1) == '/') {
      ok = lex_line_comment();
    } else if (c == '/' && byte(1) == '*') {
      ok = lex_block_comment();
    } else if (is_ident_start(cp)) {
      // ASCII letters and `_` were handled above, so only names that start with a non-ASCII
      // character get here.
      ok = lex_ident_or_prefixed();
    } else if (is_digit(cp)) {
      ok = lex_number();
    } else if (c == '\'') {
      ok = lex_quote();
    } else if (c == '"') {
      SourceLocation start = here();
      ok = lex_quoted(pos_, start, QuoteMode::Str, '"');
    } else if (c == '(' || c == '[' || c == '{') {
      ok = open_group(c);
    } else if (c == ')' || c == ']' || c == '}') {
      ok = close_group(c);
    } else if (is_punct_char(c)) {
      lex_punct();
    } else {
      return fail(MessageId::UnknownTokenStart, here(), describe_char(cp));
    }
    if (!ok) return false;
  }
  // Frames above the bottom one are groups still open. The innermost is reported, at the place
  // where it opened.
  if (stack_.size() > 1) {
    const Frame& open = stack_.back();
    char opener = open.close == ')' ? '(' : open.close == ']' ? '[' : '{';
    return fail(MessageId::UnclosedDelimiter, open.open,
                StringView(&opener, 1));
  }
  // An empty `out` takes over the pending tokens; otherwise they are added after those already
  // there.
  if (out.empty()) {
    out = move(pending_);
  } else {
    out.insert(out.end(), pending_.begin(), pending_.end());
  }
  return true;
}

bool Lexer::lex_line_comment() {
  SourceLocation start = here();
  std::size_t begin = pos_;
  // The line feed itself is left for the main loop, which skips it as whitespace and counts the
  // line.
  std::size_t end = src_.find('\n', pos_);
  if (end == StringView::npos) end = src_.size();
  StringView text = src_.substr(begin, end - begin);
  if (!valid_utf8(text)) return fail(MessageId::InvalidUtf8Source, start);
  advance_to(end);
  // `///` starts an outer doc comment but `////` a plain one; `//!` starts an inner one.
  bool outer = text.size() >= 3 && text[2] == '/' &&
               (text.size() == 3 || text[3] != '/');
  bool inner = text.size() >= 3 && text[2] == '!';
  if (!outer && !inner) return true;
  StringView body = text.substr(3);
  // With CRLF line endings the carriage return belongs to the line break, not to the doc text.
  if (!body.empty() && body.back() == '\r') body.remove_suffix(1);
  push_doc(body, inner, start);
  return true;
}

bool Lexer::lex_block_comment() {
  SourceLocation start = here();
  std::size_t begin = pos_;
  std::size_t i = pos_ + 2;
  int depth = 1;
  while (depth > 0) {
    if (i + 1 >= src_.size()) {
      return fail(MessageId::UnterminatedBlockComment, start);
    }
    if (src_[i] == '/' && src_[i + 1] == '*') {
      ++depth;
      i += 2;
    } else if (src_[i] == '*' && src_[i + 1] == '/') {
      --depth;
      i += 2;
    } else {
      ++i;
    }
  }
  StringView text = src_.substr(begin, i - begin);
  if (!valid_utf8(text)) return fail(MessageId::InvalidUtf8Source, start);
  advance_to(i);
  // `/**/` and `/***...*/` are plain comments.
  bool outer = text.size() > 4 && text[2] == '*' && text[3] != '*';
  bool inner = text.size() >= 5 && text[2] == '!';
  if (!outer && !inner) return true;
  push_doc(text.substr(3, text.size() - 5), inner, start);
  return true;
}

// Turns `/// a` into the tokens of `#[doc = " a"]`, with a `!` after the `#` for an inner comment.
// The position must already be past the comment, as it gives the end of the span.
void Lexer::push_doc(StringView text, bool inner, SourceLocation start) {
  // The compiler gives every token of the desugared attribute the comment's
  // span. Each still gets an id of its own, in preorder, as every other
  // token does (and as the host numbers them), so that an id names one
  // token.
  SourceLocation end = here();
  TokenTree attribute[3];
  std::size_t count = 0;
  attribute[count++] = make_punct('#', Spacing::Alone, new_span(start, end));
  if (inner) {
    attribute[count++] = make_punct('!', Spacing::Alone, new_span(start, end));
  }
  // Taken before the ids of the contents to keep preorder. In a fresh map an outer comment gets 1
  // for `#`, 2 for the bracket and 3 to 5 for what is inside.
  SpanId bracket = new_span(start, end);
  // A braced list evaluates its elements from left to right, so the ids follow the order of the
  // tokens.
  const TokenTree body[3] = {
      make_ident("doc", new_span(start, end)),
      make_punct('=', Spacing::Alone, new_span(start, end)),
      make_string_literal(text, new_span(start, end))};
  attribute[count++] =
      make_group(Delimiter::Bracket, TokenSlice(body, 3), bracket);
  current().append(attribute, count);
}

bool Lexer::lex_ident_or_prefixed() {
  SourceLocation start = here();
  std::size_t begin = pos_;
  char c = byte();
  // Literal prefixes: r"..", r#"..", b'x', b"..", br"..", c"..", cr"..",
  // and raw identifiers r#name.
  if (c == 'r') {
    // `r"`, `r#"` and `r##` can only begin a raw string. `r#` before anything else is read below
    // as a raw identifier.
    if (byte(1) == '"' ||
        (byte(1) == '#' && (byte(2) == '#' || byte(2) == '"'))) {
      return lex_raw_string(begin, start, pos_ + 1);
    }
    if (byte(1) == '#') {
      std::size_t len = 1;
      std::uint32_t next = cp_at(pos_ + 2, &len);
      if (!is_ident_start(next)) {
        return fail(MessageId::RawStringBadDelimiter, start);
      }
      std::size_t i = pos_ + 2;
      while (i < src_.size()) {
        std::uint32_t cp = cp_at(i, &len);
        if (!is_ident_continue(cp)) break;
        i += len;
      }
      StringView name = src_.substr(pos_ + 2, i - pos_ - 2);
      // Checked on the complete name, so `r#self` is refused while `r#selfish` is accepted.
      if (has_no_raw_form(name)) {
        return fail(MessageId::RawIdentifierNotAllowed, start, name);
      }
      advance_to(i);
      // The text starts at `begin`, so the identifier keeps its `r#`.
      current().push_back(
          make_ident(text_between(begin, i), new_span(start, here())));
      return true;
    }
  } else if (c == 'b' || c == 'c') {
    QuoteMode mode = c == 'b' ? QuoteMode::ByteStr : QuoteMode::CStr;
    if (byte(1) == '"') return lex_quoted(begin, start, mode, '"');
    if (c == 'b' && byte(1) == '\'') {
      return lex_quoted(begin, start, QuoteMode::Byte, '\'');
    }
    // The `b` or `c` is followed by `r` and a raw string opener. The hashes start two bytes in,
    // after both prefix letters.
    if (byte(1) == 'r' &&
        (byte(2) == '"' ||
         (byte(2) == '#' && (byte(3) == '#' || byte(3) == '"')))) {
      return lex_raw_string(begin, start, pos_ + 2);
    }
  }
  // Not a prefix after all: an ordinary word such as `break`, or a lone `r`.
  return lex_plain_ident(begin, start);
}

// `begin` must be at a character that may start an identifier; the loop only checks that the
// characters continue one.
bool Lexer::lex_plain_ident(std::size_t begin, SourceLocation start) {
  // ASCII names, nearly all, are moved past without a second walk over
  // their bytes.
  const char* const bytes = src_.data();
  const std::size_t size = src_.size();
  std::size_t i = begin;
  bool ascii = true;
  while (i < size) {
    if (is_ascii_ident_byte(bytes[i])) {
      ++i;
      continue;
    }
    // An ASCII byte outside the identifier class ends the name; only longer code points need
    // decoding and a table search.
    if (static_cast<unsigned char>(bytes[i]) < 0x80) break;
    std::size_t len = 1;
    std::uint32_t cp = cp_at(i, &len);
    if (!is_ident_continue(cp)) break;
    ascii = false;
    i += len;
  }
  StringView name(bytes + begin, i - begin);
  // The quick step adds bytes to the column, which is right only when each byte is one character
  // and none is a line break.
  if (ascii && begin == pos_) {
    advance_on_line(i - begin);
  } else {
    advance_to(i);
  }
  char next = i < size ? bytes[i] : '\0';
  // Rust reserves a name directly followed by a quote or `#` as a literal prefix, so `z"a"` and
  // `k#x` are errors rather than two or more tokens.
  if (next == '"' || next == '\'' || next == '#') {
    return fail(MessageId::UnknownPrefix, start, name);
  }
  current().push_back(make_ident(Text::lasting(name), new_span(start, here())));
  return true;
}

// Moves past a suffix such as the `u8` of `1u8`, if there is one. It gets no token of its own:
// `push_literal` runs next and takes the text up to the new position.
void Lexer::eat_suffix() {
  std::size_t len = 1;
  if (!is_ident_start(cp_at(pos_, &len))) return;
  std::size_t i = pos_;
  while (i < src_.size()) {
    std::uint32_t cp = cp_at(i, &len);
    if (!is_ident_continue(cp)) break;
    i += len;
  }
  advance_to(i);
}

// The position must be just past the literal, suffix included, since it ends both the text and the
// span.
void Lexer::push_literal(std::size_t begin, SourceLocation start) {
  current().push_back(
      make_literal(text_between(begin, pos_), new_span(start, here())));
}

// Scans ahead with `i` and leaves the position alone until the number has passed its checks, so
// errors point at its start.
bool Lexer::lex_number() {
  SourceLocation start = here();
  std::size_t begin = pos_;
  std::size_t i = pos_;
  // Underscores are skipped but do not set `any`, so `0x_` still counts as having no digits.
  auto eat_digits = [&](bool hex, bool& any) {
    while (i < src_.size()) {
      char d = src_[i];
      if (d == '_') {
        ++i;
      } else if (is_digit(static_cast<unsigned char>(d)) ||
                 (hex && hex_value(static_cast<unsigned char>(d)) >= 0)) {
        any = true;
        ++i;
      } else {
        break;
      }
    }
  };
  int base = 10;
  if (src_[i] == '0' && i + 1 < src_.size() &&
      (src_[i + 1] == 'x' || src_[i + 1] == 'o' || src_[i + 1] == 'b')) {
    base = src_[i + 1] == 'x' ? 16 : src_[i + 1] == 'o' ? 8 : 2;
    i += 2;
    std::size_t digits_from = i;
    bool any = false;
    // In hexadecimal `e` is a digit, so `0x1e5` is an integer without an exponent.
    eat_digits(base == 16, any);
    if (!any) return fail(MessageId::NoDigits, start);
    // Octal and binary scans take all decimal digits first, so that `0b12` is an error about the
    // digit 2 and not the two numbers `0b1` and `2`.
    if (base != 16) {
      for (std::size_t k = digits_from; k < i; ++k) {
        if (src_[k] != '_' && src_[k] - '0' >= base) {
          return fail(MessageId::InvalidDigitForBase, start,
                      decimal_text(static_cast<std::uint64_t>(base)));
        }
      }
    }
  } else {
    bool any = false;
    eat_digits(false, any);
  }
  bool is_float = false;
  bool empty_exponent = false;
  // Called with `i` at the `e`. The sign is optional but a digit is not: `1e+` sets
  // `empty_exponent`, which is reported further down.
  auto eat_exponent = [&]() {
    ++i;  // e or E
    if (i < src_.size() && (src_[i] == '+' || src_[i] == '-')) ++i;
    bool any = false;
    eat_digits(false, any);
    empty_exponent = !any;
  };
  if (i < src_.size() && src_[i] == '.') {
    std::uint32_t after = cp_at(i + 1);
    bool after_is_dot = i + 1 < src_.size() && src_[i + 1] == '.';
    // The dot belongs to the number unless another dot or a name follows: `1.` and `1.5` are
    // floats, while `1..2` is a range and `1.max(2)` a call, whose dots become operator tokens.
    if (!after_is_dot && !is_ident_start(after)) {
      is_float = true;
      ++i;
      if (i < src_.size() && is_digit(static_cast<unsigned char>(src_[i]))) {
        bool any = false;
        eat_digits(false, any);
        if (i < src_.size() && (src_[i] == 'e' || src_[i] == 'E')) {
          eat_exponent();
        }
      }
    }
  } else if (base != 16 && i < src_.size() &&
             (src_[i] == 'e' || src_[i] == 'E')) {
    is_float = true;
    eat_exponent();
  }
  // Both float forms come here, so `0b1.0` and `0o7e1` are refused alike.
  if (is_float && base != 10) {
    return fail(MessageId::FloatBaseNotSupported, start,
                base == 16  ? "hexadecimal"
                : base == 8 ? "octal"
                            : "binary");
  }
  if (empty_exponent) {
    return fail(MessageId::EmptyExponent, start);
  }
  advance_to(i);
  eat_suffix();
  push_literal(begin, start);
  return true;
}

// Decides between a character literal and a lifetime, which both start with a quote. The order of
// the checks matters, as each relies on the ones before it.
bool Lexer::lex_quote() {
  SourceLocation start = here();
  std::size_t begin = pos_;
  if (at_end(1)) return fail(MessageId::UnterminatedQuote, start, "character");
  if (byte(1) == '\\') return lex_quoted(begin, start, QuoteMode::Char, '\'');
  std::size_t len = 1;
  std::uint32_t cp = cp_at(pos_ + 1, &len);
  if (cp == 0 && byte(1) != '\0') {
    return fail(MessageId::InvalidUtf8Source, start);
  }
  if (cp == '\'') return fail(MessageId::EmptyQuote, start, "character");
  // A closing quote right after one code point makes a character literal. This has to come before
  // the digit check, or `'1'` would be taken for a bad lifetime.
  if (byte(1 + len) == '\'') {
    return lex_quoted(begin, start, QuoteMode::Char, '\'');
  }
  if (is_digit(cp)) return fail(MessageId::LifetimeStartsWithNumber, start);
  if (!is_ident_start(cp)) {
    return fail(MessageId::UnterminatedQuote, start, "character");
  }
  // A lifetime or label: a joint `'` and the name (which may be raw).
  advance_to(pos_ + 1);
  // The quote has a span of its own, made before the name's, so that the two tokens keep their ids
  // in order.
  SpanId quote_span = new_span(start, here());
  SourceLocation name_start = here();
  std::size_t name_begin = pos_;
  std::size_t i = pos_;
  // Steps over the `r#` of a raw lifetime name, because the `#` would end the scan below.
  if (byte() == 'r' && byte(1) == '#' && is_ident_start(cp_at(pos_ + 2))) {
    i += 2;
  }
  while (i < src_.size()) {
    std::uint32_t c = cp_at(i, &len);
    if (!is_ident_continue(c)) break;
    i += len;
  }
  advance_to(i);
  // A quote after a longer name, as in `'ab'`, means a character literal with too much in it, not
  // a lifetime.
  if (byte() == '\'') {
    return fail(MessageId::MoreThanOneCodepoint, start, "character");
  }
  current().push_back(make_punct('\'', Spacing::Joint, quote_span));
  current().push_back(
      make_ident(text_between(name_begin, i), new_span(name_start, here())));
  return true;
}

// Finds the closing quote first and checks the contents afterwards. `begin` is at the prefix, if
// there is one, and the callers have already seen the opening quote.
bool Lexer::lex_quoted(std::size_t begin, SourceLocation start, QuoteMode mode,
                       char quote) {
  std::size_t open = src_.find(quote, begin);
  std::size_t i = open + 1;
  // Character and byte literals may not span lines, so a missing quote is reported instead of
  // being searched for through the rest of the source.
  bool single_line = quote == '\'';
  while (true) {
    if (i >= src_.size() || (single_line && src_[i] == '\n')) {
      return single_line
                 ? fail(MessageId::UnterminatedQuote, start, quote_name(mode))
                 : fail(MessageId::UnterminatedDoubleQuote, start,
                        quote_name(mode));
    }
    char c = src_[i];
    if (c == quote) break;
    // A backslash takes the next byte with it. In `"a\"b"` the index goes 1, 2, 4, 5, so the
    // escaped quote at 3 does not end the string. The step may pass the end, which the check above
    // catches.
    i += c == '\\' ? 2 : 1;
  }
  StringView body = src_.substr(open + 1, i - open - 1);
  if (!validate_escapes(body, mode, start)) return false;
  advance_to(i + 1);
  eat_suffix();
  push_literal(begin, start);
  return true;
}

// Only checks the contents; the literal keeps its text as written, escapes undecoded. Errors are
// placed at the start of the literal.
bool Lexer::validate_escapes(StringView body, QuoteMode mode,
                             SourceLocation start) {
  bool bytes = mode == QuoteMode::Byte || mode == QuoteMode::ByteStr;
  bool single = mode == QuoteMode::Char || mode == QuoteMode::Byte;
  // Characters the literal stands for, an escape counting as one. It decides the result for
  // character and byte literals only.
  std::size_t units = 0;
  std::size_t i = 0;
  StringView what = quote_name(mode);
  while (i < body.size()) {
    ++units;
    char c = body[i];
    // A carriage return may stand only directly before a line feed.
    if (c == '\r' && !(i + 1 < body.size() && body[i + 1] == '\n')) {
      return fail(MessageId::BareCarriageReturn, start, what);
    }
    if (c != '\\') {
      std::size_t len = 1;
      std::uint32_t cp = 0;
      if (!decode_utf8(body, i, cp, len)) {
        return fail(MessageId::InvalidUtf8Source, start);
      }
      if (bytes && cp >= 0x80) {
        return fail(MessageId::NonAsciiInBytes, start, what);
      }
      if (single && (cp == '\n' || cp == '\r' || cp == '\t')) {
        return fail(MessageId::MustBeEscaped, start, what);
      }
      i += len;
      continue;
    }
    if (i + 1 >= body.size()) return fail(MessageId::UnknownEscape, start);
    char e = body[i + 1];
    // From here `i` is just past the escape's letter, at its digits or brace if it has them.
    i += 2;
    switch (e) {
      case 'n':
      case 'r':
      case 't':
      case '\\':
      case '0':
      case '\'':
      case '"':
        break;
      case 'x': {
        if (i + 2 > body.size() ||
            hex_value(static_cast<unsigned char>(body[i])) < 0 ||
            hex_value(static_cast<unsigned char>(body[i + 1])) < 0) {
          return fail(MessageId::InvalidNumericEscape, start);
        }
        // In strings and characters `\x` is limited to ASCII, so the first digit may be at most 7:
        // `\x7f` passes and `\x80` does not. Byte and C strings go up to `\xff`.
        if (!bytes && mode != QuoteMode::CStr &&
            hex_value(static_cast<unsigned char>(body[i])) > 7) {
          return fail(MessageId::HexEscapeOutOfRange, start);
        }
        i += 2;
        break;
      }
      case 'u': {
        if (bytes) {
          return fail(MessageId::UnicodeEscapeInBytes, start, what);
        }
        if (i >= body.size() || body[i] != '{') {
          return fail(MessageId::IncorrectUnicodeEscape, start);
        }
        ++i;
        std::uint32_t cp = 0;
        int digits = 0;
        bool closed = false;
        while (i < body.size()) {
          char d = body[i++];
          if (d == '}') {
            closed = true;
            break;
          }
          // Underscores may separate digits but not come before the first one.
          if (d == '_' && digits > 0) continue;
          int v = hex_value(static_cast<unsigned char>(d));
          if (v < 0 || ++digits > 6) {
            return fail(MessageId::InvalidUnicodeEscape, start);
          }
          cp = cp * 16 + static_cast<std::uint32_t>(v);
        }
        if (!closed || digits == 0) {
          return fail(MessageId::InvalidUnicodeEscape, start);
        }
        // The same limits as in `decode_utf8`: no surrogates, nothing past the last code point.
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
          return fail(MessageId::InvalidUnicodeEscape, start);
        }
        break;
      }
      case '\n':
      case '\r':
        // In a string, a backslash at the end of a line also swallows the blanks and line breaks
        // that follow. A character or byte literal has no such escape.
        if (single) return fail(MessageId::UnknownEscape, start);
        while (i < body.size() && (body[i] == ' ' || body[i] == '\t' ||
                                   body[i] == '\n' || body[i] == '\r')) {
          ++i;
        }
        --units;
        break;
      default:
        return fail(MessageId::UnknownEscape, start);
    }
  }
  // `b''` arrives here with 0 units and `b'ab'` with 2; `'\n'` has one, since the escape counts
  // once.
  if (single && units != 1) {
    return units == 0 ? fail(MessageId::EmptyQuote, start, what)
                      : fail(MessageId::MoreThanOneCodepoint, start, what);
  }
  return true;
}

// `hash_pos` is just past the prefix letters, at the first `#` or at the opening quote.
// Backslashes have no meaning in the body, so no escapes are checked.
bool Lexer::lex_raw_string(std::size_t begin, SourceLocation start,
                           std::size_t hash_pos) {
  std::size_t i = hash_pos;
  std::size_t hashes = 0;
  while (i < src_.size() && src_[i] == '#') {
    ++hashes;
    ++i;
  }
  // Rust allows at most 255 hashes around a raw string.
  if (hashes > 255) {
    return fail(MessageId::RawStringTooManyHashes, start);
  }
  if (i >= src_.size() || src_[i] != '"') {
    return fail(MessageId::RawStringBadDelimiter, start);
  }
  ++i;
  const std::size_t body_begin = i;
  while (true) {
    // A quote ends the string only with as many hashes after it as the opener had. In `r#"a"b"#`
    // the quote after `a` has none and is content; the one after `b` has one and closes.
    std::size_t close = src_.find('"', i);
    if (close == StringView::npos) {
      return fail(MessageId::UnterminatedRawString, start);
    }
    std::size_t k = close + 1;
    std::size_t seen = 0;
    // Stops at the needed number, so a further `#` is left for the next token.
    while (seen < hashes && k < src_.size() && src_[k] == '#') {
      ++seen;
      ++k;
    }
    if (seen == hashes) {
      if (!valid_utf8(src_.substr(body_begin, close - body_begin))) {
        return fail(MessageId::InvalidUtf8Source, start);
      }
      for (std::size_t j = body_begin; j < close; ++j) {
        // A carriage return just before the closing quote counts as bare too, as no line feed
        // follows it inside the body.
        if (src_[j] == '\r' && (j + 1 >= close || src_[j + 1] != '\n')) {
          return fail(MessageId::BareCarriageReturn, start, "raw string");
        }
      }
      advance_to(k);
      eat_suffix();
      push_literal(begin, start);
      return true;
    }
    i = close + 1;
  }
}

bool Lexer::open_group(char c) {
  // The stack also holds the top level's frame, so this is true once `kMaxNesting` groups are open
  // and refuses one more.
  if (stack_.size() > static_cast<std::size_t>(kMaxNesting)) {
    fail(MessageId::DelimitersTooDeep, here(),
         decimal_text(static_cast<std::uint64_t>(kMaxNesting)));
    // Set after `fail`, which stores the ordinary kind; callers can then tell this error from a
    // syntax error.
    if (error_) error_->kind = DiagnosticKind::TooDeep;
    return false;
  }
  Frame frame;
  frame.open = here();
  frame.close = c == '(' ? ')' : c == '[' ? ']' : '}';
  frame.group.kind = TokenKind::Group;
  frame.group.delimiter = c == '('   ? Delimiter::Parenthesis
                          : c == '[' ? Delimiter::Bracket
                                     : Delimiter::Brace;
  advance_to(pos_ + 1);
  // Covers only the opening delimiter for now. The id is needed before those of the children;
  // `close_group` moves the end later.
  frame.group.span = new_span(frame.open, here());
  frame.first_child = pending_.size();
  stack_.push_back(frame);
  return true;
}

// Both checks come before the position moves, so the error points at the closing delimiter itself.
bool Lexer::close_group(char c) {
  if (stack_.size() <= 1) {
    return fail(MessageId::UnexpectedClosingDelimiter, here(),
                StringView(&c, 1));
  }
  if (stack_.back().close != c) {
    return fail(MessageId::MismatchedClosingDelimiter, here(),
                StringView(&c, 1));
  }
  advance_to(pos_ + 1);
  // Copied out because the frame is gone after the pop.
  TokenTree group = stack_.back().group;
  std::size_t first = stack_.back().first_child;
  stack_.pop_back();
  if (map_) map_->set_end(group.span, here());
  // The pending tokens from `first` on become the group's children. For `a (b c)`, `first` is 1:
  // `b` and `c` move inside, and the run is left with `a` and the group.
  fold_into_group(pending_, first, group);
  return true;
}

// Takes one character per token. `->` becomes a joint `-` and a `>`, whose spacing depends on what
// comes after it.
void Lexer::lex_punct() {
  SourceLocation start = here();
  char c = byte();
  char next = byte(1);
  // Joint when another operator character follows directly; the start of a
  // comment counts as whitespace.
  bool joint = !at_end(1) && is_punct_char(next) &&
               !(next == '/' && (byte(2) == '/' || byte(2) == '*'));
  advance_on_line(1);  // an operator character is ASCII
  current().push_back(make_punct(c, joint ? Spacing::Joint : Spacing::Alone,
                                 new_span(start, here())));
}

}  // namespace lexer_detail

// Ids are consecutive, so the range of an id is found at index `id - first_id_`; nothing may be
// added to `ranges_` without taking an id.
SpanId SourceMap::add(SourceLocation start, SourceLocation end) {
  SpanId id = next_id();
  ranges_.push_back({start, end});
  return id;
}

void SourceMap::set_end(SpanId id, SourceLocation end) {
  // Ids from outside this map are ignored rather than used as an index.
  if (id < first_id_ || id >= next_id()) return;
  ranges_[id - first_id_].end = end;
}

bool SourceMap::lookup(SpanId id, SourceLocation& start,
                       SourceLocation& end) const {
  // For an unknown id, `start` and `end` are left as they were.
  if (id < first_id_ || id >= next_id()) return false;
  const Range& r = ranges_[id - first_id_];
  start = r.start;
  end = r.end;
  return true;
}

bool lex(StringView source, SourceMap& spans, TokenStream& out,
         DiagnosticMessage* error) {
  // The fixed span has no effect here, since the map supplies the ids.
  lexer_detail::Lexer lexer(source, &spans, kCallSite, error);
  return lexer.run(out);
}

bool lex_with_span(StringView source, SpanId span, TokenStream& out,
                   DiagnosticMessage* error) {
  // With no map, the tokens and an error's span all carry `span`, and positions cannot be looked
  // up afterwards.
  lexer_detail::Lexer lexer(source, nullptr, span, error);
  return lexer.run(out);
}

bool is_utf8(StringView text) { return lexer_detail::valid_utf8(text); }

// Both checks below run on every token the host hands over. The engine is
// built at -Og, where a call costs more than these loops' bodies: they walk
// raw pointers over a table of byte classes.
bool is_identifier(StringView text) {
  using namespace lexer_detail;
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  const char* p = begin;
  bool raw = end - p >= 2 && p[0] == 'r' && p[1] == '#';
  if (raw) p += 2;
  // Refuses the empty text and a bare `r#`.
  if (p == end) return false;
  // A declarative macro's `$crate` reaches an attribute or derive inside
  // it as one identifier.
  if (*p == '$') return !raw && text == "$crate";
  const char* const name = p;
  std::uint32_t cp = 0;
  std::size_t len = 1;
  // The first character: nearly always an ASCII letter or `_`.
  if (static_cast<unsigned char>(*p) < 0x80) {
    // The byte class includes digits, which may not come first.
    if (!byte_is(*p, kIdentByte) || is_digit(static_cast<unsigned char>(*p))) {
      return false;
    }
    ++p;
  } else {
    if (!decode_utf8(text, static_cast<std::size_t>(p - begin), cp, len) ||
        !is_ident_start(cp)) {
      return false;
    }
    p += len;
  }
  while (p != end) {
    if (byte_is(*p, kIdentByte)) {
      ++p;
      continue;
    }
    if (static_cast<unsigned char>(*p) < 0x80 ||
        !decode_utf8(text, static_cast<std::size_t>(p - begin), cp, len) ||
        !is_ident_continue(cp)) {
      return false;
    }
    p += len;
  }
  // Words such as `self` and `_` are accepted as they are and refused only behind `r#`.
  return !raw || !has_no_raw_form(
                     StringView(name, static_cast<std::size_t>(end - name)));
}

bool is_one_literal(StringView text) {
  using namespace lexer_detail;
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  // Also protects the reads of the first and last byte below.
  if (begin == end) return false;
  // The literals most items hold need no lexing: a run of decimal digits,
  // and an ASCII string with no escape, quote or carriage return inside
  // (the strings of attributes).
  const char* p = begin;
  if (is_digit(static_cast<unsigned char>(*p))) {
    while (p != end && is_digit(static_cast<unsigned char>(*p))) ++p;
    // `12` is settled here, while `12u8` stops at the `u` and goes on to the lexer.
    if (p == end) return true;
  } else if (*p == '"' && end - begin >= 2 && end[-1] == '"') {
    // Stops short of the last quote. An inner quote or backslash ends the loop early, and the
    // lexer decides.
    for (++p; p != end - 1 && byte_is(*p, kPlainStringByte);) ++p;
    if (p == end - 1) return true;
  }
  if (!valid_utf8(text)) return false;
  bool negative = *begin == '-';
  // The lexer reads a minus sign as an operator token of its own, so it is taken off first and the
  // rest must then be a number.
  if (negative) text.remove_prefix(1);
  TokenStream lexed;
  if (!lex_with_span(text, kCallSite, lexed, nullptr) || lexed.size() != 1 ||
      !lexed[0].is_literal() || lexed[0].text.view() != text) {
    return false;
  }
  if (!negative) return true;
  // A minus sign may stand before an integer or a float, so `-1.5` passes and `-"a"` does not.
  LiteralKind kind = literal_kind(text);
  return kind == LiteralKind::Int || kind == LiteralKind::Float;
}

}  // namespace quillon
