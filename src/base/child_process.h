// Running another program and waiting for it: the program and its arguments as a vector,
// handed to the operating system as they are, never through a shell, so no argument can
// become a second command, a redirection or a wildcard.
//
// The child's standard output and standard error are read together into one text (for
// the caller's error message); its standard input is empty. A program that cannot be
// started is a `VError` with the system's reason; a program that ran is a result, whatever
// its exit status.
#pragma once

#include <string>
#include <vector>

namespace vantorel {

struct ChildResult {
  int exit_code = 0;   // the program's exit status; -1 when a signal ended it
  std::string output;  // its standard output and standard error, as it wrote them
};

// Runs `argv[0]` (found on PATH when it names no directory) with `argv[1..]` as its
// arguments, in `working_directory` (UTF-8), and waits for it to end.
ChildResult RunChildProcess(const std::vector<std::string>& argv, const std::string& working_directory);

// The one command line that Windows' standard argument parsing (CommandLineToArgvW and
// the C runtime) reads back as exactly `argv`: each argument quoted when it holds a blank,
// a tab or a quote, or is empty, with its backslashes doubled before a quote.
std::string WindowsCommandLine(const std::vector<std::string>& argv);

}  // namespace vantorel
