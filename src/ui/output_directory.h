// Whether the scripts can go into the chosen destination directory, asked before a run.
//
// A run that finds its directory missing or read-only fails only when it opens its first
// file, in the middle of the server-level scripts, and its log (saved into the same
// directory) is lost with it. The window therefore looks at the directory before it locks
// itself: it offers to create a missing one and refuses one that cannot be written.
#pragma once

#include <string>

namespace vantorel {

enum class DirectoryState {
  kWritable,      // a directory in which files can be created
  kMissing,       // nothing of that name
  kNotDirectory,  // a file (or something else) of that name
  kNotWritable,   // a directory in which nothing can be created
};

// Looks at `dir` (UTF-8; a trailing separator is allowed). Writability is tried, not
// guessed from permission bits: a uniquely named subdirectory is created and removed.
DirectoryState ProbeDirectory(const std::string& dir);

// Creates `dir` with every missing parent. Returns an empty text on success, else the
// system's reason.
std::string CreateDirectoryWithParents(const std::string& dir);

}  // namespace vantorel
