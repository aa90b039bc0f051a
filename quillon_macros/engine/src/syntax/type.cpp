// Paths and types: parsing, back to tokens, comparison.

#include "syntax/parse.hpp"
#include "syntax/parse_support.hpp"
#include "utils/traits.hpp"

namespace quillon {

namespace syntax_detail {

// Takes the two-token operator `op` (`::`, `->`) at the cursor into `out`.
bool eat_pair(Cursor& cursor, StringView op, TokenPair& out) {
  // On failure nothing is taken and `out` keeps its value, so a caller can try another reading. A
  // TokenPair has room for exactly two tokens, hence the length check before the peek.
  if (op.size() != 2 || !cursor.peek_op(op)) return false;
  const TokenTree& first = cursor.next();
  const TokenTree& second = cursor.next();
  out.assign(first, second);
  return true;
}

// Copies a group field by field and leaves out the children, so that new content can be put
// between the old delimiters while delimiter, spacing and span stay as they were.
TokenTree group_shell(const TokenTree& group) {
  TokenTree shell;
  shell.kind = group.kind;
  shell.spacing = group.spacing;
  shell.delimiter = group.delimiter;
  shell.span = group.span;
  shell.origin = group.origin;
  shell.text = group.text;
  return shell;
}

// An `=` that stands by itself. `==` and `=>` also begin with an `=` token, so without the two
// exclusions they would be taken for the `=` of a binding such as `Item = T`.
bool peek_eq(const Cursor& cursor) {
  return cursor.peek_punct('=') && !cursor.peek_op("==") &&
         !cursor.peek_op("=>");
}

// A lone `:`. In `a::b` the token after `a` is a `:` as well, and would otherwise look like the
// start of a bound.
bool peek_colon(const Cursor& cursor) {
  return cursor.peek_punct(':') && !cursor.peek_op("::");
}

// Of the keywords only the four listed may name a segment. `_` has its own test because it can
// arrive as an identifier token.
bool is_path_segment_ident(StringView text) {
  if (text == "_") return false;
  if (!is_keyword(text)) return true;
  return text == "self" || text == "Self" || text == "super" || text == "crate";
}

// The const arguments that show by their first tokens: `3`, `-3`, `true`, `{ N + 1 }`. A named
// constant such as `N` looks like a path, so it is not found here and parse_generic_argument
// stores it as a type argument.
bool peek_const_arg(const Cursor& cursor) {
  if (cursor.peek_literal()) return true;
  if (cursor.peek_punct('-') && cursor.peek_literal(1)) return true;
  if (cursor.peek_ident("true") || cursor.peek_ident("false")) return true;
  return cursor.peek_group(Delimiter::Brace);
}

// Call only once peek_const_arg has returned true; nothing is checked again here. `-3` is two
// tokens, every other accepted form is one.
void skip_const_arg(Cursor& cursor) {
  if (cursor.peek_punct('-')) cursor.next();
  cursor.next();
}

// Steps over `<'a, 'b: 'a + 'c>` and stores nothing. Because `>` is tested at the top of each
// round, both the empty `<>` and a trailing comma pass.
bool skip_bound_lifetimes(Cursor& cursor) {
  if (!cursor.eat_punct('<')) return cursor.fail_expected("`<`");
  for (;;) {
    if (cursor.eat_punct('>')) return true;
    if (!cursor.eat_lifetime()) return cursor.fail_expected("lifetime");
    if (peek_colon(cursor)) {
      cursor.next();
      // Ends at the first token that is not a lifetime, so an empty bound list and a trailing `+`
      // are both let through.
      while (cursor.eat_lifetime()) {
        if (!cursor.eat_punct('+')) break;
      }
    }
    if (cursor.eat_punct(',')) continue;
    if (cursor.eat_punct('>')) return true;
    return cursor.fail_expected("`,`");
  }
}

// Takes an identifier that is neither `_` nor a keyword. The checks run on the peeked token, so on
// failure the cursor still stands at the offending one.
bool parse_plain_ident(Cursor& cursor, TokenRef& out) {
  const TokenTree* t = cursor.peek();
  if (!t || !t->is_ident() || t->text == "_" || is_keyword(t->text)) {
    return cursor.fail_expected("identifier");
  }
  out = TokenRef::to(cursor.next());
  return true;
}

// Decides which names and arguments a segment may have. Type takes `<T>`, `::<T>` and `(A) -> R`.
// Expr takes only `::<T>`, which leaves the `<` of `a < b` to the caller. Mod takes any
// identifier, keywords included, and no arguments.
enum class PathStyle : std::uint8_t { Type, Expr, Mod };

bool parse_type_inner(Cursor& cursor, Type& out, bool allow_plus);
bool parse_bound(Cursor& cursor);

// A forwarded fragment in an argument list: a type fragment is a type
// argument; anything else (a literal, block or expression) is a const
// argument, kept as written. At the invisible group.
bool parse_fragment_argument(Cursor& cursor, GenericArgument& out) {
  // The children are tried as a type in a context of their own, so that a failed try does not mark
  // the real context as failed. The trial starts at the current depth; from zero, each nested
  // fragment would get the full nesting allowance again.
  const TokenTree& group = *cursor.peek();
  ParseContext trial;
  trial.depth = cursor.context().depth;
  Cursor inner(group.children, trial, group.span);
  Type elem;
  bool is_type = parse_type(inner, elem) && inner.at_end();
  // Running too deep does not mean "not a type", so it must not fall through to the const case.
  // The error is carried over to the real context, unless that one already holds an earlier error.
  if (trial.error.kind == DiagnosticKind::TooDeep) {
    ParseContext& context = cursor.context();
    if (!context.failed) {
      context.failed = true;
      context.error = trial.error;
    }
    return false;
  }
  if (is_type) {
    // The wrapper node gets no `source`, so printing rebuilds the group from `delim` and the
    // element inside it.
    Type ty;
    ty.kind = TypeKind::Group;
    ty.delim = TokenRef::to(group);
    ty.elems = single_node(elem);
    out.kind = GenericArgument::Kind::Type;
    out.ty = keep_node(ty);
  } else {
    out.kind = GenericArgument::Kind::Const;
    out.tokens = cursor.range(cursor.position(), cursor.position() + 1);
  }
  // The trial read only the children through its own cursor; the outer cursor still stands at the
  // group and passes it here.
  cursor.next();
  return true;
}

bool parse_generic_argument(Cursor& cursor, GenericArgument& out) {
  // The order of the tests matters: lifetimes, literals and brace blocks are no types, and
  // parse_type would report an error on them. `start` lets the kinds kept as raw tokens cover the
  // argument from its first token.
  std::size_t start = cursor.position();
  if (cursor.eat_lifetime()) {
    out.tokens = cursor.range(start, cursor.position());
    out.kind = GenericArgument::Kind::Lifetime;
    return true;
  }
  if (peek_const_arg(cursor)) {
    skip_const_arg(cursor);
    out.kind = GenericArgument::Kind::Const;
    out.tokens = cursor.range(start, cursor.position());
    return true;
  }
  if (cursor.peek_group(Delimiter::None)) {
    return parse_fragment_argument(cursor, out);
  }
  Type ty;
  if (!parse_type(cursor, ty)) return false;
  // `Item = T`, `Item<'a> = T`, `N = 3` and `Item: Bound` begin like a type;
  // they are told apart by what follows a plain one-segment path.
  bool plain = ty.kind == TypeKind::Path && !ty.qself &&
               !ty.path.has_leading_colon() && ty.path.segments.size() == 1;
  // The name of a binding may have arguments, as in `Item<'a> = T`, but not in the `::<` form, and
  // `Fn(A)` style arguments rule it out too.
  if (plain) {
    const PathArguments& args = ty.path.segments[0].args;
    plain = args.kind == PathArguments::Kind::None ||
            (args.kind == PathArguments::Kind::AngleBracketed &&
             args.colon2.empty());
  }
  // In `N = 3` the name has already been read as a type; that node is dropped, and the argument
  // keeps all its tokens from `N` to `3`.
  if (plain && peek_eq(cursor)) {
    cursor.next();
    if (peek_const_arg(cursor)) {
      skip_const_arg(cursor);
      out.kind = GenericArgument::Kind::AssocConst;
    } else {
      // The right-hand type is checked and passed over but gets no node, so code that walks type
      // arguments does not meet it.
      if (!skip_type(cursor)) return false;
      out.kind = GenericArgument::Kind::AssocType;
    }
    out.tokens = cursor.range(start, cursor.position());
    return true;
  }
  // `Item: A + B` is kept as tokens in the same way. At least one bound has to follow the colon.
  if (plain && peek_colon(cursor)) {
    cursor.next();
    if (!skip_type_bounds(cursor, true)) return false;
    out.kind = GenericArgument::Kind::Constraint;
    out.tokens = cursor.range(start, cursor.position());
    return true;
  }
  out.kind = GenericArgument::Kind::Type;
  // No `=` or `:` followed, so what was read is the whole argument, and this is the one path here,
  // besides a forwarded type fragment, that stores a type node.
  out.ty = keep_node(ty);
  return true;
}

// At `<`.
bool parse_angle_arguments(Cursor& cursor, PathArguments& out) {
  // The list parser stops in front of the closing `>`, which is then taken as `gt`. If it fails,
  // `gt` stays unset; parse_path_segments drops the segment in that case, so the printing code,
  // which reads `gt` unchecked, does not get it from there.
  out.kind = PathArguments::Kind::AngleBracketed;
  out.lt = TokenRef::to(cursor.next());
  bool ok = parse_separated(cursor, ListEnd::AngleBracket, out.args, out.commas,
                            parse_generic_argument);
  if (ok) out.gt = TokenRef::to(cursor.next());
  return ok;
}

// At the parenthesis group of `Fn(A, B) -> R`.
bool parse_paren_arguments(Cursor& cursor, PathArguments& arguments) {
  const TokenTree& group = cursor.next();
  arguments.kind = PathArguments::Kind::Parenthesized;
  ParenthesizedArguments out;
  out.group = TokenRef::to(group);
  // The inputs are read through a cursor on the group's children, while the outer cursor already
  // stands behind the group, where `->` may follow.
  Cursor inner = cursor.enter(group);
  bool ok = parse_separated(
      inner, ListEnd::GroupEnd, out.inputs, out.input_commas,
      [](Cursor& c, Type& input) { return parse_type(c, input); });
  if (ok && cursor.peek_op("->")) {
    eat_pair(cursor, "->", out.arrow);
    Type output;
    // The output takes no `+`: in `Fn(A) -> B + Send` the `+ Send` continues the surrounding bound
    // list and is not part of `B`.
    ok = parse_type_inner(cursor, output, false);
    if (ok) out.output = keep_node(output);
  }
  // Stored on failure as well, since the kind is already Parenthesized and readers of that kind
  // follow the pointer without a test.
  arguments.parenthesized = keep_node(out);
  return ok;
}

// The segments of a path that start at the cursor, counted as far as they
// are plain identifiers joined by `::` (arguments end the count early).
std::size_t plain_segments_ahead(const Cursor& cursor) {
  // `ahead` is the offset just behind the last counted identifier. For `a::b::c` the first `::` is
  // at 1 and `b` at 3, so `ahead` becomes 4; the next `::` is at 4 and `c` at 6, which gives a
  // count of 3.
  std::size_t count = 1;
  std::size_t ahead = 1;
  while (cursor.peek_op("::", ahead) && cursor.peek_ident(ahead + 2)) {
    ++count;
    ahead += 3;
  }
  return count;
}

bool parse_path_segments(Cursor& cursor, Path& out, PathStyle style) {
  // Segments already in `out` are kept and the new ones go behind them. The work is done in a
  // local vector, and each way out stores it back.
  NodeVector<PathSegment> segments(out.segments.begin(), out.segments.end());
  // Room for the segments as far as they can be counted ahead, so that the
  // vector rarely grows (its old storage would stay in the arena).
  segments.reserve(segments.size() + plain_segments_ahead(cursor));
  TokenPair separator;  // the `::` before the next segment
  for (;;) {
    const TokenTree* t = cursor.peek();
    // The style decides here: Mod accepts keywords as segment names, the other two go by
    // is_path_segment_ident.
    bool ident_ok = t && t->is_ident() &&
                    (style == PathStyle::Mod || is_path_segment_ident(t->text));
    if (!ident_ok) {
      out.segments = keep_nodes(move(segments));  // those parsed
      return cursor.fail_expected("identifier");
    }
    PathSegment segment;
    // Empty for the first segment read; later ones carry the `::` taken at the end of the round
    // before, so it can be printed with its own tokens.
    segment.separator = separator;
    segment.ident = TokenRef::to(cursor.next());
    // `::` fills offsets 0 and 1, so the `<` of `Vec::<T>` is at offset 2. This has to be known
    // before anything is taken, since `::` followed by a name separates segments instead.
    bool turbofish = cursor.peek_op("::") && cursor.peek_punct('<', 2);
    bool ok = true;
    if (style == PathStyle::Type) {
      if (cursor.peek_punct('<')) {
        ok = parse_angle_arguments(cursor, segment.args);
      } else if (turbofish) {
        eat_pair(cursor, "::", segment.args.colon2);
        ok = parse_angle_arguments(cursor, segment.args);
      } else if (cursor.peek_group(Delimiter::Parenthesis)) {
        ok = parse_paren_arguments(cursor, segment.args);
      }
    } else if (style == PathStyle::Expr && turbofish) {
      eat_pair(cursor, "::", segment.args.colon2);
      ok = parse_angle_arguments(cursor, segment.args);
    }
    // The segment whose arguments failed is left out; `out` gets only the complete ones before it.
    if (!ok) {
      out.segments = keep_nodes(move(segments));  // those parsed
      return false;
    }
    segments.push_back(segment);
    if (!cursor.peek_op("::")) break;
    // Once a `::` is taken a further segment must follow, so `a::` fails at the top of the next
    // round with `a` already stored.
    eat_pair(cursor, "::", separator);
  }
  out.segments = keep_nodes(move(segments));
  return true;
}

bool parse_path(Cursor& cursor, Path& out, PathStyle style) {
  // The leading `::` is optional and kept apart from the segments; its presence is what tells
  // `::a` from `a`.
  if (cursor.peek_op("::")) eat_pair(cursor, "::", out.leading_colon);
  return parse_path_segments(cursor, out, style);
}

// Asked after a `+`, to tell a further bound from a trailing `+`. It looks at the first token or
// two only, so a true result does not promise that parse_bound will succeed.
bool peek_bound_start(const Cursor& cursor) {
  if (cursor.peek_lifetime() || cursor.peek_punct('?') ||
      cursor.peek_punct('~') || cursor.peek_group(Delimiter::Parenthesis) ||
      cursor.peek_group(Delimiter::None) || cursor.peek_op("::")) {
    return true;
  }
  const TokenTree* t = cursor.peek();
  if (!t || !t->is_ident()) return false;
  return t->text == "for" || t->text == "const" || t->text == "async" ||
         t->text == "use" || is_path_segment_ident(t->text);
}

// `use<'a, T>` in an `impl Trait` bound list, at `use`.
bool skip_precise_capture(Cursor& cursor) {
  // The caller has seen both `use` and `<`, so the two are taken unchecked.
  cursor.next();
  cursor.next();  // `<`
  for (;;) {
    if (cursor.eat_punct('>')) return true;
    if (!cursor.eat_lifetime()) {
      if (!cursor.peek_ident()) {
        return cursor.fail_expected("lifetime or type parameter");
      }
      cursor.next();
    }
    if (cursor.eat_punct(',')) continue;
    if (cursor.eat_punct('>')) return true;
    return cursor.fail_expected("`,`");
  }
}

bool parse_bound(Cursor& cursor) {
  if (cursor.eat_lifetime()) return true;
  // `(Trait)`, or a forwarded `$b:path` in an invisible group.
  if (cursor.peek_group(Delimiter::Parenthesis) ||
      cursor.peek_group(Delimiter::None)) {
    const TokenTree& group = cursor.next();
    // The group may hold a whole list, as in `(A + B)`. It goes through skip_type_bounds, which
    // counts the depth, and must be used up to its end.
    Cursor inner = cursor.enter(group);
    if (!skip_type_bounds(inner, true)) return false;
    return inner.at_end() || inner.fail(MessageId::UnexpectedToken);
  }
  if (cursor.peek_ident("use") && cursor.peek_punct('<', 1)) {
    return skip_precise_capture(cursor);
  }
  // The modifiers are read in one fixed order: `~const` or `const`, `async`, `?`, then `for<...>`.
  // Each is optional, but `~` without `const` is an error.
  if (cursor.eat_punct('~')) {
    if (!cursor.eat_ident("const")) return cursor.fail_expected("`const`");
  } else {
    cursor.eat_ident("const");
  }
  cursor.eat_ident("async");
  cursor.eat_punct('?');
  if (cursor.peek_ident("for")) {
    cursor.next();
    if (!skip_bound_lifetimes(cursor)) return false;
  }
  const TokenTree* t = cursor.peek();
  bool path_start = cursor.peek_op("::") ||
                    (t && t->is_ident() && is_path_segment_ident(t->text));
  if (!path_start) return cursor.fail_expected("trait bound");
  // Reads the trait as a type path, so `Iterator<Item = T>` and `Fn(A) -> B` are covered with
  // their arguments.
  return skip_type_path(cursor);
}

// `for<'a> unsafe extern "C" fn(A, ...) -> R`.
bool parse_bare_fn(Cursor& cursor, Type& out) {
  std::size_t start = cursor.position();
  // Each word in front of `fn` is optional, but the order is fixed. The string after `extern` may
  // be missing as well.
  if (cursor.eat_ident("for") && !skip_bound_lifetimes(cursor)) return false;
  cursor.eat_ident("unsafe");
  if (cursor.eat_ident("extern") && cursor.peek_literal()) cursor.next();
  if (!cursor.eat_ident("fn")) return cursor.fail_expected("`fn`");
  if (!cursor.peek_group(Delimiter::Parenthesis)) {
    return cursor.fail_expected("`(`");
  }
  const TokenTree& group = cursor.next();
  Cursor inner = cursor.enter(group);
  while (!inner.at_end()) {
    // Attributes on a parameter are parsed only to get past them; the list is thrown away.
    NodeList<Attribute> attrs;
    if (!parse_outer_attributes(inner, attrs)) return false;
    const TokenTree* t = inner.peek();
    // A parameter may be named, as in `x: T` or `_: T`. The check against `::` keeps the `std` of
    // `std::Foo` from being taken for a name.
    if (t && t->is_ident() && inner.peek_punct(':', 1) &&
        !inner.peek_op("::", 1) && (t->text == "_" || !is_keyword(t->text))) {
      inner.next();
      inner.next();
    }
    if (inner.peek_op("...")) {
      inner.eat_op("...");
    } else {
      if (!skip_type(inner)) return false;
    }
    // After a comma the loop condition sees the end of the group, so `fn(A,)` passes, and so does
    // `fn()`.
    if (inner.at_end()) break;
    if (!inner.eat_punct(',')) return inner.fail_expected("`,`");
  }
  if (cursor.eat_op("->") && !skip_type_no_plus(cursor)) return false;
  out.kind = TypeKind::BareFn;
  // The whole pointer type, from `for` or `fn` to the result, is kept as tokens; its parameters
  // have no nodes.
  out.tokens = cursor.range(start, cursor.position());
  return true;
}

// True when a `for<...>` binder at the cursor is followed by a function
// pointer rather than a bound.
bool binder_precedes_fn(const Cursor& cursor) {
  // Offset 0 is the `for` itself. For `for<'a> fn(&'a T)` the scan stops at the `>`, and the token
  // behind it decides. If the input ends first, the last peeks find nothing and the answer is
  // false.
  std::size_t i = 1;
  if (!cursor.peek_punct('<', i)) return false;
  while (cursor.peek(i) && !cursor.peek_punct('>', i)) ++i;
  ++i;
  return cursor.peek_ident("fn", i) || cursor.peek_ident("unsafe", i) ||
         cursor.peek_ident("extern", i);
}

// Shared by `impl`, `dyn`, `for<...>` and `?` types. The caller passes `start` from before the
// keyword it may have taken, so that `tokens` holds `dyn A + B` complete.
bool parse_bounds_type(Cursor& cursor, Type& out, TypeKind kind,
                       std::size_t start, bool allow_plus) {
  if (!skip_type_bounds(cursor, allow_plus)) return false;
  out.kind = kind;
  out.tokens = cursor.range(start, cursor.position());
  return true;
}

// The rest of a bound list after a first bound that was parsed as a type.
bool finish_trait_object(Cursor& cursor, Type& out, std::size_t start) {
  while (cursor.eat_punct('+')) {
    // A trailing `+`, as in `A + >`, ends the list without an error; the `+` stays part of the
    // stored tokens.
    if (!peek_bound_start(cursor)) break;
    if (!parse_bound(cursor)) return false;
  }
  // Clears what the first bound left behind, its path or delimiter, since a trait object is
  // described by its tokens alone.
  out = Type();
  out.kind = TypeKind::TraitObject;
  out.tokens = cursor.range(start, cursor.position());
  return true;
}

bool parse_group_type(Cursor& cursor, Type& out, bool allow_plus) {
  std::size_t start = cursor.position();
  const TokenTree& group = cursor.next();
  out.delim = TokenRef::to(group);
  if (group.delimiter == Delimiter::Brace) {
    // Goes back to the brace, so that the error is raised with the cursor at the group and not
    // behind it.
    cursor.reset(start);
    return cursor.fail_expected("type");
  }
  Cursor inner = cursor.enter(group);
  if (group.delimiter == Delimiter::Parenthesis) {
    // Holds for `()` and for lists with a comma. If a single type fills the group, the kind is
    // changed to Paren below.
    out.kind = TypeKind::Tuple;
    if (inner.at_end()) return true;
  }
  // Every other group starts with a type: parsed here once for all of them.
  Type first;
  if (!parse_type(inner, first)) return false;
  switch (group.delimiter) {
    case Delimiter::Bracket: {
      out.elems = single_node(first);
      if (inner.at_end()) {
        out.kind = TypeKind::Slice;
        return true;
      }
      if (!inner.peek_punct(';')) return inner.fail_expected("`;`");
      // `tokens` of an array is just the `;`. The element and the length have fields of their own,
      // and printing puts the three together.
      out.tokens = inner.take();
      if (!parse_expr(inner, out.len)) return false;
      if (!inner.at_end()) return inner.fail(MessageId::UnexpectedToken);
      out.kind = TypeKind::Array;
      return true;
    }
    case Delimiter::Parenthesis: {
      if (inner.at_end()) {
        out.elems = single_node(first);
        out.kind = TypeKind::Paren;
        // `(A) + B` turns into a trait object whose tokens start at the parenthesis. After `&` the
        // `+` is not allowed and stays for the caller.
        if (allow_plus && cursor.peek_punct('+')) {
          return finish_trait_object(cursor, out, start);
        }
        return true;
      }
      NodeVector<Type> elems;
      NodeVector<TokenTree> commas;
      elems.reserve(4);
      commas.reserve(4);
      elems.push_back(first);
      // Each round starts behind an element. `(A,)` ends with one element and one comma, `(A, B)`
      // with two and one, `(A, B,)` with two of each.
      for (;;) {
        if (!inner.peek_punct(',')) return inner.fail_expected("`,`");
        commas.push_back(inner.next());
        if (inner.at_end()) break;
        Type elem;
        if (!parse_type(inner, elem)) return false;
        elems.push_back(elem);
        if (inner.at_end()) break;
      }
      out.elems = keep_nodes(move(elems));
      out.commas = keep_nodes(move(commas));
      return true;
    }
    case Delimiter::None:
    case Delimiter::Brace:
      break;
  }
  // Only an invisible group gets here; it has to hold exactly one type.
  if (!inner.at_end()) return inner.fail(MessageId::UnexpectedToken);
  out.kind = TypeKind::Group;
  out.elems = single_node(first);
  return true;
}

// `<Q as Trait>::Name` or `<Q>::Name`, at `<`.
bool parse_qself_path(Cursor& cursor, Type& out) {
  QSelf qself;
  qself.lt = TokenRef::to(cursor.next());
  Type self_type;
  if (!parse_type(cursor, self_type)) return false;
  qself.ty = keep_node(self_type);
  if (cursor.peek_ident("as")) {
    qself.as_kw = TokenRef::to(cursor.next());
    Path trait_path;
    // A forwarded trait path arrives in an invisible group. The group is remembered in
    // `trait_group` so that printing can put it back around the path.
    if (cursor.peek_group(Delimiter::None)) {
      const TokenTree& group = cursor.next();
      qself.trait_group = TokenRef::to(group);
      Cursor inner = cursor.enter(group);
      if (!parse_path(inner, trait_path, PathStyle::Type)) return false;
      if (!inner.at_end()) return inner.fail(MessageId::UnexpectedToken);
    } else if (!parse_path(cursor, trait_path, PathStyle::Type)) {
      return false;
    }
    qself.trait_path = move(trait_path);
  }
  if (!cursor.peek_punct('>')) return cursor.fail_expected("`>`");
  qself.gt = TokenRef::to(cursor.next());
  if (!cursor.peek_op("::")) return cursor.fail_expected("`::`");
  // The `::` behind `>` is stored as the path's leading colon. A path with a qself is therefore
  // not a global path, although `leading_colon` is set.
  eat_pair(cursor, "::", out.path.leading_colon);
  if (!parse_path_segments(cursor, out.path, PathStyle::Type)) return false;
  out.kind = TypeKind::Path;
  out.qself = keep_node(qself);
  return true;
}

bool parse_path_type(Cursor& cursor, Type& out, bool allow_plus) {
  std::size_t start = cursor.position();
  if (!parse_path(cursor, out.path, PathStyle::Type)) return false;
  out.kind = TypeKind::Path;
  if (cursor.peek_punct('!')) {
    // Only a path without any arguments can name a macro. With arguments the `!` is not taken and
    // the path stands as the type.
    bool plain = true;
    for (const PathSegment& segment : out.path.segments) {
      plain = plain && segment.args.kind == PathArguments::Kind::None;
    }
    if (plain) {
      cursor.next();
      const TokenTree* body = cursor.peek();
      // An invisible group does not count as the body of a macro call; one with visible delimiters
      // is needed.
      if (!body || !body->is_group() || body->delimiter == Delimiter::None) {
        return cursor.fail_expected("`(`, `[` or `{`");
      }
      cursor.next();
      // Drops the parsed path: the call is kept as raw tokens from its first segment to its body.
      out = Type();
      out.kind = TypeKind::Macro;
      out.tokens = cursor.range(start, cursor.position());
      return true;
    }
  }
  // A `+` shows that the path was the first bound of a trait object written without `dyn`, as in
  // `A + B`.
  if (allow_plus && cursor.peek_punct('+')) {
    return finish_trait_object(cursor, out, start);
  }
  return true;
}

bool parse_type_parts(Cursor& cursor, Type& out, bool allow_plus);

// Every type, nested ones included, is parsed through here, so this is where depth is counted and
// `source` is set. `source` covers exactly the tokens used and is set only on success.
// `allow_plus` says whether a `+` may extend the type into a bound list.
bool parse_type_inner(Cursor& cursor, Type& out, bool allow_plus) {
  DepthGuard guard(cursor);
  if (!guard.ok()) return false;
  std::size_t start = cursor.position();
  if (!parse_type_parts(cursor, out, allow_plus)) return false;
  out.source = cursor.range(start, cursor.position());
  return true;
}

// Picks the kind of type by its first token. A kind that starts with a keyword or a sign is
// recognised without backtracking; all other names go to parse_path_type.
bool parse_type_parts(Cursor& cursor, Type& out, bool allow_plus) {
  const TokenTree* t = cursor.peek();
  if (!t) return cursor.fail_expected("type");
  std::size_t start = cursor.position();
  switch (t->kind) {
    case TokenKind::Group:
      return parse_group_type(cursor, out, allow_plus);
    case TokenKind::Literal:
      return cursor.fail_expected("type");
    case TokenKind::Punct:
      break;
    case TokenKind::Ident: {
      StringView word = t->text;
      if (word == "_") {
        out.kind = TypeKind::Infer;
        out.tokens = cursor.take();
        return true;
      }
      // The words that start other kinds of type are keywords; a plain
      // identifier skips the comparisons.
      bool keyword = is_keyword(word);
      // `for` begins two kinds of type, so the words behind its binder are looked at first:
      // `for<'a> fn(&'a T)` is a function pointer, `for<'a> Fn(&'a T)` a trait object.
      if (keyword && (word == "fn" || word == "unsafe" || word == "extern" ||
                      (word == "for" && binder_precedes_fn(cursor)))) {
        return parse_bare_fn(cursor, out);
      }
      if (keyword && word == "for") {
        // `for` is not taken here, unlike `dyn` and `impl` below, because parse_bound reads the
        // binder itself.
        return parse_bounds_type(cursor, out, TypeKind::TraitObject, start,
                                 allow_plus);
      }
      if (keyword && (word == "impl" || word == "dyn")) {
        cursor.next();
        return parse_bounds_type(
            cursor, out,
            word == "impl" ? TypeKind::ImplTrait : TypeKind::TraitObject, start,
            allow_plus);
      }
      if (!keyword || is_path_segment_ident(word)) {
        return parse_path_type(cursor, out, allow_plus);
      }
      return cursor.fail_expected("type");
    }
  }
  switch (t->punct_char()) {
    case '_':
      out.kind = TypeKind::Infer;
      out.tokens = cursor.take();
      return true;
    case '!':
      out.kind = TypeKind::Never;
      out.tokens = cursor.take();
      return true;
    case '&':
    case '*': {
      bool reference = t->punct_char() == '&';
      out.kind = reference ? TypeKind::Reference : TypeKind::Ptr;
      cursor.next();
      if (reference) {
        cursor.eat_lifetime();
        if (cursor.peek_ident("mut")) cursor.next();
      } else {
        if (!cursor.peek_ident("const") && !cursor.peek_ident("mut")) {
          return cursor.fail_expected("`const` or `mut`");
        }
        cursor.next();
      }
      // Covers only the prefix, such as `&'a mut` or `*const`; the target type goes into `elems`.
      // reference_lifetime searches these tokens.
      out.tokens = cursor.range(start, cursor.position());
      Type elem;
      // Without `+`, since `&A + B` must not become a reference to `A + B`; the `+` is left in the
      // input.
      if (!parse_type_inner(cursor, elem, false)) return false;
      out.elems = single_node(elem);
      return true;
    }
    case '<':
      return parse_qself_path(cursor, out);
    case ':':
      if (cursor.peek_op("::")) return parse_path_type(cursor, out, allow_plus);
      break;
    case '?':
      return parse_bounds_type(cursor, out, TypeKind::TraitObject, start,
                               allow_plus);
    default:
      break;
  }
  return cursor.fail_expected("type");
}

// Turns the result of a parse into one for the whole input: tokens left over are an error too.
// `error` may be null, and is written only on failure.
bool parsed_whole(Cursor& cursor, bool parsed, DiagnosticMessage* error) {
  bool ok =
      parsed && (cursor.at_end() || cursor.fail(MessageId::UnexpectedToken));
  if (!ok && error) *error = cursor.context().error;
  return ok;
}

bool parse_path_from_tokens(TokenSlice tokens, Path& out,
                            DiagnosticMessage* error, SpanId end_span,
                            PathStyle style) {
  // A fresh context, so depth and errors of any parse in progress play no part here.
  ParseContext context;
  Cursor cursor(tokens, context, end_span);
  return parsed_whole(cursor, parse_path(cursor, out, style), error);
}

void append_tokens(TokenStream& out, TokenSlice tokens) {
  out.insert(out.end(), tokens.begin(), tokens.end());
}

void push_token(TokenStream& out, const TokenTree& token) {
  out.push_back(token);
}

// Uses the comma written in the source where there is one, which keeps its span, and makes a new
// one only if the syntax needs it. A trailing comma is thus printed only if it was stored or
// `needed` asks for it.
void append_list_comma(TokenStream& out, NodeList<TokenTree> commas,
                       std::size_t i, bool needed) {
  if (i < commas.size()) {
    out.push_back(commas[i]);
  } else if (needed) {
    append_punct(out, ",");
  }
}

void path_node_to_tokens(const Path& path, TokenStream& out);
void type_node_to_tokens(const Type& type, TokenStream& out);

void path_arguments_to_tokens(const PathArguments& args, TokenStream& out) {
  switch (args.kind) {
    case PathArguments::Kind::None:
      return;
    case PathArguments::Kind::AngleBracketed:
      args.colon2.append_to(out);
      push_token(out, *args.lt);
      for (std::size_t i = 0; i < args.args.size(); ++i) {
        // Comma `i - 1` stands before argument `i`. For `<A, B,>` the loop prints the first comma,
        // and the check behind it prints the second, as there are then as many commas as
        // arguments.
        if (i > 0) append_list_comma(out, args.commas, i - 1, true);
        const GenericArgument& arg = args.args[i];
        if (arg.kind == GenericArgument::Kind::Type && arg.ty) {
          type_node_to_tokens(*arg.ty, out);
        } else {
          // Lifetimes, constants, bindings and constraints have no type node and are printed as
          // they were written.
          append_tokens(out, arg.tokens);
        }
      }
      if (!args.args.empty() && args.commas.size() >= args.args.size()) {
        push_token(out, args.commas[args.args.size() - 1]);
      }
      push_token(out, *args.gt);
      return;
    case PathArguments::Kind::Parenthesized: {
      const ParenthesizedArguments& paren = *args.parenthesized;
      append_group(out, *paren.group, [&] {
        for (std::size_t i = 0; i < paren.inputs.size(); ++i) {
          type_node_to_tokens(paren.inputs[i], out);
          append_list_comma(out, paren.input_commas, i,
                            i + 1 < paren.inputs.size());
        }
      });
      if (paren.output) {
        paren.arrow.append_to(out);
        type_node_to_tokens(*paren.output, out);
      }
      return;
    }
  }
}

void path_node_to_tokens(const Path& path, TokenStream& out) {
  path.leading_colon.append_to(out);
  for (std::size_t i = 0; i < path.segments.size(); ++i) {
    if (i > 0) {
      // Segments joined by hand have no stored separator and get a new `::`.
      if (!path.segments[i].separator.empty()) {
        path.segments[i].separator.append_to(out);
      } else {
        append_punct(out, "::");
      }
    }
    push_token(out, *path.segments[i].ident);
    path_arguments_to_tokens(path.segments[i].args, out);
  }
}

void type_node_to_tokens(const Type& type, TokenStream& out) {
  // A parsed type is printed from its own tokens without visiting its parts. Whoever changes a
  // part must clear `source`, on the outer types as well, or the old tokens are printed.
  if (!type.source.empty()) {
    append_tokens(out, type.source);
    return;
  }
  switch (type.kind) {
    case TypeKind::Array:
      append_group(out, *type.delim, [&] {
        if (!type.elems.empty()) type_node_to_tokens(type.elems[0], out);
        // An array built by hand may lack the stored `;`, so one is made.
        if (type.tokens.empty()) {
          append_punct(out, ";");
        } else {
          append_tokens(out, type.tokens);
        }
        append_tokens(out, type.len.tokens);
      });
      return;
    case TypeKind::Slice:
    case TypeKind::Paren:
    case TypeKind::Group:
      append_group(out, *type.delim, [&] {
        if (!type.elems.empty()) type_node_to_tokens(type.elems[0], out);
      });
      return;
    case TypeKind::Tuple:
      append_group(out, *type.delim, [&] {
        for (std::size_t i = 0; i < type.elems.size(); ++i) {
          type_node_to_tokens(type.elems[i], out);
          // A single element always gets its comma, since `(T)` would be a type in parentheses and
          // not a tuple.
          append_list_comma(
              out, type.commas, i,
              i + 1 < type.elems.size() || type.elems.size() == 1);
        }
      });
      return;
    case TypeKind::Reference:
    case TypeKind::Ptr:
      append_tokens(out, type.tokens);
      if (!type.elems.empty()) type_node_to_tokens(type.elems[0], out);
      return;
    case TypeKind::Path:
      if (type.qself) {
        const QSelf& qself = *type.qself;
        push_token(out, *qself.lt);
        type_node_to_tokens(*qself.ty, out);
        if (qself.as_kw) {
          push_token(out, *qself.as_kw);
          if (qself.trait_path && qself.trait_group) {
            append_group(out, *qself.trait_group,
                         [&] { path_node_to_tokens(*qself.trait_path, out); });
          } else if (qself.trait_path) {
            path_node_to_tokens(*qself.trait_path, out);
          }
        }
        push_token(out, *qself.gt);
      }
      // With a qself, the `::` behind `>` comes from the path's leading colon, so it is not
      // printed separately.
      path_node_to_tokens(type.path, out);
      return;
    case TypeKind::Infer:
    case TypeKind::Never:
    case TypeKind::BareFn:
    case TypeKind::ImplTrait:
    case TypeKind::TraitObject:
    case TypeKind::Macro:
    case TypeKind::Verbatim:
      append_tokens(out, type.tokens);
      return;
  }
}

}  // namespace syntax_detail

bool parse_type_path(Cursor& cursor, Path& out) {
  return syntax_detail::parse_path(cursor, out, syntax_detail::PathStyle::Type);
}

bool parse_expr_path(Cursor& cursor, Path& out) {
  return syntax_detail::parse_path(cursor, out, syntax_detail::PathStyle::Expr);
}

bool parse_mod_style_path(Cursor& cursor, Path& out) {
  return syntax_detail::parse_path(cursor, out, syntax_detail::PathStyle::Mod);
}

// Reads one type and leaves the rest to the caller. A `+` is taken as part of it, so `A + B`
// becomes one trait object.
bool parse_type(Cursor& cursor, Type& out) {
  return syntax_detail::parse_type_inner(cursor, out, true);
}

// For places where a `+` belongs to what surrounds the type: from `A + B` only `A` is read.
bool parse_type_no_plus(Cursor& cursor, Type& out) {
  return syntax_detail::parse_type_inner(cursor, out, false);
}

namespace syntax_detail {

// The skip functions run the full parser and drop the node, so they accept exactly what the parser
// accepts and report the same errors.
bool skip_type(Cursor& cursor) {
  Type discarded;
  return parse_type_inner(cursor, discarded, true);
}

bool skip_type_no_plus(Cursor& cursor) {
  Type discarded;
  return parse_type_inner(cursor, discarded, false);
}

bool skip_type_path(Cursor& cursor) {
  Path discarded;
  return parse_path(cursor, discarded, PathStyle::Type);
}

bool skip_expr_path(Cursor& cursor) {
  Path discarded;
  return parse_path(cursor, discarded, PathStyle::Expr);
}

}  // namespace syntax_detail

// `tokens` must hold one type and nothing else. `end_span` is handed to the cursor along with
// them.
bool parse_type_from(TokenSlice tokens, Type& out, DiagnosticMessage* error,
                     SpanId end_span) {
  ParseContext context;
  Cursor cursor(tokens, context, end_span);
  return syntax_detail::parsed_whole(cursor, parse_type(cursor, out), error);
}

bool parse_path_from(TokenSlice tokens, Path& out, DiagnosticMessage* error,
                     SpanId end_span) {
  return syntax_detail::parse_path_from_tokens(tokens, out, error, end_span,
                                               syntax_detail::PathStyle::Type);
}

bool skip_type_bounds(Cursor& cursor, bool allow_plus) {
  // Bounds can nest in parentheses without a type in between, as in `((A))`, where parse_bound and
  // this function call each other. Without a guard of its own that recursion would not be counted.
  DepthGuard guard(cursor);
  if (!guard.ok()) return false;
  if (!syntax_detail::parse_bound(cursor)) return false;
  // Without `allow_plus` exactly one bound is read, so `&dyn A + B` stops before the `+`. With it,
  // a trailing `+` is accepted.
  while (allow_plus && cursor.peek_punct('+')) {
    cursor.next();
    if (!syntax_detail::peek_bound_start(cursor)) break;
    if (!syntax_detail::parse_bound(cursor)) return false;
  }
  return true;
}

void path_to_tokens(const Path& path, TokenStream& out) {
  syntax_detail::path_node_to_tokens(path, out);
}

void type_to_tokens(const Type& type, TokenStream& out) {
  syntax_detail::type_node_to_tokens(type, out);
}

TokenStream type_tokens(const Type& type) {
  TokenStream out;
  type_to_tokens(type, out);
  return out;
}

TokenStream path_tokens(const Path& path) {
  TokenStream out;
  path_to_tokens(path, out);
  return out;
}

// Compares the printed tokens and resolves no names: `Vec<T>` and `std::vec::Vec<T>` are
// different, and so are `T` and `(T)`.
bool types_equal(const Type& a, const Type& b) {
  return tokens_equal(type_tokens(a), type_tokens(b));
}

// A TokenRef only points at its token. One built on the spot is first copied into arena storage,
// so that the reference does not hang on the caller's local.
TokenRef TokenRef::stored(const TokenTree& built) {
  return to(*::new (ArenaAllocator<TokenTree>().allocate(1)) TokenTree(built));
}

void TokenPair::assign(const TokenTree& first, const TokenTree& second) {
  // Two tokens next to each other in memory, the usual case for tokens from one slice, are
  // referred to in place. That storage must then outlive the pair.
  if (&second == &first + 1) {
    first_ = &first;
    return;
  }
  // Otherwise both are copied side by side, because the pair keeps just one pointer and finds the
  // second token right behind the first.
  TokenTree* both = ArenaAllocator<TokenTree>().allocate(2);
  ::new (both) TokenTree(first);
  ::new (both + 1) TokenTree(second);
  first_ = both;
}

// True only for the bare name: for `a`, the paths `::a`, `a<T>` and `a::b` all give false.
bool Path::is_ident(StringView name) const {
  return leading_colon.empty() && segments.size() == 1 &&
         segments[0].args.kind == PathArguments::Kind::None &&
         segments[0].ident->text == name;
}

Text Path::to_name() const {
  // One segment (most keys) is its identifier's own text.
  if (segments.size() == 1) return segments[0].ident->text;
  // Only the names are joined: a leading `::` and all arguments are left out, so `::a::b<T>` gives
  // `a::b`.
  TextBuilder name;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    if (i > 0) name += "::";
    name += segments[i].ident->text;
  }
  return name.finish();
}

StringView Type::reference_lifetime() const {
  // A lifetime is two tokens, `'` and its name, and the name is returned without the quote.
  // Stopping one short of the end keeps `i + 1` in range, also when there are no tokens.
  for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
    if (tokens[i].is_punct('\'')) return tokens[i + 1].text;
  }
  // A forwarded `$l:lifetime`: invisible groups around the two tokens.
  for (const TokenTree& t : tokens) {
    const TokenTree* group = &t;
    // Groups around a single child are unwrapped until the one that holds the pair is reached.
    while (group->is_group(Delimiter::None) && group->children.size() == 1) {
      group = &group->children[0];
    }
    if (group->is_group(Delimiter::None) && group->children.size() == 2 &&
        group->children[0].is_punct('\'')) {
      return group->children[1].text;
    }
  }
  // Empty when the type has no lifetime, as with `&T`.
  return {};
}

}  // namespace quillon
