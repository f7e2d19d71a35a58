// The history of a server's object tree: the tree is a git repository (made on first
// use), and a run that changed something becomes one commit whose message names the
// server and what changed ("DB01: 3 changed, 1 added, 0 removed"). A run that changed
// nothing makes no commit.
//
// git is run as a child process with its arguments as a vector (base/child_process.h),
// with the repository and the work tree named on every call, so neither a repository
// around the output directory nor GIT_DIR in the environment can take the commit.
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
};

struct TreeChanges {
  int added = 0;
  int changed = 0;
  int removed = 0;
  bool Any() const { return added + changed + removed > 0; }
};

// The message of a commit.
std::string CommitMessage(std::string_view server_name, const TreeChanges& changes);

class TreeHistory {
 public:
  using Runner = std::function<ChildResult(const std::vector<std::string>& argv, const std::string& working_dir)>;

  // `git` is the program to run ("git": found on PATH).
  TreeHistory(std::filesystem::path root, std::string git = "git", Runner runner = RunChildProcess);

  // Records the tree as it is now; what changed since the last commit (nothing committed
  // when nothing did). Only the objects' .sql files are counted. Throws `VError` when git
  // cannot be run or fails.
  TreeChanges Commit(std::string_view server_name, const CommitAuthor& author);

 private:
  ChildResult Git(std::vector<std::string> args, bool with_repository = true);

  std::filesystem::path root_;
  std::string git_;
  Runner runner_;
};

}  // namespace vantorel
