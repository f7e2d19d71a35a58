// The access token: read from its variable or its file as a secret is, and laid out as
// the ACCESSTOKEN that Microsoft's driver takes through SQL_COPT_SS_ACCESS_TOKEN.
#include "serveradmin/odbc/access_token.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>

#include <gtest/gtest.h>
#include <unistd.h>

#include "base/error.h"
#include "serveradmin/odbc/odbc_errors.h"

namespace vantorel::odbc {
namespace {

// A token as the service issues them: three base64url parts joined by dots.
const std::string kToken =
    "eyJ0eXAiOiJKV1QiLCJhbGciOiJSUzI1NiJ9.eyJhdWQiOiJodHRwczovL2RhdGFiYXNlLndpbmRvd3MubmV0LyJ9.c2lnbmF0dXJlLXBhcnQ";

// The 32-bit length at the start, read as the driver reads it (the machine's order).
uint32_t LengthOf(const std::string& attribute) {
  uint32_t n = 0;
  for (int i = 3; i >= 0; --i) n = (n << 8) | static_cast<unsigned char>(attribute[static_cast<size_t>(i)]);
  return n;
}

TEST(AccessTokenAttribute, LengthThenEachByteAndAZero) {
  // 300 characters: a length that needs two bytes (600 = 0x0258).
  for (const std::string& token : {std::string("abc"), kToken, std::string(300, 'x') + "."}) {
    const std::string a = AccessTokenAttribute(token);
    ASSERT_EQ(a.size(), 4 + 2 * token.size()) << "no terminator";
    EXPECT_EQ(LengthOf(a), 2 * token.size());
    for (size_t i = 0; i < token.size(); ++i) {
      EXPECT_EQ(a[4 + 2 * i], token[i]) << i;
      EXPECT_EQ(a[4 + 2 * i + 1], '\0') << i;
    }
  }
  const std::string a = AccessTokenAttribute(std::string(300, 'x') + ".");
  EXPECT_EQ(static_cast<unsigned char>(a[0]), 0x5A);  // 602 = 0x025A, little-endian
  EXPECT_EQ(static_cast<unsigned char>(a[1]), 0x02);
  EXPECT_EQ(a[2], '\0');
  EXPECT_EQ(a[3], '\0');
}

// What a failed read says: its number, and never any of the token.
void ExpectRefused(const TokenSource& source, const EnvironmentReader& env, int32_t number, const std::string& secret) {
  try {
    ReadAccessToken(source, env);
    ADD_FAILURE() << source.where;
  } catch (const VError& e) {
    EXPECT_EQ(e.Number(), number) << source.where << ": " << e.Detail();
    if (!secret.empty()) {
      EXPECT_EQ(e.Detail().find(secret.substr(0, 20)), std::string::npos) << e.Detail();
      EXPECT_EQ(StandardMessage(e.Number()).find(secret.substr(0, 20)), std::string::npos);
    }
  }
}

TEST(ReadAccessToken, FromTheEnvironment) {
  std::map<std::string, std::string> vars = {
      {"PLAIN", kToken},
      {"WITH_NEWLINE", "  " + kToken + "\r\n"},
      {"EMPTY", ""},
      {"BLANKS", " \n"},
      {"INNER_BLANK", kToken + " " + kToken},
      {"NOT_ASCII", kToken + "\xC3\xA4"},
      {"SHORT", "eyJ0eXAi"},
      {"JSON", "{\"access_token\": \"" + kToken + "\"}"},
  };
  const EnvironmentReader env = [&](const char* name) -> std::optional<std::string> {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
  using Kind = TokenSource::Kind;
  EXPECT_EQ(ReadAccessToken({Kind::kEnvironment, "PLAIN"}, env), kToken);
  EXPECT_EQ(ReadAccessToken({Kind::kEnvironment, "WITH_NEWLINE"}, env), kToken);
  ExpectRefused({Kind::kEnvironment, "UNSET"}, env, kAccessTokenMissing, "");
  ExpectRefused({Kind::kEnvironment, "EMPTY"}, env, kAccessTokenMissing, "");
  ExpectRefused({Kind::kEnvironment, "BLANKS"}, env, kAccessTokenMissing, "");
  ExpectRefused({Kind::kEnvironment, "INNER_BLANK"}, env, kAccessTokenMalformed, kToken);
  ExpectRefused({Kind::kEnvironment, "NOT_ASCII"}, env, kAccessTokenMalformed, kToken);
  ExpectRefused({Kind::kEnvironment, "SHORT"}, env, kAccessTokenMalformed, "");
  // A whole JSON answer is not the token: its blanks give it away.
  ExpectRefused({Kind::kEnvironment, "JSON"}, env, kAccessTokenMalformed, kToken);
}

class TokenFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::path(::testing::TempDir()) /
           ("vantorel-token-" + std::to_string(std::random_device{}()) + "-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string Write(const std::string& name, const std::string& text, std::filesystem::perms mode) {
    const std::filesystem::path p = dir_ / name;
    std::ofstream(p, std::ios::binary) << text;
    std::filesystem::permissions(p, mode, std::filesystem::perm_options::replace);
    return p.string();
  }

  std::filesystem::path dir_;
};

TEST_F(TokenFile, OnlyAnOwnerOnlyFileIsRead) {
  using std::filesystem::perms;
  using Kind = TokenSource::Kind;
  const EnvironmentReader none = [](const char*) { return std::nullopt; };
  const perms owner = perms::owner_read | perms::owner_write;
  EXPECT_EQ(ReadAccessToken({Kind::kFile, Write("ok", kToken + "\n", owner)}, none), kToken);
  EXPECT_EQ(ReadAccessToken({Kind::kFile, Write("read-only", kToken, perms::owner_read)}, none), kToken);
  // Readable by the group or by everyone: refused, as a secret that others may have read.
  ExpectRefused({Kind::kFile, Write("group", kToken, owner | perms::group_read)}, none, kAccessTokenNotPrivate, kToken);
  ExpectRefused({Kind::kFile, Write("others", kToken, owner | perms::others_read)}, none, kAccessTokenNotPrivate,
                kToken);
  ExpectRefused({Kind::kFile, (dir_ / "missing").string()}, none, kAccessTokenMissing, "");
  ExpectRefused({Kind::kFile, Write("empty", "", owner)}, none, kAccessTokenMissing, "");
  ExpectRefused({Kind::kFile, Write("huge", std::string(kMostTokenBytes + 1, 'a'), owner)}, none, kAccessTokenMalformed,
                "");
  ExpectRefused({Kind::kFile, Write("two-lines", kToken + "\n" + kToken + "\n", owner)}, none, kAccessTokenMalformed,
                kToken);
  ExpectRefused({Kind::kFile, dir_.string()}, none, kAccessTokenMissing, "");
}

}  // namespace
}  // namespace vantorel::odbc
