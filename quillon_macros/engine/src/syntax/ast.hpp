// Syntax tree of the parts of Rust the macros read: types, paths, generics,
// attributes, fields, variants, struct and enum definitions.
//
// Nodes keep the tokens they were parsed from (with spans and spacing), so
// a node turned back gives the input tokens. Parts the macros never look
// into are kept verbatim, as slices that view the tokens the node was parsed
// from, and single tokens as `TokenRef`s to them: a node must not outlive
// those tokens (a group's stored children live as long as the arena; a
// parser called on a stream of its own should store it first, see
// `store_tokens`). The groups a node keeps (`delim`, `group`, `bracket`,
// ...) give the delimiter, span and origin of the written group; when the
// node is turned back into tokens, a group's children are made from the
// node's parts (a group the node keeps whole, such as an attribute's
// brackets, is the exception).
#pragma once

#include <cstdint>
#include <new>

#include "tokens/token.hpp"
#include "utils/maybe.hpp"
#include "utils/string_view.hpp"
#include "utils/traits.hpp"

namespace quillon {

// Nodes are trivially copyable values: a node holds its tokens by value or
// as views, and its sub-nodes as views of nodes stored in the call's arena
// (`NodeList`, `NodeRef`), which never change once stored. Copying a node is
// a memcpy and shares its sub-nodes; a changed list of sub-nodes is a new
// list (build it in a `NodeVector` and keep it with `keep_nodes`).

// A list of nodes being built, in the current arena; `keep_nodes` hands its
// storage to a `NodeList`.
template <class T>
using NodeVector = FlatVector<T>;

// An immutable list of nodes stored in an arena: a pointer and a count.
template <class T>
class NodeList {
 public:
  constexpr NodeList() noexcept = default;
  NodeList(const T* data, std::size_t size) noexcept
      : data_(data), size_(static_cast<std::uint32_t>(size)) {}
  // A view of a vector, valid while the vector is alive and unchanged (for
  // passing a list being built where a list is read). Assigning a temporary
  // vector does not compile.
  NodeList(const FlatVector<T>& nodes) noexcept  // NOLINT: implicit
      : NodeList(nodes.data(), nodes.size()) {}
  // A view of an array.
  template <std::size_t N>
  NodeList(const T (&nodes)[N]) noexcept  // NOLINT: implicit
      : NodeList(nodes, N) {}
  NodeList(const NodeList&) noexcept = default;
  NodeList& operator=(const NodeList&) noexcept = default;
  NodeList& operator=(FlatVector<T>&&) = delete;

  const T* data() const noexcept { return data_; }
  std::size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  const T* begin() const noexcept { return data_; }
  const T* end() const noexcept { return data_ + size_; }
  const T& operator[](std::size_t i) const noexcept { return data_[i]; }
  const T& front() const noexcept { return data_[0]; }
  const T& back() const noexcept { return data_[size_ - 1]; }
  // A vector holding a copy of the nodes, to build a changed list from.
  NodeVector<T> vector() const { return NodeVector<T>(begin(), end()); }

 private:
  const T* data_ = nullptr;
  std::uint32_t size_ = 0;
};

// The nodes `built` holds, kept where they are: the vector is emptied, and
// its storage now belongs to the list.
template <class T>
NodeList<T> keep_nodes(NodeVector<T>&& built) {
  std::size_t size = built.size();
  return NodeList<T>(built.release_storage(), size);
}

// A list of the one node `value`, copied into the current arena.
template <class T>
NodeList<T> single_node(const T& value) {
  return NodeList<T>(::new (ArenaAllocator<T>().allocate(1)) T(value), 1);
}

// `nodes` followed by `more`, as a new list (`nodes` is left as it is).
template <class T>
NodeList<T> appended(NodeList<T> nodes, const T* more, std::size_t count) {
  NodeVector<T> built;
  built.reserve(nodes.size() + count);
  built.insert(built.end(), nodes.begin(), nodes.end());
  built.insert(built.end(), more, more + count);
  return keep_nodes(move(built));
}
template <class T>
NodeList<T> appended(NodeList<T> nodes, const T& more) {
  return appended(nodes, &more, 1);
}

// One node stored in an arena, for recursive nodes: a pointer that copies
// as a pointer (the node it points to never changes). Set it with
// `keep_node`.
template <class T>
class NodeRef {
 public:
  constexpr NodeRef() noexcept = default;
  const T& operator*() const noexcept { return *node_; }
  const T* operator->() const noexcept { return node_; }
  explicit operator bool() const noexcept { return node_ != nullptr; }
  bool has_value() const noexcept { return node_ != nullptr; }
  void reset() noexcept { node_ = nullptr; }

