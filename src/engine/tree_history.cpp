#include "engine/tree_history.h"

#include <fmt/format.h>

namespace vantorel {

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

CommitAuthor CommitAuthor::WithMailAt(std::string_view server_name) const {
  CommitAuthor out = *this;
  if (!out.email.empty()) return out;
  std::string local = name;
  for (char& c : local)
    if (c == ' ' || c == '<' || c == '>') c = '_';
  std::string host(server_name);
  for (char& c : host)
    if (c == ' ' || c == '<' || c == '>') c = '_';
  out.email = local + "@" + host;
  return out;
}

std::string CommitMessage(std::string_view server_name, const TreeChanges& c) {
  return fmt::format("{}: {} changed, {} added, {} removed", server_name, c.changed, c.added, c.removed);
}

void CountTreeChange(TreeChanges& changes, char status, std::string_view path) {
  if (!path.ends_with(".sql")) return;
  switch (status) {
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

TreeChanges CommitTree(const std::filesystem::path& root, std::string_view server_name, const CommitAuthor& author) {
#ifdef VANTOREL_HAVE_LIBGIT2
  return CommitTreeWithLibgit2(root, server_name, author);
#else
  return CommitTreeWithGitProgram(root, server_name, author);
#endif
}

}  // namespace vantorel
