// Logins and server roles: golden texts, each option bit, the skip list, the NULL hash,
// the place of statements that name two principals.
#include <algorithm>
#include <random>

#include <fmt/format.h>

#include <gtest/gtest.h>

#include "server_test_support.h"
#include "serveradmin/model/server_offering.h"
#include "serveradmin/tsql/script_options.h"
#include "serveradmin/tsql/scripter.h"

namespace vantorel::tsql {
namespace {

using catalog::Bytes;
using catalog::Permission;
using catalog::ServerPrincipal;
using testing::AllCrlf;
using testing::Crlf;

constexpr int32_t kAll = ScriptType::Common;
constexpr int32_t kSid = Script2Type::LoginSID;

ServerPrincipal Login(int32_t id, std::string name, std::string type = "S") {
  ServerPrincipal p;
  p.principal_id = id;
  p.name = std::move(name);
  p.type = std::move(type);
  p.sid = {static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(id)};
  return p;
}

Permission Perm(int32_t cls, int32_t major, int32_t grantee, std::string name, std::string state) {
  Permission p;
  p.class_ = cls;
  p.major_id = major;
  p.grantee_principal_id = grantee;
  p.permission_name = std::move(name);
  p.state = std::move(state);
  return p;
}

class LoginScriptTest : public ::testing::Test {
 protected:
  LoginScriptTest() {
    server.info.major_version = 16;
    ServerPrincipal sa = Login(1, "sa");
    sa.sid = {0x01};
    sa.password_hash = Bytes{0x02, 0x00};
    Add(sa);
    ServerPrincipal sysadmin = Login(3, "sysadmin", "R");
    sysadmin.is_fixed_role = true;
    sysadmin.sid = {};
    Add(sysadmin);
    ServerPrincipal app = Login(0x101, "app");
    app.password_hash = Bytes{0x02, 0x00, 0xAA, 0xBB};
    app.default_database_name = "Sales";
    app.default_language_name = "us_english";
    app.is_policy_checked = true;
    app.is_expiration_checked = true;
    Add(app);
    server.permissions.push_back(Perm(100, 0, 0x101, "CONNECT SQL", "G"));
  }
  void Add(const ServerPrincipal& p) { server.principals[p.principal_id] = p; }
  std::string Script(int32_t id, int32_t type = kAll, int32_t option2 = kSid) {
    ServerScripter s(server);
    return s.ScriptLogin(server.principals.at(id), type, option2);
  }
  catalog::Server server;
};

TEST_F(LoginScriptTest, SqlLoginGolden) {
  server.principals[0x101].is_disabled = true;
  server.role_members.push_back({3, 0x101});
  server.permissions.push_back(Perm(100, 0, 0x101, "VIEW SERVER STATE", "W"));
  server.permissions.push_back(Perm(100, 0, 0x101, "ALTER TRACE", "D"));
  const std::string text = Script(0x101);
  EXPECT_EQ(text, Crlf("-- Login: [app]\n"
                       "IF EXISTS (SELECT * FROM sys.server_principals WHERE name = N'app')\n"
                       "BEGIN\n"
                       "    DECLARE @kept nvarchar(60);\n"
                       "    SET @kept = CASE\n"
                       "        WHEN ORIGINAL_LOGIN() = N'app' THEN N'runs this script'\n"
                       "        WHEN EXISTS (SELECT * FROM sys.databases WHERE owner_sid = SUSER_SID(N'app')) THEN "
                       "N'owns a database'\n"
                       "        WHEN EXISTS (SELECT * FROM msdb.dbo.sysjobs WHERE owner_sid = SUSER_SID(N'app')) THEN "
                       "N'owns an Agent job'\n"
                       "        WHEN EXISTS (SELECT * FROM sys.server_principals WHERE owning_principal_id = "
                       "SUSER_ID(N'app')) THEN N'owns a server role'\n"
                       "        WHEN EXISTS (SELECT * FROM sys.endpoints WHERE principal_id = SUSER_ID(N'app')) THEN "
                       "N'owns an endpoint'\n"
                       "        WHEN EXISTS (SELECT * FROM sys.dm_exec_sessions WHERE login_name = N'app' OR "
                       "original_login_name = N'app') THEN N'is connected'\n"
                       "    END;\n"
                       "    IF @kept IS NULL\n"
                       "        DROP LOGIN [app];\n"
                       "    ELSE\n"
                       "        PRINT N'Login [app] ' + @kept + N' and is kept.';\n"
                       "END\n"
                       "GO\n"
                       "IF NOT EXISTS (SELECT * FROM sys.server_principals WHERE name = N'app')\n"
                       "    CREATE LOGIN [app] WITH PASSWORD = 0x0200AABB HASHED, SID = 0x0101, "
                       "DEFAULT_LANGUAGE = [us_english], CHECK_POLICY = ON, CHECK_EXPIRATION = ON;\n"
                       "GO\n"
                       "IF DB_ID(N'Sales') IS NOT NULL\n"
                       "    ALTER LOGIN [app] WITH DEFAULT_DATABASE = [Sales];\n"
                       "ELSE\n"
                       "    PRINT N'Database [Sales] does not exist yet: its own script makes it the default "
                       "database of login [app].';\n"
                       "ALTER LOGIN [app] DISABLE;\n"
                       "ALTER SERVER ROLE [sysadmin] ADD MEMBER [app];\n"
                       "DENY ALTER TRACE TO [app];\n"
                       "GRANT VIEW SERVER STATE TO [app] WITH GRANT OPTION;\n"
                       "GO\n"));
  EXPECT_TRUE(AllCrlf(text));
}

// DROP LOGIN refuses a login that owns a database, an Agent job, a server role or an
// endpoint, or that is connected; such a login, and the runner's own, is kept with a line
// in the log, and only a login that is none of these is dropped.
TEST_F(LoginScriptTest, DropKeepsLoginsThatOwnObjectsOrAreConnected) {
  const std::string text = Script(0x101);
  const std::vector<std::string> batches = testing::SplitBatches(text);
  ASSERT_FALSE(batches.empty());
  const std::string& drop = batches[0];
  struct Kept {
    const char* check;
    const char* reason;
  };
  const Kept kept[] = {
      {"ORIGINAL_LOGIN() = N'app'", "runs this script"},
      {"FROM sys.databases WHERE owner_sid = SUSER_SID(N'app')", "owns a database"},
      {"FROM msdb.dbo.sysjobs WHERE owner_sid = SUSER_SID(N'app')", "owns an Agent job"},
      {"FROM sys.server_principals WHERE owning_principal_id = SUSER_ID(N'app')", "owns a server role"},
      {"FROM sys.endpoints WHERE principal_id = SUSER_ID(N'app')", "owns an endpoint"},
      {"FROM sys.dm_exec_sessions WHERE login_name = N'app' OR original_login_name = N'app'", "is connected"},
  };
  // Every check is a branch of the CASE that names the reason; the login is dropped only
  // when none holds, and the log says why it is kept otherwise.
  const size_t case_end = drop.find("    END;");
  ASSERT_NE(case_end, std::string::npos);
  for (const auto& k : kept) {
    SCOPED_TRACE(k.reason);
    const size_t check =
        drop.find(std::string("        WHEN ") + (k.check[0] == 'O' ? "" : "EXISTS (SELECT * ") + k.check);
    ASSERT_NE(check, std::string::npos);
    const size_t line_end = drop.find("\r\n", check);
    const std::string then = std::string(" THEN N'") + k.reason + "'";
    EXPECT_EQ(drop.substr(line_end - then.size(), then.size()), then);
    EXPECT_LT(check, case_end);
  }
  EXPECT_NE(drop.find("    IF @kept IS NULL\r\n        DROP LOGIN [app];\r\n    ELSE\r\n"
                      "        PRINT N'Login [app] ' + @kept + N' and is kept.';\r\nEND\r\n"),
            std::string::npos);
  EXPECT_EQ(drop.find("DROP LOGIN"), drop.rfind("DROP LOGIN"));
  EXPECT_EQ(testing::CheckContained(text, "\x01"), "");
  // Before 2012 there are no server roles, nor sys.server_principals.owning_principal_id.
  server.info.major_version = 10;
  EXPECT_EQ(Script(0x101).find("owning_principal_id"), std::string::npos);
  EXPECT_NE(Script(0x101).find("owns an Agent job"), std::string::npos);
}

TEST_F(LoginScriptTest, EachOptionBitAddsItsPart) {
  server.role_members.push_back({3, 0x101});
  server.permissions.push_back(Perm(100, 0, 0x101, "VIEW SERVER STATE", "G"));
  struct Case {
    const char* bit;
    int32_t type_bit;
    int32_t option2_bit;
    const char* part;  // present with the bit, absent without
  };
  const Case cases[] = {
      {"Drops", ScriptType::Drops, 0, "DROP LOGIN [app];"},
      {"PrimaryObject", ScriptType::PrimaryObject, 0, "CREATE LOGIN [app]"},
      {"PrimaryObject (membership)", ScriptType::PrimaryObject, 0, "ADD MEMBER [app]"},
      {"ObjectPermissions", ScriptType::ObjectPermissions, 0, "GRANT VIEW SERVER STATE TO [app];"},
      {"IncludeHeaders", ScriptType::IncludeHeaders, 0, "-- Login: [app]"},
      {"LoginSID", 0, kSid, ", SID = 0x0101,"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bit);
    EXPECT_NE(Script(0x101, kAll, kSid).find(c.part), std::string::npos);
    EXPECT_EQ(Script(0x101, kAll & ~c.type_bit, kSid & ~c.option2_bit).find(c.part), std::string::npos);
  }
  // Without PrimaryObject nothing is created, but the drop stays.
  const std::string drops_only = Script(0x101, ScriptType::Drops, kSid);
  EXPECT_EQ(drops_only.find("CREATE"), std::string::npos);
  EXPECT_NE(drops_only.find("DROP LOGIN"), std::string::npos);
}

TEST_F(LoginScriptTest, UnreadableHashIsACommentAndTheLoginIsNeverDropped) {
  for (const std::optional<Bytes>& hash : {std::optional<Bytes>(), std::optional<Bytes>(Bytes{})}) {
    server.principals[0x101].password_hash = hash;
    server.principals[0x101].is_disabled = true;
    server.principals[0x101].default_database_name = "master";
    const std::string text = Script(0x101);
    EXPECT_EQ(text, Crlf("-- Login: [app]\n"
                         "-- The password hash of SQL login [app] could not be read (reading it needs CONTROL "
                         "SERVER),\n"
                         "-- so this script neither drops nor creates the login. Create it by hand with its "
                         "password;\n"
                         "-- the statements below apply once it exists.\n"
                         "IF EXISTS (SELECT * FROM sys.server_principals WHERE name = N'app')\n"
                         "BEGIN\n"
                         "    ALTER LOGIN [app] DISABLE;\n"
                         "END\n"
                         "GO\n"));
    EXPECT_EQ(text.find("HASHED"), std::string::npos);
    EXPECT_EQ(text.find("DROP LOGIN"), std::string::npos);
  }
}

TEST_F(LoginScriptTest, HashVersionsAreWrittenAsTheyAre) {
  struct Case {
    Bytes hash;
    const char* hex;
    bool note;  // a version the script does not know
  };
  const Case cases[] = {
      {{0x01, 0x00, 0xAA, 0xBB}, "0x0100AABB", false},  // SHA-1, to 2008 R2
      {{0x02, 0x00, 0xCC, 0xDD}, "0x0200CCDD", false},  // SHA-512, 2012 on
      {{0x03, 0x00, 0x01}, "0x030001", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hex);
    server.principals[0x101].password_hash = c.hash;
    const std::string text = Script(0x101);
    EXPECT_NE(text.find(std::string("WITH PASSWORD = ") + c.hex + " HASHED, SID"), std::string::npos);
    EXPECT_EQ(text.find("has a version this script does not know") != std::string::npos, c.note);
  }
}

// A login the script cannot create whose only other statement is a note: no empty
// BEGIN … END (which does not parse).
TEST_F(LoginScriptTest, GuardedTailOfOnlyNotesHasNoEmptyBlock) {
  server.principals[0x101].password_hash.reset();
  server.principals[0x101].default_database_name = "master";
  server.permissions.push_back(Perm(105, 7, 0x101, "CONNECT", "G"));
  const std::string text = Script(0x101);
  EXPECT_EQ(text.find("BEGIN"), std::string::npos);
  EXPECT_NE(text.find("-- CONNECT on endpoint id 7 to [app] is not scripted"), std::string::npos);
  server.principals[0x101].is_disabled = true;
  const std::string with_code = Script(0x101);
  const size_t note = with_code.find("-- CONNECT on endpoint");
  const size_t block = with_code.find("BEGIN\r\n    ALTER LOGIN [app] DISABLE;\r\nEND\r\n");
  ASSERT_NE(block, std::string::npos);
  EXPECT_LT(note, block);
}

TEST_F(LoginScriptTest, WindowsLoginsAndGroupsComeFromWindowsWithoutSidOrPassword) {
  for (const char* type : {"U", "G"}) {
    SCOPED_TRACE(type);
    ServerPrincipal w = Login(0x200, "CORP\\Ops Team", type);
    w.default_database_name = "master";
    w.password_hash = Bytes{0x01};  // never used for Windows logins
    Add(w);
    server.permissions.push_back(Perm(100, 0, 0x200, "CONNECT SQL", "G"));
    const std::string text = Script(0x200, kAll & ~ScriptType::Drops);
    EXPECT_EQ(text, Crlf("-- Login: [CORP\\Ops Team]\n"
                         "IF NOT EXISTS (SELECT * FROM sys.server_principals WHERE name = N'CORP\\Ops Team')\n"
                         "    CREATE LOGIN [CORP\\Ops Team] FROM WINDOWS WITH DEFAULT_DATABASE = [master];\n"
                         "GO\n"));
  }
  // The runner's own login, or a group that lets it in, is not dropped under it.
  EXPECT_NE(Script(0x200).find("    SET @kept = CASE\r\n        WHEN ORIGINAL_LOGIN() = N'CORP\\Ops Team' OR "
                               "ISNULL(IS_MEMBER(N'CORP\\Ops Team'), 0) = 1 THEN N'lets in the login that runs this "
                               "script'\r\n"),
            std::string::npos);
  ServerPrincipal bare = Login(0x201, "CORP\\bare", "U");
  Add(bare);
  server.permissions.push_back(Perm(100, 0, 0x201, "CONNECT SQL", "G"));
  EXPECT_NE(Script(0x201).find("    CREATE LOGIN [CORP\\bare] FROM WINDOWS;\r\n"), std::string::npos);
}

// A CREATE LOGIN naming a database that is not there fails; the system databases are
// always there.
TEST_F(LoginScriptTest, DefaultDatabaseIsSetOnceItExists) {
  server.principals[0x101].default_database_name = "msdb";
  const std::string system_db = Script(0x101);
  EXPECT_NE(system_db.find("SID = 0x0101, DEFAULT_DATABASE = [msdb], DEFAULT_LANGUAGE"), std::string::npos);
  EXPECT_EQ(system_db.find("DB_ID"), std::string::npos);
  server.principals[0x101].default_database_name = "O'Brien]s";
  const std::string user_db = Script(0x101);
  EXPECT_EQ(user_db.find("DEFAULT_DATABASE = [O'Brien]]s], DEFAULT_LANGUAGE"), std::string::npos);
  EXPECT_NE(user_db.find("IF DB_ID(N'O''Brien]s') IS NOT NULL\r\n"
                         "    ALTER LOGIN [app] WITH DEFAULT_DATABASE = [O'Brien]]s];\r\n"),
            std::string::npos);
  EXPECT_LT(user_db.find("CREATE LOGIN"), user_db.find("IF DB_ID"));
}

// A credential's secret cannot be scripted: the login is mapped to it again once it is
// there, and the log says what to do when it is not.
TEST_F(LoginScriptTest, CredentialMappingIsMadeAgainOnceTheCredentialExists) {
  server.principals[0x101].credential_name = "Azure 'blob'";
  const std::string text = Script(0x101);
  EXPECT_NE(text.find("IF EXISTS (SELECT * FROM sys.credentials WHERE name = N'Azure ''blob''')\r\n"
                      "    ALTER LOGIN [app] WITH CREDENTIAL = [Azure 'blob'];\r\n"
                      "ELSE\r\n"
                      "    PRINT N'Credential [Azure ''blob''] (its secret is not scripted) is not there: create it, "
                      "then ALTER LOGIN [app] WITH CREDENTIAL = [Azure ''blob''].';\r\n"),
            std::string::npos);
  EXPECT_LT(text.find("CREATE LOGIN"), text.find("WITH CREDENTIAL"));
  EXPECT_EQ(testing::CheckContained(text, "\x01"), "");
  EXPECT_EQ(Script(0x101, kAll & ~ScriptType::PrimaryObject).find("CREDENTIAL"), std::string::npos);
  server.principals[0x101].credential_name.reset();
  EXPECT_EQ(Script(0x101).find("CREDENTIAL"), std::string::npos);
}

TEST_F(LoginScriptTest, DeniedAndRevokedConnect) {
  Add(Login(0x300, "denied"));
  server.principals[0x300].password_hash = Bytes{0x02};
  server.permissions.push_back(Perm(100, 0, 0x300, "CONNECT SQL", "D"));
  Add(Login(0x301, "revoked"));
  server.principals[0x301].password_hash = Bytes{0x02};
  const std::string denied = Script(0x300);
  EXPECT_NE(denied.find("DENY CONNECT SQL TO [denied];"), std::string::npos);
  EXPECT_EQ(denied.find("REVOKE"), std::string::npos);
  EXPECT_NE(Script(0x301).find("REVOKE CONNECT SQL FROM [revoked];"), std::string::npos);
  // A granted CONNECT SQL is not written: every new login has it.
  EXPECT_EQ(Script(0x101).find("CONNECT SQL"), std::string::npos);
  // Without any CONNECT SQL row in the list, a missing one says nothing.
  server.permissions.clear();
  EXPECT_EQ(Script(0x301).find("CONNECT SQL"), std::string::npos);
}

// Microsoft Entra logins (a Managed Instance's, or SQL Server 2022's) come from the external
// provider, without SID or password, with their state, roles and permissions as any login's.
TEST_F(LoginScriptTest, EntraLoginsAndGroupsComeFromTheExternalProvider) {
  server.info.offering = catalog::Offering::kAzureManagedInstance;
  struct Case {
    int32_t id;
    const char* name;
    const char* type;
    const char* create;
  };
  const Case cases[] = {
      {0x400, "ann@contoso.com", "E", "    CREATE LOGIN [ann@contoso.com] FROM EXTERNAL PROVIDER;\r\n"},
      {0x401, "SQL Admins", "X", "    CREATE LOGIN [SQL Admins] FROM EXTERNAL PROVIDER;\r\n"},
  };
  for (const Case& c : cases) {
    ServerPrincipal p = Login(c.id, c.name, c.type);
    p.password_hash = Bytes{0x02, 0x00};  // never used for Entra logins
    p.default_database_name = "Sales";
    p.default_language_name = "Deutsch";
    p.is_disabled = true;
    Add(p);
    server.role_members.push_back({3, c.id});
    server.permissions.push_back(Perm(100, 0, c.id, "VIEW SERVER STATE", "G"));
    const std::string text = Script(c.id);
    SCOPED_TRACE(c.name);
    EXPECT_NE(text.find(c.create), std::string::npos) << text;
    for (const char* part :
         {"ALTER LOGIN [{}] DISABLE;", "ALTER SERVER ROLE [sysadmin] ADD MEMBER [{}];",
          "GRANT VIEW SERVER STATE TO [{}];", "    ALTER LOGIN [{}] WITH DEFAULT_DATABASE = [Sales];",
          "ALTER LOGIN [{}] WITH DEFAULT_LANGUAGE = [Deutsch];",
          // Without CONNECT SQL in a list that shows it for others, it was revoked.
          "REVOKE CONNECT SQL FROM [{}];", "DROP LOGIN [{}];"})
      EXPECT_NE(text.find(fmt::format(fmt::runtime(part), c.name)), std::string::npos) << part << "\n" << text;
    for (const char* absent : {"SID =", "PASSWORD", "FROM WINDOWS", "HASHED"})
      EXPECT_EQ(text.find(absent), std::string::npos) << absent << "\n" << text;
    // A group login that lets in the one who runs the script is kept, as a Windows group is.
    const std::string member = fmt::format("ISNULL(IS_MEMBER(N'{}'), 0) = 1", c.name);
    EXPECT_EQ(text.find(member) != std::string::npos, std::string(c.type) == "X") << text;
  }
}

// Google Cloud SQL refuses a server-level GRANT that does not name its administrators' role
// as the grantor; elsewhere the grantor is left to the server.
TEST_F(LoginScriptTest, OnCloudSqlEveryGrantNamesTheServicesGrantor) {
  server.permissions.push_back(Perm(100, 0, 0x101, "VIEW SERVER STATE", "W"));
  server.permissions.push_back(Perm(100, 0, 0x101, "ALTER ANY LOGIN", "G"));
  server.permissions.push_back(Perm(100, 0, 0x101, "ALTER TRACE", "D"));
  struct Case {
    catalog::Offering offering;
    std::string as;
  };
  for (const Case& c : {Case{catalog::Offering::kGoogleCloudSql, " AS [CustomerDbRootRole]"},
                        Case{catalog::Offering::kAmazonRds, ""}, Case{catalog::Offering::kBoxServer, ""}}) {
    server.info.offering = c.offering;
    const std::string text = Script(0x101);
    for (const std::string& line :
         {"GRANT VIEW SERVER STATE TO [app] WITH GRANT OPTION" + c.as + ";",
          "GRANT ALTER ANY LOGIN TO [app]" + c.as + ";", std::string("DENY ALTER TRACE TO [app];")})
      EXPECT_NE(text.find("\r\n" + line + "\r\n"), std::string::npos) << line << "\n" << text;
  }
}

TEST_F(LoginScriptTest, BuiltInLoginsArePassedOverInOneLine) {
  struct Case {
    const char* name;
    const char* type;
    bool sa_sid;
  };
  const Case builtins[] = {
      {"sa", "S", true},
      {"renamed_sa", "S", true},
      {"##MS_PolicyEventProcessingLogin##", "S", false},
      {"##MS_AgentSigningCertificate##", "C", false},
      {"NT SERVICE\\MSSQLSERVER", "U", false},
      {"NT AUTHORITY\\SYSTEM", "U", false},
      {"nt authority\\network service", "U", false},
      {"BUILTIN\\Administrators", "G", false},
  };
  for (const auto& c : builtins) {
    SCOPED_TRACE(c.name);
    ServerPrincipal p = Login(0x400, c.name, c.type);
    if (c.sa_sid) p.sid = {0x01};
    p.password_hash = Bytes{0x02};
    EXPECT_TRUE(IsBuiltInLogin(p));
    Add(p);
    EXPECT_EQ(Script(0x400), "-- [" + std::string(c.name) + "]: built-in login, passed over.\r\n");
  }
  const Case ordinary[] = {
      {"NT SERVICEX\\a", "U", false}, {"##half", "S", false}, {"CORP\\NT AUTHORITY\\x", "U", false},
      {"builtin", "S", false},        {"#temp#", "S", false},
  };
  for (const auto& c : ordinary) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(IsBuiltInLogin(Login(0x400, c.name, c.type)));
  }
}

TEST_F(LoginScriptTest, CertificateAndKeyLogins) {
  ServerPrincipal cert = Login(0x500, "signer", "C");
  cert.certificate_name = "Signing]Cert";
  Add(cert);
  EXPECT_EQ(Script(0x500, kAll & ~ScriptType::Drops),
            Crlf("-- Login: [signer]\n"
                 "-- The certificate [Signing]]Cert] must exist in master before this runs.\n"
                 "IF NOT EXISTS (SELECT * FROM sys.server_principals WHERE name = N'signer')\n"
                 "    CREATE LOGIN [signer] FROM CERTIFICATE [Signing]]Cert];\n"
                 "GO\n"));
  ServerPrincipal key = Login(0x501, "keyed", "K");
  key.asymmetric_key_name = "Key1";
  Add(key);
  EXPECT_NE(Script(0x501).find("    CREATE LOGIN [keyed] FROM ASYMMETRIC KEY [Key1];\r\n"), std::string::npos);
  // Without the name of the certificate the login is a comment, neither dropped nor created.
  server.principals[0x500].certificate_name.reset();
  const std::string text = Script(0x500);
  EXPECT_NE(text.find("-- Login [signer] is mapped to a certificate in master whose name could not be read:"),
            std::string::npos);
  EXPECT_EQ(text.find("CREATE LOGIN"), std::string::npos);
  EXPECT_EQ(text.find("DROP LOGIN"), std::string::npos);
}

TEST_F(LoginScriptTest, MembershipFormFollowsTheServerVersion) {
  server.role_members.push_back({3, 0x101});
  server.info.major_version = 10;
  EXPECT_NE(Script(0x101).find("EXEC sys.sp_addsrvrolemember @loginame = N'app', @rolename = N'sysadmin';"),
            std::string::npos);
  server.info.major_version = 11;
  EXPECT_NE(Script(0x101).find("ALTER SERVER ROLE [sysadmin] ADD MEMBER [app];"), std::string::npos);
}

TEST_F(LoginScriptTest, OrderIsRolesFirstThenLoginsByBinaryName) {
  Add(Login(0x600, "Zed"));
  Add(Login(0x601, "alpha"));
  ServerPrincipal role = Login(0x700, "readers", "R");
  Add(role);
  ServerScripter s(server);
  std::vector<std::string> names;
  for (int32_t id : s.LoginOrder()) names.push_back(server.principals.at(id).name);
  // Binary order: upper case before lower case; the fixed role is not listed, sa is.
  EXPECT_EQ(names, (std::vector<std::string>{"readers", "Zed", "alpha", "app", "sa"}));
}

TEST_F(LoginScriptTest, StatementsNamingTwoPrincipalsGoWithTheLaterOne) {
  ServerPrincipal role = Login(0x700, "auditors", "R");
  role.owning_principal_id = 0x102;  // "bob", scripted after the role
  Add(role);
  ServerPrincipal bob = Login(0x102, "bob");
  bob.password_hash = Bytes{0x02};
  Add(bob);
  server.permissions.push_back(Perm(100, 0, 0x102, "CONNECT SQL", "G"));
  server.role_members.push_back({0x700, 0x101});
  // app may impersonate bob: bob comes after app, so bob's script grants it.
  server.permissions.push_back(Perm(101, 0x102, 0x101, "IMPERSONATE", "G"));
  server.permissions.push_back(Perm(101, 0x700, 0x101, "ALTER", "G"));

  const std::string role_text = Script(0x700);
  EXPECT_EQ(role_text, Crlf("-- Server role: [auditors]\n"
                            "-- An existing server role [auditors] is kept: it cannot be dropped while it has "
                            "members.\n"
                            "IF NOT EXISTS (SELECT * FROM sys.server_principals WHERE name = N'auditors' AND "
                            "type = N'R')\n"
                            "    CREATE SERVER ROLE [auditors];\n"
                            "GO\n"));
  const std::string app = Script(0x101);
  EXPECT_NE(app.find("ALTER SERVER ROLE [auditors] ADD MEMBER [app];"), std::string::npos);
  EXPECT_NE(app.find("GRANT ALTER ON SERVER ROLE::[auditors] TO [app];"), std::string::npos);
  EXPECT_EQ(app.find("IMPERSONATE"), std::string::npos);
  const std::string bob_text = Script(0x102);
  EXPECT_NE(bob_text.find("GRANT IMPERSONATE ON LOGIN::[bob] TO [app];"), std::string::npos);
  EXPECT_NE(bob_text.find("ALTER AUTHORIZATION ON SERVER ROLE::[auditors] TO [bob];"), std::string::npos);

  // An owner that is already there is named in the CREATE.
  server.principals[0x700].owning_principal_id = 1;
  EXPECT_NE(Script(0x700).find("CREATE SERVER ROLE [auditors] AUTHORIZATION [sa];"), std::string::npos);
}

TEST_F(LoginScriptTest, RoleInRoleAndBuiltInPartnersGoWithTheScriptedOne) {
  Add(Login(0x700, "a_outer", "R"));
  Add(Login(0x701, "b_inner", "R"));
  server.role_members.push_back({0x700, 0x701});                          // b_inner is a member of a_outer
  server.role_members.push_back({3, 1});                                  // sa in sysadmin: nothing to write
  server.permissions.push_back(Perm(101, 1, 0x101, "IMPERSONATE", "G"));  // on sa, to app
  server.permissions.push_back(Perm(100, 0, 0x701, "VIEW SERVER STATE", "G"));
  EXPECT_EQ(Script(0x700).find("ADD MEMBER"), std::string::npos);
  const std::string inner = Script(0x701);
  EXPECT_NE(inner.find("ALTER SERVER ROLE [a_outer] ADD MEMBER [b_inner];"), std::string::npos);
  EXPECT_NE(inner.find("GRANT VIEW SERVER STATE TO [b_inner];"), std::string::npos);
  EXPECT_NE(Script(0x101).find("GRANT IMPERSONATE ON LOGIN::[sa] TO [app];"), std::string::npos);
  ServerScripter s(server);
  std::string all;
  for (int32_t id : s.LoginOrder()) all += s.ScriptLogin(server.principals.at(id), kAll, kSid);
  // sa in sysadmin is the server's own: named in a comment with sa, never written.
  const size_t sa_member = all.find("ALTER SERVER ROLE [sysadmin] ADD MEMBER [sa];");
  ASSERT_NE(sa_member, std::string::npos);
  EXPECT_EQ(all.substr(all.rfind("\r\n", sa_member) + 2, sa_member - all.rfind("\r\n", sa_member) - 2),
            "--   not scripted with it: ");
  EXPECT_EQ(all.find("ADD MEMBER [sa]", all.find("\r\n", sa_member)), std::string::npos);
}

// Permissions of built-in principals: public's server permissions are written (public is
// on every server), with the script of sa; a built-in login's own grants and memberships
// are named in comments with it; the fixed roles' are not written at all.
TEST_F(LoginScriptTest, PermissionsOfBuiltInPrincipals) {
  ServerPrincipal pub = Login(2, "public", "R");
  pub.sid = {0x02};
  Add(pub);
  ServerPrincipal agent = Login(0x300, "NT SERVICE\\SQLSERVERAGENT", "U");
  Add(agent);
  server.role_members.push_back({3, 0x300});
  server.permissions.push_back(Perm(100, 0, 2, "VIEW ANY DATABASE", "D"));
  server.permissions.push_back(Perm(100, 0, 2, "VIEW SERVER STATE", "G"));
  server.permissions.push_back(Perm(101, 1, 2, "IMPERSONATE", "G"));  // on sa
  server.permissions.push_back(Perm(105, 7, 2, "CONNECT", "G"));      // an endpoint
  server.permissions.push_back(Perm(100, 0, 0x300, "ALTER ANY EVENT SESSION", "G"));
  server.permissions.push_back(Perm(100, 0, 3, "CONTROL SERVER", "G"));       // a fixed role
  server.permissions.push_back(Perm(101, 0x101, 2, "VIEW DEFINITION", "G"));  // on app: with app

  const std::string sa = Script(1);
  EXPECT_EQ(sa, Crlf("-- [sa]: built-in login, passed over.\n"
                     "-- Server permissions of [public], which every login holds:\n"
                     "DENY VIEW ANY DATABASE TO [public];\n"
                     "GRANT VIEW SERVER STATE TO [public];\n"
                     "-- not scripted (it names a built-in login): GRANT IMPERSONATE ON LOGIN::[sa] TO [public];\n"
                     "-- CONNECT on endpoint id 7 to [public] is not scripted: the names of these securables are "
                     "not read. Grant it by hand.\n"
                     "GO\n"));
  EXPECT_EQ(testing::CheckContained(sa, "\x01"), "");
  EXPECT_EQ(Script(0x300), Crlf("-- [NT SERVICE\\SQLSERVERAGENT]: built-in login, passed over.\n"
                                "--   not scripted with it: ALTER SERVER ROLE [sysadmin] ADD MEMBER "
                                "[NT SERVICE\\SQLSERVERAGENT];\n"
                                "--   not scripted with it: GRANT ALTER ANY EVENT SESSION TO "
                                "[NT SERVICE\\SQLSERVERAGENT];\n"));
  EXPECT_NE(Script(0x101).find("GRANT VIEW DEFINITION ON LOGIN::[app] TO [public];"), std::string::npos);
  // Only with ObjectPermissions; public's lines are written once, and a fixed role's never.
  EXPECT_EQ(Script(1, kAll & ~ScriptType::ObjectPermissions), "-- [sa]: built-in login, passed over.\r\n");
  ServerScripter s(server);
  std::string all;
  for (int32_t id : s.LoginOrder()) all += s.ScriptLogin(server.principals.at(id), kAll, kSid);
  EXPECT_EQ(all.find("DENY VIEW ANY DATABASE"), all.rfind("DENY VIEW ANY DATABASE"));
  EXPECT_EQ(all.find("CONTROL SERVER"), std::string::npos);
  // Without sa in the catalog, the first entry of the order carries them.
  server.principals.erase(1);
  ServerScripter without_sa(server);
  const int32_t first = without_sa.LoginOrder().front();
  EXPECT_NE(without_sa.ScriptLogin(server.principals.at(first), kAll, kSid).find("DENY VIEW ANY DATABASE TO [public];"),
            std::string::npos);
}

TEST_F(LoginScriptTest, PermissionsThatCannotBeWrittenBecomeComments) {
  server.permissions.push_back(Perm(105, 7, 0x101, "CONNECT", "G"));
  server.permissions.push_back(Perm(100, 0, 0x101, "VIEW; DROP LOGIN x", "G"));
  const std::string text = Script(0x101);
  EXPECT_NE(text.find("-- CONNECT on endpoint id 7 to [app] is not scripted"), std::string::npos);
  EXPECT_NE(text.find("-- A permission of [app] with an unexpected name (VIEW; DROP LOGIN x) is passed over."),
            std::string::npos);
  EXPECT_EQ(testing::CheckContained(text, "DROP LOGIN x"), "");
}

TEST_F(LoginScriptTest, RowOrderDoesNotChangeTheText) {
  Add(Login(0x700, "r1", "R"));
  Add(Login(0x701, "r2", "R"));
  for (int32_t r : {0x700, 0x701, 3}) server.role_members.push_back({r, 0x101});
  for (const char* perm : {"VIEW SERVER STATE", "ALTER TRACE", "CREATE ANY DATABASE", "ALTER ANY LOGIN"})
    server.permissions.push_back(Perm(100, 0, 0x101, perm, "G"));
  const std::string before = Script(0x101);
  std::mt19937 rng(7);
  for (int round = 0; round < 5; ++round) {
    std::shuffle(server.permissions.begin(), server.permissions.end(), rng);
    std::shuffle(server.role_members.begin(), server.role_members.end(), rng);
    EXPECT_EQ(Script(0x101), before);
  }
}

}  // namespace
}  // namespace vantorel::tsql

