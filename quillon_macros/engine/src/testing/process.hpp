// Runs a program for the tests that check a built binary: its standard
// output, standard error and exit status. POSIX only (the command goes
// through the shell).
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace quillon::testing {

struct ProcessResult {
  int exit_status = -1;  // -1: did not exit normally (killed by a signal)
  std::string out;
  std::string err;
};

// `text` as one shell word.
inline std::string shell_quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

inline std::string file_contents(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in),
                     std::istreambuf_iterator<char>());
}

// Runs `arguments` (program first) in `directory` with standard input read
// from `input_path`.
inline ProcessResult run_process(const std::vector<std::string>& arguments,
                                 const std::filesystem::path& directory,
                                 const std::string& input_path = "/dev/null") {
  static int calls = 0;
  std::filesystem::path scratch =
      std::filesystem::temp_directory_path() /
      ("quillon-process-" + std::to_string(::getpid()) + "-" +
       std::to_string(calls++));
  std::string out_path = scratch.string() + ".out";
  std::string err_path = scratch.string() + ".err";
  std::ostringstream command;
  command << "cd " << shell_quoted(directory.string()) << " &&";
  for (const std::string& argument : arguments) {
    command << " " << shell_quoted(argument);
  }
  command << " <" << shell_quoted(input_path) << " >" << shell_quoted(out_path)
          << " 2>" << shell_quoted(err_path);
  int status = std::system(command.str().c_str());
  ProcessResult result;
  if (status != -1 && WIFEXITED(status))
    result.exit_status = WEXITSTATUS(status);
  result.out = file_contents(out_path);
  result.err = file_contents(err_path);
  std::filesystem::remove(out_path);
  std::filesystem::remove(err_path);
  return result;
}

}  // namespace quillon::testing
