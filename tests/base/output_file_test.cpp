// Output files: what stands at a name before (a file, a link, a directory) and what a
// failure leaves (nothing half-written, the earlier file untouched, no temporary file).
#include "base/output_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/platform.h"

#if !defined(_WIN32)
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace vantorel {
namespace {

namespace fs = std::filesystem;

class OutputFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("vantorel_output_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "out");
    fs::create_directories(dir_ / "elsewhere");
  }
  void TearDown() override {
    std::error_code ec;
    fs::permissions(dir_ / "out", fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir_, ec);
  }
  fs::path Out(const std::string& name) const { return dir_ / "out" / name; }
  static std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  static void Put(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
  // The names in the output directory, sorted.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_ / "out")) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  static int32_t NumberOf(const std::function<void()>& f) {
    try {
      f();
    } catch (const VError& e) {
      return e.Number();
    }
    return 0;
  }
  fs::path dir_;
};

#if !defined(_WIN32)
// What stands at the name before the write; afterwards the name is an ordinary file with
// exactly the new content, owner-only, and whatever a link pointed at is untouched.
TEST_F(OutputFileTest, WhateverStandsAtTheNameIsReplacedNeverFollowed) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& at, const fs::path& victim)> plant;
  };
  const Case cases[] = {
      {"nothing", [](const fs::path&, const fs::path&) {}},
      {"an earlier file, readable by all",
       [](const fs::path& at, const fs::path&) {
         Put(at, "earlier content that is longer than the new one");
         fs::permissions(at, fs::perms::all);
       }},
      {"a link to another user's file",
       [](const fs::path& at, const fs::path& victim) { fs::create_symlink(victim, at); }},
      {"a link to a name that does not exist yet",
       [](const fs::path& at, const fs::path& victim) {
         fs::remove(victim);
         fs::create_symlink(victim, at);
       }},
      {"a hard link to another user's file",
       [](const fs::path& at, const fs::path& victim) { fs::create_hard_link(victim, at); }},
  };
  const mode_t old_mask = ::umask(0);  // even a umask that takes nothing away
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path at = Out("20261222.SALES_Logins.sql");
    const fs::path victim = dir_ / "elsewhere" / "mine";
    fs::remove(at);
    Put(victim, "victim");
    fs::permissions(victim, fs::perms::all);
    c.plant(at, victim);

    WriteWholeFile(FromPath(at), "CREATE LOGIN [a] WITH PASSWORD = 0x0200 HASHED\r\n");

    EXPECT_FALSE(fs::is_symlink(fs::symlink_status(at)));
    EXPECT_EQ(Read(at), "CREATE LOGIN [a] WITH PASSWORD = 0x0200 HASHED\r\n");
    struct stat st {};
    ASSERT_EQ(::lstat(at.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_nlink, 1u);
    if (fs::exists(victim)) {
      EXPECT_EQ(Read(victim), "victim");
    } else {
      EXPECT_STREQ(c.name, "a link to a name that does not exist yet");
      EXPECT_FALSE(fs::exists(victim)) << "nothing is created through a dangling link";
    }
    EXPECT_EQ(Names(), std::vector<std::string>{"20261222.SALES_Logins.sql"});
  }
  ::umask(old_mask);
}

