// The saved server list: the scramble, the case-insensitive keyed collection, the
// settings store's round trip of every byte and the merge with the registered servers.
#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>
#include <QSettings>
#include <QTemporaryDir>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include "ui/saved_server_list.h"
#include "ui/saved_server_logins.h"
#include "ui/saved_sign_in.h"
#include "ui/scramble_login.h"
#include "ui/server_list_store.h"

namespace vantorel {
namespace {

TEST(ScrambleLoginTest, XorsWithFirstPlusLastCharacter) {
  // abc: k = 0x61 + 0x63 = 0xC4.
  EXPECT_EQ(ScrambleLogin("abc", "abc"), std::string("\xA5\xA6\xA7"));
  EXPECT_EQ(ScrambleLogin("abc", ScrambleLogin("abc", "abc")), "abc");
  // One character counts twice: 'x' = 0x78, k = 0xF0.
  EXPECT_EQ(ScrambleLogin("x", "A"), std::string(1, static_cast<char>(0x41 ^ 0xF0)));
  // "1...0": k = 0x31 + 0x30 = 0x61, so the a of the marker becomes the code-0 character.
  const std::string scrambled = ScrambleLogin("10", ServerLogins::kTrustedMarker);
  EXPECT_NE(scrambled.find('\0'), std::string::npos);
  EXPECT_EQ(ScrambleLogin("10", scrambled), ServerLogins::kTrustedMarker);
  EXPECT_EQ(ScrambleLogin("abc", ""), "");
}

TEST(ServerLoginsTest, KeysIgnoreLetterCaseAndFirstEntryWins) {
  ServerLogins logins;
  EXPECT_TRUE(logins.Add("Sales", "sa"));
  EXPECT_FALSE(logins.Add("SALES", "other"));
  EXPECT_TRUE(logins.Add("Söder", ""));
  EXPECT_FALSE(logins.Add("SÖDER", "x"));
  EXPECT_EQ(logins.size(), 2u);
  EXPECT_EQ(logins.Find("sales").value(), "sa");
  EXPECT_EQ(logins.Find("söder").value(), "");
  EXPECT_FALSE(logins.Find("HR").has_value());
}

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  std::string Ini() const { return dir_.filePath("servers.ini").toStdString(); }
  QTemporaryDir dir_;
};

TEST_F(StoreTest, EveryByteOfAValueComesBack) {
  ServerListStore store(Ini());
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"S1", all}, {"S2", "@Variant(x)"},   {"S3", "a,b;c\"d\\e=f"},
      {"S4", ""},  {"S5", "Ünïcødé Løgin"}, {"S6", " leading and trailing "},
  };
  for (const auto& [name, value] : cases) store.Write(name, value);
  ServerListStore reopened(Ini());
  const auto entries = reopened.ReadAll();
  ASSERT_EQ(entries.size(), cases.size());
  for (const auto& [name, value] : cases) {
    bool found = false;
    for (const auto& e : entries) {
      if (e.server_name != name) continue;
      found = true;
      EXPECT_EQ(e.value, value) << name;
    }
    EXPECT_TRUE(found) << name;
  }
}

TEST_F(StoreTest, AwkwardServerNamesComeBack) {
  ServerListStore store(Ini());
  const std::vector<std::string> names = {"HOST\\INSTANCE", "a/b", "100%", "tcp:db,1433", "Sérveur", "x y"};
  for (const auto& n : names) store.Write(n, "v");
  std::vector<std::string> read;
  for (const auto& e : ServerListStore(Ini()).ReadAll()) read.push_back(e.server_name);
  std::sort(read.begin(), read.end());
  std::vector<std::string> expected = names;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(read, expected);
}

