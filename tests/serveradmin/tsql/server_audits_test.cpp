// The Audits file: each server audit's target and options as the catalog gives them, its
// filter, its state, and the server audit specifications after the audits they feed.
#include <gtest/gtest.h>

#include <functional>

#include "server_test_support.h"
#include "serveradmin/tsql/script_options.h"
#include "serveradmin/tsql/scripter.h"

namespace vantorel::tsql {
namespace {

using testing::Crlf;

constexpr InstanceKind kAudits = InstanceKind::kAudits;
constexpr const char* kGuid = "8b4c7a0e-2f4e-4c55-9a1d-3c2b1a0f9e8d";

std::string KindFile(const catalog::Server& server) {
  ServerScripter s(server);
  std::string out = s.InstanceOpening(kAudits, ScriptType::Common, 0);
  for (size_t i = 0; i < s.InstanceObjects(kAudits).size(); ++i)
    out += s.ScriptInstanceObject(kAudits, i, ScriptType::Common, 0);
  return out + s.InstanceClosing(kAudits, ScriptType::Common, 0);
}

catalog::ServerAudit FileAudit() {
  catalog::ServerAudit a;
  a.audit_id = 65536;
  a.name = "Logins";
  a.audit_guid = kGuid;
  a.type = "FL";
  a.queue_delay = 1000;
  a.max_file_size = 100;
  a.max_rollover_files = 5;
  a.max_files = 0;
  a.reserved_disk_space = 0;
  a.log_file_path = "D:\\Audit\\";
  return a;
}

catalog::Server With(std::vector<catalog::ServerAudit> audits) {
  catalog::Server s;
  s.info.major_version = 16;
  s.instance.audits = std::move(audits);
  return s;
}

TEST(AuditScriptTest, TheTargetAndOptionsAreWrittenAsTheCatalogGivesThem) {
  struct Case {
    const char* what;
    std::function<void(catalog::ServerAudit&)> change;
    const char* target;  // the TO line, or the comment when it cannot be written
    const char* with;    // the WITH line (empty: none)
  };
  const Case cases[] = {
      {"a file with rollover", [](catalog::ServerAudit&) {},
       "        TO FILE (FILEPATH = N'D:\\Audit\\', MAXSIZE = 100 MB, MAX_ROLLOVER_FILES = 5, RESERVE_DISK_SPACE = "
       "OFF)",
       "        WITH (QUEUE_DELAY = 1000, ON_FAILURE = CONTINUE, AUDIT_GUID = "
       "'8b4c7a0e-2f4e-4c55-9a1d-3c2b1a0f9e8d');"},
      {"a size limit with its space reserved", [](catalog::ServerAudit& a) { a.reserved_disk_space = 1; },
       "        TO FILE (FILEPATH = N'D:\\Audit\\', MAXSIZE = 100 MB, MAX_ROLLOVER_FILES = 5, RESERVE_DISK_SPACE = "
       "ON)",
       ""},
      // The space reserved is the maximum size: the reservation applies only beside one.
      {"a file count without rollover, unlimited size, a reservation in the catalog",
       [](catalog::ServerAudit& a) {
         a.max_files = 20;
         a.max_rollover_files = 0;
         a.max_file_size = 0;
         a.reserved_disk_space = 1;
         a.on_failure = 1;
       },
       "        TO FILE (FILEPATH = N'D:\\Audit\\', MAXSIZE = UNLIMITED, MAX_FILES = 20, RESERVE_DISK_SPACE = OFF)",
       "        WITH (QUEUE_DELAY = 1000, ON_FAILURE = SHUTDOWN, AUDIT_GUID = "
       "'8b4c7a0e-2f4e-4c55-9a1d-3c2b1a0f9e8d');"},
      {"the security log, failing the operation, a GUID that is not one",
       [](catalog::ServerAudit& a) {
         a.type = "SL";
         a.on_failure = 2;
         a.audit_guid = "8b4c7a0e'; DROP TABLE x; --0000000000";
       },
       "        TO SECURITY_LOG", "        WITH (QUEUE_DELAY = 1000, ON_FAILURE = FAIL_OPERATION);"},
      {"the application log", [](catalog::ServerAudit& a) { a.type = "AL"; }, "        TO APPLICATION_LOG", ""},
      {"a URL", [](catalog::ServerAudit& a) { a.type = "UR"; },
       "-- Server audit [Logins] has a target that this script cannot write", ""},
      {"a file size too large to read", [](catalog::ServerAudit& a) { a.max_file_size.reset(); },
       "-- Server audit [Logins] has a target that this script cannot write", ""},
      {"an unknown failure action", [](catalog::ServerAudit& a) { a.on_failure = 7; },
       "-- Server audit [Logins] has a failure action that this script cannot write", ""},
  };
  for (const Case& c : cases) {
    catalog::ServerAudit a = FileAudit();
    c.change(a);
    const std::string text = KindFile(With({a}));
    std::string target = c.target;
    if (target.rfind("--", 0) != 0) target += "\n";  // a whole line; a comment goes on
    EXPECT_NE(text.find(Crlf(target)), std::string::npos) << c.what << "\n" << text;
    if (*c.with) {
      EXPECT_NE(text.find(Crlf(std::string(c.with) + "\n")), std::string::npos) << c.what << "\n" << text;
    }
    EXPECT_EQ(text.find("DROP TABLE"), std::string::npos) << c.what;
  }
}

TEST(AuditScriptTest, TheFilterEndsTheStatementAndAnEnabledAuditIsTurnedOn) {
  catalog::ServerAudit a = FileAudit();
  a.predicate = "([database_name]='Sales')";
  a.is_state_enabled = true;
  const std::string text = KindFile(With({a}));
  EXPECT_NE(
      text.find(Crlf("AUDIT_GUID = '8b4c7a0e-2f4e-4c55-9a1d-3c2b1a0f9e8d')\n"
                     "        WHERE ([database_name]='Sales');\n"
                     "ELSE\n"
                     "    PRINT N'Server audit [Logins] exists already: it is kept as it is.';\nGO\n"
                     "IF EXISTS (SELECT * FROM sys.server_audits WHERE name = N'Logins' AND is_state_enabled = 0)\n"
                     "    ALTER SERVER AUDIT [Logins] WITH (STATE = ON);\nGO\n")),
      std::string::npos)
      << text;
  a.is_state_enabled = false;
  EXPECT_EQ(KindFile(With({a})).find("STATE = ON"), std::string::npos);
}

TEST(AuditScriptTest, NoAuditsNoFileText) { EXPECT_EQ(KindFile(With({})), ""); }

TEST(AuditScriptTest, ASpecificationFollowsItsAuditWithItsGroupsAndState) {
  catalog::Server s = With({FileAudit()});
  catalog::ServerAuditSpecification spec;
  spec.server_specification_id = 65536;
  spec.name = "Logon 100%";
  spec.audit_guid = kGuid;
  spec.is_state_enabled = false;
  s.instance.audit_specifications = {spec};
  s.instance.audit_specification_details = {
      {65536, "SUCCESSFUL_LOGIN_GROUP", true},
      {65536, "FAILED_LOGIN_GROUP", true},
      {65536, "SELECT", false},       // an action, not a group: a server specification takes groups only
      {65537, "LOGOUT_GROUP", true},  // another specification's
  };
  const std::string text = KindFile(s);
  const size_t audit = text.find("CREATE SERVER AUDIT [Logins]");
  const size_t made = text.find(
      Crlf("IF EXISTS (SELECT * FROM sys.server_audit_specifications WHERE name = N'Logon 100%')\n"
           "    PRINT N'Server audit specification [Logon 100%] exists already: it is kept as it is.';\n"
           "ELSE IF NOT EXISTS (SELECT * FROM sys.server_audits WHERE name = N'Logins')\n"
           "    RAISERROR(N'Server audit specification [Logon 100%%] is not created: its audit [Logins] does not "
           "exist.', 16, 1);\n"
           "ELSE\n"
           "    CREATE SERVER AUDIT SPECIFICATION [Logon 100%]\n"
           "        FOR SERVER AUDIT [Logins]\n"
           "        ADD (FAILED_LOGIN_GROUP),\n"
           "        ADD (SUCCESSFUL_LOGIN_GROUP)\n"
           "        WITH (STATE = OFF);\nGO\n"));
  ASSERT_NE(audit, std::string::npos) << text;
  ASSERT_NE(made, std::string::npos) << text;
  EXPECT_LT(audit, made);
  EXPECT_NE(text.find("-- The action SELECT of server audit specification [Logon 100%] cannot be written"),
            std::string::npos);
  EXPECT_EQ(text.find("LOGOUT_GROUP"), std::string::npos) << text;

  // Its audit not in the catalog: a comment, no statement.
  s.instance.audits.clear();
  const std::string orphan = KindFile(s);
  EXPECT_NE(orphan.find("-- Server audit specification [Logon 100%] feeds an audit that is not in the catalog"),
            std::string::npos)
      << orphan;
  EXPECT_EQ(orphan.find("FOR SERVER AUDIT"), std::string::npos) << orphan;
}

}  // namespace
}  // namespace vantorel::tsql
