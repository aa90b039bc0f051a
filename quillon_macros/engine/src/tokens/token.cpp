/*
 * Builds, copies, compares and classifies the tokens that the engine works on. The make functions
 * fill in single tokens, while group children go into the current token arena as slices, so
 * copying a group token shares its children instead of duplicating them. String values travel both
 * ways: make_string_literal and finish_string_literal escape a value into literal text, and
 * string_literal_value turns such text back into the value. Keyword, operator and escape checks
 * run on tables fixed at compile time. Functions that read literal text report malformed input
 * through their result and do not throw for it themselves.
 */
#include "tokens/token.hpp"

#include <cstddef>
#include <cstring>

namespace quillon {

// Helpers live in a named namespace: the crate build compiles every engine
// source as one translation unit.
namespace token_detail {

bool is_dec_digit(char c) { return c >= '0' && c <= '9'; }

// Gives -1 for a byte that is no hex digit, so callers must test the sign before they combine
// digits.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Expects a code point that is already checked: at most 0x10FFFF and no surrogate.
void append_utf8(TextBuilder& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
    return;
  }
  // The lead byte's marker and the number of continuation bytes.
  const std::size_t continuations = cp < 0x800 ? 1 : cp < 0x10000 ? 2 : 3;
  // Shifting 0xF0 left and keeping the low byte gives 0xC0, 0xE0 or 0xF0 for one, two or three
  // continuation bytes. For 0x20AC there are two, so the lead byte is 0xE0 | 0x2 = 0xE2, followed
  // by 0x82 and 0xAC.
  const std::uint32_t lead_marker = (0xF0u << (3 - continuations)) & 0xFF;
  char bytes[4];
  bytes[0] = static_cast<char>(lead_marker | (cp >> (6 * continuations)));
  for (std::size_t i = 1; i <= continuations; ++i) {
    bytes[i] =
        static_cast<char>(0x80 | ((cp >> (6 * (continuations - i))) & 0x3F));
  }
  out.append(StringView(bytes, continuations + 1));
}

// Length of the raw-string prefix `r###"` starting at `pos` (pointing at the
// `r`), with the number of hashes; 0 when there is none.
std::size_t raw_prefix(StringView text, std::size_t pos, std::size_t& hashes) {
  if (pos >= text.size() || text[pos] != 'r') return 0;
  std::size_t i = pos + 1;
  hashes = 0;
  while (i < text.size() && text[i] == '#') {
    ++i;
    ++hashes;
  }
  if (i >= text.size() || text[i] != '"') return 0;
  // The length counts the `r`, the hashes and the quote: `r##"` gives 4 with hashes = 2. The hash
  // count means something only when the length is not 0.
  return i + 1 - pos;
}

// Resolves the escapes of the body of a plain string literal (between the
// quotes). Newlines written as CR LF count as LF; a lone CR is rejected, as
// the compiler does.
bool unescape_str_body(StringView body, TextBuilder& value) {
  value.clear();
  // No escape yields more bytes than it takes up in the source, so this room is enough for the
  // whole value.
  value.reserve(body.size());
  std::size_t i = 0;
  while (i < body.size()) {
    char c = body[i];
    if (c == '\r') {
      if (i + 1 < body.size() && body[i + 1] == '\n') {
        value.push_back('\n');
        i += 2;
        continue;
      }
      return false;
    }
    // An unescaped quote would have ended the literal earlier, so this body cannot belong to a
    // single literal.
    if (c == '"') return false;
    if (c != '\\') {
      value.push_back(c);
      ++i;
      continue;
    }
    // Steps over the backslash. A body that ends in one has no escape to read and is rejected, and
    // from here on `i` stands just after the escape's letter.
    if (++i >= body.size()) return false;
    char e = body[i++];
    // The escapes of one character: the escape's letter and its value.
    static constexpr char kSingleEscapes[][2] = {
        {'n', '\n'}, {'r', '\r'},  {'t', '\t'}, {'\\', '\\'},
        {'0', '\0'}, {'\'', '\''}, {'"', '"'}};
    const char* single_value = nullptr;
    for (const char* escape : kSingleEscapes) {
      if (escape[0] == e) single_value = escape + 1;
    }
    if (single_value) {
      value.push_back(*single_value);
      continue;
    }
    switch (e) {
      case 'x': {
        // Both digits must be present before they are read. In `\x41` they are 4 and 1, which
        // gives 4 * 16 + 1 = 65.
        if (i + 2 > body.size()) return false;
        int hi = hex_value(body[i]);
        int lo = hex_value(body[i + 1]);
        // A first digit above 7 would go past 0x7F, and such a byte alone is not valid UTF-8 in a
        // string.
        if (hi < 0 || lo < 0 || hi > 7) return false;
        value.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        break;
      }
      case 'u': {
        if (i >= body.size() || body[i] != '{') return false;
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
          if (d == '_') {
            if (digits == 0) return false;
            continue;
          }
          int v = hex_value(d);
          // Six digits at most keep cp within 0xFFFFFF, so the multiplication below cannot
          // overflow. The real upper limit is tested after the loop.
          if (v < 0 || ++digits > 6) return false;
          cp = cp * 16 + static_cast<std::uint32_t>(v);
        }
        if (!closed || digits == 0) return false;
        // Surrogates and values past the end of Unicode are no characters, and append_utf8 relies
        // on their being refused here.
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        append_utf8(value, cp);
        break;
      }
      case '\n':
      case '\r': {
        // Line continuation: the newline and the whitespace after it go.
        if (e == '\r') {
          // A CR counts as a line break only together with its LF, here as in the rest of the
          // body.
          if (i >= body.size() || body[i] != '\n') return false;
          ++i;
        }
        // Blank lines and indentation are skipped together up to the first other byte, and nothing
        // is added to the value.
        while (i < body.size() && (body[i] == ' ' || body[i] == '\t' ||
                                   body[i] == '\n' || body[i] == '\r')) {
          if (body[i] == '\r' &&
              (i + 1 >= body.size() || body[i + 1] != '\n')) {
            return false;
          }
          ++i;
        }
        break;
      }
      default:
        return false;
    }
  }
  return true;
}