  // A copy of `value` in the current arena.
  static NodeRef keep(const T& value) {
    NodeRef ref;
    ref.node_ = ::new (ArenaAllocator<T>().allocate(1)) T(value);
    return ref;
  }

 private:
  const T* node_ = nullptr;
};

template <class T>
NodeRef<T> keep_node(const T& value) {
  return NodeRef<T>::keep(value);
}

// ---------------------------------------------------------------------------
// Expressions. The macros only need an expression's kind and its tokens.

// Verbatim is zero, as the default of every node that holds an expression.
enum class ExprKind : std::uint8_t {
  Verbatim,
  Array,
  Assign,
  Async,
  Await,
  Binary,
  Block,
  Break,
  Call,
  Cast,
  Closure,
  Const,
  Continue,
  Field,
  ForLoop,
  Group,
  If,
  Index,
  Infer,
  Let,
  Lit,
  Loop,
  Macro,
  Match,
  MethodCall,
  Paren,
  Path,
  Range,
  Reference,
  Repeat,
  Return,
  Struct,
  Try,
  TryBlock,
  Tuple,
  Unary,
  Unsafe,
  While,
  Yield,
};

// The kind word used in "Unexpected type `...`" messages ("method_call",
// "for_loop", ...).
StringView expr_kind_word(ExprKind kind);

// The kind is laid out in the padding of the tokens (no_unique_address): an
// expression is 16 bytes.
struct Expr {
  [[no_unique_address]] TokenSlice tokens;  // the expression as written
  ExprKind kind = ExprKind::Verbatim;
};

// ---------------------------------------------------------------------------
// Types and paths.

// Verbatim is zero, so that a default type is all zero bytes.
enum class TypeKind : std::uint8_t {
  Verbatim,     // anything the parser keeps unclassified
  Infer,        // _
  Never,        // !
  Array,        // [T; N]
  Slice,        // [T]
  Tuple,        // (A, B), (A,), ()
  Reference,    // &'a mut T
  Ptr,          // *const T, *mut T
  Paren,        // (T)
  Group,        // T inside an invisible group
  Path,         // a::b::C<X>, <Q as Trait>::Name, F(A) -> R
  BareFn,       // for<'a> unsafe extern "C" fn(A) -> R
  ImplTrait,    // impl Trait + 'a
  TraitObject,  // dyn Trait + Send (or a bare bound list with `+`)
  Macro,        // m!(...)
};

struct Type;
struct Path;

// A token a node keeps: a reference to a token that stays where it is for
// the whole call, either one of the tokens the node was parsed from (the
// same tokens its slices view) or a built token stored in the call's arena
// by `stored`. Null when the token is not written; a null reference is the
// all-zero value.
class TokenRef {
 public:
  constexpr TokenRef() noexcept = default;
  // A reference to `token`, which must outlive the node, as the tokens a
  // cursor walks do.
  static TokenRef to(const TokenTree& token) noexcept {
    TokenRef ref;
    ref.token_ = &token;
    return ref;
  }
  // A copy of `built` in the current arena.
  static TokenRef stored(const TokenTree& built);

  QUILLON_INLINE const TokenTree& operator*() const noexcept { return *token_; }
  QUILLON_INLINE const TokenTree* operator->() const noexcept { return token_; }
  QUILLON_INLINE const TokenTree* get() const noexcept { return token_; }
  explicit operator bool() const noexcept { return token_ != nullptr; }
  bool has_value() const noexcept { return token_ != nullptr; }
  void reset() noexcept { token_ = nullptr; }

 private:
  const TokenTree* token_ = nullptr;
};

// An operator of two punct tokens (`::`, `->`), or none: paths hold many of
// them. It refers to the first punct; the second is the token after it in
// the same stream (puncts that do not follow each other there are stored
// together first).
class TokenPair {
 public:
  bool empty() const { return first_ == nullptr; }
  // `first` and `second` are single-character puncts.
  void assign(const TokenTree& first, const TokenTree& second);
  // Appends the two tokens, nothing when empty.
  void append_to(TokenStream& out) const {
    if (first_ == nullptr) return;
    out.push_back(first_[0]);
    out.push_back(first_[1]);
  }
  TokenStream stream() const {
    TokenStream out;
    append_to(out);
    return out;
  }

