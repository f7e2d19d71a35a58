// What this program says it is: the release it was built as (the number is set once, in the
// build files, and shared with the package and the manual page) and, when it was built from
// a git checkout, the commit.
#pragma once

#include <string>

namespace vantorel {

// The release, "0.1.0".
std::string ReleaseVersion();

// The commit the program was built from ("3928385abcde", with " with local changes" when
// tracked files differed from it), or empty when it was not built from a checkout.
std::string BuildCommit();

// The line `--version` prints: "vantorel 0.1.0 (commit 3928385abcde)", or "vantorel 0.1.0".
std::string VersionLine();

}  // namespace vantorel
