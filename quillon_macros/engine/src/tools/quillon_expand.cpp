// quillon-expand: shows what the macros generate.
//
//   quillon-expand [FILE]    (no FILE, or `-`: source on standard input)
//
// Reads Rust source, expands quillon's attribute macros and derives on each
// top-level item and prints the result. Attribute macros run outermost
// first, each with its own attribute as the call site; derives then append
// their impls after the item. Compile errors are printed to stderr as
// FILE:LINE:COL: error: MESSAGE and the exit status is 1. A file that
// cannot be opened or read is reported on stderr with exit status 2.
#include "tools/quillon_expand.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "diagnostics/diagnostic.hpp"
#include "macros/entries.hpp"
#include "macros/placement.hpp"
#include "tokens/arena_containers.hpp"
#include "tokens/lexer.hpp"
#include "tokens/printer.hpp"
#include "tokens/token.hpp"
#include "tools/expansion.hpp"
#include "tools/recognise.hpp"
#include "utils/messages.hpp"
#include "utils/standard_strings.hpp"
#include "utils/text.hpp"

namespace quillon {
namespace {

constexpr int kMaxExpansions = 64;

struct Options {
  std::string file_name = "<stdin>";
  std::string source;
};

// Splits a top-level token stream into items: an item ends with a `;` or
// with a brace group (and a `;` right after it, as in `use a::{b};`). An
// inner attribute `#![...]` (or `//!` comment) between items stands alone, so
// that it does not hide the attributes of the item after it.
ArenaVector<TokenStream> split_items(TokenSlice tokens) {
  ArenaVector<TokenStream> items;
  TokenStream current;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const TokenTree& token = tokens[i];
    if (current.empty() && token.is_punct('#') && i + 2 < tokens.size() &&
        tokens[i + 1].is_punct('!') &&
        tokens[i + 2].is_group(Delimiter::Bracket)) {
      items.push_back({token, tokens[i + 1], tokens[i + 2]});
      i += 2;
      continue;
    }
    current.push_back(token);
    bool ends = token.is_punct(';');
    if (token.is_group(Delimiter::Brace)) {
      // A brace group right after `=` or inside an expression does not end
      // the item; the `;` that follows will.
      bool after_eq =
          current.size() >= 2 && current[current.size() - 2].is_punct('=');
      if (!after_eq) {
        if (i + 1 < tokens.size() && tokens[i + 1].is_punct(';')) {
          current.push_back(tokens[++i]);
        }
        ends = true;
      }
    }
    // `#[...]` and `#![...]` never end an item on their own.
    if (ends) {
      items.push_back(std::move(current));
      current.clear();
    }
  }
  if (!current.empty()) items.push_back(std::move(current));
  return items;
}

// The last identifier of an attribute path such as `quillon::serde_as`.
std::string last_path_ident(TokenSlice contents, std::size_t& path_end) {
  std::string last;
  std::size_t i = 0;
  while (i < contents.size()) {
    const TokenTree& t = contents[i];
    if (t.is_ident()) {
      last = t.text;
      ++i;
    } else if (t.is_punct(':')) {
      ++i;
    } else {
      break;
    }
  }
  path_end = i;
  return last;
}

bool attribute_macro_id(const std::string& name, MacroId& id) {
  if (name == "skip_serializing_none") {
    id = MacroId::SkipSerializingNone;
  } else if (name == "serde_as") {
    id = MacroId::SerdeAs;
  } else if (name == "apply") {
    id = MacroId::Apply;
  } else {
    return false;
  }
  return true;
}

// Gives every call-site token the span of the invoking attribute.
void assign_call_site(TokenStream& tokens, SpanId call_site) {
  for (TokenTree& token : tokens) {
    if (token.span == kCallSite) token.span = call_site;
    if (token.is_group()) {
      TokenStream children = token.children.stream();
      assign_call_site(children, call_site);
      token.children = store_tokens(children);
    }
  }
}

struct Expander {
  const SourceMap& spans;
  std::string file_name;
  std::vector<std::string> errors;
  std::string output;
  // FILE:LINE:COL: warning: MESSAGE, for the warnings that the compiler would
  // show for the generated code (a macro written below the derive).
  std::vector<std::string> warnings;

