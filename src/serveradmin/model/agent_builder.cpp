// The msdb rows into the model: the Agent's categories, operators, alerts, jobs with their
// steps, schedules and servers, proxies; the DTS package list. Columns are copied as
// agent_queries.cpp declares them.
#include <algorithm>
#include <cctype>

#include <fmt/format.h>

#include "serveradmin/model/agent_queries.h"
#include "serveradmin/model/catalog_builder.h"
#include "serveradmin/model/scope_builders.h"

namespace vantorel::catalog {

namespace {

constexpr const char* kScope = "msdb";

void ReadJobs(const TaggedResults& results, const MsdbQueryDefs& q, Agent& agent, const LoginsBySid& logins) {
  BoundRows<AgentJob> rows(results, q.jobs, kScope);
  for (size_t i = 0; i < rows.size(); ++i) {
    AgentJob j = rows.Read(i);
    if (!j.owner_login_name)
      if (const ServerPrincipal* login = LoginOf(logins, j.owner_sid)) j.owner_login_name = login->name;
    std::string key = j.job_id;
    if (!agent.jobs.emplace(std::move(key), std::move(j)).second)
      FailRows(fmt::format("{}: job_id {} twice", q.jobs.tag, rows.Read(i).job_id));
  }
  auto job_of = [&](const std::string& job_id) -> AgentJob* {
    auto it = agent.jobs.find(job_id);
    return it == agent.jobs.end() ? nullptr : &it->second;  // a job deleted between reads
  };
  BoundRows<AgentJobStep> steps(results, q.job_steps, kScope);
  for (size_t i = 0; i < steps.size(); ++i)
    if (AgentJob* j = job_of(steps.rows().S(i, steps.Key()))) j->steps.push_back(steps.Read(i));
  for (auto& [key, j] : agent.jobs)
    std::stable_sort(j.steps.begin(), j.steps.end(),
                     [](const AgentJobStep& a, const AgentJobStep& b) { return a.step_id < b.step_id; });
  const std::pair<const QueryDef*, std::vector<int32_t> AgentJob::*> links[] = {
      {&q.job_schedules, &AgentJob::schedule_ids},
      {&q.job_servers, &AgentJob::server_ids},
  };
  for (const auto& [def, list] : links) {
    BoundRows<JobLinkRow> rows_of_link(results, *def, kScope);
    for (size_t i = 0; i < rows_of_link.size(); ++i) {
      JobLinkRow link = rows_of_link.Read(i);
      if (AgentJob* j = job_of(link.job_id)) (j->*list).push_back(link.linked_id);
    }
  }
}

// The msdb tables the login may not select from, as msdb_read_rights gives them (none where
// the rows were read before the rights were asked).
std::vector<std::string> RefusedTables(const TaggedResults& results, const MsdbQueryDefs& q) {
  std::vector<std::string> refused;
  if (!results.count(q.read_rights.tag)) return refused;
  std::vector<MsdbReadRight> rights;
  ReadList(results, q.read_rights, kScope, rights);
  for (const MsdbReadRight& r : rights)
    if (!r.may_select.value_or(false)) refused.push_back(r.table_name);
  return refused;
}

std::string Bracketed(const std::string& name) {
  std::string out = "[";
  for (char c : name) out += c == ']' ? std::string("]]") : std::string(1, c);
  return out + "]";
}

std::string Listed(const std::vector<std::string>& names) {
  std::string out;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += i + 1 == names.size() ? " and " : ", ";
    out += "msdb.dbo." + names[i];
  }
  return out;
}

// A part of the Agent of which a table was refused is not read at all: what its other
// tables gave is dropped, so that nothing is scripted half.
void DropRefusedParts(const std::vector<std::string>& refused, Agent& agent) {
  if (refused.empty()) return;
  for (AgentPart part : kAllAgentParts) {
    std::vector<std::string> missing;
    for (const std::string& t : AgentPartTables(part))
      if (std::find(refused.begin(), refused.end(), t) != refused.end()) missing.push_back(t);
    if (missing.empty()) continue;
    const std::string why = "the login may not select from " + Listed(missing) + ".";
    switch (part) {
      case AgentPart::kOperators:
        agent.operators.clear();
        agent.unread.operators.push_back("The operators were not read: " + why);
        break;
      case AgentPart::kAlerts:
        agent.alerts.clear();
        agent.notifications.clear();
        agent.unread.alerts.push_back("The alerts were not read: " + why);
        break;
      case AgentPart::kJobs:
        agent.jobs.clear();
        agent.schedules.clear();
        agent.unread.jobs.push_back("The SQL Agent jobs were not read: " + why);
        break;
      case AgentPart::kProxies:
        agent.proxies.clear();
        agent.unread.proxies.push_back("The SQL Agent proxies were not read: " + why);
        // A job with a step that runs under a proxy would run it as the Agent's own account
        // without it: the job is left out, with why.
        for (auto it = agent.jobs.begin(); it != agent.jobs.end();) {
          const auto step = std::find_if(it->second.steps.begin(), it->second.steps.end(),
                                         [](const AgentJobStep& st) { return st.proxy_id.has_value(); });
          if (step == it->second.steps.end()) {
            ++it;
            continue;
          }
          agent.unread.jobs.push_back(fmt::format(
              "The SQL Agent job {} is not scripted: its step {} runs under a proxy, and the proxies were not read "
              "({}).",
              Bracketed(it->second.name), Bracketed(step->step_name), why.substr(0, why.size() - 1)));
          it = agent.jobs.erase(it);
        }
        break;
    }
  }
}

}  // namespace

