#include "syntax/type_ops.hpp"

#include <utility>

namespace quillon {
namespace {

// Parsed types never nest deeper than the parser's limit; the depth bound
// keeps a hand-built type from recursing without end all the same.
void replace_infer_in_place(Type& type, const Type& replacement, int depth);

void replace_infer_in_last_segment(Path& path, const Type& replacement,
                                   int depth) {
  if (path.segments.empty()) return;
  PathArguments& args = path.segments.back().args;
  switch (args.kind) {
    case PathArguments::Kind::None:
      return;
    case PathArguments::Kind::AngleBracketed:
      for (GenericArgument& arg : args.args) {
        if (arg.kind == GenericArgument::Kind::Type && arg.ty) {
          replace_infer_in_place(**arg.ty, replacement, depth + 1);
        }
      }
      return;
    case PathArguments::Kind::Parenthesized:
      for (Type& input : args.parenthesized->inputs) {
        replace_infer_in_place(input, replacement, depth + 1);
      }
      if (args.parenthesized->output)
        replace_infer_in_place(**args.parenthesized->output, replacement,
                               depth + 1);
      return;
  }
}

void replace_infer_in_place(Type& type, const Type& replacement, int depth) {
  if (depth > kMaxNesting) return;
  switch (type.kind) {
    case TypeKind::Infer:
      type = replacement;
      return;
    case TypeKind::Array:
    case TypeKind::Slice:
    case TypeKind::Reference:
    case TypeKind::Ptr:
    case TypeKind::Paren:
    case TypeKind::Group:
    case TypeKind::Tuple:
      // One inner type for all but tuples; the array length, lifetimes,
      // `mut`/`const`, delimiters and commas live outside `elems`.
      for (Type& elem : type.elems)
        replace_infer_in_place(elem, replacement, depth + 1);
      return;
    case TypeKind::Path:
      replace_infer_in_last_segment(type.path, replacement, depth);
      return;
    case TypeKind::Never:
    case TypeKind::BareFn:
    case TypeKind::ImplTrait:
    case TypeKind::TraitObject:
    case TypeKind::Macro:
    case TypeKind::Verbatim:
      return;
  }
}

bool type_mentions(const Type& type, const TokenTree& name, int depth);

bool path_mentions_type(const Path& path, const TokenTree& name, int depth) {
  if (path.segments.empty()) return false;
  const PathSegment& last = path.segments.back();
  if (last.ident.text == name.text) return true;
  const PathArguments& args = last.args;
  switch (args.kind) {
    case PathArguments::Kind::None:
      return false;
    case PathArguments::Kind::AngleBracketed:
      for (const GenericArgument& arg : args.args) {
        if (arg.kind == GenericArgument::Kind::Type && arg.ty &&
            type_mentions(**arg.ty, name, depth + 1)) {
          return true;
        }
      }
      return false;
    case PathArguments::Kind::Parenthesized:
      for (const Type& input : args.parenthesized->inputs) {
        if (type_mentions(input, name, depth + 1)) return true;
      }
      return args.parenthesized->output &&
             type_mentions(**args.parenthesized->output, name, depth + 1);
  }
  return false;
}

bool type_mentions(const Type& type, const TokenTree& name, int depth) {
  if (depth > kMaxNesting) return false;
  switch (type.kind) {
    case TypeKind::Path:
      return path_mentions_type(type.path, name, depth);
    case TypeKind::Array:
    case TypeKind::Slice:
    case TypeKind::Reference:
    case TypeKind::Ptr:
    case TypeKind::Paren:
    case TypeKind::Group:
    case TypeKind::Tuple:
      for (const Type& elem : type.elems) {
        if (type_mentions(elem, name, depth + 1)) return true;
      }
      return false;
    case TypeKind::Infer:
    case TypeKind::Never:
    case TypeKind::BareFn:
    case TypeKind::ImplTrait:
    case TypeKind::TraitObject:
    case TypeKind::Macro:
    case TypeKind::Verbatim:
      return false;
  }
  return false;
}

}  // namespace

Type replace_infer_type_with_type(Type type, const Type& replacement) {
  replace_infer_in_place(type, replacement, 0);
  return type;
}

void replace_infer_type_in_place(Type& type, const Type& replacement) {
  replace_infer_in_place(type, replacement, 0);
}

bool has_type_embedded(const Type& type, const TokenTree& name) {
  return type_mentions(type, name, 0);
}

}  // namespace quillon
