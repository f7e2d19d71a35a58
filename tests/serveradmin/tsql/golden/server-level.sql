=== Alerts
-- Operators and alerts of SQL Server Agent. Run after the Logins file and after every database's files:
-- an alert on a database is made only once the database exists (run the file again then).
-- Operator: [DBA Team]
IF NOT EXISTS (SELECT * FROM msdb.dbo.syscategories WHERE name = N'[Uncategorized]' AND category_class = 3)
    EXEC msdb.dbo.sp_add_category @class = N'OPERATOR', @type = N'NONE', @name = N'[Uncategorized]';
IF EXISTS (SELECT * FROM msdb.dbo.sysoperators WHERE name = N'DBA Team')
    EXEC msdb.dbo.sp_update_operator @name = N'DBA Team',
        @enabled = 1,
        @email_address = N'dba@example.com',
        @pager_address = N'',
        @netsend_address = N'',
        @weekday_pager_start_time = 90000,
        @weekday_pager_end_time = 180000,
        @saturday_pager_start_time = 90000,
        @saturday_pager_end_time = 180000,
        @sunday_pager_start_time = 90000,
        @sunday_pager_end_time = 180000,
        @pager_days = 0,
        @category_name = N'[Uncategorized]';
ELSE
    EXEC msdb.dbo.sp_add_operator @name = N'DBA Team',
        @enabled = 1,
        @email_address = N'dba@example.com',
        @weekday_pager_start_time = 90000,
        @weekday_pager_end_time = 180000,
        @saturday_pager_start_time = 90000,
        @saturday_pager_end_time = 180000,
        @sunday_pager_start_time = 90000,
        @sunday_pager_end_time = 180000,
        @pager_days = 0,
        @category_name = N'[Uncategorized]';
GO
-- Operator: [On Call]
IF NOT EXISTS (SELECT * FROM msdb.dbo.syscategories WHERE name = N'[Uncategorized]' AND category_class = 3)
    EXEC msdb.dbo.sp_add_category @class = N'OPERATOR', @type = N'NONE', @name = N'[Uncategorized]';
IF EXISTS (SELECT * FROM msdb.dbo.sysoperators WHERE name = N'On Call')
    EXEC msdb.dbo.sp_update_operator @name = N'On Call',
        @enabled = 1,
        @email_address = N'',
        @pager_address = N'oncall-pager@example.com',
        @netsend_address = N'',
        @weekday_pager_start_time = 90000,
        @weekday_pager_end_time = 180000,
        @saturday_pager_start_time = 90000,
        @saturday_pager_end_time = 180000,
        @sunday_pager_start_time = 90000,
        @sunday_pager_end_time = 180000,
        @pager_days = 62,
        @category_name = N'[Uncategorized]';
ELSE
    EXEC msdb.dbo.sp_add_operator @name = N'On Call',
        @enabled = 1,
        @pager_address = N'oncall-pager@example.com',
        @weekday_pager_start_time = 90000,
        @weekday_pager_end_time = 180000,
        @saturday_pager_start_time = 90000,
        @saturday_pager_end_time = 180000,
        @sunday_pager_start_time = 90000,
        @sunday_pager_end_time = 180000,
        @pager_days = 62,
        @category_name = N'[Uncategorized]';
GO

-- Alert: [Error 823 - I/O]
IF EXISTS (SELECT * FROM msdb.dbo.sysalerts WHERE name = N'Error 823 - I/O')
    EXEC msdb.dbo.sp_delete_alert @name = N'Error 823 - I/O';
GO
IF NOT EXISTS (SELECT * FROM msdb.dbo.syscategories WHERE name = N'[Uncategorized]' AND category_class = 2)
    EXEC msdb.dbo.sp_add_category @class = N'ALERT', @type = N'NONE', @name = N'[Uncategorized]';
IF NOT EXISTS (SELECT * FROM msdb.dbo.sysalerts WHERE name = N'Error 823 - I/O')
    EXEC msdb.dbo.sp_add_alert @name = N'Error 823 - I/O',
        @message_id = 823,
        @severity = 0,
        @enabled = 1,
        @delay_between_responses = 60,
        @include_event_description_in = 1,
        @category_name = N'[Uncategorized]';
GO
IF EXISTS (SELECT * FROM msdb.dbo.sysalerts WHERE name = N'Error 823 - I/O') AND EXISTS (SELECT * FROM msdb.dbo.sysjobs_view WHERE name = N'Nightly backup')
    EXEC msdb.dbo.sp_update_alert @name = N'Error 823 - I/O', @job_name = N'Nightly backup';
