#include "options/reader.hpp"

#include "syntax/parse.hpp"
#include "tokens/lexer.hpp"
#include "tokens/printer.hpp"
#include "utils/traits.hpp"

namespace quillon {

namespace reader_detail {

using MaybeError = Diagnostic;

// The error of an item form that a value reader does not accept, for every
// form other than name-value. A list's contents are parsed first so that a
// malformed list is reported as such.
Diagnostic rejected_form(const MetaItem& item) {
  switch (item.kind) {
    case MetaItem::Kind::Literal:
      return unsupported_format("literal").placed_at(
          SpanRange::of(item.literal->span));
    case MetaItem::Kind::List: {
      NodeVector<MetaItem> inner;
      DiagnosticMessage error;
      if (!parse_meta_list_from(item.list->children, inner, &error,
                                item.list->span)) {
        return diagnostic_of(error);
      }
      return unsupported_format("list");
    }
    case MetaItem::Kind::Path:
    case MetaItem::Kind::NameValue:
      break;
  }
  return unsupported_format("word");
}

// The contents of an invisible group as exactly one expression.
MaybeError invisible_group_expr(const TokenTree& group, Expr& out) {
  ParseContext context;
  Cursor cursor(group.children, context, group.span);
  if (!parse_expr(cursor, out)) {
    return diagnostic_of(context.error);
  }
  if (!cursor.at_end()) {
    cursor.fail(MessageId::UnexpectedToken);
    return diagnostic_of(context.error);
  }
  return {};
}

// The value of a name-value item, with invisible groups around it unwrapped
// (macro expansion wraps substituted fragments in them). `value` points at
// the item's own expression, or at `storage` once a group was unwrapped.
MaybeError unwrapped_value(const MetaItem& item, Expr& storage,
                           const Expr*& value) {
  value = &item.value;
  while (value->tokens.size() == 1 &&
         value->tokens[0].is_group(Delimiter::None)) {
    Expr inner;
    if (MaybeError error = invisible_group_expr(value->tokens[0], inner)) {
      return error;
    }
    storage = move(inner);
    value = &storage;
  }
  return {};
}

// The literal token of a literal expression (`true` and `false` included),
// or nullptr.
const TokenTree* literal_of(const Expr& expr) {
  // A literal is exactly one token. `-1` is a sign and a number, so it is not a literal here and
  // is reported by its expression kind.
  if (expr.tokens.size() != 1) return nullptr;
  const TokenTree& token = expr.tokens[0];
  if (token.is_literal() || token.is_ident("true") || token.is_ident("false")) {
    return &token;
  }
  return nullptr;
}

// Byte strings, C strings and the identifiers `true` and `false` all give false.
bool is_string_literal(const TokenTree& literal) {
  if (!literal.is_literal()) return false;
  LiteralKind kind = literal_kind(literal.text);
  return kind == LiteralKind::Str || kind == LiteralKind::RawStr;
}

// The value of a name-value item as a literal token; any other expression
// is an unexpected-expression-type error at the expression.
MaybeError literal_value(const MetaItem& item, Expr& storage,
                         const TokenTree*& literal) {
  const Expr* value = nullptr;
  if (MaybeError error = unwrapped_value(item, storage, value)) return error;
  literal = literal_of(*value);
  if (!literal) return unexpected_expr_type(*value);
  return {};
}

// The value of a name-value item as a string literal token; the other forms
// are rejected as the value-reader rules say.
MaybeError string_value(const MetaItem& item, Expr& storage,
                        const TokenTree*& literal) {
  if (item.kind != MetaItem::Kind::NameValue) return rejected_form(item);
  if (MaybeError error = literal_value(item, storage, literal)) return error;
  if (!is_string_literal(*literal)) {
    return unexpected_literal_type(*literal);
  }
  return {};
}

template <class Node>
using StringParser = bool (*)(TokenSlice, Node&, DiagnosticMessage*, SpanId);

// The body of a plain `"..."` literal when it holds no escape and no
// carriage return: then its value is the body itself, viewed in place.
bool plain_string_body(StringView text, StringView& body) {
  if (text.size() < 2 || text.front() != '"' || text.back() != '"') {
    return false;
  }
  body = text.substr(1, text.size() - 2);
  for (char c : body) {
    if (c == '\\' || c == '\r' || c == '"') return false;
  }
  return true;
}

// The tokens of a string literal's contents, all carrying the literal's
// span; contents that do not lex name the whole string.
//
// With `strings`, contents lexed before in the call are not lexed again, and
// `entry` receives the contents' entry there.
MaybeError string_contents_tokens(const TokenTree& literal,
                                  LexedStrings* strings, std::uint32_t* entry,
                                  TokenSlice& tokens) {
  // The lexer copies what it reads, so a view of the literal's own text
  // serves as well as an unescaped copy.
  StringView contents;
  Text unescaped;
  if (!plain_string_body(literal.text, contents)) {
    if (!string_literal_value(literal.text, unescaped)) {
      return unknown_literal_value(literal);
    }
    contents = unescaped;
  }
  std::uint32_t found =
      strings ? strings->find(contents) : LexedStrings::kNoEntry;
  if (found != LexedStrings::kNoEntry) {
    tokens = strings->tokens_at(found, literal.span);
  } else {
    // Room for the usual number of tokens, about one in four bytes, rather
    // than growing through 4, 8, 16...
    TokenStream lexed;
    lexed.reserve(contents.size() / 4 + 4);
    if (!lex_with_span(contents, literal.span, lexed)) {
      return unknown_literal_value(literal);
    }
    // Kept where the lexer left them, as the node views the tokens it is
    // parsed from.
    tokens = keep_tokens(move(lexed));
    if (strings) found = strings->add(contents, tokens, literal.span);
  }
  if (entry) *entry = found;
  return {};
}

// Parses a string literal's contents as a node whose tokens all carry the
// literal's span. Contents that do not parse name the whole string; only a
// too-deep failure keeps the parser's message. `strings` and `entry` are
// string_contents_tokens'.
template <class Node>
MaybeError parse_string_contents(const TokenTree& literal, Node& out,
                                 StringParser<Node> parse,
                                 LexedStrings* strings = nullptr,
                                 std::uint32_t* entry = nullptr) {
  TokenSlice tokens;
  if (MaybeError error =
          string_contents_tokens(literal, strings, entry, tokens)) {
    return error;
  }
  DiagnosticMessage error;
  Node parsed;
  if (!parse(tokens, parsed, &error, literal.span)) {
    if (error.kind == DiagnosticKind::TooDeep) {
      return diagnostic_of(error);
    }
    return unknown_literal_value(literal);
  }
  out = move(parsed);
  return {};
}

template <class T, MaybeError (*Read)(const MetaItem&, T&)>
MaybeError read_into(const MetaItem& item, void* out) {
  T value;
  if (MaybeError error = Read(item, value)) return error;
  static_cast<Maybe<T>*>(out)->emplace(move(value));
  return {};
}

}  // namespace reader_detail

// --- turning attributes into items -------------------------------------------

bool meta_items_from_tokens(TokenSlice tokens, SpanId end_span,
                            NodeVector<MetaItem>& items,
                            DiagnosticCollector& errors) {
  items.clear();
  DiagnosticMessage error;
  if (!parse_meta_list_from(tokens, items, &error, end_span)) {
    items.clear();
    errors.add(diagnostic_of(error));
    return false;
  }
  return true;
}

bool attribute_meta_items(const Attribute& attr, NodeVector<MetaItem>& items,
                          DiagnosticCollector& errors) {
  items.clear();
  switch (attr.shape) {
    case Attribute::Shape::Path:
      return true;
    case Attribute::Shape::NameValue: {
      errors.add(Diagnostic::single(
          format_message(MessageId::NameValueNotSupported,
                         print_tokens_compact(path_tokens(attr.path))),
          attr.contents_span()));
      return false;
    }
    case Attribute::Shape::List:
      break;
  }
  const TokenTree* list = attr.list();
  if (!list) return true;
  return meta_items_from_tokens(list->children, list->span, items, errors);
}

// --- value readers
// -------------------------------------------------------------

namespace reader_detail {

// A type value: a string literal whose contents parse as a type, lexed
// through `strings` when given (`entry` as string_contents_tokens').
MaybeError read_type_through(const MetaItem& item, LexedStrings* strings,
                             std::uint32_t* entry, Type& out) {
  Expr storage;
  const TokenTree* literal = nullptr;
  if (MaybeError error = string_value(item, storage, literal)) return error;
  return parse_string_contents<Type>(*literal, out, &parse_type_from, strings,
                                     entry);
}

MaybeError read_memoized_type(const MetaItem& item, void* out) {
  MemoizedType& slot = *static_cast<MemoizedType*>(out);
  slot.entry = LexedStrings::kNoEntry;
  Type value;
  if (MaybeError error =
          read_type_through(item, slot.strings, &slot.entry, value)) {
    return error;
  }
  slot.out->emplace(move(value));
  return {};
}

}  // namespace reader_detail

Diagnostic read_type_value(const MetaItem& item, Type& out) {
  return reader_detail::read_type_through(item, nullptr, nullptr, out);
}

std::uint32_t LexedStrings::find(StringView contents) const {
  // The comparison looks at the lengths first: most texts differ there.
  for (std::size_t i = 0; i < size_; ++i) {
    if (entries_[i].contents == contents) {
      return static_cast<std::uint32_t>(i);
    }
  }
  return kNoEntry;
}

std::uint32_t LexedStrings::add(StringView contents, TokenSlice tokens,
                                SpanId span) {
  if (size_ >= kMostEntries) return kNoEntry;
  entries_[size_] = {Text::lasting(contents), tokens, span};
  return static_cast<std::uint32_t>(size_++);
}

TokenSlice LexedStrings::tokens_at(std::uint32_t entry, SpanId span) const {
  const Entry& recorded = entries_[entry];
  if (recorded.span == span) return recorded.tokens;
  return store_tokens_at(recorded.tokens, span);
}

Diagnostic read_path_value(const MetaItem& item, Path& out) {
  if (item.kind != MetaItem::Kind::NameValue)
    return reader_detail::rejected_form(item);
  Expr storage;
  const Expr* unwrapped = nullptr;
  if (Diagnostic error =
          reader_detail::unwrapped_value(item, storage, unwrapped))
    return error;
  const Expr& value = *unwrapped;
  if (const TokenTree* literal = reader_detail::literal_of(value)) {
    if (!reader_detail::is_string_literal(*literal)) {
      return unexpected_literal_type(*literal);
    }
    return reader_detail::parse_string_contents<Path>(*literal, out,
                                                      &parse_path_from);
  }
  if (value.kind != ExprKind::Path) {
    return unexpected_expr_type(value);
  }
  // A path expression that is not a plain path (`<T as X>::q`) is not an
  // accepted form either.
  DiagnosticMessage error;
  Path path;
  SpanRange at = span_range_of(value.tokens);
  if (!parse_path_from(value.tokens, path, &error, at.end)) {
    if (error.kind == DiagnosticKind::TooDeep) return diagnostic_of(error);
    return unexpected_expr_type(value);
  }
  out = move(path);
  return {};
}

Diagnostic read_bool_value(const MetaItem& item, bool& out) {
  if (item.kind == MetaItem::Kind::Path) {
    out = true;
    return {};
  }
  if (item.kind != MetaItem::Kind::NameValue)
    return reader_detail::rejected_form(item);
  Expr storage;
  const TokenTree* literal = nullptr;
  if (Diagnostic error = reader_detail::literal_value(item, storage, literal))
    return error;
  if (literal->is_ident()) {
    out = literal->is_ident("true");
    return {};
  }
  if (!reader_detail::is_string_literal(*literal)) {
    return unexpected_literal_type(*literal);
  }
  Text contents;
  if (string_literal_value(literal->text, contents)) {
    if (contents == "true" || contents == "false") {
      out = contents == "true";
      return {};
    }
  }
  return unknown_literal_value(*literal);
}

Diagnostic read_string_value(const MetaItem& item, Text& out) {
  Expr storage;
  const TokenTree* literal = nullptr;
  if (Diagnostic error = reader_detail::string_value(item, storage, literal))
    return error;
  if (!string_literal_value(literal->text, out)) {
    return unknown_literal_value(*literal);
  }
  return {};
}

Diagnostic read_flag_value(const MetaItem& item, SpanRange& out) {
  if (item.kind == MetaItem::Kind::Path) {
    out = item.span;
    return {};
  }
  if (item.kind != MetaItem::Kind::NameValue)
    return reader_detail::rejected_form(item);
  Expr storage;
  const TokenTree* literal = nullptr;
  if (Diagnostic error = reader_detail::literal_value(item, storage, literal))
    return error;
  return unexpected_literal_type(*literal);
}

Diagnostic read_word_or_string_value(const MetaItem& item, WordOrString& out) {
  if (item.kind == MetaItem::Kind::Path) {
    out.form = WordOrString::Form::Word;
    out.text = Text();
    out.span = item.span;
    return {};
  }
  Expr storage;
  const TokenTree* literal = nullptr;
  if (Diagnostic error = reader_detail::string_value(item, storage, literal))
    return error;
  Text text;
  if (!string_literal_value(literal->text, text)) {
    return unknown_literal_value(*literal);
  }
  out.form = WordOrString::Form::String;
  out.text = text;
  out.span = SpanRange::of(literal->span);
  return {};
}

// --- key specs
// -----------------------------------------------------------------

KeySpec type_key(StringView key, Maybe<Type>& out) {
  return {key, &reader_detail::read_into<Type, read_type_value>, &out};
}

KeySpec memoized_type_key(StringView key, MemoizedType& slot) {
  return {key, &reader_detail::read_memoized_type, &slot};
}

KeySpec path_key(StringView key, Maybe<Path>& out) {
  return {key, &reader_detail::read_into<Path, read_path_value>, &out};
}

KeySpec bool_key(StringView key, Maybe<bool>& out) {
  return {key, &reader_detail::read_into<bool, read_bool_value>, &out};
}

KeySpec string_key(StringView key, Maybe<Text>& out) {
  return {key, &reader_detail::read_into<Text, read_string_value>, &out};
}

KeySpec flag_key(StringView key, Maybe<SpanRange>& out) {
  return {key, &reader_detail::read_into<SpanRange, read_flag_value>, &out};
}

KeySpec word_or_string_key(StringView key, Maybe<WordOrString>& out) {
  return {key,
          &reader_detail::read_into<WordOrString, read_word_or_string_value>,
          &out};
}

// --- the common reading procedure
// ----------------------------------------------

void read_record_items(const NodeVector<MetaItem>& items,
                       NodeList<KeySpec> keys, bool ignore_unknown,
                       FlatVector<bool>& seen, DiagnosticCollector& errors) {
  if (seen.size() < keys.size()) seen.resize(keys.size(), false);
  for (const MetaItem& item : items) {
    if (item.kind == MetaItem::Kind::Literal) {
      errors.add(unsupported_format("literal").placed_at(
          SpanRange::of(item.literal->span)));
      continue;
    }
    Text name = item.name();
    std::size_t index = 0;
    while (index < keys.size() && keys[index].key != name) ++index;
    if (index == keys.size()) {
      if (ignore_unknown) continue;
      FlatVector<StringView> candidates;
      candidates.reserve(keys.size());
      for (const KeySpec& spec : keys) candidates.push_back(spec.key);
      errors.add(unknown_field(name, {candidates.data(), candidates.size()})
                     .placed_at(item.span));
      continue;
    }
    const KeySpec& spec = keys[index];
    if (seen[index]) {
      errors.add(duplicate_field(spec.key).placed_at(item.span));
      continue;
    }
    seen[index] = true;
    if (!spec.read) continue;
    if (Diagnostic error = spec.read(item, spec.out)) {
      errors.add(move(error).placed_at(item.span).at_location(Text(spec.key)));
    }
  }
}

void read_record_attributes(NodeList<Attribute> attrs, StringView name,
                            NodeList<KeySpec> keys, bool ignore_unknown,
                            FlatVector<bool>& seen,
                            DiagnosticCollector& errors) {
  NodeVector<MetaItem> items;
  for (const Attribute& attr : attrs) {
    if (!attr.path_is(name)) continue;
    if (!attribute_meta_items(attr, items, errors)) continue;
    read_record_items(items, keys, ignore_unknown, seen, errors);
  }
}

}  // namespace quillon
