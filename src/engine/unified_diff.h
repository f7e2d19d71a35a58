// The differences between two texts as a unified diff ("@@ -a,b +c,d @@" hunks of lines
// with " ", "-" and "+"), for a DBA to read what changed in an object's script.
//
// The edit script comes from dtl (Debian's libdtl-dev), a header-only library made for
// exactly this: the shortest edit script of two sequences and its unified hunks.
#pragma once

#include <string>
#include <vector>

namespace vantorel {

// The hunks that turn `before` into `after`, three lines of context around each change,
// one line of the result per element (no line ends). Empty when the two are equal.
std::vector<std::string> UnifiedDiff(const std::vector<std::string>& before, const std::vector<std::string>& after);

}  // namespace vantorel