TEST_F(StoreTest, WritingReplacesTheSameServerInAnyCase) {
  ServerListStore store(Ini());
  store.Write("sales", "one");
  store.Write("Other", "x");
  store.Write("SALES", "two");
  const auto entries = store.ReadAll();
  ASSERT_EQ(entries.size(), 2u);
  int sales = 0;
  for (const auto& e : entries) {
    if (SameServerName(e.server_name, "sales")) {
      ++sales;
      EXPECT_EQ(e.server_name, "SALES");
      EXPECT_EQ(e.value, "two");
    }
  }
  EXPECT_EQ(sales, 1);
}

TEST_F(StoreTest, NoPasswordAndNoLoginInClear) {
  ServerListStore store(Ini());
  SaveServerInfo(store, "SALES", "scott");
  QSettings raw(QString::fromStdString(Ini()), QSettings::IniFormat);
  const QString stored = raw.value("Servers/SALES").toString();
  EXPECT_FALSE(stored.isEmpty());
  EXPECT_FALSE(stored.contains("scott"));
  EXPECT_EQ(store.ReadAll().at(0).value, ScrambleLogin("SALES", "scott"));
#if !defined(_WIN32)
  // Only its owner may read which login goes to which server.
  const auto perms = std::filesystem::status(Ini()).permissions();
  EXPECT_EQ(perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
            std::filesystem::perms::none);
#endif
}