// Bytes from 0x80 on pass without being decoded, so a suffix with non-ASCII letters is accepted
// whatever those letters are.
bool is_suffix_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || is_dec_digit(c) ||
         c == '_' || static_cast<unsigned char>(c) >= 0x80;
}

}  // namespace token_detail

TokenTree make_ident(Text text, SpanId span) {
  TokenTree t;
  t.kind = TokenKind::Ident;
  t.span = span;
  t.text = text;
  return t;
}

TokenTree make_punct(char c, Spacing spacing, SpanId span) {
  TokenTree t;
  t.kind = TokenKind::Punct;
  t.spacing = spacing;
  t.span = span;
  // The character's text points into a static table, so punctuation takes no arena room and its
  // text outlives every arena.
  t.text = Text::of_char(c);
  return t;
}

// A deep copy: each group's children are copied with the new span before the level that holds them
// is stored. The source tokens are not written to, which matters because their slices may be
// shared.
TokenSlice store_tokens_at(TokenSlice tokens, SpanId span) {
  if (tokens.empty()) return {};
  TokenStream copy;
  copy.assign(tokens.begin(), tokens.end());
  for (TokenTree& token : copy) {
    token.span = span;
    if (token.is_group())
      token.children = store_tokens_at(token.children, span);
  }
  return keep_tokens(move(copy));
}

TokenTree make_literal(Text text, SpanId span) {
  TokenTree t;
  t.kind = TokenKind::Literal;
  t.span = span;
  t.text = text;
  return t;
}

// Copies the top level only; the groups in the new stream still refer to the same children.
TokenStream TokenSlice::stream() const { return TokenStream(begin(), end()); }

// Copies one level of tokens byte by byte into the current arena. The result lives as long as that
// arena, and nested children stay where they were, so they must live as long too. An empty slice
// takes no room.
TokenSlice store_tokens(TokenSlice tokens) {
  if (tokens.empty()) return {};
  void* room = current_token_arena().allocate(tokens.size() * sizeof(TokenTree),
                                              alignof(TokenTree));
  std::memcpy(room, tokens.data(), tokens.size() * sizeof(TokenTree));
  return TokenSlice(static_cast<const TokenTree*>(room), tokens.size());
}

