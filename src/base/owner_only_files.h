// Files that only their owner may read, made so from their first moment.
//
// Some files are written by a library that creates them with the usual mode and restricts
// them only afterwards (Qt's settings file): in between, anyone could open them, and an
// open file stays readable after its mode changes. `OwnerOnlyFileScope` makes every file
// the process creates while it lives owner-only from the start (POSIX: umask 077; the
// previous mask comes back when it ends), and `MakeOwnerOnlyDirectory` gives such files a
// directory no one else can enter. On Windows both do nothing: the per-user settings live
// in the registry, and the program's own output files get their access list when created.
#pragma once

#include <filesystem>

namespace vantorel {

class OwnerOnlyFileScope {
 public:
  OwnerOnlyFileScope();
  ~OwnerOnlyFileScope();
  OwnerOnlyFileScope(const OwnerOnlyFileScope&) = delete;
  OwnerOnlyFileScope& operator=(const OwnerOnlyFileScope&) = delete;

 private:
  unsigned previous_ = 0;
};

// Creates `dir` (and any missing directory above it, as usual) with the last level
// readable, writable and searchable by its owner only. A directory that exists is left
// as it is. Failures are passed over: the write that follows reports its own.
void MakeOwnerOnlyDirectory(const std::filesystem::path& dir);

}  // namespace vantorel