#if !defined(_WIN32)
// Under the usual umask the settings (and anything Qt makes beside them while writing)
// are never readable by others: a new directory only the owner may enter, files 0600
// from the start, and the process's umask as it was afterwards.
TEST_F(StoreTest, TheSettingsAndTheirDirectoryAreOwnerOnlyFromTheStart) {
  namespace fs = std::filesystem;
  const fs::path conf = fs::path(dir_.path().toStdString()) / "config" / "Vantorel";
  const mode_t old_mask = ::umask(022);
  ServerListStore store((conf / "Vantorel.conf").string());
  SaveServerInfo(store, "SALES", "scott");
  store.RemoveAll();
  SaveServerInfo(store, "HR", "reader");
  EXPECT_EQ(::umask(old_mask), 022u) << "the umask comes back";
  EXPECT_EQ(fs::status(conf).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(fs::status(conf.parent_path()).permissions() & fs::perms::others_read, fs::perms::others_read)
      << "only the settings' own directory is made private";
  for (const auto& e : fs::directory_iterator(conf))
    EXPECT_EQ(e.status().permissions() & (fs::perms::group_all | fs::perms::others_all), fs::perms::none) << e.path();
  EXPECT_EQ(store.ReadAll().size(), 1u);
}
#endif

TEST_F(StoreTest, RemoveAllWithAndWithoutSection) {
  ServerListStore store(Ini());
  store.RemoveAll();
  EXPECT_TRUE(store.ReadAll().empty());
  store.Write("A", "x");
  store.RemoveAll();
  EXPECT_TRUE(store.ReadAll().empty());
}

// The Microsoft Entra choice of a server: beside its login, by the same rules (any letter
// case is one server, every byte comes back), removed with "Clean up", and never any
// secret: only the method's word or where the token is read from.
TEST_F(StoreTest, SignInChoicesComeBackWithoutSecrets) {
  ServerListStore store(Ini());
  const SignIn msi{EntraMethod::kManagedIdentity, {}};
  const SignIn file{EntraMethod::kNone, {TokenSource::Kind::kFile, "/home/dba/tokens/a;b%,c.jwt"}};
  const SignIn variable{EntraMethod::kNone, {TokenSource::Kind::kEnvironment, "AZ_TOKEN"}};
  SaveServerInfo(store, "az1.database.windows.net", "");
  SaveSignIn(store, "az1.database.windows.net", msi);
  SaveSignIn(store, "AZ2", file);
  SaveSignIn(store, "az2", variable);  // the same server in another case: replaced
  SaveSignIn(store, "BOX", msi);
  SaveSignIn(store, "box", SignIn{});  // signed in to otherwise: no entry any more
  ServerListStore reopened(Ini());
  EXPECT_EQ(LoadSignIn(reopened, "AZ1.DATABASE.WINDOWS.NET"), msi);
  EXPECT_EQ(LoadSignIn(reopened, "Az2"), variable);
  EXPECT_EQ(LoadSignIn(reopened, "BOX"), SignIn{});
  EXPECT_EQ(LoadSignIn(reopened, "never-seen"), SignIn{});
  QSettings raw(QString::fromStdString(Ini()), QSettings::IniFormat);
  raw.beginGroup("SignIn");
  EXPECT_EQ(raw.childKeys().size(), 2) << raw.childKeys().join(",").toStdString();
  raw.endGroup();
  SaveSignIn(store, "AZ2", file);
  EXPECT_EQ(LoadSignIn(ServerListStore(Ini()), "az2"), file);
  // The server list itself is not touched by the choices.
  EXPECT_EQ(store.ReadAll().size(), 1u);
  store.RemoveAll();
  EXPECT_EQ(LoadSignIn(ServerListStore(Ini()), "az1.database.windows.net"), SignIn{});
  EXPECT_EQ(LoadSignIn(ServerListStore(Ini()), "AZ2"), SignIn{});
}

class FakeApplication : public Application {
 public:
  explicit FakeApplication(std::vector<ServerGroup> groups, bool fail = false)
      : groups_(std::move(groups)), fail_(fail) {}
  std::vector<ServerGroup> ServerGroups() override {
    if (fail_) throw std::runtime_error("no groups");
    return groups_;
  }

 private:
  std::vector<ServerGroup> groups_;
  bool fail_;
};

TEST_F(StoreTest, LoadMergesRegisteredServersAfterStoredOnes) {
  ServerListStore store(Ini());
  SaveServerInfo(store, "10", ServerLogins::kTrustedMarker);  // scrambles to a code-0 character
  SaveServerInfo(store, "Sales", "scott");
  SaveServerInfo(store, "Empty", "");
  std::vector<ServerGroup> groups = {
      {"Group A", {{"SALES", "ignored", false}, {"HR", "hrlogin", false}}},
      {"Group B", {{"Prod", "", true}}},
  };
  int created = 0;
  std::unique_ptr<Application> app;
  ApplicationFactory factory = [&] {
    ++created;
    return std::make_unique<FakeApplication>(groups);
  };
  ServerListLoad load = LoadServerList(store, app, factory);
  EXPECT_EQ(load.logins.Find("10").value(), ServerLogins::kTrustedMarker);
  EXPECT_EQ(load.logins.Find("sales").value(), "scott");  // the stored entry wins
  EXPECT_EQ(load.logins.Find("Empty").value(), "");
  EXPECT_EQ(load.logins.Find("HR").value(), "hrlogin");
  EXPECT_EQ(load.logins.Find("prod").value(), ServerLogins::kTrustedMarker);
  ASSERT_EQ(load.combo_entries.size(), 5u);
  EXPECT_EQ(load.combo_entries[3], "HR");
  EXPECT_EQ(load.combo_entries[4], "Prod");
  // The registered servers are now stored too, with the login of their registration.
  ServerListStore reopened(Ini());
  EXPECT_EQ(reopened.ReadAll().size(), 5u);
  // The Application object is created once and kept.
  LoadServerList(store, app, factory);
  EXPECT_EQ(created, 1);
}

TEST_F(StoreTest, UnreadableApplicationKeepsWhatWasRead) {
  ServerListStore store(Ini());
  SaveServerInfo(store, "A", "x");
  std::unique_ptr<Application> app;
  ServerListLoad load =
      LoadServerList(store, app, [] { return std::make_unique<FakeApplication>(std::vector<ServerGroup>{}, true); });
  EXPECT_EQ(load.combo_entries, std::vector<std::string>{"A"});
  std::unique_ptr<Application> none;
  load = LoadServerList(store, none, []() -> std::unique_ptr<Application> { throw std::runtime_error("no COM"); });
  EXPECT_EQ(load.combo_entries, std::vector<std::string>{"A"});
}

}  // namespace
}  // namespace vantorel