void ReadAgent(const TaggedResults& results, Server& s, const LoginsBySid& logins) {
  const MsdbQueryDefs& q = MsdbQueries();
  Agent& agent = s.agent;
  ReadMap<AgentCategory>(results, q.categories, kScope, agent.categories, [](const auto& c) { return c.category_id; });
  ReadMap<AgentOperator>(results, q.operators, kScope, agent.operators, [](const auto& o) { return o.id; });
  ReadMap<AgentAlert>(results, q.alerts, kScope, agent.alerts, [](const auto& a) { return a.id; });
  ReadList(results, q.notifications, kScope, agent.notifications);
  ReadJobs(results, q, agent, logins);
  ReadMap<AgentSchedule>(results, q.schedules, kScope, agent.schedules, [](const auto& sc) { return sc.schedule_id; });
  ReadMap<AgentProxy>(results, q.proxies, kScope, agent.proxies, [](const auto& p) { return p.proxy_id; });
  // A snapshot written before the proxies' subsystems and grantees were read lacks them.
  if (results.count(q.proxy_subsystems.tag)) {
    std::vector<ProxySubsystemRow> rows;
    ReadList(results, q.proxy_subsystems, kScope, rows);
    for (const auto& r : rows) {
      auto it = agent.proxies.find(r.proxy_id);
      if (it != agent.proxies.end() && r.subsystem) it->second.subsystems.push_back(*r.subsystem);
    }
  }
  if (results.count(q.proxy_logins.tag)) {
    std::vector<ProxyLoginRow> rows;
    ReadList(results, q.proxy_logins, kScope, rows);
    for (const auto& r : rows) {
      auto it = agent.proxies.find(r.proxy_id);
      if (it != agent.proxies.end()) it->second.grantees.push_back({r.flags, r.name});
    }
  }
  DropRefusedParts(RefusedTables(results, q), agent);
}

void ReadDtsPackages(const TaggedResults& results, Server& s) {
  const MsdbQueryDefs& q = MsdbQueries();
  BoundRows<Server> probe(results, q.dts_probe, kScope);
  if (probe.size() != 1) FailRows(fmt::format("{}: {} rows, expected 1", q.dts_probe.tag, probe.size()));
  probe.Fill(0, s);
  if (!s.has_dts_packages_table) return;
  ReadList(results, q.dts_packages, kScope, s.dts_packages);
}

namespace {

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

}  // namespace

std::optional<Bytes> FindPackageData(const ResultSet& package_data, const std::string& id,
                                     const std::string& versionid) {
  // The bytes are read only for the version asked for: the rows are compared cell by cell.
  const QueryDef& def = MsdbQueries().dts_package_data;
  const BoundRows<PackageDataRow> rows(Rows(package_data, def.tag), def);
  const Rows& r = rows.rows();
  const int idc = rows.Position<&PackageDataRow::id>(), vc = rows.Position<&PackageDataRow::versionid>(),
            data = rows.Position<&PackageDataRow::packagedata>();
  for (size_t i = 0; i < r.size(); ++i)
    if (EqualNoCase(r.SV(i, idc), id) && EqualNoCase(r.SV(i, vc), versionid)) {
      if (r.Null(i, data)) return Bytes();
      return r.By(i, data);
    }
  return std::nullopt;
}

}  // namespace vantorel::catalog
