// A whole file's bytes as they were when it was opened, whether mapped or read, and the
// errors of a file that cannot be read.
#include "base/whole_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "base/error.h"

namespace vantorel {
namespace {

namespace fs = std::filesystem;

class WholeFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("vantorel_whole_file_" + std::to_string(std::random_device()()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  fs::path Write(const std::string& name, const std::string& bytes) const {
    const fs::path p = dir_ / name;
    std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return p;
  }
  fs::path dir_;
};

TEST_F(WholeFileTest, GivesEveryByteOfTheFile) {
  std::string large(3 * 1024 * 1024 + 17, '\0');
  for (size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>(i * 7 % 251);
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"one byte", "x"},
      {"zero bytes and high bytes", std::string("a\0b\xff\xfe\r\n", 7)},
      {"megabytes, not a whole number of pages", large},
  };
  for (const auto& c : cases) {
    const WholeFile file = WholeFile::Read(Write("f", c.bytes));
    EXPECT_EQ(file.text(), c.bytes) << c.name;
#if !defined(_WIN32)
    EXPECT_EQ(file.mapped(), !c.bytes.empty()) << c.name;
#endif
  }
}

// A file replaced under its name while it is held (written beside it and renamed, as this
// program writes its files) still reads as it was; the holder can be moved.
TEST_F(WholeFileTest, AFileReplacedWhileHeldReadsAsItWasOpened) {
  const fs::path p = Write("snapshot", std::string(10000, 'a'));
  WholeFile held = WholeFile::Read(p);
  fs::rename(Write("snapshot.new", std::string(20000, 'b')), p);
  WholeFile moved = std::move(held);
  EXPECT_EQ(moved.text(), std::string(10000, 'a'));
  EXPECT_EQ(WholeFile::Read(p).text(), std::string(20000, 'b'));
}

TEST_F(WholeFileTest, AFileThatCannotBeOpenedOrReadFails) {
  try {
    WholeFile::Read(dir_ / "missing");
    ADD_FAILURE() << "a missing file was read";
  } catch (const VError& e) {
    EXPECT_EQ(e.Number(), err::kPathFileAccess);
  }
  EXPECT_THROW(WholeFile::Read(dir_), VError);  // a directory
}

}  // namespace
}  // namespace vantorel