 private:
  const TokenTree* first_ = nullptr;
};

struct GenericArgument {
  enum class Kind : std::uint8_t {
    Lifetime,    // 'a
    Type,        // T
    Const,       // 3, {N + 1}, -1
    AssocType,   // Item = T, Item<'a> = T
    AssocConst,  // N = 3
    Constraint,  // Item: Bound
  };
  Kind kind = Kind::Type;
  NodeRef<Type> ty;   // Kind::Type only
  TokenSlice tokens;  // every other kind: the argument as written
};

// `(inputs) -> output` after a path segment (`Fn(A) -> R`).
struct ParenthesizedArguments {
  TokenRef group;  // the parenthesis group
  NodeList<Type> inputs;
  NodeList<TokenTree> input_commas;
  TokenPair arrow;       // `->` or empty
  NodeRef<Type> output;  // present iff arrow is
};

struct PathArguments {
  enum class Kind : std::uint8_t { None, AngleBracketed, Parenthesized };

  // AngleBracketed: optional turbofish `::`, then `<` args `>`.
  TokenPair colon2;
  TokenRef lt;
  [[no_unique_address]] NodeList<GenericArgument> args;
  Kind kind = Kind::None;      // laid out in the padding of `args`
  NodeList<TokenTree> commas;  // args.size() - 1 or args.size()
  TokenRef gt;

  // Parenthesized only (rare, so kept out of line).
  NodeRef<ParenthesizedArguments> parenthesized;
};

struct PathSegment {
  TokenPair separator;  // the `::` before it (none on the first segment)
  TokenRef ident;
  PathArguments args;
};

struct Path {
  TokenPair leading_colon;  // `::` or empty
  NodeList<PathSegment> segments;

  bool has_leading_colon() const { return !leading_colon.empty(); }
  // True when the path is exactly the one identifier `name`: no leading
  // `::`, one segment, no arguments.
  bool is_ident(StringView name) const;
  // The identifiers of the segments joined by "::" (no leading "::").
  Text to_name() const;
};

// `<Q as Trait>` or `<Q>` in front of a path. For `<Q as Trait>::Name` the
// type's `path` is `::Name`, its leading `::` being the one after `>`.
struct QSelf {
  TokenRef lt;
  NodeRef<Type> ty;  // always set
  TokenRef as_kw;
  Maybe<Path> trait_path;  // present iff as_kw is
  // The invisible group around a forwarded trait path (`$p:path`), whose
  // contents `trait_path` holds; absent for a path written in place.
  TokenRef trait_group;
  TokenRef gt;
};

struct Type {
  // Infer, Never: the one token. Reference: `&`, then the lifetime (`'`,
  // ident) if written, then `mut` if written. Ptr: `*` then `const` or `mut`.
  // Array: the `;`. BareFn, ImplTrait, TraitObject, Macro, Verbatim: every
  // token of the type as written. The kind is laid out in its padding.
  [[no_unique_address]] TokenSlice tokens;
  TypeKind kind = TypeKind::Verbatim;

  // Array, Slice, Tuple, Paren, Group: the delimiting group as written (its
  // children are the written ones; the parts below are what the type says).
  TokenRef delim;
  // Array, Slice, Reference, Ptr, Paren, Group: the one inner type.
  // Tuple: the element types.
  NodeList<Type> elems;
  NodeList<TokenTree> commas;  // Tuple: the commas, trailing one included
  Expr len;                    // Array: the length expression

  NodeRef<QSelf> qself;  // Path
  Path path;             // Path

  // Every token the type was parsed from, while the type is as parsed: the
  // type's tokens are these, not ones rebuilt from the parts.
  // Whoever changes a parsed type's parts clears it; built types have none.
  TokenSlice source;

  // A reference's lifetime, read from `tokens`: its identifier ("a" for
  // `'a`), empty when none is written.
  StringView reference_lifetime() const;
};

// ---------------------------------------------------------------------------
// Attributes.

struct Attribute {
  TokenRef pound;    // `#`
  TokenRef bracket;  // the `[...]` group, kept whole with its contents

  // View of the bracket's contents, set by the parser and kept valid by
  // anyone who edits them (only list contents are ever edited, through
  // `set_list_contents`).
  enum class Shape : std::uint8_t { Path, List, NameValue };
  Path path;
  std::uint32_t path_end = 0;  // index in contents() after the path
  Shape shape = Shape::Path;

  // The tokens inside the brackets, looking through the invisible groups
  // in which a declarative macro forwards `#[$m]`; the groups stay in
  // `bracket`.
  TokenSlice contents() const;

