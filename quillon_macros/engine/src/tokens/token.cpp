#include "tokens/token.hpp"

#include <cstddef>
#include <cstring>

namespace quillon {

// Helpers live in a named namespace: the crate build compiles every engine
// source as one translation unit.
namespace token_detail {

bool is_dec_digit(char c) { return c >= '0' && c <= '9'; }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void append_utf8(TextBuilder& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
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
  return i + 1 - pos;
}

// Resolves the escapes of the body of a plain string literal (between the
// quotes). Newlines written as CR LF count as LF; a lone CR is rejected, as
// the compiler does.
bool unescape_str_body(StringView body, TextBuilder& value) {
  value.clear();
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
    if (c == '"') return false;
    if (c != '\\') {
      value.push_back(c);
      ++i;
      continue;
    }
    if (++i >= body.size()) return false;
    char e = body[i++];
    switch (e) {
      case 'n':
        value.push_back('\n');
        break;
      case 'r':
        value.push_back('\r');
        break;
      case 't':
        value.push_back('\t');
        break;
      case '\\':
        value.push_back('\\');
        break;
      case '0':
        value.push_back('\0');
        break;
      case '\'':
        value.push_back('\'');
        break;
      case '"':
        value.push_back('"');
        break;
      case 'x': {
        if (i + 2 > body.size()) return false;
        int hi = hex_value(body[i]);
        int lo = hex_value(body[i + 1]);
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
          if (v < 0 || ++digits > 6) return false;
          cp = cp * 16 + static_cast<std::uint32_t>(v);
        }
        if (!closed || digits == 0) return false;
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        append_utf8(value, cp);
        break;
      }
      case '\n':
      case '\r': {
        // Line continuation: the newline and the whitespace after it go.
        if (e == '\r') {
          if (i >= body.size() || body[i] != '\n') return false;
          ++i;
        }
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
  t.text = Text::of_char(c);
  return t;
}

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

TokenStream TokenSlice::stream() const { return TokenStream(begin(), end()); }

TokenSlice store_tokens(TokenSlice tokens) {
  if (tokens.empty()) return {};
  void* room = current_token_arena().allocate(tokens.size() * sizeof(TokenTree),
                                              alignof(TokenTree));
  std::memcpy(room, tokens.data(), tokens.size() * sizeof(TokenTree));
  return TokenSlice(static_cast<const TokenTree*>(room), tokens.size());
}

void fold_into_group(TokenStream& stream, std::size_t first, TokenTree group) {
  group.children =
      store_tokens(TokenSlice(stream.data() + first, stream.size() - first));
  stream.resize(first);
  stream.push_back(group);
}

TokenTree make_group(Delimiter delimiter, TokenSlice children, SpanId span) {
  TokenTree t;
  t.kind = TokenKind::Group;
  t.delimiter = delimiter;
  t.span = span;
  t.children = store_tokens(children);
  return t;
}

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

TokenTree make_string_literal(StringView value, SpanId span) {
  TextBuilder text;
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
    run_start = p + 1;
    switch (c) {
      case '"':
        text += "\\\"";
        break;
      case '\\':
        text += "\\\\";
        break;
      case '\n':
        text += "\\n";
        break;
      case '\r':
        text += "\\r";
        break;
      case '\t':
        text += "\\t";
        break;
      case '\0':
        text += "\\0";
        break;
      default:
        if (u < 0x20 || u == 0x7F) {
          static const char kHex[] = "0123456789abcdef";
          text += "\\u{";
          text.push_back(kHex[u >> 4]);
          text.push_back(kHex[u & 0xF]);
          text.push_back('}');
        }
    }
  }
  text.append(StringView(run_start, static_cast<std::size_t>(end - run_start)));
  text.push_back('"');
  TokenTree t;
  t.kind = TokenKind::Literal;
  t.span = span;
  t.text = text.finish();
  return t;
}

TokenTree finish_string_literal(TextBuilder& quoted_value, SpanId span) {
  const char* const begin = quoted_value.data() + 1;
  const char* const end = quoted_value.data() + quoted_value.size();
  if (token_detail::first_escaped_byte(begin, end) != end) {
    TokenTree literal = make_string_literal(
        StringView(begin, static_cast<std::size_t>(end - begin)), span);
    quoted_value.clear();
    return literal;
  }
  // Nothing to escape: the builder's bytes are the literal's text.
  quoted_value.push_back('"');
  return make_literal(quoted_value.finish(), span);
}

void append_punct(TokenStream& out, StringView op, SpanId span) {
  for (std::size_t i = 0; i < op.size(); ++i) {
    out.push_back(make_punct(
        op[i], i + 1 < op.size() ? Spacing::Joint : Spacing::Alone, span));
  }
}

namespace token_detail {

// `ident` spells `keyword`; the caller has checked that the lengths agree.
template <std::size_t N>
bool spells(StringView ident, const char (&keyword)[N]) {
  return std::memcmp(ident.data(), keyword, N - 1) == 0;
}

}  // namespace token_detail

bool is_keyword(StringView ident) {
  using token_detail::spells;
  // Dispatch on length and first character leaves at most two candidates.
  switch (ident.size()) {
    case 2:
      switch (ident[0]) {
        case 'a':
          return spells(ident, "as");
        case 'd':
          return spells(ident, "do");
        case 'f':
          return spells(ident, "fn");
        case 'i':
          return spells(ident, "if") || spells(ident, "in");
      }
      return false;
    case 3:
      switch (ident[0]) {
        case 'b':
          return spells(ident, "box");
        case 'd':
          return spells(ident, "dyn");
        case 'f':
          return spells(ident, "for");
        case 'l':
          return spells(ident, "let");
        case 'm':
          return spells(ident, "mod") || spells(ident, "mut");
        case 'p':
          return spells(ident, "pub");
        case 'r':
          return spells(ident, "ref");
        case 't':
          return spells(ident, "try");
        case 'u':
          return spells(ident, "use");
      }
      return false;
    case 4:
      switch (ident[0]) {
        case 'S':
          return spells(ident, "Self");
        case 'e':
          return spells(ident, "else") || spells(ident, "enum");
        case 'i':
          return spells(ident, "impl");
        case 'l':
          return spells(ident, "loop");
        case 'm':
          return spells(ident, "move");
        case 'p':
          return spells(ident, "priv");
        case 's':
          return spells(ident, "self");
        case 't':
          return spells(ident, "true") || spells(ident, "type");
      }
      return false;
    case 5:
      switch (ident[0]) {
        case 'a':
          return spells(ident, "async") || spells(ident, "await");
        case 'b':
          return spells(ident, "break");
        case 'c':
          return spells(ident, "const") || spells(ident, "crate");
        case 'f':
          return spells(ident, "false") || spells(ident, "final");
        case 'm':
          return spells(ident, "macro") || spells(ident, "match");
        case 's':
          return spells(ident, "super");
        case 't':
          return spells(ident, "trait");
        case 'w':
          return spells(ident, "where") || spells(ident, "while");
        case 'y':
          return spells(ident, "yield");
      }
      return false;
    case 6:
      switch (ident[0]) {
        case 'b':
          return spells(ident, "become");
        case 'e':
          return spells(ident, "extern");
        case 'r':
          return spells(ident, "return");
        case 's':
          return spells(ident, "static") || spells(ident, "struct");
        case 't':
          return spells(ident, "typeof");
        case 'u':
          return spells(ident, "unsafe");
      }
      return false;
    case 7:
      switch (ident[0]) {
        case 'u':
          return spells(ident, "unsized");
        case 'v':
          return spells(ident, "virtual");
      }
      return false;
    case 8:
      switch (ident[0]) {
        case 'a':
          return spells(ident, "abstract");
        case 'c':
          return spells(ident, "continue");
        case 'o':
          return spells(ident, "override");
      }
      return false;
  }
  return false;
}

LiteralKind literal_kind(StringView text) {
  if (text.empty()) return LiteralKind::Unknown;
  char c = text[0];
  std::size_t hashes = 0;
  if (c == '"') return LiteralKind::Str;
  if (c == '\'') return LiteralKind::Char;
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
  if (i < text.size() && text[i] == '.') return LiteralKind::Float;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    while (j < text.size() && text[j] == '_') ++j;
    if (j < text.size() && token_detail::is_dec_digit(text[j]))
      return LiteralKind::Float;
  }
  StringView suffix = text.substr(i);
  if (suffix == "f32" || suffix == "f64" || suffix == "f16" ||
      suffix == "f128") {
    return LiteralKind::Float;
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
    return token_detail::unescape_str_body(text.substr(1, text.size() - 2),
                                           value);
  }
  std::size_t hashes = 0;
  std::size_t prefix = token_detail::raw_prefix(text, 0, hashes);
  if (prefix == 0) return false;
  // Closing `"` followed by exactly `hashes` hashes ends the text.
  if (text.size() < prefix + 1 + hashes) return false;
  std::size_t close = text.size() - hashes - 1;
  if (text[close] != '"') return false;
  for (std::size_t i = close + 1; i < text.size(); ++i) {
    if (text[i] != '#') return false;
  }
  StringView body = text.substr(prefix, close - prefix);
  value.reserve(body.size());
  for (std::size_t i = 0; i < body.size(); ++i) {
    if (body[i] == '\r') {
      if (i + 1 < body.size() && body[i + 1] == '\n') continue;
      return false;
    }
    value.push_back(body[i]);
  }
  return true;
}

}  // namespace token_detail

bool string_literal_value(StringView text, Text& value) {
  TextBuilder built;
  bool ok = token_detail::string_literal_value_into(text, built);
  value = built.finish();
  return ok;
}

bool tokens_equal(const TokenTree& a, const TokenTree& b) {
  if (a.kind != b.kind) return false;
  if (a.kind == TokenKind::Group) {
    return a.delimiter == b.delimiter && tokens_equal(a.children, b.children);
  }
  return a.text == b.text;
}

bool tokens_equal(TokenSlice a, TokenSlice b) {
  if (a.size() != b.size()) return false;
  if (a.same_as(b)) return true;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!tokens_equal(a[i], b[i])) return false;
  }
  return true;
}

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

SpanRange span_range_of(TokenSlice tokens) {
  if (tokens.empty()) return SpanRange{};
  return SpanRange{tokens.front().span, tokens.back().span};
}

bool is_punct_char(char c) {
  switch (c) {
#define QUILLON_OPERATOR_CHAR(character) case character:
#include "tokens/punctuation.def"
    return true;
    default:
      return false;
  }
}

}  // namespace quillon
