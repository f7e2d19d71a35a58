// Creating the destination directory that the user agreed to have created.
//
// Generate looks at the directory before it locks the window (base/writable_directory.h):
// a missing one is offered for creation, one that cannot take the scripts is refused. A
// run that found its directory missing would fail only at its first file, in the middle of
// the server-level scripts, and lose its log with it.
#pragma once

#include <string>

namespace vantorel {

// Creates `dir` (UTF-8; a trailing separator is allowed) with every missing parent.
// Returns an empty text on success, else the system's reason.
std::string CreateDirectoryWithParents(const std::string& dir);

}  // namespace vantorel
