// The TDS test server read by an independent client (the Node.js package tedious), so that
// it is not merely tuned to FreeTDS.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "test_peer.h"

namespace vantorel::livetest {
namespace {

using tds::ColumnType;

const std::filesystem::path kCrosscheck = std::filesystem::path(VANTOREL_SOURCE_DIR) / "tools/tds_server/crosscheck";

// Runs the tedious script against the peer; its one line of JSON.
nlohmann::json RunTedious(TestPeer& peer, const std::string& login, const std::string& password) {
  const std::string cmd = "cd '" + kCrosscheck.string() + "' && node crosscheck.js " + peer.Server().Address() + " " +
                          std::to_string(peer.Server().Port()) + " '" + login + "' '" + password + "' 2>&1";
  FILE* p = ::popen(cmd.c_str(), "r");
  if (p == nullptr) return nullptr;
  std::string out;
  char buf[4096];
  while (size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  ::pclose(p);
  try {
    return nlohmann::json::parse(out);
  } catch (const std::exception&) {
    ADD_FAILURE() << "not JSON: " << out.substr(0, 2000);
    return nullptr;
  }
}

class Tedious : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("node --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "Node.js is not installed";
    if (!std::filesystem::exists(kCrosscheck / "node_modules/tedious/package.json"))
      GTEST_SKIP() << "tedious is not installed: run `npm ci` in tools/tds_server/crosscheck";
  }
};

TEST_F(Tedious, LogsInAndReadsEveryColumnType) {
  tds::ServerOptions o;
  o.logins["cross"] = "ch3ck";
  TestPeer peer(o);
  const std::string long_text(6000, 'x');
  tds::ResultSet rs;
  rs.columns = {{"i", ColumnType::Int},          {"b", ColumnType::BigInt},      {"f", ColumnType::Bit},
                {"s", ColumnType::NVarChar, 40}, {"t", ColumnType::NVarCharMax}, {"v", ColumnType::VarBinaryMax},
                {"d", ColumnType::DateTime}};
  rs.rows = {
      {"-7", "123456789012", "1", "naïve", long_text + "é", std::string("\x00\xff\x10", 3), "2021-06-30 13:14:15.500"},
      {std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}};
  peer.On("crosscheck batch", tds::Reply{}.Add(rs));
  peer.On("crosscheck rpc", [](const tds::Request& r) {
    tds::ResultSet echo{{{"p", ColumnType::NVarCharMax}}, {}};
    echo.rows.push_back({r.parameters.empty() ? std::nullopt : r.parameters[0]});
    return tds::Reply{}.Add(echo);
  });

  const nlohmann::json out = RunTedious(peer, "cross", "ch3ck");
  ASSERT_TRUE(out.is_object());
  ASSERT_FALSE(out.contains("error")) << out.dump();
  const auto& set = out.at("batch").at(0);
  EXPECT_EQ(set.at("columns"), nlohmann::json({"i", "b", "f", "s", "t", "v", "d"}));
  const auto& row = set.at("rows").at(0);
  EXPECT_EQ(row.at(0), -7);
  EXPECT_EQ(row.at(1), "123456789012");  // tedious reads bigint as text
  EXPECT_EQ(row.at(2), true);
  EXPECT_EQ(row.at(3), "naïve");
  EXPECT_EQ(row.at(4), long_text + "é");
  EXPECT_EQ(row.at(5), "hex:00ff10");
  // tedious reads datetime as local time; the test runs it in UTC only if TZ says so, so
  // the date part is what is compared.
  EXPECT_EQ(row.at(6).get<std::string>().substr(0, 10), "2021-06-30");
  for (const auto& cell : set.at("rows").at(1)) EXPECT_TRUE(cell.is_null());
  EXPECT_EQ(out.at("rpc").at(0).at("rows").at(0).at(0), "O'Brien ]; ünï");

  const auto logins = peer.Server().Logins();
  ASSERT_EQ(logins.size(), 1u);
  EXPECT_EQ(logins[0].application, "tedious-crosscheck");
  EXPECT_EQ(logins[0].client_encryption, 0x02) << "tedious with encrypt:false";
  const auto seen = peer.Seen();
  bool rpc = false;
  for (const auto& r : seen) rpc = rpc || (r.kind == tds::Request::Kind::Rpc && r.procedure == "sp_executesql");
  EXPECT_TRUE(rpc);
}

TEST_F(Tedious, RefusedLogin) {
  tds::ServerOptions o;
  o.logins["cross"] = "ch3ck";
  TestPeer peer(o);
  const nlohmann::json out = RunTedious(peer, "cross", "nope");
  ASSERT_TRUE(out.is_object());
  ASSERT_TRUE(out.contains("error")) << out.dump();
  EXPECT_EQ(out.at("error").at("code"), "ELOGIN");
  EXPECT_NE(out.at("error").at("message").get<std::string>().find("Login failed"), std::string::npos);
}

}  // namespace
}  // namespace vantorel::livetest
