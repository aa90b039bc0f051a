// quillon-expand as a user runs it: how it reads its input and reports what
// it cannot read. Expansion itself is checked by the golden corpus.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "testing/process.hpp"
#include "utils/standard_strings.hpp"

namespace quillon {
namespace {

namespace fs = std::filesystem;
using testing::run_process;

constexpr const char* kSource =
    "#[skip_serializing_none] #[derive(Serialize)]\n"
    "struct S { a: Option<u8> }\n";
constexpr const char* kExpanded =
    "# [derive (Serialize)] struct S { "
    "# [serde (skip_serializing_if = \"Option::is_none\")] a : Option < u8 > "
    "}\n";

// Each test gets a directory of its own holding three inputs: one that expands, one with a stray
// closing brace, and one whose attribute sits on a function. Tests run the real program against
// those files and compare its exit status, stdout and stderr.
class ExpandCliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's files.
    dir_ = fs::temp_directory_path() /
           ("quillon-expand-test-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    write("item.rs", kSource);
    // The position expected later depends on this layout: the unmatched brace is the first
    // character of the third line, hence 3:1.
    write("broken.rs", "#[serde_as]\nstruct S { a: u8 }\n}\n");
    // The leading newline and two spaces put the attribute at 2:3, so an error that ignored blank
    // space would show a wrong position.
    write("wrong.rs", "\n  #[skip_serializing_none] fn f() {}\n");
  }
  void TearDown() override {
    // Most tests never create unreadable.rs, so changing its permissions fails there; the error
    // code overloads keep that from throwing.
    std::error_code ignored;
    fs::permissions(dir_ / "unreadable.rs", fs::perms::owner_all,
                    fs::perm_options::replace, ignored);
    fs::remove_all(dir_, ignored);
  }
  void write(const std::string& name, const std::string& text) {
    // The temporary stream closes at the end of this statement, so the text is on disk before any
    // program is started.
    std::ofstream(dir_ / name, std::ios::binary) << text;
  }
  testing::ProcessResult expand(std::vector<std::string> arguments,
                                const std::string& input = "/dev/null") {
    // The program's path must come first, as argv[0]; the vector is taken by value, so the
    // caller's list is unchanged.
    arguments.insert(arguments.begin(), QUILLON_EXPAND);
    return run_process(arguments, dir_, input);
  }

  fs::path dir_;
};

TEST_F(ExpandCliTest, ReadsAFileStandardInputOrDash) {
  for (const auto& [arguments, input] :
       std::vector<std::pair<std::vector<std::string>, std::string>>{
           {{"item.rs"}, "/dev/null"}, {{"-"}, "item.rs"}, {{}, "item.rs"}}) {
    testing::ProcessResult result = expand(arguments, input);
    EXPECT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(result.out, kExpanded);
    EXPECT_EQ(result.err, "");
  }
}

TEST_F(ExpandCliTest, NamesTheInputInErrors) {
  struct Case {
    std::vector<std::string> arguments;
    std::string input;
    std::string err;
  };
  for (const Case& c : std::vector<Case>{
           {{"broken.rs"},
            "",
            "broken.rs:3:1: error: unexpected closing "
            "delimiter: `}`\n"},
           {{"-"},
            "broken.rs",
            "<stdin>:3:1: error: unexpected closing "
            "delimiter: `}`\n"},
           {{"wrong.rs"},
            "",
            "wrong.rs:2:3: error: The attribute can only "
            "be applied to struct or enum definitions.\n"},
       }) {
    // An empty input in the table stands for /dev/null, so the cases that name a file get nothing
    // on standard input.
    testing::ProcessResult result =
        expand(c.arguments, c.input.empty() ? "/dev/null" : c.input);
    EXPECT_EQ(result.exit_status, 1) << c.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.err);
  }
}

// What cannot be read is reported with the reason, nothing goes to stdout,
// and the status is 2.
void expect_read_failure(const testing::ProcessResult& result,
                         const std::string& start) {
  EXPECT_EQ(result.exit_status, 2) << start;
  EXPECT_EQ(result.out, "") << start;
  // Searching backwards from position 0 can match only at the very start, which makes this a
  // prefix test.
  EXPECT_EQ(result.err.rfind(start, 0), 0u) << result.err;
  // The extra 1 is the final newline. For the 33-character start that names sub, the message needs
  // at least 35 characters: one of reason and the newline.
  EXPECT_GT(result.err.size(), start.size() + 1) << "no reason given";
  EXPECT_EQ(result.err.back(), '\n');
}

TEST_F(ExpandCliTest, ReportsWhatItCannotRead) {
  // A directory can be opened for reading on Linux and fails only when read, so the message
  // expected is "cannot read", not "cannot open".
  fs::create_directory(dir_ / "sub");
  expect_read_failure(expand({"sub"}), "quillon-expand: cannot read sub: ");
  expect_read_failure(expand({"-"}, "sub"),
                      "quillon-expand: cannot read standard input: ");
  expect_read_failure(expand({"missing.rs"}),
                      "quillon-expand: cannot open missing.rs: ");
}

TEST_F(ExpandCliTest, ReportsAFileItMayNotOpen) {
  write("unreadable.rs", kSource);
  fs::permissions(dir_ / "unreadable.rs", fs::perms::none,
                  fs::perm_options::replace);
  // A privileged user such as root can open the file despite its permissions, so the test tries it
  // first and skips where no failure can be provoked.
  if (std::ifstream(dir_ / "unreadable.rs").is_open()) {
    GTEST_SKIP() << "running with the right to read any file";
  }
  expect_read_failure(expand({"unreadable.rs"}),
                      "quillon-expand: cannot open unreadable.rs: ");
}

TEST_F(ExpandCliTest, ReportsAReadErrorAfterOpening) {
  // Linux opens a process's memory file, but reading at offset 0 fails.
  if (!fs::exists("/proc/self/mem")) GTEST_SKIP() << "no /proc/self/mem";
  expect_read_failure(expand({"/proc/self/mem"}),
                      "quillon-expand: cannot read /proc/self/mem: ");
}

TEST_F(ExpandCliTest, RejectsExtraArguments) {
  // Both names are the same valid file, so the failure can come only from the number of arguments.
  testing::ProcessResult result = expand({"item.rs", "item.rs"});
  EXPECT_EQ(result.exit_status, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "usage: quillon-expand [FILE]\n");
}

}  // namespace
}  // namespace quillon
