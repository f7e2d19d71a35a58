=== Database
-- Database [pubs]
-- The database is not dropped by this script, so that running it against a server that
-- still holds the database loses nothing. To re-create it from nothing, drop it first:
--   ALTER DATABASE [pubs] SET SINGLE_USER WITH ROLLBACK IMMEDIATE; DROP DATABASE [pubs];
IF EXISTS (SELECT 1 FROM sys.configurations WHERE name = N'contained database authentication' AND value_in_use = 0)
    RAISERROR(N'Database [pubs] is contained: turn on the server option ''contained database authentication'' (sp_configure) first.', 16, 1);
GO
-- The files are placed and sized as on the source: edit FILENAME and SIZE for another server
-- (the primary file must be at least as large as that server's model database).
IF DB_ID(N'pubs') IS NULL
CREATE DATABASE [pubs] CONTAINMENT = PARTIAL
ON PRIMARY
    (NAME = N'pubs', FILENAME = N'C:\Program Files\Microsoft SQL Server\MSSQL16.MSSQLSERVER\MSSQL\DATA\pubs.mdf', SIZE = 8MB, MAXSIZE = UNLIMITED, FILEGROWTH = 64MB)
LOG ON
    (NAME = N'pubs_log', FILENAME = N'C:\Program Files\Microsoft SQL Server\MSSQL16.MSSQLSERVER\MSSQL\DATA\pubs_log.ldf', SIZE = 2MB, MAXSIZE = 2048GB, FILEGROWTH = 10%)
COLLATE SQL_Latin1_General_CP1_CI_AS;
GO
ALTER DATABASE [pubs] SET COMPATIBILITY_LEVEL = 100;
ALTER DATABASE [pubs] SET ANSI_NULL_DEFAULT OFF;
ALTER DATABASE [pubs] SET ANSI_NULLS OFF;
ALTER DATABASE [pubs] SET ANSI_PADDING OFF;
ALTER DATABASE [pubs] SET ANSI_WARNINGS OFF;
ALTER DATABASE [pubs] SET ARITHABORT OFF;
ALTER DATABASE [pubs] SET AUTO_CLOSE OFF;
ALTER DATABASE [pubs] SET AUTO_SHRINK OFF;
ALTER DATABASE [pubs] SET AUTO_CREATE_STATISTICS ON;
ALTER DATABASE [pubs] SET AUTO_UPDATE_STATISTICS ON;
ALTER DATABASE [pubs] SET AUTO_UPDATE_STATISTICS_ASYNC OFF;
ALTER DATABASE [pubs] SET CURSOR_CLOSE_ON_COMMIT OFF;
ALTER DATABASE [pubs] SET CURSOR_DEFAULT GLOBAL;
ALTER DATABASE [pubs] SET CONCAT_NULL_YIELDS_NULL OFF;
ALTER DATABASE [pubs] SET NUMERIC_ROUNDABORT OFF;
ALTER DATABASE [pubs] SET QUOTED_IDENTIFIER OFF;
ALTER DATABASE [pubs] SET RECURSIVE_TRIGGERS OFF;
ALTER DATABASE [pubs] SET DATE_CORRELATION_OPTIMIZATION OFF;
ALTER DATABASE [pubs] SET PARAMETERIZATION SIMPLE;
IF EXISTS (SELECT 1 FROM sys.databases WHERE name = N'pubs' AND snapshot_isolation_state NOT IN (0, 2))
    ALTER DATABASE [pubs] SET ALLOW_SNAPSHOT_ISOLATION OFF;
ALTER DATABASE [pubs] SET TRUSTWORTHY OFF;
ALTER DATABASE [pubs] SET DB_CHAINING OFF;
ALTER DATABASE [pubs] SET RECOVERY FULL;
ALTER DATABASE [pubs] SET PAGE_VERIFY CHECKSUM;
ALTER DATABASE [pubs] SET TARGET_RECOVERY_TIME = 60 SECONDS;
ALTER DATABASE [pubs] SET DELAYED_DURABILITY = DISABLED;
IF EXISTS (SELECT 1 FROM sys.databases WHERE name = N'pubs' AND containment = 0)
    ALTER DATABASE [pubs] SET CONTAINMENT = PARTIAL;
GO
ALTER AUTHORIZATION ON DATABASE::[pubs] TO [sa];
GO
USE [pubs];
GO
IF DB_NAME() <> N'pubs'
BEGIN
    RAISERROR(N'Database [pubs] is not there: the rest of this script is not run.', 16, 1);
    SET NOEXEC ON;
END
GO
IF SCHEMA_ID(N'reports') IS NULL
    EXEC (N'CREATE SCHEMA ' + N'[reports]' + N' AUTHORIZATION ' + N'[dbo]');
IF SCHEMA_ID(N'sales ops') IS NULL
    EXEC (N'CREATE SCHEMA ' + N'[sales ops]' + N' AUTHORIZATION ' + N'[dbo]');
IF NOT EXISTS (SELECT 1 FROM sys.fn_listextendedproperty(N'MS_Description', NULL, NULL, NULL, NULL, NULL, NULL))
    EXEC sys.sp_addextendedproperty @name = N'MS_Description', @value = N'The publishing sample database.';
IF NOT EXISTS (SELECT 1 FROM sys.fn_listextendedproperty(N'MS_Description', N'SCHEMA', N'reports', NULL, NULL, NULL, NULL))
    EXEC sys.sp_addextendedproperty @name = N'MS_Description', @value = N'Reports for the editors.', @level0type = N'SCHEMA', @level0name = N'reports';
GO
IF NOT EXISTS (SELECT 1 FROM sys.fn_listextendedproperty(N'MS_Description', N'FILEGROUP', N'PRIMARY', NULL, NULL, NULL, NULL))
    EXEC sys.sp_addextendedproperty @name = N'MS_Description', @value = N'The primary filegroup.', @level0type = N'FILEGROUP', @level0name = N'PRIMARY';
IF NOT EXISTS (SELECT 1 FROM sys.fn_listextendedproperty(N'MS_Description', N'FILEGROUP', N'PRIMARY', N'LOGICAL FILE NAME', N'pubs', NULL, NULL))
    EXEC sys.sp_addextendedproperty @name = N'MS_Description', @value = N'The data file.', @level0type = N'FILEGROUP', @level0name = N'PRIMARY', @level1type = N'LOGICAL FILE NAME', @level1name = N'pubs';
-- Extended property N'MS_Description' of file N'pubs_log' is NOT scripted (a log file belongs to no filegroup, which the property names): value N'The log file.'
GO
-- Extended property N'MS_Description' of assembly 65536 is NOT scripted (this program does not script what it belongs to): value N'An assembly this program does not script.'
GO
REVOKE CONNECT FROM [guest];
GO
IF EXISTS (SELECT * FROM sys.server_principals WHERE name = N'app_user')
    ALTER LOGIN [app_user] WITH DEFAULT_DATABASE = [pubs];
GO
SET NOEXEC OFF;
GO

USE [pubs];
GO
IF DB_NAME() <> N'pubs'
BEGIN
    RAISERROR(N'Database [pubs] is not there: the rest of this script is not run.', 16, 1);
    SET NOEXEC ON;
END
GO
-- Full-text catalog [PubsCatalog]
IF EXISTS (SELECT 1 FROM sys.fulltext_catalogs WHERE name = N'PubsCatalog')
    AND NOT EXISTS (SELECT 1 FROM sys.fulltext_indexes AS i JOIN sys.fulltext_catalogs AS c
        ON c.fulltext_catalog_id = i.fulltext_catalog_id WHERE c.name = N'PubsCatalog')
    DROP FULLTEXT CATALOG [PubsCatalog];
IF NOT EXISTS (SELECT 1 FROM sys.fulltext_catalogs WHERE name = N'PubsCatalog')
    CREATE FULLTEXT CATALOG [PubsCatalog] WITH ACCENT_SENSITIVITY = ON AS DEFAULT AUTHORIZATION [dbo];
GO
SET NOEXEC OFF;

GO
=== Tables
USE [pubs];
GO
IF DB_NAME() <> N'pubs'
BEGIN
    RAISERROR(N'Database [pubs] is not there: the rest of this script is not run.', 16, 1);
    SET NOEXEC ON;
END
GO
-- The Tables file of [pubs]. The files of a database run in this order, after the server's Logins file:
-- Database, Users, DBRoles, Rules, Defaults, UDTs, Tables, Views, Procs.
-- Table [dbo].[authors]
-- An existing [dbo].[authors] is dropped with its rows and made again empty; the views and procedures files make again what is bound to it.
IF OBJECT_ID(N'[dbo].[authors]', N'U') IS NOT NULL
BEGIN
    -- Foreign keys of other tables that reference this one would block the drop.
    DECLARE @drop_references nvarchar(max);
    SET @drop_references = N'';
    SELECT @drop_references = @drop_references + N'ALTER TABLE ' + QUOTENAME(SCHEMA_NAME(fk.schema_id))
        + N'.' + QUOTENAME(OBJECT_NAME(fk.parent_object_id)) + N' DROP CONSTRAINT ' + QUOTENAME(fk.name) + N';'
    FROM sys.foreign_keys AS fk
    WHERE fk.referenced_object_id = OBJECT_ID(N'[dbo].[authors]') AND fk.parent_object_id <> fk.referenced_object_id;
    EXEC (@drop_references);
    DROP TABLE [dbo].[authors];
END
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
SET ANSI_PADDING ON
GO
CREATE TABLE [dbo].[authors] (
    [au_id] [dbo].[id_code] NOT NULL CONSTRAINT [CK__authors__au_id] CHECK ([au_id] like '[0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9][0-9][0-9]'),
    [au_lname] varchar(40) NOT NULL,
    [au_fname] varchar(20) NOT NULL,
    [phone] [dbo].[phone_number] NOT NULL,
    [address] varchar(40) NULL,
    [city] varchar(20) NULL,
    [state] char(2) NULL,
    [zip] char(5) NULL CONSTRAINT [CK__authors__zip] CHECK ([zip] like '[0-9][0-9][0-9][0-9][0-9]'),
    [contract] bit NOT NULL,
    CONSTRAINT [UPKCL_auidind] PRIMARY KEY CLUSTERED ([au_id] ASC) WITH (PAD_INDEX = OFF, STATISTICS_NORECOMPUTE = OFF, IGNORE_DUP_KEY = OFF, ALLOW_ROW_LOCKS = ON, ALLOW_PAGE_LOCKS = ON) ON [PRIMARY]
) ON [PRIMARY];
GO
CREATE NONCLUSTERED INDEX [aunmind] ON [dbo].[authors] ([au_lname] ASC, [au_fname] ASC) WITH (PAD_INDEX = OFF, STATISTICS_NORECOMPUTE = OFF, ALLOW_ROW_LOCKS = ON, ALLOW_PAGE_LOCKS = ON) ON [PRIMARY];
GO
IF NOT EXISTS (SELECT 1 FROM sys.fn_listextendedproperty(N'MS_Description', N'SCHEMA', N'dbo', N'TABLE', N'authors', NULL, NULL))
    EXEC sys.sp_addextendedproperty @name = N'MS_Description', @value = N'The authors of the titles.', @level0type = N'SCHEMA', @level0name = N'dbo', @level1type = N'TABLE', @level1name = N'authors';
IF NOT EXISTS (SELECT 1 FROM sys.fn_listextendedproperty(N'MS_Description', N'SCHEMA', N'dbo', N'TABLE', N'authors', N'COLUMN', N'au_lname'))
    EXEC sys.sp_addextendedproperty @name = N'MS_Description', @value = N'The author''s last name.', @level0type = N'SCHEMA', @level0name = N'dbo', @level1type = N'TABLE', @level1name = N'authors', @level2type = N'COLUMN', @level2name = N'au_lname';
IF NOT EXISTS (SELECT 1 FROM sys.fn_listextendedproperty(N'MS_Description', N'SCHEMA', N'dbo', N'TABLE', N'authors', N'INDEX', N'aunmind'))
    EXEC sys.sp_addextendedproperty @name = N'MS_Description', @value = N'Authors by name.', @level0type = N'SCHEMA', @level0name = N'dbo', @level1type = N'TABLE', @level1name = N'authors', @level2type = N'INDEX', @level2name = N'aunmind';
IF NOT EXISTS (SELECT 1 FROM sys.fn_listextendedproperty(N'MS_Description', N'SCHEMA', N'dbo', N'TABLE', N'authors', N'CONSTRAINT', N'UPKCL_auidind'))
    EXEC sys.sp_addextendedproperty @name = N'MS_Description', @value = N'The key of the authors.', @level0type = N'SCHEMA', @level0name = N'dbo', @level1type = N'TABLE', @level1name = N'authors', @level2type = N'CONSTRAINT', @level2name = N'UPKCL_auidind';
GO
EXEC sp_unbindrule N'[dbo].[authors].[au_id]';
EXEC sp_bindrule N'[dbo].[zip_rule]', N'[dbo].[authors].[zip]';
GO
GRANT SELECT ON OBJECT::[dbo].[authors] TO [SalesReaders];
GRANT SELECT ON OBJECT::[dbo].[authors] ([au_lname]) TO [audit_writer];
GO
SET NOEXEC OFF;
GO

USE [pubs];
GO
IF DB_NAME() <> N'pubs'
BEGIN
    RAISERROR(N'Database [pubs] is not there: the rest of this script is not run.', 16, 1);
    SET NOEXEC ON;
END
GO
-- Table [dbo].[publishers]
-- An existing [dbo].[publishers] is dropped with its rows and made again empty; the views and procedures files make again what is bound to it.
IF OBJECT_ID(N'[dbo].[publishers]', N'U') IS NOT NULL
BEGIN
    -- Foreign keys of other tables that reference this one would block the drop.
    DECLARE @drop_references nvarchar(max);
    SET @drop_references = N'';
    SELECT @drop_references = @drop_references + N'ALTER TABLE ' + QUOTENAME(SCHEMA_NAME(fk.schema_id))
        + N'.' + QUOTENAME(OBJECT_NAME(fk.parent_object_id)) + N' DROP CONSTRAINT ' + QUOTENAME(fk.name) + N';'
    FROM sys.foreign_keys AS fk
    WHERE fk.referenced_object_id = OBJECT_ID(N'[dbo].[publishers]') AND fk.parent_object_id <> fk.referenced_object_id;
    EXEC (@drop_references);
    DROP TABLE [dbo].[publishers];
END
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
SET ANSI_PADDING ON
GO
CREATE TABLE [dbo].[publishers] (
    [pub_id] char(4) NOT NULL CONSTRAINT [CK__publisher__pub_id] CHECK ([pub_id]='1756' OR [pub_id]='1622' OR [pub_id]='0877' OR [pub_id]='0736' OR [pub_id]='1389' OR [pub_id] like '99[0-9][0-9]'),
    [pub_name] varchar(40) NULL,
    [city] varchar(20) NULL,
    [state] char(2) NULL,
    [country] varchar(30) NULL CONSTRAINT [DF__publisher__country] DEFAULT ('USA'),
    [flagship_title_id] [dbo].[id_code] NULL,
    CONSTRAINT [UPKCL_pubind] PRIMARY KEY CLUSTERED ([pub_id] ASC) WITH (PAD_INDEX = OFF, STATISTICS_NORECOMPUTE = OFF, IGNORE_DUP_KEY = OFF, ALLOW_ROW_LOCKS = ON, ALLOW_PAGE_LOCKS = ON) ON [PRIMARY]
) ON [PRIMARY];
GO
EXEC sp_unbindrule N'[dbo].[publishers].[flagship_title_id]';
GO
SET NOEXEC OFF;
GO

USE [pubs];
GO
IF DB_NAME() <> N'pubs'
BEGIN
    RAISERROR(N'Database [pubs] is not there: the rest of this script is not run.', 16, 1);
    SET NOEXEC ON;
END
GO
-- Table [dbo].[titles]
-- An existing [dbo].[titles] is dropped with its rows and made again empty; the views and procedures files make again what is bound to it.
IF OBJECT_ID(N'[dbo].[titles]', N'U') IS NOT NULL
BEGIN
    -- Foreign keys of other tables that reference this one would block the drop.
    DECLARE @drop_references nvarchar(max);
    SET @drop_references = N'';
    SELECT @drop_references = @drop_references + N'ALTER TABLE ' + QUOTENAME(SCHEMA_NAME(fk.schema_id))
        + N'.' + QUOTENAME(OBJECT_NAME(fk.parent_object_id)) + N' DROP CONSTRAINT ' + QUOTENAME(fk.name) + N';'
    FROM sys.foreign_keys AS fk
    WHERE fk.referenced_object_id = OBJECT_ID(N'[dbo].[titles]') AND fk.parent_object_id <> fk.referenced_object_id;
    EXEC (@drop_references);
    DROP TABLE [dbo].[titles];
END
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
SET ANSI_WARNINGS ON
SET ARITHABORT ON
SET CONCAT_NULL_YIELDS_NULL ON
SET NUMERIC_ROUNDABORT OFF
GO
SET ANSI_PADDING ON
GO
CREATE TABLE [dbo].[titles] (
    [title_id] [dbo].[id_code] NOT NULL,
    [title] varchar(80) NOT NULL,
    [type] char(12) NOT NULL CONSTRAINT [DF__titles__type] DEFAULT ('UNDECIDED'),
    [pub_id] char(4) NULL,
    [price] money NULL,
    [advance] money NULL,
    [royalty] int NULL,
    [ytd_sales] int NULL,
    [notes] varchar(200) NULL,
    [pubdate] datetime NOT NULL CONSTRAINT [DF__titles__pubdate] DEFAULT (getdate()),
    [price_with_tax] AS ([price]*(1.1)) PERSISTED,
    CONSTRAINT [UPKCL_titleidind] PRIMARY KEY CLUSTERED ([title_id] ASC) WITH (PAD_INDEX = OFF, STATISTICS_NORECOMPUTE = OFF, IGNORE_DUP_KEY = OFF, ALLOW_ROW_LOCKS = ON, ALLOW_PAGE_LOCKS = ON) ON [PRIMARY]
) ON [PRIMARY];
GO
CREATE NONCLUSTERED INDEX [titleind] ON [dbo].[titles] ([title] ASC) INCLUDE ([type], [price]) WITH (PAD_INDEX = OFF, STATISTICS_NORECOMPUTE = OFF, ALLOW_ROW_LOCKS = ON, ALLOW_PAGE_LOCKS = ON) ON [PRIMARY];
CREATE NONCLUSTERED INDEX [IX_titles_priced] ON [dbo].[titles] ([price] DESC) WHERE ([price] IS NOT NULL) WITH (PAD_INDEX = OFF, STATISTICS_NORECOMPUTE = OFF, ALLOW_ROW_LOCKS = ON, ALLOW_PAGE_LOCKS = ON) ON [PRIMARY];
GO
ALTER TABLE [dbo].[titles] WITH CHECK ADD CONSTRAINT [FK__titles__pub_id] FOREIGN KEY ([pub_id]) REFERENCES [dbo].[publishers] ([pub_id]);
ALTER TABLE [dbo].[publishers] WITH CHECK ADD CONSTRAINT [FK_publishers_flagship] FOREIGN KEY ([flagship_title_id]) REFERENCES [dbo].[titles] ([title_id]);
GO
-- Trigger [dbo].[titles_audit]
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
CREATE TRIGGER [dbo].[titles_audit] ON [dbo].[titles] AFTER UPDATE, DELETE AS
BEGIN
  SET NOCOUNT ON
END
GO
DISABLE TRIGGER [dbo].[titles_audit] ON [dbo].[titles];
GO
EXEC sp_unbindrule N'[dbo].[titles].[title_id]';
EXEC sp_bindefault N'[dbo].[default_zero]', N'[dbo].[titles].[advance]';
GO
CREATE FULLTEXT INDEX ON [dbo].[titles] ([title] LANGUAGE 1033, [notes] LANGUAGE 1033) KEY INDEX [UPKCL_titleidind] ON ([PubsCatalog], FILEGROUP [PRIMARY]) WITH (CHANGE_TRACKING = AUTO, STOPLIST = SYSTEM);
GO
GRANT SELECT ON OBJECT::[dbo].[titles] TO [SalesReaders];
DENY DELETE ON OBJECT::[dbo].[titles] TO [report reader];
GO
SET NOEXEC OFF;
GO

USE [pubs];
GO
IF DB_NAME() <> N'pubs'
BEGIN
    RAISERROR(N'Database [pubs] is not there: the rest of this script is not run.', 16, 1);
    SET NOEXEC ON;
END
GO
-- Table [dbo].[employee]
-- An existing [dbo].[employee] is dropped with its rows and made again empty; the views and procedures files make again what is bound to it.
IF OBJECT_ID(N'[dbo].[employee]', N'U') IS NOT NULL
BEGIN
    -- Foreign keys of other tables that reference this one would block the drop.
    DECLARE @drop_references nvarchar(max);
    SET @drop_references = N'';
    SELECT @drop_references = @drop_references + N'ALTER TABLE ' + QUOTENAME(SCHEMA_NAME(fk.schema_id))
        + N'.' + QUOTENAME(OBJECT_NAME(fk.parent_object_id)) + N' DROP CONSTRAINT ' + QUOTENAME(fk.name) + N';'
    FROM sys.foreign_keys AS fk
    WHERE fk.referenced_object_id = OBJECT_ID(N'[dbo].[employee]') AND fk.parent_object_id <> fk.referenced_object_id;
    EXEC (@drop_references);
    DROP TABLE [dbo].[employee];
END
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
SET ANSI_PADDING ON
GO
CREATE TABLE [dbo].[employee] (
    [emp_id] int IDENTITY(1,1) NOT NULL,
    [fname] varchar(20) NOT NULL,
    [lname] varchar(30) NOT NULL,
    [pub_id] char(4) NOT NULL,
    [manager_id] int NULL,
    [hire_date] datetime NOT NULL CONSTRAINT [DF__employee__hire_date] DEFAULT (getdate()),
    CONSTRAINT [PK_emp_id] PRIMARY KEY CLUSTERED ([emp_id] ASC) WITH (PAD_INDEX = OFF, STATISTICS_NORECOMPUTE = OFF, IGNORE_DUP_KEY = OFF, ALLOW_ROW_LOCKS = ON, ALLOW_PAGE_LOCKS = ON) ON [PRIMARY],
    CONSTRAINT [UQ_employee_name] UNIQUE NONCLUSTERED ([lname] ASC, [fname] ASC) WITH (PAD_INDEX = OFF, STATISTICS_NORECOMPUTE = OFF, IGNORE_DUP_KEY = OFF, ALLOW_ROW_LOCKS = ON, ALLOW_PAGE_LOCKS = ON) ON [PRIMARY]
) ON [PRIMARY];
GO
CREATE NONCLUSTERED INDEX [IX_employee_hired] ON [dbo].[employee] ([hire_date] DESC, [emp_id] ASC) WITH (PAD_INDEX = OFF, STATISTICS_NORECOMPUTE = OFF, ALLOW_ROW_LOCKS = ON, ALLOW_PAGE_LOCKS = ON) ON [PRIMARY];
GO
ALTER TABLE [dbo].[employee] WITH CHECK ADD CONSTRAINT [FK_employee_manager] FOREIGN KEY ([manager_id]) REFERENCES [dbo].[employee] ([emp_id]);
ALTER TABLE [dbo].[employee] WITH CHECK ADD CONSTRAINT [FK_employee_pub] FOREIGN KEY ([pub_id]) REFERENCES [dbo].[publishers] ([pub_id]) ON UPDATE CASCADE;
GO
-- Trigger [dbo].[employee_insupd]
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
CREATE TRIGGER [dbo].[employee_insupd] ON [dbo].[employee] FOR INSERT, UPDATE AS
IF EXISTS (SELECT * FROM inserted WHERE manager_id = emp_id)
  RAISERROR ('An employee cannot manage himself.', 16, 1)
GO
SET NOEXEC OFF;
GO

USE [pubs];
GO
IF DB_NAME() <> N'pubs'
BEGIN
    RAISERROR(N'Database [pubs] is not there: the rest of this script is not run.', 16, 1);
    SET NOEXEC ON;
END
GO
-- Table [dbo].[pub_info]
-- An existing [dbo].[pub_info] is dropped with its rows and made again empty; the views and procedures files make again what is bound to it.
IF OBJECT_ID(N'[dbo].[pub_info]', N'U') IS NOT NULL
BEGIN
    -- Foreign keys of other tables that reference this one would block the drop.
    DECLARE @drop_references nvarchar(max);
    SET @drop_references = N'';
    SELECT @drop_references = @drop_references + N'ALTER TABLE ' + QUOTENAME(SCHEMA_NAME(fk.schema_id))
        + N'.' + QUOTENAME(OBJECT_NAME(fk.parent_object_id)) + N' DROP CONSTRAINT ' + QUOTENAME(fk.name) + N';'
    FROM sys.foreign_keys AS fk
    WHERE fk.referenced_object_id = OBJECT_ID(N'[dbo].[pub_info]') AND fk.parent_object_id <> fk.referenced_object_id;
    EXEC (@drop_references);
    DROP TABLE [dbo].[pub_info];
END
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
SET ANSI_PADDING ON
GO
CREATE TABLE [dbo].[pub_info] (
    [pub_id] char(4) NOT NULL,
    [logo] image NULL,
    [pr_info] text NULL,
    CONSTRAINT [UPKCL_pubinfo] PRIMARY KEY CLUSTERED ([pub_id] ASC) WITH (PAD_INDEX = OFF, STATISTICS_NORECOMPUTE = OFF, IGNORE_DUP_KEY = OFF, ALLOW_ROW_LOCKS = ON, ALLOW_PAGE_LOCKS = ON) ON [PRIMARY]
) ON [PRIMARY];
GO
ALTER TABLE [dbo].[pub_info] WITH CHECK ADD CONSTRAINT [FK__pub_info__pub_id] FOREIGN KEY ([pub_id]) REFERENCES [dbo].[publishers] ([pub_id]);
GO
SET NOEXEC OFF;
GO

USE [pubs];
GO
IF DB_NAME() <> N'pubs'
BEGIN
    RAISERROR(N'Database [pubs] is not there: the rest of this script is not run.', 16, 1);
    SET NOEXEC ON;
END
GO
-- Table [dbo].[titleauthor]
-- An existing [dbo].[titleauthor] is dropped with its rows and made again empty; the views and procedures files make again what is bound to it.
IF OBJECT_ID(N'[dbo].[titleauthor]', N'U') IS NOT NULL
BEGIN
    -- Foreign keys of other tables that reference this one would block the drop.
    DECLARE @drop_references nvarchar(max);
    SET @drop_references = N'';
    SELECT @drop_references = @drop_references + N'ALTER TABLE ' + QUOTENAME(SCHEMA_NAME(fk.schema_id))
        + N'.' + QUOTENAME(OBJECT_NAME(fk.parent_object_id)) + N' DROP CONSTRAINT ' + QUOTENAME(fk.name) + N';'
    FROM sys.foreign_keys AS fk
    WHERE fk.referenced_object_id = OBJECT_ID(N'[dbo].[titleauthor]') AND fk.parent_object_id <> fk.referenced_object_id;
    EXEC (@drop_references);
    DROP TABLE [dbo].[titleauthor];
END
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
SET ANSI_PADDING ON
GO
CREATE TABLE [dbo].[titleauthor] (
    [au_id] [dbo].[id_code] NOT NULL,
    [title_id] [dbo].[id_code] NOT NULL,
    [au_ord] tinyint NULL,
    [royaltyper] int NULL,
    CONSTRAINT [UPKCL_taind] PRIMARY KEY CLUSTERED ([au_id] ASC, [title_id] ASC) WITH (PAD_INDEX = OFF, STATISTICS_NORECOMPUTE = OFF, IGNORE_DUP_KEY = OFF, ALLOW_ROW_LOCKS = ON, ALLOW_PAGE_LOCKS = ON) ON [PRIMARY]
) ON [PRIMARY];
GO
CREATE NONCLUSTERED INDEX [titleidind] ON [dbo].[titleauthor] ([title_id] ASC) WITH (PAD_INDEX = OFF, STATISTICS_NORECOMPUTE = OFF, ALLOW_ROW_LOCKS = ON, ALLOW_PAGE_LOCKS = ON) ON [PRIMARY];
GO
ALTER TABLE [dbo].[titleauthor] WITH CHECK ADD CONSTRAINT [FK__titleauth__au_id] FOREIGN KEY ([au_id]) REFERENCES [dbo].[authors] ([au_id]) ON DELETE CASCADE;
ALTER TABLE [dbo].[titleauthor] WITH CHECK ADD CONSTRAINT [FK__titleauth__title] FOREIGN KEY ([title_id]) REFERENCES [dbo].[titles] ([title_id]) ON DELETE CASCADE ON UPDATE CASCADE;
GO
EXEC sp_unbindrule N'[dbo].[titleauthor].[au_id]';
EXEC sp_unbindrule N'[dbo].[titleauthor].[title_id]';
GO
SET NOEXEC OFF;
GO

USE [pubs];
GO
IF DB_NAME() <> N'pubs'
BEGIN
    RAISERROR(N'Database [pubs] is not there: the rest of this script is not run.', 16, 1);
    SET NOEXEC ON;
END
GO
-- Table [sales ops].[order details]
-- An existing [sales ops].[order details] is dropped with its rows and made again empty; the views and procedures files make again what is bound to it.
IF OBJECT_ID(N'[sales ops].[order details]', N'U') IS NOT NULL
BEGIN
    -- Foreign keys of other tables that reference this one would block the drop.
    DECLARE @drop_references nvarchar(max);
    SET @drop_references = N'';
    SELECT @drop_references = @drop_references + N'ALTER TABLE ' + QUOTENAME(SCHEMA_NAME(fk.schema_id))
        + N'.' + QUOTENAME(OBJECT_NAME(fk.parent_object_id)) + N' DROP CONSTRAINT ' + QUOTENAME(fk.name) + N';'
    FROM sys.foreign_keys AS fk
    WHERE fk.referenced_object_id = OBJECT_ID(N'[sales ops].[order details]') AND fk.parent_object_id <> fk.referenced_object_id;
    EXEC (@drop_references);
    DECLARE @drop_view nvarchar(max), @last_view nvarchar(max);
    WHILE 1 = 1
    BEGIN
        SET @drop_view = NULL;
        WITH bound AS (
            SELECT d.referencing_id AS id, 1 AS depth FROM sys.sql_expression_dependencies AS d
            WHERE d.referenced_id = OBJECT_ID(N'[sales ops].[order details]') AND d.is_schema_bound_reference = 1
            UNION ALL
            SELECT d.referencing_id, b.depth + 1 FROM sys.sql_expression_dependencies AS d
            JOIN bound AS b ON d.referenced_id = b.id
            WHERE d.is_schema_bound_reference = 1 AND d.referencing_id <> b.id AND b.depth < 32)
        SELECT TOP (1) @drop_view = N'DROP '
            + CASE o.type WHEN N'V' THEN N'VIEW ' WHEN N'P' THEN N'PROCEDURE ' ELSE N'FUNCTION ' END
            + QUOTENAME(SCHEMA_NAME(o.schema_id)) + N'.' + QUOTENAME(o.name)
        FROM sys.objects AS o
        WHERE o.type IN (N'V', N'FN', N'IF', N'TF', N'P') AND o.object_id IN (SELECT id FROM bound)
            AND OBJECTPROPERTY(o.object_id, N'IsEncrypted') = 0
            AND NOT EXISTS (SELECT 1 FROM sys.sql_expression_dependencies AS u
                WHERE u.referenced_id = o.object_id AND u.is_schema_bound_reference = 1
                    AND u.referencing_id <> o.object_id)
        ORDER BY o.object_id;
        IF @drop_view IS NULL OR @drop_view = @last_view BREAK;  -- none left, or it could not go
        SET @last_view = @drop_view;
        EXEC (@drop_view);
    END
    DROP TABLE [sales ops].[order details];
END
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
SET ANSI_PADDING ON
GO
CREATE TABLE [sales ops].[order details] (
    [ord_num] varchar(20) NOT NULL,
    [title_id] [dbo].[id_code] NULL,
    [qty] smallint NOT NULL,
    [note] nvarchar(max) NULL,
    CONSTRAINT [CK_order_details_qty] CHECK ([qty]>(0))
) ON [PRIMARY];
GO
ALTER TABLE [sales ops].[order details] WITH CHECK ADD CONSTRAINT [FK_order_details_title] FOREIGN KEY ([title_id]) REFERENCES [dbo].[titles] ([title_id]) ON DELETE SET NULL;
GO
EXEC sp_unbindrule N'[sales ops].[order details].[title_id]';
GO
SET NOEXEC OFF;
GO

=== Views
USE [pubs];
GO
IF DB_NAME() <> N'pubs'
BEGIN
    RAISERROR(N'Database [pubs] is not there: the rest of this script is not run.', 16, 1);
    SET NOEXEC ON;
END
GO
-- The Views file of [pubs]. The files of a database run in this order, after the server's Logins file:
-- Database, Users, DBRoles, Rules, Defaults, UDTs, Tables, Views, Procs.
-- View [dbo].[titleview]
IF OBJECT_ID(N'[dbo].[titleview]', N'V') IS NOT NULL
BEGIN
    DROP VIEW [dbo].[titleview];
END
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
CREATE VIEW [dbo].[titleview]
AS
SELECT title, au_ord, au_lname, price, ytd_sales, pub_id
FROM authors, titles, titleauthor
WHERE authors.au_id = titleauthor.au_id AND titles.title_id = titleauthor.title_id
GO
GRANT SELECT ON OBJECT::[dbo].[titleview] TO [PubsApp];
GO
SET NOEXEC OFF;
GO

USE [pubs];
GO
IF DB_NAME() <> N'pubs'
BEGIN
    RAISERROR(N'Database [pubs] is not there: the rest of this script is not run.', 16, 1);
    SET NOEXEC ON;
END
GO
-- View [reports].[author titles]
IF OBJECT_ID(N'[reports].[author titles]', N'V') IS NOT NULL
BEGIN
    DROP VIEW [reports].[author titles];
END
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
CREATE VIEW reports.[author titles] AS SELECT au_lname, title FROM dbo.titleview
GO
SET NOEXEC OFF;
GO

USE [pubs];
GO
IF DB_NAME() <> N'pubs'
BEGIN
    RAISERROR(N'Database [pubs] is not there: the rest of this script is not run.', 16, 1);
    SET NOEXEC ON;
END
GO
-- View [sales ops].[v_order_totals]
IF OBJECT_ID(N'[sales ops].[v_order_totals]', N'V') IS NOT NULL
BEGIN
    DROP VIEW [sales ops].[v_order_totals];
END
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
CREATE VIEW [sales ops].v_order_totals WITH SCHEMABINDING AS
SELECT d.title_id, SUM(d.qty) AS total_qty, COUNT_BIG(*) AS lines
FROM [sales ops].[order details] AS d GROUP BY d.title_id
GO
SET ANSI_NULLS ON
SET ANSI_PADDING ON
SET ANSI_WARNINGS ON
SET ARITHABORT ON
SET CONCAT_NULL_YIELDS_NULL ON
SET QUOTED_IDENTIFIER ON
SET NUMERIC_ROUNDABORT OFF
GO
CREATE UNIQUE CLUSTERED INDEX [IX_v_order_totals] ON [sales ops].[v_order_totals] ([title_id] ASC) WITH (PAD_INDEX = OFF, STATISTICS_NORECOMPUTE = OFF, IGNORE_DUP_KEY = OFF, ALLOW_ROW_LOCKS = ON, ALLOW_PAGE_LOCKS = ON) ON [PRIMARY];
GO
IF NOT EXISTS (SELECT 1 FROM sys.fn_listextendedproperty(N'MS_Description', N'SCHEMA', N'sales ops', N'VIEW', N'v_order_totals', N'COLUMN', N'total_qty'))
    EXEC sys.sp_addextendedproperty @name = N'MS_Description', @value = N'Copies ordered of the title.', @level0type = N'SCHEMA', @level0name = N'sales ops', @level1type = N'VIEW', @level1name = N'v_order_totals', @level2type = N'COLUMN', @level2name = N'total_qty';
IF NOT EXISTS (SELECT 1 FROM sys.fn_listextendedproperty(N'MS_Description', N'SCHEMA', N'sales ops', N'VIEW', N'v_order_totals', N'INDEX', N'IX_v_order_totals'))
    EXEC sys.sp_addextendedproperty @name = N'MS_Description', @value = N'What makes the view an indexed view.', @level0type = N'SCHEMA', @level0name = N'sales ops', @level1type = N'VIEW', @level1name = N'v_order_totals', @level2type = N'INDEX', @level2name = N'IX_v_order_totals';
GO
SET NOEXEC OFF;
GO

=== Procs
USE [pubs];
GO
IF DB_NAME() <> N'pubs'
BEGIN
    RAISERROR(N'Database [pubs] is not there: the rest of this script is not run.', 16, 1);
    SET NOEXEC ON;
END
GO
-- The Procs file of [pubs]. The files of a database run in this order, after the server's Logins file:
-- Database, Users, DBRoles, Rules, Defaults, UDTs, Tables, Views, Procs.
-- Procedure [dbo].[byroyalty]
IF OBJECT_ID(N'[dbo].[byroyalty]') IS NOT NULL AND OBJECTPROPERTY(OBJECT_ID(N'[dbo].[byroyalty]'), N'IsProcedure') = 1
    DROP PROCEDURE [dbo].[byroyalty];
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
CREATE PROCEDURE [dbo].[byroyalty] @percentage int
AS
SELECT au_id FROM titleauthor WHERE titleauthor.royaltyper = @percentage
GO
IF NOT EXISTS (SELECT 1 FROM sys.fn_listextendedproperty(N'MS_Description', N'SCHEMA', N'dbo', N'PROCEDURE', N'byroyalty', N'PARAMETER', N'@percentage'))
    EXEC sys.sp_addextendedproperty @name = N'MS_Description', @value = N'The royalty share, in per cent.', @level0type = N'SCHEMA', @level0name = N'dbo', @level1type = N'PROCEDURE', @level1name = N'byroyalty', @level2type = N'PARAMETER', @level2name = N'@percentage';
GO
GRANT EXECUTE ON OBJECT::[dbo].[byroyalty] TO [Editors];
GO
SET NOEXEC OFF;
GO

USE [pubs];
GO
IF DB_NAME() <> N'pubs'
BEGIN
    RAISERROR(N'Database [pubs] is not there: the rest of this script is not run.', 16, 1);
    SET NOEXEC ON;
END
GO
-- Procedure [dbo].[reptq1]
IF OBJECT_ID(N'[dbo].[reptq1]') IS NOT NULL AND OBJECTPROPERTY(OBJECT_ID(N'[dbo].[reptq1]'), N'IsProcedure') = 1
    DROP PROCEDURE [dbo].[reptq1];
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
CREATE PROCEDURE [dbo].[reptq1] AS
SELECT pub_id, COUNT(*) AS titles, AVG(price) AS avg_price FROM titles
WHERE price IS NOT NULL GROUP BY pub_id ORDER BY pub_id
GO
SET NOEXEC OFF;
GO

USE [pubs];
GO
IF DB_NAME() <> N'pubs'
BEGIN
    RAISERROR(N'Database [pubs] is not there: the rest of this script is not run.', 16, 1);
    SET NOEXEC ON;
END
GO
-- Procedure [dbo].[royalty_calc]
-- Procedure [dbo].[royalty_calc] is not dropped: this script cannot create it again, so one that exists is kept.
GO
-- Procedure [dbo].[royalty_calc] was created WITH ENCRYPTION: its text cannot be read from the catalog,
-- so it is NOT re-created by this script. Create it from its source.
GO
-- Extended property N'MS_Description' of SCHEMA [dbo], PROCEDURE [royalty_calc], parameter 1 is NOT scripted (the procedure is not created by this script): value N'A parameter of the encrypted procedure.'
GO
SET NOEXEC OFF;
GO

USE [pubs];
GO
IF DB_NAME() <> N'pubs'
BEGIN
    RAISERROR(N'Database [pubs] is not there: the rest of this script is not run.', 16, 1);
    SET NOEXEC ON;
END
GO
-- Procedure [sales ops].[add_order_lines]
IF OBJECT_ID(N'[sales ops].[add_order_lines]') IS NOT NULL AND OBJECTPROPERTY(OBJECT_ID(N'[sales ops].[add_order_lines]'), N'IsProcedure') = 1
    DROP PROCEDURE [sales ops].[add_order_lines];
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
CREATE PROCEDURE [sales ops].add_order_lines @lines [sales ops].OrderLineList READONLY
AS
SELECT title_id, qty FROM @lines
GO
SET NOEXEC OFF;
GO

USE [pubs];
GO
IF DB_NAME() <> N'pubs'
BEGIN
    RAISERROR(N'Database [pubs] is not there: the rest of this script is not run.', 16, 1);
    SET NOEXEC ON;
END
GO
-- Procedure [sales ops].[get 'order']
IF OBJECT_ID(N'[sales ops].[get ''order'']') IS NOT NULL AND OBJECTPROPERTY(OBJECT_ID(N'[sales ops].[get ''order'']'), N'IsProcedure') = 1
    DROP PROCEDURE [sales ops].[get 'order'];
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
CREATE PROCEDURE [sales ops].[get 'order'] @ord_num varchar(20)
AS
SELECT * FROM [sales ops].[order details] WHERE ord_num = @ord_num -- 'quoted'
GO
IF NOT EXISTS (SELECT 1 FROM sys.fn_listextendedproperty(N'MS_Description', N'SCHEMA', N'sales ops', N'PROCEDURE', N'get ''order''', N'PARAMETER', N'@ord_num'))
    EXEC sys.sp_addextendedproperty @name = N'MS_Description', @value = N'The order number.', @level0type = N'SCHEMA', @level0name = N'sales ops', @level1type = N'PROCEDURE', @level1name = N'get ''order''', @level2type = N'PARAMETER', @level2name = N'@ord_num';
GO
SET NOEXEC OFF;
GO

=== Rules
USE [pubs];
GO
IF DB_NAME() <> N'pubs'
BEGIN
    RAISERROR(N'Database [pubs] is not there: the rest of this script is not run.', 16, 1);
    SET NOEXEC ON;
END
GO
-- The Rules file of [pubs]. The files of a database run in this order, after the server's Logins file:
-- Database, Users, DBRoles, Rules, Defaults, UDTs, Tables, Views, Procs.
-- Rule [dbo].[id_rule]
IF OBJECT_ID(N'[dbo].[id_rule]', N'R') IS NOT NULL
BEGIN
    DECLARE @unbind nvarchar(max);
    SET @unbind = N'';
    SELECT @unbind = @unbind + N'EXEC sp_unbindrule N''' + REPLACE(QUOTENAME(SCHEMA_NAME(t.schema_id)) + N'.'
        + QUOTENAME(t.name), N'''', N'''''') + N''';'
    FROM sys.types AS t WHERE t.rule_object_id = OBJECT_ID(N'[dbo].[id_rule]');
    EXEC (@unbind);
    SET @unbind = N'';
    SELECT @unbind = @unbind + N'EXEC sp_unbindrule N''' + REPLACE(QUOTENAME(SCHEMA_NAME(o.schema_id)) + N'.'
        + QUOTENAME(o.name) + N'.' + QUOTENAME(c.name), N'''', N'''''') + N''';'
    FROM sys.columns AS c JOIN sys.objects AS o ON o.object_id = c.object_id
    WHERE o.type = N'U' AND c.rule_object_id = OBJECT_ID(N'[dbo].[id_rule]');
    EXEC (@unbind);
    DROP RULE [dbo].[id_rule];
END
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
CREATE RULE [dbo].[id_rule] AS @id LIKE '[0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9][0-9][0-9]'
GO
IF TYPE_ID(N'[dbo].[id_code]') IS NOT NULL
    EXEC sp_bindrule N'[dbo].[id_rule]', N'[dbo].[id_code]', 'futureonly';
GO
SET NOEXEC OFF;
GO

USE [pubs];
GO
IF DB_NAME() <> N'pubs'
BEGIN
    RAISERROR(N'Database [pubs] is not there: the rest of this script is not run.', 16, 1);
    SET NOEXEC ON;
END
GO
-- Rule [dbo].[phone_rule]
IF OBJECT_ID(N'[dbo].[phone_rule]', N'R') IS NOT NULL
BEGIN
    DECLARE @unbind nvarchar(max);
    SET @unbind = N'';
    SELECT @unbind = @unbind + N'EXEC sp_unbindrule N''' + REPLACE(QUOTENAME(SCHEMA_NAME(t.schema_id)) + N'.'
        + QUOTENAME(t.name), N'''', N'''''') + N''';'
    FROM sys.types AS t WHERE t.rule_object_id = OBJECT_ID(N'[dbo].[phone_rule]');
    EXEC (@unbind);
    SET @unbind = N'';
    SELECT @unbind = @unbind + N'EXEC sp_unbindrule N''' + REPLACE(QUOTENAME(SCHEMA_NAME(o.schema_id)) + N'.'
        + QUOTENAME(o.name) + N'.' + QUOTENAME(c.name), N'''', N'''''') + N''';'
    FROM sys.columns AS c JOIN sys.objects AS o ON o.object_id = c.object_id
    WHERE o.type = N'U' AND c.rule_object_id = OBJECT_ID(N'[dbo].[phone_rule]');
    EXEC (@unbind);
    DROP RULE [dbo].[phone_rule];
END
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
CREATE RULE [dbo].[phone_rule] AS @phone LIKE '[0-9][0-9][0-9] [0-9][0-9][0-9]-[0-9][0-9][0-9][0-9]'
GO
IF TYPE_ID(N'[dbo].[phone_number]') IS NOT NULL
    EXEC sp_bindrule N'[dbo].[phone_rule]', N'[dbo].[phone_number]', 'futureonly';
IF COL_LENGTH(N'[dbo].[authors]', N'phone') IS NOT NULL
    EXEC sp_bindrule N'[dbo].[phone_rule]', N'[dbo].[authors].[phone]';
GO
SET NOEXEC OFF;
GO

USE [pubs];
GO
IF DB_NAME() <> N'pubs'
BEGIN
    RAISERROR(N'Database [pubs] is not there: the rest of this script is not run.', 16, 1);
    SET NOEXEC ON;
END
GO
-- Rule [dbo].[zip_rule]
IF OBJECT_ID(N'[dbo].[zip_rule]', N'R') IS NOT NULL
BEGIN
    DECLARE @unbind nvarchar(max);
    SET @unbind = N'';
    SELECT @unbind = @unbind + N'EXEC sp_unbindrule N''' + REPLACE(QUOTENAME(SCHEMA_NAME(t.schema_id)) + N'.'
        + QUOTENAME(t.name), N'''', N'''''') + N''';'
    FROM sys.types AS t WHERE t.rule_object_id = OBJECT_ID(N'[dbo].[zip_rule]');
    EXEC (@unbind);
    SET @unbind = N'';
    SELECT @unbind = @unbind + N'EXEC sp_unbindrule N''' + REPLACE(QUOTENAME(SCHEMA_NAME(o.schema_id)) + N'.'
        + QUOTENAME(o.name) + N'.' + QUOTENAME(c.name), N'''', N'''''') + N''';'
    FROM sys.columns AS c JOIN sys.objects AS o ON o.object_id = c.object_id
    WHERE o.type = N'U' AND c.rule_object_id = OBJECT_ID(N'[dbo].[zip_rule]');
    EXEC (@unbind);
    DROP RULE [dbo].[zip_rule];
END
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
CREATE RULE [dbo].[zip_rule] AS @zip LIKE '[0-9][0-9][0-9][0-9][0-9]'
GO
IF COL_LENGTH(N'[dbo].[authors]', N'zip') IS NOT NULL
    EXEC sp_bindrule N'[dbo].[zip_rule]', N'[dbo].[authors].[zip]';
GO
SET NOEXEC OFF;
GO

=== Defaults
USE [pubs];
GO
IF DB_NAME() <> N'pubs'
BEGIN
    RAISERROR(N'Database [pubs] is not there: the rest of this script is not run.', 16, 1);
    SET NOEXEC ON;
END
GO
-- The Defaults file of [pubs]. The files of a database run in this order, after the server's Logins file:
-- Database, Users, DBRoles, Rules, Defaults, UDTs, Tables, Views, Procs.
-- Default [dbo].[default_phone]
IF EXISTS (SELECT 1 FROM sys.objects WHERE object_id = OBJECT_ID(N'[dbo].[default_phone]', N'D') AND parent_object_id = 0)
BEGIN
    DECLARE @unbind nvarchar(max);
    SET @unbind = N'';
    SELECT @unbind = @unbind + N'EXEC sp_unbindefault N''' + REPLACE(QUOTENAME(SCHEMA_NAME(t.schema_id)) + N'.'
        + QUOTENAME(t.name), N'''', N'''''') + N''';'
    FROM sys.types AS t WHERE t.default_object_id = OBJECT_ID(N'[dbo].[default_phone]');
    EXEC (@unbind);
    SET @unbind = N'';
    SELECT @unbind = @unbind + N'EXEC sp_unbindefault N''' + REPLACE(QUOTENAME(SCHEMA_NAME(o.schema_id)) + N'.'
        + QUOTENAME(o.name) + N'.' + QUOTENAME(c.name), N'''', N'''''') + N''';'
    FROM sys.columns AS c JOIN sys.objects AS o ON o.object_id = c.object_id
    WHERE o.type = N'U' AND c.default_object_id = OBJECT_ID(N'[dbo].[default_phone]');
    EXEC (@unbind);
    DROP DEFAULT [dbo].[default_phone];
END
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
CREATE DEFAULT [dbo].[default_phone] AS 'UNKNOWN'
GO
IF TYPE_ID(N'[dbo].[phone_number]') IS NOT NULL
    EXEC sp_bindefault N'[dbo].[default_phone]', N'[dbo].[phone_number]', 'futureonly';
IF COL_LENGTH(N'[dbo].[authors]', N'phone') IS NOT NULL
    EXEC sp_bindefault N'[dbo].[default_phone]', N'[dbo].[authors].[phone]';
GO
SET NOEXEC OFF;
GO

USE [pubs];
GO
IF DB_NAME() <> N'pubs'
BEGIN
    RAISERROR(N'Database [pubs] is not there: the rest of this script is not run.', 16, 1);
    SET NOEXEC ON;
END
GO
-- Default [dbo].[default_zero]
IF EXISTS (SELECT 1 FROM sys.objects WHERE object_id = OBJECT_ID(N'[dbo].[default_zero]', N'D') AND parent_object_id = 0)
BEGIN
    DECLARE @unbind nvarchar(max);
    SET @unbind = N'';
    SELECT @unbind = @unbind + N'EXEC sp_unbindefault N''' + REPLACE(QUOTENAME(SCHEMA_NAME(t.schema_id)) + N'.'
        + QUOTENAME(t.name), N'''', N'''''') + N''';'
    FROM sys.types AS t WHERE t.default_object_id = OBJECT_ID(N'[dbo].[default_zero]');
    EXEC (@unbind);
    SET @unbind = N'';
    SELECT @unbind = @unbind + N'EXEC sp_unbindefault N''' + REPLACE(QUOTENAME(SCHEMA_NAME(o.schema_id)) + N'.'
        + QUOTENAME(o.name) + N'.' + QUOTENAME(c.name), N'''', N'''''') + N''';'
    FROM sys.columns AS c JOIN sys.objects AS o ON o.object_id = c.object_id
    WHERE o.type = N'U' AND c.default_object_id = OBJECT_ID(N'[dbo].[default_zero]');
    EXEC (@unbind);
    DROP DEFAULT [dbo].[default_zero];
END
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
CREATE DEFAULT [dbo].[default_zero] AS 0
GO
IF COL_LENGTH(N'[dbo].[titles]', N'advance') IS NOT NULL
    EXEC sp_bindefault N'[dbo].[default_zero]', N'[dbo].[titles].[advance]';
GO
SET NOEXEC OFF;
GO

=== Users
USE [pubs];
GO
IF DB_NAME() <> N'pubs'
BEGIN
    RAISERROR(N'Database [pubs] is not there: the rest of this script is not run.', 16, 1);
    SET NOEXEC ON;
END
GO
-- The Users file of [pubs]. The files of a database run in this order, after the server's Logins file:
-- Database, Users, DBRoles, Rules, Defaults, UDTs, Tables, Views, Procs.
-- The catalog gives no password of a contained user: each one's batch below holds an empty password
-- to fill in, and refuses to create the user until it is filled in.
-- User [CORP\dba]
IF EXISTS (SELECT 1 FROM sys.database_principals WHERE name = N'CORP\dba' AND type IN (N'S', N'U', N'G', N'C', N'K', N'E', N'X'))
    AND NOT EXISTS (SELECT 1 FROM sys.schemas WHERE principal_id = DATABASE_PRINCIPAL_ID(N'CORP\dba'))
    AND NOT EXISTS (SELECT 1 FROM sys.database_principals WHERE owning_principal_id = DATABASE_PRINCIPAL_ID(N'CORP\dba'))
    AND NOT EXISTS (SELECT 1 FROM sys.database_role_members WHERE role_principal_id = DATABASE_PRINCIPAL_ID(N'CORP\dba'))
    AND NOT EXISTS (SELECT 1 FROM sys.objects WHERE principal_id = DATABASE_PRINCIPAL_ID(N'CORP\dba'))
    AND NOT EXISTS (SELECT 1 FROM sys.types WHERE principal_id = DATABASE_PRINCIPAL_ID(N'CORP\dba'))
    AND NOT EXISTS (SELECT 1 FROM sys.xml_schema_collections WHERE principal_id = DATABASE_PRINCIPAL_ID(N'CORP\dba'))
    AND NOT EXISTS (SELECT 1 FROM sys.fulltext_catalogs WHERE principal_id = DATABASE_PRINCIPAL_ID(N'CORP\dba'))
    AND NOT EXISTS (SELECT 1 FROM sys.certificates WHERE principal_id = DATABASE_PRINCIPAL_ID(N'CORP\dba'))
    AND NOT EXISTS (SELECT 1 FROM sys.asymmetric_keys WHERE principal_id = DATABASE_PRINCIPAL_ID(N'CORP\dba'))
    AND NOT EXISTS (SELECT 1 FROM sys.symmetric_keys WHERE principal_id = DATABASE_PRINCIPAL_ID(N'CORP\dba'))
    AND NOT EXISTS (SELECT 1 FROM sys.assemblies WHERE principal_id = DATABASE_PRINCIPAL_ID(N'CORP\dba'))
    DROP USER [CORP\dba];
GO
-- SID 0x010500000000000515000000112233445566778899AABBCC51040000
IF DATABASE_PRINCIPAL_ID(N'CORP\dba') IS NULL
    CREATE USER [CORP\dba] FOR LOGIN [CORP\dba] WITH DEFAULT_SCHEMA = [dbo];
GO
SET NOEXEC OFF;
GO

USE [pubs];
GO
IF DB_NAME() <> N'pubs'
BEGIN
    RAISERROR(N'Database [pubs] is not there: the rest of this script is not run.', 16, 1);
    SET NOEXEC ON;
END
GO
-- User [app_user]
IF EXISTS (SELECT 1 FROM sys.database_principals WHERE name = N'app_user' AND type IN (N'S', N'U', N'G', N'C', N'K', N'E', N'X'))
    AND NOT EXISTS (SELECT 1 FROM sys.schemas WHERE principal_id = DATABASE_PRINCIPAL_ID(N'app_user'))
    AND NOT EXISTS (SELECT 1 FROM sys.database_principals WHERE owning_principal_id = DATABASE_PRINCIPAL_ID(N'app_user'))
    AND NOT EXISTS (SELECT 1 FROM sys.database_role_members WHERE role_principal_id = DATABASE_PRINCIPAL_ID(N'app_user'))
    AND NOT EXISTS (SELECT 1 FROM sys.objects WHERE principal_id = DATABASE_PRINCIPAL_ID(N'app_user'))
    AND NOT EXISTS (SELECT 1 FROM sys.types WHERE principal_id = DATABASE_PRINCIPAL_ID(N'app_user'))
    AND NOT EXISTS (SELECT 1 FROM sys.xml_schema_collections WHERE principal_id = DATABASE_PRINCIPAL_ID(N'app_user'))
    AND NOT EXISTS (SELECT 1 FROM sys.fulltext_catalogs WHERE principal_id = DATABASE_PRINCIPAL_ID(N'app_user'))
    AND NOT EXISTS (SELECT 1 FROM sys.certificates WHERE principal_id = DATABASE_PRINCIPAL_ID(N'app_user'))
    AND NOT EXISTS (SELECT 1 FROM sys.asymmetric_keys WHERE principal_id = DATABASE_PRINCIPAL_ID(N'app_user'))
    AND NOT EXISTS (SELECT 1 FROM sys.symmetric_keys WHERE principal_id = DATABASE_PRINCIPAL_ID(N'app_user'))
    AND NOT EXISTS (SELECT 1 FROM sys.assemblies WHERE principal_id = DATABASE_PRINCIPAL_ID(N'app_user'))
    DROP USER [app_user];
GO
-- SID 0x93EA600E82B9EFFCFE9FFFCA19724CB5
IF DATABASE_PRINCIPAL_ID(N'app_user') IS NULL
    CREATE USER [app_user] FOR LOGIN [app_user] WITH DEFAULT_SCHEMA = [dbo];
IF NOT EXISTS (SELECT 1 FROM sys.fn_listextendedproperty(N'MS_Description', N'USER', N'app_user', NULL, NULL, NULL, NULL))
    EXEC sys.sp_addextendedproperty @name = N'MS_Description', @value = N'The application''s user.', @level0type = N'USER', @level0name = N'app_user';
GO
SET NOEXEC OFF;
GO

USE [pubs];
GO
IF DB_NAME() <> N'pubs'
BEGIN
    RAISERROR(N'Database [pubs] is not there: the rest of this script is not run.', 16, 1);
    SET NOEXEC ON;
END
GO
-- User [audit_writer]
IF EXISTS (SELECT 1 FROM sys.database_principals WHERE name = N'audit_writer' AND type IN (N'S', N'U', N'G', N'C', N'K', N'E', N'X'))
    AND NOT EXISTS (SELECT 1 FROM sys.schemas WHERE principal_id = DATABASE_PRINCIPAL_ID(N'audit_writer'))
    AND NOT EXISTS (SELECT 1 FROM sys.database_principals WHERE owning_principal_id = DATABASE_PRINCIPAL_ID(N'audit_writer'))
    AND NOT EXISTS (SELECT 1 FROM sys.database_role_members WHERE role_principal_id = DATABASE_PRINCIPAL_ID(N'audit_writer'))
    AND NOT EXISTS (SELECT 1 FROM sys.objects WHERE principal_id = DATABASE_PRINCIPAL_ID(N'audit_writer'))
    AND NOT EXISTS (SELECT 1 FROM sys.types WHERE principal_id = DATABASE_PRINCIPAL_ID(N'audit_writer'))
    AND NOT EXISTS (SELECT 1 FROM sys.xml_schema_collections WHERE principal_id = DATABASE_PRINCIPAL_ID(N'audit_writer'))
    AND NOT EXISTS (SELECT 1 FROM sys.fulltext_catalogs WHERE principal_id = DATABASE_PRINCIPAL_ID(N'audit_writer'))
    AND NOT EXISTS (SELECT 1 FROM sys.certificates WHERE principal_id = DATABASE_PRINCIPAL_ID(N'audit_writer'))
    AND NOT EXISTS (SELECT 1 FROM sys.asymmetric_keys WHERE principal_id = DATABASE_PRINCIPAL_ID(N'audit_writer'))
    AND NOT EXISTS (SELECT 1 FROM sys.symmetric_keys WHERE principal_id = DATABASE_PRINCIPAL_ID(N'audit_writer'))
    AND NOT EXISTS (SELECT 1 FROM sys.assemblies WHERE principal_id = DATABASE_PRINCIPAL_ID(N'audit_writer'))
    DROP USER [audit_writer];
GO
IF DATABASE_PRINCIPAL_ID(N'audit_writer') IS NULL
    CREATE USER [audit_writer] WITHOUT LOGIN WITH DEFAULT_SCHEMA = [dbo];
GO
SET NOEXEC OFF;
GO

USE [pubs];
GO
IF DB_NAME() <> N'pubs'
BEGIN
    RAISERROR(N'Database [pubs] is not there: the rest of this script is not run.', 16, 1);
    SET NOEXEC ON;
END
GO
-- User [pubs_reader]
-- User [pubs_reader] is not dropped: its password cannot be read, so one that exists is kept.
GO
-- SID 0x579828EFEC4B74FCE418D0F4C6BF5728
-- The password of user [pubs_reader] cannot be read from the server:
-- write it between the quotes below before running this batch (an empty one makes nothing).
DECLARE @password nvarchar(4000) = N'';
IF EXISTS (SELECT * FROM sys.database_principals WHERE name = N'pubs_reader')
    PRINT N'User [pubs_reader] exists already: it is kept as it is.';
ELSE IF ISNULL(@password, N'') = N''
    RAISERROR(N'User [pubs_reader] is not created: the password of user [pubs_reader] is empty. Fill in @password in this batch and run it again.', 16, 1);
ELSE
BEGIN
    DECLARE @create nvarchar(max) = N'CREATE USER [pubs_reader] WITH PASSWORD = ' + N'N''' + REPLACE(@password, N'''', N'''''') + N'''' + N', DEFAULT_SCHEMA = [dbo], SID = 0x579828EFEC4B74FCE418D0F4C6BF5728';
    EXEC sys.sp_executesql @create;
END
GO
IF DATABASE_PRINCIPAL_ID(N'pubs_reader') IS NOT NULL
BEGIN
    ALTER ROLE [db_datareader] ADD MEMBER [pubs_reader];
END
GO
SET NOEXEC OFF;
GO

USE [pubs];
GO
IF DB_NAME() <> N'pubs'
BEGIN
    RAISERROR(N'Database [pubs] is not there: the rest of this script is not run.', 16, 1);
    SET NOEXEC ON;
END
GO
-- User [report reader]
IF EXISTS (SELECT 1 FROM sys.database_principals WHERE name = N'report reader' AND type IN (N'S', N'U', N'G', N'C', N'K', N'E', N'X'))
    AND NOT EXISTS (SELECT 1 FROM sys.schemas WHERE principal_id = DATABASE_PRINCIPAL_ID(N'report reader'))
    AND NOT EXISTS (SELECT 1 FROM sys.database_principals WHERE owning_principal_id = DATABASE_PRINCIPAL_ID(N'report reader'))
    AND NOT EXISTS (SELECT 1 FROM sys.database_role_members WHERE role_principal_id = DATABASE_PRINCIPAL_ID(N'report reader'))
    AND NOT EXISTS (SELECT 1 FROM sys.objects WHERE principal_id = DATABASE_PRINCIPAL_ID(N'report reader'))
    AND NOT EXISTS (SELECT 1 FROM sys.types WHERE principal_id = DATABASE_PRINCIPAL_ID(N'report reader'))
    AND NOT EXISTS (SELECT 1 FROM sys.xml_schema_collections WHERE principal_id = DATABASE_PRINCIPAL_ID(N'report reader'))
    AND NOT EXISTS (SELECT 1 FROM sys.fulltext_catalogs WHERE principal_id = DATABASE_PRINCIPAL_ID(N'report reader'))
    AND NOT EXISTS (SELECT 1 FROM sys.certificates WHERE principal_id = DATABASE_PRINCIPAL_ID(N'report reader'))
    AND NOT EXISTS (SELECT 1 FROM sys.asymmetric_keys WHERE principal_id = DATABASE_PRINCIPAL_ID(N'report reader'))
    AND NOT EXISTS (SELECT 1 FROM sys.symmetric_keys WHERE principal_id = DATABASE_PRINCIPAL_ID(N'report reader'))
    AND NOT EXISTS (SELECT 1 FROM sys.assemblies WHERE principal_id = DATABASE_PRINCIPAL_ID(N'report reader'))
    DROP USER [report reader];
GO
-- SID 0xA9F1FA41F8EB0238208A0EB733AF548F
IF DATABASE_PRINCIPAL_ID(N'report reader') IS NULL
    CREATE USER [report reader] FOR LOGIN [report'reader] WITH DEFAULT_SCHEMA = [reports];
ALTER ROLE [db_datareader] ADD MEMBER [report reader];
ALTER AUTHORIZATION ON SCHEMA::[reports] TO [report reader];
GO
SET NOEXEC OFF;
GO

=== DBRoles
USE [pubs];
GO
IF DB_NAME() <> N'pubs'
BEGIN
    RAISERROR(N'Database [pubs] is not there: the rest of this script is not run.', 16, 1);
    SET NOEXEC ON;
END
GO
-- The DBRoles file of [pubs]. The files of a database run in this order, after the server's Logins file:
-- Database, Users, DBRoles, Rules, Defaults, UDTs, Tables, Views, Procs.
-- Application role [PubsApp]
IF EXISTS (SELECT 1 FROM sys.database_principals WHERE name = N'PubsApp' AND type IN (N'A'))
    AND NOT EXISTS (SELECT 1 FROM sys.schemas WHERE principal_id = DATABASE_PRINCIPAL_ID(N'PubsApp'))
    AND NOT EXISTS (SELECT 1 FROM sys.database_principals WHERE owning_principal_id = DATABASE_PRINCIPAL_ID(N'PubsApp'))
    AND NOT EXISTS (SELECT 1 FROM sys.database_role_members WHERE role_principal_id = DATABASE_PRINCIPAL_ID(N'PubsApp'))
    AND NOT EXISTS (SELECT 1 FROM sys.objects WHERE principal_id = DATABASE_PRINCIPAL_ID(N'PubsApp'))
    AND NOT EXISTS (SELECT 1 FROM sys.types WHERE principal_id = DATABASE_PRINCIPAL_ID(N'PubsApp'))
    AND NOT EXISTS (SELECT 1 FROM sys.xml_schema_collections WHERE principal_id = DATABASE_PRINCIPAL_ID(N'PubsApp'))
    AND NOT EXISTS (SELECT 1 FROM sys.fulltext_catalogs WHERE principal_id = DATABASE_PRINCIPAL_ID(N'PubsApp'))
    AND NOT EXISTS (SELECT 1 FROM sys.certificates WHERE principal_id = DATABASE_PRINCIPAL_ID(N'PubsApp'))
    AND NOT EXISTS (SELECT 1 FROM sys.asymmetric_keys WHERE principal_id = DATABASE_PRINCIPAL_ID(N'PubsApp'))
    AND NOT EXISTS (SELECT 1 FROM sys.symmetric_keys WHERE principal_id = DATABASE_PRINCIPAL_ID(N'PubsApp'))
    AND NOT EXISTS (SELECT 1 FROM sys.assemblies WHERE principal_id = DATABASE_PRINCIPAL_ID(N'PubsApp'))
    DROP APPLICATION ROLE [PubsApp];
GO
-- The password of an application role cannot be read from the catalog. The role is created
-- with a random password nobody knows: set the real one with
--   ALTER APPLICATION ROLE [PubsApp] WITH PASSWORD = N'...';
IF DATABASE_PRINCIPAL_ID(N'PubsApp') IS NULL
BEGIN
    DECLARE @password nvarchar(128);
    SET @password = CONVERT(nvarchar(36), NEWID()) + N'aA1!';
    EXEC (N'CREATE APPLICATION ROLE ' + N'[PubsApp]' + N' WITH PASSWORD = N''' + @password + N'''' + N', DEFAULT_SCHEMA = [dbo]');
END
GO
SET NOEXEC OFF;
GO

USE [pubs];
GO
IF DB_NAME() <> N'pubs'
BEGIN
    RAISERROR(N'Database [pubs] is not there: the rest of this script is not run.', 16, 1);
    SET NOEXEC ON;
END
GO
-- Database role [SalesReaders]
IF EXISTS (SELECT 1 FROM sys.database_principals WHERE name = N'SalesReaders' AND type IN (N'R'))
    AND NOT EXISTS (SELECT 1 FROM sys.schemas WHERE principal_id = DATABASE_PRINCIPAL_ID(N'SalesReaders'))
    AND NOT EXISTS (SELECT 1 FROM sys.database_principals WHERE owning_principal_id = DATABASE_PRINCIPAL_ID(N'SalesReaders'))
    AND NOT EXISTS (SELECT 1 FROM sys.database_role_members WHERE role_principal_id = DATABASE_PRINCIPAL_ID(N'SalesReaders'))
    AND NOT EXISTS (SELECT 1 FROM sys.objects WHERE principal_id = DATABASE_PRINCIPAL_ID(N'SalesReaders'))
    AND NOT EXISTS (SELECT 1 FROM sys.types WHERE principal_id = DATABASE_PRINCIPAL_ID(N'SalesReaders'))
    AND NOT EXISTS (SELECT 1 FROM sys.xml_schema_collections WHERE principal_id = DATABASE_PRINCIPAL_ID(N'SalesReaders'))
    AND NOT EXISTS (SELECT 1 FROM sys.fulltext_catalogs WHERE principal_id = DATABASE_PRINCIPAL_ID(N'SalesReaders'))
    AND NOT EXISTS (SELECT 1 FROM sys.certificates WHERE principal_id = DATABASE_PRINCIPAL_ID(N'SalesReaders'))
    AND NOT EXISTS (SELECT 1 FROM sys.asymmetric_keys WHERE principal_id = DATABASE_PRINCIPAL_ID(N'SalesReaders'))
    AND NOT EXISTS (SELECT 1 FROM sys.symmetric_keys WHERE principal_id = DATABASE_PRINCIPAL_ID(N'SalesReaders'))
    AND NOT EXISTS (SELECT 1 FROM sys.assemblies WHERE principal_id = DATABASE_PRINCIPAL_ID(N'SalesReaders'))
    DROP ROLE [SalesReaders];
GO
IF DATABASE_PRINCIPAL_ID(N'SalesReaders') IS NULL
    CREATE ROLE [SalesReaders] AUTHORIZATION [dbo];
ALTER ROLE [SalesReaders] ADD MEMBER [app_user];
ALTER ROLE [SalesReaders] ADD MEMBER [report reader];
-- Extended property N'MS_Description' of ROLE [SalesReaders] is NOT scripted (sp_addextendedproperty names no role): value N'Readers of the sales reports.'
GO
SET NOEXEC OFF;
GO

USE [pubs];
GO
IF DB_NAME() <> N'pubs'
BEGIN
    RAISERROR(N'Database [pubs] is not there: the rest of this script is not run.', 16, 1);
    SET NOEXEC ON;
END
GO
-- Database role [Editors]
IF EXISTS (SELECT 1 FROM sys.database_principals WHERE name = N'Editors' AND type IN (N'R'))
    AND NOT EXISTS (SELECT 1 FROM sys.schemas WHERE principal_id = DATABASE_PRINCIPAL_ID(N'Editors'))
    AND NOT EXISTS (SELECT 1 FROM sys.database_principals WHERE owning_principal_id = DATABASE_PRINCIPAL_ID(N'Editors'))
    AND NOT EXISTS (SELECT 1 FROM sys.database_role_members WHERE role_principal_id = DATABASE_PRINCIPAL_ID(N'Editors'))
    AND NOT EXISTS (SELECT 1 FROM sys.objects WHERE principal_id = DATABASE_PRINCIPAL_ID(N'Editors'))
    AND NOT EXISTS (SELECT 1 FROM sys.types WHERE principal_id = DATABASE_PRINCIPAL_ID(N'Editors'))
    AND NOT EXISTS (SELECT 1 FROM sys.xml_schema_collections WHERE principal_id = DATABASE_PRINCIPAL_ID(N'Editors'))
    AND NOT EXISTS (SELECT 1 FROM sys.fulltext_catalogs WHERE principal_id = DATABASE_PRINCIPAL_ID(N'Editors'))
    AND NOT EXISTS (SELECT 1 FROM sys.certificates WHERE principal_id = DATABASE_PRINCIPAL_ID(N'Editors'))
    AND NOT EXISTS (SELECT 1 FROM sys.asymmetric_keys WHERE principal_id = DATABASE_PRINCIPAL_ID(N'Editors'))
    AND NOT EXISTS (SELECT 1 FROM sys.symmetric_keys WHERE principal_id = DATABASE_PRINCIPAL_ID(N'Editors'))
    AND NOT EXISTS (SELECT 1 FROM sys.assemblies WHERE principal_id = DATABASE_PRINCIPAL_ID(N'Editors'))
    DROP ROLE [Editors];
GO
IF DATABASE_PRINCIPAL_ID(N'Editors') IS NULL
    CREATE ROLE [Editors] AUTHORIZATION [app_user];
ALTER ROLE [Editors] ADD MEMBER [CORP\dba];
ALTER ROLE [Editors] ADD MEMBER [SalesReaders];
ALTER AUTHORIZATION ON SCHEMA::[sales ops] TO [Editors];
GO
GRANT CREATE TABLE TO [Editors];
GRANT CREATE VIEW TO [Editors] WITH GRANT OPTION;
GRANT SELECT ON SCHEMA::[sales ops] TO [SalesReaders];
GO
SET NOEXEC OFF;
GO

=== UDTs
USE [pubs];
GO
IF DB_NAME() <> N'pubs'
BEGIN
    RAISERROR(N'Database [pubs] is not there: the rest of this script is not run.', 16, 1);
    SET NOEXEC ON;
END
GO
-- The UDTs file of [pubs]. The files of a database run in this order, after the server's Logins file:
-- Database, Users, DBRoles, Rules, Defaults, UDTs, Tables, Views, Procs.
-- User-defined datatype [dbo].[id_code]
IF TYPE_ID(N'[dbo].[id_code]') IS NOT NULL
    AND NOT EXISTS (SELECT 1 FROM sys.columns WHERE user_type_id = TYPE_ID(N'[dbo].[id_code]'))
    AND NOT EXISTS (SELECT 1 FROM sys.parameters WHERE user_type_id = TYPE_ID(N'[dbo].[id_code]'))
    DROP TYPE [dbo].[id_code];
ELSE IF TYPE_ID(N'[dbo].[id_code]') IS NOT NULL
    PRINT N'Type [dbo].[id_code] is kept as it is: columns or parameters still use it.';
GO
IF TYPE_ID(N'[dbo].[id_code]') IS NULL
    CREATE TYPE [dbo].[id_code] FROM varchar(11) NOT NULL;
GO
EXEC sp_bindrule N'[dbo].[id_rule]', N'[dbo].[id_code]', 'futureonly';
GO
SET NOEXEC OFF;
GO

USE [pubs];
GO
IF DB_NAME() <> N'pubs'
BEGIN
    RAISERROR(N'Database [pubs] is not there: the rest of this script is not run.', 16, 1);
    SET NOEXEC ON;
END
GO
-- User-defined datatype [dbo].[phone_number]
IF TYPE_ID(N'[dbo].[phone_number]') IS NOT NULL
    AND NOT EXISTS (SELECT 1 FROM sys.columns WHERE user_type_id = TYPE_ID(N'[dbo].[phone_number]'))
    AND NOT EXISTS (SELECT 1 FROM sys.parameters WHERE user_type_id = TYPE_ID(N'[dbo].[phone_number]'))
    DROP TYPE [dbo].[phone_number];
ELSE IF TYPE_ID(N'[dbo].[phone_number]') IS NOT NULL
    PRINT N'Type [dbo].[phone_number] is kept as it is: columns or parameters still use it.';
GO
IF TYPE_ID(N'[dbo].[phone_number]') IS NULL
    CREATE TYPE [dbo].[phone_number] FROM varchar(24) NOT NULL;
GO
EXEC sp_bindrule N'[dbo].[phone_rule]', N'[dbo].[phone_number]', 'futureonly';
EXEC sp_bindefault N'[dbo].[default_phone]', N'[dbo].[phone_number]', 'futureonly';
GO
IF NOT EXISTS (SELECT 1 FROM sys.fn_listextendedproperty(N'MS_Description', N'SCHEMA', N'dbo', N'TYPE', N'phone_number', NULL, NULL))
    EXEC sys.sp_addextendedproperty @name = N'MS_Description', @value = N'A telephone number.', @level0type = N'SCHEMA', @level0name = N'dbo', @level1type = N'TYPE', @level1name = N'phone_number';
GO
SET NOEXEC OFF;
GO

USE [pubs];
GO
IF DB_NAME() <> N'pubs'
BEGIN
    RAISERROR(N'Database [pubs] is not there: the rest of this script is not run.', 16, 1);
    SET NOEXEC ON;
END
GO
-- User-defined datatype [sales ops].[OrderLineList]
-- Procedures and functions that take this type as a parameter are dropped first; the procedures file
-- makes them again.
IF EXISTS (SELECT 1 FROM sys.parameters WHERE object_id = OBJECT_ID(N'[sales ops].[add_order_lines]') AND user_type_id = TYPE_ID(N'[sales ops].[OrderLineList]'))
    DROP PROCEDURE [sales ops].[add_order_lines];
GO
IF TYPE_ID(N'[sales ops].[OrderLineList]') IS NOT NULL
    AND NOT EXISTS (SELECT 1 FROM sys.columns WHERE user_type_id = TYPE_ID(N'[sales ops].[OrderLineList]'))
    AND NOT EXISTS (SELECT 1 FROM sys.parameters WHERE user_type_id = TYPE_ID(N'[sales ops].[OrderLineList]'))
    DROP TYPE [sales ops].[OrderLineList];
ELSE IF TYPE_ID(N'[sales ops].[OrderLineList]') IS NOT NULL
    PRINT N'Type [sales ops].[OrderLineList] is kept as it is: columns or parameters still use it.';
GO
IF TYPE_ID(N'[sales ops].[OrderLineList]') IS NULL
CREATE TYPE [sales ops].[OrderLineList] AS TABLE (
    [title_id] [dbo].[id_code] NOT NULL,
    [qty] smallint NOT NULL,
    PRIMARY KEY CLUSTERED ([title_id] ASC)
);
GO
SET NOEXEC OFF;
GO

