// Whether a directory can take the files of a run, asked before anything starts.
//
// An unattended run whose output directory is missing (a mistyped path, a "~" the shell
// did not expand) would otherwise connect, remove old files and script with every file
// failing, and leave no log anywhere. The check looks at the directory itself (on
// Windows, whose access lists answer only to a try, it opens a hidden temporary file
// there that is gone when it is closed).
#pragma once

#include <string>
#include <string_view>

namespace vantorel {

enum class DirectoryState {
  kWritable,      // an existing directory the process may create files in
  kMissing,       // nothing of that name (also no directory given)
  kNotDirectory,  // a file, or something else, of that name
  kUnreadable,    // it cannot be looked at
  kNotWritable,   // a directory the process may not create files in
};

struct DirectoryCheck {
  DirectoryState state = DirectoryState::kWritable;
  std::string problem;  // empty when writable; else as DirectoryProblem says it
};

// Looks at `dir` (a trailing separator is allowed).
DirectoryCheck CheckDirectory(std::string_view dir);

// Empty when `dir` is an existing directory the process may create files in; else what
// is wrong, as a phrase ("it does not exist", "it is not a directory", "it is not
// writable (Permission denied)").
std::string DirectoryProblem(std::string_view dir);

}  // namespace vantorel