GO
IF EXISTS (SELECT * FROM msdb.dbo.sysalerts WHERE name = N'Error 823 - I/O') AND NOT EXISTS (SELECT * FROM msdb.dbo.sysnotifications AS n JOIN msdb.dbo.sysalerts AS a ON a.id = n.alert_id JOIN msdb.dbo.sysoperators AS o ON o.id = n.operator_id WHERE a.name = N'Error 823 - I/O' AND o.name = N'DBA Team')
    EXEC msdb.dbo.sp_add_notification @alert_name = N'Error 823 - I/O', @operator_name = N'DBA Team', @notification_method = 1;
IF EXISTS (SELECT * FROM msdb.dbo.sysalerts WHERE name = N'Error 823 - I/O') AND NOT EXISTS (SELECT * FROM msdb.dbo.sysnotifications AS n JOIN msdb.dbo.sysalerts AS a ON a.id = n.alert_id JOIN msdb.dbo.sysoperators AS o ON o.id = n.operator_id WHERE a.name = N'Error 823 - I/O' AND o.name = N'On Call')
    EXEC msdb.dbo.sp_add_notification @alert_name = N'Error 823 - I/O', @operator_name = N'On Call', @notification_method = 2;
GO
-- Alert: [Log full 'Sales']
IF EXISTS (SELECT * FROM msdb.dbo.sysalerts WHERE name = N'Log full ''Sales''') AND DB_ID(N'Sales') IS NOT NULL
    EXEC msdb.dbo.sp_delete_alert @name = N'Log full ''Sales''';
GO
IF NOT EXISTS (SELECT * FROM msdb.dbo.syscategories WHERE name = N'[Uncategorized]' AND category_class = 2)
    EXEC msdb.dbo.sp_add_category @class = N'ALERT', @type = N'NONE', @name = N'[Uncategorized]';
IF DB_ID(N'Sales') IS NULL
    PRINT N'Alert [Log full ''Sales''] needs database [Sales]: run this file again once it exists.';
ELSE IF NOT EXISTS (SELECT * FROM msdb.dbo.sysalerts WHERE name = N'Log full ''Sales''')
    EXEC msdb.dbo.sp_add_alert @name = N'Log full ''Sales''',
        @message_id = 9002,
        @severity = 0,
        @enabled = 1,
        @delay_between_responses = 60,
        @include_event_description_in = 1,
        @database_name = N'Sales',
        @category_name = N'[Uncategorized]';
GO
IF EXISTS (SELECT * FROM msdb.dbo.sysalerts WHERE name = N'Log full ''Sales''') AND NOT EXISTS (SELECT * FROM msdb.dbo.sysnotifications AS n JOIN msdb.dbo.sysalerts AS a ON a.id = n.alert_id JOIN msdb.dbo.sysoperators AS o ON o.id = n.operator_id WHERE a.name = N'Log full ''Sales''' AND o.name = N'On Call')
    EXEC msdb.dbo.sp_add_notification @alert_name = N'Log full ''Sales''', @operator_name = N'On Call', @notification_method = 3;
GO
-- Alert: [Order import failed]
IF EXISTS (SELECT * FROM msdb.dbo.sysalerts WHERE name = N'Order import failed')
    EXEC msdb.dbo.sp_delete_alert @name = N'Order import failed';
GO
-- The alert answers user message 50001: add the message (sp_addmessage) before running this.
IF NOT EXISTS (SELECT * FROM msdb.dbo.syscategories WHERE name = N'[Uncategorized]' AND category_class = 2)
    EXEC msdb.dbo.sp_add_category @class = N'ALERT', @type = N'NONE', @name = N'[Uncategorized]';
IF NOT EXISTS (SELECT * FROM msdb.dbo.sysalerts WHERE name = N'Order import failed')
    EXEC msdb.dbo.sp_add_alert @name = N'Order import failed',
        @message_id = 50001,
        @severity = 0,
        @enabled = 1,
        @delay_between_responses = 60,
        @include_event_description_in = 1,
        @category_name = N'[Uncategorized]';
GO
-- Alert: [Severity 017]
IF EXISTS (SELECT * FROM msdb.dbo.sysalerts WHERE name = N'Severity 017')
    EXEC msdb.dbo.sp_delete_alert @name = N'Severity 017';
GO
IF NOT EXISTS (SELECT * FROM msdb.dbo.syscategories WHERE name = N'[Uncategorized]' AND category_class = 2)
    EXEC msdb.dbo.sp_add_category @class = N'ALERT', @type = N'NONE', @name = N'[Uncategorized]';
IF NOT EXISTS (SELECT * FROM msdb.dbo.sysalerts WHERE name = N'Severity 017')
    EXEC msdb.dbo.sp_add_alert @name = N'Severity 017',
        @message_id = 0,
        @severity = 17,
        @enabled = 1,
        @delay_between_responses = 60,
        @include_event_description_in = 1,
        @category_name = N'[Uncategorized]';
