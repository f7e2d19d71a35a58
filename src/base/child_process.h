// Running another program: the program and its arguments as a vector, handed to the
// operating system as they are, never through a shell, so no argument can become a
// second command, a redirection or a wildcard.
//
// `RunChildProcess` waits for it: the child's standard output and standard error are
// read together into one text (for the caller's error message); its standard input is
// empty. `ChildProcess` runs beside the caller, for work that must not share this process
// (one server of an estate run, whose failure, crash or hang never touches the others):
// it gets a text on its standard input (which is then closed), so what it is given never
// shows on the process list; its standard output and error are kept apart in unnamed
// temporary files and read once it has ended; it inherits no other child's pipes or
// files. A program that cannot be started is a `VError` with the system's reason; a
// program that ran is a result, whatever its exit status.
#pragma once

#include <memory>
#include <optional>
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

class ChildProcess {
 public:
  // Starts `program` with `args` (without the program's own name). Throws VError with
  // the system's reason when it cannot be started.
  ChildProcess(const std::string& program, const std::vector<std::string>& args, const std::string& input);
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  // A child still running is ended.
  ~ChildProcess();

  // Its exit status once it has ended, without waiting; a child ended by a signal (or
  // on Windows by an unhandled exception) gives 1.
  std::optional<int> Poll();
  // What it has written on standard output since the last call, while it runs (what it
  // tells of its progress); the whole of it is still in Output() once it has ended.
  std::string NewOutput();
  // What it wrote on standard output and standard error, once Poll has given a status.
  const std::string& Output() const { return output_; }
  const std::string& Errors() const { return errors_; }

 private:
  struct Handles;
  std::unique_ptr<Handles> handles_;
  std::optional<int> status_;
  std::string output_;
  std::string errors_;
};

// The path of the running program, for starting it again as a child.
std::string OwnProgramPath();

}  // namespace vantorel
