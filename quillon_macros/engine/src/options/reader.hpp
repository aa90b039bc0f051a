// The common reading procedure of option records, and the value readers the
// records use for their keys.
//
// A record reader declares its keys as a table of KeySpec, each naming the
// key's text and the function that reads the key's value into the record:
//
//   Maybe<Type> as;
//   Maybe<SpanRange> no_default;
//   const KeySpec keys[] = {type_key("r#as", as),
//                           flag_key("no_default", no_default)};
//   DiagnosticCollector errors;
//   FlatVector<bool> seen;
//   read_record_attributes(field.attrs, "serde_as", keys, false, seen,
//                          errors);
//   if (Diagnostic error = move(errors).finish()) return error;
//
// Value readers return an empty diagnostic on success (having filled `out`)
// or the error of the rejected form. Errors about a literal or an expression
// are placed at it; word and list errors are left unplaced so the procedure
// places them at the whole item.
#pragma once

#include <cstdint>

#include "options/option_diagnostics.hpp"
#include "syntax/ast.hpp"
#include "utils/maybe.hpp"
#include "utils/string_view.hpp"

namespace quillon {

// --- turning attributes into items -------------------------------------------

// `#[name(...)]` (any delimiter) gives its items, `#[name]` an empty list.
// `#[name = ...]` records "Name-value arguments are not supported. Use
// #[name(...)]" at the attribute's contents; contents that do not parse as
// items record the parse error. Returns false after recording an error.
bool attribute_meta_items(const Attribute& attr, NodeVector<MetaItem>& items,
                          DiagnosticCollector& errors);

// Parses the contents of a delimited group (or of macro arguments, with
// `end_span` the call site) as items; a failure records the parse error and
// returns false.
bool meta_items_from_tokens(TokenSlice tokens, SpanId end_span,
                            NodeVector<MetaItem>& items,
                            DiagnosticCollector& errors);

// --- value readers
// -------------------------------------------------------------

// A string literal (plain or raw) whose contents parse as exactly one type.
// The type's tokens carry the literal's span. Contents that do not parse give
// "Unknown literal value `contents`" at the literal.
Diagnostic read_type_value(const MetaItem& item, Type& out);
// A string literal holding a path, or a bare path expression (kept with its
// own tokens).
Diagnostic read_path_value(const MetaItem& item, Path& out);
// The bare word (true), `true`/`false`, or a string "true"/"false".
Diagnostic read_bool_value(const MetaItem& item, bool& out);
// A string literal's contents, escapes resolved.
Diagnostic read_string_value(const MetaItem& item, Text& out);
// The bare word only; `out` gets the word's span.
Diagnostic read_flag_value(const MetaItem& item, SpanRange& out);

// The value of a key written either as a bare word or with a string.
struct WordOrString {
  enum class Form : std::uint8_t { Word, String };
  Form form = Form::Word;
  Text text;       // String: the literal's contents
  SpanRange span;  // the word, or the string literal

  bool is_word() const { return form == Form::Word; }
};
Diagnostic read_word_or_string_value(const MetaItem& item, WordOrString& out);

// --- the common reading procedure
// ----------------------------------------------

// Reads one key's value from `item` into whatever `out` points at.
using ValueReader = Diagnostic (*)(const MetaItem& item, void* out);

struct KeySpec {
  StringView key;  // as compared with the item's name ("r#as")
  ValueReader read = nullptr;
  void* out = nullptr;
};

// Key specs for the common value forms; the optional is set on success.
KeySpec type_key(StringView key, Maybe<Type>& out);
KeySpec path_key(StringView key, Maybe<Path>& out);
KeySpec bool_key(StringView key, Maybe<bool>& out);
KeySpec string_key(StringView key, Maybe<Text>& out);
KeySpec flag_key(StringView key, Maybe<SpanRange>& out);
KeySpec word_or_string_key(StringView key, Maybe<WordOrString>& out);

// The tokens lexed from string literals' contents in one call, by the
// contents: a text that comes again (the same conversion on many fields) is
// not lexed again. The lexer gives every token of a string the literal's
// span, so a copy of the first tokens at the new literal's span is exactly
// what lexing the text again gives. Each text has an entry number, under
// which a caller may keep what it builds from the text alone. Lives in the
// call's arena, as its texts and tokens do.
class LexedStrings {
 public:
  static constexpr std::uint32_t kNoEntry = UINT32_MAX;
  // Texts beyond this many are lexed every time, so that a lookup stays a
  // short walk and the memo needs no room beyond its own.
  static constexpr std::size_t kMostEntries = 16;

  // The entry of `contents`, or kNoEntry.
  std::uint32_t find(StringView contents) const;
  // Records `tokens` (stored, every token at `span`) as the lexing of
  // `contents`; kNoEntry when the memo is full.
  std::uint32_t add(StringView contents, TokenSlice tokens, SpanId span);
  // The entry's tokens at `span`: the recorded ones when the span is theirs,
  // else a stored copy at `span`.
  TokenSlice tokens_at(std::uint32_t entry, SpanId span) const;
  std::size_t size() const { return size_; }
  // The contents an entry was recorded for.
  Text contents(std::uint32_t entry) const { return entries_[entry].contents; }

 private:
  struct Entry {
    Text contents;
    TokenSlice tokens;
    SpanId span;  // the span every one of `tokens` has
  };
  Entry entries_[kMostEntries];
  std::size_t size_ = 0;
};

// A type value read as `type_key` reads it, its literal's contents lexed
// through `strings` when given; `entry` receives the contents' entry there
// (kNoEntry without one). The slot must outlive the reading.
struct MemoizedType {
  Maybe<Type>* out = nullptr;
  LexedStrings* strings = nullptr;
  std::uint32_t entry = LexedStrings::kNoEntry;
};
KeySpec memoized_type_key(StringView key, MemoizedType& slot);

// Reads `items` against `keys`: a literal item is an unsupported-format
// "literal" error at the literal; an unknown name an unknown-field error
// with all keys as candidates, at the item (skipped silently when
// `ignore_unknown`); a key already in `seen` a duplicate-field error at the
// item, its value not read. Otherwise the value is read; its error is placed
// at the item if unplaced and located under the key. A key counts as seen
// even when its value failed. `seen` is indexed like `keys` (resized when
// shorter) and can be shared by several calls for one record.
void read_record_items(const NodeVector<MetaItem>& items,
                       NodeList<KeySpec> keys, bool ignore_unknown,
                       FlatVector<bool>& seen, DiagnosticCollector& errors);

// Reads every attribute of `attrs` whose path is exactly `name`, in order,
// with one `seen` state: attribute_meta_items, then read_record_items.
// Other attributes are passed over.
void read_record_attributes(NodeList<Attribute> attrs, StringView name,
                            NodeList<KeySpec> keys, bool ignore_unknown,
                            FlatVector<bool>& seen,
                            DiagnosticCollector& errors);

}  // namespace quillon
