// The Agent's operators, alerts and jobs: goldens, each option bit, the step flow, shared
// schedules, a missing owner, the alert <-> job link in both orders of running.
#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

#include "server_test_support.h"
#include "serveradmin/tsql/script_options.h"
#include "serveradmin/tsql/scripter.h"

namespace vantorel::tsql {
namespace {

using testing::AllCrlf;
using testing::CheckContained;
using testing::Crlf;

constexpr int32_t kAll = ScriptType::Common;
constexpr int32_t kNoDrops = ScriptType::Common & ~ScriptType::Drops;
constexpr const char* kJobId = "11111111-2222-3333-4444-555555555555";

class AgentScriptTest : public ::testing::Test {
 protected:
  AgentScriptTest() {
    server.info.major_version = 16;
    auto& a = server.agent;
    a.categories[0] = {0, 1, 1, "[Uncategorized (Local)]"};
    a.categories[98] = {98, 2, 3, "[Uncategorized]"};
    a.categories[99] = {99, 3, 3, "[Uncategorized]"};
    a.categories[100] = {100, 1, 1, "Maintenance"};

    catalog::AgentOperator op;
    op.id = 1;
    op.name = "DBA Team";
    op.email_address = "dba@example.com";
    op.pager_days = 62;
    op.category_id = 99;
    a.operators[1] = op;

    catalog::AgentAlert al;
    al.id = 1;
    al.name = "Severity 17";
    al.severity = 17;
    al.delay_between_responses = 60;
    al.include_event_description = 1;
    al.category_id = 98;
    a.alerts[1] = al;
    a.notifications.push_back({1, 1, 1});

    catalog::AgentJob j;
    j.job_id = kJobId;
    j.name = "Nightly backup";
    j.description = "Backs up Sales";
    j.category_id = 100;
    j.owner_login_name = "sa";
    j.notify_level_email = 2;
    j.notify_email_operator_id = 1;
    catalog::AgentJobStep s1;
    s1.step_id = 1;
    s1.step_name = "Backup";
    s1.command = "BACKUP DATABASE [Sales] TO [Nightly];";
    s1.on_success_action = 3;
    s1.on_fail_action = 4;
    s1.on_fail_step_id = 2;
    s1.database_name = "master";
    s1.retry_attempts = 2;
    s1.retry_interval = 5;
    catalog::AgentJobStep s2;
    s2.step_id = 2;
    s2.step_name = "Report failure";
    s2.subsystem = "CmdExec";
    s2.command = "echo failed";
    s2.on_success_action = 2;
    s2.on_fail_action = 2;
    s2.output_file_name = "C:\\Logs\\report.txt";
    j.steps = {s1, s2};
    j.schedule_ids = {10};
    j.server_ids = {0};
    a.jobs[j.job_id] = j;

    catalog::AgentSchedule sc;
    sc.schedule_id = 10;
    sc.schedule_uid = "AAAA0000-0000-0000-0000-000000000010";
    sc.name = "Daily 2am";
    sc.freq_type = 4;
    sc.freq_interval = 1;
    sc.freq_subday_type = 1;
    sc.active_start_date = 20240101;
    sc.active_start_time = 20000;
    a.schedules[10] = sc;
  }
  catalog::AgentJob& Job() { return server.agent.jobs.at(kJobId); }
  std::string ScriptJob(int32_t type = kNoDrops) {
    ServerScripter s(server);
    return s.ScriptJob(server.agent.jobs.at(kJobId), type, 0);
  }
  catalog::Server server;
};

TEST_F(AgentScriptTest, OperatorGolden) {
  ServerScripter s(server);
  EXPECT_EQ(s.ScriptOperators(kAll, 0),
            Crlf("-- Operators and alerts of SQL Server Agent. Run after the Logins file and after every database's "
                 "files:\n"
                 "-- an alert on a database is made only once the database exists (run the file again then).\n"
                 "-- Operator: [DBA Team]\n"
                 "IF NOT EXISTS (SELECT * FROM msdb.dbo.syscategories WHERE name = N'[Uncategorized]' AND "
                 "category_class = 3)\n"
                 "    EXEC msdb.dbo.sp_add_category @class = N'OPERATOR', @type = N'NONE', @name = "
                 "N'[Uncategorized]';\n"
                 "IF EXISTS (SELECT * FROM msdb.dbo.sysoperators WHERE name = N'DBA Team')\n"
                 "    EXEC msdb.dbo.sp_update_operator @name = N'DBA Team',\n"
                 "        @enabled = 1,\n"
                 "        @email_address = N'dba@example.com',\n"
                 "        @pager_address = N'',\n"
                 "        @netsend_address = N'',\n"
                 "        @weekday_pager_start_time = 90000,\n"
                 "        @weekday_pager_end_time = 180000,\n"
                 "        @saturday_pager_start_time = 90000,\n"
                 "        @saturday_pager_end_time = 180000,\n"
                 "        @sunday_pager_start_time = 90000,\n"
                 "        @sunday_pager_end_time = 180000,\n"
                 "        @pager_days = 62,\n"
                 "        @category_name = N'[Uncategorized]';\n"
                 "ELSE\n"
                 "    EXEC msdb.dbo.sp_add_operator @name = N'DBA Team',\n"
                 "        @enabled = 1,\n"
                 "        @email_address = N'dba@example.com',\n"
                 "        @weekday_pager_start_time = 90000,\n"
                 "        @weekday_pager_end_time = 180000,\n"
                 "        @saturday_pager_start_time = 90000,\n"
                 "        @saturday_pager_end_time = 180000,\n"
                 "        @sunday_pager_start_time = 90000,\n"
                 "        @sunday_pager_end_time = 180000,\n"
                 "        @pager_days = 62,\n"
                 "        @category_name = N'[Uncategorized]';\n"
                 "GO\n"));
  EXPECT_EQ(s.OperatorCount(), 1);
}

// Deleting an operator deletes the notifications of every job and alert sent to it, also
// of those the file does not hold: a script that creates operators never deletes one.
TEST_F(AgentScriptTest, AnExistingOperatorIsUpdatedNotDeleted) {
  auto& op = server.agent.operators.at(1);
  op.pager_address = "pager@example.com";
  op.email_address.reset();
  ServerScripter s(server);
  const std::string text = s.ScriptOperator(op, kAll, 0);
  EXPECT_EQ(text.find("sp_delete_operator"), std::string::npos);
  // The update names every column; an address the source lacks is cleared (N'').
  const size_t update = text.find("EXEC msdb.dbo.sp_update_operator");
  const size_t add = text.find("EXEC msdb.dbo.sp_add_operator");
  ASSERT_NE(update, std::string::npos);
  ASSERT_NE(add, std::string::npos);
  const std::string update_part = text.substr(update, add - update);
  const std::string add_part = text.substr(add);
  for (const char* param : {"@enabled = 1", "@email_address = N''", "@pager_address = N'pager@example.com'",
                            "@netsend_address = N''", "@weekday_pager_start_time", "@weekday_pager_end_time",
                            "@saturday_pager_start_time", "@saturday_pager_end_time", "@sunday_pager_start_time",
                            "@sunday_pager_end_time", "@pager_days = 62", "@category_name = N'[Uncategorized]'"})
    EXPECT_NE(update_part.find(param), std::string::npos) << param;
  EXPECT_EQ(add_part.find("@email_address"), std::string::npos);
  EXPECT_NE(add_part.find("@pager_address = N'pager@example.com'"), std::string::npos);
  EXPECT_EQ(CheckContained(text, "\x01"), "");
  // A script of drops alone still deletes it, and says what goes with it.
  const std::string drop = s.ScriptOperator(op, ScriptType::Drops, 0);
  EXPECT_NE(drop.find("EXEC msdb.dbo.sp_delete_operator @name = N'DBA Team';"), std::string::npos);
  EXPECT_NE(drop.find("-- Deleting operator [DBA Team] also deletes the notifications of every job and alert"),
            std::string::npos);
  // Without Drops an existing operator is kept as it is.
  const std::string keep = s.ScriptOperator(op, kNoDrops, 0);
  EXPECT_EQ(keep.find("sp_update_operator"), std::string::npos);
  EXPECT_NE(keep.find("IF NOT EXISTS (SELECT * FROM msdb.dbo.sysoperators WHERE name = N'DBA Team')\r\n"
                      "    EXEC msdb.dbo.sp_add_operator"),
            std::string::npos);
}

TEST_F(AgentScriptTest, AlertGoldenWithNotifications) {
  ServerScripter s(server);
  EXPECT_EQ(s.ScriptAlerts(kAll, Script2Type::AgentNotify),
            Crlf("-- Alert: [Severity 17]\n"
                 "IF EXISTS (SELECT * FROM msdb.dbo.sysalerts WHERE name = N'Severity 17')\n"
                 "    EXEC msdb.dbo.sp_delete_alert @name = N'Severity 17';\n"
                 "GO\n"
                 "IF NOT EXISTS (SELECT * FROM msdb.dbo.syscategories WHERE name = N'[Uncategorized]' AND "
                 "category_class = 2)\n"
                 "    EXEC msdb.dbo.sp_add_category @class = N'ALERT', @type = N'NONE', @name = "
                 "N'[Uncategorized]';\n"
                 "IF NOT EXISTS (SELECT * FROM msdb.dbo.sysalerts WHERE name = N'Severity 17')\n"
                 "    EXEC msdb.dbo.sp_add_alert @name = N'Severity 17',\n"
                 "        @message_id = 0,\n"
                 "        @severity = 17,\n"
                 "        @enabled = 1,\n"
                 "        @delay_between_responses = 60,\n"
                 "        @include_event_description_in = 1,\n"
                 "        @category_name = N'[Uncategorized]';\n"
                 "GO\n"
                 "IF EXISTS (SELECT * FROM msdb.dbo.sysalerts WHERE name = N'Severity 17') AND "
                 "NOT EXISTS (SELECT * FROM msdb.dbo.sysnotifications AS n JOIN msdb.dbo.sysalerts AS a ON "
                 "a.id = n.alert_id JOIN msdb.dbo.sysoperators AS o ON o.id = n.operator_id WHERE a.name = "
                 "N'Severity 17' AND o.name = N'DBA Team')\n"
                 "    EXEC msdb.dbo.sp_add_notification @alert_name = N'Severity 17', @operator_name = N'DBA "
                 "Team', @notification_method = 1;\n"
                 "GO\n"));
  EXPECT_EQ(s.AlertCount(), 1);
}

TEST_F(AgentScriptTest, AlertBits) {
  ServerScripter s(server);
  const auto& alert = server.agent.alerts.at(1);
  EXPECT_EQ(s.ScriptAlert(alert, kAll, 0).find("sp_add_notification"), std::string::npos);
  EXPECT_EQ(s.ScriptAlert(alert, kNoDrops, Script2Type::AgentNotify).find("sp_delete_alert"), std::string::npos);
  const std::string notify_only =
      s.ScriptAlert(alert, kAll & ~ScriptType::PrimaryObject & ~ScriptType::Drops, Script2Type::AgentNotify);
  EXPECT_EQ(notify_only.find("sp_add_alert"), std::string::npos);
  EXPECT_NE(notify_only.find("sp_add_notification"), std::string::npos);
}

TEST_F(AgentScriptTest, AlertKindsAndNotes) {
  auto& al = server.agent.alerts.at(1);
  al.severity = 0;
  al.message_id = 50001;
  al.database_name = "Sales";
  al.event_description_keyword = "it's";
  al.notification_message = "Call Bob";
  {
    ServerScripter s(server);
    const std::string text = s.ScriptAlert(al, kNoDrops, 0);
    EXPECT_NE(text.find("-- The alert answers user message 50001: add the message (sp_addmessage)"), std::string::npos);
    EXPECT_NE(text.find("        @message_id = 50001,\r\n        @severity = 0,"), std::string::npos);
    EXPECT_NE(text.find("@notification_message = N'Call Bob',\r\n        @database_name = N'Sales',\r\n"
                        "        @event_description_keyword = N'it''s',"),
              std::string::npos);
  }
  al.message_id = 0;
  al.performance_condition = "SQLServer:General Statistics|User Connections||>|500";
  {
    ServerScripter s(server);
    const std::string text = s.ScriptAlert(al, kNoDrops, 0);
    EXPECT_NE(text.find("@performance_condition = N'SQLServer:General Statistics|User Connections||>|500'"),
              std::string::npos);
  }
  al.performance_condition.reset();
  al.wmi_namespace = "\\\\.\\root\\Microsoft\\SqlServer\\ServerEvents\\MSSQLSERVER";
  al.wmi_query = "SELECT * FROM DDL_DATABASE_LEVEL_EVENTS WHERE DatabaseName = 'Sales'";
  {
    ServerScripter s(server);
    const std::string text = s.ScriptAlert(al, kNoDrops, 0);
    EXPECT_NE(text.find("        @wmi_namespace = N'\\\\.\\root\\Microsoft\\SqlServer\\ServerEvents\\MSSQLSERVER',\r\n"
                        "        @wmi_query = N'SELECT * FROM DDL_DATABASE_LEVEL_EVENTS WHERE DatabaseName = "
                        "''Sales''',"),
              std::string::npos);
    EXPECT_NE(text.find("        @message_id = 0,\r\n        @severity = 0,"), std::string::npos);
  }
  al.wmi_query.reset();  // nothing left that says what the alert answers
  {
    ServerScripter s(server);
    const std::string text = s.ScriptAlert(al, kAll, Script2Type::AgentNotify);
    EXPECT_EQ(text.find("sp_add_alert"), std::string::npos);
    EXPECT_EQ(text.find("sp_delete_alert"), std::string::npos);
    EXPECT_NE(text.find("so this script neither drops nor creates it."), std::string::npos);
  }
}

TEST_F(AgentScriptTest, JobWithTwoStepsAndScheduleGolden) {
  const std::string text = ScriptJob();
  EXPECT_EQ(text, Crlf("-- Job: [Nightly backup]\n"
                       "BEGIN TRANSACTION;\n"
                       "DECLARE @ReturnCode int;\n"
                       "SET @ReturnCode = 0;\n"
                       "DECLARE @jobId uniqueidentifier;\n"
                       "IF NOT EXISTS (SELECT * FROM msdb.dbo.sysoperators WHERE name = N'DBA Team')\n"
                       "BEGIN\n"
                       "    PRINT N'Job [Nightly backup] needs operator [DBA Team]: it is left as it is; run this "
                       "file again once that exists.';\n"
                       "    GOTO CommitJob;\n"
                       "END\n"
                       "IF EXISTS (SELECT * FROM msdb.dbo.sysjobs_view WHERE name = N'Nightly backup')\n"
                       "BEGIN\n"
                       "    PRINT N'Job [Nightly backup] exists already and is kept as it is.';\n"
                       "    GOTO CommitJob;\n"
                       "END\n"
                       "IF NOT EXISTS (SELECT * FROM msdb.dbo.syscategories WHERE name = N'Maintenance' AND "
                       "category_class = 1)\n"
                       "BEGIN\n"
                       "    EXEC @ReturnCode = msdb.dbo.sp_add_category @class = N'JOB', @type = N'LOCAL', "
                       "@name = N'Maintenance';\n"
                       "    IF (@@ERROR <> 0 OR @ReturnCode <> 0) GOTO QuitWithRollback;\n"
                       "END\n"
                       "EXEC @ReturnCode = msdb.dbo.sp_add_job @job_name = N'Nightly backup',\n"
                       "    @enabled = 1,\n"
                       "    @description = N'Backs up Sales',\n"
                       "    @category_name = N'Maintenance',\n"
                       "    @owner_login_name = N'sa',\n"
                       "    @notify_level_eventlog = 2,\n"
                       "    @notify_level_email = 2,\n"
                       "    @notify_level_netsend = 0,\n"
                       "    @notify_level_page = 0,\n"
                       "    @notify_email_operator_name = N'DBA Team',\n"
                       "    @delete_level = 0,\n"
                       "    @job_id = @jobId OUTPUT;\n"
                       "IF (@@ERROR <> 0 OR @ReturnCode <> 0) GOTO QuitWithRollback;\n"
                       "EXEC @ReturnCode = msdb.dbo.sp_add_jobstep @job_id = @jobId,\n"
                       "    @step_name = N'Backup',\n"
                       "    @step_id = 1,\n"
                       "    @subsystem = N'TSQL',\n"
                       "    @command = N'BACKUP DATABASE [Sales] TO [Nightly];',\n"
                       "    @cmdexec_success_code = 0,\n"
                       "    @on_success_action = 3,\n"
                       "    @on_success_step_id = 0,\n"
                       "    @on_fail_action = 4,\n"
                       "    @on_fail_step_id = 2,\n"
                       "    @database_name = N'master',\n"
                       "    @retry_attempts = 2,\n"
                       "    @retry_interval = 5,\n"
                       "    @os_run_priority = 0,\n"
                       "    @flags = 0;\n"
                       "IF (@@ERROR <> 0 OR @ReturnCode <> 0) GOTO QuitWithRollback;\n"
                       "EXEC @ReturnCode = msdb.dbo.sp_add_jobstep @job_id = @jobId,\n"
                       "    @step_name = N'Report failure',\n"
                       "    @step_id = 2,\n"
                       "    @subsystem = N'CmdExec',\n"
                       "    @command = N'echo failed',\n"
                       "    @cmdexec_success_code = 0,\n"
                       "    @on_success_action = 2,\n"
                       "    @on_success_step_id = 0,\n"
                       "    @on_fail_action = 2,\n"
                       "    @on_fail_step_id = 0,\n"
                       "    @retry_attempts = 0,\n"
                       "    @retry_interval = 0,\n"
                       "    @os_run_priority = 0,\n"
                       "    @output_file_name = N'C:\\Logs\\report.txt',\n"
                       "    @flags = 0;\n"
                       "IF (@@ERROR <> 0 OR @ReturnCode <> 0) GOTO QuitWithRollback;\n"
                       "EXEC @ReturnCode = msdb.dbo.sp_update_job @job_id = @jobId,\n"
                       "    @start_step_id = 1;\n"
                       "IF (@@ERROR <> 0 OR @ReturnCode <> 0) GOTO QuitWithRollback;\n"
                       "EXEC @ReturnCode = msdb.dbo.sp_add_jobschedule @job_id = @jobId,\n"
                       "    @name = N'Daily 2am',\n"
                       "    @enabled = 1,\n"
                       "    @freq_type = 4,\n"
                       "    @freq_interval = 1,\n"
                       "    @freq_subday_type = 1,\n"
                       "    @freq_subday_interval = 0,\n"
                       "    @freq_relative_interval = 0,\n"
                       "    @freq_recurrence_factor = 0,\n"
                       "    @active_start_date = 20240101,\n"
                       "    @active_end_date = 99991231,\n"
                       "    @active_start_time = 20000,\n"
                       "    @active_end_time = 235959;\n"
                       "IF (@@ERROR <> 0 OR @ReturnCode <> 0) GOTO QuitWithRollback;\n"
                       "EXEC @ReturnCode = msdb.dbo.sp_add_jobserver @job_id = @jobId,\n"
                       "    @server_name = N'(local)';\n"
                       "IF (@@ERROR <> 0 OR @ReturnCode <> 0) GOTO QuitWithRollback;\n"
                       "CommitJob:\n"
                       "COMMIT TRANSACTION;\n"
                       "GOTO EndSave;\n"
                       "QuitWithRollback:\n"
                       "IF (@@TRANCOUNT > 0) ROLLBACK TRANSACTION;\n"
                       "EndSave:\n"
                       "GO\n"));
  EXPECT_TRUE(AllCrlf(text));
}

TEST_F(AgentScriptTest, DropsDeleteTheJobInsideTheTransaction) {
  const std::string text = ScriptJob(kAll);
  const std::string drop =
      "IF EXISTS (SELECT * FROM msdb.dbo.sysjobs_view WHERE name = N'Nightly backup')\r\n"
      "BEGIN\r\n"
      "    EXEC @ReturnCode = msdb.dbo.sp_delete_job @job_name = N'Nightly backup',\r\n"
      "        @delete_unused_schedule = 1;\r\n"
      "    IF (@@ERROR <> 0 OR @ReturnCode <> 0) GOTO QuitWithRollback;\r\n"
      "END\r\n";
  const size_t at = text.find(drop);
  ASSERT_NE(at, std::string::npos);
  EXPECT_LT(text.find("BEGIN TRANSACTION;"), at);
  EXPECT_LT(at, text.find("sp_add_job "));
  EXPECT_EQ(ScriptJob(kNoDrops).find("sp_delete_job"), std::string::npos);
  // Drops alone: the delete, committed, and nothing created.
  const std::string drop_only = ScriptJob(ScriptType::Drops);
  EXPECT_NE(drop_only.find(drop + "COMMIT TRANSACTION;\r\nGOTO EndSave;\r\n"), std::string::npos);
  EXPECT_EQ(drop_only.find("sp_add_job"), std::string::npos);
}

TEST_F(AgentScriptTest, StepIdsWithAGapAreRenumberedWithTheirGoTo) {
  Job().steps[1].step_id = 5;
  Job().steps[0].on_fail_step_id = 5;
  Job().steps[1].on_success_action = 4;
  Job().steps[1].on_success_step_id = 1;
  Job().start_step_id = 5;
  const std::string text = ScriptJob();
  EXPECT_NE(text.find("    @on_fail_action = 4,\r\n    @on_fail_step_id = 2,"), std::string::npos);
  EXPECT_NE(text.find("    @step_id = 2,"), std::string::npos);
  EXPECT_EQ(text.find("    @step_id = 5,"), std::string::npos);
  EXPECT_NE(text.find("    @on_success_action = 4,\r\n    @on_success_step_id = 1,"), std::string::npos);
  EXPECT_NE(text.find("    @start_step_id = 2;"), std::string::npos);
}

TEST_F(AgentScriptTest, MissingOwnerIsSaidAndLeftOut) {
  Job().owner_login_name.reset();
  Job().owner_sid = catalog::Bytes{0x01, 0x05, 0xAB};
  const std::string text = ScriptJob();
  EXPECT_NE(text.find("-- The owner of this job (SID 0x0105AB) is no longer a login: the job is owned by the "
                      "login that runs this script."),
            std::string::npos);
  EXPECT_EQ(text.find("@owner_login_name"), std::string::npos);
}

TEST_F(AgentScriptTest, ScheduleListedTwiceIsAddedOnce) {
  Job().schedule_ids = {10, 10};
  const std::string text = ScriptJob();
  const size_t first = text.find("sp_add_jobschedule");
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(text.find("sp_add_jobschedule", first + 1), std::string::npos);
  EXPECT_EQ(text.find("sp_attach_schedule"), std::string::npos);
}

TEST_F(AgentScriptTest, SharedScheduleIsCreatedOnceAndAttached) {
  catalog::AgentJob other;
  other.job_id = "AAAAAAAA-2222-3333-4444-555555555555";
  other.name = "Another";
  other.owner_login_name = "sa";
  other.schedule_ids = {10};
  other.server_ids = {0};
  server.agent.jobs[other.job_id] = other;
  server.agent.schedules[10].owner_sid = catalog::Bytes{0x01};
  catalog::ServerPrincipal sa;
  sa.principal_id = 1;
  sa.name = "sa";
  sa.sid = {0x01};
  sa.type = "S";
  server.principals[1] = sa;
  const std::string shared =
      "SET @scheduleId = NULL;\r\n"
      "SELECT @scheduleId = schedule_id FROM msdb.dbo.sysschedules WHERE schedule_uid = "
      "N'AAAA0000-0000-0000-0000-000000000010';\r\n"
      "IF @scheduleId IS NULL\r\n"
      "BEGIN\r\n"
      "    SET @scheduleUid = N'AAAA0000-0000-0000-0000-000000000010';\r\n"
      "    EXEC @ReturnCode = msdb.dbo.sp_add_schedule @schedule_name = N'Daily 2am',\r\n"
      "        @enabled = 1,\r\n"
      "        @freq_type = 4,\r\n"
      "        @freq_interval = 1,\r\n"
      "        @freq_subday_type = 1,\r\n"
      "        @freq_subday_interval = 0,\r\n"
      "        @freq_relative_interval = 0,\r\n"
      "        @freq_recurrence_factor = 0,\r\n"
      "        @active_start_date = 20240101,\r\n"
      "        @active_end_date = 99991231,\r\n"
      "        @active_start_time = 20000,\r\n"
      "        @active_end_time = 235959,\r\n"
      "        @owner_login_name = N'sa',\r\n"
      "        @schedule_uid = @scheduleUid OUTPUT,\r\n"
      "        @schedule_id = @scheduleId OUTPUT;\r\n"
      "    IF (@@ERROR <> 0 OR @ReturnCode <> 0) GOTO QuitWithRollback;\r\n"
      "END\r\n"
      "EXEC @ReturnCode = msdb.dbo.sp_attach_schedule @job_id = @jobId,\r\n"
      "    @schedule_id = @scheduleId;\r\n";
  ServerScripter s(server);
  const std::string all = s.ScriptJobs(kNoDrops, 0);
  // Both jobs, by name, each finding or creating the one schedule.
  const size_t another = all.find("-- Job: [Another]");
  const size_t nightly = all.find("-- Job: [Nightly backup]");
  ASSERT_NE(another, std::string::npos);
  ASSERT_NE(nightly, std::string::npos);
  EXPECT_LT(another, nightly);
  const size_t first = all.find(shared);
  ASSERT_NE(first, std::string::npos);
  EXPECT_NE(all.find(shared, first + 1), std::string::npos);
  EXPECT_EQ(all.find("sp_add_jobschedule"), std::string::npos);
  EXPECT_NE(all.find("DECLARE @scheduleId int;\r\nDECLARE @scheduleUid uniqueidentifier;\r\n"), std::string::npos);
  EXPECT_EQ(s.JobCount(), 2);
}

TEST_F(AgentScriptTest, AlertAndJobFindEachOtherInEitherOrder) {
  server.agent.alerts.at(1).job_id = kJobId;
  ServerScripter s(server);
  const std::string alert = s.ScriptAlert(server.agent.alerts.at(1), kNoDrops, 0);
  EXPECT_NE(alert.find("IF EXISTS (SELECT * FROM msdb.dbo.sysalerts WHERE name = N'Severity 17') AND EXISTS "
                       "(SELECT * FROM msdb.dbo.sysjobs_view WHERE name = N'Nightly backup')\r\n"
                       "    EXEC msdb.dbo.sp_update_alert @name = N'Severity 17', @job_name = N'Nightly "
                       "backup';\r\n"),
            std::string::npos);
  const std::string job = s.ScriptJob(Job(), kNoDrops, 0);
  EXPECT_NE(job.find("IF EXISTS (SELECT * FROM msdb.dbo.sysalerts WHERE name = N'Severity 17')\r\n"
                     "BEGIN\r\n"
                     "    EXEC @ReturnCode = msdb.dbo.sp_update_alert @name = N'Severity 17',\r\n"
                     "        @job_id = @jobId;\r\n"),
            std::string::npos);
  EXPECT_LT(job.find("sp_update_alert"), job.find("CommitJob:"));
  // The empty GUID means no job.
  server.agent.alerts.at(1).job_id = "00000000-0000-0000-0000-000000000000";
  ServerScripter s2(server);
  EXPECT_EQ(s2.ScriptAlert(server.agent.alerts.at(1), kNoDrops, 0).find("sp_update_alert"), std::string::npos);
  EXPECT_EQ(s2.ScriptJob(Job(), kNoDrops, 0).find("sp_update_alert"), std::string::npos);
}

TEST_F(AgentScriptTest, ProxiesServersAndMissingPieces) {
  server.agent.proxies[3].proxy_id = 3;
  server.agent.proxies[3].name = "CmdProxy";
  Job().steps[1].proxy_id = 3;
  Job().server_ids = {0, 7};
  Job().schedule_ids.push_back(99);  // not in the catalog
  Job().notify_page_operator_id = 42;
  const std::string text = ScriptJob();
  EXPECT_NE(text.find("    @proxy_name = N'CmdProxy';"), std::string::npos);
  EXPECT_NE(text.find("-- Step [Report failure] runs under proxy [CmdProxy]"), std::string::npos);
  EXPECT_NE(text.find("-- Target server id 7 (a multi-server target) is not added."), std::string::npos);
  EXPECT_NE(text.find("-- Schedule id 99 of this job is not in the catalog and is left out."), std::string::npos);
  EXPECT_NE(text.find("-- The pager operator of this job (id 42) is not in the catalog: that notification is "
                      "left out."),
            std::string::npos);
  EXPECT_EQ(text.find("@notify_page_operator_name"), std::string::npos);
  Job().notify_level_page = 2;
  EXPECT_NE(ScriptJob().find("    @notify_level_page = 0,"), std::string::npos);
  Job().notify_page_operator_id = 1;
  const std::string paged = ScriptJob();
  EXPECT_NE(paged.find("    @notify_level_page = 2,"), std::string::npos);
  EXPECT_NE(paged.find("    @notify_page_operator_name = N'DBA Team',"), std::string::npos);
  Job().server_ids.clear();
  EXPECT_NE(ScriptJob().find("-- The job has no target server"), std::string::npos);
  EXPECT_EQ(ScriptJob().find("sp_add_jobserver"), std::string::npos);
}

TEST_F(AgentScriptTest, StepCommandWithGoLinesStillRunsAsOneBatch) {
  Job().steps[0].command = "BACKUP DATABASE [Sales] TO [Nightly];\r\nGO\r\nSELECT N'$(ESCAPE_SQUOTE(JOBID))';";
  const std::string text = ScriptJob();
  EXPECT_EQ(CheckContained(text, "ESCAPE_SQUOTE"), "");
  const auto batches = testing::SplitBatches(text);
  ASSERT_EQ(batches.size(), 1u);
  const std::string inner = testing::InnerBatch(batches[0]);
  EXPECT_NE(
      inner.find("@command = N'BACKUP DATABASE [Sales] TO [Nightly];\r\nGO\r\nSELECT N''$(ESCAPE_SQUOTE(JOBID))'';',"),
      std::string::npos);
  EXPECT_EQ(text.find("$("), std::string::npos);
}

// A command whose line ends in a backslash: the server would take the backslash and the
// line break for a line continuation inside the literal and drop both ("copy
// D:\Backuprem next"). The command comes back whole, through a variable, since a
// procedure takes no expression; and every batch still splits and reads cleanly.
TEST_F(AgentScriptTest, AStepCommandEndingInABackslashComesBackWhole) {
  const std::string commands[] = {
      "copy D:\\Backup\\\r\nrem next",
      "copy D:\\Backup\\\nrem next",
      "xcopy \\\\srv\\share\\\r\n\\\r\nrem two\\",
      "copy D:\\Backup\\\r\nGO\r\nrem next $(x)",
  };
  for (const std::string& command : commands) {
    SCOPED_TRACE(testing::Crlf(command));
    Job().steps[0].command = command;
    Job().description = "Runs " + command;
    const std::string text = ScriptJob();
    EXPECT_EQ(testing::CheckContained(text, "\x01"), "") << text;
    std::vector<std::string> values;
    for (const std::string& batch : testing::SplitBatches(text)) {
      const std::string inner = testing::InnerBatch(batch);
      for (const std::string& v : testing::ScanBatch(inner.empty() ? batch : inner).literals) values.push_back(v);
    }
    EXPECT_NE(std::find(values.begin(), values.end(), command), values.end()) << text;
    EXPECT_NE(std::find(values.begin(), values.end(), "Runs " + command), values.end()) << text;
    EXPECT_NE(text.find("DECLARE @text_1 nvarchar(max);"), std::string::npos) << text;
    EXPECT_NE(text.find("@command = @text_"), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace vantorel::tsql

namespace vantorel::tsql {
namespace {

// msdb's procedures refuse a database or an operator that is not there: an alert or job
// naming one waits (PRINT) instead of failing, and under Drops the one on the server is
// not deleted first. The files say where in the run they belong.
TEST_F(AgentScriptTest, AlertsAndJobsWaitForTheirDatabasesAndOperators) {
  auto& al = server.agent.alerts.at(1);
  al.database_name = "Sales";
  Job().steps[0].database_name = "Sales";
  Job().steps[1].database_name = "pubs";  // a CmdExec step: its database is not checked
  ServerScripter s(server);
  const std::string alert = s.ScriptAlert(al, kAll, 0);
  EXPECT_NE(alert.find("IF EXISTS (SELECT * FROM msdb.dbo.sysalerts WHERE name = N'Severity 17') AND "
                       "DB_ID(N'Sales') IS NOT NULL\r\n    EXEC msdb.dbo.sp_delete_alert"),
            std::string::npos);
  EXPECT_NE(alert.find("IF DB_ID(N'Sales') IS NULL\r\n"
                       "    PRINT N'Alert [Severity 17] needs database [Sales]: run this file again once it "
                       "exists.';\r\n"
                       "ELSE IF NOT EXISTS (SELECT * FROM msdb.dbo.sysalerts WHERE name = N'Severity 17')\r\n"
                       "    EXEC msdb.dbo.sp_add_alert"),
            std::string::npos);
  // A script of drops alone deletes it whatever the databases.
  EXPECT_NE(s.ScriptAlert(al, ScriptType::Drops, 0)
                .find("IF EXISTS (SELECT * FROM msdb.dbo.sysalerts WHERE name = N'Severity 17')\r\n"),
            std::string::npos);

  const std::string job = ScriptJob(kAll);
  const size_t db_check = job.find(
      "IF DB_ID(N'Sales') IS NULL\r\nBEGIN\r\n    PRINT N'Job [Nightly backup] needs "
      "database [Sales]: it is left as it is; run this file again once that exists.';"
      "\r\n    GOTO CommitJob;\r\nEND\r\n");
  const size_t op_check = job.find("IF NOT EXISTS (SELECT * FROM msdb.dbo.sysoperators WHERE name = N'DBA Team')");
  ASSERT_NE(db_check, std::string::npos);
  ASSERT_NE(op_check, std::string::npos);
  EXPECT_LT(db_check, job.find("sp_delete_job"));
  EXPECT_LT(op_check, job.find("sp_delete_job"));
  EXPECT_EQ(job.find("DB_ID(N'pubs')"), std::string::npos);
  EXPECT_EQ(job.find("DB_ID(N'master')"), std::string::npos);
  EXPECT_EQ(ScriptJob(ScriptType::Drops).find("DB_ID"), std::string::npos);

  const std::string jobs = s.ScriptJobs(kAll, 0);
  EXPECT_EQ(jobs.rfind("-- Jobs of SQL Server Agent. Run after every database's files and after the Alerts file:\r\n"
                       "-- a job is made only once the databases of its steps and the operators it notifies exist.\r\n",
                       0),
            0u);
  EXPECT_EQ(s.ScriptJobs(kAll & ~ScriptType::IncludeHeaders, 0).find("Run after"), std::string::npos);
  // With no operators, the alerts' script carries the note of the file.
  EXPECT_EQ(s.ScriptAlerts(kAll, 0).find("Run after"), std::string::npos);
  server.agent.operators.clear();
  ServerScripter no_operators(server);
  EXPECT_EQ(no_operators.ScriptAlerts(kAll, 0).rfind("-- Alerts of SQL Server Agent. Run after the Logins file", 0),
            0u);
  EXPECT_EQ(no_operators.ScriptOperators(kAll, 0), "");
}

// A job deleted under Drops loses its history and, made again, its job_id: the script
// says so where it deletes the job.
TEST_F(AgentScriptTest, JobDropSaysWhatIsLost) {
  const std::string text = ScriptJob(kAll);
  const size_t note = text.find(
      "-- An existing job [Nightly backup] is deleted with its history "
      "(msdb.dbo.sysjobhistory); the job made again gets a new job_id.\r\n");
  ASSERT_NE(note, std::string::npos);
  EXPECT_LT(note, text.find("sp_delete_job"));
  const std::string drop_only = ScriptJob(ScriptType::Drops);
  EXPECT_NE(drop_only.find("-- An existing job [Nightly backup] is deleted with its history "
                           "(msdb.dbo.sysjobhistory).\r\n"),
            std::string::npos);
  EXPECT_EQ(ScriptJob(kNoDrops).find("history"), std::string::npos);
}

// Each bit of the option words, on one object of each Agent kind: the part is there with
// the bit and gone without it.
TEST_F(AgentScriptTest, EachOptionBitAddsItsPart) {
  server.agent.alerts.at(1).job_id = kJobId;
  ServerScripter s(server);
  const auto& op = server.agent.operators.at(1);
  const auto& alert = server.agent.alerts.at(1);
  struct Case {
    const char* what;
    int32_t type_bit;
    int32_t option2_bit;
    std::function<std::string(int32_t, int32_t)> script;
    const char* part;
  };
  auto script_op = [&](int32_t t, int32_t o2) { return s.ScriptOperator(op, t, o2); };
  auto script_alert = [&](int32_t t, int32_t o2) { return s.ScriptAlert(alert, t, o2); };
  auto script_job = [&](int32_t t, int32_t o2) { return s.ScriptJob(Job(), t, o2); };
  const Case cases[] = {
      {"operator Drops", ScriptType::Drops, 0, script_op, "sp_update_operator"},
      {"operator PrimaryObject", ScriptType::PrimaryObject, 0, script_op, "sp_add_operator"},
      {"operator IncludeHeaders", ScriptType::IncludeHeaders, 0, script_op, "-- Operator: [DBA Team]"},
      {"alert Drops", ScriptType::Drops, 0, script_alert, "sp_delete_alert"},
      {"alert PrimaryObject", ScriptType::PrimaryObject, 0, script_alert, "sp_add_alert"},
      {"alert PrimaryObject (job)", ScriptType::PrimaryObject, 0, script_alert, "@job_name = N'Nightly backup'"},
      {"alert IncludeHeaders", ScriptType::IncludeHeaders, 0, script_alert, "-- Alert: [Severity 17]"},
      {"alert AgentNotify", 0, Script2Type::AgentNotify, script_alert, "sp_add_notification"},
      {"job Drops", ScriptType::Drops, 0, script_job, "sp_delete_job"},
      {"job PrimaryObject", ScriptType::PrimaryObject, 0, script_job, "sp_add_jobstep"},
      {"job IncludeHeaders", ScriptType::IncludeHeaders, 0, script_job, "-- Job: [Nightly backup]"},
  };
  const int32_t o2_all = Script2Type::AgentNotify;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_NE(c.script(kAll, o2_all).find(c.part), std::string::npos);
    EXPECT_EQ(c.script(kAll & ~c.type_bit, o2_all & ~c.option2_bit).find(c.part), std::string::npos);
  }
}

TEST_F(AgentScriptTest, NotificationRowOrderDoesNotChangeTheText) {
  for (int i = 2; i <= 4; ++i) {
    catalog::AgentOperator op = server.agent.operators.at(1);
    op.id = i;
    op.name = std::string(1, static_cast<char>('E' - i)) + " operator";
    server.agent.operators[i] = op;
    server.agent.notifications.push_back({1, i, i});
  }
  std::string first;
  for (int round = 0; round < 4; ++round) {
    std::rotate(server.agent.notifications.begin(), server.agent.notifications.begin() + 1,
                server.agent.notifications.end());
    ServerScripter s(server);
    const std::string text = s.ScriptAlerts(kAll, Script2Type::AgentNotify);
    if (round == 0) first = text;
    EXPECT_EQ(text, first);
  }
  EXPECT_LT(first.find("@operator_name = N'A operator'"), first.find("@operator_name = N'DBA Team'"));
}

}  // namespace
}  // namespace vantorel::tsql

namespace vantorel::tsql {
namespace {

TEST_F(AgentScriptTest, CategoryOfAnotherClassOrMissingIsNotNamed) {
  // Alert and operator categories take the type NONE whatever the catalog says.
  server.agent.categories[99].category_type = 1;
  {
    ServerScripter s(server);
    EXPECT_NE(s.ScriptOperator(server.agent.operators.at(1), kNoDrops, 0)
                  .find("sp_add_category @class = N'OPERATOR', @type = N'NONE'"),
              std::string::npos);
  }
  server.agent.operators.at(1).category_id = 0;  // a job category
  Job().category_id = 77;
  ServerScripter s(server);
  const std::string op = s.ScriptOperator(server.agent.operators.at(1), kNoDrops, 0);
  EXPECT_EQ(op.find("@category_name"), std::string::npos);
  EXPECT_EQ(op.find("sp_add_category"), std::string::npos);
  EXPECT_EQ(op.find("Category id"), std::string::npos);  // 0: the operator has none
  const std::string job = s.ScriptJob(Job(), kNoDrops, 0);
  EXPECT_EQ(job.find("@category_name"), std::string::npos);
  EXPECT_NE(job.find("-- Category id 77 is not in the catalog: the default category is used."), std::string::npos);
}

}  // namespace
}  // namespace vantorel::tsql
