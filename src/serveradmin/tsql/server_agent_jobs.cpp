// The Agent's jobs: one batch per job, inside one transaction that is rolled back when any
// msdb procedure fails, so a job is either created whole or not at all. A job that exists
// already is dropped first (Drops) or kept as it is, so the file can run again.
#include <algorithm>
#include <map>

#include <fmt/format.h>

#include "serveradmin/tsql/server_internal.h"

namespace vantorel::tsql {

namespace {

constexpr std::string_view kCheck = "IF (@@ERROR <> 0 OR @ReturnCode <> 0) GOTO QuitWithRollback;";

using Params = ProcParams;

// `EXEC @ReturnCode = proc @a = x,` then one parameter a line, then the error check.
void ExecChecked(ScriptBuilder& b, std::string_view indent, std::string_view proc, const Params& params) {
  ExecLines(b, indent, fmt::format("EXEC @ReturnCode = {}", proc), params);
  b.Line(std::string(indent) + std::string(kCheck));
}

bool IsGuid(std::string_view s) {
  if (s.size() != 36) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != '-') return false;
    } else if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'))) {
      return false;
    }
  }
  return true;
}

void ScheduleFields(Params& p, const catalog::AgentSchedule& s) {
  p.emplace_back("@enabled", s.enabled ? "1" : "0");
  p.emplace_back("@freq_type", Int(s.freq_type));
  p.emplace_back("@freq_interval", Int(s.freq_interval));
  p.emplace_back("@freq_subday_type", Int(s.freq_subday_type));
  p.emplace_back("@freq_subday_interval", Int(s.freq_subday_interval));
  p.emplace_back("@freq_relative_interval", Int(s.freq_relative_interval));
  p.emplace_back("@freq_recurrence_factor", Int(s.freq_recurrence_factor));
  p.emplace_back("@active_start_date", Int(s.active_start_date));
  p.emplace_back("@active_end_date", Int(s.active_end_date));
  p.emplace_back("@active_start_time", Int(s.active_start_time));
  p.emplace_back("@active_end_time", Int(s.active_end_time));
}

// One job's script: a transaction that adds the job whole (its steps, schedules and target
// servers) or rolls back, after a drop or a check that keeps an existing one.
class JobScript {
 public:
  JobScript(const ServerScripter::Context& context, const catalog::AgentJob& agent_job, int32_t script_type,
            int32_t option2)
      : ctx(context),
        o(script_type, option2),
        job(agent_job),
        agent(context.server.agent),
        name(L(agent_job.name)),
        exists(fmt::format("SELECT * FROM msdb.dbo.sysjobs_view WHERE name = {}", L(agent_job.name))) {}

  std::string Write() {
    Header(b, o, "Job", job.name);
    if (!o.drops && !o.primary) return b.FinishWithoutGo();
    ReadSteps();
    ReadSchedules();
    b.Line("BEGIN TRANSACTION;");
    b.Line("DECLARE @ReturnCode int;");
    b.Line("SET @ReturnCode = 0;");
    b.Line("DECLARE @jobId uniqueidentifier;");
    if (std::any_of(schedules.begin(), schedules.end(),
                    [this](const catalog::AgentSchedule* s) { return Shared(s); })) {
      b.Line("DECLARE @scheduleId int;");
      b.Line("DECLARE @scheduleUid uniqueidentifier;");
    }
    if (o.primary) WaitForWhatIsMissing();
    if (o.drops) Drop();
    if (!o.primary) {
      b.Line("COMMIT TRANSACTION;");
      b.Line("GOTO EndSave;");
    } else {
      KeepExisting();
      AddJob();
      AddSteps();
      StartStep();
      AddSchedules();
      TargetServers();
      PointAlerts();
      b.Line("CommitJob:");
      b.Line("COMMIT TRANSACTION;");
      b.Line("GOTO EndSave;");
    }
    b.Line("QuitWithRollback:");
    b.Line("IF (@@TRANCOUNT > 0) ROLLBACK TRANSACTION;");
    b.Line("EndSave:");
    b.Go();
    return b.Finish();
  }

 private:
  void ReadSteps() {
    // Steps are added as 1..n; the catalog keeps them so, but a gap would make
    // sp_add_jobstep fail, so ids are mapped and the go-to targets with them.
    for (const auto& s : job.steps) steps.push_back(&s);
    std::stable_sort(steps.begin(), steps.end(), [](const catalog::AgentJobStep* a, const catalog::AgentJobStep* c) {
      return a->step_id < c->step_id;
    });
    for (size_t i = 0; i < steps.size(); ++i) step_number.emplace(steps[i]->step_id, static_cast<int32_t>(i + 1));
  }

