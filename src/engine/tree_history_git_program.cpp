// The tree's history through the git program, for the build that has no libgit2.
#include <fmt/format.h>

#include "base/error.h"
#include "base/platform.h"
#include "engine/tree_history.h"

namespace vantorel {
namespace fs = std::filesystem;
namespace {

class GitProgram {
 public:
  GitProgram(const fs::path& root, const std::string& git, const GitRunner& runner)
      : root_(root), git_(git), runner_(runner) {}

  // Runs one git command on the tree's repository. Settings of the account or the system
  // that would start another program (hooks, a signing program, a file system monitor,
  // the attributes' filter drivers, a background gc) or change what is recorded (line
  // ends, ignored files) are overridden for the call; the repository and the work tree
  // are named, so neither GIT_DIR nor a repository around the output directory is used.
  ChildResult Run(std::vector<std::string> args) const {
    std::vector<std::string> argv{git_, "--git-dir=" + FromPath(root_ / ".git"), "--work-tree=" + FromPath(root_)};
    for (const char* setting :
         {"commit.gpgSign=false", "core.fsmonitor=false", "core.autocrlf=false", "core.safecrlf=false",
          "core.excludesFile=", "core.attributesFile=", "gc.auto=0", "maintenance.auto=false"}) {
      argv.push_back("-c");
      argv.push_back(setting);
    }
    // A folder that never exists: no hook is found, whatever the repository holds.
    argv.push_back("-c");
    argv.push_back("core.hooksPath=" + FromPath(root_ / ".git" / "no-hooks"));
    argv.insert(argv.end(), args.begin(), args.end());
    ChildResult r = runner_(argv, FromPath(root_));
    if (r.exit_code != 0) {
      throw VError(err::kInvalidCall,
                   fmt::format("git {} failed ({}): {}", args.empty() ? "" : args.front(), r.exit_code, r.output));
    }
    return r;
  }

 private:
  const fs::path& root_;
  const std::string& git_;
  const GitRunner& runner_;
};

}  // namespace

TreeChanges CommitTreeWithGitProgram(const fs::path& root, std::string_view server_name, const CommitAuthor& author,
                                     const std::string& git, const GitRunner& runner) {
  const GitProgram program(root, git, runner);
  fs::create_directories(root);
  std::error_code ec;
  // Made where it is named, whatever GIT_DIR says; no template's hooks copied in.
  if (!fs::exists(root / ".git", ec)) program.Run({"init", "--quiet", "--template="});
  program.Run({"add", "--all", "--", "."});
  // NUL-separated: "<status>\0<path>\0" for each path, none renamed.
  const ChildResult diff = program.Run({"diff", "--cached", "--name-status", "--no-renames", "-z"});
  TreeChanges changes;
  const std::string& out = diff.output;
  size_t i = 0;
  while (i < out.size()) {
    const size_t status_end = out.find('\0', i);
    if (status_end == std::string::npos) break;
    const size_t path_end = out.find('\0', status_end + 1);
    const std::string status = out.substr(i, status_end - i);
    const std::string path =
        out.substr(status_end + 1, path_end == std::string::npos ? std::string::npos : path_end - status_end - 1);
    i = path_end == std::string::npos ? out.size() : path_end + 1;
    if (!status.empty()) CountTreeChange(changes, status[0], path);
  }
  // _order.txt alone can change when objects only moved in the order.
  const ChildResult staged = program.Run({"diff", "--cached", "--name-only", "-z"});
  if (staged.output.empty()) return changes;
  // The identity is given on the command line, so a machine without a git identity
  // still commits, and the author is the one the run names.
  program.Run({"-c", "user.name=" + author.name, "-c", "user.email=" + author.email, "commit", "--quiet", "--no-verify",
               "--message=" + CommitMessage(server_name, changes)});
  changes.committed = true;
  return changes;
}

}  // namespace vantorel
