// The golden expansion corpus (testdata/golden, see its README): every input
// is expanded and the result compared byte for byte with the recorded one.
//
// - `*.rs`: run through quillon-expand; recorded are its exit status,
//   stdout and stderr.
// - `*.calls`: cases that call macros of the table directly with argument
//   and item tokens, as the host does; recorded are the returned tokens or
//   the compile errors with their source ranges.
//
// Each input is expanded twice, and the two results must agree. With
// QUILLON_GOLDEN_RECORD=missing in the environment, inputs that have no
// `.out` file get one written; existing `.out` files are never rewritten.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostics/diagnostic.hpp"
#include "macros/entries.hpp"
#include "testing/process.hpp"
#include "testing/test_support.hpp"
#include "tokens/lexer.hpp"
#include "tokens/printer.hpp"
#include "tokens/token.hpp"
#include "tools/expansion.hpp"
#include "tools/recognise.hpp"

namespace quillon {
namespace {

namespace fs = std::filesystem;

// Root of the corpus. Names in reports and the paths given to the expander are relative to it, so
// recorded output does not depend on where the source tree lies.
const fs::path kCorpus = fs::path(QUILLON_TESTDATA) / "golden";

// --- a readable difference
// ----------------------------------------------------

std::vector<std::string> lines_of(const std::string& text) {
  // A final newline ends the last line and adds no empty one after it; empty text gives no lines.
  // A last line without a newline carries a marker, so two texts that differ only in that newline
  // still show a changed line.
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start) + "\\ (no newline at end)");
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Long lines (a whole item prints on one) are cut to the part around
// `column`.
std::string excerpt(const std::string& line, std::size_t column) {
  constexpr std::size_t kWidth = 160;
  if (line.size() <= kWidth) return line;
  // Centres the window on the column, then pulls it back so that it ends with the line. For 300
  // characters, column 200 shows 120 to 279 with dots on both sides; column 290 would start at 210
  // and is held at 140.
  std::size_t from = column > kWidth / 2 ? column - kWidth / 2 : 0;
  from = std::min(from, line.size() - kWidth);
  std::string cut = line.substr(from, kWidth);
  if (from > 0) cut = "..." + cut;
  if (from + kWidth < line.size()) cut += "...";
  return cut;
}

// Lines only in `expected` as `-`, only in `actual` as `+`, with two lines
// of context; a changed line also names the column of its first difference.
std::string difference(const std::string& expected, const std::string& actual) {
  // The script built below points into these two vectors, so they must stay unchanged until the
  // output is written.
  std::vector<std::string> a = lines_of(expected), b = lines_of(actual);
  std::size_t n = a.size(), m = b.size();
  struct Line {
    char kind;  // ' ', '-', '+'
    std::size_t number;
    const std::string* text;
  };
  std::vector<Line> script;
  std::size_t same_front = 0, same_back = 0;
  while (same_front < n && same_front < m && a[same_front] == b[same_front]) {
    script.push_back({' ', same_front + 1, &a[same_front]});
    ++same_front;
  }
  // Bounded by what the front match left over, so that no line is counted at both ends. For `x`
  // against `x x` the front takes one line, the back none, and a single added line remains.
  while (same_back < n - same_front && same_back < m - same_front &&
         a[n - 1 - same_back] == b[m - 1 - same_back]) {
    ++same_back;
  }
  // Longest common subsequence of the lines between, from the back; past a
  // size that would take long, every line between counts as changed.
  std::size_t rows = n - same_front - same_back;
  std::size_t columns = m - same_front - same_back;
  // The table takes rows times columns entries. Above the limit it shrinks to one unused cell and
  // its loop does not run; the walk below then removes every middle line of `expected` before
  // adding those of `actual`.
  bool small = rows * columns <= 4'000'000;
  std::vector<std::vector<std::uint32_t>> common(
      small ? rows + 1 : 1,
      std::vector<std::uint32_t>(small ? columns + 1 : 1));
  // common[i][j] is the length of the longest common subsequence of the middle lines from i in `a`
  // and from j in `b`. The extra last row and column stay zero, so the i + 1 and j + 1 lookups
  // need no bounds check.
  for (std::size_t i = rows; small && i-- > 0;) {
    for (std::size_t j = columns; j-- > 0;) {
      common[i][j] = a[same_front + i] == b[same_front + j]
                         ? common[i + 1][j + 1] + 1
                         : std::max(common[i + 1][j], common[i][j + 1]);
    }
  }
  std::size_t i = 0, j = 0;
  // Follows the larger remaining subsequence, and a tie removes before it adds. For `a b c`
  // against `a x c` the middle is `b` against `x` with all counts zero, which gives `- b` and then
  // `+ x`. The column search below relies on this order to pair a removed line with the added one
  // after it.
  while (i < rows || j < columns) {
    std::size_t x = same_front + i, y = same_front + j;
    if (small && i < rows && j < columns && a[x] == b[y]) {
      script.push_back({' ', x + 1, &a[x]});
      ++i, ++j;
    } else if (j == columns ||
               (i < rows && (!small || common[i + 1][j] >= common[i][j + 1]))) {
      script.push_back({'-', x + 1, &a[x]});
      ++i;
    } else {
      script.push_back({'+', y + 1, &b[y]});
      ++j;
    }
  }
  for (std::size_t k = n - same_back; k < n; ++k) {
    script.push_back({' ', k + 1, &a[k]});
  }
  std::ostringstream out;
  constexpr std::size_t kContext = 2;
  // One past the last script entry already printed. Leading context starts no earlier, so no line
  // appears in two hunks.
  std::size_t shown_until = 0;
  for (std::size_t k = 0; k < script.size(); ++k) {
    if (script[k].kind == ' ') continue;
    std::size_t from = k > kContext ? k - kContext : 0;
    from = std::max(from, shown_until);
    if (from > shown_until || k == 0) {
      out << "@@ expected line " << script[from].number << "\n";
    }
    std::size_t to = k;
    // Extend the hunk over nearby changes.
    for (std::size_t r = k; r < script.size() && r <= to + 2 * kContext; ++r) {
      if (script[r].kind != ' ') to = r;
    }
    to = std::min(script.size() - 1, to + kContext);
    for (std::size_t r = from; r <= to; ++r) {
      const Line& line = script[r];
      std::size_t column = 0;
      const Line* other = nullptr;
      // Only a `-` directly followed by a `+` is taken as one changed line. Unpaired lines keep
      // column 0, so their excerpt shows the start of the line.
      if (line.kind == '-' && r + 1 <= to && script[r + 1].kind == '+') {
        other = &script[r + 1];
      } else if (line.kind == '+' && r > from && script[r - 1].kind == '-') {
        other = &script[r - 1];
      }
      if (other) {
        const std::string &x = *line.text, &y = *other->text;
        while (column < x.size() && column < y.size() &&
               x[column] == y[column]) {
          ++column;
        }
      }
      out << line.kind << " " << excerpt(*line.text, column) << "\n";
      if (other && line.kind == '+') {
        out << "  (first difference at column " << column + 1 << ")\n";
      }
    }
    shown_until = to + 1;
    // The loop's own increment then continues at `shown_until`.
    k = to;
  }
  return out.str();
}

// --- recording and comparing
// ---------------------------------------------------

struct Mismatches {
  // Inputs compared so far; `report` fails when this is still zero.
  int cases = 0;
  int recorded = 0;
  std::vector<std::string> reports;
};

bool record_missing() {
  // getenv returns null for an unset variable, which must not reach std::string. Values other than
  // `missing` leave recording off.
  const char* mode = std::getenv("QUILLON_GOLDEN_RECORD");
  return mode && std::string(mode) == "missing";
}

std::string corpus_name(const fs::path& path) {
  // Forward slashes on every platform, since this name also ends up in recorded output.
  return path.lexically_relative(kCorpus).generic_string();
}

void compare(const fs::path& input, const std::string& actual,
             const std::string& again, Mismatches& result) {
  ++result.cases;
  fs::path expected_path = input;
  // Appended to the full name rather than replacing the extension: `a.rs` is recorded in
  // `a.rs.out`. NoOutputWithoutInput undoes exactly this step.
  expected_path += ".out";
  std::string name = corpus_name(input);
  // Checked before the recorded file is looked at, so output that varies between runs is reported
  // even for an input with no recording.
  if (actual != again) {
    result.reports.push_back(name + ": two runs differ\n" +
                             difference(actual, again));
  }
  if (!fs::exists(expected_path)) {
    if (record_missing()) {
      // The temporary stream closes at the end of the statement, so the file is complete before
      // the test goes on. Binary mode keeps the bytes as they will be compared.
      std::ofstream(expected_path, std::ios::binary) << actual;
      ++result.recorded;
      std::printf("recorded %s.out\n", name.c_str());
    } else {
      result.reports.push_back(
          name + ": no " + name +
          ".out (QUILLON_GOLDEN_RECORD=missing records it; review it before "
          "committing)\n");
    }
    return;
  }
  std::string expected = testing::file_contents(expected_path);
  if (expected != actual) {
    result.reports.push_back(name + ": output differs from " + name +
                             ".out (- expected, + now)\n" +
                             difference(expected, actual));
  }
}

void report(const Mismatches& result, const char* what) {
  std::printf("golden %s: %d files, %d recorded, %zu mismatches\n", what,
              result.cases, result.recorded, result.reports.size());
  // Non-fatal failures, so one run lists every mismatch. The count check below keeps an empty or
  // misplaced corpus from passing.
  for (const std::string& r : result.reports) ADD_FAILURE() << r;
  EXPECT_GT(result.cases, 0) << "no " << what << " inputs under " << kCorpus;
}

std::vector<fs::path> inputs_with(const std::string& extension) {
  std::vector<fs::path> paths;
  for (const auto& entry : fs::recursive_directory_iterator(kCorpus)) {
    if (entry.is_regular_file() && entry.path().extension() == extension) {
      paths.push_back(entry.path());
    }
  }
  // Directory iteration has no specified order; sorting keeps the reports in the same order on
  // each run.
  std::sort(paths.begin(), paths.end());
  return paths;
}

// --- expander inputs
// -----------------------------------------------------------

std::string expander_output(const fs::path& input) {
  testing::ProcessResult run =
      testing::run_process({QUILLON_EXPAND, corpus_name(input)}, kCorpus);
  // The exit status always comes first, and a stream that stayed empty gets no section. A
  // recording therefore also fixes which streams were written.
  std::string text = "exit " + std::to_string(run.exit_status) + "\n";
  if (!run.out.empty()) text += "--- stdout\n" + run.out;
  if (!run.err.empty()) text += "--- stderr\n" + run.err;
  return text;
}

TEST(GoldenCorpus, ExpanderOutputIsAsRecorded) {
  Mismatches result;
  for (const fs::path& input : inputs_with(".rs")) {
    compare(input, expander_output(input), expander_output(input), result);
  }
  report(result, "expander");
}

// --- direct calls
// ---------------------------------------------------------------

struct MacroName {
  const char* name;
  MacroId id;
};
// A header naming `all` runs the macros in this order, so reordering or extending the table
// changes the recorded output of such cases.
constexpr MacroName kMacros[] = {
    {"skip_serializing_none", MacroId::SkipSerializingNone},
    {"serde_as", MacroId::SerdeAs},
    {"DeserializeFromStr", MacroId::DeserializeFromStr},
    {"SerializeDisplay", MacroId::SerializeDisplay},
    {"__private_consume_serde_as_attributes",
     MacroId::ConsumeSerdeAsAttributes},
    {"apply", MacroId::Apply},
};

// Source text cannot spell the invisible groups in which a declarative macro
// forwards fragments, so `$( ... )` stands for one.
void make_invisible_groups(TokenStream& tokens) {
  TokenStream out;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    TokenTree& t = tokens[i];
    // Drops the `$` only when a parenthesis group follows; any other `$` stays an ordinary token.
    if (t.is_punct('$') && i + 1 < tokens.size() &&
        tokens[i + 1].is_group(Delimiter::Parenthesis)) {
      continue;
    }
    // The `$` was skipped, not moved into `out`, so it can still be read here.
    if (i > 0 && tokens[i - 1].is_punct('$') &&
        t.is_group(Delimiter::Parenthesis)) {
      t.delimiter = Delimiter::None;
    }
    if (t.is_group()) {
      // Children are held as a slice, so they are copied to a stream, rewritten at every depth and
      // stored again.
      TokenStream children = t.children.stream();
      make_invisible_groups(children);
      t.children = store_tokens(children);
    }
    out.push_back(std::move(t));
  }
  tokens = std::move(out);
}

