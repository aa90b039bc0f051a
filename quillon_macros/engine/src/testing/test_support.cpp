/*
 * Lets tests go from source text to tokens and parsed nodes and back to text. The helpers build on
 * one another: text is lexed into a stream, the stream is stored so that nodes may view it, and
 * the parser runs on that stored copy. Problems in a test's input are reported through non-fatal
 * test checks, so a helper goes on and returns what it has. Stored children are not edited in
 * place; helpers that change a tree copy a group's children out, edit the copy and store it again.
 */
#include "testing/test_support.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "syntax/parse.hpp"
#include "syntax/type_ops.hpp"
#include "tokens/arena_containers.hpp"

namespace quillon::testing {

namespace {

// The largest span id in `tokens`, at any depth.
SpanId index_input_at(TokenSlice tokens, InputIndex& index,
                      IndexedTokens what) {
  // The run is recorded before its groups are entered; the loop then fills in the `end` of those
  // entries, found through each group's `origin`.
  index_input_run(tokens, index, what);
  SpanId largest = kCallSite;
  for (const TokenTree& t : tokens) {
    SpanId inside = t.span;
    if (t.is_group()) {
      inside = std::max(inside, index_input_at(t.children, index, what));
      // A group without an entry of its own in the index has no `end` to set. For one with span 3
      // around tokens 4 and 5, `inside` is 5 and the end becomes 6.
      if (t.origin >= 0 &&
          static_cast<std::size_t>(t.origin) < index.groups.size()) {
        index.groups[static_cast<std::size_t>(t.origin)].end = inside + 1;
      }
    }
    largest = std::max(largest, inside);
  }
  return largest;
}

}  // namespace

void index_input(TokenSlice tokens, InputIndex& index, IndexedTokens what) {
  index_input_at(tokens, index, what);
}

TokenStream tokens_of(std::string_view source, SourceMap* spans) {
  SourceMap local;
  DiagnosticMessage error;
  TokenStream out;
  // Lexing needs a map even when the caller wants none, because the position in the failure
  // message is looked up through the error's span id.
  SourceMap& map = spans ? *spans : local;
  if (!lex(source, map, out, &error)) {
    SourceLocation at = map.start_of(error.span.start);
    ADD_FAILURE() << "lex error: " << error.text << " at " << at.line << ":"
                  << at.column << " in: " << source;
  }
  return out;
}

std::string text_of(TokenSlice tokens) {
  return std::string(print_tokens(tokens));
}

std::string normalized(std::string_view source) {
  return text_of(tokens_of(source));
}

std::string location_of(const SourceMap& spans, SpanId span) {
  if (span == kCallSite) return "call site";
  SourceLocation start, end;
  if (!spans.lookup(span, start, end)) return "?";
  return std::to_string(start.line) + ":" + std::to_string(start.column);
}

namespace {

// Replaces each `$` of `tokens`, depth first, by the next of `fragments`.
void splice(TokenStream& tokens, ArenaVector<TokenStream>& fragments,
            std::size_t& next) {
  for (TokenTree& t : tokens) {
    // Children come first, and a fragment just put in is not walked, so a `$` inside a fragment
    // stays as it is. A `$` met after the fragments have run out stays too.
    if (t.is_group()) {
      TokenStream children = t.children.stream();
      splice(children, fragments, next);
      t.children = store_tokens(children);
    }
    if (t.is_punct('$') && next < fragments.size()) {
      t = make_group(Delimiter::None, std::move(fragments[next++]), t.span);
    }
  }
}

}  // namespace

namespace {

// `depth` is the number of path entries left. For the path {2, 0}, the first call takes token 2
// and copies its children out, the second replaces the contents of child 0, and the first then
// stores the changed copy.
void replace_children_at(TokenStream& tokens, const std::size_t* path,
                         std::size_t depth, TokenSlice children) {
  EXPECT_LT(path[0], tokens.size());
  // The expectation above does not stop the test, so the index is checked again before it is used.
  if (path[0] >= tokens.size()) return;
  TokenTree& group = tokens[path[0]];
  if (depth == 1) {
    group.children = store_tokens(children);
    return;
  }
  TokenStream inner = group.children.stream();
  replace_children_at(inner, path + 1, depth - 1, children);
  group.children = store_tokens(inner);
}

}  // namespace

void replace_children(TokenStream& tokens,
                      std::initializer_list<std::size_t> path,
                      TokenSlice children) {
  // An empty path leads to no group: it names the stream itself.
  if (path.size() == 0) {
    tokens = children.stream();
    return;
  }
  replace_children_at(tokens, path.begin(), path.size(), children);
}

TokenStream spliced(std::string_view source,
                    const std::vector<std::string_view>& fragments) {
  // One map serves the source and the fragments, so ids run on: after a source of five tokens, the
  // first fragment starts at id 6.
  SourceMap spans;
  TokenStream tokens = tokens_of(source, &spans);
  ArenaVector<TokenStream> groups;
  for (std::string_view fragment : fragments) {
    groups.push_back(tokens_of(fragment, &spans));
  }
  std::size_t next = 0;
  splice(tokens, groups, next);
  // `next` counts the fragments used, so a smaller value than the list's size means the source had
  // too few `$`.
  EXPECT_EQ(next, groups.size()) << source;
  return tokens;
}

Type type_of(TokenSlice tokens) {
  // The overload for source text passes a stream that dies with its statement, so the parsed type
  // has to view stored tokens instead.
  tokens = store_tokens(tokens);
  Type type;
  DiagnosticMessage error;
  EXPECT_TRUE(parse_type_from(tokens, type, &error))
      << text_of(tokens) << ": " << error.text;
  return type;
}

Type type_of(std::string_view source) { return type_of(tokens_of(source)); }

Type as_built(Type type);

namespace {

// This and the two helpers below call `as_built` for the types they reach, and it calls them in
// turn; the recursion ends at types with no parts.
NodeList<Type> built_list(NodeList<Type> types) {
  NodeVector<Type> built;
  for (const Type& type : types) built.push_back(as_built(type));
  return keep_nodes(std::move(built));
}

NodeRef<Type> built_ref(NodeRef<Type> type) {
  return type ? keep_node(as_built(*type)) : type;
}

// Types also sit inside path arguments, both `<A, B>` and `(A) -> B`, so each segment's lists are
// copied, rebuilt and kept as new nodes.
Path built_path(Path path) {
  NodeVector<PathSegment> segments = path.segments.vector();
  for (PathSegment& segment : segments) {
    PathArguments& args = segment.args;
    NodeVector<GenericArgument> generic = args.args.vector();
    for (GenericArgument& arg : generic) arg.ty = built_ref(arg.ty);
    args.args = keep_nodes(std::move(generic));
    if (args.parenthesized) {
      ParenthesizedArguments paren = *args.parenthesized;
      paren.inputs = built_list(paren.inputs);
      paren.output = built_ref(paren.output);
      args.parenthesized = keep_node(paren);
    }
  }
  path.segments = keep_nodes(std::move(segments));
  return path;
}

}  // namespace

Type as_built(Type type) {
  type.source = TokenSlice();
  type.elems = built_list(type.elems);
  type.path = built_path(type.path);
  if (type.qself) {
    QSelf qself = *type.qself;
    qself.ty = built_ref(qself.ty);
    if (qself.trait_path) qself.trait_path = built_path(*qself.trait_path);
    type.qself = keep_node(qself);
  }
  return type;
}

ItemStruct struct_of(TokenSlice tokens) {
  tokens = store_tokens(tokens);
  ItemStruct item;
  DiagnosticMessage error;
  EXPECT_TRUE(parse_item_struct(tokens, item, &error))
      << text_of(tokens) << ": " << error.text;
  return item;
}

ItemStruct struct_of(std::string_view source, SourceMap* spans) {
  return struct_of(tokens_of(source, spans));
}

NodeVector<Attribute> attrs_of(std::string_view attributes, SourceMap* spans) {
  // The joined text is a temporary. The attributes may outlive it because the lexer copies its
  // source into the arena.
  NodeList<Attribute> attrs =
      struct_of(std::string(attributes) + " struct S;", spans).attrs;
  return NodeVector<Attribute>(attrs.begin(), attrs.end());
}

void expect_parse_errors(std::span<const ParseErrorCase> cases,
                         const ParseFunction& parse, SpanId end_span) {
  for (const ParseErrorCase& c : cases) {
    SCOPED_TRACE(c.source);
    SourceMap spans;
    DiagnosticMessage error;
    const bool parsed = parse(tokens_of(c.source, &spans), error);
    EXPECT_FALSE(parsed);
    // After an unexpected success `error` holds nothing to compare, so the remaining checks are
    // skipped.
    if (parsed) continue;
    EXPECT_EQ(error.text, c.message);
    EXPECT_NE(error.kind, DiagnosticKind::TooDeep);
    if (c.at == "end") {
      EXPECT_EQ(error.span.start, end_span);
    } else {
      EXPECT_EQ(location_of(spans, error.span.start), c.at);
    }
  }
}

// For the name `apply` the function is `misplaced_apply`, declared and called within the constant.
// The message is pasted between quotes unescaped, so it must already be written as string literal
// content.
std::string placement_warning_text(std::string_view message,
                                   std::string_view name) {
  std::string function = "misplaced_" + std::string(name);
  return " const _: () = { #[deprecated(note = \"" + std::string(message) +
         "\")] const fn " + function + "() {} " + function + "(); };";
}

namespace {

// `level` is the depth of this run. `a (b)` gives 2, while `a ()` gives 1, as empty groups are not
// entered.
int tree_depth(TokenSlice tokens, int level) {
  if (tokens.empty()) return level - 1;
  int deepest = level;
  // Stops the recursion one level past the limit, so a very deep tree cannot exhaust the call
  // stack.
  if (level > kMaxNesting) return level;
  for (const TokenTree& t : tokens) {
    if (t.kind == TokenKind::Group && !t.children.empty()) {
      deepest = std::max(deepest, tree_depth(t.children, level + 1));
      if (deepest > kMaxNesting) return deepest;
    }
  }
  return deepest;
}

}  // namespace

int nesting_depth(TokenSlice tokens) { return tree_depth(tokens, 1); }

// Looks at the type's own level only; a `mut` inside a group does not count.
bool reference_is_mut(const Type& type) {
  for (const TokenTree& t : type.tokens) {
    if (t.is_ident("mut")) return true;
  }
  return false;
}

Type replace_infer_type_with_type(Type type, const Type& replacement) {
  replace_infer_type_in_place(type, replacement);
  return type;
}

}  // namespace quillon::testing
