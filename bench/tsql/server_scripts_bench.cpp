// Scripting the server-level kinds of a large server: 10,000 logins with memberships and
// permissions, 1,000 jobs of four steps and two schedules, 500 operators and alerts.
// Reports objects per second and megabytes of T-SQL per second.
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include "serveradmin/tsql/script_options.h"
#include "serveradmin/tsql/scripter.h"

namespace {

using namespace vantorel;

catalog::Server MakeServer() {
  catalog::Server s;
  s.info.major_version = 16;
  catalog::ServerPrincipal sysadmin;
  sysadmin.principal_id = 3;
  sysadmin.name = "sysadmin";
  sysadmin.type = "R";
  sysadmin.is_fixed_role = true;
  s.principals[3] = sysadmin;
  for (int i = 0; i < 10000; ++i) {
    catalog::ServerPrincipal p;
    p.principal_id = 300 + i;
    p.name = fmt::format("login_{:05}", i);
    p.type = i % 10 == 0 ? "U" : "S";
    if (p.type == "U") p.name = "CORP\\" + p.name;
    p.sid = catalog::Bytes(16, static_cast<uint8_t>(i));
    p.password_hash = catalog::Bytes(70, 0x02);
    p.default_database_name = i % 3 ? "master" : "Sales";
    p.default_language_name = "us_english";
    p.is_policy_checked = true;
    s.principals[p.principal_id] = p;
    if (i % 50 == 0) s.role_members.push_back({3, p.principal_id});
    catalog::Permission perm;
    perm.class_ = 100;
    perm.grantee_principal_id = p.principal_id;
    perm.permission_name = "CONNECT SQL";
    perm.state = "G";
    s.permissions.push_back(perm);
    if (i % 7 == 0) {
      perm.permission_name = "VIEW SERVER STATE";
      s.permissions.push_back(perm);
    }
  }
  auto& a = s.agent;
  a.categories[0] = {0, 1, 1, "[Uncategorized (Local)]"};
  a.categories[98] = {98, 2, 3, "[Uncategorized]"};
  a.categories[99] = {99, 3, 3, "[Uncategorized]"};
  for (int i = 0; i < 500; ++i) {
    catalog::AgentOperator op;
    op.id = i + 1;
    op.name = fmt::format("operator {}", i);
    op.email_address = fmt::format("op{}@example.com", i);
    op.category_id = 99;
    a.operators[op.id] = op;
    catalog::AgentAlert al;
    al.id = i + 1;
    al.name = fmt::format("alert {}", i);
    al.severity = 10 + i % 15;
    al.category_id = 98;
    a.alerts[al.id] = al;
    a.notifications.push_back({al.id, op.id, 1});
  }
  for (int i = 0; i < 1000; ++i) {
    catalog::AgentJob j;
    j.job_id = fmt::format("{:08X}-0000-0000-0000-000000000000", i);
    j.name = fmt::format("job {:04}", i);
    j.description = "Nightly maintenance of the sales database";
    j.owner_login_name = "sa";
    for (int k = 1; k <= 4; ++k) {
      catalog::AgentJobStep st;
      st.step_id = k;
      st.step_name = fmt::format("step {}", k);
      st.command = "EXEC dbo.usp_Maintain @mode = N'full', @verbose = 1;\r\nSELECT 1;";
      st.database_name = "Sales";
      st.on_success_action = k < 4 ? 3 : 1;
      j.steps.push_back(st);
    }
    catalog::AgentSchedule sc;
    sc.schedule_id = 2 * i + 1;
    sc.schedule_uid = fmt::format("{:08X}-1111-1111-1111-111111111111", i);
    sc.name = "nightly";
    sc.freq_type = 4;
    sc.freq_interval = 1;
    a.schedules[sc.schedule_id] = sc;
    j.schedule_ids = {sc.schedule_id, 0};  // 0: one schedule shared by every job
    j.server_ids = {0};
    a.jobs[j.job_id] = j;
  }
  catalog::AgentSchedule shared;
  shared.schedule_id = 0;
  shared.schedule_uid = "00000000-2222-2222-2222-222222222222";
  shared.name = "weekly";
  shared.freq_type = 8;
  a.schedules[0] = shared;
  return s;
}

void BM_ServerScripts(benchmark::State& state) {
  const catalog::Server server = MakeServer();
  size_t bytes = 0;
  int64_t objects = 0;
  for (auto _ : state) {
    tsql::ServerScripter s(server);
    for (int32_t id : s.LoginOrder()) {
      bytes += s.ScriptLogin(server.principals.at(id), ScriptType::Common, Script2Type::LoginSID).size();
      ++objects;
    }
    bytes += s.ScriptOperators(ScriptType::Common, 0).size();
    bytes += s.ScriptAlerts(ScriptType::Common, Script2Type::AgentNotify).size();
    bytes += s.ScriptJobs(ScriptType::Common, 0).size();
    objects += s.OperatorCount() + s.AlertCount() + s.JobCount();
  }
  state.counters["objects/s"] = benchmark::Counter(static_cast<double>(objects), benchmark::Counter::kIsRate);
  state.counters["MB/s"] = benchmark::Counter(static_cast<double>(bytes) / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ServerScripts)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
