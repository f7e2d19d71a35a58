// The object tree: its names, the filters, and whole offline runs of the sample server
// with --layout, --include/--exclude and --git.
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/child_process.h"
#include "base/error.h"
#include "base/platform.h"
#include "engine/object_filter.h"
#include "engine/object_kinds.h"
#include "engine/output_naming.h"
#include "engine/tree_history.h"
#include "engine/tree_names.h"
#include "engine_fixture.h"
#include "serveradmin/sql_server.h"
#include "startup/main_entry.h"

namespace vantorel::testing {
namespace {
namespace fs = std::filesystem;

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(TreeNames, EscapesWhatEitherSystemCannotHoldAndReadsBack) {
  struct Case {
    std::string name;
    std::string component;
  };
  const std::vector<Case> cases = {
      {"Customer", "Customer"},
      {"Order Lines", "Order Lines"},
      {"a/b\\c", "a%2Fb%5Cc"},
      {"x:y*z?\"<>|", "x%3Ay%2Az%3F%22%3C%3E%7C"},
      {"100%", "100%25"},
      {"tab\there", "tab%09here"},
      {"..", "%2E%2E"},
      {".", "%2E"},
      {".git", "%2Egit"},
      {"trailing.", "trailing%2E"},
      {"trailing ", "trailing%20"},
      {"CON", "%43ON"},
      {"nul", "%6Eul"},
      {"Com1", "%43om1"},
      {"LPT9", "%4CPT9"},
      {"COM10", "COM10"},
      {"CONIN$", "%43ONIN$"},
      {"AUX.old", "%41UX.old"},
      {"COM\xC2\xB9", "%43OM\xC2\xB9"},
      {"Zürich", "Zürich"},
      {"", "%"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EscapeTreeName(c.name), c.component) << c.name;
    EXPECT_EQ(UnescapeTreeName(c.component), c.name) << c.component;
  }
  // In a schema every dot is escaped, so the schema ends at the file name's first dot.
  EXPECT_EQ(EscapeTreeName("a.b", TreeEscape::kOrdinary, true), "a%2Eb");
  // The full form holds no letter outside its escapes.
  EXPECT_EQ(EscapeTreeName("Zü_1", TreeEscape::kFull), "%5A%C3%BC_1");
  EXPECT_EQ(UnescapeTreeName("%5A%C3%BC_1"), "Zü_1");
}

TEST(TreeNames, NoTwoObjectsShareAFileInAnyLetterCase) {
  TreeFolder folder;
  std::vector<std::string> files;
  for (auto [schema, name] : std::vector<std::pair<std::string, std::string>>{{"dbo", "Customer"},
                                                                              {"dbo", "CUSTOMER"},
                                                                              {"dbo", "customer"},
                                                                              {"DBO", "Customer"},
                                                                              {"a.b", "c"},
                                                                              {"a", "b.c"},
                                                                              {"dbo", "Ä"},
                                                                              {"dbo", "ä"}})
    files.push_back(folder.ClaimFile(schema, name));
  EXPECT_THAT(files, ElementsAre("dbo.Customer.sql", "%64%62%6F.%43%55%53%54%4F%4D%45%52.sql",
                                 "%64%62%6F.%63%75%73%74%6F%6D%65%72.sql", "%44%42%4F.%43%75%73%74%6F%6D%65%72.sql",
                                 "a%2Eb.c.sql", "a.b.c.sql", "dbo.Ä.sql", "%64%62%6F.%C3%A4.sql"));
  std::set<std::string> folded;
  for (std::string f : files) {
    for (char& ch : f)
      if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    EXPECT_TRUE(folded.insert(f).second) << f;
  }
  // A database called Server does not take the folder of the server's own objects.
  TreeFolder databases;
  databases.Reserve("Server");
  EXPECT_EQ(databases.ClaimFolder("server"), "%73%65%72%76%65%72");
  EXPECT_EQ(databases.ClaimFolder("Sales"), "Sales");
}

const ObjectKind& Kind(const char* name) {
  for (const ObjectKind& k : AllDatabaseKinds())
    if (std::string(k.name) == name) return k;
  throw std::logic_error(name);
}

TEST(ObjectFilterTest, PatternsByKindSchemaAndName) {
  struct Case {
    std::vector<std::string> include, exclude;
    const char* kind;
    const char* schema;
    const char* name;
    bool admitted;
  };
  const std::vector<Case> cases = {
      {{}, {}, "Tables", "dbo", "t", true},
      {{}, {"staging.*"}, "Tables", "staging", "load", false},
      {{}, {"staging.*"}, "Tables", "STAGING", "load", false},
      {{}, {"Tables:staging.*"}, "Views", "staging", "v", true},
      {{}, {"Procs:dbo.gen_*"}, "StoredProcedures", "dbo", "gen_1", false},
      {{}, {"StoredProcedures:dbo.gen_*"}, "StoredProcedures", "dbo", "generate", true},
      {{}, {"*_old"}, "Views", "sales", "orders_old", false},
      {{}, {"dbo.t?"}, "Tables", "dbo", "t1", false},
      {{}, {"dbo.t?"}, "Tables", "dbo", "t12", true},
      {{"Tables:sales.*"}, {}, "Tables", "dbo", "t", false},
      {{"Tables:sales.*"}, {}, "Tables", "sales", "t", true},
      {{"Tables:sales.*"}, {}, "Views", "dbo", "v", true},
      {{"sales.*"}, {"sales.tmp*"}, "Tables", "sales", "tmp1", false},
      {{"Users:report*"}, {}, "Users", "", "report'reader", true},
      {{"Roles:x"}, {}, "DatabaseRoles", "", "y", false},
      {{}, {"UDTs:*"}, "UserDefinedDatatypes", "dbo", "phone", false},
  };
  for (const Case& c : cases) {
    for (const auto& p : c.include) ASSERT_FALSE(ObjectFilter::PatternProblem(p)) << p;
    for (const auto& p : c.exclude) ASSERT_FALSE(ObjectFilter::PatternProblem(p)) << p;
    ObjectFilter filter(c.include, c.exclude);
    EXPECT_EQ(filter.Admits(Kind(c.kind), c.schema, c.name), c.admitted) << c.kind << " " << c.schema << "." << c.name;
  }
  EXPECT_TRUE(ObjectFilter::PatternProblem("Tabels:dbo.x"));
  EXPECT_TRUE(ObjectFilter::PatternProblem("Tables:"));
  EXPECT_TRUE(ObjectFilter::PatternProblem(""));
  ObjectFilter filter({"Views:*"}, {"nothing.*"});
  filter.Admits(Kind("Views"), "dbo", "v");
  EXPECT_THAT(filter.Unmatched(), ElementsAre("--exclude=nothing.*"));
}

TEST(TreeHistoryTest, AuthorAndMessage) {
  const CommitAuthor a = CommitAuthor::Parse("Dana DBA <dana@example.org>");
  EXPECT_EQ(a.name, "Dana DBA");
  EXPECT_EQ(a.email, "dana@example.org");
  EXPECT_EQ(CommitAuthor::Parse("backup_reader").name, "backup_reader");
  EXPECT_EQ(CommitMessage("DB01", TreeChanges{1, 3, 0}), "DB01: 3 changed, 1 added, 0 removed");
}

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Every file of a tree (its .git left out) by its path under the root.
std::map<std::string, std::string> TreeFiles(const fs::path& root) {
  std::map<std::string, std::string> out;
  if (!fs::exists(root)) return out;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    if (it->path().filename() == ".git") {
      it.disable_recursion_pending();
      continue;
    }
    if (it->is_regular_file()) out[fs::relative(it->path(), root).generic_string()] = ReadFile(it->path());
  }
  return out;
}

class ObjectTreeRunTest : public SampleSnapshotTest {
 protected:
  int Run(std::vector<std::string> args) {
    args.insert(args.begin(), "--snapshot=" + FromPath(kSample));
    args.push_back("--dir=" + Dir());
    args.push_back("/S=SAMPLE /DB=ALL /DBA=ALL");
    return Main(args, env);
  }
  fs::path Root() const { return ToPath(Dir()) / "SAMPLE"; }
};

TEST_F(ObjectTreeRunTest, TheTreeHoldsTheDatedFilesObjectByObject) {
  Run({"--layout=objects"});
  const std::map<std::string, std::string> tree = TreeFiles(Root());
  ASSERT_FALSE(tree.empty());
  int databases = 0;
  for (const auto& entry : fs::directory_iterator(Root())) {
    const std::string folder = FromPath(entry.path().filename());
    if (folder == "Server") continue;
    ++databases;
    const std::string db = UnescapeTreeName(folder);
    // The order lists every file of the database once, the database's own first.
    std::istringstream order(tree.at(folder + "/_order.txt"));
    std::map<std::string, std::string> by_folder;
    std::string line;
    size_t listed = 0;
    while (std::getline(order, line)) {
      ASSERT_TRUE(line.ends_with("\r")) << line;
      line.pop_back();
      const std::string kind = line.substr(0, line.find('/'));
      by_folder[kind] += tree.at(folder + "/" + line);
      ++listed;
    }
    size_t files = 0;
    for (const auto& [path, text] : tree)
      if (path.starts_with(folder + "/") && path != folder + "/_order.txt") ++files;
    EXPECT_EQ(listed, files) << db;
    // The dated database file is the database's script and its full-text catalogs.
    EXPECT_EQ(Read(DatedName(EscapeFileNamePart(db) + kDatabaseFileSuffix)),
              by_folder["Database"] + by_folder["FullTextCatalogs"])
        << db;
    for (const ObjectKind& kind : DatabaseObjectKinds())
      EXPECT_EQ(Read(DatedName(EscapeFileNamePart(db) + kind.suffix)), by_folder[kind.tree_folder])
          << db << " " << kind.tree_folder;
  }
  EXPECT_GE(databases, 2);
  // The server's own objects.
  std::string logins;
  for (const auto& [path, text] : tree)
    if (path.starts_with("Server/Logins/")) logins += text;
  EXPECT_FALSE(logins.empty());
  EXPECT_TRUE(tree.count("Server/Agent/Jobs.sql"));
  EXPECT_EQ(ReadFile(Root() / "Server" / "Agent" / "Jobs.sql"), Read(DatedName("SAMPLE_Jobs.sql")));
  EXPECT_EQ(ReadFile(Root() / "Server" / "Agent" / "OperatorsAndAlerts.sql"), Read(DatedName("SAMPLE_Alerts.sql")));
}

TEST_F(ObjectTreeRunTest, ObjectsOnlyWritesNoDatedScriptAndTwoRunsGiveTheSameTree) {
  Run({"--layout=objects-only"});
  const std::map<std::string, std::string> first = TreeFiles(Root());
  ASSERT_FALSE(first.empty());
  for (const std::string& f : Files()) EXPECT_TRUE(f.ends_with("_Log.txt") || f.ends_with(".dts")) << f;
  Run({"--layout=objects-only"});
  EXPECT_EQ(TreeFiles(Root()), first);
}

TEST_F(ObjectTreeRunTest, FiltersLeaveObjectsOutCountAndWarn) {
  Run({"--layout=objects-only", "--exclude=Tables:sales.order*", "--exclude=Views:nothing.*"});
  const std::map<std::string, std::string> tree = TreeFiles(Root());
  EXPECT_TRUE(tree.count("Sales/Tables/sales.customers.sql"));
  EXPECT_FALSE(tree.count("Sales/Tables/sales.orders.sql"));
  EXPECT_FALSE(tree.count("Sales/Tables/sales.order_lines.sql"));
  EXPECT_TRUE(LogHas("  * 2 objects left out by the filters."));
  EXPECT_TRUE(LogHas("  * 0 objects left out by the filters."));
}

TEST_F(ObjectTreeRunTest, GitCommitsWhatChangedAndNothingWhenNothingDid) {
  try {
    RunChildProcess({"git", "--version"}, "");
  } catch (const VError&) {
    GTEST_SKIP() << "no git on this machine";
  }
  auto commits = [&] {
    const ChildResult r = RunChildProcess(
        {"git", "--git-dir=" + FromPath(Root() / ".git"), "log", "--format=%an <%ae>|%s"}, FromPath(Root()));
    std::vector<std::string> lines;
    std::istringstream in(r.output);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  };
  Run({"--git", "--git-author=Dana DBA <dana@example.org>"});
  std::vector<std::string> log = commits();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_TRUE(log[0].starts_with("Dana DBA <dana@example.org>|SAMPLE: 0 changed, ")) << log[0];
  // Unchanged: no commit.
  Run({"--git", "--git-author=Dana DBA <dana@example.org>"});
  EXPECT_EQ(commits().size(), 1u);
  EXPECT_TRUE(LogHas("The object tree is unchanged: nothing committed."));
  // One object left out (removed), one edited by hand (changed back), one deleted by
  // hand (added again).
  std::ofstream(Root() / "Sales" / "Views" / "sales.open_orders.sql") << "edited";
  fs::remove(Root() / "Sales" / "Tables" / "sales.customers.sql");
  Run({"--git", "--git-author=Dana DBA <dana@example.org>", "--exclude=Procs:sales.place_order"});
  log = commits();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0], "Dana DBA <dana@example.org>|SAMPLE: 0 changed, 0 added, 1 removed");
  // Edits committed by hand are put back by the next run; without --git-author the
  // commit is by the login, at the server.
  std::ofstream(Root() / "Sales" / "Views" / "sales.open_orders.sql") << "edited";
  fs::remove(Root() / "Sales" / "Tables" / "sales.customers.sql");
  const std::vector<std::string> git{"git",
                                     "--git-dir=" + FromPath(Root() / ".git"),
                                     "--work-tree=" + FromPath(Root()),
                                     "-c",
                                     "user.name=hand",
                                     "-c",
                                     "user.email=hand@example.org"};
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"add", "--all"}, std::vector<std::string>{"commit", "--quiet", "-m", "by hand"}}) {
    std::vector<std::string> argv = git;
    argv.insert(argv.end(), args.begin(), args.end());
    const ChildResult r = RunChildProcess(argv, FromPath(Root()));
    ASSERT_EQ(r.exit_code, 0) << r.output;
  }
  Run({"--git", "/U=sa /P=sample-sa"});
  log = commits();
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0], "sa <sa@SAMPLE>|SAMPLE: 1 changed, 2 added, 0 removed");
  EXPECT_TRUE(LogHas("Committed to the history of the object tree: SAMPLE: 1 changed, 2 added, 0 removed"));
}

}  // namespace
}  // namespace vantorel::testing
