#include "engine/tree_history.h"

#include <fmt/format.h>

#include "base/error.h"
#include "base/platform.h"

namespace vantorel {
namespace fs = std::filesystem;

CommitAuthor CommitAuthor::Parse(std::string_view text) {
  auto trim = [](std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return std::string(s);
  };
  const size_t open = text.find('<');
  const size_t close = text.rfind('>');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open) return {trim(text), {}};
  return {trim(text.substr(0, open)), trim(text.substr(open + 1, close - open - 1))};
}

std::string CommitMessage(std::string_view server_name, const TreeChanges& c) {
  return fmt::format("{}: {} changed, {} added, {} removed", server_name, c.changed, c.added, c.removed);
}

TreeHistory::TreeHistory(fs::path root, std::string git, Runner runner)
    : root_(std::move(root)), git_(std::move(git)), runner_(std::move(runner)) {}

ChildResult TreeHistory::Git(std::vector<std::string> args, bool with_repository) {
  std::vector<std::string> argv{git_};
  if (with_repository) {
    argv.push_back("--git-dir=" + FromPath(root_ / ".git"));
    argv.push_back("--work-tree=" + FromPath(root_));
  }
  argv.insert(argv.end(), args.begin(), args.end());
  ChildResult r = runner_(argv, FromPath(root_));
  if (r.exit_code != 0) {
    throw VError(err::kInvalidCall,
                 fmt::format("git {} failed ({}): {}", args.empty() ? "" : args.front(), r.exit_code, r.output));
  }
  return r;
}

TreeChanges TreeHistory::Commit(std::string_view server_name, const CommitAuthor& author) {
  fs::create_directories(root_);
  std::error_code ec;
  if (!fs::exists(root_ / ".git", ec)) Git({"init", "--quiet", FromPath(root_)}, /*with_repository=*/false);
  Git({"add", "--all", "--", "."});
  // NUL-separated: "<status>\0<path>\0" for each path, none renamed.
  const ChildResult diff = Git({"diff", "--cached", "--name-status", "--no-renames", "-z"});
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
    if (!path.ends_with(".sql") || status.empty()) continue;
    switch (status[0]) {
      case 'A':
        ++changes.added;
        break;
      case 'D':
        ++changes.removed;
        break;
      default:
        ++changes.changed;
        break;
    }
  }
  // _order.txt alone can change when objects only moved in the order.
  const ChildResult staged = Git({"diff", "--cached", "--name-only", "-z"});
  if (staged.output.empty()) return changes;
  // The identity is given on the command line, so a machine without a git identity
  // still commits, and the author is the one the run names.
  Git({"-c", "user.name=" + author.name, "-c", "user.email=" + author.email, "commit", "--quiet", "--no-verify",
       "--message=" + CommitMessage(server_name, changes)});
  return changes;
}

}  // namespace vantorel
