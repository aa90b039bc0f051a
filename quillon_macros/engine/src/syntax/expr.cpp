// Rust expression parser (minimal first version: classifies a few trivial
// shapes and keeps everything else verbatim).
#include "syntax/ast.hpp"
#include "syntax/cursor.hpp"
#include "syntax/parse.hpp"

namespace quillon {

namespace {

bool at_expr_end(const Cursor& cursor) {
  if (cursor.at_end()) return true;
  if (cursor.peek_punct(',') || cursor.peek_punct(';')) return true;
  return cursor.peek_op("=>");
}

bool parse_expr_impl(Cursor& cursor, Expr& out) {
  std::size_t start = cursor.position();
  if (at_expr_end(cursor)) {
    return cursor.at_end()
               ? cursor.fail("unexpected end of input, expected expression")
               : cursor.fail("expected expression");
  }
  while (!at_expr_end(cursor)) cursor.next();
  std::size_t end = cursor.position();
  out.tokens = cursor.copy_range(start, end);
  out.kind = ExprKind::Verbatim;
  if (end - start == 1) {
    const TokenTree& t = out.tokens[0];
    if (t.is_literal() || t.is_ident("true") || t.is_ident("false")) {
      out.kind = ExprKind::Lit;
    } else if (t.is_ident()) {
      out.kind = ExprKind::Path;
    }
  }
  return true;
}

}  // namespace

bool parse_expr(Cursor& cursor, Expr& out) {
  return parse_expr_impl(cursor, out);
}

bool parse_expr_no_struct(Cursor& cursor, Expr& out) {
  return parse_expr_impl(cursor, out);
}

std::string_view expr_kind_word(ExprKind kind) {
  switch (kind) {
    case ExprKind::Array:
      return "array";
    case ExprKind::Assign:
      return "assign";
    case ExprKind::Async:
      return "async";
    case ExprKind::Await:
      return "await";
    case ExprKind::Binary:
      return "binary";
    case ExprKind::Block:
      return "block";
    case ExprKind::Break:
      return "break";
    case ExprKind::Call:
      return "call";
    case ExprKind::Cast:
      return "cast";
    case ExprKind::Closure:
      return "closure";
    case ExprKind::Const:
      return "const";
    case ExprKind::Continue:
      return "continue";
    case ExprKind::Field:
      return "field";
    case ExprKind::ForLoop:
      return "for_loop";
    case ExprKind::Group:
      return "group";
    case ExprKind::If:
      return "if";
    case ExprKind::Index:
      return "index";
    case ExprKind::Infer:
      return "infer";
    case ExprKind::Let:
      return "let";
    case ExprKind::Lit:
      return "lit";
    case ExprKind::Loop:
      return "loop";
    case ExprKind::Macro:
      return "macro";
    case ExprKind::Match:
      return "match";
    case ExprKind::MethodCall:
      return "method_call";
    case ExprKind::Paren:
      return "paren";
    case ExprKind::Path:
      return "path";
    case ExprKind::Range:
      return "range";
    case ExprKind::Reference:
      return "reference";
    case ExprKind::Repeat:
      return "repeat";
    case ExprKind::Return:
      return "return";
    case ExprKind::Struct:
      return "struct";
    case ExprKind::Try:
      return "try";
    case ExprKind::TryBlock:
      return "try_block";
    case ExprKind::Tuple:
      return "tuple";
    case ExprKind::Unary:
      return "unary";
    case ExprKind::Unsafe:
      return "unsafe";
    case ExprKind::Verbatim:
      return "verbatim";
    case ExprKind::While:
      return "while";
    case ExprKind::Yield:
      return "yield";
  }
  return "verbatim";
}

}  // namespace quillon
