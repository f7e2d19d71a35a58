// Users, database roles and application roles.
#include <gtest/gtest.h>

#include "db_test_fixture.h"

namespace vantorel::tsql {
namespace {

using testing::Crlf;
using testing::DbFixture;

TEST(UserScript, LoginUserGolden) {
  DbFixture f(11);
  auto& u = f.AddPrincipal("Mary", "S");
  u.sid = catalog::Bytes{0xAB, 0x01};
  u.login_name = "CORP_Mary";
  u.default_schema_name = "sales";
  u.authentication_type = 1;
  f.c().role_members.push_back({16390, u.principal_id});
  f.Grant(0, 0, u.principal_id, "CONNECT");
  f.Grant(0, 0, u.principal_id, "CREATE TABLE", "W");
  f.Grant(3, 5, u.principal_id, "SELECT", "D");
  const std::string text = f.Scripter()->ScriptUser(u, ScriptType::Common, Script2Type::LoginSID);
  EXPECT_EQ(
      text,
      testing::InSales(Crlf(
          R"(-- The Users file of [Sales]. The files of a database run in this order, after the server's Logins file:
-- Database, Users, DBRoles, Rules, Defaults, UDTs, Tables, Views, Procs.
-- User [Mary]
IF EXISTS (SELECT 1 FROM sys.database_principals WHERE name = N'Mary' AND type IN (N'S', N'U', N'G', N'C', N'K', N'E', N'X'))
    AND NOT EXISTS (SELECT 1 FROM sys.schemas WHERE principal_id = DATABASE_PRINCIPAL_ID(N'Mary'))
    AND NOT EXISTS (SELECT 1 FROM sys.database_principals WHERE owning_principal_id = DATABASE_PRINCIPAL_ID(N'Mary'))
    AND NOT EXISTS (SELECT 1 FROM sys.database_role_members WHERE role_principal_id = DATABASE_PRINCIPAL_ID(N'Mary'))
    AND NOT EXISTS (SELECT 1 FROM sys.objects WHERE principal_id = DATABASE_PRINCIPAL_ID(N'Mary'))
    AND NOT EXISTS (SELECT 1 FROM sys.types WHERE principal_id = DATABASE_PRINCIPAL_ID(N'Mary'))
    AND NOT EXISTS (SELECT 1 FROM sys.xml_schema_collections WHERE principal_id = DATABASE_PRINCIPAL_ID(N'Mary'))
    AND NOT EXISTS (SELECT 1 FROM sys.fulltext_catalogs WHERE principal_id = DATABASE_PRINCIPAL_ID(N'Mary'))
    AND NOT EXISTS (SELECT 1 FROM sys.certificates WHERE principal_id = DATABASE_PRINCIPAL_ID(N'Mary'))
    AND NOT EXISTS (SELECT 1 FROM sys.asymmetric_keys WHERE principal_id = DATABASE_PRINCIPAL_ID(N'Mary'))
    AND NOT EXISTS (SELECT 1 FROM sys.symmetric_keys WHERE principal_id = DATABASE_PRINCIPAL_ID(N'Mary'))
    AND NOT EXISTS (SELECT 1 FROM sys.assemblies WHERE principal_id = DATABASE_PRINCIPAL_ID(N'Mary'))
    DROP USER [Mary];
GO
-- SID 0xAB01
IF DATABASE_PRINCIPAL_ID(N'Mary') IS NULL
    CREATE USER [Mary] FOR LOGIN [CORP_Mary] WITH DEFAULT_SCHEMA = [sales];
ALTER ROLE [db_datareader] ADD MEMBER [Mary];
GO
GRANT CREATE TABLE TO [Mary] WITH GRANT OPTION;
DENY SELECT ON SCHEMA::[sales] TO [Mary];
GO
)")));
  // The SID is named only with LoginSID.
  EXPECT_EQ(f.Scripter()->ScriptUser(u, ScriptType::Common, 0).find("SID 0x"), std::string::npos);
}

TEST(UserScript, KindsOfUsers) {
  struct Case {
    const char* name;
    const char* type;
    std::optional<int32_t> auth;
    catalog::Bytes sid;
    bool has_login;
    int major;
    const char* expected;
  };
  catalog::Bytes loginless = {0x01, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x09, 0x03, 0x00, 0x00, 0x00};
  loginless.resize(28, 0x11);
  const Case cases[] = {
      {"NoLogin", "S", 0, {0x01}, false, 11, "CREATE USER [NoLogin] WITHOUT LOGIN WITH DEFAULT_SCHEMA = [dbo];"},
      {"Old", "S", std::nullopt, loginless, false, 10, "CREATE USER [Old] WITHOUT LOGIN WITH DEFAULT_SCHEMA = [dbo];"},
      {"Orphan",
       "S",
       1,
       {0x0A, 0x0B},
       false,
       11,
       "-- User [Orphan] is orphaned: no login of this server has its SID 0x0A0B."},
      {"CORP\\Group", "G", 3, {0x01}, true, 10, "CREATE USER [CORP\\Group] FOR LOGIN [login];"},
      {"CORP\\Group",
       "G",
       3,
       {0x01},
       true,
       11,
       "CREATE USER [CORP\\Group] FOR LOGIN [login] WITH DEFAULT_SCHEMA = [dbo];"},
      {"CORP\\Ann", "U", 3, {0x01}, false, 11, "CREATE USER [CORP\\Ann] WITH DEFAULT_SCHEMA = [dbo];"},
      {"Cert", "C", 1, {0x01}, false, 11, "-- User [Cert] is mapped to a certificate that is not in the catalog read"},
      {"Contained",
       "S",
       2,
       {0x01},
       false,
       11,
       "DECLARE @create nvarchar(max) = N'CREATE USER [Contained] WITH PASSWORD = ' + N'N''' + REPLACE(@password, "
       "N'''', N'''''') + N'''' + N', DEFAULT_SCHEMA = [dbo]';\r\n    EXEC sys.sp_executesql @create;"},
      // Microsoft Entra users: of an Entra login of the server (its SID), or contained.
      {"ann@contoso.com",
       "E",
       4,
       {0x01},
       true,
       16,
       "CREATE USER [ann@contoso.com] FROM LOGIN [login] WITH DEFAULT_SCHEMA = [dbo];"},
      {"Sales Readers", "X", 4, {0x01}, true, 16, "CREATE USER [Sales Readers] FROM LOGIN [login] WITH DEFAULT_SCHEMA"},
      {"bob@contoso.com",
       "E",
       4,
       {0x01},
       false,
       16,
       "CREATE USER [bob@contoso.com] FROM EXTERNAL PROVIDER WITH DEFAULT_SCHEMA = [dbo];"},
      {"Auditors", "X", 4, {0x01}, false, 16, "CREATE USER [Auditors] FROM EXTERNAL PROVIDER WITH DEFAULT_SCHEMA"},
  };
  for (const Case& c : cases) {
    DbFixture f(c.major);
    auto& u = f.AddPrincipal(c.name, c.type);
    u.authentication_type = c.auth;
    u.sid = c.sid;
    u.default_schema_name = "dbo";
    u.login_name.reset();
    if (c.has_login) u.login_name = "login";
    f.Grant(0, 0, u.principal_id, "CONNECT");
    f.c().role_members.push_back({16390, u.principal_id});
    const std::string text = f.Scripter()->ScriptUser(u, ScriptType::Common, 0);
    EXPECT_NE(text.find(c.expected), std::string::npos) << text;
    // Memberships only for a user that is made.
    const bool made_here = std::string(c.expected).rfind("--", 0) != 0;
    EXPECT_EQ(text.find("db_datareader") != std::string::npos, made_here) << text;
    EXPECT_EQ(text.find("REVOKE CONNECT"), std::string::npos);
    EXPECT_EQ(text.find("GRANT"), std::string::npos);
    // A user the script cannot make again is not dropped, nor one whose password it cannot give.
    const bool made = std::string(c.expected).rfind("--", 0) != 0;
    const bool dropped = made && c.auth != 2;
    EXPECT_EQ(text.find("DROP USER") != std::string::npos, dropped) << text;
    EXPECT_EQ(testing::CheckWellFormed(text), "");
  }
}

// With LoginSID a contained user keeps its SID, as moved copies and secondaries match by it.
TEST(UserScript, ContainedUserKeepsItsSidWithLoginSid) {
  DbFixture f;
  auto& u = f.AddPrincipal("cont'user", "S");
  u.authentication_type = 2;
  u.sid = catalog::Bytes{0x01, 0x05, 0xAB};
  u.default_schema_name = "sales";
  u.login_name.reset();
  const auto s = f.Scripter();
  EXPECT_NE(s->ScriptUser(u, ScriptType::Common, Script2Type::LoginSID)
                .find("REPLACE(@password, N'''', N'''''') + N'''' + N', DEFAULT_SCHEMA = [sales], SID = 0x0105AB';"),
            std::string::npos);
  EXPECT_EQ(s->ScriptUser(u, ScriptType::Common, 0).find("SID = 0x"), std::string::npos);
}

// A contained user's password cannot be read: the batch holds an empty one to fill in and
// makes nothing while it is empty; one that exists is kept (never dropped, since it could
// not be made again), and what follows its batch runs only where the user is there. The
// file's first script says so.
TEST(UserScript, ContainedUserWaitsForItsPassword) {
  DbFixture f(13);
  auto& first = f.AddPrincipal("Alice", "S");
  first.login_name = "Alice";
  first.authentication_type = 1;
  first.sid = catalog::Bytes{0x0C};
  auto& u = f.AddPrincipal("app%reader", "S");
  u.authentication_type = 2;
  u.sid = catalog::Bytes{0x01, 0x05};
  u.default_schema_name = "sales";
  u.login_name.reset();
  f.c().role_members.push_back({16390, u.principal_id});
  f.Grant(0, 0, u.principal_id, "CREATE VIEW");
  const auto s = f.Scripter();
  const std::string text = s->ScriptUser(u, ScriptType::Common, 0);
  EXPECT_EQ(text, testing::InSales(Crlf(R"(-- User [app%reader]
-- User [app%reader] is not dropped: its password cannot be read, so one that exists is kept.
GO
-- The password of user [app%reader] cannot be read from the server:
-- write it between the quotes below before running this batch (an empty one makes nothing).
DECLARE @password nvarchar(4000) = N'';
IF EXISTS (SELECT * FROM sys.database_principals WHERE name = N'app%reader')
    PRINT N'User [app%reader] exists already: it is kept as it is.';
ELSE IF ISNULL(@password, N'') = N''
    RAISERROR(N'User [app%%reader] is not created: the password of user [app%%reader] is empty. Fill in @password in this batch and run it again.', 16, 1);
ELSE
BEGIN
    DECLARE @create nvarchar(max) = N'CREATE USER [app%reader] WITH PASSWORD = ' + N'N''' + REPLACE(@password, N'''', N'''''') + N'''' + N', DEFAULT_SCHEMA = [sales]';
    EXEC sys.sp_executesql @create;
END
GO
IF DATABASE_PRINCIPAL_ID(N'app%reader') IS NOT NULL
BEGIN
    REVOKE CONNECT FROM [app%reader];
    ALTER ROLE [db_datareader] ADD MEMBER [app%reader];
END
GO
IF DATABASE_PRINCIPAL_ID(N'app%reader') IS NOT NULL
BEGIN
    GRANT CREATE VIEW TO [app%reader];
END
GO
)")));
  EXPECT_EQ(testing::CheckWellFormed(text), "");
  // The file's note, on its first script, whichever user that is.
  const std::string opening = s->ScriptUser(first, ScriptType::Common, 0);
  EXPECT_NE(opening.find("-- The catalog gives no password of a contained user: each one's batch below holds an empty "
                         "password\r\n-- to fill in, and refuses to create the user until it is filled in.\r\n"),
            std::string::npos)
      << opening;
}

// Users whose script needs nothing filled in leave the file's opening as it was.
TEST(UserScript, NoPasswordNoteWithoutContainedUsers) {
  DbFixture f(13);
  auto& u = f.AddPrincipal("Alice", "S");
  u.login_name = "Alice";
  u.authentication_type = 1;
  u.sid = catalog::Bytes{0x0C};
  EXPECT_EQ(f.Scripter()->ScriptUser(u, ScriptType::Common, 0).find("no password"), std::string::npos);
}

TEST(UserScript, OrphanSaysWhatIsNotScripted) {
  DbFixture f;
  auto& u = f.AddPrincipal("Gone", "S");
  u.login_name.reset();
  u.authentication_type = 1;
  u.sid = catalog::Bytes{0x0A};
  f.Grant(0, 0, u.principal_id, "CREATE TABLE");
  f.c().schemas[8] = {8, "gone_schema", u.principal_id};
  f.Grant(3, 8, 0, "SELECT");
  auto& v = f.AddView("V", "CREATE VIEW V AS SELECT 1 AS a");
  f.Grant(1, v.object.object_id, u.principal_id, "SELECT");
  const auto s = f.Scripter();
  const std::string text = s->ScriptUser(u, ScriptType::Common, 0);
  EXPECT_NE(text.find("--   GRANT CREATE TABLE TO [Gone];"), std::string::npos) << text;
  EXPECT_EQ(text.find("ALTER AUTHORIZATION"), std::string::npos);
  const std::string vt = s->ScriptView(v, ScriptType::Common, 0);
  EXPECT_NE(vt.find("-- Not scripted, its grantee is not made by the users' script: GRANT SELECT ON OBJECT::[dbo].[V] "
                    "TO [Gone];"),
            std::string::npos)
      << vt;
  // The schema stays with dbo, so its permissions are written with the database.
  EXPECT_NE(s->ScriptDatabase(ScriptType::Common, 0).find("GRANT SELECT ON SCHEMA::[gone_schema] TO [public];"),
            std::string::npos);
}

TEST(UserScript, CertificateUser) {
  DbFixture f;
  auto& u = f.AddPrincipal("Signer", "C");
  u.certificate_name = "SigningCert";
  f.Grant(0, 0, u.principal_id, "CONNECT");
  const std::string text = f.Scripter()->ScriptUser(u, ScriptType::Common, 0);
  EXPECT_NE(text.find("-- Certificate [SigningCert] must exist first: certificates and keys are not scripted."),
            std::string::npos);
  EXPECT_NE(text.find("    CREATE USER [Signer] FOR CERTIFICATE [SigningCert];"), std::string::npos);
  EXPECT_NE(text.find("DROP USER [Signer];"), std::string::npos);
}

TEST(UserScript, DisabledUsersAndTheBuiltInOnes) {
  DbFixture f;
  auto& off = f.AddPrincipal("Away", "S");
  off.login_name.reset();
  off.authentication_type = 0;
  auto& cert = f.AddPrincipal("##MS_PolicyUser##", "C");
  (void)cert;
  const auto s = f.Scripter();
  // dbo, guest and the ##...## users are not in the list (guest's state is in the database file).
  ASSERT_EQ(s->UserOrder(), (std::vector<int32_t>{off.principal_id}));
  EXPECT_NE(s->ScriptUser(off, ScriptType::Common, 0).find("REVOKE CONNECT FROM [Away];"), std::string::npos);
}

TEST(RoleScript, RolesOwnersMembersAndOrder) {
  DbFixture f(10);
  auto& mary = f.AddPrincipal("Mary", "S");
  mary.login_name = "Mary";
  auto& managers = f.AddPrincipal("Managers", "R");
  auto& auditors = f.AddPrincipal("Auditors", "R");
  managers.owning_principal_id = mary.principal_id;
  auditors.owning_principal_id = 1;
  f.c().role_members.push_back({auditors.principal_id, managers.principal_id});  // Managers in Auditors
  f.c().role_members.push_back({managers.principal_id, mary.principal_id});
  f.c().role_members.push_back({16384, managers.principal_id});
  const auto s = f.Scripter();
  // Managers is a member of Auditors, so it comes first.
  EXPECT_EQ(s->RoleOrder(), (std::vector<int32_t>{managers.principal_id, auditors.principal_id}));
  EXPECT_EQ(
      s->ScriptRole(managers, ScriptType::Common & ~ScriptType::Drops, 0),
      testing::InSales(Crlf(
          R"(-- The DBRoles file of [Sales]. The files of a database run in this order, after the server's Logins file:
-- Database, Users, DBRoles, Rules, Defaults, UDTs, Tables, Views, Procs.
-- Database role [Managers]
IF DATABASE_PRINCIPAL_ID(N'Managers') IS NULL
    CREATE ROLE [Managers] AUTHORIZATION [Mary];
EXEC sp_addrolemember N'Managers', N'Mary';
EXEC sp_addrolemember N'db_owner', N'Managers';
GO
)")));
  EXPECT_NE(s->ScriptRole(auditors, ScriptType::Common, 0).find("EXEC sp_addrolemember N'Auditors', N'Managers';"),
            std::string::npos);
  DbFixture g(16);
  auto& r = g.AddPrincipal("R", "R");
  g.c().role_members.push_back({r.principal_id, 1});
  EXPECT_NE(g.Scripter()->ScriptRole(r, ScriptType::Common, 0).find("ALTER ROLE [R] ADD MEMBER [dbo];"),
            std::string::npos);
}

// An orphaned user is not made, so a role it owns goes to dbo and its membership is a note.
// msdb's own roles hold the permissions on its procedures: a drop and an empty re-create
// would take SQL Server Agent from every non-sysadmin. In a system database no principal
// is dropped, and the server's own ##…## users are never added anywhere.
TEST(RoleScript, SystemDatabaseKeepsShippedRolesAndPrincipals) {
  DbFixture f;
  f.db->name = "msdb";
  f.db->is_system = true;
  auto& agent = f.AddPrincipal("SQLAgentUserRole", "R");
  auto& ssis = f.AddPrincipal("db_ssisoperator", "R");
  auto& mine = f.AddPrincipal("JobViewers", "R");
  auto& user = f.AddPrincipal("Mary", "S");
  auto& builtin = f.AddPrincipal("##MS_PolicyEventProcessingLogin##", "S");
  f.c().role_members.push_back({agent.principal_id, user.principal_id});
  f.c().role_members.push_back({agent.principal_id, builtin.principal_id});
  f.c().role_members.push_back({mine.principal_id, builtin.principal_id});
  auto s = f.Scripter();
  for (const catalog::DatabasePrincipal* r : {&agent, &ssis}) {
    SCOPED_TRACE(r->name);
    const std::string text = s->ScriptRole(*r, ScriptType::Common, 0);
    EXPECT_EQ(text.find("DROP ROLE"), std::string::npos) << text;
    EXPECT_EQ(text.find("CREATE ROLE"), std::string::npos) << text;
    EXPECT_EQ(text.find("##"), std::string::npos) << text;
    EXPECT_NE(text.find("neither dropped nor created"), std::string::npos) << text;
  }
  EXPECT_NE(s->ScriptRole(agent, ScriptType::Common, 0).find("ALTER ROLE [SQLAgentUserRole] ADD MEMBER [Mary];"),
            std::string::npos);
  // A role of the DBA's own in msdb is made when missing, never dropped.
  const std::string own = s->ScriptRole(mine, ScriptType::Common, 0);
  EXPECT_EQ(own.find("DROP ROLE"), std::string::npos) << own;
  EXPECT_NE(own.find("CREATE ROLE [JobViewers]"), std::string::npos) << own;
  EXPECT_EQ(own.find("##"), std::string::npos) << own;
  EXPECT_EQ(s->ScriptUser(user, ScriptType::Common, 0).find("DROP USER"), std::string::npos);
  // In a user database a role of the same name is the DBA's own and scripted in full.
  DbFixture u;
  auto& same = u.AddPrincipal("SQLAgentUserRole", "R");
  const std::string plain = u.Scripter()->ScriptRole(same, ScriptType::Common, 0);
  EXPECT_NE(plain.find("DROP ROLE [SQLAgentUserRole]"), std::string::npos) << plain;
  EXPECT_NE(plain.find("CREATE ROLE [SQLAgentUserRole]"), std::string::npos) << plain;
}

TEST(RoleScript, OrphanOwnerAndMember) {
  DbFixture f;
  auto& orphan = f.AddPrincipal("Gone", "S");
  orphan.login_name.reset();
  orphan.authentication_type = 1;
  orphan.sid = catalog::Bytes{0x0A};
  auto& r = f.AddPrincipal("Team", "R");
  r.owning_principal_id = orphan.principal_id;
  f.c().role_members.push_back({r.principal_id, orphan.principal_id});
  const std::string text = f.Scripter()->ScriptRole(r, ScriptType::Common, 0);
  EXPECT_NE(text.find("    CREATE ROLE [Team];"), std::string::npos) << text;
  EXPECT_NE(text.find("the role is owned by dbo"), std::string::npos);
  EXPECT_NE(text.find("-- Member [Gone] is not made by the users' script"), std::string::npos);
  EXPECT_EQ(text.find("ADD MEMBER [Gone]"), std::string::npos);
}

TEST(RoleScript, ApplicationRoleSaysItsPasswordIsNotKnown) {
  DbFixture f;
  auto& app = f.AddPrincipal("Billing", "A");
  app.default_schema_name = "sales";
  const std::string text = f.Scripter()->ScriptRole(app, ScriptType::Common, 0);
  EXPECT_NE(text.find("-- The password of an application role cannot be read from the catalog."), std::string::npos);
  EXPECT_NE(text.find("SET @password = CONVERT(nvarchar(36), NEWID()) + N'aA1!';"), std::string::npos);
  EXPECT_NE(
      text.find("EXEC (N'CREATE APPLICATION ROLE ' + N'[Billing]' + N' WITH PASSWORD = N''' + @password + N'''' + "
                "N', DEFAULT_SCHEMA = [sales]');"),
      std::string::npos);
  EXPECT_NE(text.find("DROP APPLICATION ROLE [Billing];"), std::string::npos);
  EXPECT_EQ(testing::CheckWellFormed(text), "");
  // Fixed roles and public are not in the list.
  EXPECT_EQ(f.Scripter()->RoleOrder(), std::vector<int32_t>{app.principal_id});
}

}  // namespace
}  // namespace vantorel::tsql
