// The history of a server's object tree: the tree is a git repository (made on first
// use), and a run that changed something becomes one commit whose message names the
// server and what changed ("DB01: 3 changed, 1 added, 0 removed"). A run that changed
// nothing makes no commit.
//
// The commit is made with libgit2, inside the process: no git program, hook, signing
// program or credential helper is ever run, and neither the account's git configuration
// (global, XDG or system files) nor GIT_DIR nor a repository around the output directory
// has a say. The Windows build has no libgit2 to link (its cross toolchain has none) and
// runs the git program instead, with every setting that could start another program or
// change what is recorded overridden on its command line.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/child_process.h"

namespace vantorel {

// Who a commit is by: "Name <mail>" as --git-author takes it, or a bare name.
struct CommitAuthor {
  std::string name;
  std::string email;
  static CommitAuthor Parse(std::string_view text);
  // A commit needs a mail: without one, the name (blanks and angle brackets as '_')
  // at the server, "sa@DB01".
  CommitAuthor WithMailAt(std::string_view server_name) const;
};

struct TreeChanges {
  int added = 0;
  int changed = 0;
  int removed = 0;
  // Whether a commit was made: also when only the run order (_order.txt) changed.
  bool committed = false;
  bool Any() const { return added + changed + removed > 0; }
};

// The message of a commit.
std::string CommitMessage(std::string_view server_name, const TreeChanges& changes);

// Counts one path of the diff between the last commit and the tree: only the objects'
// .sql files count. `status` is 'A' (added), 'D' (deleted) or anything else (changed).
void CountTreeChange(TreeChanges& changes, char status, std::string_view path);

// Records the tree under `root` as it is now, the build's way (libgit2, or the git
// program on Windows); what changed since the last commit. Throws `VError` when the
// repository cannot be made, read or written.
TreeChanges CommitTree(const std::filesystem::path& root, std::string_view server_name, const CommitAuthor& author);

#ifdef VANTOREL_HAVE_LIBGIT2
TreeChanges CommitTreeWithLibgit2(const std::filesystem::path& root, std::string_view server_name,
                                  const CommitAuthor& author);
#endif

// The same with the git program `git` ("git": found on PATH), run through `runner`.
using GitRunner = std::function<ChildResult(const std::vector<std::string>& argv, const std::string& working_dir)>;
TreeChanges CommitTreeWithGitProgram(const std::filesystem::path& root, std::string_view server_name,
                                     const CommitAuthor& author, const std::string& git = "git",
                                     const GitRunner& runner = RunChildProcess);

}  // namespace vantorel