// Turns the tokens from `first` to the end into the children of one group. With five tokens and
// first = 2, three become children and the stream is left with three tokens, the group last.
// `first` may equal the size, which gives an empty group, but must not exceed it.
void fold_into_group(TokenStream& stream, std::size_t first, TokenTree group) {
  group.children =
      store_tokens(TokenSlice(stream.data() + first, stream.size() - first));
  // Only now may the stream shrink: the slice stored above was read from its buffer.
  stream.resize(first);
  stream.push_back(group);
}

bool TokenTree::is_ident(StringView name) const {
  // The lengths first: a word asked about mostly differs in length from the
  // identifier, and then the bytes need no comparison call.
  return kind == TokenKind::Ident && text.size() == name.size() &&
         StringView(text) == name;
}

TokenTree make_group(Delimiter delimiter, TokenSlice children, SpanId span) {
  TokenTree t;
  t.kind = TokenKind::Group;
  t.delimiter = delimiter;
  t.span = span;
  // The children are copied, so the caller may reuse or drop the buffer that the slice points
  // into.
  t.children = store_tokens(children);
  return t;
}

// The list's array dies with the caller's full expression, which is fine because the other
// overload copies the tokens before it returns.
TokenTree make_group(Delimiter delimiter,
                     std::initializer_list<TokenTree> children, SpanId span) {
  return make_group(delimiter, TokenSlice(children.begin(), children.size()),
                    span);
}

namespace token_detail {

// The bytes a string literal writes escaped: `"`, `\`, the controls and
// DEL. Bytes from 0x80 on (UTF-8) are written as they are.
struct EscapedBytes {
  bool of[256];
};
// Runs at compile time. The table starts all false, and indexing goes through unsigned char
// because plain char may be signed.
constexpr EscapedBytes make_escaped_bytes() {
  EscapedBytes escaped{};
  for (int c = 0; c < 0x20; ++c) escaped.of[c] = true;
  escaped.of[0x7F] = true;
  escaped.of[static_cast<unsigned char>('"')] = true;
  escaped.of[static_cast<unsigned char>('\\')] = true;
  return escaped;
}
constexpr EscapedBytes kEscapedBytes = make_escaped_bytes();

// The first byte of [p, end) that a string literal escapes, or `end`.
const char* first_escaped_byte(const char* p, const char* end) {
  while (p != end && !kEscapedBytes.of[static_cast<unsigned char>(*p)]) ++p;
  return p;
}

}  // namespace token_detail

// Writes the value between quotes, alternating between runs copied as they are and single escapes.
// The value a"b becomes the run a, the escape \" and the run b.
TokenTree make_string_literal(StringView value, SpanId span) {
  TextBuilder text;
  // Exact when nothing needs an escape: the bytes and the two quotes.
  text.reserve(value.size() + 2);
  text.push_back('"');
  // Characters that need no escape are copied a run at a time.
  const char* const end = value.data() + value.size();
  const char* run_start = value.data();
  for (const char* p = run_start;
       (p = token_detail::first_escaped_byte(p, end)) != end; ++p) {
    char c = *p;
    unsigned char u = static_cast<unsigned char>(c);
    text.append(StringView(run_start, static_cast<std::size_t>(p - run_start)));
    // The next run starts after the escaped byte. If the value ends here, the run appended after
    // the loop is empty.
    run_start = p + 1;
    // A byte with an escape of one letter gets it; any other control
    // `\u{..}` with two hex digits.
    static constexpr char kLetterEscapes[][2] = {{'"', '"'},  {'\\', '\\'},
                                                 {'\n', 'n'}, {'\r', 'r'},
                                                 {'\t', 't'}, {'\0', '0'}};
    static constexpr char kHex[] = "0123456789abcdef";
    char escape[6] = {'\\', 'u', '{', kHex[u >> 4], kHex[u & 0xF], '}'};
    std::size_t escape_size = sizeof escape;
    for (const char* letter : kLetterEscapes) {
      if (letter[0] == c) {
        // The backslash is already in place, so replacing the second byte and cutting the size to
        // 2 gives the short form.
        escape[1] = letter[1];
        escape_size = 2;
      }
    }
    text.append(StringView(escape, escape_size));
  }
  text.append(StringView(run_start, static_cast<std::size_t>(end - run_start)));
  text.push_back('"');
  TokenTree t;
  t.kind = TokenKind::Literal;
  t.span = span;
  t.text = text.finish();
  return t;
}

