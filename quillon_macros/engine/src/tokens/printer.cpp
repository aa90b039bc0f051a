#include "tokens/printer.hpp"

namespace quillon {

// Helpers live in a named namespace: the crate build compiles every engine
// source as one translation unit.
namespace printer_detail {

bool is_numeric(const TokenTree& t) {
  return t.is_literal() && !t.text.empty() && t.text[0] >= '0' &&
         t.text[0] <= '9';
}

// What was printed last, as far as the next token's separator depends on it.
struct Previous {
  enum Kind { Start, Word, Alone, Joint, Close } kind = Start;
  const TokenTree* token = nullptr;
};

class Printer {
 public:
  Printer(TextBuilder& out, bool compact) : out_(out), compact_(compact) {}

  void print(TokenSlice tokens) {
    for (const TokenTree& t : tokens) print(t);
  }

 private:
  // A `/` directly followed by `/` or `*` would start a comment.
  bool comment_hazard(const TokenTree& next) const {
    return prev_.token && prev_.token->is_punct('/') &&
           (next.is_punct('/') || next.is_punct('*'));
  }

  bool space_before(const TokenTree& next) const {
    switch (prev_.kind) {
      case Previous::Start:
      case Previous::Close:
        return !compact_ && prev_.kind == Previous::Close;
      case Previous::Joint:
        return comment_hazard(next);
      case Previous::Alone:
      case Previous::Word:
        break;
    }
    if (!compact_) return true;
    if (prev_.kind == Previous::Alone) {
      // Another operator character would join the alone punct; so would a
      // literal written with a leading minus.
      if (next.is_punct()) return is_punct_char(next.punct_char());
      return next.is_literal() && !next.text.empty() && next.text[0] == '-';
    }
    // After an identifier or a literal.
    if (next.is_ident() || next.is_literal()) return true;
    if (next.is_punct('\'')) return true;
    if (next.is_punct('#') && prev_.token->is_ident()) return true;
    if (next.is_punct('.') && is_numeric(*prev_.token)) return true;
    return false;
  }

  void print(const TokenTree& t) {
    if (t.is_group()) {
      print_group(t);
      return;
    }
    if (space_before(t)) out_.push_back(' ');
    out_ += t.text;
    prev_.token = &t;
    if (t.is_punct()) {
      prev_.kind = t.is_joint() ? Previous::Joint : Previous::Alone;
    } else {
      prev_.kind = Previous::Word;
    }
  }

  void print_group(const TokenTree& g) {
    if (g.delimiter == Delimiter::None) {
      print(g.children);
      return;
    }
    char open = '(', close = ')';
    if (g.delimiter == Delimiter::Brace) {
      open = '{';
      close = '}';
    } else if (g.delimiter == Delimiter::Bracket) {
      open = '[';
      close = ']';
    }
    // An opening delimiter never joins with what precedes it.
    if (!compact_ && prev_.kind != Previous::Start &&
        prev_.kind != Previous::Joint) {
      out_.push_back(' ');
    }
    out_.push_back(open);
    bool padded = !compact_ && g.delimiter == Delimiter::Brace;
    std::size_t before = out_.size();
    if (padded) out_.push_back(' ');
    prev_ = Previous{};
    print(g.children);
    if (padded) {
      if (out_.size() == before + 1) {
        out_.pop_back();  // `{}`
      } else {
        out_.push_back(' ');
      }
    }
    out_.push_back(close);
    prev_ = Previous{Previous::Close, nullptr};
  }

  TextBuilder& out_;
  bool compact_;
  Previous prev_;
};

}  // namespace printer_detail

void print_token_run(TokenSlice tokens, TextBuilder& out) {
  printer_detail::Printer(out, false).print(tokens);
}

Text print_tokens(TokenSlice tokens) {
  TextBuilder text;
  printer_detail::Printer(text, false).print(tokens);
  return text.finish();
}

void print_tokens_compact(TokenSlice tokens, TextBuilder& out) {
  printer_detail::Printer(out, true).print(tokens);
}

Text print_tokens_compact(TokenSlice tokens) {
  TextBuilder text;
  print_tokens_compact(tokens, text);
  return text.finish();
}

}  // namespace quillon