  void ReadSchedules() {
    std::vector<int32_t> schedule_ids = job.schedule_ids;  // a schedule is attached once
    std::sort(schedule_ids.begin(), schedule_ids.end());
    schedule_ids.erase(std::unique(schedule_ids.begin(), schedule_ids.end()), schedule_ids.end());
    for (int32_t id : schedule_ids) {
      auto it = agent.schedules.find(id);
      if (it == agent.schedules.end())
        missing_schedules.push_back(id);
      else
        schedules.push_back(&it->second);
    }
    std::sort(schedules.begin(), schedules.end(), [](const catalog::AgentSchedule* a, const catalog::AgentSchedule* c) {
      return a->name != c->name ? a->name < c->name : a->schedule_id < c->schedule_id;
    });
  }

  // A schedule that several jobs share, which the first job's script creates.
  bool Shared(const catalog::AgentSchedule* s) const {
    auto it = ctx.schedule_users.find(s->schedule_id);
    return it != ctx.schedule_users.end() && it->second > 1 && IsGuid(s->schedule_uid);
  }

  void WaitForWhatIsMissing() {
    // msdb's procedures refuse a T-SQL step on a database that is not there and a
    // notification to an operator that is not: the job waits for a later run of the file,
    // and the one on the server is left as it is, rather than deleted and then rolled back.
    std::vector<std::string> databases;
    for (const auto* st : steps) {
      std::string subsystem = st->subsystem;
      for (char& c : subsystem)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      const bool system = st->database_name && (*st->database_name == "master" || *st->database_name == "msdb" ||
                                                *st->database_name == "model" || *st->database_name == "tempdb");
      if (subsystem == "TSQL" && st->database_name && !st->database_name->empty() && !system)
        databases.push_back(*st->database_name);
    }
    std::sort(databases.begin(), databases.end());
    databases.erase(std::unique(databases.begin(), databases.end()), databases.end());
    std::vector<std::string> operators;
    for (int32_t id : {job.notify_email_operator_id, job.notify_netsend_operator_id, job.notify_page_operator_id})
      if (id != 0 && !ctx.OperatorName(id).empty()) operators.push_back(ctx.OperatorName(id));
    std::sort(operators.begin(), operators.end());
    operators.erase(std::unique(operators.begin(), operators.end()), operators.end());
    auto wait_for = [&](const std::string& condition, const std::string& what) {
      b.Line("IF " + condition);
      b.Line("BEGIN");
      b.Line(fmt::format("    PRINT {};", L("Job " + Q(job.name) + " needs " + what +
                                            ": it is left as it is; run this file again once that exists.")));
      b.Line("    GOTO CommitJob;");
      b.Line("END");
    };
    for (const auto& d : databases) wait_for(fmt::format("DB_ID({}) IS NULL", L(d)), "database " + Q(d));
    for (const auto& op : operators)
      wait_for(fmt::format("NOT EXISTS (SELECT * FROM msdb.dbo.sysoperators WHERE name = {})", L(op)),
               "operator " + Q(op));
  }

  void Drop() {
    // sp_add_job makes a new job_id (its @job_id is documented as an output only), so
    // the source's id cannot be kept.
    b.Comment(fmt::format("An existing job {} is deleted with its history (msdb.dbo.sysjobhistory){}", Q(job.name),
                          o.primary ? "; the job made again gets a new job_id." : "."));
    b.Line(fmt::format("IF EXISTS ({})", exists));
    b.Line("BEGIN");
    ExecChecked(b, "    ", "msdb.dbo.sp_delete_job", {{"@job_name", name}, {"@delete_unused_schedule", "1"}});
    b.Line("END");
  }

  void KeepExisting() {
    b.Line(fmt::format("IF EXISTS ({})", exists));
    b.Line("BEGIN");
    b.Line(fmt::format("    PRINT {};", L("Job " + Q(job.name) + " exists already and is kept as it is.")));
    b.Line("    GOTO CommitJob;");
    b.Line("END");
  }