// Expects a builder that holds the opening quote and then the raw value, without a closing quote.
// A value with nothing to escape is finished in place; otherwise it is escaped into a second
// builder.
TokenTree finish_string_literal(TextBuilder& quoted_value, SpanId span) {
  const char* const begin = quoted_value.data() + 1;
  const char* const end = quoted_value.data() + quoted_value.size();
  if (token_detail::first_escaped_byte(begin, end) != end) {
    TokenTree literal = make_string_literal(
        StringView(begin, static_cast<std::size_t>(end - begin)), span);
    // Cleared only after the literal is built, since the value was read from these bytes.
    quoted_value.clear();
    return literal;
  }
  // Nothing to escape: the builder's bytes are the literal's text.
  quoted_value.push_back('"');
  return make_literal(quoted_value.finish(), span);
}

// Splits an operator into one token per character, joined to the next except for the last: `>>=`
// gives `>` joint, `>` joint and `=` alone. An empty operator adds nothing.
void append_punct(TokenStream& out, StringView op, SpanId span) {
  for (std::size_t i = 0; i < op.size(); ++i) {
    out.push_back(make_punct(
        op[i], i + 1 < op.size() ? Spacing::Joint : Spacing::Alone, span));
  }
}

namespace token_detail {

// The strict and reserved words, each with its length (counted from the
// literal when the table is built).
struct KeywordWord {
  static constexpr std::size_t kRoom = 9;
  template <std::size_t N>
  constexpr KeywordWord(const char (&word)[N])  // NOLINT: implicit
      : text{}, size(static_cast<std::uint8_t>(N - 1)) {
    static_assert(N - 1 <= kRoom, "a keyword longer than the table's room");
    for (std::size_t i = 0; i + 1 < N; ++i) text[i] = word[i];
  }
  // Holds no terminator, so `size` alone says where the word ends.
  char text[kRoom];
  std::uint8_t size;
};

// The order is free, since lookups go through the buckets built from this table. A word shorter
// than two or longer than eight letters would also need the length test in is_keyword changed.
constexpr KeywordWord kKeywordWords[] = {
    "as",       "do",       "fn",       "if",     "in",      "box",
    "dyn",      "for",      "let",      "mod",    "mut",     "pub",
    "ref",      "try",      "use",      "Self",   "else",    "enum",
    "impl",     "loop",     "move",     "priv",   "self",    "true",
    "type",     "async",    "await",    "break",  "const",   "crate",
    "false",    "final",    "macro",    "match",  "super",   "trait",
    "where",    "while",    "yield",    "become", "extern",  "return",
    "static",   "struct",   "typeof",   "unsafe", "unsized", "virtual",
    "abstract", "continue", "override",
};

constexpr std::size_t kKeywordBucketCount = 64;

// The bucket of a word of `size` bytes from `first` to `last`: no bucket
// holds more than two of the words.
constexpr std::size_t keyword_bucket(char first, char last, std::size_t size) {
  // For `fn` this is 102 + 110 * 6 + 2 * 43 = 848, and 848 % 64 = 16. Only the ends and the length
  // count, so different words can share a bucket and a hit still needs a full comparison.
  return (static_cast<unsigned char>(first) +
          static_cast<unsigned char>(last) * 6u + size * 43u) %
         kKeywordBucketCount;
}

// Each bucket's words as indices into kKeywordWords plus one (0: none).
struct KeywordBuckets {
  std::uint8_t words[kKeywordBucketCount][2];
  // Set when a third word falls into one bucket. The static_assert below then stops the build, so
  // no keyword can be dropped silently.
  bool overflowed;
};

constexpr KeywordBuckets make_keyword_buckets() {
  KeywordBuckets buckets{};
  std::uint8_t index = 0;
  for (const KeywordWord& word : kKeywordWords) {
    // Raised before it is stored, so the first word is 1 and 0 can mark a free slot.
    ++index;
    std::uint8_t* slot = buckets.words[keyword_bucket(
        word.text[0], word.text[word.size - 1], word.size)];
    // Slots fill from the front, which lets a lookup stop at the first 0.
    if (slot[0] == 0) {
      slot[0] = index;
    } else if (slot[1] == 0) {
      slot[1] = index;
    } else {
      buckets.overflowed = true;
    }
  }
  return buckets;
}

constexpr KeywordBuckets kKeywordBuckets = make_keyword_buckets();
static_assert(!kKeywordBuckets.overflowed,
              "a keyword bucket holds three words");

}  // namespace token_detail

