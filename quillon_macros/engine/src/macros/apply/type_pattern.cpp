// Matching field types against the type patterns of `apply` rules. Purely
// syntactic: nothing is resolved, `_` stands for any type and, as an array
// length, for any length.

#include "macros/apply/apply.hpp"
#include "syntax/parse.hpp"
#include "tokens/printer.hpp"

namespace quillon {
namespace {

// Needs at least one element, since `front()` on an empty list is undefined; the `Group` branches
// check `has_inner` first.
const Type& inner(const Type& type) { return type.elems.front(); }

bool has_inner(const Type& type) { return !type.elems.empty(); }

// Equal when both are absent or both agree. The types are compared as they stand, not matched as
// patterns.
bool qselfs_equal(NodeRef<QSelf> a, NodeRef<QSelf> b) {
  if (!a || !b) return !a && !b;
  if (!types_equal(*a->ty, *b->ty)) return false;
  // Once presence agrees, testing `a` alone is enough before reading both trait paths below.
  if (a->trait_path.has_value() != b->trait_path.has_value()) return false;
  return !a->trait_path ||
         tokens_equal(path_tokens(*a->trait_path), path_tokens(*b->trait_path));
}

// Wraps the segment in a path of its own so that `path_tokens` can print it together with its
// arguments.
TokenStream segment_tokens(const PathSegment& segment) {
  Path path;
  path.segments = NodeList<PathSegment>(&segment, 1);
  return path_tokens(path);
}

TokenStream argument_tokens(const GenericArgument& argument) {
  if (argument.kind == GenericArgument::Kind::Type && argument.ty) {
    return type_tokens(*argument.ty);
  }
  return argument.tokens.stream();
}

// Two type arguments are matched recursively, so `Option<_>` matches `Option<u8>`. Other pairs,
// such as lifetimes, must have equal tokens.
bool arguments_match(const GenericArgument& pattern,
                     const GenericArgument& argument) {
  if (pattern.kind == GenericArgument::Kind::Type && pattern.ty &&
      argument.kind == GenericArgument::Kind::Type && argument.ty) {
    return ty_pattern_matches_ty(*pattern.ty, *argument.ty);
  }
  return tokens_equal(argument_tokens(pattern), argument_tokens(argument));
}

bool segment_matches(const PathSegment& pattern, const PathSegment& segment) {
  if (pattern.ident->text != segment.ident->text) return false;
  const PathArguments& p = pattern.args;
  const PathArguments& s = segment.args;
  // A pattern without arguments accepts whatever the type has: `Option` matches `Option<u8>`, but
  // not the other way round.
  if (p.kind == PathArguments::Kind::None) return true;
  if (p.kind == PathArguments::Kind::AngleBracketed &&
      s.kind == PathArguments::Kind::AngleBracketed) {
    // `Result<_>` does not match `Result<u8, E>`: one argument against two.
    if (p.args.size() != s.args.size()) return false;
    for (std::size_t i = 0; i < p.args.size(); ++i) {
      if (!arguments_match(p.args[i], s.args[i])) return false;
    }
    return true;
  }
  return tokens_equal(segment_tokens(pattern), segment_tokens(segment));
}

bool length_is_placeholder(const Expr& length) {
  return print_tokens(length.tokens) == "_";
}

}  // namespace

// Paths are not resolved, so `Option` does not match `std::option::Option<u8>`: one segment
// against three.
bool path_pattern_matches_path(const Path& pattern, const Path& path) {
  if (pattern.has_leading_colon() != path.has_leading_colon()) return false;
  if (pattern.segments.size() != path.segments.size()) return false;
  for (std::size_t i = 0; i < pattern.segments.size(); ++i) {
    if (!segment_matches(pattern.segments[i], path.segments[i])) return false;
  }
  return true;
}

// Recurses through both types in step. `Group` wrappers are peeled off either side first, so they
// never affect the comparison of kinds.
bool ty_pattern_matches_ty(const Type& pattern, const Type& type) {
  if (pattern.kind == TypeKind::Group && has_inner(pattern)) {
    return ty_pattern_matches_ty(inner(pattern), type);
  }
  if (type.kind == TypeKind::Group && has_inner(type)) {
    return ty_pattern_matches_ty(pattern, inner(type));
  }
  if (pattern.kind == TypeKind::Array && type.kind == TypeKind::Array) {
    // `[_; 4]` matches `[u8; 4]` but not `[u8; 8]`; `[u8; _]` matches both.
    return ty_pattern_matches_ty(inner(pattern), inner(type)) &&
           (tokens_equal(pattern.len.tokens, type.len.tokens) ||
            length_is_placeholder(pattern.len));
  }
  if (pattern.kind == TypeKind::BareFn && type.kind == TypeKind::BareFn) {
    return types_equal(pattern, type);
  }
  if (pattern.kind == TypeKind::ImplTrait && type.kind == TypeKind::ImplTrait) {
    return types_equal(pattern, type);
  }
  switch (pattern.kind) {
    case TypeKind::Infer:
      return true;
    case TypeKind::Macro:
      return type.kind == TypeKind::Macro && types_equal(pattern, type);
    case TypeKind::Never:
      return type.kind == TypeKind::Never;
    // Unlike `Group`, written parentheses count: `(u8)` does not match a plain `u8`.
    case TypeKind::Paren:
      return type.kind == TypeKind::Paren &&
             ty_pattern_matches_ty(inner(pattern), inner(type));
    case TypeKind::Path:
      return type.kind == TypeKind::Path &&
             qselfs_equal(pattern.qself, type.qself) &&
             path_pattern_matches_path(pattern.path, type.path);
    case TypeKind::Ptr:
      // The second token is the `const` or `mut` after the `*`; the size checks keep the index in
      // range.
      return type.kind == TypeKind::Ptr && pattern.tokens.size() >= 2 &&
             type.tokens.size() >= 2 &&
             pattern.tokens[1].text == type.tokens[1].text &&
             ty_pattern_matches_ty(inner(pattern), inner(type));
    case TypeKind::Reference:
      if (type.kind != TypeKind::Reference) return false;
      // A lifetime is compared only if the pattern names one: `&str` matches `&'static str`, while
      // `&'a str` needs `'a`.
      if (!pattern.reference_lifetime().empty() &&
          pattern.reference_lifetime() != type.reference_lifetime()) {
        return false;
      }
      return ty_pattern_matches_ty(inner(pattern), inner(type));
    case TypeKind::Slice:
      return type.kind == TypeKind::Slice &&
             ty_pattern_matches_ty(inner(pattern), inner(type));
    case TypeKind::TraitObject:
      return type.kind == TypeKind::TraitObject && types_equal(pattern, type);
    // Tuples must have the same length, so `()` matches only `()`.
    case TypeKind::Tuple:
      if (type.kind != TypeKind::Tuple ||
          pattern.elems.size() != type.elems.size()) {
        return false;
      }
      for (std::size_t i = 0; i < pattern.elems.size(); ++i) {
        if (!ty_pattern_matches_ty(pattern.elems[i], type.elems[i])) {
          return false;
        }
      }
      return true;
    // Also reached by array, bare function and `impl Trait` patterns when the type is of another
    // kind.
    default:
      return false;
  }
}

}  // namespace quillon
