// The tree's history through libgit2.
#include <git2.h>

#include <fmt/format.h>

#include <memory>

#include "base/error.h"
#include "base/platform.h"
#include "engine/tree_history.h"

namespace vantorel {
namespace fs = std::filesystem;
namespace {

// libgit2's reason for the last failure, as the error's text.
[[noreturn]] void Fail(const char* what) {
  const git_error* e = git_error_last();
  throw VError(err::kInvalidCall,
               fmt::format("git {} failed: {}", what, e != nullptr ? e->message : "no reason given"));
}

void Check(int rc, const char* what) {
  if (rc < 0) Fail(what);
}

template <typename T, void (*Free)(T*)>
struct Freer {
  void operator()(T* p) const { Free(p); }
};
template <typename T, void (*Free)(T*)>
using Owned = std::unique_ptr<T, Freer<T, Free>>;

using Repository = Owned<git_repository, git_repository_free>;
using Index = Owned<git_index, git_index_free>;
using Tree = Owned<git_tree, git_tree_free>;
using Commit = Owned<git_commit, git_commit_free>;
using Diff = Owned<git_diff, git_diff_free>;
using Signature = Owned<git_signature, git_signature_free>;
using Reference = Owned<git_reference, git_reference_free>;

// The library for the length of one commit. The configuration files of the account and
// the system are not read: line-end conversion, ignore lists, owners allowed and the
// first branch's name come from the repository alone, so every account records the same.
class Library {
 public:
  Library() {
    Check(git_libgit2_init(), "start");
    for (int level :
         {GIT_CONFIG_LEVEL_SYSTEM, GIT_CONFIG_LEVEL_XDG, GIT_CONFIG_LEVEL_GLOBAL, GIT_CONFIG_LEVEL_PROGRAMDATA})
      Check(git_libgit2_opts(GIT_OPT_SET_SEARCH_PATH, level, ""), "start");
  }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
  ~Library() { git_libgit2_shutdown(); }
};

}  // namespace

TreeChanges CommitTreeWithLibgit2(const fs::path& root, std::string_view server_name, const CommitAuthor& author) {
  const Library library;
  fs::create_directories(root);
  const std::string where = FromPath(root);
  git_repository* raw_repo = nullptr;
  std::error_code ec;
  if (fs::exists(root / ".git", ec)) {
    // Only the tree's own repository: no search upwards, GIT_DIR not read.
    Check(git_repository_open_ext(&raw_repo, where.c_str(), GIT_REPOSITORY_OPEN_NO_SEARCH, nullptr), "open");
  } else {
    Check(git_repository_init(&raw_repo, where.c_str(), /*is_bare=*/0), "init");
  }
  const Repository repo(raw_repo);
  if (git_repository_is_bare(repo.get())) Fail("open (a bare repository has no tree)");

  // The index as `git add --all`: gone files removed, new and changed ones added.
  git_index* raw_index = nullptr;
  Check(git_repository_index(&raw_index, repo.get()), "index");
  const Index index(raw_index);
  Check(git_index_update_all(index.get(), nullptr, nullptr, nullptr), "add");
  Check(git_index_add_all(index.get(), nullptr, GIT_INDEX_ADD_DEFAULT, nullptr, nullptr), "add");
  Check(git_index_write(index.get()), "add");
  git_oid tree_id;
  Check(git_index_write_tree(&tree_id, index.get()), "write-tree");
  git_tree* raw_tree = nullptr;
  Check(git_tree_lookup(&raw_tree, repo.get(), &tree_id), "write-tree");
  const Tree tree(raw_tree);

  // The last commit, none in a new repository.
  Commit parent;
  Tree parent_tree;
  git_reference* raw_head = nullptr;
  const int head_rc = git_repository_head(&raw_head, repo.get());
  if (head_rc == 0) {
    const Reference head(raw_head);
    git_commit* raw_parent = nullptr;
    Check(git_commit_lookup(&raw_parent, repo.get(), git_reference_target(head.get())), "log");
    parent.reset(raw_parent);
    git_tree* raw_parent_tree = nullptr;
    Check(git_commit_tree(&raw_parent_tree, parent.get()), "log");
    parent_tree.reset(raw_parent_tree);
  } else if (head_rc != GIT_EUNBORNBRANCH && head_rc != GIT_ENOTFOUND) {
    Fail("log");
  }

  TreeChanges changes;
  if (parent_tree != nullptr && git_oid_equal(git_tree_id(parent_tree.get()), &tree_id)) return changes;
  // Renames are not looked for: a renamed object is one removed and one added.
  git_diff* raw_diff = nullptr;
  Check(git_diff_tree_to_tree(&raw_diff, repo.get(), parent_tree.get(), tree.get(), nullptr), "diff");
  const Diff diff(raw_diff);
  for (size_t i = 0, n = git_diff_num_deltas(diff.get()); i < n; ++i) {
    const git_diff_delta* d = git_diff_get_delta(diff.get(), i);
    switch (d->status) {
      case GIT_DELTA_ADDED:
        CountTreeChange(changes, 'A', d->new_file.path);
        break;
      case GIT_DELTA_DELETED:
        CountTreeChange(changes, 'D', d->old_file.path);
        break;
      default:
        CountTreeChange(changes, 'M', d->new_file.path);
        break;
    }
  }

  git_signature* raw_signature = nullptr;
  Check(git_signature_now(&raw_signature, author.name.c_str(), author.email.c_str()), "commit (author)");
  const Signature signature(raw_signature);
  const std::string message = CommitMessage(server_name, changes) + "\n";
  const git_commit* parents[] = {parent.get()};
  git_oid commit_id;
  Check(git_commit_create(&commit_id, repo.get(), "HEAD", signature.get(), signature.get(), nullptr, message.c_str(),
                          tree.get(), parent != nullptr ? 1 : 0, parents),
        "commit");
  changes.committed = true;
  return changes;
}

}  // namespace vantorel
