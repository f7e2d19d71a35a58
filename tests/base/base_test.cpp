// The base layer: error lines, text files, code page conversion, dates.
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "base/clock.h"
#include "base/encoding.h"
#include "base/error.h"
#include "base/platform.h"
#include "base/secret_memory.h"
#include "base/text_file.h"
#include "support/owner_only.h"

namespace vantorel {
namespace {

namespace fs = std::filesystem;

TEST(ErrorLine, HexWithoutLeadingZerosAndTheStandardText) {
  struct Case {
    int32_t number;
    const char* line;
  };
  const Case cases[] = {
      {53, "Error: 0x35\tFile not found"},
      {6, "Error: 0x6\tOverflow"},
      {76, "Error: 0x4C\tPath not found"},
      {321, "Error: 0x141\tInvalid file format"},
      {err::kObjectNotFound, "Error: 0x80045510\tObject not found."},
      {-1, "Error: 0xFFFFFFFF\tApplication-defined or object-defined error"},
      {12345, "Error: 0x3039\tApplication-defined or object-defined error"},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorLine(c.number), c.line);
}

TEST(ErrorLine, UsesTheStandardTextNotTheDetail) {
  const VError e(err::kFileNotFound, "some driver's own words");
  EXPECT_EQ(e.Number(), 53);
  EXPECT_EQ(ErrorLine(e.Number()), "Error: 0x35\tFile not found");
  EXPECT_EQ(err::FromServerNative(18456), static_cast<int32_t>(0x80044818u));
}

TEST(FileErrorNumber, MapsTheOperatingSystemsFailures) {
  EXPECT_EQ(FileErrorNumber(std::make_error_code(std::errc::no_such_file_or_directory)), 53);
  EXPECT_EQ(FileErrorNumber(std::make_error_code(std::errc::not_a_directory)), 76);
  EXPECT_EQ(FileErrorNumber(std::make_error_code(std::errc::permission_denied)), 70);
  EXPECT_EQ(FileErrorNumber(std::make_error_code(std::errc::no_space_on_device)), 61);
  EXPECT_EQ(FileErrorNumber(std::make_error_code(std::errc::io_error)), 75);
}

class TextFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("vantorel_base_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  fs::path dir_;
};

TEST_F(TextFileTest, EachPieceEndsWithCrLfAndOpenEmptiesTheFile) {
  const std::string path = FromPath(dir_ / "a.sql");
  { std::ofstream(path) << "old content that must go"; }
  TextFile f;
  f.Open(path);
  f.WriteLine("CREATE TABLE t (c int)");
  f.WriteLine("");
  f.Close();
  EXPECT_FALSE(f.IsOpen());
  EXPECT_EQ(Read(path), "CREATE TABLE t (c int)\r\n\r\n");
}

// A file that was not closed is incomplete: opening the next one gives it up, and its
// name keeps what it held.
TEST_F(TextFileTest, OpeningASecondFileGivesUpTheFirst) {
  { std::ofstream(dir_ / "1.sql") << "earlier"; }
  TextFile f;
  f.Open(FromPath(dir_ / "1.sql"));
  f.WriteLine("one");
  f.Open(FromPath(dir_ / "2.sql"));
  f.WriteLine("two");
  f.Close();
  f.Close();  // closing a closed file does nothing
  EXPECT_EQ(Read(dir_ / "1.sql"), "earlier");
  EXPECT_EQ(Read(dir_ / "2.sql"), "two\r\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2) << "no temporary file is left";
}

#if defined(_WIN32)
// Adds an entry to the file's access list that lets everyone read it.
void GrantEveryoneRead(const fs::path& file) {
  std::wstring name = file.wstring();
  BYTE everyone[SECURITY_MAX_SID_SIZE];
  DWORD size = sizeof everyone;
  ASSERT_TRUE(CreateWellKnownSid(WinWorldSid, nullptr, everyone, &size));
  EXPLICIT_ACCESSW grant{};
  grant.grfAccessPermissions = GENERIC_READ;
  grant.grfAccessMode = GRANT_ACCESS;
  grant.grfInheritance = NO_INHERITANCE;
  grant.Trustee.TrusteeForm = TRUSTEE_IS_SID;
  grant.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
  grant.Trustee.ptstrName = reinterpret_cast<LPWSTR>(everyone);
  PACL old = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ASSERT_EQ(GetNamedSecurityInfoW(name.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &old,
                                  nullptr, &descriptor),
            ERROR_SUCCESS);
  PACL acl = nullptr;
  ASSERT_EQ(SetEntriesInAclW(1, &grant, old, &acl), ERROR_SUCCESS);
  EXPECT_EQ(
      SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, acl, nullptr),
      ERROR_SUCCESS);
  LocalFree(acl);
  LocalFree(descriptor);
}
#endif

// Whether a file that holds a secret (an access token) may be read by others than its
// owner: not once restricted to the owner, but as soon as a group, everyone or another
// account may read it.
TEST(OthersMayRead, TheOwnerAloneOrOthersToo) {
  const fs::path dir = fs::temp_directory_path() / ("vantorel_others_" + std::to_string(std::random_device{}()));
  fs::create_directories(dir);
  const fs::path file = dir / "token";
  { std::ofstream(file) << "x"; }
  EXPECT_EQ(OthersMayRead(dir / "missing"), std::nullopt);
  ASSERT_FALSE(static_cast<bool>(RestrictToOwner(file)));
  if (testing::AccessListsAreKept()) {
    EXPECT_EQ(OthersMayRead(file), std::optional<bool>(false));
#if defined(_WIN32)
    GrantEveryoneRead(file);
#else
    fs::permissions(file, fs::perms::group_read, fs::perm_options::add);
    EXPECT_EQ(OthersMayRead(file), std::optional<bool>(true));
    fs::permissions(file, fs::perms::owner_read | fs::perms::others_read, fs::perm_options::replace);
#endif
    EXPECT_EQ(OthersMayRead(file), std::optional<bool>(true));
  }
  fs::remove_all(dir);
}

TEST_F(TextFileTest, OwnerOnlyFilesAreRestrictedBeforeTheyAreWritten) {
  const fs::path secret = dir_ / "20261224.SALES_Logins.sql";
  { std::ofstream(secret) << "an earlier run's file"; }
  EXPECT_TRUE(static_cast<bool>(RestrictToOwner(dir_ / "missing.sql")));  // an error, and nothing created
  EXPECT_FALSE(fs::exists(dir_ / "missing.sql"));
  const bool checkable = testing::AccessListsAreKept();
  // The earlier file was readable by all; the new one, made beside it owner-only from its
  // first byte (the output file's own tests look at it while it is written), replaces it.
  fs::permissions(secret, fs::perms::all, fs::perm_options::add);
  TextFile f;
  f.Open(FromPath(secret));
  f.WriteLine("CREATE LOGIN [x] WITH PASSWORD = 0x0200 HASHED");
  f.Close();
  if (checkable) {
    EXPECT_EQ(testing::WhyNotOwnerOnly(secret), "");
  }
  EXPECT_EQ(Read(secret), "CREATE LOGIN [x] WITH PASSWORD = 0x0200 HASHED\r\n");
  if (!checkable) GTEST_SKIP() << "wine keeps no access lists: who may read the file is checked on Windows";
}

TEST_F(TextFileTest, FailuresCarryTheFileNumbers) {
  auto number_of = [](const std::string& path) {
    try {
      TextFile f;
      f.Open(path);
    } catch (const VError& e) {
      return e.Number();
    }
    return 0;
  };
  EXPECT_EQ(number_of(FromPath(dir_ / "no" / "such" / "dir.sql")), err::kPathNotFound);
  EXPECT_EQ(number_of(""), err::kBadFileName);
  EXPECT_EQ(number_of(FromPath(dir_)), err::kPathFileAccess);  // a directory at the name
  TextFile closed;
  EXPECT_THROW(closed.WriteLine("x"), VError);
}

// Every byte of the password's text is overwritten before the text is let go.
TEST(WipeSecret, OverwritesEveryByteAndEmpties) {
  std::string secret(40, 'p');
  const char* bytes = secret.data();
  WipeSecret(secret);
  EXPECT_TRUE(secret.empty());
  for (size_t i = 0; i < 40; ++i) EXPECT_EQ(bytes[i], '\0') << i;  // clear() keeps the buffer
  std::string scoped = "scoped secret";
  const char* scoped_bytes = scoped.data();
  { const WipeOnExit wipe(scoped); }
  EXPECT_TRUE(scoped.empty());
  EXPECT_EQ(scoped_bytes[0], '\0');
  std::string empty;
  WipeSecret(empty);
  EXPECT_TRUE(empty.empty());
}

TEST(Encoding, InvalidSequencesBecomeQuestionMarks) {
  EXPECT_EQ(SanitizeUtf8("plain"), "plain");
  EXPECT_EQ(SanitizeUtf8("caf\xC3\xA9"), "caf\xC3\xA9");
  EXPECT_EQ(SanitizeUtf8("a\xFF"
                         "b"),
            "a?b");
  EXPECT_EQ(SanitizeUtf8("\xC3"), "?");
  EXPECT_EQ(SanitizeUtf8("\xED\xA0\x80"), "???");  // a lone surrogate is not UTF-8
  EXPECT_EQ(ToSystemCodePageExactly("ASCII only"), "ASCII only");
}

// The code pages of the cases, by their names on this platform.
#if defined(_WIN32)
const char* const kWestern = "1252";
const char* const kJapanese = "932";
const char* const kUtf8 = "65001";
#else
const char* const kWestern = "CP1252";
const char* const kJapanese = "CP932";
const char* const kUtf8 = "UTF-8";
#endif

const std::string kBom = "\xEF\xBB\xBF";
const std::string kAuftraege = "offene_Auftr\xC3\xA4ge";                        // in Western code pages
const std::string kGreek = "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xAC\xCE\xB4\xCE\xB1";  // in none of the above but UTF-8
const std::string kNihon = "\xE6\x97\xA5\xE6\x9C\xAC";                          // in the Japanese one

struct CodePageCase {
  const char* name;
  const char* code_page;
  std::vector<std::string> lines;
  std::string bytes;  // the file's content
  bool notice;        // whether the owner hears that it went over to UTF-8
};

class TextFileCodePages : public ::testing::TestWithParam<CodePageCase> {
 protected:
  void TearDown() override { SetCodePageForTesting(""); }
};

TEST_P(TextFileCodePages, HoldEveryNameOrGoOverToUtf8) {
  const CodePageCase& c = GetParam();
  SetCodePageForTesting(c.code_page);
  const fs::path dir = fs::temp_directory_path() / ("vantorel_base_code_page_" + std::string(c.name));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string path = FromPath(dir / "20261224.Sales_Views.sql");
  std::vector<std::string> notices;
  TextFile f;
  f.SetUtf8Notice([&](const std::string& p) { notices.push_back(p); });
  f.Open(path);
  for (const std::string& line : c.lines) f.WriteLine(line);
  f.Close();
  std::ifstream in(ToPath(path), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  EXPECT_TRUE(bytes == c.bytes) << "got " << bytes.size() << " bytes: " << bytes.substr(0, 80);
  EXPECT_EQ(bytes.find('?'), std::string::npos);
  EXPECT_EQ(f.WrittenAsUtf8(), c.notice);
  EXPECT_EQ(notices, c.notice ? std::vector<std::string>{path} : std::vector<std::string>{});

  // The next file starts again in the code page.
  f.Open(FromPath(dir / "next.sql"));
  f.WriteLine("GO");
  f.Close();
  EXPECT_FALSE(f.WrittenAsUtf8());
  fs::remove_all(dir);
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

const std::string kLong(70000, 'x');  // more than one read-back buffer

INSTANTIATE_TEST_SUITE_P(
    Cases, TextFileCodePages,
    ::testing::Values(
        CodePageCase{"WesternHoldsUmlauts",
                     kWestern,
                     {"DROP VIEW [" + kAuftraege + "]"},
                     "DROP VIEW [offene_Auftr\xE4ge]\r\n",
                     false},
        CodePageCase{
            "WesternCannotHoldGreek",
            kWestern,
            {"-- views", "DROP VIEW [" + kAuftraege + "]", "DROP VIEW [" + kGreek + "]", "DROP VIEW [" + kNihon + "]"},
            kBom + Lines({"-- views", "DROP VIEW [" + kAuftraege + "]", "DROP VIEW [" + kGreek + "]",
                          "DROP VIEW [" + kNihon + "]"}),
            true},
        CodePageCase{"ALongFileIsReadBackWhole",
                     kWestern,
                     {kLong + kAuftraege, kAuftraege, kGreek, kGreek},
                     kBom + Lines({kLong + kAuftraege, kAuftraege, kGreek, kGreek}),
                     true},
        CodePageCase{
            "JapaneseHoldsKanji", kJapanese, {"DROP VIEW [" + kNihon + "]"}, "DROP VIEW [\x93\xFA\x96\x7B]\r\n", false},
        CodePageCase{
            "JapaneseCannotHoldUmlauts", kJapanese, {kNihon, kAuftraege}, kBom + Lines({kNihon, kAuftraege}), true},
        CodePageCase{"Utf8HoldsEverythingWithoutAMark",
                     kUtf8,
                     {kAuftraege, kGreek, kNihon},
                     Lines({kAuftraege, kGreek, kNihon}),
                     false}),
    [](const ::testing::TestParamInfo<CodePageCase>& c) { return std::string(c.param.name); });

TEST(Clock, FormatsAndDayNumbers) {
  const LocalDateTime t{2002, 7, 1, 9, 5, 3};
  EXPECT_EQ(FormatDateStamp(t), "20020701");
  EXPECT_EQ(FormatLogTimestamp(t), "20020701 09" + TimeSeparator() + "05" + TimeSeparator() + "03");
  EXPECT_EQ(DaysFromCivil(1970, 1, 1), 0);
  EXPECT_EQ(DaysFromCivil(2002, 7, 29) - DaysFromCivil(2002, 7, 1), 28);
  EXPECT_EQ(DaysFromCivil(2024, 3, 1) - DaysFromCivil(2024, 2, 28), 2);  // leap year
  EXPECT_EQ(DaysFromCivil(1900, 3, 1) - DaysFromCivil(1900, 2, 28), 1);  // no leap year
}

TEST(Platform, EnvironmentTextIsUtf8) {
  // Latin, Cyrillic and CJK: no ANSI code page holds all three.
  const std::string text = "\xC3\xA4-\xD0\xB6-\xE5\xAF\x86";
  for (const std::string& value : {std::string("plain"), text, std::string()}) {
    SetEnvironmentText("VANTOREL_TEST_VARIABLE", value);
    EXPECT_EQ(EnvironmentText("VANTOREL_TEST_VARIABLE"), value);
  }
  SetEnvironmentText("VANTOREL_TEST_VARIABLE", std::nullopt);
  EXPECT_EQ(EnvironmentText("VANTOREL_TEST_VARIABLE"), std::nullopt);
}

TEST(Platform, DirectorySeparators) {
  EXPECT_TRUE(EndsWithDirSeparator("a/"));
  EXPECT_FALSE(EndsWithDirSeparator(""));
#if defined(_WIN32)
  EXPECT_TRUE(EndsWithDirSeparator("a\\"));
#else
  EXPECT_FALSE(EndsWithDirSeparator("a\\"));
  EXPECT_TRUE(IsHiddenOrSystemFile("/x/.hidden"));
  EXPECT_FALSE(IsHiddenOrSystemFile("/x/visible.sql"));
#endif
}

}  // namespace
}  // namespace vantorel
