// The history of the object tree, each way the builds write it (libgit2; the git program
// of the Windows build), over a small tree: what is counted, when a commit is made, who
// it is by, and that nothing of the account's git configuration or the repository's hooks
// runs or changes what is recorded.
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include <gtest/gtest.h>

#include "base/child_process.h"
#include "base/error.h"
#include "base/platform.h"
#include "engine/tree_history.h"

namespace vantorel::testing {
namespace {
namespace fs = std::filesystem;

using CommitFn = TreeChanges (*)(const fs::path&, std::string_view, const CommitAuthor&);

// One implementation under test: the function to call, and a name from which the suite's test name
// is built at the bottom.
struct Way {
  const char* name;
  CommitFn commit;
};

// Has exactly the CommitFn signature, so its address can stand in a Way beside the libgit2
// function.
TreeChanges WithGitProgram(const fs::path& root, std::string_view server, const CommitAuthor& author) {
  return CommitTreeWithGitProgram(root, server, author);
}

// The libgit2 entry exists only in builds that define the macro, while the git program is listed
// in every build, so the list is never empty.
std::vector<Way> Ways() {
  std::vector<Way> ways;
#ifdef VANTOREL_HAVE_LIBGIT2
  ways.push_back({"libgit2", &CommitTreeWithLibgit2});
#endif
  ways.push_back({"git program", &WithGitProgram});
  return ways;
}

// A git that cannot be started (a thrown VError) and one that exits with a failure both count as
// absent.
bool HaveGit() {
  try {
    return RunChildProcess({"git", "--version"}, ".").exit_code == 0;
  } catch (const VError&) {
    return false;
  }
}

// An environment variable set for the length of a scope, as it was after.
class ScopedEnvironment {
 public:
  // The old value is read in the initializer list, before the body overwrites it. The name is kept
  // as a pointer, so it must outlive the object; the callers pass literals.
  ScopedEnvironment(const char* name, const std::string& value) : name_(name), saved_(EnvironmentText(name)) {
    SetEnvironmentText(name, value);
  }
  // A copy would restore the variable a second time, possibly after a later change, so copying is
  // ruled out.
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
  ~ScopedEnvironment() { SetEnvironmentText(name_, saved_); }

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

// Runs each test once per Way, in a fresh directory. The tree is one level below base_, which lets
// a test put an outer repository or a home directory beside it and still have all of it removed at
// the end.
class TreeHistoryWays : public ::testing::TestWithParam<Way> {
 protected:
  void SetUp() override {
    // The tests read the history back with the git program.
    if (!HaveGit()) GTEST_SKIP() << "no git on this machine";
    std::random_device rd;
    base_ = fs::temp_directory_path() / ("vantorel-history-" + std::to_string(rd()) + std::to_string(rd()));
    root_ = base_ / "SAMPLE";
    fs::create_directories(root_);
  }
  void TearDown() override {
    std::error_code ec;
    // TearDown also runs after a skip in SetUp, when base_ is still empty. The error code overload
    // keeps a failed removal from throwing.
    if (!base_.empty()) fs::remove_all(base_, ec);
  }
  void Write(const std::string& rel, const std::string& text) {
    fs::create_directories((root_ / rel).parent_path());
    // Binary mode keeps "\r\n" as written on Windows too. The temporary stream closes at the end
    // of the statement, so the text is on disk before a commit reads it.
    std::ofstream(root_ / rel, std::ios::binary) << text;
  }
  TreeChanges Commit(const CommitAuthor& author = {"Dana DBA", "dana@example.org"}) {
    return GetParam().commit(root_, "SAMPLE", author);
  }
  std::string Git(std::vector<std::string> args) {
    // Naming the repository keeps git from searching the parent directories, where one test sets
    // up another repository, and takes precedence over GIT_DIR.
    args.insert(args.begin(), {"git", "--git-dir=" + FromPath(root_ / ".git")});
    const ChildResult r = RunChildProcess(args, FromPath(root_));
    // An ASSERT would not compile here, as it needs a function returning void; the caller goes on
    // with the output even after a failure.
    EXPECT_EQ(r.exit_code, 0) << r.output;
    return r.output;
  }
  std::vector<std::string> Log() {
    // Newest commit first, one line each: author with mail, committer name, subject.
    std::istringstream in(Git({"log", "--format=%an <%ae>|%cn|%s"}));
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }
  fs::path base_, root_;
};

TEST_P(TreeHistoryWays, CountsTheObjectsAndCommitsOnlyWhatChanged) {
  // Steps build on the tree the previous ones left. Writes are applied before removals, then one
  // commit is attempted and compared with the expected counts.
  struct Step {
    const char* what;
    std::vector<std::pair<std::string, std::string>> write;
    std::vector<std::string> remove;
    int changed, added, removed;
    bool committed;
  };
  // Files named _order.txt are recorded but not counted: the first run writes three files and
  // expects 2 added, and the step changing only the order expects 0, 0, 0 and still a commit.
  const std::vector<Step> steps = {
      {"first run",
       {{"Sales/Tables/dbo.a.sql", "a\r\n"}, {"Sales/Tables/dbo.b.sql", "b\r\n"}, {"Sales/_order.txt", "x\r\n"}},
       {},
       0,
       2,
       0,
       true},
      {"unchanged", {}, {}, 0, 0, 0, false},
      {"the same text written again", {{"Sales/Tables/dbo.a.sql", "a\r\n"}}, {}, 0, 0, 0, false},
      {"one of each",
       {{"Sales/Tables/dbo.a.sql", "a2\r\n"}, {"Sales/Views/dbo.v.sql", "v\r\n"}},
       {"Sales/Tables/dbo.b.sql"},
       1,
       1,
       1,
       true},
      {"only the order", {{"Sales/_order.txt", "y\r\n"}}, {}, 0, 0, 0, true},
      {"a whole folder gone", {}, {"Sales/Views/dbo.v.sql"}, 0, 0, 1, true},
  };
  size_t commits = 0;
  for (const Step& s : steps) {
    for (const auto& [path, text] : s.write) Write(path, text);
    for (const auto& path : s.remove) fs::remove(root_ / path);
    const TreeChanges c = Commit();
    EXPECT_EQ(c.changed, s.changed) << s.what;
    EXPECT_EQ(c.added, s.added) << s.what;
    EXPECT_EQ(c.removed, s.removed) << s.what;
    EXPECT_EQ(c.committed, s.committed) << s.what;
    if (s.committed) ++commits;
    const std::vector<std::string> log = Log();
    // The log must grow by one after a committing step and stay as it was otherwise. This is an
    // ASSERT because log[0] is read next.
    ASSERT_EQ(log.size(), commits) << s.what;
    if (s.committed) {
      EXPECT_EQ(log[0], "Dana DBA <dana@example.org>|Dana DBA|" + CommitMessage("SAMPLE", c)) << s.what;
    }
  }
  // The last commit holds exactly the tree, byte for byte.
  EXPECT_EQ(Git({"ls-tree", "-r", "--name-only", "HEAD"}), "Sales/Tables/dbo.a.sql\nSales/_order.txt\n");
  EXPECT_EQ(Git({"cat-file", "blob", "HEAD:Sales/Tables/dbo.a.sql"}), "a2\r\n");
}

TEST_P(TreeHistoryWays, AnAuthorWithoutMailIsNamedAtTheServer) {
  Write("Sales/Tables/dbo.a.sql", "a\r\n");
  // The mail is made from the name and the server: the space in "backup reader" becomes an
  // underscore, and the backslash of the server name stays.
  Commit(CommitAuthor::Parse("backup reader").WithMailAt("SALES\\TEST"));
  EXPECT_EQ(Log().at(0),
            "backup reader <backup_reader@SALES\\TEST>|backup reader|SAMPLE: 0 changed, 1 added, 0 removed");
}

TEST_P(TreeHistoryWays, NeitherAParentRepositoryNorGitDirTakesTheCommit) {
  // A repository around the output directory, and GIT_DIR naming it.
  ASSERT_EQ(RunChildProcess({"git", "init", "--quiet", FromPath(base_)}, FromPath(base_)).exit_code, 0);
  Write("Sales/Tables/dbo.a.sql", "a\r\n");
  TreeChanges c;
  {
    // Both variables point at the outer repository only during the commit; they are restored
    // before the results are read.
    const ScopedEnvironment git_dir("GIT_DIR", FromPath(base_ / ".git"));
    const ScopedEnvironment work_tree("GIT_WORK_TREE", FromPath(base_));
    c = Commit();
  }
  EXPECT_TRUE(c.committed);
  EXPECT_TRUE(fs::exists(root_ / ".git"));
  EXPECT_EQ(Log().size(), 1u);
  // git log fails in a repository without commits, so a non-zero exit shows that the outer one is
  // still empty.
  const ChildResult outer = RunChildProcess({"git", "--git-dir=" + FromPath(base_ / ".git"), "log"}, FromPath(base_));
  EXPECT_NE(outer.exit_code, 0) << "the outer repository got a commit: " << outer.output;
}

#ifndef _WIN32
// A program the account's configuration or a hook would start: it leaves a mark and
// fails, so a run that started it either fails or shows the mark.
std::string Trap(const fs::path& dir, const std::string& name, const fs::path& mark) {
  fs::create_directories(dir);
  const fs::path p = dir / name;
  std::ofstream(p) << "#!/bin/sh\necho " << name << " >> '" << FromPath(mark) << "'\nexit 1\n";
  // Git passes over a hook that is not executable, so without this bit the trap could never go off
  // and the test would prove nothing.
  fs::permissions(p, fs::perms::owner_all);
  return FromPath(p);
}

TEST_P(TreeHistoryWays, TheAccountsConfigurationAndHooksRunNothingAndChangeNothing) {
  const fs::path home = base_ / "home";
  const fs::path mark = base_ / "started";
  const fs::path hooks = home / "hooks";
  for (const char* hook : {"pre-commit", "commit-msg", "prepare-commit-msg", "post-commit", "post-index-change"})
    Trap(hooks, hook, mark);
  std::ofstream(home / "ignore") << "*.sql\n";
  std::ofstream(home / "attributes") << "* filter=trap\n";
  // Each setting would show in its own way: autocrlf would store "a\r\n" as "a\n", the ignore file
  // would leave out the .sql files, and signing, the filter and fsmonitor would start a trap.
  const std::string config = "[commit]\n\tgpgSign = true\n[gpg]\n\tprogram = " + Trap(home, "gpg", mark) +
                             "\n[core]\n\thooksPath = " + FromPath(hooks) +
                             "\n\texcludesFile = " + FromPath(home / "ignore") +
                             "\n\tattributesFile = " + FromPath(home / "attributes") +
                             "\n\tautocrlf = true\n\tfsmonitor = " + Trap(home, "fsmonitor", mark) +
                             "\n[filter \"trap\"]\n\tclean = " + Trap(home, "clean", mark) +
                             "\n[init]\n\ttemplateDir = " + FromPath(home / "template") + "\n";
  std::ofstream(home / ".gitconfig") << config;
  fs::create_directories(home / "git");
  // With XDG_CONFIG_HOME set to home, git looks for its configuration here as well as in
  // .gitconfig.
  std::ofstream(home / "git" / "config") << config;
  // Git copies the template directory into a repository it creates, so this hook would arrive with
  // the first commit's new .git.
  Trap(home / "template" / "hooks", "post-commit", mark);
  TreeChanges first, second;
  {
    const ScopedEnvironment home_dir("HOME", FromPath(home));
    const ScopedEnvironment xdg("XDG_CONFIG_HOME", FromPath(home));
    const ScopedEnvironment global("GIT_CONFIG_GLOBAL", FromPath(home / ".gitconfig"));
    Write("Sales/Tables/dbo.a.sql", "a\r\n");
    EXPECT_NO_THROW(first = Commit());
    // The repository's own hooks, as another tool may have put them there.
    Trap(root_ / ".git" / "hooks", "post-commit", mark);
    // A failing pre-commit hook stops the commit, whereas a post-commit hook runs too late for
    // that and is noticed only by its mark.
    Trap(root_ / ".git" / "hooks", "pre-commit", mark);
    Write("Sales/Tables/dbo.a.sql", "a2\r\n");
    EXPECT_NO_THROW(second = Commit());
  }
  EXPECT_FALSE(fs::exists(mark)) << "started: " << std::ifstream(mark).rdbuf();
  EXPECT_EQ(first.added, 1);
  EXPECT_EQ(second.changed, 1);
  EXPECT_EQ(Log().size(), 2u);
  // Recorded as written: not ignored, no line ends converted.
  EXPECT_EQ(Git({"cat-file", "blob", "HEAD:Sales/Tables/dbo.a.sql"}), "a2\r\n");
}
#endif

INSTANTIATE_TEST_SUITE_P(Each, TreeHistoryWays, ::testing::ValuesIn(Ways()),
                         [](const ::testing::TestParamInfo<Way>& way) {
                           // GoogleTest allows only letters, digits and underscores in these
                           // names, so "git program" becomes "git_program".
                           std::string n = way.param.name;
                           for (char& ch : n)
                             if (ch == ' ') ch = '_';
                           return n;
                         });

}  // namespace
}  // namespace vantorel::testing
