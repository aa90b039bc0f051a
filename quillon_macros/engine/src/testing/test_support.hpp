// Helpers shared by the engine's tests.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "boundary/wire.hpp"
#include "syntax/ast.hpp"
#include "tokens/lexer.hpp"
#include "tokens/printer.hpp"
#include "tokens/token.hpp"
#include "utils/standard_strings.hpp"

namespace quillon {

// The parser's types, for the parse helpers below (syntax/parse.hpp has
// them), so that the token tests need not include the parser.
struct Attribute;
struct ItemStruct;
struct DiagnosticMessage;
struct Type;

}  // namespace quillon

namespace quillon::testing {

// Lexes `source` with fresh span ids (1, 2, ...) recorded in `spans` when
// given; a lex error fails the current test.
TokenStream tokens_of(std::string_view source, SourceMap* spans = nullptr);

// print_tokens of the tokens, for comparing against expected source text
// that was itself normalised through tokens_of.
std::string text_of(TokenSlice tokens);

// Normalises source text: lexes and prints it back.
std::string normalized(std::string_view source);

// "line:column" of where `span` starts in `spans`, or "call site" for span 0
// and "?" for unknown ids.
std::string location_of(const SourceMap& spans, SpanId span);

// `source` lexed, with every `$` replaced by the next fragment inside an
// invisible group, the way a declarative macro substitutes its fragments.
// The fragments are lexed after the source, each token with a span id of its
// own; a fragment left without a `$` fails the current test.
TokenStream spliced(std::string_view source,
                    const std::vector<std::string_view>& fragments);

// Makes `children` the contents of the group that `path` leads to in
// `tokens` (an index at each level, outermost first), rebuilding the groups
// on the way: stored children never change in place.
void replace_children(TokenStream& tokens,
                      std::initializer_list<std::size_t> path,
                      TokenSlice children);

// Records `tokens` and everything inside them in `index` as the decoder
// records what it decodes (boundary/wire.hpp), for tokens that were not
// decoded: each group's end is one past the largest span id inside it.
void index_input(TokenSlice tokens, InputIndex& index,
                 IndexedTokens what = IndexedTokens::All);

// What the tokens parse as; a parse error fails the current test (and gives
// what the parser left). The node views a stored copy of the tokens, so it
// may outlive them.
Type type_of(TokenSlice tokens);
Type type_of(std::string_view source);
// `type` as if built from its parts: no type in it, at any depth, keeps the
// tokens it was parsed from, so printing it exercises the printer of every
// part.
Type as_built(Type type);
ItemStruct struct_of(TokenSlice tokens);
ItemStruct struct_of(std::string_view source, SourceMap* spans = nullptr);
// The outer attributes of `attributes` written before `struct S;`.
NodeVector<Attribute> attrs_of(std::string_view attributes,
                               SourceMap* spans = nullptr);

// A source that does not parse, the message of its error and where the
// error starts: "line:column" (or "call site" for span 0), or "end" for the
// end of input.
struct ParseErrorCase {
  std::string_view source;
  std::string_view message;
  std::string_view at;
};

// Parses the tokens of `tokens`, filling `error` and returning false when
// they do not parse.
using ParseFunction =
    std::function<bool(TokenSlice tokens, DiagnosticMessage& error)>;

// Runs `parse` on the tokens of each case's source and expects it to fail
// with the case's message at the case's place, and not for nesting too
// deep. A case at "end" expects the error to start at `end_span`.
void expect_parse_errors(std::span<const ParseErrorCase> cases,
                         const ParseFunction& parse,
                         SpanId end_span = kCallSite);

// The consume derive that serde_as (and apply, through it) puts on an item.
inline constexpr const char* kConsumeDerive =
    "#[derive(::quillon::__private_consume_serde_as_attributes)]";

// The normalised text of the placement warning that follows an item which
// carries no derive: `message` as the deprecation note of `misplaced_<name>`.
std::string placement_warning_text(std::string_view message,
                                   std::string_view name);

// Deepest group nesting of a stream (1 for a stream without groups, 0 for an
// empty one), capped just above `kMaxNesting`.
int nesting_depth(TokenSlice tokens);

// Whether a reference type is `&mut`: its tokens hold `mut`.
bool reference_is_mut(const Type& type);

// `type` with every `_` in a visited position replaced by a copy of
// `replacement` (replace_infer_type_in_place on a copy).
Type replace_infer_type_with_type(Type type, const Type& replacement);

}  // namespace quillon::testing
