/*
 * Finds diagnostics in expanded tokens by matching fixed token shapes. Two independent scans slide
 * over one token list without descending into groups that don't match: one looks for compile_error
 * calls, the other for unnamed constants whose braces hold a warning block. The second passes each
 * candidate body to warning_body, which relies on deprecated_note for the message. A near match is
 * skipped silently, so a change to the generated shape must be made here too.
 */
#include "tools/recognise.hpp"

#include <string>
#include <utility>

#include "macros/placement.hpp"
#include "utils/standard_strings.hpp"

namespace quillon {
namespace recognise_detail {

// The `note` string of `#[deprecated(note = "...")]`.
bool deprecated_note(const TokenTree& bracket, std::string& note) {
  TokenSlice contents = bracket.children;
  if (contents.size() != 2 || !contents[0].is_ident("deprecated") ||
      !contents[1].is_group(Delimiter::Parenthesis)) {
    return false;
  }
  TokenSlice args = contents[1].children;
  Text value;
  // Exactly three tokens are accepted, so a trailing comma or a second argument makes this fail;
  // `note` is assigned only after every check passes.
  if (args.size() != 3 || !args[0].is_ident("note") || !args[1].is_punct('=') ||
      !args[2].is_literal() || !string_literal_value(args[2].text, value)) {
    return false;
  }
  note.assign(value.data(), value.size());
  return true;
}

// The body of a warning block: `#[deprecated(note = "...")] const fn
// misplaced_x() {} misplaced_x();` (or another warning's function).
bool warning_body(TokenSlice body, std::string& note) {
  // The size test comes first because the later ones index up to body[4]. `note` may already be
  // filled when the name check fails, so use it only on true.
  return body.size() >= 6 && body[0].is_punct('#') &&
         body[1].is_group(Delimiter::Bracket) &&
         deprecated_note(body[1], note) && body[2].is_ident("const") &&
         body[3].is_ident("fn") && body[4].is_ident() &&
         (body[4].text.starts_with(kPlacementWarningPrefix) ||
          body[4].text == kUnknownQuillonKeyWarning);
}

}  // namespace recognise_detail

std::vector<DiagnosticMessage> compile_errors_in(TokenSlice tokens) {
  std::vector<DiagnosticMessage> errors;
  // Adding to i instead of subtracting from size() avoids unsigned wraparound on lists shorter
  // than eight tokens.
  for (std::size_t i = 0; i + 7 < tokens.size(); ++i) {
    if (!tokens[i].is_punct(':') || !tokens[i + 1].is_punct(':') ||
        !tokens[i + 2].is_ident("core") || !tokens[i + 3].is_punct(':') ||
        !tokens[i + 4].is_punct(':') ||
        !tokens[i + 5].is_ident("compile_error") ||
        !tokens[i + 6].is_punct('!') ||
        !tokens[i + 7].is_group(Delimiter::Brace) ||
        tokens[i + 7].children.size() != 1) {
      continue;
    }
    const TokenTree& literal = tokens[i + 7].children[0];
    Text text;
    if (!literal.is_literal() || !string_literal_value(literal.text, text)) {
      continue;
    }
    errors.push_back({text, {tokens[i].span, literal.span}});
    // With the loop's own increment this steps past all eight tokens: a match at 0 resumes at 8.
    i += 7;
  }
  return errors;
}

std::vector<DiagnosticMessage> placement_warnings_in(TokenSlice tokens) {
  std::vector<DiagnosticMessage> out;
  // `const _ : () = { ... } ;`: the braces are the sixth token.
  for (std::size_t i = 0; i + 5 < tokens.size(); ++i) {
    if (!tokens[i].is_ident("const") || !tokens[i + 1].is_ident("_") ||
        !tokens[i + 5].is_group(Delimiter::Brace)) {
      continue;
    }
    std::string note;
    TokenSlice body = tokens[i + 5].children;
    if (recognise_detail::warning_body(body, note)) {
      out.push_back({std::move(note), SpanRange::of(body[4].span)});
    }
  }
  return out;
}

}  // namespace quillon
