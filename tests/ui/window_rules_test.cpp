// The window's rules below the widgets: which databases are listed, the checks before a
// run and the request built from the controls' values, the output directory's normal
// form, and the table of the controls' places. No window is made here.
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/error.h"
#include "base/platform.h"
#include "engine/object_kinds.h"
#include "log/activity_log.h"
#include "ui/database_listing.h"
#include "ui/generate_request.h"
#include "ui/saved_sign_in.h"
#include "ui/window_geometry.h"
#include "window_fake_server.h"

namespace vantorel::testing {
namespace {

TEST(DatabaseListedTest, SysadminSeesAllOthersTheirUserDatabases) {
  struct Case {
    bool sysadmin;
    UserTest user;
    bool system;
    bool listed;
    bool system_asked;
  };
  const Case cases[] = {
      {true, UserTest::kUser, true, true, false},      {true, UserTest::kNotUser, true, true, false},
      {true, UserTest::kFailed, false, true, false},   {false, UserTest::kUser, false, true, true},
      {false, UserTest::kUser, true, false, true},     {false, UserTest::kNotUser, false, false, false},
      {false, UserTest::kFailed, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.sysadmin << " " << static_cast<int>(c.user) << " " << c.system);
    bool asked = false;
    EXPECT_EQ(IsDatabaseListed(c.sysadmin, c.user,
                               [&] {
                                 asked = true;
                                 return c.system;
                               }),
              c.listed);
    EXPECT_EQ(asked, c.system_asked);
  }
}

class ListDatabasesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    state->passwords = {{"scott", "tiger"}};
    state->sysadmins = {state->trusted_login};
    state->databases = {
        {"master", true, {"scott"}, {}},
        {"pubs", false, {"scott"}, {}},
        {"Sales, North", false, {}, {}},
        {"hr", false, {"scott"}, {}},
    };
  }
  std::vector<std::string> List(bool trusted) {
    server->SetLoginSecure(trusted);
    server->SetLogin(trusted ? "" : "scott");
    server->SetPassword(trusted ? "" : "tiger");
    server->Connect();
    count = ListDatabases(*server, log, [&](const std::string& name) { listed.push_back(name); });
    return listed;
  }
  // The messages logged, without their time stamps.
  std::vector<std::string> Messages() const {
    std::vector<std::string> out;
    const std::string& text = log.Text();
    for (size_t pos = 0; pos < text.size();) {
      const size_t end = text.find("\r\n", pos);
      const std::string line = text.substr(pos, end - pos);
      out.push_back(line.substr(line.find('\t') + 1));
      pos = end + 2;
    }
    return out;
  }

  std::shared_ptr<FakeServerState> state = std::make_shared<FakeServerState>();
  std::shared_ptr<SQLServer> server = MakeWindowFakeServer(state);
  ActivityLog log{[] { return std::chrono::system_clock::from_time_t(1700000000); }};
  std::vector<std::string> listed;
  int16_t count = -1;
};

TEST_F(ListDatabasesTest, SysadminListsEveryDatabaseInTheCollectionsOrder) {
  EXPECT_EQ(List(true), (std::vector<std::string>{"master", "pubs", "Sales, North", "hr"}));
  EXPECT_EQ(count, 4);
  EXPECT_EQ(Messages(), (std::vector<std::string>{"Fetching databases:", "- Found Database 1: master",
                                                  "- Found Database 2: pubs", "- Found Database 3: Sales, North",
                                                  "- Found Database 4: hr", "4 Databases found."}));
}

TEST_F(ListDatabasesTest, OtherLoginsSeeTheUserDatabasesTheyAreUsersOf) {
  state->Fail("hr.IsUser", err::kObjectNotFound);  // a failed user test leaves it out
  EXPECT_EQ(List(false), std::vector<std::string>{"pubs"});
  EXPECT_EQ(Messages().back(), "1 Databases found.");
  EXPECT_EQ(state->Count("hr.Name"), 0);
}

TEST_F(ListDatabasesTest, ADatabaseThatCannotBeReadIsPassedOverOnce) {
  state->Fail("pubs.Name", err::kObjectNotFound, 1000);
  EXPECT_EQ(List(true), (std::vector<std::string>{"master", "Sales, North", "hr"}));
  EXPECT_EQ(state->Count("pubs.Name"), 1);
  const auto m = Messages();
  EXPECT_EQ(m.at(2), ErrorLine(err::kObjectNotFound));
  EXPECT_EQ(m.back(), "3 Databases found.");
}

TEST_F(ListDatabasesTest, AFailingCollectionIsThrownToTheCaller) {
  state->Fail("Databases.Next", err::kObjectNotFound, 1);
  EXPECT_THROW(List(true), VError);
  EXPECT_TRUE(listed.empty());
  EXPECT_EQ(Messages(), std::vector<std::string>{"Fetching databases:"});
}

// Controls that pass every check.
GenerateControls Runnable() {
  GenerateControls c;
  c.directory = "/out";
  c.ticked_databases = {"pubs"};
  c.weeks = "4";
  return c;
}