GO
IF EXISTS (SELECT * FROM msdb.dbo.sysalerts WHERE name = N'Severity 017') AND NOT EXISTS (SELECT * FROM msdb.dbo.sysnotifications AS n JOIN msdb.dbo.sysalerts AS a ON a.id = n.alert_id JOIN msdb.dbo.sysoperators AS o ON o.id = n.operator_id WHERE a.name = N'Severity 017' AND o.name = N'DBA Team')
    EXEC msdb.dbo.sp_add_notification @alert_name = N'Severity 017', @operator_name = N'DBA Team', @notification_method = 1;
GO

=== Jobs
-- Jobs of SQL Server Agent. Run after every database's files and after the Alerts file:
-- a job is made only once the databases of its steps and the operators it notifies exist.
-- This batch runs from a variable: its text holds a line or a sequence that a batch
-- splitter or sqlcmd would take as a command of its own.
DECLARE @batch nvarchar(max);
SET @batch = N'-- Job: [Index maintenance ''weekly'']
BEGIN TRANSACTION;
DECLARE @ReturnCode int;
SET @ReturnCode = 0;
DECLARE @jobId uniqueidentifier;
DECLARE @scheduleId int;
DECLARE @scheduleUid uniqueidentifier;
IF DB_ID(N''pubs'') IS NULL
BEGIN
    PRINT N''Job [Index maintenance ''''weekly''''] needs database [pubs]: it is left as it is; run this file again once that exists.'';
    GOTO CommitJob;
END
-- An existing job [Index maintenance ''weekly''] is deleted with its history (msdb.dbo.sysjobhistory); the job made again gets a new job_id.
IF EXISTS (SELECT * FROM msdb.dbo.sysjobs_view WHERE name = N''Index maintenance ''''weekly'''''')
BEGIN
    EXEC @ReturnCode = msdb.dbo.sp_delete_job @job_name = N''Index maintenance ''''weekly'''''',
        @delete_unused_schedule = 1;
    IF (@@ERROR <> 0 OR @ReturnCode <> 0) GOTO QuitWithRollback;
END
IF EXISTS (SELECT * FROM msdb.dbo.sysjobs_view WHERE name = N''Index maintenance ''''weekly'''''')
BEGIN
    PRINT N''Job [Index maintenance ''''weekly''''] exists already and is kept as it is.'';
    GOTO CommitJob;
END
IF NOT EXISTS (SELECT * FROM msdb.dbo.syscategories WHERE name = N''Database Maintenance'' AND category_class = 1)
BEGIN
    EXEC @ReturnCode = msdb.dbo.sp_add_category @class = N''JOB'', @type = N''LOCAL'', @name = N''Database Maintenance'';
    IF (@@ERROR <> 0 OR @ReturnCode <> 0) GOTO QuitWithRollback;
END
EXEC @ReturnCode = msdb.dbo.sp_add_job @job_name = N''Index maintenance ''''weekly'''''',
    @enabled = 1,
    @description = N''Rebuilds fragmented indexes.'',
    @category_name = N''Database Maintenance'',
    @owner_login_name = N''sa'',
    @notify_level_eventlog = 2,
    @notify_level_email = 0,
    @notify_level_netsend = 0,
    @notify_level_page = 0,
    @delete_level = 0,
    @job_id = @jobId OUTPUT;
IF (@@ERROR <> 0 OR @ReturnCode <> 0) GOTO QuitWithRollback;
EXEC @ReturnCode = msdb.dbo.sp_add_jobstep @job_id = @jobId,
    @step_name = N''Rebuild'',
    @step_id = 1,
    @subsystem = N''TSQL'',
    @command = N''ALTER INDEX ALL ON dbo.titles REBUILD
';
SET @batch = @batch + N'GO
ALTER INDEX ALL ON dbo.authors REBUILD
';
SET @batch = @batch + N'GO'',
    @cmdexec_success_code = 0,
    @on_success_action = 1,
    @on_success_step_id = 0,
    @on_fail_action = 2,
    @on_fail_step_id = 0,
    @database_name = N''pubs'',
    @retry_attempts = 1,
    @retry_interval = 5,
    @os_run_priority = 0,
    @flags = 0;
IF (@@ERROR <> 0 OR @ReturnCode <> 0) GOTO QuitWithRollback;
EXEC @ReturnCode = msdb.dbo.sp_update_job @job_id = @jobId,
    @start_step_id = 1;
IF (@@ERROR <> 0 OR @ReturnCode <> 0) GOTO QuitWithRollback;
SET @scheduleId = NULL;
SELECT @scheduleId = schedule_id FROM msdb.dbo.sysschedules WHERE schedule_uid = N''1B2C3D4E-5F60-4172-8394-A5B6C7D8E9F0'';
IF @scheduleId IS NULL
BEGIN
    SET @scheduleUid = N''1B2C3D4E-5F60-4172-8394-A5B6C7D8E9F0'';
    EXEC @ReturnCode = msdb.dbo.sp_add_schedule @schedule_name = N''Every night'',
        @enabled = 1,
        @freq_type = 4,
        @freq_interval = 1,
        @freq_subday_type = 1,
        @freq_subday_interval = 0,
        @freq_relative_interval = 0,
        @freq_recurrence_factor = 0,
        @active_start_date = 20240301,
        @active_end_date = 99991231,
        @active_start_time = 10000,
        @active_end_time = 235959,
        @owner_login_name = N''sa'',
        @schedule_uid = @scheduleUid OUTPUT,
        @schedule_id = @scheduleId OUTPUT;
    IF (@@ERROR <> 0 OR @ReturnCode <> 0) GOTO QuitWithRollback;
END
EXEC @ReturnCode = msdb.dbo.sp_attach_schedule @job_id = @jobId,
    @schedule_id = @scheduleId;
IF (@@ERROR <> 0 OR @ReturnCode <> 0) GOTO QuitWithRollback;
EXEC @ReturnCode = msdb.dbo.sp_add_jobschedule @job_id = @jobId,
    @name = N''Sundays'',
    @enabled = 1,
    @freq_type = 8,
    @freq_interval = 1,
    @freq_subday_type = 1,
    @freq_subday_interval = 0,
    @freq_relative_interval = 0,
    @freq_recurrence_factor = 1,
    @active_start_date = 20240301,
    @active_end_date = 99991231,
    @active_start_time = 30000,
    @active_end_time = 235959;
IF (@@ERROR <> 0 OR @ReturnCode <> 0) GOTO QuitWithRollback;
EXEC @ReturnCode = msdb.dbo.sp_add_jobserver @job_id = @jobId,
    @server_name = N''(local)'';
IF (@@ERROR <> 0 OR @ReturnCode <> 0) GOTO QuitWithRollback;
CommitJob:
COMMIT TRANSACTION;
GOTO EndSave;
QuitWithRollback:
IF (@@TRANCOUNT > 0) ROLLBACK TRANSACTION;
EndSave:
';
EXEC (@batch);
GO
-- Job: [Nightly backup]
BEGIN TRANSACTION;
DECLARE @ReturnCode int;
SET @ReturnCode = 0;
DECLARE @jobId uniqueidentifier;
DECLARE @scheduleId int;
DECLARE @scheduleUid uniqueidentifier;
IF NOT EXISTS (SELECT * FROM msdb.dbo.sysoperators WHERE name = N'DBA Team')
BEGIN
    PRINT N'Job [Nightly backup] needs operator [DBA Team]: it is left as it is; run this file again once that exists.';
    GOTO CommitJob;
END
-- An existing job [Nightly backup] is deleted with its history (msdb.dbo.sysjobhistory); the job made again gets a new job_id.
IF EXISTS (SELECT * FROM msdb.dbo.sysjobs_view WHERE name = N'Nightly backup')
BEGIN
    EXEC @ReturnCode = msdb.dbo.sp_delete_job @job_name = N'Nightly backup',
        @delete_unused_schedule = 1;
    IF (@@ERROR <> 0 OR @ReturnCode <> 0) GOTO QuitWithRollback;
END
IF EXISTS (SELECT * FROM msdb.dbo.sysjobs_view WHERE name = N'Nightly backup')
BEGIN
    PRINT N'Job [Nightly backup] exists already and is kept as it is.';
    GOTO CommitJob;
END
IF NOT EXISTS (SELECT * FROM msdb.dbo.syscategories WHERE name = N'Database Maintenance' AND category_class = 1)
BEGIN
    EXEC @ReturnCode = msdb.dbo.sp_add_category @class = N'JOB', @type = N'LOCAL', @name = N'Database Maintenance';
    IF (@@ERROR <> 0 OR @ReturnCode <> 0) GOTO QuitWithRollback;
END
EXEC @ReturnCode = msdb.dbo.sp_add_job @job_name = N'Nightly backup',
    @enabled = 1,
    @description = N'Full backups of the user databases.',
    @category_name = N'Database Maintenance',
    @owner_login_name = N'sa',
    @notify_level_eventlog = 2,
    @notify_level_email = 2,
    @notify_level_netsend = 0,
    @notify_level_page = 0,
    @notify_email_operator_name = N'DBA Team',
    @delete_level = 0,
    @job_id = @jobId OUTPUT;
IF (@@ERROR <> 0 OR @ReturnCode <> 0) GOTO QuitWithRollback;
EXEC @ReturnCode = msdb.dbo.sp_add_jobstep @job_id = @jobId,
    @step_name = N'Back up pubs',
    @step_id = 1,
    @subsystem = N'TSQL',
    @command = N'BACKUP DATABASE [pubs] TO [Nightly Full] WITH INIT',
    @cmdexec_success_code = 0,
    @on_success_action = 3,
    @on_success_step_id = 0,
    @on_fail_action = 4,
    @on_fail_step_id = 3,
    @database_name = N'master',
    @retry_attempts = 1,
    @retry_interval = 5,
    @os_run_priority = 0,
    @flags = 0;
IF (@@ERROR <> 0 OR @ReturnCode <> 0) GOTO QuitWithRollback;
EXEC @ReturnCode = msdb.dbo.sp_add_jobstep @job_id = @jobId,
    @step_name = N'Back up Sales',
    @step_id = 2,
    @subsystem = N'TSQL',
    @command = N'BACKUP DATABASE [Sales] TO [Nightly Full]',
    @cmdexec_success_code = 0,
    @on_success_action = 1,
    @on_success_step_id = 0,
    @on_fail_action = 4,
    @on_fail_step_id = 3,
    @database_name = N'master',
    @retry_attempts = 1,
    @retry_interval = 5,
    @os_run_priority = 0,
    @flags = 0;
IF (@@ERROR <> 0 OR @ReturnCode <> 0) GOTO QuitWithRollback;
-- Step [Report failure] runs under proxy [ETL Proxy]: the proxy and its credential must exist (their secrets cannot be scripted).
EXEC @ReturnCode = msdb.dbo.sp_add_jobstep @job_id = @jobId,
    @step_name = N'Report failure',
    @step_id = 3,
    @subsystem = N'CmdExec',
    @command = N'net send dba "Nightly backup failed"',
    @cmdexec_success_code = 0,
    @on_success_action = 2,
    @on_success_step_id = 0,
    @on_fail_action = 2,
    @on_fail_step_id = 0,
    @retry_attempts = 1,
    @retry_interval = 5,
    @os_run_priority = 0,
    @flags = 0,
    @proxy_name = N'ETL Proxy';
IF (@@ERROR <> 0 OR @ReturnCode <> 0) GOTO QuitWithRollback;
EXEC @ReturnCode = msdb.dbo.sp_update_job @job_id = @jobId,
    @start_step_id = 1;
IF (@@ERROR <> 0 OR @ReturnCode <> 0) GOTO QuitWithRollback;
SET @scheduleId = NULL;
SELECT @scheduleId = schedule_id FROM msdb.dbo.sysschedules WHERE schedule_uid = N'1B2C3D4E-5F60-4172-8394-A5B6C7D8E9F0';
IF @scheduleId IS NULL
BEGIN
    SET @scheduleUid = N'1B2C3D4E-5F60-4172-8394-A5B6C7D8E9F0';
    EXEC @ReturnCode = msdb.dbo.sp_add_schedule @schedule_name = N'Every night',
        @enabled = 1,
        @freq_type = 4,
        @freq_interval = 1,
        @freq_subday_type = 1,
        @freq_subday_interval = 0,
        @freq_relative_interval = 0,
        @freq_recurrence_factor = 0,
        @active_start_date = 20240301,
        @active_end_date = 99991231,
        @active_start_time = 10000,
        @active_end_time = 235959,
        @owner_login_name = N'sa',
        @schedule_uid = @scheduleUid OUTPUT,
        @schedule_id = @scheduleId OUTPUT;
    IF (@@ERROR <> 0 OR @ReturnCode <> 0) GOTO QuitWithRollback;
END
EXEC @ReturnCode = msdb.dbo.sp_attach_schedule @job_id = @jobId,
    @schedule_id = @scheduleId;
IF (@@ERROR <> 0 OR @ReturnCode <> 0) GOTO QuitWithRollback;
EXEC @ReturnCode = msdb.dbo.sp_add_jobserver @job_id = @jobId,
    @server_name = N'(local)';
IF (@@ERROR <> 0 OR @ReturnCode <> 0) GOTO QuitWithRollback;
IF EXISTS (SELECT * FROM msdb.dbo.sysalerts WHERE name = N'Error 823 - I/O')
BEGIN
    EXEC @ReturnCode = msdb.dbo.sp_update_alert @name = N'Error 823 - I/O',
        @job_id = @jobId;
    IF (@@ERROR <> 0 OR @ReturnCode <> 0) GOTO QuitWithRollback;
END
CommitJob:
COMMIT TRANSACTION;
GOTO EndSave;
QuitWithRollback:
IF (@@TRANCOUNT > 0) ROLLBACK TRANSACTION;
EndSave:
GO

=== Logins
-- Server role: [monitoring]
-- An existing server role [monitoring] is kept: it cannot be dropped while it has members.
IF NOT EXISTS (SELECT * FROM sys.server_principals WHERE name = N'monitoring' AND type = N'R')
    CREATE SERVER ROLE [monitoring];
GO
GRANT VIEW SERVER STATE TO [monitoring];
GO

-- [##MS_PolicyEventProcessingLogin##]: built-in login, passed over.

-- Login: [CORP\Sales Team]
IF EXISTS (SELECT * FROM sys.server_principals WHERE name = N'CORP\Sales Team')
BEGIN
    DECLARE @kept nvarchar(60);
    SET @kept = CASE
        WHEN ORIGINAL_LOGIN() = N'CORP\Sales Team' OR ISNULL(IS_MEMBER(N'CORP\Sales Team'), 0) = 1 THEN N'lets in the login that runs this script'
        WHEN EXISTS (SELECT * FROM sys.databases WHERE owner_sid = SUSER_SID(N'CORP\Sales Team')) THEN N'owns a database'
        WHEN EXISTS (SELECT * FROM msdb.dbo.sysjobs WHERE owner_sid = SUSER_SID(N'CORP\Sales Team')) THEN N'owns an Agent job'
        WHEN EXISTS (SELECT * FROM sys.server_principals WHERE owning_principal_id = SUSER_ID(N'CORP\Sales Team')) THEN N'owns a server role'
        WHEN EXISTS (SELECT * FROM sys.endpoints WHERE principal_id = SUSER_ID(N'CORP\Sales Team')) THEN N'owns an endpoint'
        WHEN EXISTS (SELECT * FROM sys.dm_exec_sessions WHERE login_name = N'CORP\Sales Team' OR original_login_name = N'CORP\Sales Team') THEN N'is connected'
    END;
    IF @kept IS NULL
        DROP LOGIN [CORP\Sales Team];
    ELSE
        PRINT N'Login [CORP\Sales Team] ' + @kept + N' and is kept.';
END
GO
IF NOT EXISTS (SELECT * FROM sys.server_principals WHERE name = N'CORP\Sales Team')
    CREATE LOGIN [CORP\Sales Team] FROM WINDOWS WITH DEFAULT_LANGUAGE = [us_english];
GO
IF DB_ID(N'Sales') IS NOT NULL
    ALTER LOGIN [CORP\Sales Team] WITH DEFAULT_DATABASE = [Sales];
ELSE
    PRINT N'Database [Sales] does not exist yet: its own script makes it the default database of login [CORP\Sales Team].';
GO

-- Login: [CORP\dba]
IF EXISTS (SELECT * FROM sys.server_principals WHERE name = N'CORP\dba')
BEGIN
    DECLARE @kept nvarchar(60);
    SET @kept = CASE
        WHEN ORIGINAL_LOGIN() = N'CORP\dba' THEN N'runs this script'
        WHEN EXISTS (SELECT * FROM sys.databases WHERE owner_sid = SUSER_SID(N'CORP\dba')) THEN N'owns a database'
        WHEN EXISTS (SELECT * FROM msdb.dbo.sysjobs WHERE owner_sid = SUSER_SID(N'CORP\dba')) THEN N'owns an Agent job'
        WHEN EXISTS (SELECT * FROM sys.server_principals WHERE owning_principal_id = SUSER_ID(N'CORP\dba')) THEN N'owns a server role'
        WHEN EXISTS (SELECT * FROM sys.endpoints WHERE principal_id = SUSER_ID(N'CORP\dba')) THEN N'owns an endpoint'
        WHEN EXISTS (SELECT * FROM sys.dm_exec_sessions WHERE login_name = N'CORP\dba' OR original_login_name = N'CORP\dba') THEN N'is connected'
    END;
    IF @kept IS NULL
        DROP LOGIN [CORP\dba];
    ELSE
        PRINT N'Login [CORP\dba] ' + @kept + N' and is kept.';
END
GO
IF NOT EXISTS (SELECT * FROM sys.server_principals WHERE name = N'CORP\dba')
    CREATE LOGIN [CORP\dba] FROM WINDOWS WITH DEFAULT_DATABASE = [master], DEFAULT_LANGUAGE = [us_english];
GO
ALTER SERVER ROLE [sysadmin] ADD MEMBER [CORP\dba];
ALTER AUTHORIZATION ON SERVER ROLE::[monitoring] TO [CORP\dba];
-- GRANT CONNECT ON ENDPOINT::[Hadr_endpoint] TO [CORP\dba]; is made by the Endpoints file (--instance=endpoints), after the endpoint.
GO

-- [NT AUTHORITY\SYSTEM]: built-in login, passed over.

-- [NT SERVICE\SQLSERVERAGENT]: built-in login, passed over.
--   not scripted with it: ALTER SERVER ROLE [sysadmin] ADD MEMBER [NT SERVICE\SQLSERVERAGENT];

-- Login: [app_user]
IF EXISTS (SELECT * FROM sys.server_principals WHERE name = N'app_user')
BEGIN
    DECLARE @kept nvarchar(60);
    SET @kept = CASE
        WHEN ORIGINAL_LOGIN() = N'app_user' THEN N'runs this script'
        WHEN EXISTS (SELECT * FROM sys.databases WHERE owner_sid = SUSER_SID(N'app_user')) THEN N'owns a database'
        WHEN EXISTS (SELECT * FROM msdb.dbo.sysjobs WHERE owner_sid = SUSER_SID(N'app_user')) THEN N'owns an Agent job'
        WHEN EXISTS (SELECT * FROM sys.server_principals WHERE owning_principal_id = SUSER_ID(N'app_user')) THEN N'owns a server role'
        WHEN EXISTS (SELECT * FROM sys.endpoints WHERE principal_id = SUSER_ID(N'app_user')) THEN N'owns an endpoint'
        WHEN EXISTS (SELECT * FROM sys.dm_exec_sessions WHERE login_name = N'app_user' OR original_login_name = N'app_user') THEN N'is connected'
    END;
    IF @kept IS NULL
        DROP LOGIN [app_user];
    ELSE
        PRINT N'Login [app_user] ' + @kept + N' and is kept.';
END
GO
IF NOT EXISTS (SELECT * FROM sys.server_principals WHERE name = N'app_user')
    CREATE LOGIN [app_user] WITH PASSWORD = 0x0200FE91FDE6249CA2880E2E4ED3E9632570CCAECA174FC56644211F291651494410FED754AC785DCC93EFB07818FEA83B6440E4EE951097B431756B2719282793E2FAA3DB70 HASHED, SID = 0x93EA600E82B9EFFCFE9FFFCA19724CB5, DEFAULT_LANGUAGE = [us_english], CHECK_POLICY = ON, CHECK_EXPIRATION = OFF;
GO
IF DB_ID(N'pubs') IS NOT NULL
    ALTER LOGIN [app_user] WITH DEFAULT_DATABASE = [pubs];
ELSE
    PRINT N'Database [pubs] does not exist yet: its own script makes it the default database of login [app_user].';
ALTER SERVER ROLE [dbcreator] ADD MEMBER [app_user];
GRANT CONNECT ON ENDPOINT::[TSQL Default TCP] TO [app_user];
GO

-- Login: [legacy]]login]
IF EXISTS (SELECT * FROM sys.server_principals WHERE name = N'legacy]login')
BEGIN
    DECLARE @kept nvarchar(60);
    SET @kept = CASE
        WHEN ORIGINAL_LOGIN() = N'legacy]login' THEN N'runs this script'
        WHEN EXISTS (SELECT * FROM sys.databases WHERE owner_sid = SUSER_SID(N'legacy]login')) THEN N'owns a database'
        WHEN EXISTS (SELECT * FROM msdb.dbo.sysjobs WHERE owner_sid = SUSER_SID(N'legacy]login')) THEN N'owns an Agent job'
        WHEN EXISTS (SELECT * FROM sys.server_principals WHERE owning_principal_id = SUSER_ID(N'legacy]login')) THEN N'owns a server role'
        WHEN EXISTS (SELECT * FROM sys.endpoints WHERE principal_id = SUSER_ID(N'legacy]login')) THEN N'owns an endpoint'
        WHEN EXISTS (SELECT * FROM sys.dm_exec_sessions WHERE login_name = N'legacy]login' OR original_login_name = N'legacy]login') THEN N'is connected'
    END;
    IF @kept IS NULL
        DROP LOGIN [legacy]]login];
    ELSE
        PRINT N'Login [legacy]]login] ' + @kept + N' and is kept.';
END
GO
IF NOT EXISTS (SELECT * FROM sys.server_principals WHERE name = N'legacy]login')
    CREATE LOGIN [legacy]]login] WITH PASSWORD = 0x0200023FE3917794E24C23BA0EC21AD8904A832BCAE0326250EA706851120396B5E6FB5E3AFED9CF279B3AB6F745518D40C2730E7F98939CEB018A1A75117DE4A2E9058CC40B HASHED, SID = 0xFE9E1CAED8015112B423CA801183BF5A, DEFAULT_DATABASE = [master], DEFAULT_LANGUAGE = [us_english], CHECK_POLICY = ON, CHECK_EXPIRATION = OFF;
GO
ALTER LOGIN [legacy]]login] DISABLE;
GO

-- Login: [report'reader]
IF EXISTS (SELECT * FROM sys.server_principals WHERE name = N'report''reader')
BEGIN
    DECLARE @kept nvarchar(60);
    SET @kept = CASE
        WHEN ORIGINAL_LOGIN() = N'report''reader' THEN N'runs this script'
        WHEN EXISTS (SELECT * FROM sys.databases WHERE owner_sid = SUSER_SID(N'report''reader')) THEN N'owns a database'
        WHEN EXISTS (SELECT * FROM msdb.dbo.sysjobs WHERE owner_sid = SUSER_SID(N'report''reader')) THEN N'owns an Agent job'
        WHEN EXISTS (SELECT * FROM sys.server_principals WHERE owning_principal_id = SUSER_ID(N'report''reader')) THEN N'owns a server role'
        WHEN EXISTS (SELECT * FROM sys.endpoints WHERE principal_id = SUSER_ID(N'report''reader')) THEN N'owns an endpoint'
        WHEN EXISTS (SELECT * FROM sys.dm_exec_sessions WHERE login_name = N'report''reader' OR original_login_name = N'report''reader') THEN N'is connected'
    END;
    IF @kept IS NULL
        DROP LOGIN [report'reader];
    ELSE
        PRINT N'Login [report''reader] ' + @kept + N' and is kept.';
END
GO
IF NOT EXISTS (SELECT * FROM sys.server_principals WHERE name = N'report''reader')
    CREATE LOGIN [report'reader] WITH PASSWORD = 0x0200312F7621A0FF534F0F0EB6648193DFF67949E132A7466FAFEFF169B6D5DE618B7126EF39ABFF3D31FACD11BF113F9C46C9F676FE13F93C81E41B9D1EE315F948DF65D0C2 HASHED, SID = 0xA9F1FA41F8EB0238208A0EB733AF548F, DEFAULT_LANGUAGE = [us_english], CHECK_POLICY = ON, CHECK_EXPIRATION = OFF;
GO
IF DB_ID(N'Sales') IS NOT NULL
    ALTER LOGIN [report'reader] WITH DEFAULT_DATABASE = [Sales];
ELSE
    PRINT N'Database [Sales] does not exist yet: its own script makes it the default database of login [report''reader].';
ALTER SERVER ROLE [monitoring] ADD MEMBER [report'reader];
DENY VIEW ANY DATABASE TO [report'reader];
GO

-- [sa]: built-in login, passed over.
--   not scripted with it: ALTER SERVER ROLE [sysadmin] ADD MEMBER [sa];
-- Server permissions of [public], which every login holds:
-- [public] holds CONNECT on endpoint [TSQL Local Machine], as on every server.
-- [public] holds CONNECT on endpoint [TSQL Default TCP], as on every server.
-- [public] holds CONNECT on endpoint [TSQL Default VIA], as on every server.
-- [public] holds CONNECT on endpoint [TSQL Named Pipes], as on every server.
GO

=== BackupDevices
-- Backup device: [Log]]Archive]
IF EXISTS (SELECT * FROM sys.backup_devices WHERE name = N'Log]Archive')
    EXEC master.dbo.sp_dropdevice @logicalname = N'Log]Archive';
GO
IF NOT EXISTS (SELECT * FROM sys.backup_devices WHERE name = N'Log]Archive')
    EXEC master.dbo.sp_addumpdevice @devtype = N'disk', @logicalname = N'Log]Archive', @physicalname = N'D:\Backup\LogArchive.trn';
GO

-- Backup device: [Nightly Full]
IF EXISTS (SELECT * FROM sys.backup_devices WHERE name = N'Nightly Full')
    EXEC master.dbo.sp_dropdevice @logicalname = N'Nightly Full';
GO
IF NOT EXISTS (SELECT * FROM sys.backup_devices WHERE name = N'Nightly Full')
    EXEC master.dbo.sp_addumpdevice @devtype = N'disk', @logicalname = N'Nightly Full', @physicalname = N'D:\Backup\Nightly Full.bak';
GO

-- Backup device: [Tape0]
IF EXISTS (SELECT * FROM sys.backup_devices WHERE name = N'Tape0')
    EXEC master.dbo.sp_dropdevice @logicalname = N'Tape0';
GO
IF NOT EXISTS (SELECT * FROM sys.backup_devices WHERE name = N'Tape0')
    EXEC master.dbo.sp_addumpdevice @devtype = N'tape', @logicalname = N'Tape0', @physicalname = N'\\.\Tape0';
GO