// Owner-only from its first byte: the file being written is 0600 whatever the umask.
TEST_F(OutputFileTest, TheFileBeingWrittenIsOwnerOnlyAndBesideItsName) {
  const mode_t old_mask = ::umask(0);
  OutputFile f;
  f.Create(FromPath(Out("20261222.pubs_Tables.sql")));
  ::umask(old_mask);
  f.Write("CREATE TABLE");
  const std::vector<std::string> names = Names();
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0].rfind("20261222.pubs_Tables.sql.partial-", 0), 0u) << names[0];
  struct stat st {};
  ASSERT_EQ(::lstat(Out(names[0]).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_FALSE(fs::exists(Out("20261222.pubs_Tables.sql"))) << "nothing at the name before it is whole";
  f.Commit();
  EXPECT_EQ(Names(), std::vector<std::string>{"20261222.pubs_Tables.sql"});
}
#endif

// A file given up (discarded, destroyed or opened over) leaves the earlier one as it was.
TEST_F(OutputFileTest, AFileGivenUpLeavesTheEarlierOneAndNoTrace) {
  const fs::path at = Out("a.sql");
  Put(at, "earlier");
  {
    OutputFile f;
    f.Create(FromPath(at));
    f.Write("half");
    f.Discard();
    EXPECT_FALSE(f.IsOpen());
  }
  {
    OutputFile f;
    f.Create(FromPath(at));
    f.Write("half");
  }
  {
    OutputFile f;
    f.Create(FromPath(at));
    f.Write("half");
    f.Create(FromPath(Out("b.sql")));
    f.Write("b");
    f.Commit();
  }
  EXPECT_EQ(Read(at), "earlier");
  EXPECT_EQ(Names(), (std::vector<std::string>{"a.sql", "b.sql"}));
}

// Failures carry the file numbers the recovery knows, and leave no file behind.
TEST_F(OutputFileTest, FailuresCarryTheFileNumbersAndLeaveNothing) {
  fs::create_directory(Out("20261222.pubs_Tables.sql"));
  EXPECT_EQ(NumberOf([&] { WriteWholeFile(FromPath(Out("20261222.pubs_Tables.sql")), "x"); }), err::kPathFileAccess);
  EXPECT_TRUE(fs::is_directory(Out("20261222.pubs_Tables.sql")));
  EXPECT_EQ(NumberOf([&] { WriteWholeFile(FromPath(Out("missing") / "a.sql"), "x"); }), err::kPathNotFound);
  EXPECT_EQ(NumberOf([&] { WriteWholeFile("", "x"); }), err::kBadFileName);
  OutputFile closed;
  EXPECT_EQ(NumberOf([&] { closed.Write("x"); }), err::kBadFileName);

  // A directory that appears at the name while the file is written: the move fails.
  OutputFile f;
  f.Create(FromPath(Out("late.sql")));
  f.Write("x");
  fs::create_directory(Out("late.sql"));
  Put(Out("late.sql") / "inside", "keep");
  EXPECT_EQ(NumberOf([&] { f.Commit(); }), err::kPathFileAccess);
  EXPECT_FALSE(f.IsOpen());
  EXPECT_EQ(Names(), (std::vector<std::string>{"20261222.pubs_Tables.sql", "late.sql"}));
}

#if !defined(_WIN32)
TEST_F(OutputFileTest, AReadOnlyDirectoryIsPermissionDenied) {
  Put(Out("a.sql"), "earlier");
  fs::permissions(dir_ / "out", fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
  if (::access((dir_ / "out").c_str(), W_OK) == 0) GTEST_SKIP() << "this user writes into read-only directories (root)";
  EXPECT_EQ(NumberOf([&] { WriteWholeFile(FromPath(Out("a.sql")), "new"); }), err::kPermissionDenied);
  fs::permissions(dir_ / "out", fs::perms::owner_all, fs::perm_options::add);
  EXPECT_EQ(Read(Out("a.sql")), "earlier");
}

// A full file system, as a file-size limit in a child process makes it: the write fails
// with "disk full" (at the write or only at the close), the earlier file is untouched and
// the temporary file is gone.
TEST_F(OutputFileTest, AFullDiskIsDiskFullAndLeavesTheEarlierFile) {
  const fs::path at = Out("20261222.pubs_Tables.sql");
  Put(at, "earlier");
  struct Case {
    const char* name;
    size_t bytes;
  };
  const Case cases[] = {{"far past the limit", 1 << 20}, {"just past it", 4500}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      struct rlimit limit {
        4096, 4096
      };
      ::setrlimit(RLIMIT_FSIZE, &limit);
      FailWritesPastFileSizeLimit();
      const int32_t number = NumberOf([&] { WriteWholeFile(FromPath(at), std::string(c.bytes, 'x')); });
      ::_exit(number == err::kDiskFull ? 0 : 1 + (number & 0x7F));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the failure's number, plus one: " << WEXITSTATUS(status);
    EXPECT_EQ(Read(at), "earlier");
    EXPECT_EQ(Names(), std::vector<std::string>{"20261222.pubs_Tables.sql"});
  }
}
#endif

}  // namespace
}  // namespace vantorel