bool is_keyword(StringView ident) {
  using namespace token_detail;
  const std::size_t size = ident.size();
  // Covers the lengths in the table, and also keeps ident[0] and ident[size - 1] from being read
  // on an empty name.
  if (size < 2 || size > 8) return false;
  const std::uint8_t* entries =
      kKeywordBuckets.words[keyword_bucket(ident[0], ident[size - 1], size)];
  for (std::size_t i = 0; i < 2 && entries[i] != 0; ++i) {
    const KeywordWord& word = kKeywordWords[entries[i] - 1];
    // With equal lengths the comparison below stays inside both texts.
    if (word.size != size) continue;
    std::size_t same = 0;
    while (same < size && word.text[same] == ident[same]) ++same;
    if (same == size) return true;
  }
  return false;
}

// Judges by the prefix, and for numbers by what follows the digits. It does not check that a
// quoted literal is closed or that its escapes are valid, so a kind other than Unknown is no proof
// that the text is well formed.
LiteralKind literal_kind(StringView text) {
  if (text.empty()) return LiteralKind::Unknown;
  char c = text[0];
  std::size_t hashes = 0;
  if (c == '"') return LiteralKind::Str;
  if (c == '\'') return LiteralKind::Char;
  // An `r` without hashes and a quote after it falls through to the digit test and ends as
  // Unknown.
  if (c == 'r' && token_detail::raw_prefix(text, 0, hashes))
    return LiteralKind::RawStr;
  if (c == 'b' && text.size() > 1) {
    if (text[1] == '"') return LiteralKind::ByteStr;
    if (text[1] == '\'') return LiteralKind::Byte;
    if (token_detail::raw_prefix(text, 1, hashes))
      return LiteralKind::RawByteStr;
    return LiteralKind::Unknown;
  }
  if (c == 'c' && text.size() > 1) {
    if (text[1] == '"') return LiteralKind::CStr;
    if (token_detail::raw_prefix(text, 1, hashes)) return LiteralKind::RawCStr;
    return LiteralKind::Unknown;
  }
  // A sign is not part of a number here, so `-1` is Unknown.
  if (!token_detail::is_dec_digit(c)) return LiteralKind::Unknown;
  // Numbers. A base prefix makes an integer (hex digits include `e` and `f`).
  if (c == '0' && text.size() > 1 &&
      (text[1] == 'x' || text[1] == 'o' || text[1] == 'b')) {
    return LiteralKind::Int;
  }
  std::size_t i = 0;
  while (i < text.size() &&
         (token_detail::is_dec_digit(text[i]) || text[i] == '_'))
    ++i;
  // A dot right after the digits settles it, so both `1.` and `1.5` are floats.
  if (i < text.size() && text[i] == '.') return LiteralKind::Float;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    while (j < text.size() && text[j] == '_') ++j;
    // An `e` makes a float only when a digit follows, after an optional sign and underscores:
    // `1e_5` is a float, while in `2em` the `em` is read as a suffix and the result is an integer.
    if (j < text.size() && token_detail::is_dec_digit(text[j]))
      return LiteralKind::Float;
  }
  // The digit loop also takes underscores, so `1_f64` leaves `f64` and is a float, while `1u8`
  // leaves `u8` and is an integer. A bare `12` leaves nothing and is an integer as well.
  StringView suffix = text.substr(i);
  static constexpr StringView kFloatSuffixes[] = {"f32", "f64", "f16", "f128"};
  for (StringView float_suffix : kFloatSuffixes) {
    if (suffix == float_suffix) return LiteralKind::Float;
  }
  for (char s : suffix) {
    if (!token_detail::is_suffix_char(s)) return LiteralKind::Unknown;
  }
  return LiteralKind::Int;
}

