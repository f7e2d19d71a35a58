// The kinds of the whole instance: the secret placeholder, the configuration against the
// defaults of the server's version, user-defined messages, credentials and proxies.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>

#include "server_test_support.h"
#include "serveradmin/model/server_offering.h"
#include "serveradmin/tsql/configuration_defaults.h"
#include "serveradmin/tsql/script_options.h"
#include "serveradmin/tsql/scripter.h"
#include "serveradmin/tsql/secret_placeholder.h"

namespace vantorel::tsql {
namespace {

using testing::Crlf;

// Every file of a kind as the engine writes it: opening, objects, closing.
std::string KindFile(const catalog::Server& server, InstanceKind kind, int32_t type = ScriptType::Common) {
  ServerScripter s(server);
  std::string out = s.InstanceOpening(kind, type, 0);
  for (size_t i = 0; i < s.InstanceObjects(kind).size(); ++i) out += s.ScriptInstanceObject(kind, i, type, 0);
  return out + s.InstanceClosing(kind, type, 0);
}

size_t Count(const std::string& text, std::string_view what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// --- The secret placeholder ------------------------------------------------------------

TEST(SecretPlaceholderTest, TheBatchDeclaresItEmptyAndRefusesWhileItIsEmpty) {
  ScriptBuilder b;
  SecretPlaceholder p;
  p.what = "the password of mail account [Ops 100%]";
  p.object = "mail account [Ops 100%]";
  WriteWithSecret(b, p, {"EXEC make @password = @secret;"});
  EXPECT_EQ(b.Finish(),
            Crlf("-- The password of mail account [Ops 100%] cannot be read from the server:\n"
                 "-- write it between the quotes below before running this batch (an empty one makes nothing).\n"
                 "DECLARE @secret nvarchar(4000) = N'';\n"
                 "IF ISNULL(@secret, N'') = N''\n"
                 "    RAISERROR(N'Mail account [Ops 100%%] is not created: the password of mail account [Ops 100%%] "
                 "is empty. Fill in @secret in this batch and run it again.', 16, 1);\n"
                 "ELSE\n"
                 "BEGIN\n"
                 "    EXEC make @password = @secret;\n"
                 "END\n"
                 "GO\n"));
}

TEST(SecretPlaceholderTest, AnObjectThatExistsIsKeptBeforeTheSecretIsAskedFor) {
  ScriptBuilder b;
  SecretPlaceholder p;
  p.variable = "@password";
  p.what = "the password";
  p.object = "login [x]";
  p.exists = "SELECT 1";
  WriteWithSecret(b, p, {"SELECT 2;"});
  const std::string text = b.Finish();
  const size_t kept = text.find("IF EXISTS (SELECT 1)\r\n    PRINT N'Login [x] exists already: it is kept as it is.';");
  const size_t refused = text.find("ELSE IF ISNULL(@password, N'') = N''");
  ASSERT_NE(kept, std::string::npos) << text;
  ASSERT_NE(refused, std::string::npos) << text;
  EXPECT_LT(kept, refused);
  EXPECT_NE(text.find("DECLARE @password nvarchar(4000) = N'';"), std::string::npos);
}

TEST(SecretPlaceholderTest, NothingToGuardIsAProgrammingError) {
  ScriptBuilder b;
  EXPECT_THROW(WriteWithSecret(b, SecretPlaceholder{}, {}), std::logic_error);
}

TEST(SecretPlaceholderTest, TheLiteralDoublesTheSecretsQuotes) {
  EXPECT_EQ(SecretAsLiteral("@s"), "N'N''' + REPLACE(@s, N'''', N'''''') + N''''");
  EXPECT_EQ(RaiseErrorText("50% of [a%b]"), "50%% of [a%%b]");
}

// --- The configuration ----------------------------------------------------------------

catalog::ConfigurationOption Option(std::string name, int32_t value, bool dynamic = true) {
  catalog::ConfigurationOption o;
  o.name = std::move(name);
  o.value = value;
  o.value_in_use = value;
  o.minimum = 0;
  o.maximum = 2147483647;
  o.is_dynamic = dynamic;
  return o;
}

catalog::Server ServerWith(int major, std::vector<catalog::ConfigurationOption> options) {
  catalog::Server s;
  s.info.major_version = major;
  s.instance.configuration = std::move(options);
  return s;
}

// The same values compared with the defaults of two versions: an option is written only
// where it differs from that version's new installation.
TEST(ConfigurationScriptTest, TheDiffFollowsTheDefaultsOfTheServersVersion) {
  struct Case {
    int major;
    const char* option;
    int32_t value;
    bool written;
  };
  const Case cases[] = {
      {15, "ADR cleaner retry timeout (min)", 120, false},  // 2019's default
      {16, "ADR cleaner retry timeout (min)", 120, true},   // 2022's is 15
      {16, "ADR cleaner retry timeout (min)", 15, false},
      {10, "remote login timeout (s)", 10, true},  // 2008's default is 20
      {11, "remote login timeout (s)", 10, false},
      {13, "clr strict security", 0, false},  // no such option before 2017: unknown, not set
      {14, "clr strict security", 0, true},
      {17, "clr strict security", 1, false},             // a newer version reads as the newest known
      {16, "Cost Threshold For Parallelism", 5, false},  // names compare without letter case
      {16, "cost threshold for parallelism", 50, true},
  };
  for (const Case& c : cases) {
    const std::string text = KindFile(ServerWith(c.major, {Option(c.option, c.value)}), InstanceKind::kConfiguration);
    const std::string set =
        fmt::format("\r\nEXEC sys.sp_configure @configname = N'{}', @configvalue = {};", c.option, c.value);
    EXPECT_EQ(text.find(set) != std::string::npos, c.written) << c.major << " " << c.option << "\n" << text;
  }
}

TEST(ConfigurationScriptTest, AdvancedOptionsFirstOneReconfigureAndHiddenAgainAsOnTheSource) {
  const std::string text =
      KindFile(ServerWith(16, {Option("show advanced options", 0), Option("max server memory (MB)", 8192),
                               Option("user connections", 100, false), Option("xp_cmdshell", 0)}),
               InstanceKind::kConfiguration);
  const size_t shown = text.find("@configname = N'show advanced options', @configvalue = 1;\r\nRECONFIGURE;");
  const size_t memory = text.find("@configname = N'max server memory (MB)', @configvalue = 8192;");
  const size_t restart = text.find(
      "-- Takes effect when the server is next started.\r\nEXEC sys.sp_configure "
      "@configname = N'user connections', @configvalue = 100;");
  const size_t hidden = text.find(
      "-- The source server hides the advanced options: they are hidden again here.\r\n"
      "EXEC sys.sp_configure @configname = N'show advanced options', @configvalue = 0;");
  ASSERT_NE(shown, std::string::npos) << text;
  ASSERT_NE(memory, std::string::npos) << text;
  ASSERT_NE(restart, std::string::npos) << text;
  ASSERT_NE(hidden, std::string::npos) << text;
  EXPECT_LT(shown, memory);
  EXPECT_LT(memory, hidden);
  EXPECT_EQ(text.find("xp_cmdshell"), std::string::npos) << "at its default";
  // RECONFIGURE after showing the advanced options, once after every option, once after
  // hiding them again.
  EXPECT_EQ(Count(text, "RECONFIGURE;"), 3U) << text;
  EXPECT_EQ(text.find("max server memory"), text.find("-- Option: [max server memory (MB)]") + 12);
}

TEST(ConfigurationScriptTest, ASourceThatShowsAdvancedOptionsKeepsThemShown) {
  const std::string text =
      KindFile(ServerWith(16, {Option("show advanced options", 1), Option("max server memory (MB)", 8192)}),
               InstanceKind::kConfiguration);
  EXPECT_EQ(text.find("@configvalue = 0"), std::string::npos) << text;
  EXPECT_NE(text.find("-- show advanced options is 1 on the source server"), std::string::npos) << text;
  EXPECT_EQ(Count(text, "RECONFIGURE;"), 2U) << text;
}

TEST(ConfigurationScriptTest, WhatCannotBeComparedOrSetIsNotSet) {
  auto fixed = Option("some fixed option", 3);
  fixed.minimum = 3;
  fixed.maximum = 3;
  auto unread = Option("max server memory (MB)", 0);
  unread.value.reset();
  catalog::Server s = ServerWith(16, {Option("a future option", 7), fixed, unread});
  ServerScripter scripter(s);
  ASSERT_EQ(scripter.InstanceObjects(InstanceKind::kConfiguration).size(), 1U);
  const std::string text = KindFile(s, InstanceKind::kConfiguration);
  EXPECT_NE(text.find("-- a future option is 7 on the source server; its value on a new installation of version 16 "
                      "is not known here, so it is not set."),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("\r\nEXEC sys.sp_configure @configname = N'a future option'"), std::string::npos) << text;
  EXPECT_NE(text.find("-- Set it by hand if the new server's value differs: EXEC sys.sp_configure @configname = N'a "
                      "future option', @configvalue = 7;"),
            std::string::npos)
      << text;
}

TEST(ConfigurationScriptTest, NothingChangedWritesNoStatement) {
  const std::string text = KindFile(ServerWith(16, {Option("show advanced options", 0), Option("nested triggers", 1)}),
                                    InstanceKind::kConfiguration);
  EXPECT_EQ(text.find("EXEC"), std::string::npos) << text;
  EXPECT_EQ(text.find("RECONFIGURE"), std::string::npos) << text;
  EXPECT_NE(text.find("Every option has the value of a new installation of this version (16)."), std::string::npos);
}

// A service that sets the server's options itself: the options that differ are comments
// naming where the service sets them, and the file runs nothing (no sp_configure, no
// RECONFIGURE, nothing about showing the advanced options).
TEST(ConfigurationScriptTest, AServiceThatSetsTheOptionsItselfGetsThemAsComments) {
  struct Case {
    catalog::Offering offering;
    const char* place;
  };
  const Case cases[] = {
      {catalog::Offering::kAmazonRds, "the DB parameter group of the RDS instance"},
      {catalog::Offering::kGoogleCloudSql, "the database flags of the instance"},
  };
  for (const Case& c : cases) {
    catalog::Server s = ServerWith(
        16, {Option("show advanced options", 1), Option("max server memory (MB)", 8192),
             Option("user connections", 100, false), Option("a future option", 7), Option("nested triggers", 1)});
    s.info.offering = c.offering;
    const std::string service = catalog::TraitsOf(c.offering).name;
    ServerScripter scripter(s);
    ASSERT_EQ(scripter.InstanceObjects(InstanceKind::kConfiguration).size(), 3U) << service;
    const std::string text = KindFile(s, InstanceKind::kConfiguration);
    for (const std::string& line :
         {fmt::format("-- The server's configuration. {} sets the server's options in {}:", service, c.place),
          fmt::format("-- max server memory (MB) is 8192 on the source server (2147483647 on a new installation): "
                      "set it in {}.",
                      c.place),
          fmt::format("-- user connections is 100 on the source server (0 on a new installation): set it in {}.\r\n"
                      "-- Takes effect when the server is next started.",
                      c.place),
          fmt::format("-- a future option is 7 on the source server; its value on a new installation of version 16 is "
                      "not known here: compare it with {}.",
                      c.place)})
      EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    for (const char* statement : {"EXEC ", "RECONFIGURE", "show advanced options", "nested triggers"})
      EXPECT_EQ(text.find(statement), std::string::npos) << statement << "\n" << text;
  }
}

TEST(ConfigurationDefaultsTest, VersionsWithoutTheOptionKnowNoDefault) {
  EXPECT_EQ(DefaultConfigurationValue("awe enabled", 10), 0);
  EXPECT_EQ(DefaultConfigurationValue("awe enabled", 11), std::nullopt);
  EXPECT_EQ(DefaultConfigurationValue("contained database authentication", 10), std::nullopt);
  EXPECT_EQ(DefaultConfigurationValue("max server memory (MB)", 12), 2147483647);
  EXPECT_EQ(DefaultConfigurationValue("no such option", 16), std::nullopt);
}

// --- User-defined messages ---------------------------------------------------------------

catalog::UserMessage Message(int32_t id, int32_t language, std::optional<std::string> name, std::string text) {
  catalog::UserMessage m;
  m.message_id = id;
  m.language_id = language;
  m.language_name = std::move(name);
  m.severity = 16;
  m.is_event_logged = true;
  m.text = std::move(text);
  return m;
}

TEST(MessagesScriptTest, UsEnglishFirstEachLanguageReplaced) {
  catalog::Server s;
  // The server's order is by language id: German (1031) before us_english (1033).
  s.instance.messages = {Message(50010, 1031, "Deutsch", "Fehler %1!"),
                         Message(50010, 1033, "us_english", "Error %s in 'x'")};
  EXPECT_EQ(KindFile(s, InstanceKind::kMessages),
            Crlf("-- User-defined messages. Run after the Configuration file and before the Alerts file:\n"
                 "-- an alert on a user-defined message is made only once the message exists.\n"
                 "-- Message: [50010]\n"
                 "EXEC sys.sp_addmessage @msgnum = 50010,\n"
                 "    @severity = 16,\n"
                 "    @msgtext = N'Error %s in ''x''',\n"
                 "    @lang = N'us_english',\n"
                 "    @with_log = N'TRUE',\n"
                 "    @replace = N'replace';\n"
                 "EXEC sys.sp_addmessage @msgnum = 50010,\n"
                 "    @severity = 16,\n"
                 "    @msgtext = N'Fehler %1!',\n"
                 "    @lang = N'Deutsch',\n"
                 "    @replace = N'replace';\n"
                 "GO\n"));
}

TEST(MessagesScriptTest, WhatTheServerWouldRefuseIsAComment) {
  struct Case {
    std::vector<catalog::UserMessage> rows;
    const char* comment;
  };
  const Case cases[] = {
      {{Message(50020, 1031, "Deutsch", "nur deutsch")}, "-- Message 50020 has no us_english text"},
      {{Message(50000, 1033, "us_english", "raised by RAISERROR without a number")}, "-- Message 50000 is below 50001"},
      {{Message(50030, 1033, "us_english", "a"), Message(50030, 3082, std::nullopt, "b")},
       "-- The text of message 50030 in language id 3082 is passed over"},
  };
  for (const Case& c : cases) {
    catalog::Server s;
    s.instance.messages = c.rows;
    const std::string text = KindFile(s, InstanceKind::kMessages);
    EXPECT_NE(text.find(c.comment), std::string::npos) << text;
    EXPECT_LE(Count(text, "sp_addmessage"), 1U) << text;
  }
}

// --- Credentials and proxies -------------------------------------------------------------

catalog::Credential Credential(int32_t id, std::string name, std::string identity) {
  catalog::Credential c;
  c.credential_id = id;
  c.name = std::move(name);
  c.credential_identity = std::move(identity);
  return c;
}

TEST(CredentialsScriptTest, TheSecretIsAnEmptyPlaceholderAndTheMappedLoginsFollow) {
  catalog::Server s;
  s.instance.credentials = {Credential(1, "Ops'Cred", "CORP\\ops")};
  catalog::ServerPrincipal login;
  login.principal_id = 300;
  login.name = "etl";
  login.type = "S";
  login.credential_name = "Ops'Cred";
  s.principals.emplace(300, login);
  EXPECT_EQ(
      KindFile(s, InstanceKind::kCredentials),
      Crlf("-- Credentials and the proxies of SQL Server Agent. Run after the Logins file and before the Jobs file:\n"
           "-- a secret cannot be read from a server: fill in each empty @secret before running a batch; a batch left "
           "empty makes nothing and says so.\n"
           "-- Credential: [Ops'Cred]\n"
           "-- The secret of credential [Ops'Cred] cannot be read from the server:\n"
           "-- write it between the quotes below before running this batch (an empty one makes nothing).\n"
           "DECLARE @secret nvarchar(4000) = N'';\n"
           "IF EXISTS (SELECT * FROM sys.credentials WHERE name = N'Ops''Cred')\n"
           "    PRINT N'Credential [Ops''Cred] exists already: it is kept as it is.';\n"
           "ELSE IF ISNULL(@secret, N'') = N''\n"
           "    RAISERROR(N'Credential [Ops''Cred] is not created: the secret of credential [Ops''Cred] is empty. Fill "
           "in @secret in this batch and run it again.', 16, 1);\n"
           "ELSE\n"
           "BEGIN\n"
           "    DECLARE @create nvarchar(max) = N'CREATE CREDENTIAL [Ops''Cred] WITH IDENTITY = N''CORP\\ops'', "
           "SECRET = ' + N'N''' + REPLACE(@secret, N'''', N'''''') + N'''' + N';';\n"
           "    EXEC sys.sp_executesql @create;\n"
           "END\n"
           "GO\n"
           "IF EXISTS (SELECT * FROM sys.credentials WHERE name = N'Ops''Cred') AND EXISTS (SELECT * FROM "
           "sys.server_principals WHERE name = N'etl')\n"
           "    ALTER LOGIN [etl] WITH CREDENTIAL = [Ops'Cred];\n"
           "GO\n"));
}

TEST(CredentialsScriptTest, ACryptographicProviderIsNamedOrTheCredentialIsLeftToTheDba) {
  catalog::Server s;
  auto ekm = Credential(1, "ekm", "key user");
  ekm.target_type = "CRYPTOGRAPHIC PROVIDER";
  ekm.provider_name = "Vault";
  auto unknown = Credential(2, "lost", "x");
  unknown.target_type = "CRYPTOGRAPHIC PROVIDER";
  s.instance.credentials = {ekm, unknown};
  const std::string text = KindFile(s, InstanceKind::kCredentials);
  EXPECT_NE(text.find("+ N' FOR CRYPTOGRAPHIC PROVIDER [Vault];';"), std::string::npos) << text;
  EXPECT_NE(text.find("-- Credential [lost] belongs to a cryptographic provider whose name could not be read:"),
            std::string::npos)
      << text;
  EXPECT_EQ(Count(text, "CREATE CREDENTIAL"), 2U) << "one made, one named in the comment\n" << text;
}

TEST(CredentialsScriptTest, AProxyAfterItsCredentialWithItsSubsystemsAndGrantees) {
  catalog::Server s;
  s.instance.credentials = {Credential(7, "Runner", "CORP\\run")};
  catalog::AgentProxy p;
  p.proxy_id = 1;
  p.name = "Run'Proxy";
  p.credential_id = 7;
  p.credential_name = "Runner";
  p.enabled = false;
  p.subsystems = {"CmdExec"};
  p.grantees = {{0, "etl"}, {1, "sysadmin"}, {2, "SQLAgentUserRole"}, {0, std::nullopt}};
  s.agent.proxies.emplace(1, p);
  ServerScripter scripter(s);
  const auto& objects = scripter.InstanceObjects(InstanceKind::kCredentials);
  ASSERT_EQ(objects.size(), 2U);
  EXPECT_EQ(objects[0].noun, "Credential");
  EXPECT_EQ(objects[1].noun, "Proxy");
  EXPECT_EQ(objects[1].name, "Run'Proxy");
  const std::string text = scripter.ScriptInstanceObject(InstanceKind::kCredentials, 1, ScriptType::Common, 0);
  for (const char* expected : {
           "    IF NOT EXISTS (SELECT * FROM sys.credentials WHERE name = N'Runner')\r\n"
           "        RAISERROR(N'Proxy [Run''Proxy] is not created: its credential [Runner] does not exist",
           "        EXEC msdb.dbo.sp_add_proxy @proxy_name = N'Run''Proxy',\r\n"
           "            @credential_name = N'Runner',\r\n"
           "            @enabled = 0;",
           "EXEC msdb.dbo.sp_grant_proxy_to_subsystem @proxy_name = N'Run''Proxy', @subsystem_name = N'CmdExec';",
           "@proxy_name = N'Run''Proxy', @login_name = N'etl';",
           "@proxy_name = N'Run''Proxy', @fixed_server_role = N'sysadmin';",
           "@proxy_name = N'Run''Proxy', @msdb_role = N'SQLAgentUserRole';",
           "-- A login that may use proxy [Run'Proxy] is not in the catalog: it is passed over.",
       })
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
}

TEST(CredentialsScriptTest, WithoutPrimaryObjectsOnlyTheHeaders) {
  catalog::Server s;
  s.instance.credentials = {Credential(1, "c", "i")};
  const std::string text = KindFile(s, InstanceKind::kCredentials, ScriptType::Common & ~ScriptType::PrimaryObject);
  EXPECT_EQ(text.find("CREATE CREDENTIAL"), std::string::npos) << text;
  EXPECT_EQ(Count(text, "@secret"), 1U) << "only the file's note names it\n" << text;
}

}  // namespace
}  // namespace vantorel::tsql

namespace vantorel::tsql {
namespace {

// --- Endpoints ----------------------------------------------------------------------------

catalog::Endpoint Mirroring(std::string auth, std::string encryption) {
  catalog::Endpoint e;
  e.endpoint_id = 65540;
  e.name = "Hadr";
  e.protocol_desc = "TCP";
  e.type_desc = "DATABASE_MIRRORING";
  e.state_desc = "STARTED";
  e.port = 5022;
  e.role_desc = "PARTNER";
  e.connection_auth_desc = std::move(auth);
  e.encryption_algorithm_desc = std::move(encryption);
  e.certificate_name = "HadrCert";
  return e;
}

std::string EndpointScript(const catalog::Endpoint& e) {
  catalog::Server s;
  s.instance.endpoints = {e};
  return KindFile(s, InstanceKind::kEndpoints);
}

TEST(EndpointsScriptTest, AuthenticationAndEncryptionAsTheCatalogGivesThem) {
  struct Case {
    const char* auth;
    const char* encryption;
    const char* expected;
  };
  const Case cases[] = {
      {"NEGOTIATE", "AES", "AUTHENTICATION = WINDOWS NEGOTIATE, ENCRYPTION = REQUIRED ALGORITHM AES"},
      {"CERTIFICATE", "NONE", "AUTHENTICATION = CERTIFICATE [HadrCert], ENCRYPTION = DISABLED"},
      {"KERBEROS, CERTIFICATE", "NONE, RC4",
       "AUTHENTICATION = WINDOWS KERBEROS CERTIFICATE [HadrCert], ENCRYPTION = SUPPORTED ALGORITHM RC4"},
      {"CERTIFICATE, NTLM", "AES, RC4",
       "AUTHENTICATION = CERTIFICATE [HadrCert] WINDOWS NTLM, ENCRYPTION = REQUIRED ALGORITHM AES RC4"},
      {"NTLM", "NONE, AES, RC4", "AUTHENTICATION = WINDOWS NTLM, ENCRYPTION = SUPPORTED ALGORITHM AES RC4"},
  };
  for (const Case& c : cases) {
    const std::string text = EndpointScript(Mirroring(c.auth, c.encryption));
    EXPECT_NE(text.find(std::string("FOR DATABASE_MIRRORING (ROLE = PARTNER, ") + c.expected + ");"), std::string::npos)
        << c.auth << " / " << c.encryption << "\n"
        << text;
  }
}

TEST(EndpointsScriptTest, WhatCannotBeWrittenIsACommentAndNothingIsDropped) {
  struct Case {
    std::function<void(catalog::Endpoint&)> change;
    const char* comment;
  };
  const Case cases[] = {
      {[](catalog::Endpoint& e) {
         e.certificate_name.reset();
         e.connection_auth_desc = "CERTIFICATE";
       },
       "has an authentication that cannot be written"},
      {[](catalog::Endpoint& e) { e.encryption_algorithm_desc = "SOMETHING NEW"; },
       "has an encryption that cannot be written"},
      {[](catalog::Endpoint& e) { e.protocol_desc = "HTTP"; }, "listens on HTTP, not TCP"},
      {[](catalog::Endpoint& e) { e.type_desc = "SOAP"; }, "serves SOAP, which this script cannot make"},
      {[](catalog::Endpoint& e) { e.ip_address = "10.0.0.1); DROP ENDPOINT x; --"; },
       "listens on an address that cannot be written"},
  };
  for (const Case& c : cases) {
    catalog::Endpoint e = Mirroring("NEGOTIATE", "AES");
    c.change(e);
    const std::string text = EndpointScript(e);
    EXPECT_NE(text.find(c.comment), std::string::npos) << text;
    EXPECT_EQ(text.find("CREATE ENDPOINT [Hadr]"), std::string::npos) << text;
    EXPECT_EQ(text.find("DROP"), std::string::npos) << text;
  }
}

TEST(EndpointsScriptTest, ListenersBrokerAndTheServersOwnEndpoints) {
  catalog::Endpoint broker = Mirroring("NEGOTIATE", "NONE");
  broker.type_desc = "SERVICE_BROKER";
  broker.name = "Broker";
  broker.ip_address = "fe80::1";
  broker.is_message_forwarding_enabled = true;
  broker.message_forwarding_size = 10;
  broker.certificate_name.reset();
  catalog::Endpoint own = Mirroring("NEGOTIATE", "AES");
  own.endpoint_id = 4;
  own.name = "TSQL Default TCP";
  catalog::Server s;
  s.instance.endpoints = {own, broker};
  const std::string text = KindFile(s, InstanceKind::kEndpoints);
  EXPECT_NE(text.find("        AS TCP (LISTENER_PORT = 5022, LISTENER_IP = (\"fe80::1\"))\r\n"
                      "        FOR SERVICE_BROKER (AUTHENTICATION = WINDOWS NEGOTIATE, ENCRYPTION = DISABLED, "
                      "MESSAGE_FORWARDING = ENABLED, MESSAGE_FORWARD_SIZE = 10);"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("TSQL Default TCP"), std::string::npos) << "the server's own endpoints are not made";
  EXPECT_EQ(text.find("availability groups"), std::string::npos) << "a broker endpoint serves none";
}

}  // namespace
}  // namespace vantorel::tsql

namespace vantorel::tsql {
namespace {

// --- Linked servers -------------------------------------------------------------------------

catalog::LinkedServer Linked(std::string name, std::string product) {
  catalog::LinkedServer s;
  s.server_id = 1;
  s.name = std::move(name);
  s.product = std::move(product);
  s.provider = "MSOLEDBSQL";
  s.data_source = "db01";
  s.provider_string = "Encrypt=yes";
  return s;
}

std::string LinkedScript(const catalog::LinkedServer& s) {
  catalog::Server server;
  catalog::ServerPrincipal app;
  app.principal_id = 0x101;
  app.name = "app";
  app.type = "S";
  server.principals.emplace(app.principal_id, app);
  server.instance.linked_servers = {s};
  return KindFile(server, InstanceKind::kLinkedServers);
}

TEST(LinkedServersScriptTest, ASqlServerProductIsNamedByItsNetworkNameAlone) {
  const std::string sql = LinkedScript(Linked("HQ", "SQL Server"));
  EXPECT_NE(sql.find("EXEC master.dbo.sp_addlinkedserver @server = N'HQ',\r\n        @srvproduct = N'SQL Server';"),
            std::string::npos)
      << sql;
  EXPECT_EQ(sql.find("@provider"), std::string::npos) << sql;
  const std::string oledb = LinkedScript(Linked("DW", ""));
  for (const char* p : {"@provider = N'MSOLEDBSQL',", "@datasrc = N'db01',", "@provstr = N'Encrypt=yes';"})
    EXPECT_NE(oledb.find(p), std::string::npos) << p << "\n" << oledb;
}

TEST(LinkedServersScriptTest, TheLoginMappingsAsTheSourceHasThem) {
  struct Case {
    std::vector<catalog::LinkedServer::Login> logins;
    std::vector<const char*> present;
    std::vector<const char*> absent;
  };
  const Case cases[] = {
      // No mapping for every login: the one sp_addlinkedserver makes is dropped.
      {{},
       {"    EXEC master.dbo.sp_droplinkedsrvlogin @rmtsrvname = N'DW', @locallogin = NULL;"},
       {"sp_addlinkedsrvlogin"}},
      {{{0, std::nullopt, true, std::nullopt}},
       {"@useself = N'True', @locallogin = NULL;"},
       {"sp_droplinkedsrvlogin", "DECLARE @rmtpassword"}},
      {{{0x101, "app", false, "remote'user"}},
       {"DECLARE @rmtpassword nvarchar(4000) = N'';",
        "RAISERROR(N'The mapping of login [app] to linked server [DW] is not created: the password of remote login "
        "[remote''user] on linked server [DW] is empty.",
        "@locallogin = N'app', @rmtuser = N'remote''user', @rmtpassword = @rmtpassword;"},
       {}},
      {{{0x101, "app", false, std::nullopt}},
       {"@useself = N'False', @locallogin = N'app', @rmtuser = NULL, @rmtpassword = NULL;"},
       {"DECLARE"}},
      {{{0x999, std::nullopt, true, std::nullopt}},
       {"-- A login mapping of [DW] for principal id 2457, which is not in the catalog, is passed over."},
       {"sp_addlinkedsrvlogin"}},
  };
  for (const Case& c : cases) {
    catalog::LinkedServer s = Linked("DW", "");
    s.logins = c.logins;
    const std::string text = LinkedScript(s);
    for (const char* p : c.present) EXPECT_NE(text.find(p), std::string::npos) << p << "\n" << text;
    for (const char* a : c.absent) EXPECT_EQ(text.find(a), std::string::npos) << a << "\n" << text;
  }
}

TEST(LinkedServersScriptTest, EveryOptionIsSetAsTheSourceHasIt) {
  catalog::LinkedServer s = Linked("DW", "");
  s.is_rpc_out_enabled = true;
  s.collation_name = "Latin1_General_CI_AS";
  s.query_timeout = 45;
  const std::string text = LinkedScript(s);
  for (const char* option : {"@optname = N'rpc out', @optvalue = N'true';", "@optname = N'rpc', @optvalue = N'false';",
                             "@optname = N'collation name', @optvalue = N'Latin1_General_CI_AS';",
                             "@optname = N'query timeout', @optvalue = N'45';"})
    EXPECT_NE(text.find(option), std::string::npos) << option << "\n" << text;
  EXPECT_EQ(text.find("remote proc transaction promotion"), std::string::npos) << "not read: not set";
}

}  // namespace
}  // namespace vantorel::tsql

namespace vantorel::tsql {
namespace {

// --- Server triggers ------------------------------------------------------------------------

catalog::ServerTrigger Trigger(std::string name, std::optional<std::string> definition) {
  catalog::ServerTrigger t;
  t.object_id = 1;
  t.name = std::move(name);
  t.type = "TR";
  t.uses_ansi_nulls = true;
  t.uses_quoted_identifier = false;
  t.definition = std::move(definition);
  return t;
}

std::string TriggerScript(const catalog::ServerTrigger& t, int32_t type = ScriptType::Common) {
  catalog::Server s;
  s.instance.server_triggers = {t};
  ServerScripter scripter(s);
  return scripter.ScriptInstanceObject(InstanceKind::kServerTriggers, 0, type, 0);
}

TEST(ServerTriggersScriptTest, TextStateAndOrder) {
  catalog::ServerTrigger t = Trigger("no logins]", "CREATE TRIGGER [no logins]]] ON ALL SERVER FOR LOGON AS ROLLBACK;");
  t.is_disabled = true;
  t.events = {{"LOGON", false, true}, {"CREATE_LOGIN", false, false}};
  EXPECT_EQ(TriggerScript(t),
            Crlf("-- Server trigger: [no logins]]]\n"
                 "IF EXISTS (SELECT * FROM sys.server_triggers WHERE name = N'no logins]')\n"
                 "    DROP TRIGGER [no logins]]] ON ALL SERVER;\n"
                 "GO\n"
                 "-- A logon trigger that fails refuses every login but the dedicated admin connection: check that "
                 "what it uses exists first.\n"
                 "SET ANSI_NULLS ON\n"
                 "GO\n"
                 "SET QUOTED_IDENTIFIER OFF\n"
                 "GO\n"
                 "CREATE TRIGGER [no logins]]] ON ALL SERVER FOR LOGON AS ROLLBACK;\n"
                 "GO\n"
                 "DISABLE TRIGGER [no logins]]] ON ALL SERVER;\n"
                 "GO\n"
                 "EXEC sys.sp_settriggerorder @triggername = N'no logins]', @order = N'Last', @stmttype = N'LOGON', "
                 "@namespace = N'SERVER';\n"
                 "GO\n"));
}

TEST(ServerTriggersScriptTest, WhatCannotBeReadIsKeptOnTheServer) {
  catalog::ServerTrigger clr = Trigger("clr", std::nullopt);
  clr.type = "TA";
  const std::pair<catalog::ServerTrigger, const char*> cases[] = {
      {Trigger("hidden", std::nullopt), "-- The text of server trigger [hidden] cannot be read"},
      {Trigger("empty", ""), "-- The text of server trigger [empty] cannot be read"},
      {clr, "-- Server trigger [clr] runs CLR code"},
  };
  for (const auto& [trigger, comment] : cases) {
    const std::string text = TriggerScript(trigger);
    EXPECT_NE(text.find(comment), std::string::npos) << text;
    EXPECT_EQ(text.find("DROP TRIGGER"), std::string::npos) << text;
  }
  const std::string no_drops =
      TriggerScript(Trigger("t", "CREATE TRIGGER t ON ALL SERVER FOR CREATE_DATABASE AS PRINT 1;"),
                    ScriptType::Common & ~ScriptType::Drops);
  EXPECT_EQ(no_drops.find("DROP TRIGGER"), std::string::npos) << no_drops;
  EXPECT_NE(no_drops.find("-- A trigger that fails rolls back the statement that fired it"), std::string::npos);
}

}  // namespace
}  // namespace vantorel::tsql

namespace vantorel::tsql {
namespace {

// --- Database Mail ---------------------------------------------------------------------------

catalog::MailAccount Account(int32_t id, std::string name, std::optional<std::string> username) {
  catalog::MailAccount a;
  a.account_id = id;
  a.name = std::move(name);
  a.email_address = "sql@example.com";
  a.servertype = "SMTP";
  a.servername = "smtp.example.com";
  a.port = 587;
  a.username = std::move(username);
  a.use_default_credentials = false;
  a.enable_ssl = true;
  return a;
}

TEST(MailScriptTest, AnAccountThatSignsInHasItsPasswordAsAPlaceholder) {
  catalog::Server s;
  s.instance.mail_accounts = {Account(1, "Ops'Mail", "sql-user"), Account(2, "Relay", std::nullopt)};
  const std::string text = KindFile(s, InstanceKind::kMail);
  for (const char* expected : {
           "DECLARE @password nvarchar(4000) = N'';\r\n"
           "IF EXISTS (SELECT * FROM msdb.dbo.sysmail_account WHERE name = N'Ops''Mail')\r\n",
           "    RAISERROR(N'Mail account [Ops''Mail] is not created: the password of [sql-user] on mail server "
           "[smtp.example.com] is empty.",
           "    @username = N'sql-user',\r\n        @password = @password,\r\n",
           "IF NOT EXISTS (SELECT * FROM msdb.dbo.sysmail_account WHERE name = N'Relay')\r\n"
           "    EXEC msdb.dbo.sysmail_add_account_sp @account_name = N'Relay',",
       })
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  EXPECT_EQ(Count(text, "@password = @password"), 1U) << "the relay signs in with no password\n" << text;
}

TEST(MailScriptTest, ProfilesTheirAccountsInTurnPrincipalsAndParameters) {
  catalog::Server s;
  s.instance.mail_accounts = {Account(1, "A", std::nullopt), Account(2, "B", std::nullopt)};
  catalog::MailProfile p;
  p.profile_id = 1;
  p.name = "DBA";
  p.accounts = {{2, "B", 2}, {1, "A", 1}};
  p.principals = {{"public", true}, {"app'user", false}};
  s.instance.mail_profiles = {p};
  s.instance.mail_configuration = {{"AccountRetryAttempts", "3"}, {"LoggingLevel", std::nullopt}};
  const std::string text = KindFile(s, InstanceKind::kMail);
  const size_t first = text.find("@profile_name = N'DBA', @account_name = N'A', @sequence_number = 1;");
  const size_t second = text.find("@profile_name = N'DBA', @account_name = N'B', @sequence_number = 2;");
  ASSERT_NE(first, std::string::npos) << text;
  ASSERT_NE(second, std::string::npos) << text;
  EXPECT_LT(first, second);
  EXPECT_NE(text.find("sysmail_add_principalprofile_sp @profile_name = N'DBA', @principal_name = N'public', "
                      "@is_default = 1;"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("AND EXISTS (SELECT * FROM msdb.sys.database_principals WHERE name = N'app''user')"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("EXEC msdb.dbo.sysmail_configure_sp @parameter_name = N'AccountRetryAttempts', "
                      "@parameter_value = N'3';"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("LoggingLevel"), std::string::npos) << "a value not read is not set";
  EXPECT_LT(text.find("sysmail_add_account_sp"), text.find("sysmail_add_profile_sp")) << "accounts first";
}

TEST(MailScriptTest, WhatCouldNotBeReadIsSaidAtTheTop) {
  catalog::Server s;
  s.instance.mail_unread = {"The Database Mail accounts could not be read (no permission): they are not scripted."};
  const std::string text = KindFile(s, InstanceKind::kMail);
  EXPECT_NE(text.find("-- The Database Mail accounts could not be read (no permission): they are not scripted."),
            std::string::npos)
      << text;
}

}  // namespace
}  // namespace vantorel::tsql
