// Fuzz target for the macros themselves: the input is Rust source, lexed
// the way the compiler would hand it over, and run through every macro of
// the table.
//
// The text up to the first newline is the attribute's argument tokens, the
// rest is the item (no newline: no arguments). Input that does not lex is
// skipped. Every macro must return, and its output must be tokens the host
// can rebuild: it prints and lexes back to the same tokens, and every span
// id is the call site or one the lexer handed out. A failed expansion is
// compile errors only, which the engine's recogniser reads back (placement
// warnings likewise); expansion is deterministic, the splices over the item
// give what the item printed whole gives, and skip_serializing_none ignores
// its arguments.
//
// Source text cannot spell the invisible groups in which a declarative macro
// forwards fragments, so here `$( ... )` stands for one.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostics/diagnostic.hpp"
#include "macros/entries.hpp"
#include "macros/placement.hpp"
#include "tokens/lexer.hpp"
#include "tokens/printer.hpp"
#include "tokens/token.hpp"
#include "tools/expansion.hpp"
#include "tools/recognise.hpp"
#include "utils/standard_strings.hpp"

namespace {

[[noreturn]] void fault(const char* what, std::string_view detail) {
  std::fprintf(stderr, "entries_fuzz: %s\n%.*s\n", what,
               static_cast<int>(detail.size()), detail.data());
  std::abort();
}

// Invisible groups print as their contents, so they are compared flattened.
void flatten(quillon::TokenSlice tokens, quillon::TokenStream& out) {
  for (const quillon::TokenTree& t : tokens) {
    if (t.is_group(quillon::Delimiter::None)) {
      flatten(t.children, out);
    } else if (t.is_group()) {
      quillon::TokenStream children;
      flatten(t.children, children);
      quillon::TokenTree copy = t;
      copy.children = quillon::store_tokens(children);
      out.push_back(copy);
    } else {
      out.push_back(t);
    }
  }
}

void check_spans(quillon::TokenSlice tokens, quillon::SpanId limit) {
  for (const quillon::TokenTree& t : tokens) {
    if (t.span >= limit) {
      fault("output span id was never handed out", std::string(t.text));
    }
    check_spans(t.children, limit);
  }
}

void check_output(quillon::TokenSlice output, quillon::SpanId span_limit) {
  check_spans(output, span_limit);
  std::string text(quillon::print_tokens(output));
  quillon::TokenStream relexed;
  quillon::DiagnosticMessage error;
  if (!quillon::lex_with_span(text, quillon::kCallSite, relexed, &error)) {
    fault(("output does not lex: " + std::string(error.text)).c_str(), text);
  }
  quillon::TokenStream flat;
  flatten(output, flat);
  if (!quillon::tokens_equal(flat, relexed)) {
    fault("output does not lex back to itself", text);
  }
}

void make_invisible_groups(quillon::TokenStream& tokens) {
  quillon::TokenStream out;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    quillon::TokenTree& t = tokens[i];
    if (t.is_punct('$') && i + 1 < tokens.size() &&
        tokens[i + 1].is_group(quillon::Delimiter::Parenthesis)) {
      continue;
    }
    if (i > 0 && tokens[i - 1].is_punct('$') &&
        t.is_group(quillon::Delimiter::Parenthesis)) {
      t.delimiter = quillon::Delimiter::None;
    }
    if (t.is_group()) {
      quillon::TokenStream children = t.children.stream();
      make_invisible_groups(children);
      t.children = quillon::store_tokens(children);
    }
    out.push_back(std::move(t));
  }
  tokens = std::move(out);
}

bool identical(quillon::TokenSlice a, quillon::TokenSlice b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!quillon::tokens_identical(a[i], b[i])) return false;
  }
  return true;
}

// The eight tokens of `::core::compile_error! { "..." }` starting at `i`.
bool compile_error_at(quillon::TokenSlice t, std::size_t i) {
  return i + 7 < t.size() && t[i].is_punct(':') && t[i + 1].is_punct(':') &&
         t[i + 2].is_ident("core") && t[i + 3].is_punct(':') &&
         t[i + 4].is_punct(':') && t[i + 5].is_ident("compile_error") &&
         t[i + 6].is_punct('!') &&
         t[i + 7].is_group(quillon::Delimiter::Brace) &&
         t[i + 7].children.size() == 1 && t[i + 7].children[0].is_literal();
}

// A failed expansion returns compile errors and nothing else, which the
// engine's own recogniser (the one quillon-expand reports with) reads back,
// one message per error. The warnings that recogniser's sibling finds are
// the engine's: with a note, never beside errors (placement warnings stand
// at the call site, unknown-key warnings at the key, an input token).
void check_errors_only(quillon::TokenSlice output) {
  bool any = false;
  for (std::size_t i = 0; i < output.size() && !any; ++i) {
    any = compile_error_at(output, i);
  }
  std::vector<quillon::DiagnosticMessage> warnings =
      quillon::placement_warnings_in(output);
  for (const quillon::DiagnosticMessage& warning : warnings) {
    if (warning.text.empty()) {
      fault("placement warning not the engine's",
            quillon::print_tokens(output));
    }
  }
  if (!any) return;
  if (!warnings.empty()) {
    fault("placement warning beside compile errors",
          quillon::print_tokens(output));
  }
  for (std::size_t i = 0; i < output.size(); i += 8) {
    if (!compile_error_at(output, i)) {
      fault("compile errors mixed with other output",
            quillon::print_tokens(output));
    }
  }
  std::vector<quillon::DiagnosticMessage> errors =
      quillon::compile_errors_in(output);
  if (errors.size() != output.size() / 8) {
    fault("compile errors the recogniser does not read back",
          quillon::print_tokens(output));
  }
  for (const quillon::DiagnosticMessage& error : errors) {
    if (error.text.empty()) {
      fault("compile error without a message", quillon::print_tokens(output));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Every run's texts and groups live in an arena of the run's own.
  quillon::TokenArena arena;
  quillon::TokenArenaScope arena_scope(arena);
  std::string_view source(reinterpret_cast<const char*>(data), size);
  std::string_view args_text;
  std::string_view item_text = source;
  std::size_t newline = source.find('\n');
  if (newline != std::string_view::npos) {
    args_text = source.substr(0, newline);
    item_text = source.substr(newline + 1);
  }
  quillon::SourceMap spans;
  quillon::TokenStream args, item;
  if (!quillon::lex(args_text, spans, args) ||
      !quillon::lex(item_text, spans, item)) {
    return 0;
  }
  make_invisible_groups(args);
  make_invisible_groups(item);
  for (std::uint32_t id = 0; id < quillon::kMacroCount; ++id) {
    auto macro = static_cast<quillon::MacroId>(id);
    quillon::TokenStream output = quillon::expand_macro(macro, args, item);
    check_output(output, spans.next_id());
    check_errors_only(output);
    if (!identical(output, quillon::expand_macro(macro, args, item))) {
      fault("expansion is not deterministic", quillon::print_tokens(output));
    }
    // The item printed whole, as for an item whose spans are not unique,
    // is what the splices give.
    quillon::Expansion whole =
        quillon::expand_macro(macro, args, item, quillon::ItemSpans::Shared);
    if (whole.keeps_item ||
        !identical(output, quillon::expansion_tokens(whole, item))) {
      fault("the splices differ from the item printed whole",
            quillon::print_tokens(output));
    }
    if (macro == quillon::MacroId::SkipSerializingNone &&
        !identical(output, quillon::expand_macro(macro, {}, item))) {
      fault("skip_serializing_none reads its arguments",
            quillon::print_tokens(output));
    }
  }
  return 0;
}
