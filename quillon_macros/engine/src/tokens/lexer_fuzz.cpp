// Fuzz target for the lexer and printer: any bytes either fail to lex or
// lex to tokens with UTF-8 texts that print and lex back to the same
// tokens, spacing included. The compact printing must lex back to the same
// tokens too (its spacing may differ: it leaves out the spaces that separate
// puncts from what follows them).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tokens/lexer.hpp"
#include "tokens/printer.hpp"
#include "tokens/token.hpp"
#include "utils/standard_strings.hpp"

namespace {

[[noreturn]] void fault(const char* what, const std::string& text) {
  std::fprintf(stderr, "lexer_fuzz: %s\n%s\n", what, text.c_str());
  std::abort();
}

bool valid_utf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    std::size_t n = b < 0x80             ? 1
                    : (b & 0xE0) == 0xC0 ? 2
                    : (b & 0xF0) == 0xE0 ? 3
                    : (b & 0xF8) == 0xF0 ? 4
                                         : 0;
    if (n == 0 || i + n > s.size()) return false;
    std::uint32_t cp = n == 1 ? b : b & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) {
      unsigned char c = static_cast<unsigned char>(s[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      cp = cp << 6 | (c & 0x3F);
    }
    static const std::uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      return false;
    }
    i += n;
  }
  return true;
}

// Token texts reach the compiler as Rust strings.
void check_utf8(quillon::TokenSlice tokens, const std::string& text) {
  for (const quillon::TokenTree& t : tokens) {
    if (!valid_utf8(t.text)) fault("token text is not UTF-8", text);
    check_utf8(t.children, text);
  }
}

bool same_spacing(quillon::TokenSlice a, quillon::TokenSlice b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].spacing != b[i].spacing ||
        !same_spacing(a[i].children, b[i].children)) {
      return false;
    }
  }
  return true;
}

quillon::TokenStream relex(const std::string& text, const char* what) {
  quillon::SourceMap spans;
  quillon::TokenStream tokens;
  quillon::DiagnosticMessage error;
  if (!quillon::lex(text, spans, tokens, &error)) {
    fault((std::string(what) + " does not lex: " + std::string(error.text))
              .c_str(),
          text);
  }
  return tokens;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Every run's texts and groups live in an arena of the run's own.
  quillon::TokenArena arena;
  quillon::TokenArenaScope arena_scope(arena);
  std::string_view source(reinterpret_cast<const char*>(data), size);
  quillon::SourceMap spans;
  quillon::TokenStream tokens;
  quillon::DiagnosticMessage error;
  if (!quillon::lex(source, spans, tokens, &error)) return 0;

  std::string printed(quillon::print_tokens(tokens));
  check_utf8(tokens, printed);
  quillon::TokenStream again = relex(printed, "printed text");
  if (!quillon::tokens_equal(tokens, again)) {
    fault("printed text lexes to other tokens", printed);
  }
  if (!same_spacing(tokens, again)) {
    fault("printed text lexes with other spacing", printed);
  }
  if (quillon::print_tokens(again) != printed) {
    fault("printing is not stable", printed);
  }

  std::string compact(quillon::print_tokens_compact(tokens));
  if (!quillon::tokens_equal(tokens, relex(compact, "compact text"))) {
    fault("compact text lexes to other tokens", compact);
  }
  return 0;
}