  void collect_warnings(TokenSlice tokens) {
    for (const DiagnosticMessage& warning : placement_warnings_in(tokens)) {
      SourceLocation start, end;
      std::ostringstream line;
      line << file_name << ":";
      if (spans.lookup(warning.span.start, start, end)) {
        line << start.line << ":" << start.column;
      } else {
        line << "1:1";
      }
      line << ": warning: " << warning.text;
      warnings.push_back(line.str());
    }
  }

  void expand_item(TokenStream item, int budget) {
    if (budget <= 0) {
      output += print_tokens(item);
      output += "\n";
      return;
    }
    // Outer attributes are `#` followed by a bracket group.
    for (std::size_t i = 0; i + 1 < item.size(); i += 2) {
      if (!item[i].is_punct('#') || !item[i + 1].is_group(Delimiter::Bracket)) {
        break;
      }
      TokenSlice contents = item[i + 1].children;
      std::size_t path_end = 0;
      MacroId id;
      if (!attribute_macro_id(last_path_ident(contents, path_end), id))
        continue;
      TokenStream args;
      if (path_end < contents.size() &&
          contents[path_end].is_group(Delimiter::Parenthesis)) {
        args = contents[path_end].children.stream();
      }
      SpanId call_site = item[i].span;
      TokenStream rest = item;
      rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(i),
                 rest.begin() + static_cast<std::ptrdiff_t>(i + 2));
      // Derives written above the macro run first, on the item as it
      // stands, and the macro gets the item without them.
      expand_derives(item, i);
      for (std::size_t j = i; j >= 2; j -= 2) {
        if (is_derive(rest[j - 1])) {
          rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(j - 2),
                     rest.begin() + static_cast<std::ptrdiff_t>(j));
        }
      }
      TokenStream result = expand_macro(id, args, rest);
      assign_call_site(result, call_site);
      for (TokenStream& next : split_items(result)) {
        expand_item(std::move(next), budget - 1);
      }
      return;
    }
    collect_errors(item);
    collect_warnings(item);
    output += print_tokens(item);
    output += "\n";
    expand_derives(item);
  }

  static bool is_derive(const TokenTree& bracket) {
    TokenSlice contents = bracket.children;
    return contents.size() == 2 && contents[0].is_ident("derive") &&
           contents[1].is_group(Delimiter::Parenthesis);
  }

  // Runs the derives among the item's attributes that start before token
  // `end`.
  void expand_derives(TokenSlice item,
                      std::size_t end = static_cast<std::size_t>(-1)) {
    for (std::size_t i = 0; i + 1 < item.size() && i < end; i += 2) {
      if (!item[i].is_punct('#') || !item[i + 1].is_group(Delimiter::Bracket)) {
        break;
      }
      TokenSlice contents = item[i + 1].children;
      if (!is_derive(item[i + 1])) continue;
      // Each comma-separated path in the derive list; its last identifier
      // names the derive.
      std::string last;
      auto run = [&](const std::string& name) {
        MacroId id;
        if (name == "DeserializeFromStr") {
          id = MacroId::DeserializeFromStr;
        } else if (name == "SerializeDisplay") {
          id = MacroId::SerializeDisplay;
        } else {
          return;
        }
        TokenStream result = expand_macro(id, {}, item);
        assign_call_site(result, item[i].span);
        collect_errors(result);
        output += print_tokens(result);
        output += "\n";
      };
      for (const TokenTree& t : contents[1].children) {
        if (t.is_ident()) last = t.text;
        if (t.is_punct(',')) {
          run(last);
          last.clear();
        }
      }
      if (!last.empty()) run(last);
    }
  }

  // Reports the `::core::compile_error!` invocations of a macro's output.
  void collect_errors(TokenSlice tokens) {
    for (const DiagnosticMessage& error : compile_errors_in(tokens)) {
      SourceLocation start, end;
      std::ostringstream line;
      line << file_name << ":";
      if (spans.lookup(error.span.start, start, end)) {
        line << start.line << ":" << start.column;
      } else {
        line << "1:1";
      }
      line << ": error: " << error.text;
      errors.push_back(line.str());
    }
  }
};