namespace vantorel::tsql {
namespace {

catalog::Endpoint NamedEndpoint(int32_t id, std::string name) {
  catalog::Endpoint e;
  e.endpoint_id = id;
  e.name = std::move(name);
  e.protocol_desc = "TCP";
  e.type_desc = id < catalog::kFirstUserEndpointId ? "TSQL" : "DATABASE_MIRRORING";
  return e;
}

// With the endpoints read, a permission on one is written by name: on the server's own
// endpoints with the grantee's login; on one a user made by the Endpoints file, after the
// endpoint (the Logins file says so); public's CONNECT on the server's own stays as it is.
TEST_F(LoginScriptTest, EndpointPermissionsByName) {
  server.instance.endpoints = {NamedEndpoint(4, "TSQL Default TCP"), NamedEndpoint(65536, "Mirror]ing")};
  Add(Login(2, "public", "R"));
  struct Case {
    catalog::Permission permission;
    int32_t script_of;
    const char* expected;
  };
  const Case cases[] = {
      {Perm(105, 4, 0x101, "CONNECT", "G"), 0x101, "\r\nGRANT CONNECT ON ENDPOINT::[TSQL Default TCP] TO [app];\r\n"},
      {Perm(105, 4, 0x101, "CONNECT", "D"), 0x101, "\r\nDENY CONNECT ON ENDPOINT::[TSQL Default TCP] TO [app];\r\n"},
      {Perm(105, 4, 0x101, "CONTROL", "W"), 0x101,
       "\r\nGRANT CONTROL ON ENDPOINT::[TSQL Default TCP] TO [app] WITH GRANT OPTION;\r\n"},
      {Perm(105, 65536, 0x101, "CONNECT", "G"), 0x101,
       "\r\n-- GRANT CONNECT ON ENDPOINT::[Mirror]]ing] TO [app]; is made by the Endpoints file "
       "(--instance=endpoints), after the endpoint.\r\n"},
      {Perm(105, 4, 2, "CONNECT", "G"), 1,
       "-- [public] holds CONNECT on endpoint [TSQL Default TCP], as on every server.\r\n"},
      {Perm(105, 9, 0x101, "CONNECT", "G"), 0x101, "-- CONNECT on endpoint id 9 to [app] is not scripted"},
  };
  for (const Case& c : cases) {
    server.permissions = {c.permission};
    const std::string text = Script(c.script_of);
    EXPECT_NE(text.find(c.expected), std::string::npos) << c.expected << "\n" << text;
    EXPECT_EQ(testing::CheckContained(text, "\x01"), "");
  }
  // The Endpoints file grants it, once the endpoint and the login are there.
  server.permissions = {Perm(105, 65536, 0x101, "CONNECT", "G"), Perm(105, 65536, 2, "CONNECT", "G")};
  ServerScripter s(server);
  ASSERT_EQ(s.InstanceObjects(InstanceKind::kEndpoints).size(), 1U);
  const std::string endpoint = s.ScriptInstanceObject(InstanceKind::kEndpoints, 0, kAll, 0);
  for (const char* grantee : {"app", "public"})
    EXPECT_NE(endpoint.find(fmt::format("IF EXISTS (SELECT * FROM sys.endpoints WHERE name = N'Mirror]ing') AND EXISTS "
                                        "(SELECT * FROM sys.server_principals WHERE name = N'{}')\r\n"
                                        "    GRANT CONNECT ON ENDPOINT::[Mirror]]ing] TO [{}];\r\n",
                                        grantee, grantee)),
              std::string::npos)
        << endpoint;
  EXPECT_NE(Script(1).find("-- GRANT CONNECT ON ENDPOINT::[Mirror]]ing] TO [public]; is made by the Endpoints file"),
            std::string::npos)
      << Script(1);
}

}  // namespace
}  // namespace vantorel::tsql