TEST(CheckBeforeGenerateTest, RefusalsInTheirOrderAndTheConnectionAskedLast) {
  struct Case {
    const char* name;
    std::function<void(GenerateControls&)> change;
    bool connected;
    GenerateRefusal refusal;
    bool connection_asked;
    int16_t weeks;
  };
  const Case cases[] = {
      {"runnable", [](GenerateControls&) {}, true, GenerateRefusal::kNone, true, 4},
      {"no directory, nothing else either",
       [](GenerateControls& c) {
         c.directory.clear();
         c.ticked_databases.clear();
         c.weeks = "x";
       },
       false, GenerateRefusal::kNoDirectory, false, 0},
      {"spaces are a directory", [](GenerateControls& c) { c.directory = "  "; }, true, GenerateRefusal::kNone, true,
       4},
      {"nothing ticked, the database options do not count",
       [](GenerateControls& c) {
         c.ticked_databases.clear();
         c.database_options = {{&ScriptRequest::Tables, true}};
       },
       true, GenerateRefusal::kNothingToScript, false, 0},
      {"one server option is enough",
       [](GenerateControls& c) {
         c.ticked_databases.clear();
         c.backup_devices = true;
       },
       true, GenerateRefusal::kNone, true, 4},
      {"the whole instance alone is enough",
       [](GenerateControls& c) {
         c.ticked_databases.clear();
         c.instance = true;
       },
       true, GenerateRefusal::kNone, true, 4},
      {"bad weeks with deletion on", [](GenerateControls& c) { c.weeks = "40000"; }, true, GenerateRefusal::kBadWeeks,
       false, 0},
      {"bad weeks with deletion off count as 0",
       [](GenerateControls& c) {
         c.weeks = "";
         c.delete_old = false;
       },
       true, GenerateRefusal::kNone, true, 0},
      {"not connected", [](GenerateControls&) {}, false, GenerateRefusal::kNotConnected, true, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GenerateControls controls = Runnable();
    c.change(controls);
    bool asked = false;
    const GenerateCheck check = CheckBeforeGenerate(controls, [&] {
      asked = true;
      return c.connected;
    });
    EXPECT_EQ(check.refusal, c.refusal);
    EXPECT_EQ(asked, c.connection_asked);
    if (check.refusal == GenerateRefusal::kNone) {
      EXPECT_EQ(check.keep_weeks, c.weeks);
    }
    EXPECT_EQ(RefusalText(check.refusal).empty(), check.refusal == GenerateRefusal::kNone);
  }
}

TEST(WeeksFromTextTest, WholeNumbersOfSixteenBitsRoundedHalfToEven) {
  struct Case {
    const char* text;
    std::optional<int16_t> weeks;
  };
  const Case cases[] = {
      {"4", 4},      {" 12 ", 12},     {"+7", 7},          {"-3", -3}, {"2.5", 2}, {"3.5", 4},  {"-0.5", 0},
      {"7.", 7},     {"32767", 32767}, {"-32768", -32768}, {"", {}},   {"  ", {}}, {"abc", {}}, {"1e3", {}},
      {"40000", {}}, {"-32769", {}},   {"1.2.3", {}},      {"-", {}},  {".", {}},  {"\t4", {}}, {"4 4", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(WeeksFromText(c.text), c.weeks) << '"' << c.text << '"';
}

TEST(NormalizedOutputDirTest, TrimmedWithOneSeparatorAtTheEnd) {
  const std::string sep(1, kDirSeparator);
  EXPECT_EQ(NormalizedOutputDir("  /srv/scripts "), "/srv/scripts" + sep);
  EXPECT_EQ(NormalizedOutputDir("/srv/scripts" + sep), "/srv/scripts" + sep);
  EXPECT_EQ(NormalizedOutputDir("   "), sep);   // the root
  EXPECT_EQ(TrimSpaces("\t x \t"), "\t x \t");  // only spaces are trimmed
}

TEST(BuildScriptRequestTest, EveryFieldFromItsControl) {
  GenerateControls c;
  c.ticked_databases = {"pubs", "Sales, North"};
  c.trusted = false;
  c.login = "  scott ";
  c.password = " pw ";
  c.delete_old = false;
  c.dts = true;
  c.logins = true;
  for (const ObjectKind& kind : AllDatabaseKinds())
    c.database_options.emplace_back(kind.flag, kind.flag != &ScriptRequest::Views);
  const ScriptRequest r = BuildScriptRequest(c, "SALES", "/out/", 9);
  EXPECT_EQ(r.ServerName, "SALES");
  EXPECT_EQ(r.OutputDir, "/out/");
  ASSERT_TRUE(r.Databases.has_value());
  EXPECT_EQ(*r.Databases, (std::vector<std::string>{"pubs", "Sales, North"}));
  EXPECT_FALSE(r.Trusted);
  EXPECT_EQ(r.Login, "scott");
  EXPECT_EQ(r.Password, " pw ");
  EXPECT_FALSE(r.DeleteOld);
  EXPECT_EQ(r.KeepWeeks, 9);
  for (const ObjectKind& kind : AllDatabaseKinds())
    EXPECT_EQ(r.*kind.flag, kind.flag != &ScriptRequest::Views) << kind.name;
  EXPECT_TRUE(r.DTS && r.Logins);
  EXPECT_FALSE(r.Alerts || r.Jobs || r.BackupDevices);
  for (bool k : r.Instance) EXPECT_FALSE(k) << "the whole instance box unticked";
  // The whole instance box stands for the kinds it was given, and only when ticked.
  c.instance_kinds[Index(InstanceKind::kMessages)] = true;
  EXPECT_FALSE(BuildScriptRequest(c, "SALES", "/out/", 9).Instance[Index(InstanceKind::kMessages)]);
  c.instance = true;
  const ScriptRequest with_instance = BuildScriptRequest(c, "SALES", "/out/", 9);
  EXPECT_TRUE(with_instance.Instance[Index(InstanceKind::kMessages)]);
  EXPECT_FALSE(with_instance.Instance[Index(InstanceKind::kCredentials)]);
  // Nothing ticked is an empty list, not "no list".
  const ScriptRequest none = BuildScriptRequest(GenerateControls{}, "SALES", "/out/", 0);
  ASSERT_TRUE(none.Databases.has_value());
  EXPECT_TRUE(none.Databases->empty());
}

// The stored form of the window's Entra choice reads back as the same choice, for every
// method this platform offers and both token sources (paths with the form's own ";" in
// them included); what it does not know reads as no Entra sign-in.
TEST(SignInSettingTest, EveryChoiceComesBackAndNothingElseReads) {
  std::vector<SignIn> choices = {SignIn{}};
  for (EntraMethod m : OfferedEntraMethods()) choices.push_back({m, {}});
  for (const std::string& where : {std::string("/run/user/1000/token"), std::string("C:\\Tokens\\a;b;c.txt"),
                                   std::string("T\xC3\xB6ken ;File;x")}) {
    choices.push_back({EntraMethod::kNone, {TokenSource::Kind::kFile, where}});
    choices.push_back({EntraMethod::kNone, {TokenSource::Kind::kEnvironment, where}});
  }
  for (const SignIn& s : choices) EXPECT_EQ(SignInFromSetting(SignInSetting(s)), s) << SignInSetting(s);
  EXPECT_EQ(SignInSetting(SignIn{}), "");
  EXPECT_EQ(SignInSetting({EntraMethod::kManagedIdentity, {}}), "ActiveDirectoryMsi");
  for (const char* unknown :
       {"", "NTAuthentication", "ActiveDirectoryDefault", "AccessToken", "AccessToken;Url;x", "SqlPassword"})
    EXPECT_EQ(SignInFromSetting(unknown), SignIn{}) << unknown;
  EXPECT_EQ(SignInFromSetting("activedirectoryintegrated").method, EntraMethod::kIntegrated);
#if !defined(_WIN32)
  EXPECT_EQ(SignInFromSetting("ActiveDirectoryInteractive"), SignIn{}) << "not offered here";
#endif
}

TEST(SignInRefusalTest, WhatTheWindowCannotConnectWith) {
  using Kind = TokenSource::Kind;
  struct Case {
    SignIn sign_in;
    std::string login;
    bool refused;
  };
  const Case cases[] = {
      {{}, "", false},
      {{EntraMethod::kPassword, {}}, "", true},
      {{EntraMethod::kPassword, {}}, "dba@contoso.com", false},
      {{EntraMethod::kServicePrincipal, {}}, "", true},
      {{EntraMethod::kManagedIdentity, {}}, "", false},
      {{EntraMethod::kIntegrated, {}}, "", false},
      {{EntraMethod::kNone, {Kind::kFile, ""}}, "", true},
      {{EntraMethod::kNone, {Kind::kEnvironment, ""}}, "", true},
      {{EntraMethod::kNone, {Kind::kFile, "/run/token"}}, "", false},
      {{EntraMethod::kNone, {Kind::kEnvironment, "AZ_TOKEN"}}, "ignored", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SignInRefusal(c.sign_in, c.login).empty(), !c.refused) << SignInSetting(c.sign_in) << "/" << c.login;
  EXPECT_NE(SignInRefusal({EntraMethod::kServicePrincipal, {}}, "").find("client id"), std::string::npos);
}

TEST(WindowGeometryTest, OnePlacePerControl) {
  std::set<std::string_view> names;
  for (const ControlPlace& p : WindowControlPlaces()) {
    EXPECT_TRUE(names.insert(p.name).second) << p.name;
    EXPECT_GT(p.rect.width, 0) << p.name;
    EXPECT_GT(p.rect.height, 0) << p.name;
  }
  for (const ObjectKind& kind : AllDatabaseKinds()) EXPECT_NO_THROW(ControlPlaceOf(kind.control)) << kind.control;
  EXPECT_THROW(ControlPlaceOf("chkNoSuchBox"), std::out_of_range);
}

}  // namespace
}  // namespace vantorel::testing