  void AddJob() {
    const auto* category = ctx.Category(b, job.category_id, catalog::AgentCategoryClass::kJob, false);
    AddCategoryIfMissing(b, category, "", true);
    Params p;
    p.emplace_back("@job_name", name);
    p.emplace_back("@enabled", job.enabled ? "1" : "0");
    if (job.description) p.emplace_back("@description", L(*job.description));
    if (category) p.emplace_back("@category_name", L(category->name));
    if (job.owner_login_name) {
      p.emplace_back("@owner_login_name", L(*job.owner_login_name));
    } else {
      if (job.owner_sid)
        b.Comment(
            fmt::format("The owner of this job (SID {}) is no longer a login: the job is owned by the "
                        "login that runs this script.",
                        Hex(*job.owner_sid)));
      else
        b.Comment("The owner of this job is not known: the job is owned by the login that runs this script.");
    }
    // A notification whose operator is not there is written as "never": the procedure
    // refuses a level without an operator, and no one would be told anyway.
    auto operator_of = [&](int32_t operator_id, const char* what) -> std::string {
      if (operator_id == 0) return {};
      std::string op = ctx.OperatorName(operator_id);
      if (op.empty())
        b.Comment(
            fmt::format("The {} operator of this job (id {}) is not in the catalog: that notification is "
                        "left out.",
                        what, operator_id));
      return op;
    };
    const std::string email_op = operator_of(job.notify_email_operator_id, "e-mail");
    const std::string netsend_op = operator_of(job.notify_netsend_operator_id, "net send");
    const std::string page_op = operator_of(job.notify_page_operator_id, "pager");
    p.emplace_back("@notify_level_eventlog", Int(job.notify_level_eventlog));
    p.emplace_back("@notify_level_email", Int(email_op.empty() ? 0 : job.notify_level_email));
    p.emplace_back("@notify_level_netsend", Int(netsend_op.empty() ? 0 : job.notify_level_netsend));
    p.emplace_back("@notify_level_page", Int(page_op.empty() ? 0 : job.notify_level_page));
    if (!email_op.empty()) p.emplace_back("@notify_email_operator_name", L(email_op));
    if (!netsend_op.empty()) p.emplace_back("@notify_netsend_operator_name", L(netsend_op));
    if (!page_op.empty()) p.emplace_back("@notify_page_operator_name", L(page_op));
    p.emplace_back("@delete_level", Int(job.delete_level));
    p.emplace_back("@job_id", "@jobId OUTPUT");
    ExecChecked(b, "", "msdb.dbo.sp_add_job", p);
  }

  void AddSteps() {
    for (const auto* s : steps) {
      auto target = [&](int32_t action, int32_t step_id, const char* which) -> std::string {
        if (action != 4) return "0";  // only a go-to action uses the step id
        auto it = step_number.find(step_id);
        if (it != step_number.end()) return Int(it->second);
        b.Comment(fmt::format("Step {} goes to step id {} on {}, which the job does not have.",
                              CommentText(Q(s->step_name)), step_id, which));
        return Int(step_id);
      };
      Params sp;
      sp.emplace_back("@job_id", "@jobId");
      sp.emplace_back("@step_name", L(s->step_name));
      sp.emplace_back("@step_id", Int(step_number.at(s->step_id)));
      sp.emplace_back("@subsystem", L(s->subsystem));
      if (s->command) sp.emplace_back("@command", L(*s->command));
      if (s->additional_parameters) sp.emplace_back("@additional_parameters", L(*s->additional_parameters));
      sp.emplace_back("@cmdexec_success_code", Int(s->cmdexec_success_code));
      sp.emplace_back("@on_success_action", Int(s->on_success_action));
      sp.emplace_back("@on_success_step_id", target(s->on_success_action, s->on_success_step_id, "success"));
      sp.emplace_back("@on_fail_action", Int(s->on_fail_action));
      sp.emplace_back("@on_fail_step_id", target(s->on_fail_action, s->on_fail_step_id, "failure"));
      if (s->server) sp.emplace_back("@server", L(*s->server));
      if (s->database_name) sp.emplace_back("@database_name", L(*s->database_name));
      if (s->database_user_name) sp.emplace_back("@database_user_name", L(*s->database_user_name));
      sp.emplace_back("@retry_attempts", Int(s->retry_attempts));
      sp.emplace_back("@retry_interval", Int(s->retry_interval));
      sp.emplace_back("@os_run_priority", Int(s->os_run_priority));
      if (s->output_file_name) sp.emplace_back("@output_file_name", L(*s->output_file_name));
      sp.emplace_back("@flags", Int(s->flags));
      if (s->proxy_id) {
        auto it = agent.proxies.find(*s->proxy_id);
        if (it == agent.proxies.end()) {
          b.Comment(
              fmt::format("Step {} runs under proxy id {}, which is not in the catalog: it runs without a "
                          "proxy here.",
                          CommentText(Q(s->step_name)), *s->proxy_id));
        } else {
          b.Comment(
              fmt::format("Step {} runs under proxy {}: the proxy and its credential must exist (their "
                          "secrets cannot be scripted).",
                          CommentText(Q(s->step_name)), CommentText(Q(it->second.name))));
          sp.emplace_back("@proxy_name", L(it->second.name));
        }
      }
      ExecChecked(b, "", "msdb.dbo.sp_add_jobstep", sp);
    }
  }

