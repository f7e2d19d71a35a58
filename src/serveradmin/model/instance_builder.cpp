// The rows of the whole instance into the model: user-defined messages, configuration
// options, credentials. Columns are copied as instance_queries.cpp declares them; a
// snapshot written before a query was added lacks its result set, which reads as empty.
#include "serveradmin/model/instance_queries.h"
#include "serveradmin/model/scope_builders.h"

namespace vantorel::catalog {

namespace {

constexpr const char* kScope = "server";

template <class Object>
void ReadIfPresent(const TaggedResults& results, const QueryDef& def, std::vector<Object>& list) {
  if (results.count(def.tag) || !def.late) ReadList(results, def, kScope, list);
}

}  // namespace

void ReadInstance(const TaggedResults& results, Server& s) {
  const InstanceQueryDefs& q = InstanceQueries();
  ReadIfPresent(results, q.messages, s.instance.messages);
  ReadIfPresent(results, q.configuration, s.instance.configuration);
  ReadIfPresent(results, q.credentials, s.instance.credentials);
  ReadIfPresent(results, q.endpoints, s.instance.endpoints);
  ReadIfPresent(results, q.linked_servers, s.instance.linked_servers);
  ReadIfPresent(results, q.server_triggers, s.instance.server_triggers);
  std::vector<ServerTriggerEventRow> events;
  ReadIfPresent(results, q.server_trigger_events, events);
  for (const ServerTriggerEventRow& e : events)
    for (ServerTrigger& t : s.instance.server_triggers)
      if (t.object_id == e.object_id) t.events.push_back({e.type_desc, e.is_first, e.is_last});
  std::vector<LinkedLoginRow> logins;
  ReadIfPresent(results, q.linked_logins, logins);
  for (const LinkedLoginRow& row : logins) {
    for (LinkedServer& server : s.instance.linked_servers) {
      if (server.server_id != row.server_id) continue;
      LinkedServer::Login login;
      login.local_principal_id = row.local_principal_id;
      if (auto p = s.principals.find(row.local_principal_id); p != s.principals.end())
        login.local_name = p->second.name;
      login.uses_self_credential = row.uses_self_credential;
      login.remote_name = row.remote_name;
      server.logins.push_back(std::move(login));
    }
  }
  ReadIfPresent(results, q.resource_pools, s.instance.resource_pools);
  ReadIfPresent(results, q.workload_groups, s.instance.workload_groups);
  ReadIfPresent(results, q.resource_governor, s.instance.resource_governor);
  ReadIfPresent(results, q.audits, s.instance.audits);
  ReadIfPresent(results, q.audit_specifications, s.instance.audit_specifications);
  ReadIfPresent(results, q.audit_specification_details, s.instance.audit_specification_details);
  ReadIfPresent(results, q.event_sessions, s.instance.event_sessions);
  ReadIfPresent(results, q.event_session_events, s.instance.event_session_events);
  ReadIfPresent(results, q.event_session_actions, s.instance.event_session_actions);
  ReadIfPresent(results, q.event_session_targets, s.instance.event_session_targets);
  ReadIfPresent(results, q.event_session_fields, s.instance.event_session_fields);
}

namespace {

// The rows of a help procedure's query; its failure, where it failed, named in `unread`.
template <class Object>
void ReadHelped(const TaggedResults& results, const QueryDef& def, const char* what, std::vector<Object>& list,
                std::vector<std::string>& unread) {
  if (!results.count(def.tag)) return;  // a snapshot written before it was read
  BoundRows<Object> rows(results, def, "msdb");
  const int failed = rows.Key();  // the failure's message, declared as the key it is read by
  for (size_t i = 0; i < rows.size(); ++i) {
    if (auto message = rows.rows().OS(i, failed)) {
      unread.push_back(std::string("The Database Mail ") + what + " could not be read (" + *message +
                       "): they are not scripted.");
      continue;
    }
    list.push_back(rows.Read(i));
  }
}

}  // namespace

void ReadInstanceMsdb(const TaggedResults& results, Server& s) {
  const InstanceMsdbQueryDefs& q = InstanceMsdbQueries();
  Instance& in = s.instance;
  ReadHelped(results, q.mail_accounts, "accounts", in.mail_accounts, in.mail_unread);
  ReadHelped(results, q.mail_profiles, "profiles", in.mail_profiles, in.mail_unread);
  std::vector<MailProfileAccountRow> accounts;
  ReadHelped(results, q.mail_profile_accounts, "accounts of the profiles", accounts, in.mail_unread);
  std::vector<MailPrincipalProfileRow> principals;
  ReadHelped(results, q.mail_principal_profiles, "principals of the profiles", principals, in.mail_unread);
  ReadHelped(results, q.mail_configuration, "parameters", in.mail_configuration, in.mail_unread);
  for (MailProfile& p : in.mail_profiles) {
    for (const auto& a : accounts)
      if (a.profile_id == p.profile_id) p.accounts.push_back({a.account_id, a.account_name, a.sequence_number});
    for (const auto& pr : principals)
      if (pr.profile_id == p.profile_id) p.principals.push_back({pr.principal_name, pr.is_default});
  }
}

}  // namespace vantorel::catalog