  // True when the path is exactly the single identifier `name`.
  bool path_is(StringView name) const { return path.is_ident(name); }
  // Shape::List: the delimited group after the path.
  const TokenTree* list() const;
  // Shape::List: makes `children` the list's contents, rebuilding the
  // groups around it (spans, delimiters and origins kept). Nothing happens
  // for another shape.
  void set_list_contents(TokenSlice children);
  // The same for children already stored, which are used as they are.
  void set_stored_list_contents(TokenSlice stored_children);
  // The span of the attribute's contents (`name = ...`, `name(...)`).
  SpanRange contents_span() const;
  // The span of the whole attribute, `#` to `]`.
  SpanRange span() const { return {pound->span, bracket->span}; }
};

// ---------------------------------------------------------------------------
// Generics.

struct GenericParam {
  enum class Kind : std::uint8_t { Lifetime, Type, Const };
  Kind kind = Kind::Type;
  TokenSlice attrs;     // outer attributes as written
  TokenSlice const_kw;  // Const: `const`
  TokenSlice name;      // Lifetime: `'`, ident; Type and Const: the ident
  TokenSlice bounds;    // `: ...` with the colon (Const: `: Type`), or empty
  TokenSlice default_value;  // `= ...` with the `=`, or empty
};

struct WherePredicate {
  TokenSlice tokens;
};

struct WhereClause {
  TokenRef where_kw;
  NodeList<WherePredicate> predicates;
  NodeList<TokenTree> commas;  // predicates.size() - 1 or .size()
};

struct Generics {
  TokenRef lt;  // `<` when a parameter list is written
  NodeList<GenericParam> params;
  NodeList<TokenTree> commas;
  TokenRef gt;
  Maybe<WhereClause> where_clause;
};

// ---------------------------------------------------------------------------
// Items.

struct Field {
  NodeList<Attribute> attrs;
  TokenSlice vis;  // visibility as written, or empty
  TokenRef ident;  // absent in tuple fields
  TokenRef colon;  // named fields only
  Type ty;
};

struct Fields {
  enum class Kind : std::uint8_t { Unit, Named, Unnamed };
  Kind kind = Kind::Unit;
  TokenRef group;  // Named: the brace group; Unnamed: the parenthesis group
  NodeList<Field> fields;
  NodeList<TokenTree> commas;
};

struct Variant {
  NodeList<Attribute> attrs;
  TokenRef ident;
  Fields fields;
  TokenSlice discriminant;  // `= expr` with the `=`, or empty
};

struct ItemStruct {
  NodeList<Attribute> attrs;
  TokenSlice vis;
  TokenRef struct_kw;
  TokenRef ident;
  Generics generics;  // the where clause lives here
  Fields fields;
  TokenRef semi;  // tuple and unit structs
};

struct ItemEnum {
  NodeList<Attribute> attrs;
  TokenSlice vis;
  TokenRef enum_kw;
  TokenRef ident;
  Generics generics;
  TokenRef brace;
  NodeList<Variant> variants;
  NodeList<TokenTree> commas;
};

// The input of a derive: any struct, enum or union. The body after the
// generics (fields, variants, where clause placement) is kept as written;
// the where clause itself is parsed into `generics`.
struct DeriveInput {
  NodeList<Attribute> attrs;
  TokenSlice vis;
  TokenRef keyword;  // struct, enum or union
  TokenRef ident;
  Generics generics;
  TokenSlice body;  // every token after the parameter list, as written
};

// ---------------------------------------------------------------------------
// Meta items: the contents of attribute argument lists.

struct MetaItem {
  enum class Kind : std::uint8_t { Literal, Path, List, NameValue };
  Kind kind = Kind::Path;
  TokenRef literal;  // Literal; `true`/`false` count as literals here
  Path path;         // Path, List, NameValue
  TokenRef list;     // List: the delimited group, contents included
  TokenRef eq;       // NameValue
  Expr value;        // NameValue
  SpanRange span;    // the whole item

  // The path's identifiers joined by "::" (Literal: empty).
  Text name() const { return path.to_name(); }
};

// Copying any node copies no tokens and no sub-nodes.
static_assert(kIsTriviallyCopyable<Type>);
static_assert(kIsTriviallyCopyable<Attribute>);
static_assert(kIsTriviallyCopyable<Field>);
static_assert(kIsTriviallyCopyable<Variant>);
static_assert(kIsTriviallyCopyable<Generics>);
static_assert(kIsTriviallyCopyable<ItemStruct>);
static_assert(kIsTriviallyCopyable<ItemEnum>);
static_assert(kIsTriviallyCopyable<DeriveInput>);
static_assert(kIsTriviallyCopyable<MetaItem>);

}  // namespace quillon
