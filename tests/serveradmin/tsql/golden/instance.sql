=== Configuration
-- The server's configuration (sp_configure). Run it before every other file:
-- the options below are those whose value differs from a new installation's.
-- The advanced options are shown first, so that each of them can be set.
EXEC sys.sp_configure @configname = N'show advanced options', @configvalue = 1;
RECONFIGURE;
GO

-- Option: [Database Mail XPs]
-- 0 on a new installation.
EXEC sys.sp_configure @configname = N'Database Mail XPs', @configvalue = 1;
GO

-- Option: [backup compression default]
-- 0 on a new installation.
EXEC sys.sp_configure @configname = N'backup compression default', @configvalue = 1;
GO

-- Option: [contained database authentication]
-- 0 on a new installation.
EXEC sys.sp_configure @configname = N'contained database authentication', @configvalue = 1;
GO

-- Option: [cost threshold for parallelism]
-- 5 on a new installation.
EXEC sys.sp_configure @configname = N'cost threshold for parallelism', @configvalue = 50;
GO

-- Option: [hardware offload enabled]
-- hardware offload enabled is 0 on the source server; its value on a new installation of version 16 is not known here, so it is not set.
-- Set it by hand if the new server's value differs: EXEC sys.sp_configure @configname = N'hardware offload enabled', @configvalue = 0;
GO

-- Option: [max server memory (MB)]
-- 2147483647 on a new installation.
EXEC sys.sp_configure @configname = N'max server memory (MB)', @configvalue = 16384;
GO

-- Option: [remote admin connections]
-- 0 on a new installation.
EXEC sys.sp_configure @configname = N'remote admin connections', @configvalue = 1;
GO

-- Option: [user connections]
-- 0 on a new installation.
-- Takes effect when the server is next started.
-- The source server runs with 0 until it is reconfigured or restarted.
EXEC sys.sp_configure @configname = N'user connections', @configvalue = 500;
GO

-- One RECONFIGURE for every option above; a value the server takes only WITH OVERRIDE makes it fail with a message naming the option.
RECONFIGURE;
GO
-- The source server hides the advanced options: they are hidden again here.
EXEC sys.sp_configure @configname = N'show advanced options', @configvalue = 0;
RECONFIGURE;
GO

=== Messages
-- User-defined messages. Run after the Configuration file and before the Alerts file:
-- an alert on a user-defined message is made only once the message exists.

-- Message: [50001]
EXEC sys.sp_addmessage @msgnum = 50001,
    @severity = 16,
    @msgtext = N'Order import %s failed: %d rows rejected.',
    @lang = N'us_english',
    @with_log = N'TRUE',
    @replace = N'replace';
EXEC sys.sp_addmessage @msgnum = 50001,
    @severity = 16,
    @msgtext = N'Auftragsimport %1! fehlgeschlagen: %2! Zeilen abgewiesen.',
    @lang = N'Deutsch',
    @replace = N'replace';
GO

-- Message: [50002]
EXEC sys.sp_addmessage @msgnum = 50002,
    @severity = 10,
    @msgtext = N'Nightly load of ''Sales'' finished.',
    @lang = N'us_english',
    @with_log = N'FALSE',
    @replace = N'replace';
GO

=== Credentials
-- Credentials and the proxies of SQL Server Agent. Run after the Logins file and before the Jobs file:
-- a secret cannot be read from a server: fill in each empty @secret before running a batch; a batch left empty makes nothing and says so.

-- Credential: [ETL Runner]
-- The secret of credential [ETL Runner] cannot be read from the server:
-- write it between the quotes below before running this batch (an empty one makes nothing).
DECLARE @secret nvarchar(4000) = N'';
IF EXISTS (SELECT * FROM sys.credentials WHERE name = N'ETL Runner')
    PRINT N'Credential [ETL Runner] exists already: it is kept as it is.';
ELSE IF ISNULL(@secret, N'') = N''
    RAISERROR(N'Credential [ETL Runner] is not created: the secret of credential [ETL Runner] is empty. Fill in @secret in this batch and run it again.', 16, 1);
