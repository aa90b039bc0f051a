// Fuzz target for the lexer and printer: any bytes either fail to lex or
// lex to tokens that print and lex back to the same tokens, spacing
// included. The compact printing must lex back to the same tokens too
// (its spacing may differ: it leaves out the spaces that separate puncts
// from what follows them).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tokens/lexer.hpp"
#include "tokens/printer.hpp"
#include "tokens/token.hpp"

namespace {

[[noreturn]] void fault(const char* what, const std::string& text) {
  std::fprintf(stderr, "lexer_fuzz: %s\n%s\n", what, text.c_str());
  std::abort();
}

bool same_spacing(const quillon::TokenStream& a,
                  const quillon::TokenStream& b) {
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
  quillon::LexError error;
  if (!quillon::lex(text, spans, tokens, &error)) {
    fault((std::string(what) + " does not lex: " + error.message).c_str(),
          text);
  }
  return tokens;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view source(reinterpret_cast<const char*>(data), size);
  quillon::SourceMap spans;
  quillon::TokenStream tokens;
  quillon::LexError error;
  if (!quillon::lex(source, spans, tokens, &error)) return 0;

  std::string printed = quillon::print_tokens(tokens);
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

  std::string compact = quillon::print_tokens_compact(tokens);
  if (!quillon::tokens_equal(tokens, relex(compact, "compact text"))) {
    fault("compact text lexes to other tokens", compact);
  }
  return 0;
}