// Appends everything `file` holds to `out`. False on a read error, with
// errno telling which.
bool read_all(std::FILE* file, std::string& out) {
  char buffer[65536];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
    out.append(buffer, n);
  }
  return !std::ferror(file);
}

// One line on standard error.
void print_error(std::string_view line) {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
}

// Reads the source named on the command line (`-` for standard input) into
// `options`; reports a failure on stderr and returns false.
bool read_source(const char* path, Options& options) {
  if (std::strcmp(path, "-") == 0) {
    if (read_all(stdin, options.source)) return true;
    print_error(
        format_message(MessageId::ExpandCannotReadInput, std::strerror(errno)));
    return false;
  }
  options.file_name = path;
  std::FILE* file = std::fopen(path, "rb");
  if (!file) {
    print_error(format_message(MessageId::ExpandCannotOpen, path,
                               std::strerror(errno)));
    return false;
  }
  // Reading a directory fails here (opening it may succeed).
  bool read = read_all(file, options.source);
  int read_errno = errno;
  std::fclose(file);
  if (!read) {
    print_error(format_message(MessageId::ExpandCannotRead, path,
                               std::strerror(read_errno)));
  }
  return read;
}

int run(int argc, char** argv, const quillon_expand_output& output) {
  Options options;
  if (argc > 2 || (argc == 2 && std::string(argv[1]) == "--help")) {
    print_error(format_message(MessageId::ExpandUsage));
    return argc == 2 ? 0 : 2;
  }
  if (!read_source(argc == 2 ? argv[1] : "-", options)) return 2;

  // The texts of every token of the run, released after the last of them.
  TokenArena arena;
  TokenArenaScope arena_scope(arena);
  SourceMap spans;
  TokenStream tokens;
  DiagnosticMessage lex_error;
  if (!lex(options.source, spans, tokens, &lex_error)) {
    std::fprintf(stderr, "%s:%u:%u: error: %.*s\n", options.file_name.c_str(),
                 spans.start_of(lex_error.span.start).line,
                 spans.start_of(lex_error.span.start).column,
                 static_cast<int>(lex_error.text.size()),
                 lex_error.text.data());
    return 1;
  }
  Expander expander{spans, options.file_name, {}, {}, {}};
  for (TokenStream& item : split_items(tokens)) {
    expander.expand_item(std::move(item), kMaxExpansions);
  }
  for (const std::string& warning : expander.warnings) {
    std::fprintf(stderr, "%s\n", warning.c_str());
  }
  if (!expander.errors.empty()) {
    for (const std::string& error : expander.errors) {
      std::fprintf(stderr, "%s\n", error.c_str());
    }
    return 1;
  }
  output.write(output.context, expander.output.data(), expander.output.size());
  return 0;
}

}  // namespace
}  // namespace quillon

// The command line as a library call (see quillon_expand.h); `main` below
// and the quillon-expand crate both go through it.
extern "C" int quillon_expand_command(int argc, char** argv,
                                      quillon_expand_output output) {
  try {
    return quillon::run(argc, argv, output);
  } catch (const std::exception& error) {
    // Printed without allocating: the fault may be running out of memory.
    const std::string_view text =
        quillon::message_text(quillon::MessageId::ExpandInternalError);
    const std::size_t hole = text.find("{}");
    std::fprintf(stderr, "%.*s%s%.*s\n", static_cast<int>(hole), text.data(),
                 error.what(), static_cast<int>(text.size() - hole - 2),
                 text.data() + hole + 2);
    return 3;
  }
}

#ifndef QUILLON_EXPAND_NO_MAIN
void write_to_stdout(void*, const char* data, std::size_t size) {
  std::fwrite(data, 1, size, stdout);
}

int main(int argc, char** argv) {
  return quillon_expand_command(argc, argv, {nullptr, write_to_stdout});
}
#endif