ELSE
BEGIN
    DECLARE @create nvarchar(max) = N'CREATE CREDENTIAL [ETL Runner] WITH IDENTITY = N''CORP\etl'', SECRET = ' + N'N''' + REPLACE(@secret, N'''', N'''''') + N'''' + N';';
    EXEC sys.sp_executesql @create;
END
GO

-- Credential: [https://sampleaccount.blob.core.windows.net/backups]
-- The secret of credential [https://sampleaccount.blob.core.windows.net/backups] cannot be read from the server:
-- write it between the quotes below before running this batch (an empty one makes nothing).
DECLARE @secret nvarchar(4000) = N'';
IF EXISTS (SELECT * FROM sys.credentials WHERE name = N'https://sampleaccount.blob.core.windows.net/backups')
    PRINT N'Credential [https://sampleaccount.blob.core.windows.net/backups] exists already: it is kept as it is.';
ELSE IF ISNULL(@secret, N'') = N''
    RAISERROR(N'Credential [https://sampleaccount.blob.core.windows.net/backups] is not created: the secret of credential [https://sampleaccount.blob.core.windows.net/backups] is empty. Fill in @secret in this batch and run it again.', 16, 1);
ELSE
BEGIN
    DECLARE @create nvarchar(max) = N'CREATE CREDENTIAL [https://sampleaccount.blob.core.windows.net/backups] WITH IDENTITY = N''SHARED ACCESS SIGNATURE'', SECRET = ' + N'N''' + REPLACE(@secret, N'''', N'''''') + N'''' + N';';
    EXEC sys.sp_executesql @create;
END
GO

-- Proxy: [ETL Proxy]
IF NOT EXISTS (SELECT * FROM msdb.dbo.sysproxies WHERE name = N'ETL Proxy')
BEGIN
    IF NOT EXISTS (SELECT * FROM sys.credentials WHERE name = N'ETL Runner')
        RAISERROR(N'Proxy [ETL Proxy] is not created: its credential [ETL Runner] does not exist (its batch above made nothing).', 16, 1);
    ELSE
        EXEC msdb.dbo.sp_add_proxy @proxy_name = N'ETL Proxy',
            @credential_name = N'ETL Runner',
            @enabled = 1,
            @description = N'Runs the ETL job''s command steps';
END
GO
IF EXISTS (SELECT * FROM msdb.dbo.sysproxies WHERE name = N'ETL Proxy') AND NOT EXISTS (SELECT * FROM msdb.dbo.sysproxysubsystem AS ps JOIN msdb.dbo.sysproxies AS p ON p.proxy_id = ps.proxy_id JOIN msdb.dbo.syssubsystems AS s ON s.subsystem_id = ps.subsystem_id WHERE p.name = N'ETL Proxy' AND s.subsystem = N'CmdExec')
    EXEC msdb.dbo.sp_grant_proxy_to_subsystem @proxy_name = N'ETL Proxy', @subsystem_name = N'CmdExec';
IF EXISTS (SELECT * FROM msdb.dbo.sysproxies WHERE name = N'ETL Proxy') AND NOT EXISTS (SELECT * FROM msdb.dbo.sysproxysubsystem AS ps JOIN msdb.dbo.sysproxies AS p ON p.proxy_id = ps.proxy_id JOIN msdb.dbo.syssubsystems AS s ON s.subsystem_id = ps.subsystem_id WHERE p.name = N'ETL Proxy' AND s.subsystem = N'PowerShell')
    EXEC msdb.dbo.sp_grant_proxy_to_subsystem @proxy_name = N'ETL Proxy', @subsystem_name = N'PowerShell';
GO
IF EXISTS (SELECT * FROM msdb.dbo.sysproxies WHERE name = N'ETL Proxy') AND EXISTS (SELECT * FROM sys.server_principals WHERE name = N'app_user') AND NOT EXISTS (SELECT * FROM msdb.dbo.sysproxylogin AS pl JOIN msdb.dbo.sysproxies AS p ON p.proxy_id = pl.proxy_id WHERE p.name = N'ETL Proxy' AND pl.sid = SUSER_SID(N'app_user'))
    EXEC msdb.dbo.sp_grant_login_to_proxy @proxy_name = N'ETL Proxy', @login_name = N'app_user';
IF EXISTS (SELECT * FROM msdb.dbo.sysproxies WHERE name = N'ETL Proxy') AND EXISTS (SELECT * FROM msdb.sys.database_principals WHERE name = N'SQLAgentOperatorRole' AND type = 'R') AND NOT EXISTS (SELECT * FROM msdb.dbo.sysproxylogin AS pl JOIN msdb.dbo.sysproxies AS p ON p.proxy_id = pl.proxy_id JOIN msdb.sys.database_principals AS dp ON dp.principal_id = pl.principal_id WHERE p.name = N'ETL Proxy' AND pl.flags = 2 AND dp.name = N'SQLAgentOperatorRole')
    EXEC msdb.dbo.sp_grant_login_to_proxy @proxy_name = N'ETL Proxy', @msdb_role = N'SQLAgentOperatorRole';
GO

=== Endpoints
-- Endpoints. Run after the Logins file:
-- an endpoint's owner and the logins granted CONNECT on it are made by the Logins file.

-- Endpoint: [Hadr_endpoint]
-- The availability groups and mirroring sessions that use it need the cluster and their partners: they are not made here.
IF NOT EXISTS (SELECT * FROM sys.endpoints WHERE name = N'Hadr_endpoint')
    CREATE ENDPOINT [Hadr_endpoint]
        AUTHORIZATION [CORP\dba]
        STATE = STARTED
        AS TCP (LISTENER_PORT = 5022, LISTENER_IP = ALL)
        FOR DATABASE_MIRRORING (ROLE = ALL, AUTHENTICATION = WINDOWS NEGOTIATE, ENCRYPTION = REQUIRED ALGORITHM AES);
ELSE
    PRINT N'Endpoint [Hadr_endpoint] exists already: it is kept as it is.';
GO
IF EXISTS (SELECT * FROM sys.endpoints WHERE name = N'Hadr_endpoint') AND EXISTS (SELECT * FROM sys.server_principals WHERE name = N'CORP\dba')
    GRANT CONNECT ON ENDPOINT::[Hadr_endpoint] TO [CORP\dba];
GO

=== LinkedServers
-- Linked servers. Run after the Logins file:
-- a login mapping names a local login; a remote login's password cannot be read from a server: fill in each empty @rmtpassword before running its batch.

-- Linked server: [LEGACY'HQ]
IF NOT EXISTS (SELECT * FROM sys.servers WHERE name = N'LEGACY''HQ')
BEGIN
    EXEC master.dbo.sp_addlinkedserver @server = N'LEGACY''HQ',
        @srvproduct = N'SQL Server';
    EXEC master.dbo.sp_droplinkedsrvlogin @rmtsrvname = N'LEGACY''HQ', @locallogin = NULL;
END
ELSE
    PRINT N'Linked server [LEGACY''HQ] exists already: it is kept, its options set again below.';
GO
IF EXISTS (SELECT * FROM sys.servers WHERE name = N'LEGACY''HQ')
BEGIN
    EXEC master.dbo.sp_serveroption @server = N'LEGACY''HQ', @optname = N'collation compatible', @optvalue = N'false';
    EXEC master.dbo.sp_serveroption @server = N'LEGACY''HQ', @optname = N'data access', @optvalue = N'true';
    EXEC master.dbo.sp_serveroption @server = N'LEGACY''HQ', @optname = N'rpc', @optvalue = N'false';
    EXEC master.dbo.sp_serveroption @server = N'LEGACY''HQ', @optname = N'rpc out', @optvalue = N'false';
    EXEC master.dbo.sp_serveroption @server = N'LEGACY''HQ', @optname = N'use remote collation', @optvalue = N'true';
    EXEC master.dbo.sp_serveroption @server = N'LEGACY''HQ', @optname = N'collation name', @optvalue = NULL;
    EXEC master.dbo.sp_serveroption @server = N'LEGACY''HQ', @optname = N'lazy schema validation', @optvalue = N'false';
    EXEC master.dbo.sp_serveroption @server = N'LEGACY''HQ', @optname = N'connect timeout', @optvalue = N'0';
    EXEC master.dbo.sp_serveroption @server = N'LEGACY''HQ', @optname = N'query timeout', @optvalue = N'0';
    EXEC master.dbo.sp_serveroption @server = N'LEGACY''HQ', @optname = N'remote proc transaction promotion', @optvalue = N'true';
END
GO
IF EXISTS (SELECT * FROM sys.servers WHERE name = N'LEGACY''HQ') AND NOT EXISTS (SELECT * FROM sys.linked_logins AS ll JOIN sys.servers AS s ON s.server_id = ll.server_id WHERE s.name = N'LEGACY''HQ' AND ll.local_principal_id = ISNULL(SUSER_ID(N'CORP\dba'), -1))
    EXEC master.dbo.sp_addlinkedsrvlogin @rmtsrvname = N'LEGACY''HQ', @useself = N'True', @locallogin = N'CORP\dba';
GO

-- Linked server: [REPORTS]
IF NOT EXISTS (SELECT * FROM sys.servers WHERE name = N'REPORTS')
BEGIN
    EXEC master.dbo.sp_addlinkedserver @server = N'REPORTS',
        @srvproduct = N'',
        @provider = N'MSOLEDBSQL',
        @datasrc = N'reports01.corp.example,1433',
        @provstr = N'Encrypt=yes;TrustServerCertificate=no',
        @catalog = N'ReportServer';
END
ELSE
    PRINT N'Linked server [REPORTS] exists already: it is kept, its options set again below.';
GO
IF EXISTS (SELECT * FROM sys.servers WHERE name = N'REPORTS')
BEGIN
    EXEC master.dbo.sp_serveroption @server = N'REPORTS', @optname = N'collation compatible', @optvalue = N'false';
    EXEC master.dbo.sp_serveroption @server = N'REPORTS', @optname = N'data access', @optvalue = N'true';
    EXEC master.dbo.sp_serveroption @server = N'REPORTS', @optname = N'rpc', @optvalue = N'false';
    EXEC master.dbo.sp_serveroption @server = N'REPORTS', @optname = N'rpc out', @optvalue = N'true';
    EXEC master.dbo.sp_serveroption @server = N'REPORTS', @optname = N'use remote collation', @optvalue = N'true';
    EXEC master.dbo.sp_serveroption @server = N'REPORTS', @optname = N'collation name', @optvalue = NULL;
    EXEC master.dbo.sp_serveroption @server = N'REPORTS', @optname = N'lazy schema validation', @optvalue = N'false';
    EXEC master.dbo.sp_serveroption @server = N'REPORTS', @optname = N'connect timeout', @optvalue = N'0';
    EXEC master.dbo.sp_serveroption @server = N'REPORTS', @optname = N'query timeout', @optvalue = N'120';
    EXEC master.dbo.sp_serveroption @server = N'REPORTS', @optname = N'remote proc transaction promotion', @optvalue = N'true';
END
GO
IF EXISTS (SELECT * FROM sys.servers WHERE name = N'REPORTS') AND NOT EXISTS (SELECT * FROM sys.linked_logins AS ll JOIN sys.servers AS s ON s.server_id = ll.server_id WHERE s.name = N'REPORTS' AND ll.local_principal_id = 0)
    EXEC master.dbo.sp_addlinkedsrvlogin @rmtsrvname = N'REPORTS', @useself = N'True', @locallogin = NULL;
GO
-- The password of remote login [report_reader] on linked server [REPORTS] cannot be read from the server:
-- write it between the quotes below before running this batch (an empty one makes nothing).
DECLARE @rmtpassword nvarchar(4000) = N'';
IF EXISTS (SELECT * FROM sys.linked_logins AS ll JOIN sys.servers AS s ON s.server_id = ll.server_id WHERE s.name = N'REPORTS' AND ll.local_principal_id = ISNULL(SUSER_ID(N'app_user'), -1))
    PRINT N'The mapping of login [app_user] to linked server [REPORTS] exists already: it is kept as it is.';
ELSE IF ISNULL(@rmtpassword, N'') = N''
    RAISERROR(N'The mapping of login [app_user] to linked server [REPORTS] is not created: the password of remote login [report_reader] on linked server [REPORTS] is empty. Fill in @rmtpassword in this batch and run it again.', 16, 1);
ELSE
BEGIN
    EXEC master.dbo.sp_addlinkedsrvlogin @rmtsrvname = N'REPORTS', @useself = N'False', @locallogin = N'app_user', @rmtuser = N'report_reader', @rmtpassword = @rmtpassword;
END
GO

=== ServerTriggers
-- Server triggers. Run after every other server file and every database's files:
-- a trigger fires for the statements of the files run after it, and its EXECUTE AS names a login.

-- Server trigger: [audit server ddl]
IF EXISTS (SELECT * FROM sys.server_triggers WHERE name = N'audit server ddl')
    DROP TRIGGER [audit server ddl] ON ALL SERVER;
GO
-- A trigger that fails rolls back the statement that fired it: check that what it uses exists first.
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
CREATE TRIGGER [audit server ddl] ON ALL SERVER
FOR DDL_SERVER_LEVEL_EVENTS
AS
    INSERT INTO msdb.dbo.ddl_log (event_data) VALUES (EVENTDATA());
GO

-- Server trigger: [limit_sessions]
IF EXISTS (SELECT * FROM sys.server_triggers WHERE name = N'limit_sessions')
    DROP TRIGGER [limit_sessions] ON ALL SERVER;
GO
-- A logon trigger that fails refuses every login but the dedicated admin connection: check that what it uses exists first.
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
CREATE TRIGGER limit_sessions ON ALL SERVER WITH EXECUTE AS N'CORP\dba'
FOR LOGON
AS
BEGIN
    IF ORIGINAL_LOGIN() = N'app_user' AND (SELECT COUNT(*) FROM sys.dm_exec_sessions
        WHERE is_user_process = 1 AND original_login_name = N'app_user') > 50
        ROLLBACK;
END;
GO
DISABLE TRIGGER [limit_sessions] ON ALL SERVER;
GO
EXEC sys.sp_settriggerorder @triggername = N'limit_sessions', @order = N'First', @stmttype = N'LOGON', @namespace = N'SERVER';
GO

=== Mail
-- Database Mail. Run after the Configuration file (Database Mail XPs) and the Logins file:
-- an account's password cannot be read from a server: fill in each empty @password before running its batch.

-- Mail account: [Fallback relay]
IF NOT EXISTS (SELECT * FROM msdb.dbo.sysmail_account WHERE name = N'Fallback relay')
    EXEC msdb.dbo.sysmail_add_account_sp @account_name = N'Fallback relay',
        @email_address = N'sql-alerts@example.com',
        @mailserver_name = N'relay.corp.example',
        @mailserver_type = N'SMTP',
        @port = 25,
        @use_default_credentials = 0,
        @enable_ssl = 0;
GO

-- Mail account: [Ops SMTP]
-- The password of [sql-alerts] on mail server [smtp.example.com] cannot be read from the server:
-- write it between the quotes below before running this batch (an empty one makes nothing).
DECLARE @password nvarchar(4000) = N'';
IF EXISTS (SELECT * FROM msdb.dbo.sysmail_account WHERE name = N'Ops SMTP')
    PRINT N'Mail account [Ops SMTP] exists already: it is kept as it is.';
ELSE IF ISNULL(@password, N'') = N''
    RAISERROR(N'Mail account [Ops SMTP] is not created: the password of [sql-alerts] on mail server [smtp.example.com] is empty. Fill in @password in this batch and run it again.', 16, 1);
ELSE
BEGIN
    EXEC msdb.dbo.sysmail_add_account_sp @account_name = N'Ops SMTP',
        @email_address = N'sql-alerts@example.com',
        @display_name = N'SQL Server Alerts',
        @replyto_address = N'dba@example.com',
        @description = N'The operations mail relay',
        @mailserver_name = N'smtp.example.com',
        @mailserver_type = N'SMTP',
        @port = 587,
        @username = N'sql-alerts',
        @password = @password,
        @use_default_credentials = 0,
        @enable_ssl = 1;
END
GO

-- Mail profile: [DBA Mail]
IF NOT EXISTS (SELECT * FROM msdb.dbo.sysmail_profile WHERE name = N'DBA Mail')
    EXEC msdb.dbo.sysmail_add_profile_sp @profile_name = N'DBA Mail',
        @description = N'Alerts and jobs';
GO
IF EXISTS (SELECT * FROM msdb.dbo.sysmail_profile WHERE name = N'DBA Mail') AND EXISTS (SELECT * FROM msdb.dbo.sysmail_account WHERE name = N'Ops SMTP') AND NOT EXISTS (SELECT * FROM msdb.dbo.sysmail_profileaccount AS pa JOIN msdb.dbo.sysmail_profile AS p ON p.profile_id = pa.profile_id JOIN msdb.dbo.sysmail_account AS a ON a.account_id = pa.account_id WHERE p.name = N'DBA Mail' AND a.name = N'Ops SMTP')
    EXEC msdb.dbo.sysmail_add_profileaccount_sp @profile_name = N'DBA Mail', @account_name = N'Ops SMTP', @sequence_number = 1;
IF EXISTS (SELECT * FROM msdb.dbo.sysmail_profile WHERE name = N'DBA Mail') AND EXISTS (SELECT * FROM msdb.dbo.sysmail_account WHERE name = N'Fallback relay') AND NOT EXISTS (SELECT * FROM msdb.dbo.sysmail_profileaccount AS pa JOIN msdb.dbo.sysmail_profile AS p ON p.profile_id = pa.profile_id JOIN msdb.dbo.sysmail_account AS a ON a.account_id = pa.account_id WHERE p.name = N'DBA Mail' AND a.name = N'Fallback relay')
    EXEC msdb.dbo.sysmail_add_profileaccount_sp @profile_name = N'DBA Mail', @account_name = N'Fallback relay', @sequence_number = 2;
GO
IF EXISTS (SELECT * FROM msdb.dbo.sysmail_profile WHERE name = N'DBA Mail')
BEGIN
    IF NOT EXISTS (SELECT * FROM msdb.dbo.sysmail_principalprofile AS pp JOIN msdb.dbo.sysmail_profile AS p ON p.profile_id = pp.profile_id WHERE p.name = N'DBA Mail' AND pp.principal_sid = 0x00)
        EXEC msdb.dbo.sysmail_add_principalprofile_sp @profile_name = N'DBA Mail', @principal_name = N'public', @is_default = 1;
    ELSE
        EXEC msdb.dbo.sysmail_update_principalprofile_sp @profile_name = N'DBA Mail', @principal_name = N'public', @is_default = 1;
END
GO

-- The Database Mail parameters, as on the source server.
EXEC msdb.dbo.sysmail_configure_sp @parameter_name = N'AccountRetryAttempts', @parameter_value = N'3';
EXEC msdb.dbo.sysmail_configure_sp @parameter_name = N'MaxFileSize', @parameter_value = N'4000000';
GO

=== ResourceGovernor
-- Resource Governor. Run after the Configuration file:
-- the pools come before the workload groups that use them, the classifier function (in master) before the settings that name it; ALTER RESOURCE GOVERNOR RECONFIGURE at the end applies them.

-- Resource Pool: [Reports]
IF NOT EXISTS (SELECT * FROM sys.resource_governor_resource_pools WHERE name = N'Reports')
    CREATE RESOURCE POOL [Reports] WITH (MIN_CPU_PERCENT = 0, MAX_CPU_PERCENT = 40, CAP_CPU_PERCENT = 50, MIN_MEMORY_PERCENT = 0, MAX_MEMORY_PERCENT = 30, MIN_IOPS_PER_VOLUME = 0, MAX_IOPS_PER_VOLUME = 500);
ELSE
    ALTER RESOURCE POOL [Reports] WITH (MIN_CPU_PERCENT = 0, MAX_CPU_PERCENT = 40, CAP_CPU_PERCENT = 50, MIN_MEMORY_PERCENT = 0, MAX_MEMORY_PERCENT = 30, MIN_IOPS_PER_VOLUME = 0, MAX_IOPS_PER_VOLUME = 500);
GO

-- Workload Group: [default]
ALTER WORKLOAD GROUP [default] WITH (IMPORTANCE = MEDIUM, REQUEST_MAX_MEMORY_GRANT_PERCENT = 25, REQUEST_MAX_CPU_TIME_SEC = 0, REQUEST_MEMORY_GRANT_TIMEOUT_SEC = 0, MAX_DOP = 8, GROUP_MAX_REQUESTS = 0);
GO

-- Workload Group: [Reporting]
IF NOT EXISTS (SELECT * FROM sys.resource_governor_workload_groups WHERE name = N'Reporting')
    CREATE WORKLOAD GROUP [Reporting] WITH (IMPORTANCE = LOW, REQUEST_MAX_MEMORY_GRANT_PERCENT = 25, REQUEST_MAX_CPU_TIME_SEC = 0, REQUEST_MEMORY_GRANT_TIMEOUT_SEC = 0, MAX_DOP = 2, GROUP_MAX_REQUESTS = 0) USING [Reports];
ELSE
    ALTER WORKLOAD GROUP [Reporting] WITH (IMPORTANCE = LOW, REQUEST_MAX_MEMORY_GRANT_PERCENT = 25, REQUEST_MAX_CPU_TIME_SEC = 0, REQUEST_MEMORY_GRANT_TIMEOUT_SEC = 0, MAX_DOP = 2, GROUP_MAX_REQUESTS = 0) USING [Reports];
GO

-- Classifier Function: [dbo].[rg_classifier]
-- It is made in master, where Resource Governor looks for it; one that exists already is kept.
IF EXISTS (SELECT * FROM master.sys.objects AS o JOIN master.sys.schemas AS s ON s.schema_id = o.schema_id WHERE s.name = N'dbo' AND o.name = N'rg_classifier')
    PRINT N'Function [dbo].[rg_classifier] exists already in master: it is kept as it is.';
ELSE
BEGIN
    DECLARE @definition nvarchar(max) = N'CREATE FUNCTION dbo.rg_classifier() RETURNS sysname WITH SCHEMABINDING
AS
BEGIN
    IF SUSER_SNAME() = N''app_user'' RETURN N''Reporting'';
    RETURN N''default'';
END
';
    EXEC master.sys.sp_executesql @definition;
END
GO

-- Settings: [Resource Governor]
IF EXISTS (SELECT * FROM master.sys.objects AS o JOIN master.sys.schemas AS s ON s.schema_id = o.schema_id WHERE s.name = N'dbo' AND o.name = N'rg_classifier')
    ALTER RESOURCE GOVERNOR WITH (CLASSIFIER_FUNCTION = [dbo].[rg_classifier]);
ELSE
    RAISERROR(N'Resource Governor gets no classifier function: [dbo].[rg_classifier] is not in master (its batch above made nothing).', 16, 1);
GO
-- Applies everything above and enables Resource Governor, as it is on the source server.
ALTER RESOURCE GOVERNOR RECONFIGURE;
GO

=== Audits
-- Server audits and their specifications. Run after the Configuration file:
-- each specification follows the audits it feeds.

-- Server Audit: [Login audit]
-- The folder must exist on the new server and its service account may write to it.
IF NOT EXISTS (SELECT * FROM sys.server_audits WHERE name = N'Login audit')
    CREATE SERVER AUDIT [Login audit]
        TO FILE (FILEPATH = N'D:\Audit\', MAXSIZE = 256 MB, MAX_ROLLOVER_FILES = 10, RESERVE_DISK_SPACE = OFF)
        WITH (QUEUE_DELAY = 1000, ON_FAILURE = CONTINUE, AUDIT_GUID = '8b4c7a0e-2f4e-4c55-9a1d-3c2b1a0f9e8d')
        WHERE ([server_principal_name]<>'NT AUTHORITY\SYSTEM');
ELSE
    PRINT N'Server audit [Login audit] exists already: it is kept as it is.';
GO
IF EXISTS (SELECT * FROM sys.server_audits WHERE name = N'Login audit' AND is_state_enabled = 0)
    ALTER SERVER AUDIT [Login audit] WITH (STATE = ON);
GO

-- Server Audit: [Schema changes]
IF NOT EXISTS (SELECT * FROM sys.server_audits WHERE name = N'Schema changes')
    CREATE SERVER AUDIT [Schema changes]
        TO APPLICATION_LOG
        WITH (QUEUE_DELAY = 0, ON_FAILURE = FAIL_OPERATION, AUDIT_GUID = '3f2a9c1d-7e6b-4d8a-b5c4-0a1b2c3d4e5f');
ELSE
    PRINT N'Server audit [Schema changes] exists already: it is kept as it is.';
GO

-- Server Audit Specification: [Logins]
IF EXISTS (SELECT * FROM sys.server_audit_specifications WHERE name = N'Logins')
    PRINT N'Server audit specification [Logins] exists already: it is kept as it is.';
ELSE IF NOT EXISTS (SELECT * FROM sys.server_audits WHERE name = N'Login audit')
    RAISERROR(N'Server audit specification [Logins] is not created: its audit [Login audit] does not exist.', 16, 1);
ELSE
    CREATE SERVER AUDIT SPECIFICATION [Logins]
        FOR SERVER AUDIT [Login audit]
        ADD (FAILED_LOGIN_GROUP),
        ADD (LOGOUT_GROUP),
        ADD (SUCCESSFUL_LOGIN_GROUP)
        WITH (STATE = ON);
GO

=== EventSessions
-- Extended Events sessions. Run after the Configuration file:
-- the folders of their file targets must exist on the new server; the server's own sessions (system_health, AlwaysOn_health, telemetry_xevents) are left as they are.

-- Event Session: [Long queries]
IF NOT EXISTS (SELECT * FROM sys.server_event_sessions WHERE name = N'Long queries')
    CREATE EVENT SESSION [Long queries] ON SERVER
        ADD EVENT sqlserver.rpc_completed (
            ACTION (sqlserver.client_app_name, sqlserver.sql_text)
            WHERE ([duration]>(1000000))),
        ADD EVENT sqlserver.sql_batch_completed (
            SET collect_batch_text = (1)
            WHERE ([duration]>(1000000))),
        ADD TARGET package0.event_file (SET filename = N'D:\XE\Long queries.xel', max_file_size = (100))
        WITH (MAX_MEMORY = 4096 KB, EVENT_RETENTION_MODE = ALLOW_SINGLE_EVENT_LOSS, MAX_DISPATCH_LATENCY = 30 SECONDS, MAX_EVENT_SIZE = 0 KB, MEMORY_PARTITION_MODE = NONE, TRACK_CAUSALITY = OFF, STARTUP_STATE = ON);
ELSE
    PRINT N'Event session [Long queries] exists already: it is kept as it is.';
GO
-- It runs from the server's start: it is started now.
IF EXISTS (SELECT * FROM sys.server_event_sessions WHERE name = N'Long queries')
    AND NOT EXISTS (SELECT * FROM sys.dm_xe_sessions WHERE name = N'Long queries')
    ALTER EVENT SESSION [Long queries] ON SERVER STATE = START;
GO