struct CallCase {
  std::size_t line = 0;  // of the `===` header, 1-based
  std::string header;
  std::string args;
  std::string item;
};

// Positions of one case's tokens in the `.calls` file: the arguments lie on
// the line after the header, the item starts on the line after that.
struct CaseSpans {
  SourceMap spans;
  // First id of the item's tokens; arguments and item share one SourceMap, and ids from here on
  // count as the item's. It has to be set between the two lex calls.
  SpanId item_first = 0;
  std::size_t args_line = 0;

  std::string position(SpanId id, bool end) const {
    SourceLocation start, stop;
    if (!spans.lookup(id, start, stop)) return "?";
    SourceLocation at = end ? stop : start;
    std::size_t line = at.line + args_line - 1 + (id >= item_first ? 1 : 0);
    return std::to_string(line) + ":" + std::to_string(at.column);
  }
};

std::vector<CallCase> parse_calls(const std::string& text) {
  std::vector<CallCase> cases;
  std::size_t start = 0, number = 0;
  enum { kPreamble, kArgs, kItem } at = kPreamble;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    ++number;
    // Tested before the state, so a header opens a new case anywhere, and an item cannot contain a
    // line that starts this way. Lines before the first header are ignored.
    if (line.substr(0, 4) == "=== ") {
      cases.push_back({number, std::string(line.substr(4)), "", ""});
      at = kArgs;
    } else if (at == kArgs) {
      cases.back().args = line;
      at = kItem;
    } else if (at == kItem) {
      cases.back().item.append(line.data(), line.size()).push_back('\n');
    }
    start = end + 1;
  }
  return cases;
}

