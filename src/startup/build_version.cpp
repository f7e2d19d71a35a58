#include "startup/build_version.h"

#include "build_commit.inc"  // generated at every build: VANTOREL_BUILD_COMMIT

namespace vantorel {

std::string ReleaseVersion() { return VANTOREL_VERSION; }

std::string BuildCommit() { return VANTOREL_BUILD_COMMIT; }

std::string VersionLine() {
  std::string line = "vantorel " + ReleaseVersion();
  if (const std::string commit = BuildCommit(); !commit.empty()) line += " (commit " + commit + ")";
  return line;
}

}  // namespace vantorel