  void StartStep() {
    if (!steps.empty()) {
      auto it = step_number.find(job.start_step_id);
      if (it == step_number.end())
        b.Comment(fmt::format("The job starts at step id {}, which it does not have: it starts at step 1 here.",
                              job.start_step_id));
      ExecChecked(b, "", "msdb.dbo.sp_update_job",
                  {{"@job_id", "@jobId"}, {"@start_step_id", Int(it == step_number.end() ? 1 : it->second)}});
    }
  }

  void AddSchedules() {
    for (int32_t id : missing_schedules)
      b.Comment(fmt::format("Schedule id {} of this job is not in the catalog and is left out.", id));
    for (const auto* s : schedules) {
      Params sp;
      if (!Shared(s)) {
        sp.emplace_back("@job_id", "@jobId");
        sp.emplace_back("@name", L(s->name));
        ScheduleFields(sp, *s);
        ExecChecked(b, "", "msdb.dbo.sp_add_jobschedule", sp);
        continue;
      }
      // A schedule that several jobs share: the first job's script creates it under its
      // own identifier, the others find it by that identifier and attach it.
      const std::string uid = L(s->schedule_uid);
      b.Line("SET @scheduleId = NULL;");
      b.Line(fmt::format("SELECT @scheduleId = schedule_id FROM msdb.dbo.sysschedules WHERE schedule_uid = {};", uid));
      b.Line("IF @scheduleId IS NULL");
      b.Line("BEGIN");
      b.Line(fmt::format("    SET @scheduleUid = {};", uid));
      sp.emplace_back("@schedule_name", L(s->name));
      ScheduleFields(sp, *s);
      if (s->owner_sid) {
        const auto* owner = catalog::FindLoginBySid(ctx.server, *s->owner_sid);
        if (owner) sp.emplace_back("@owner_login_name", L(owner->name));
      }
      sp.emplace_back("@schedule_uid", "@scheduleUid OUTPUT");
      sp.emplace_back("@schedule_id", "@scheduleId OUTPUT");
      ExecChecked(b, "    ", "msdb.dbo.sp_add_schedule", sp);
      b.Line("END");
      ExecChecked(b, "", "msdb.dbo.sp_attach_schedule", {{"@job_id", "@jobId"}, {"@schedule_id", "@scheduleId"}});
    }
  }

  void TargetServers() {
    std::vector<int32_t> servers = job.server_ids;
    std::sort(servers.begin(), servers.end());
    servers.erase(std::unique(servers.begin(), servers.end()), servers.end());
    if (servers.empty()) b.Comment("The job has no target server: it does not run until one is added.");
    for (int32_t sid : servers) {
      if (sid == 0)
        ExecChecked(b, "", "msdb.dbo.sp_add_jobserver", {{"@job_id", "@jobId"}, {"@server_name", "N'(local)'"}});
      else
        b.Comment(fmt::format("Target server id {} (a multi-server target) is not added.", sid));
    }
  }

  // Alerts that run this job (created earlier by the alerts' file) are pointed at it.
  void PointAlerts() {
    if (auto it = ctx.alerts_of_job.find(job.job_id); it != ctx.alerts_of_job.end()) {
      for (int32_t aid : it->second) {
        const auto& a = agent.alerts.at(aid);
        b.Line(fmt::format("IF EXISTS (SELECT * FROM msdb.dbo.sysalerts WHERE name = {})", L(a.name)));
        b.Line("BEGIN");
        ExecChecked(b, "    ", "msdb.dbo.sp_update_alert", {{"@name", L(a.name)}, {"@job_id", "@jobId"}});
        b.Line("END");
      }
    }
  }

  const ServerScripter::Context& ctx;
  const ServerOptions o;
  const catalog::AgentJob& job;
  const catalog::Agent& agent;
  const std::string name;    // the job's name as a literal
  const std::string exists;  // the query that finds the job
  ScriptBuilder b;
  std::vector<const catalog::AgentJobStep*> steps;
  std::map<int32_t, int32_t> step_number;  // step id -> its number in the script
  std::vector<const catalog::AgentSchedule*> schedules;
  std::vector<int32_t> missing_schedules;
};

}  // namespace

std::string ServerScripter::ScriptJob(const catalog::AgentJob& job, int32_t script_type, int32_t option2) const {
  return JobScript(*ctx_, job, script_type, option2).Write();
}

}  // namespace vantorel::tsql