// Control characters that a message quotes from the input, escaped so that
// the recorded output stays text.
std::string visible(const std::string& message) {
  std::string out;
  for (char c : message) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) {
      char escaped[16];
      std::snprintf(escaped, sizeof escaped, "\\u{%x}", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out;
}

std::string call_result(TokenSlice output, const CaseSpans& where) {
  std::vector<DiagnosticMessage> errors = compile_errors_in(output);
  if (output.empty()) return "(nothing)\n";
  // Each error counts for eight top-level tokens, so the list of errors is used only when the
  // output holds nothing else: two errors make exactly 16 tokens. Errors next to other tokens are
  // printed as source, which keeps those tokens in the recording.
  if (errors.size() * 8 != output.size())
    return std::string(print_tokens(output)) + "\n";
  std::string text;
  for (const DiagnosticMessage& error : errors) {
    if (error.span.start == kCallSite && error.span.end == kCallSite) {
      text += "call site";
    } else {
      text += where.position(error.span.start, false) + "-" +
              where.position(error.span.end, true);
    }
    text += ": error: " + visible(std::string(error.text)) + "\n";
  }
  return text;
}

std::string calls_output(const std::string& text, std::string& problems) {
  std::string out;
  for (const CallCase& c : parse_calls(text)) {
    out += "=== " + c.header + " (line " + std::to_string(c.line) + ")\n";
    std::vector<MacroName> macros;
    std::istringstream names(c.header);
    for (std::string name; std::getline(names, name, ',');) {
      // A blank name becomes empty here, since npos + 1 wraps to 0 in the second erase, and is
      // then reported as an unknown macro.
      name.erase(0, name.find_first_not_of(' '));
      name.erase(name.find_last_not_of(' ') + 1);
      bool known = false;
      for (const MacroName& m : kMacros) {
        if (name == "all" || name == m.name) {
          macros.push_back(m);
          known = true;
        }
      }
      if (!known) {
        problems += "line " + std::to_string(c.line) + ": unknown macro `" +
                    name + "`\n";
      }
    }
    CaseSpans where;
    where.args_line = c.line + 1;
    TokenStream args, item;
    DiagnosticMessage error;
    // A lexing error is recorded as the case's result and ends only that case, so the corpus can
    // hold malformed input too.
    if (!lex(c.args, where.spans, args, &error)) {
      out += "lex error in the arguments at " +
             std::to_string(where.args_line) + ":" +
             std::to_string(where.spans.start_of(error.span.start).column) +
             ": " + std::string(error.text) + "\n";
      continue;
    }
    where.item_first = where.spans.next_id();
    if (!lex(c.item, where.spans, item, &error)) {
      out += "lex error in the item at " +
             std::to_string(where.args_line +
                            where.spans.start_of(error.span.start).line) +
             ":" +
             std::to_string(where.spans.start_of(error.span.start).column) +
             ": " + std::string(error.text) + "\n";
      continue;
    }
    // Done after both texts are lexed, since `$( )` has meaning only in these files and the lexer
    // sees ordinary tokens.
    make_invisible_groups(args);
    make_invisible_groups(item);
    for (const MacroName& m : macros) {
      out += std::string("--- ") + m.name + "\n";
      out += call_result(expand_macro(m.id, args, item), where);
    }
  }
  return out;
}

TEST(GoldenCorpus, DirectCallOutputIsAsRecorded) {
  Mismatches result;
  for (const fs::path& input : inputs_with(".calls")) {
    std::string text = testing::file_contents(input);
    std::string problems;
    std::string first = calls_output(text, problems);
    std::string second = calls_output(text, problems);
    // An unknown name leaves no trace in the output itself, so it is reported apart from the
    // comparison.
    if (!problems.empty()) {
      result.reports.push_back(corpus_name(input) + ":\n" + problems);
    }
    compare(input, first, second, result);
  }
  report(result, "calls");
}

// Every recorded output belongs to an input.
TEST(GoldenCorpus, NoOutputWithoutInput) {
  for (const fs::path& out : inputs_with(".out")) {
    fs::path input = out;
    // Strips only the last extension: `a.calls.out` must have `a.calls` beside it.
    input.replace_extension();
    EXPECT_TRUE(fs::exists(input)) << corpus_name(out) << " has no input";
  }
}

}  // namespace
}  // namespace quillon
