// What the check of a run's directory says: the state a caller acts on and the phrase
// it prints, for each kind of path.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "base/platform.h"
#include "base/writable_directory.h"

namespace vantorel {
namespace {

TEST(CheckDirectoryTest, StateAndProblemForEachKindOfPath) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() /
                       ("vantorel-dircheck-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  fs::remove_all(dir);
  fs::create_directories(dir / "sub");
  std::ofstream(dir / "file.txt") << "x";
  const std::string base = FromPath(dir) + kDirSeparator;
  struct Case {
    std::string path;
    DirectoryState state;
    std::string problem;
  };
  const Case cases[] = {
      {base + "sub", DirectoryState::kWritable, ""},
      {base + "sub" + kDirSeparator, DirectoryState::kWritable, ""},
      {base + "missing", DirectoryState::kMissing, "it does not exist"},
      {"", DirectoryState::kMissing, "no directory was given"},
      {base + "file.txt", DirectoryState::kNotDirectory, "it is not a directory"},
      // With a separator a file is still a file, not a missing directory.
      {base + "file.txt" + kDirSeparator, DirectoryState::kNotDirectory, "it is not a directory"},
  };
  for (const Case& c : cases) {
    const DirectoryCheck check = CheckDirectory(c.path);
    EXPECT_EQ(check.state, c.state) << c.path;
    EXPECT_EQ(check.problem, c.problem) << c.path;
    EXPECT_EQ(DirectoryProblem(c.path), c.problem) << c.path;
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace vantorel
