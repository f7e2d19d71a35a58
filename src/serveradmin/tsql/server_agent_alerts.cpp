// The Agent's operators and alerts (with their notifications), through the msdb
// procedures, inside existence checks, so a file of them runs again without harm: an
// existing operator is updated in place (its links to jobs and alerts stay), an existing
// alert is deleted first.
#include <algorithm>
#include <optional>

#include <fmt/format.h>

#include "serveradmin/tsql/server_internal.h"

namespace vantorel::tsql {

namespace {

constexpr std::string_view kNoJob = "00000000-0000-0000-0000-000000000000";

// The job an alert runs: attached here when the job is there already, else by the job's own
// script (the jobs are usually created after the alerts).
void AttachJob(ScriptBuilder& b, const catalog::Agent& agent, const catalog::AgentAlert& alert,
               const std::string& exists) {
  if (alert.job_id && !alert.job_id->empty() && *alert.job_id != kNoJob) {
    auto it = agent.jobs.find(*alert.job_id);
    if (it == agent.jobs.end()) {
      b.Comment(fmt::format("The alert runs job {}, which is not in the catalog: attach the job by hand.",
                            CommentText(*alert.job_id)));
    } else {
      b.Line(fmt::format("IF EXISTS ({}) AND EXISTS (SELECT * FROM msdb.dbo.sysjobs_view WHERE name = {})", exists,
                         L(it->second.name)));
      b.Line(fmt::format("    EXEC msdb.dbo.sp_update_alert @name = {}, @job_name = {};", L(alert.name),
                         L(it->second.name)));
    }
    b.Go();
  }
}

// The notifications of an alert to its operators (AgentNotify), each where it is missing.
void Notifications(ScriptBuilder& b, const ServerScripter::Context& ctx, const catalog::AgentAlert& alert,
                   const std::string& exists) {
  const auto& agent = ctx.server.agent;
  std::vector<const catalog::AgentNotification*> notes;
  for (const auto& n : agent.notifications)
    if (n.alert_id == alert.id) notes.push_back(&n);
  std::stable_sort(notes.begin(), notes.end(),
                   [&ctx](const catalog::AgentNotification* a, const catalog::AgentNotification* c) {
                     const std::string na = ctx.OperatorName(a->operator_id);
                     const std::string nc = ctx.OperatorName(c->operator_id);
                     return na != nc ? na < nc : a->operator_id < c->operator_id;
                   });
  for (const auto* n : notes) {
    const std::string op = ctx.OperatorName(n->operator_id);
    if (op.empty()) {
      b.Comment(
          fmt::format("A notification of alert {} to operator id {}, which is not in the catalog, "
                      "is passed over.",
                      Q(alert.name), n->operator_id));
      continue;
    }
    b.Line(
        fmt::format("IF EXISTS ({}) AND NOT EXISTS (SELECT * FROM msdb.dbo.sysnotifications AS n JOIN "
                    "msdb.dbo.sysalerts AS a ON a.id = n.alert_id JOIN msdb.dbo.sysoperators AS o ON "
                    "o.id = n.operator_id WHERE a.name = {} AND o.name = {})",
                    exists, L(alert.name), L(op)));
    b.Line(
        fmt::format("    EXEC msdb.dbo.sp_add_notification @alert_name = {}, @operator_name = {}, "
                    "@notification_method = {};",
                    L(alert.name), L(op), n->notification_method));
  }
  b.Go();
}

}  // namespace

std::string ServerScripter::ScriptOperator(const catalog::AgentOperator& op, int32_t script_type,
                                           int32_t option2) const {
  const ServerOptions o(script_type, option2);
  ScriptBuilder b;
  Header(b, o, "Operator", op.name);
  const std::string exists = fmt::format("SELECT * FROM msdb.dbo.sysoperators WHERE name = {}", L(op.name));
  // An operator that is there already is changed in place: deleting it would also delete
  // every notification of the jobs and alerts that name it, including those of jobs and
  // alerts this file does not hold.
  if (o.drops && !o.primary) {
    b.Comment(fmt::format("Deleting operator {} also deletes the notifications of every job and alert sent to it.",
                          Q(op.name)));
    b.Line(fmt::format("IF EXISTS ({})", exists));
    b.Line(fmt::format("    EXEC msdb.dbo.sp_delete_operator @name = {};", L(op.name)));
    b.Go();
  }
  if (o.primary) {
    const auto* category = ctx_->Category(b, op.category_id, catalog::AgentCategoryClass::kOperator, true);
    AddCategoryIfMissing(b, category, "", false);
    // sp_update_operator keeps the current value of a parameter left NULL and clears an
    // address given as N''; an address the source does not have is therefore cleared.
    auto fields = [&](bool update) {
      ProcParams p;
      p.reserve(20);
      auto address = [&](const char* param, const std::optional<std::string>& value) {
        if (value)
          p.emplace_back(param, L(*value));
        else if (update)
          p.emplace_back(param, "N''");
      };
      p.emplace_back("@name", L(op.name));
      p.emplace_back("@enabled", op.enabled ? "1" : "0");
      address("@email_address", op.email_address);
      address("@pager_address", op.pager_address);
      address("@netsend_address", op.netsend_address);
      p.emplace_back("@weekday_pager_start_time", Int(op.weekday_pager_start_time));
      p.emplace_back("@weekday_pager_end_time", Int(op.weekday_pager_end_time));
      p.emplace_back("@saturday_pager_start_time", Int(op.saturday_pager_start_time));
      p.emplace_back("@saturday_pager_end_time", Int(op.saturday_pager_end_time));
      p.emplace_back("@sunday_pager_start_time", Int(op.sunday_pager_start_time));
      p.emplace_back("@sunday_pager_end_time", Int(op.sunday_pager_end_time));
      p.emplace_back("@pager_days", Int(op.pager_days));
      if (category) p.emplace_back("@category_name", L(category->name));
      return p;
    };
    if (o.drops) {
      b.Line(fmt::format("IF EXISTS ({})", exists));
      ExecLines(b, "    ", "EXEC msdb.dbo.sp_update_operator", fields(true));
      b.Line("ELSE");
    } else {
      b.Line(fmt::format("IF NOT EXISTS ({})", exists));
    }
    ExecLines(b, "    ", "EXEC msdb.dbo.sp_add_operator", fields(false));
    b.Go();
  }
  return b.Finish();
}

std::string ServerScripter::ScriptAlert(const catalog::AgentAlert& alert, int32_t script_type, int32_t option2) const {
  const ServerOptions o(script_type, option2);
  const auto& agent = ctx_->server.agent;
  ScriptBuilder b;
  Header(b, o, "Alert", alert.name);
  const std::string exists = fmt::format("SELECT * FROM msdb.dbo.sysalerts WHERE name = {}", L(alert.name));

  const bool performance = alert.performance_condition.has_value() && !alert.performance_condition->empty();
  const bool event = alert.message_id != 0 || alert.severity != 0;
  const bool wmi = alert.wmi_namespace.has_value() && alert.wmi_query.has_value() && !event && !performance;
  if (!performance && !event && !wmi) {
    b.Comment(
        fmt::format("Alert {} has no message, severity, performance condition or WMI query that could be "
                    "read,",
                    Q(alert.name)));
    b.Comment("so this script neither drops nor creates it.");
    return b.Finish();
  }

  // sp_add_alert refuses a database that is not there (yet): such an alert waits for a
  // later run of the file, and an existing one is not deleted before it can be made again.
  const bool needs_database = alert.database_name && !alert.database_name->empty();
  const std::string database = needs_database ? L(*alert.database_name) : std::string();
  if (o.drops) {
    b.Line(fmt::format("IF EXISTS ({}){}", exists,
                       needs_database && o.primary ? fmt::format(" AND DB_ID({}) IS NOT NULL", database) : ""));
    b.Line(fmt::format("    EXEC msdb.dbo.sp_delete_alert @name = {};", L(alert.name)));
    b.Go();
  }
  if (o.primary) {
    if (alert.message_id > 50000)
      b.Comment(
          fmt::format("The alert answers user message {}: add the message (sp_addmessage) before "
                      "running this.",
                      alert.message_id));
    if (performance) b.Comment("The performance condition names the counter object of the source instance.");
    const auto* category = ctx_->Category(b, alert.category_id, catalog::AgentCategoryClass::kAlert, true);
    AddCategoryIfMissing(b, category, "", false);
    ProcParams p;
    p.reserve(20);
    p.emplace_back("@name", L(alert.name));
    p.emplace_back("@message_id", Int(alert.message_id));
    p.emplace_back("@severity", Int(alert.severity));
    p.emplace_back("@enabled", alert.enabled ? "1" : "0");
    p.emplace_back("@delay_between_responses", Int(alert.delay_between_responses));
    p.emplace_back("@include_event_description_in", Int(alert.include_event_description));
    if (alert.notification_message) p.emplace_back("@notification_message", L(*alert.notification_message));
    if (alert.database_name) p.emplace_back("@database_name", L(*alert.database_name));
    if (alert.event_description_keyword)
      p.emplace_back("@event_description_keyword", L(*alert.event_description_keyword));
    if (performance) p.emplace_back("@performance_condition", L(*alert.performance_condition));
    if (wmi) {
      p.emplace_back("@wmi_namespace", L(*alert.wmi_namespace));
      p.emplace_back("@wmi_query", L(*alert.wmi_query));
    }
    if (category) p.emplace_back("@category_name", L(category->name));
    if (needs_database) {
      b.Line(fmt::format("IF DB_ID({}) IS NULL", database));
      b.Line(fmt::format("    PRINT {};", L("Alert " + Q(alert.name) + " needs database " + Q(*alert.database_name) +
                                            ": run this file again once it exists.")));
      b.Line(fmt::format("ELSE IF NOT EXISTS ({})", exists));
    } else {
      b.Line(fmt::format("IF NOT EXISTS ({})", exists));
    }
    ExecLines(b, "    ", "EXEC msdb.dbo.sp_add_alert", p);
    b.Go();

    AttachJob(b, agent, alert, exists);
  }
  if (o.agent_notify) Notifications(b, *ctx_, alert, exists);
  return b.Finish();
}

}  // namespace vantorel::tsql
