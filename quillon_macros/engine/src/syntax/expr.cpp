// Rust expression parser.
//
// A precedence-climbing parser over proc-macro tokens. The macros only need
// to know where an expression ends and what kind its outermost node is, so
// the parser keeps no tree: each step reports the kind of what it consumed
// and the caller copies the consumed tokens. Contents of groups that decide
// the kind (parentheses, brackets) and that hold expressions (call
// arguments, struct literal fields, match arms) are parsed too, so malformed
// input is reported; block and macro bodies are kept as written.
//
// Multi-character operators arrive as single-character puncts with joint
// spacing (`&&` is `&` joint `&`), and are recognised with `peek_op`.
#include "syntax/ast.hpp"
#include "syntax/cursor.hpp"
#include "syntax/parse.hpp"
#include "syntax/parse_support.hpp"

namespace quillon {

// The engine is also compiled as one translation unit, so file-local helpers
// live in a named namespace rather than an anonymous one.
namespace expr_detail {

// Binding strength of binary operators, loosest first.
enum Prec : int {
  kAssign = 1,  // = += -= ... (right associative)
  kRange,       // .. ..=
  kOr,          // ||
  kAnd,         // &&
  kCompare,     // == != < > <= >= (not associative)
  kBitOr,       // |
  kBitXor,      // ^
  kBitAnd,      // &
  kShift,       // << >>
  kSum,         // + -
  kProduct,     // * / %
  kCast,        // as
};

struct BinOp {
  enum class Shape : std::uint8_t { Plain, Assign, Compare, Range, Cast };
  Shape shape = Shape::Plain;
  int prec = 0;
  int width = 1;           // tokens the operator takes
  bool inclusive = false;  // Range: `..=`, which needs an end
};

bool fail_expected_expr(const Cursor& c) {
  return c.fail_expected("expression");
}

// The spellings of the binary operators, and the joint puncts that start
// with one of their characters but are no operator here (`=>`, `->`). For
// each first character the longer spellings come first: the first one
// written at the cursor is the operator.
struct BinOpSpelling {
  char text[4];
  BinOp::Shape shape;
  std::uint8_t prec;  // 0: not an operator
  bool inclusive;
};

constexpr BinOpSpelling kBinOpSpellings[] = {
    {"==", BinOp::Shape::Compare, kCompare, false},
    {"=>", BinOp::Shape::Plain, 0, false},
    {"=", BinOp::Shape::Assign, kAssign, false},
    {"<<=", BinOp::Shape::Assign, kAssign, false},
    {"<=", BinOp::Shape::Compare, kCompare, false},
    {"<<", BinOp::Shape::Plain, kShift, false},
    {"<", BinOp::Shape::Compare, kCompare, false},
    {">>=", BinOp::Shape::Assign, kAssign, false},
    {">=", BinOp::Shape::Compare, kCompare, false},
    {">>", BinOp::Shape::Plain, kShift, false},
    {">", BinOp::Shape::Compare, kCompare, false},
    {"!=", BinOp::Shape::Compare, kCompare, false},
    {"&&", BinOp::Shape::Plain, kAnd, false},
    {"&=", BinOp::Shape::Assign, kAssign, false},
    {"&", BinOp::Shape::Plain, kBitAnd, false},
    {"||", BinOp::Shape::Plain, kOr, false},
    {"|=", BinOp::Shape::Assign, kAssign, false},
    {"|", BinOp::Shape::Plain, kBitOr, false},
    {"^=", BinOp::Shape::Assign, kAssign, false},
    {"^", BinOp::Shape::Plain, kBitXor, false},
    {"->", BinOp::Shape::Plain, 0, false},
    {"-=", BinOp::Shape::Assign, kAssign, false},
    {"-", BinOp::Shape::Plain, kSum, false},
    {"+=", BinOp::Shape::Assign, kAssign, false},
    {"+", BinOp::Shape::Plain, kSum, false},
    {"*=", BinOp::Shape::Assign, kAssign, false},
    {"*", BinOp::Shape::Plain, kProduct, false},
    {"/=", BinOp::Shape::Assign, kAssign, false},
    {"/", BinOp::Shape::Plain, kProduct, false},
    {"%=", BinOp::Shape::Assign, kAssign, false},
    {"%", BinOp::Shape::Plain, kProduct, false},
    {"..=", BinOp::Shape::Range, kRange, true},
    {"...", BinOp::Shape::Range, kRange, true},
    {"..", BinOp::Shape::Range, kRange, false},
};

// The binary operator at the cursor, if any.
bool peek_binop(const Cursor& c, BinOp& op) {
  const TokenTree* t = c.peek();
  if (!t) return false;
  if (syntax_detail::is_ident_named(*t, "as")) {
    op = {BinOp::Shape::Cast, kCast, 1, false};
    return true;
  }
  if (!t->is_punct()) return false;
  char first = t->punct_char();
  for (const BinOpSpelling& spelling : kBinOpSpellings) {
    if (spelling.text[0] != first) continue;
    std::size_t width = StringView(spelling.text).size();
    // The first punct is the one at the cursor.
    if (width > 1 && !c.peek_op({spelling.text, width})) continue;
    if (spelling.prec == 0) return false;
    op = {spelling.shape, spelling.prec, static_cast<int>(width),
          spelling.inclusive};
    return true;
  }
  return false;
}

// Keywords that may start an expression, or be a path segment.
bool is_expr_keyword(StringView word) {
  static constexpr StringView kWords[] = {
      "async",  "break",  "const", "continue", "crate", "false",
      "for",    "if",     "let",   "loop",     "match", "move",
      "return", "self",   "Self",  "static",   "super", "true",
      "try",    "unsafe", "while", "yield",
  };
  for (StringView w : kWords) {
    if (w == word) return true;
  }
  return false;
}

// Whether the token at the cursor can start an expression; decides whether
// `return`, `break`, `yield` and `a..` have an operand.
bool can_begin_expr(const Cursor& c, bool allow_struct) {
  const TokenTree* t = c.peek();
  if (!t) return false;
  switch (t->kind) {
    case TokenKind::Literal:
      return true;
    case TokenKind::Group:
      return allow_struct || t->delimiter != Delimiter::Brace;
    case TokenKind::Ident:
      return !is_keyword(t->text) || is_expr_keyword(t->text);
    case TokenKind::Punct:
      switch (t->punct_char()) {
        case '-':
        case '!':
        case '*':
        case '&':
        case '|':
        case '<':
        case '#':
        case '_':
          return true;
        case '\'':
          return c.peek_lifetime();
        case '.':
          return c.peek_op("..");
        case ':':
          return c.peek_op("::");
        default:
          return false;
      }
  }
  return false;
}

bool peek_label(const Cursor& c) {
  std::size_t size = c.lifetime_size();
  return size != 0 && c.peek_punct(':', size) && !c.peek_op("::", size);
}

void skip_outer_attributes(Cursor& c) {
  while (c.peek_punct('#') && c.peek_group(Delimiter::Bracket, 1)) {
    c.next();
    c.next();
  }
}

bool parse_binary(Cursor& c, int min_prec, bool allow_struct, ExprKind& kind);
bool parse_unary(Cursor& c, bool allow_struct, ExprKind& kind);
bool parse_atom(Cursor& c, bool allow_struct, ExprKind& kind, bool& postfix);

bool parse_full(Cursor& c, bool allow_struct, ExprKind& kind) {
  return parse_binary(c, kAssign, allow_struct, kind);
}

// A whole expression filling the cursor (index brackets, invisible groups).
bool parse_only(Cursor& c) {
  ExprKind kind;
  if (!parse_full(c, true, kind)) return false;
  if (!c.at_end()) return c.fail(MessageId::UnexpectedToken);
  return true;
}

// Comma-separated expressions with an optional trailing comma, filling the
// cursor (call and method arguments).
bool parse_comma_list(Cursor& c) {
  while (!c.at_end()) {
    ExprKind kind;
    if (!parse_full(c, true, kind)) return false;
    if (c.at_end()) break;
    if (!c.eat_punct(',')) return c.fail_expected("`,`");
  }
  return true;
}

bool expect_block(Cursor& c) {
  if (!c.peek_group(Delimiter::Brace)) return c.fail_expected("`{`");
  c.next();
  return true;
}

// `(...)`: unit or tuple, or a parenthesised expression.
bool parse_paren(Cursor& c, ExprKind& kind) {
  Cursor in = c.enter(c.next());
  if (in.at_end()) {
    kind = ExprKind::Tuple;
    return true;
  }
  ExprKind inner;
  if (!parse_full(in, true, inner)) return false;
  if (in.at_end()) {
    kind = ExprKind::Paren;
    return true;
  }
  if (!in.eat_punct(',')) return in.fail_expected("`,`");
  if (!parse_comma_list(in)) return false;
  kind = ExprKind::Tuple;
  return true;
}

// `[...]`: an array `[a, b]` or a repeat `[a; n]`.
bool parse_bracket(Cursor& c, ExprKind& kind) {
  Cursor in = c.enter(c.next());
  kind = ExprKind::Array;
  if (in.at_end()) return true;
  ExprKind inner;
  if (!parse_full(in, true, inner)) return false;
  if (in.eat_punct(';')) {
    if (!parse_only(in)) return false;
    kind = ExprKind::Repeat;
    return true;
  }
  if (in.at_end()) return true;
  if (!in.eat_punct(',')) return in.fail_expected("`,`");
  return parse_comma_list(in);
}

// The body of a struct literal: `a, b: e, 0: e, ..base`.
bool parse_struct_body(Cursor& c) {
  Cursor in = c.enter(c.next());
  while (!in.at_end()) {
    skip_outer_attributes(in);
    if (in.peek_op("..")) {
      in.next();
      in.next();
      if (!in.at_end() && !parse_only(in)) return false;
      return true;
    }
    const TokenTree* member = in.peek();
    bool named = member && member->is_ident() && !is_keyword(member->text);
    bool unnamed = member && member->is_literal() &&
                   literal_kind(member->text) == LiteralKind::Int;
    if (!named && !unnamed) return in.fail_expected("identifier");
    in.next();
    if (in.peek_punct(':') && !in.peek_op("::")) {
      in.next();
      ExprKind value;
      if (!parse_full(in, true, value)) return false;
    } else if (unnamed) {
      return in.fail_expected("`:`");
    }
    if (in.at_end()) break;
    if (!in.eat_punct(',')) return in.fail_expected("`,`");
  }
  return true;
}

// After a path: a macro call `p!(..)`, a struct literal `P { .. }` or the
// path itself.
bool finish_path(Cursor& c, bool allow_struct, bool macro_allowed,
                 ExprKind& kind) {
  if (macro_allowed && c.peek_punct('!') && !c.peek_op("!=")) {
    const TokenTree* body = c.peek(1);
    if (body && body->is_group() && body->delimiter != Delimiter::None) {
      c.next();
      c.next();
      kind = ExprKind::Macro;
      return true;
    }
  }
  if (allow_struct && c.peek_group(Delimiter::Brace)) {
    if (!parse_struct_body(c)) return false;
    kind = ExprKind::Struct;
    return true;
  }
  kind = ExprKind::Path;
  return true;
}

// `<T>::f` and `<T as Trait>::f`, then as finish_path.
bool parse_qualified_path(Cursor& c, bool allow_struct, ExprKind& kind) {
  c.next();  // <
  if (!syntax_detail::skip_type(c)) return false;
  if (c.eat_ident("as")) {
    // A forwarded `$p:path` is kept as its invisible group.
    if (c.peek_group(Delimiter::None)) {
      c.next();
    } else if (!syntax_detail::skip_type_path(c)) {
      return false;
    }
  }
  if (!c.eat_punct('>')) return c.fail_expected("`>`");
  if (!c.peek_op("::")) return c.fail_expected("`::`");
  if (!syntax_detail::skip_expr_path(c)) return false;
  return finish_path(c, allow_struct, false, kind);
}

// `|a, b: T| body`, `move || body`, `async move |x| body`,
// `for<'a> |x: &'a T| body`, `|x| -> T { body }`.
bool parse_closure(Cursor& c, bool allow_struct, ExprKind& kind) {
  if (c.peek_ident("for") && c.peek_punct('<', 1)) {
    c.next();
    int open = 0;
    do {
      if (c.at_end()) return c.fail_expected("`>`");
      const TokenTree& t = c.next();
      if (t.is_punct('<')) ++open;
      if (t.is_punct('>')) --open;
    } while (open > 0);
  }
  while (c.peek_ident("static") || c.peek_ident("async") ||
         c.peek_ident("move")) {
    c.next();
  }
  if (!c.eat_punct('|')) return c.fail_expected("`|`");
  // Parameters cannot hold a top-level `|` (or-patterns need parentheses),
  // so the first one closes the list; `||` is an empty list.
  while (!c.eat_punct('|')) {
    if (c.at_end()) return c.fail_expected("`|`");
    c.next();
  }
  kind = ExprKind::Closure;
  if (c.peek_op("->")) {
    c.next();
    c.next();
    if (!syntax_detail::skip_type_no_plus(c)) return false;
    return expect_block(c);
  }
  ExprKind body;
  return parse_full(c, allow_struct, body);
}

// `if c {} else if d {} else {}`; the chain is walked in a loop.
bool parse_if(Cursor& c) {
  for (;;) {
    c.next();  // if
    ExprKind cond;
    if (!parse_full(c, false, cond)) return false;
    if (!expect_block(c)) return false;
    if (!c.eat_ident("else")) return true;
    if (!c.peek_ident("if")) return expect_block(c);
  }
}

// The identifiers that start an expression of their own, or that a path
// may start with (`Path`): what `parse_keyword_expr` and `starts_block_like`
// do at them. None for every other identifier.
enum class ExprWord : std::uint8_t {
  None,
  Literal,  // true false
  If,
  Match,
  Loop,
  While,
  For,
  Unsafe,
  Const,
  Try,
  Async,
  Closure,  // move static
  Return,
  Yield,
  Break,
  Continue,
  Let,
  Path,  // self Self super crate
};

struct ExprWordSpelling {
  char text[9];
  std::uint8_t size;
  ExprWord word;
};

constexpr ExprWordSpelling kExprWordSpellings[] = {
    {"true", 4, ExprWord::Literal},
    {"false", 5, ExprWord::Literal},
    {"if", 2, ExprWord::If},
    {"match", 5, ExprWord::Match},
    {"loop", 4, ExprWord::Loop},
    {"while", 5, ExprWord::While},
    {"for", 3, ExprWord::For},
    {"unsafe", 6, ExprWord::Unsafe},
    {"const", 5, ExprWord::Const},
    {"try", 3, ExprWord::Try},
    {"async", 5, ExprWord::Async},
    {"move", 4, ExprWord::Closure},
    {"static", 6, ExprWord::Closure},
    {"return", 6, ExprWord::Return},
    {"yield", 5, ExprWord::Yield},
    {"break", 5, ExprWord::Break},
    {"continue", 8, ExprWord::Continue},
    {"let", 3, ExprWord::Let},
    {"self", 4, ExprWord::Path},
    {"Self", 4, ExprWord::Path},
    {"super", 5, ExprWord::Path},
    {"crate", 5, ExprWord::Path},
};

constexpr bool spellings_sized_right() {
  for (const ExprWordSpelling& spelling : kExprWordSpellings) {
    if (__builtin_strlen(spelling.text) != spelling.size) return false;
  }
  return true;
}
static_assert(spellings_sized_right());

ExprWord expr_word(StringView text) {
  for (const ExprWordSpelling& spelling : kExprWordSpellings) {
    if (spelling.size == text.size() &&
        text == StringView(spelling.text, spelling.size)) {
      return spelling.word;
    }
  }
  return ExprWord::None;
}

bool starts_block_like(const Cursor& c) {
  const TokenTree* t = c.peek();
  if (!t) return false;
  if (t->is_group(Delimiter::Brace)) return true;
  if (peek_label(c)) return true;
  if (!t->is_ident()) return false;
  switch (expr_word(t->text)) {
    case ExprWord::If:
    case ExprWord::Match:
    case ExprWord::Loop:
    case ExprWord::While:
    case ExprWord::Unsafe:
      return true;
    case ExprWord::For:
      return !c.peek_punct('<', 1);
    case ExprWord::Const:
    case ExprWord::Try:
      return c.peek_group(Delimiter::Brace, 1);
    case ExprWord::Async: {
      std::size_t i = c.peek_ident("move", 1) ? 2 : 1;
      return c.peek_group(Delimiter::Brace, i);
    }
    default:
      return false;
  }
}

// The arms of a match: `pat (if guard)? => body`, the comma optional after
// a block-like body. Patterns and guards are passed over up to `=>`.
bool parse_match_arms(Cursor& c) {
  Cursor in = c.enter(c.next());
  while (!in.at_end()) {
    std::size_t pattern_start = in.position();
    while (!in.peek_op("=>")) {
      if (in.at_end()) return in.fail_expected("`=>`");
      in.next();
    }
    if (in.position() == pattern_start) return in.fail_expected("pattern");
    in.next();
    in.next();
    skip_outer_attributes(in);
    ExprKind body;
    if (starts_block_like(in)) {
      bool postfix;
      if (!parse_atom(in, true, body, postfix)) return false;
      in.eat_punct(',');
      continue;
    }
    if (!parse_full(in, true, body)) return false;
    if (in.at_end()) break;
    if (!in.eat_punct(',')) return in.fail_expected("`,`");
  }
  return true;
}

// `let pat = scrutinee`. The pattern is passed over up to its `=`; the
// scrutinee binds tighter than `&&` and `||` so let chains work.
bool parse_let(Cursor& c, ExprKind& kind) {
  c.next();  // let
  std::size_t pattern_start = c.position();
  bool after_joint = false;
  for (;;) {
    const TokenTree* t = c.peek();
    if (!t) return c.fail_expected("`=`");
    if (t->is_punct('=') && !after_joint && !c.peek_op("==") &&
        !c.peek_op("=>")) {
      break;
    }
    after_joint = t->is_punct() && t->is_joint();
    c.next();
  }
  if (c.position() == pattern_start) return c.fail_expected("pattern");
  c.next();  // =
  ExprKind scrutinee;
  if (!parse_binary(c, kCompare, false, scrutinee)) return false;
  kind = ExprKind::Let;
  return true;
}

// `for pat in iter {}`.
bool parse_for_loop(Cursor& c) {
  c.next();  // for
  std::size_t pattern_start = c.position();
  while (!c.peek_ident("in")) {
    if (c.at_end()) return c.fail_expected("`in`");
    c.next();
  }
  if (c.position() == pattern_start) return c.fail_expected("pattern");
  c.next();  // in
  ExprKind iter;
  if (!parse_full(c, false, iter)) return false;
  return expect_block(c);
}

// `'label:` then a loop or a block.
bool parse_labeled(Cursor& c, ExprKind& kind) {
  c.eat_lifetime();
  c.next();  // :
  if (c.peek_group(Delimiter::Brace)) {
    c.next();
    kind = ExprKind::Block;
    return true;
  }
  if (c.peek_ident("loop") || c.peek_ident("while") ||
      (c.peek_ident("for") && !c.peek_punct('<', 1))) {
    bool postfix;
    return parse_atom(c, true, kind, postfix);
  }
  return c.fail_expected("loop or block");
}

// The operand of `return`, `break` and `yield`, when one follows.
bool parse_optional_operand(Cursor& c, bool allow_struct) {
  if (!can_begin_expr(c, allow_struct)) return true;
  ExprKind operand;
  return parse_full(c, allow_struct, operand);
}

// The expressions that start with a keyword. `handled` is false when the
// identifier turns out to be an ordinary path.
bool parse_keyword_expr(Cursor& c, bool allow_struct, ExprKind& kind,
                        bool& postfix, bool& handled) {
  handled = true;
  StringView w = c.peek()->text;
  switch (expr_word(w)) {
    case ExprWord::Literal:
      c.next();
      kind = ExprKind::Lit;
      return true;
    case ExprWord::If:
      kind = ExprKind::If;
      return parse_if(c);
    case ExprWord::Match: {
      c.next();
      ExprKind scrutinee;
      if (!parse_full(c, false, scrutinee)) return false;
      if (!c.peek_group(Delimiter::Brace)) return c.fail_expected("`{`");
      kind = ExprKind::Match;
      return parse_match_arms(c);
    }
    case ExprWord::Loop:
      c.next();
      kind = ExprKind::Loop;
      return expect_block(c);
    case ExprWord::While: {
      c.next();
      ExprKind cond;
      if (!parse_full(c, false, cond)) return false;
      kind = ExprKind::While;
      return expect_block(c);
    }
    case ExprWord::For:
      if (c.peek_punct('<', 1)) {
        postfix = false;
        return parse_closure(c, allow_struct, kind);
      }
      kind = ExprKind::ForLoop;
      return parse_for_loop(c);
    case ExprWord::Unsafe:
      c.next();
      kind = ExprKind::Unsafe;
      return expect_block(c);
    case ExprWord::Const:
      c.next();
      kind = ExprKind::Const;
      return expect_block(c);
    case ExprWord::Try:
      if (!c.peek_group(Delimiter::Brace, 1)) break;
      c.next();
      c.next();
      kind = ExprKind::TryBlock;
      return true;
    case ExprWord::Async: {
      std::size_t i = c.peek_ident("move", 1) ? 2 : 1;
      if (c.peek_group(Delimiter::Brace, i)) {
        while (i-- > 0) c.next();
        c.next();
        kind = ExprKind::Async;
        return true;
      }
      postfix = false;
      return parse_closure(c, allow_struct, kind);
    }
    case ExprWord::Closure:
      postfix = false;
      return parse_closure(c, allow_struct, kind);
    case ExprWord::Return:
      kind = ExprKind::Return;
      c.next();
      postfix = false;
      return parse_optional_operand(c, allow_struct);
    case ExprWord::Yield:
      kind = ExprKind::Yield;
      c.next();
      postfix = false;
      return parse_optional_operand(c, allow_struct);
    case ExprWord::Break:
      c.next();
      c.eat_lifetime();
      kind = ExprKind::Break;
      postfix = false;
      return parse_optional_operand(c, allow_struct);
    case ExprWord::Continue:
      c.next();
      c.eat_lifetime();
      kind = ExprKind::Continue;
      postfix = false;
      return true;
    case ExprWord::Let:
      postfix = false;
      return parse_let(c, kind);
    case ExprWord::Path:
      handled = false;
      return true;
    case ExprWord::None:
      break;
  }
  if (is_keyword(w)) return fail_expected_expr(c);
  handled = false;
  return true;
}

// One operand without prefix operators or postfix suffixes. `postfix` is
// cleared for expressions that end in another expression (closures, jumps,
// ranges without a start), which suffixes cannot follow.
bool parse_atom(Cursor& c, bool allow_struct, ExprKind& kind, bool& postfix) {
  postfix = true;
  const TokenTree* t = c.peek();
  if (!t) return fail_expected_expr(c);
  switch (t->kind) {
    case TokenKind::Literal:
      c.next();
      kind = ExprKind::Lit;
      return true;
    case TokenKind::Group:
      switch (t->delimiter) {
        case Delimiter::Parenthesis:
          return parse_paren(c, kind);
        case Delimiter::Bracket:
          return parse_bracket(c, kind);
        case Delimiter::Brace:
          c.next();
          kind = ExprKind::Block;
          return true;
        case Delimiter::None:
          // Macro expansion wraps interpolated fragments in invisible
          // groups. Their contents are kept as they are: a fragment need
          // not be an expression (a type handed to an attribute, say).
          if (peek_label(c)) return parse_labeled(c, kind);
          c.next();
          kind = ExprKind::Group;
          return true;
      }
      return fail_expected_expr(c);
    case TokenKind::Ident: {
      if (t->text == "_") {
        c.next();
        kind = ExprKind::Infer;
        return true;
      }
      bool handled = false;
      if (!parse_keyword_expr(c, allow_struct, kind, postfix, handled)) {
        return false;
      }
      if (handled) return true;
      if (!syntax_detail::skip_expr_path(c)) return false;
      return finish_path(c, allow_struct, true, kind);
    }
    case TokenKind::Punct:
      break;
  }
  if (c.peek_punct('|')) {
    postfix = false;
    return parse_closure(c, allow_struct, kind);
  }
  if (c.peek_punct('_')) {
    c.next();
    kind = ExprKind::Infer;
    return true;
  }
  if (c.peek_op("::")) {
    if (!syntax_detail::skip_expr_path(c)) return false;
    return finish_path(c, allow_struct, true, kind);
  }
  if (c.peek_punct('<')) return parse_qualified_path(c, allow_struct, kind);
  if (peek_label(c)) return parse_labeled(c, kind);
  if (c.peek_op("..")) {
    // A range without a start: `..`, `..b`, `..=b`.
    bool inclusive = c.peek_op("..=") || c.peek_op("...");
    c.next();
    c.next();
    if (inclusive) c.next();
    kind = ExprKind::Range;
    postfix = false;
    if (!inclusive && !can_begin_expr(c, allow_struct)) return true;
    ExprKind end;
    return parse_binary(c, kRange + 1, allow_struct, end);
  }
  return fail_expected_expr(c);
}

// A tuple index after `.`: `0`, or `0.1` for two of them (`x.0.1` lexes
// the indices as one float literal).
bool is_tuple_index(StringView text) {
  bool digit_before = false;
  bool dot = false;
  for (char ch : text) {
    if (ch >= '0' && ch <= '9') {
      digit_before = true;
    } else if (ch == '.' && digit_before && !dot) {
      dot = true;
      digit_before = false;
    } else {
      return false;
    }
  }
  return digit_before;
}

// Calls, method calls, fields, tuple indices, indexing, `?` and `.await`.
bool parse_postfix(Cursor& c, ExprKind& kind) {
  for (;;) {
    if (c.peek_group(Delimiter::Parenthesis)) {
      Cursor args = c.enter(c.next());
      if (!parse_comma_list(args)) return false;
      kind = ExprKind::Call;
    } else if (c.peek_group(Delimiter::Bracket)) {
      Cursor index = c.enter(c.next());
      if (!parse_only(index)) return false;
      kind = ExprKind::Index;
    } else if (c.peek_punct('?')) {
      c.next();
      kind = ExprKind::Try;
    } else if (c.peek_punct('.') && !c.peek_op("..")) {
      c.next();
      const TokenTree* member = c.peek();
      if (member && syntax_detail::is_ident_named(*member, "await")) {
        c.next();
        kind = ExprKind::Await;
      } else if (member && member->is_ident()) {
        if (c.peek_op("::", 1)) {
          // A method with turbofish arguments: `x.f::<T>()`.
          Path method;
          if (!parse_expr_path(c, method)) return false;
          if (method.segments.size() != 1 ||
              !c.peek_group(Delimiter::Parenthesis)) {
            return c.fail_expected("`(`");
          }
        } else {
          c.next();
        }
        if (c.peek_group(Delimiter::Parenthesis)) {
          Cursor args = c.enter(c.next());
          if (!parse_comma_list(args)) return false;
          kind = ExprKind::MethodCall;
        } else {
          kind = ExprKind::Field;
        }
      } else if (member && member->is_literal() &&
                 is_tuple_index(member->text)) {
        // A tuple index; `x.0.1` arrives as `x`, `.`, `0.1`.
        c.next();
        kind = ExprKind::Field;
      } else {
        return c.fail_expected("identifier or integer");
      }
    } else {
      return true;
    }
  }
}

// Outer attributes, prefix operators, then an operand with its suffixes.
bool parse_unary(Cursor& c, bool allow_struct, ExprKind& kind) {
  skip_outer_attributes(c);
  const TokenTree* t = c.peek();
  if (t && t->is_punct()) {
    char ch = t->punct_char();
    if (ch == '-' || ch == '!' || ch == '*' || ch == '&') {
      c.next();
      kind = ExprKind::Unary;
      if (ch == '&') {
        kind = ExprKind::Reference;
        if (c.peek_ident("raw") &&
            (c.peek_ident("const", 1) || c.peek_ident("mut", 1))) {
          c.next();
          c.next();
          kind = ExprKind::Verbatim;
        } else {
          c.eat_ident("mut");
        }
      }
      DepthGuard guard(c);
      if (!guard.ok()) return false;
      ExprKind operand;
      return parse_unary(c, allow_struct, operand);
    }
  }
  bool postfix = true;
  if (!parse_atom(c, allow_struct, kind, postfix)) return false;
  return !postfix || parse_postfix(c, kind);
}

bool parse_binary(Cursor& c, int min_prec, bool allow_struct, ExprKind& kind) {
  DepthGuard guard(c);
  if (!guard.ok()) return false;
  if (!parse_unary(c, allow_struct, kind)) return false;
  bool last_compare = false;
  BinOp op;
  while (peek_binop(c, op) && op.prec >= min_prec) {
    if (op.shape == BinOp::Shape::Compare && last_compare) {
      return c.fail(MessageId::ChainedComparison);
    }
    for (int i = 0; i < op.width; ++i) c.next();
    last_compare = op.shape == BinOp::Shape::Compare;
    ExprKind rhs;
    switch (op.shape) {
      case BinOp::Shape::Cast: {
        if (!syntax_detail::skip_type_no_plus(c)) return false;
        kind = ExprKind::Cast;
        continue;
      }
      case BinOp::Shape::Range:
        kind = ExprKind::Range;
        if (!op.inclusive && !can_begin_expr(c, allow_struct)) continue;
        if (!parse_binary(c, kRange + 1, allow_struct, rhs)) return false;
        continue;
      case BinOp::Shape::Assign:
        // Right associative: `a = b = c` is `a = (b = c)`. Compound
        // assignments count as binary expressions.
        kind = op.width == 1 ? ExprKind::Assign : ExprKind::Binary;
        if (!parse_binary(c, kAssign, allow_struct, rhs)) return false;
        continue;
      case BinOp::Shape::Plain:
      case BinOp::Shape::Compare:
        kind = ExprKind::Binary;
        if (!parse_binary(c, op.prec + 1, allow_struct, rhs)) return false;
        continue;
    }
  }
  return true;
}

bool parse_expr_as(Cursor& c, Expr& out, bool allow_struct) {
  std::size_t start = c.position();
  ExprKind kind = ExprKind::Verbatim;
  if (!parse_full(c, allow_struct, kind)) return false;
  out.kind = kind;
  out.tokens = c.range(start, c.position());
  return true;
}

}  // namespace expr_detail

bool parse_expr(Cursor& cursor, Expr& out) {
  return expr_detail::parse_expr_as(cursor, out, true);
}

bool parse_expr_no_struct(Cursor& cursor, Expr& out) {
  return expr_detail::parse_expr_as(cursor, out, false);
}

namespace expr_detail {

// The kind words, in the order of ExprKind's enumerators.
constexpr const char* kExprKindWords[] = {
    "verbatim",    "array",  "assign",   "async",     "await",     "binary",
    "block",       "break",  "call",     "cast",      "closure",   "const",
    "continue",    "field",  "for_loop", "group",     "if",        "index",
    "infer",       "let",    "lit",      "loop",      "macro",     "match",
    "method_call", "paren",  "path",     "range",     "reference", "repeat",
    "return",      "struct", "try",      "try_block", "tuple",     "unary",
    "unsafe",      "while",  "yield",
};
static_assert(sizeof(kExprKindWords) / sizeof(kExprKindWords[0]) ==
              static_cast<std::size_t>(ExprKind::Yield) + 1);

}  // namespace expr_detail

StringView expr_kind_word(ExprKind kind) {
  auto index = static_cast<std::size_t>(kind);
  if (index > static_cast<std::size_t>(ExprKind::Yield)) return "verbatim";
  return expr_detail::kExprKindWords[index];
}

}  // namespace quillon