namespace token_detail {

// string_literal_value, building the value in `value`.
bool string_literal_value_into(StringView text, TextBuilder& value) {
  if (text.size() >= 2 && text[0] == '"') {
    // No suffix: the closing quote ends the text.
    if (text.back() != '"') return false;
    // In `"a\"` the last quote is really escaped. The body is then `a\`, and its trailing
    // backslash makes the call fail.
    return token_detail::unescape_str_body(text.substr(1, text.size() - 2),
                                           value);
  }
  std::size_t hashes = 0;
  std::size_t prefix = token_detail::raw_prefix(text, 0, hashes);
  if (prefix == 0) return false;
  // Closing `"` followed by exactly `hashes` hashes ends the text.
  if (text.size() < prefix + 1 + hashes) return false;
  // The length check above keeps this from underflowing and from landing on the opening quote. For
  // `r#"a"#` the size is 6, the prefix 3 and hashes 1, so close = 4 and the body is the one byte
  // at index 3.
  std::size_t close = text.size() - hashes - 1;
  if (text[close] != '"') return false;
  for (std::size_t i = close + 1; i < text.size(); ++i) {
    if (text[i] != '#') return false;
  }
  StringView body = text.substr(prefix, close - prefix);
  value.reserve(body.size());
  for (std::size_t i = 0; i < body.size(); ++i) {
    if (body[i] == '\r') {
      // The CR is dropped and the next round copies the LF, so CR LF counts as LF in raw strings
      // as well.
      if (i + 1 < body.size() && body[i + 1] == '\n') continue;
      return false;
    }
    value.push_back(body[i]);
  }
  return true;
}

}  // namespace token_detail

// Accepts plain and raw string literals without a suffix; byte and C strings give false. `value`
// is assigned even on failure, so only the result tells whether it may be used.
bool string_literal_value(StringView text, Text& value) {
  TextBuilder built;
  bool ok = token_detail::string_literal_value_into(text, built);
  value = built.finish();
  return ok;
}

// Compares what the tokens say: spans and the spacing of punctuation are left out, and groups are
// compared by delimiter and children.
bool tokens_equal(const TokenTree& a, const TokenTree& b) {
  if (a.kind != b.kind) return false;
  if (a.kind == TokenKind::Group) {
    return a.delimiter == b.delimiter && tokens_equal(a.children, b.children);
  }
  return a.text == b.text;
}

bool tokens_equal(TokenSlice a, TokenSlice b) {
  if (a.size() != b.size()) return false;
  // Saves the walk through the tokens for slices that are the same, which is common since copied
  // groups share their children.
  if (a.same_as(b)) return true;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!tokens_equal(a[i], b[i])) return false;
  }
  return true;
}

// Stricter than tokens_equal: spans must match at every level, and punctuation must agree in
// spacing too.
bool tokens_identical(const TokenTree& a, const TokenTree& b) {
  if (a.kind != b.kind || a.span != b.span) return false;
  switch (a.kind) {
    case TokenKind::Punct:
      return a.spacing == b.spacing && a.text == b.text;
    case TokenKind::Ident:
    case TokenKind::Literal:
      return a.text == b.text;
    case TokenKind::Group:
      break;
  }
  return a.delimiter == b.delimiter && tokens_identical(a.children, b.children);
}

bool tokens_identical(TokenSlice a, TokenSlice b) {
  if (a.size() != b.size()) return false;
  if (a.same_as(b)) return true;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!tokens_identical(a[i], b[i])) return false;
  }
  return true;
}

// Looks at the top level only: a group at either end counts with its own span, not with those of
// its children.
SpanRange span_range_of(TokenSlice tokens) {
  if (tokens.empty()) return SpanRange{};
  return SpanRange{tokens.front().span, tokens.back().span};
}

bool is_punct_char(char c) {
  switch (c) {
// Each entry of the included list becomes a case label that falls through to `return true`, so a
// character added to the list is recognised here without a change to this function.
#define QUILLON_OPERATOR_CHAR(character) case character:
#include "tokens/punctuation.def"
    return true;
    default:
      return false;
  }
}

}  // namespace quillon
