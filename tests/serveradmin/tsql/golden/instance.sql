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

