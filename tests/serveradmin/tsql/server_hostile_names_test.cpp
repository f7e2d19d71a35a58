// Names that try to leave their identifier or literal, used for every name the
// server-level scripts write: no script may let any part of them run as code, and every
// batch must still read as closed identifiers, literals and comments after sqlcmd has
// split the file at its GO lines.
#include <gtest/gtest.h>

#include "server_test_support.h"
#include "serveradmin/tsql/script_options.h"
#include "serveradmin/tsql/scripter.h"

namespace vantorel::tsql {
namespace {

// Every name holds the marker EVIL, which must never appear outside quotes.
std::vector<std::string> HostileNames() {
  std::vector<std::string> names = {
      "EVIL]",
      "EVIL'",
      "x]; DROP LOGIN EVIL; --",
      "x'); DROP LOGIN EVIL; --",
      "EVIL --",
      "/* EVIL",
      "EVIL */ SELECT 1",
      "with space EVIL",
      "dot.ted.EVIL",
      "[EVIL]",
      "\xC3\x9Cn\xC3\xAF EVIL \xE5\x90\x8D\xE5\x89\x8D",
      "line\r\nGO\r\nDROP LOGIN EVIL\r\n",
      "line\nGO\nEVIL",
      ":setvar EVIL 1",
      "EVIL $(x)",
      "EVIL\xE2\x80\xA8GO",
      "GO -- EVIL",
      "C:\\EVIL\\\r\nGO\r\nx",
      "EVIL\\\nLF",
      "EVIL\\\r\n",
  };
  std::string long_name = "EVIL";
  while (long_name.size() < 128) long_name += long_name.size() % 2 ? "]" : "'";
  names.push_back(long_name);
  return names;
}

catalog::Server HostileServer(const std::string& n, int major) {
  catalog::Server s;
  s.info.major_version = major;
  catalog::ServerPrincipal sql;
  sql.principal_id = 0x101;
  sql.name = n;
  sql.type = "S";
  sql.sid = {0x01, 0x02};
  sql.password_hash = catalog::Bytes{0x02, 0x00, 0x01};
  sql.default_database_name = n;
  sql.default_language_name = n;
  sql.is_disabled = true;
  s.principals[sql.principal_id] = sql;
  catalog::ServerPrincipal win = sql;
  win.principal_id = 0x102;
  win.name = "CORP\\" + n;
  win.type = "U";
  s.principals[win.principal_id] = win;
  catalog::ServerPrincipal nohash = sql;
  nohash.principal_id = 0x103;
  nohash.name = n + "2";
  nohash.password_hash.reset();
  s.principals[nohash.principal_id] = nohash;
  catalog::ServerPrincipal cert = sql;
  cert.principal_id = 0x104;
  cert.name = n + "cert";
  cert.type = "C";
  cert.certificate_name = n;
  s.principals[cert.principal_id] = cert;
  catalog::ServerPrincipal role;
  role.principal_id = 0x200;
  role.name = n + "role";
  role.type = "R";
  role.owning_principal_id = 0x101;
  s.principals[role.principal_id] = role;
  s.role_members.push_back({0x200, 0x101});
  s.role_members.push_back({0x200, 0x103});
  catalog::Permission p;
  p.class_ = 101;
  p.major_id = 0x102;
  p.grantee_principal_id = 0x101;
  p.permission_name = "IMPERSONATE";
  p.state = "G";
  s.permissions.push_back(p);
  p.class_ = 100;
  p.major_id = 0;
  p.permission_name = "CONNECT SQL";
  p.state = "D";
  s.permissions.push_back(p);

  catalog::BackupDevice d;
  d.name = n;
  d.type = 2;
  d.physical_name = "D:\\" + n;
  s.backup_devices.push_back(d);
  d.type = 7;
  d.type_desc = n;
  s.backup_devices.push_back(d);

  auto& a = s.agent;
  a.categories[100] = {100, 1, 1, n};
  a.categories[101] = {101, 2, 3, n};
  a.categories[102] = {102, 3, 3, n};
  catalog::AgentOperator op;
  op.id = 1;
  op.name = n;
  op.email_address = n;
  op.pager_address = n;
  op.netsend_address = n;
  op.category_id = 102;
  a.operators[1] = op;
  catalog::AgentAlert al;
  al.id = 1;
  al.name = n;
  al.severity = 16;
  al.notification_message = n;
  al.database_name = n;
  al.event_description_keyword = n;
  al.category_id = 101;
  al.job_id = "11111111-2222-3333-4444-555555555555";
  a.alerts[1] = al;
  al.id = 2;
  al.name = n + "wmi";
  al.severity = 0;
  al.wmi_namespace = n;
  al.wmi_query = n;
  a.alerts[2] = al;
  al.id = 3;
  al.name = n + "perf";
  al.performance_condition = n;
  al.wmi_namespace.reset();
  al.wmi_query.reset();
  a.alerts[3] = al;
  a.notifications.push_back({1, 1, 7});
  a.notifications.push_back({1, 9, 1});
  a.proxies[1].proxy_id = 1;
  a.proxies[1].name = n;
  catalog::AgentJob j;
  j.job_id = "11111111-2222-3333-4444-555555555555";
  j.name = n;
  j.description = n;
  j.category_id = 100;
  j.owner_login_name = n;
  j.notify_level_email = 2;
  j.notify_email_operator_id = 1;
  catalog::AgentJobStep st;
  st.step_id = 1;
  st.step_name = n;
  st.command = n;
  st.additional_parameters = n;
  st.server = n;
  st.database_name = n;
  st.database_user_name = n;
  st.output_file_name = n;
  st.proxy_id = 1;
  st.on_success_action = 4;
  st.on_success_step_id = 9;
  j.steps.push_back(st);
  j.schedule_ids = {10, 11};
  j.server_ids = {0};
  a.jobs[j.job_id] = j;
  catalog::AgentJob j2 = j;
  j2.job_id = "22222222-2222-3333-4444-555555555555";
  j2.name = n + "2";
  j2.owner_login_name.reset();
  j2.schedule_ids = {11};
  a.jobs[j2.job_id] = j2;
  catalog::AgentSchedule sc;
  sc.schedule_id = 10;
  sc.schedule_uid = "AAAA0000-0000-0000-0000-000000000010";
  sc.name = n;
  a.schedules[10] = sc;
  sc.schedule_id = 11;
  sc.schedule_uid = "AAAA0000-0000-0000-0000-000000000011";
  sc.owner_sid = catalog::Bytes{0x01, 0x02};
  a.schedules[11] = sc;
  return s;
}

TEST(ServerHostileNamesTest, NoNameLeavesItsQuotes) {
  for (const std::string& n : HostileNames()) {
    for (int major : {10, 16}) {
      SCOPED_TRACE(testing::Crlf(n));
      const catalog::Server s = HostileServer(n, major);
      ServerScripter scripter(s);
      std::vector<std::string> texts;
      for (int32_t id : scripter.LoginOrder())
        texts.push_back(scripter.ScriptLogin(s.principals.at(id), ScriptType::Common, Script2Type::LoginSID));
      for (size_t i : scripter.BackupDeviceOrder())
        texts.push_back(scripter.ScriptBackupDevice(s.backup_devices[i], ScriptType::Common, 0));
      texts.push_back(scripter.ScriptOperators(ScriptType::Common, 0));
      texts.push_back(scripter.ScriptAlerts(ScriptType::Common, Script2Type::AgentNotify));
      texts.push_back(scripter.ScriptJobs(ScriptType::Common, 0));
      for (const std::string& t : texts) {
        EXPECT_EQ(testing::CheckContained(t, "EVIL"), "") << t;
        // A name holding a bare line feed keeps it inside its literal; every other line
        // break is the script's own and is CR LF.
        if (n.find('\n') == std::string::npos || n.find("\r\n") != std::string::npos) {
          EXPECT_TRUE(testing::AllCrlf(t)) << t;
        }
      }
    }
  }
}

// The text of a literal is the name itself, unchanged: quoting loses nothing.
TEST(ServerHostileNamesTest, LiteralsCarryTheNameUnchanged) {
  for (const std::string& n : HostileNames()) {
    SCOPED_TRACE(testing::Crlf(n));
    const catalog::Server s = HostileServer(n, 16);
    ServerScripter scripter(s);
    const std::string text = scripter.ScriptOperators(ScriptType::Common, 0);
    bool found = false;
    for (const std::string& batch : testing::SplitBatches(text)) {
      std::string code = batch;
      const std::string inner = testing::InnerBatch(batch);
      if (!inner.empty()) code = inner;
      for (const std::string& lit : testing::ScanBatch(code).literals) found = found || lit == n;
    }
    EXPECT_TRUE(found);
  }
}

}  // namespace
}  // namespace vantorel::tsql
