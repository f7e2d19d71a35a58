=== Database
-- Database [Sales]
-- The database is not dropped by this script, so that running it against a server that
-- still holds the database loses nothing. To re-create it from nothing, drop it first:
--   ALTER DATABASE [Sales] SET SINGLE_USER WITH ROLLBACK IMMEDIATE; DROP DATABASE [Sales];
-- The files are placed and sized as on the source: edit FILENAME and SIZE for another server
-- (the primary file must be at least as large as that server's model database).
-- Needs FILESTREAM enabled on this instance; the last folder of each FILESTREAM FILENAME must not exist, its parent must.
-- The last folder of each memory-optimized container's FILENAME must not exist, its parent must; a database has at most one MEMORY_OPTIMIZED_DATA filegroup, and it cannot be removed once made.
IF DB_ID(N'Sales') IS NULL
CREATE DATABASE [Sales]
ON PRIMARY
    (NAME = N'Sales', FILENAME = N'C:\Program Files\Microsoft SQL Server\MSSQL16.MSSQLSERVER\MSSQL\DATA\Sales.mdf', SIZE = 6MB, MAXSIZE = UNLIMITED, FILEGROWTH = 10%),
FILEGROUP [DocumentStore] CONTAINS FILESTREAM
    (NAME = N'Sales_documents', FILENAME = N'C:\Program Files\Microsoft SQL Server\MSSQL16.MSSQLSERVER\MSSQL\DATA\Sales_documents'),
FILEGROUP [Sales_InMemory] CONTAINS MEMORY_OPTIMIZED_DATA
    (NAME = N'Sales_inmemory', FILENAME = N'C:\Program Files\Microsoft SQL Server\MSSQL16.MSSQLSERVER\MSSQL\DATA\Sales_inmemory')
LOG ON
    (NAME = N'Sales_log', FILENAME = N'C:\Program Files\Microsoft SQL Server\MSSQL16.MSSQLSERVER\MSSQL\DATA\Sales_log.ldf', SIZE = 2MB, MAXSIZE = 2048GB, FILEGROWTH = 10%)
COLLATE SQL_Latin1_General_CP1_CI_AS;
GO
ALTER DATABASE [Sales] SET COMPATIBILITY_LEVEL = 160;
ALTER DATABASE [Sales] SET ANSI_NULL_DEFAULT OFF;
ALTER DATABASE [Sales] SET ANSI_NULLS OFF;
ALTER DATABASE [Sales] SET ANSI_PADDING OFF;
ALTER DATABASE [Sales] SET ANSI_WARNINGS OFF;
ALTER DATABASE [Sales] SET ARITHABORT OFF;
ALTER DATABASE [Sales] SET AUTO_CLOSE OFF;
ALTER DATABASE [Sales] SET AUTO_SHRINK OFF;
ALTER DATABASE [Sales] SET AUTO_CREATE_STATISTICS ON;
ALTER DATABASE [Sales] SET AUTO_UPDATE_STATISTICS ON;
ALTER DATABASE [Sales] SET AUTO_UPDATE_STATISTICS_ASYNC OFF;
ALTER DATABASE [Sales] SET CURSOR_CLOSE_ON_COMMIT OFF;
ALTER DATABASE [Sales] SET CURSOR_DEFAULT GLOBAL;
ALTER DATABASE [Sales] SET CONCAT_NULL_YIELDS_NULL OFF;
ALTER DATABASE [Sales] SET NUMERIC_ROUNDABORT OFF;
ALTER DATABASE [Sales] SET QUOTED_IDENTIFIER OFF;
ALTER DATABASE [Sales] SET RECURSIVE_TRIGGERS OFF;
ALTER DATABASE [Sales] SET DATE_CORRELATION_OPTIMIZATION OFF;
ALTER DATABASE [Sales] SET PARAMETERIZATION SIMPLE;
IF EXISTS (SELECT 1 FROM sys.databases WHERE name = N'Sales' AND snapshot_isolation_state NOT IN (0, 2))
    ALTER DATABASE [Sales] SET ALLOW_SNAPSHOT_ISOLATION OFF;
IF EXISTS (SELECT 1 FROM sys.databases WHERE name = N'Sales' AND is_read_committed_snapshot_on = 0)
    ALTER DATABASE [Sales] SET READ_COMMITTED_SNAPSHOT ON WITH NO_WAIT;
IF EXISTS (SELECT 1 FROM sys.databases WHERE name = N'Sales' AND is_broker_enabled = 0)
    ALTER DATABASE [Sales] SET ENABLE_BROKER WITH NO_WAIT;
ALTER DATABASE [Sales] SET TRUSTWORTHY OFF;
ALTER DATABASE [Sales] SET DB_CHAINING OFF;
ALTER DATABASE [Sales] SET RECOVERY FULL;
ALTER DATABASE [Sales] SET PAGE_VERIFY CHECKSUM;
ALTER DATABASE [Sales] SET TARGET_RECOVERY_TIME = 60 SECONDS;
ALTER DATABASE [Sales] SET DELAYED_DURABILITY = DISABLED;
-- A FILESTREAM directory is the instance's: no two databases of one instance can have the same.
IF EXISTS (SELECT 1 FROM sys.database_filestream_options AS o WHERE o.database_id = DB_ID(N'Sales') AND (o.directory_name IS NULL OR o.directory_name <> N'Sales'))
    ALTER DATABASE [Sales] SET FILESTREAM (DIRECTORY_NAME = N'Sales') WITH NO_WAIT;
IF EXISTS (SELECT 1 FROM sys.database_filestream_options AS o WHERE o.database_id = DB_ID(N'Sales') AND o.non_transacted_access <> 3)
    ALTER DATABASE [Sales] SET FILESTREAM (NON_TRANSACTED_ACCESS = FULL) WITH NO_WAIT;
GO
ALTER AUTHORIZATION ON DATABASE::[Sales] TO [CORP\dba];
GO
USE [Sales];
GO
IF DB_NAME() <> N'Sales'
BEGIN
    RAISERROR(N'Database [Sales] is not there: the rest of this script is not run.', 16, 1);
    SET NOEXEC ON;
END
GO
-- The database-scoped configuration that differs from the defaults (secondaries: where set apart):
ALTER DATABASE SCOPED CONFIGURATION SET MAXDOP = 4;
ALTER DATABASE SCOPED CONFIGURATION FOR SECONDARY SET MAXDOP = 2;
ALTER DATABASE SCOPED CONFIGURATION FOR SECONDARY SET LEGACY_CARDINALITY_ESTIMATION = ON;
ALTER DATABASE SCOPED CONFIGURATION SET IDENTITY_CACHE = OFF;
ALTER DATABASE SCOPED CONFIGURATION SET ELEVATE_ONLINE = WHEN_SUPPORTED;
GO
-- Database-scoped credentials are encrypted by the database master key, which no script can carry (its
-- password cannot be read): create it before this part runs, with
--   CREATE MASTER KEY ENCRYPTION BY PASSWORD = N'...';
GO
-- Database scoped credential [ArchiveReader]
-- The secret of database scoped credential [ArchiveReader] cannot be read from the server:
-- write it between the quotes below before running this batch (an empty one makes nothing).
DECLARE @secret nvarchar(4000) = N'';
IF EXISTS (SELECT * FROM sys.database_scoped_credentials WHERE name = N'ArchiveReader')
    PRINT N'Database scoped credential [ArchiveReader] exists already: it is kept as it is.';
ELSE IF ISNULL(@secret, N'') = N''
    RAISERROR(N'Database scoped credential [ArchiveReader] is not created: the secret of database scoped credential [ArchiveReader] is empty. Fill in @secret in this batch and run it again.', 16, 1);
ELSE
BEGIN
    IF NOT EXISTS (SELECT * FROM sys.symmetric_keys WHERE name = N'##MS_DatabaseMasterKey##')
        RAISERROR(N'Database scoped credential [ArchiveReader] is not created: the database has no master key (CREATE MASTER KEY first).', 16, 1);
    ELSE
    BEGIN
        DECLARE @create nvarchar(max) = N'CREATE DATABASE SCOPED CREDENTIAL [ArchiveReader] WITH IDENTITY = N''archive_reader'', SECRET = ' + N'N''' + REPLACE(@secret, N'''', N'''''') + N'''' + N';';
        EXEC sys.sp_executesql @create;
    END
END
GO
-- Database scoped credential [ImportBlob]
-- The secret of database scoped credential [ImportBlob] cannot be read from the server:
-- write it between the quotes below before running this batch (an empty one makes nothing).
DECLARE @secret nvarchar(4000) = N'';
IF EXISTS (SELECT * FROM sys.database_scoped_credentials WHERE name = N'ImportBlob')
    PRINT N'Database scoped credential [ImportBlob] exists already: it is kept as it is.';
ELSE IF ISNULL(@secret, N'') = N''
    RAISERROR(N'Database scoped credential [ImportBlob] is not created: the secret of database scoped credential [ImportBlob] is empty. Fill in @secret in this batch and run it again.', 16, 1);
ELSE
BEGIN
    IF NOT EXISTS (SELECT * FROM sys.symmetric_keys WHERE name = N'##MS_DatabaseMasterKey##')
        RAISERROR(N'Database scoped credential [ImportBlob] is not created: the database has no master key (CREATE MASTER KEY first).', 16, 1);
    ELSE
    BEGIN
        DECLARE @create nvarchar(max) = N'CREATE DATABASE SCOPED CREDENTIAL [ImportBlob] WITH IDENTITY = N''SHARED ACCESS SIGNATURE'', SECRET = ' + N'N''' + REPLACE(@secret, N'''', N'''''') + N'''' + N';';
        EXEC sys.sp_executesql @create;
    END
END
GO
-- External data source [OrderArchive]
IF NOT EXISTS (SELECT * FROM sys.external_data_sources WHERE name = N'OrderArchive')
BEGIN
    IF NOT EXISTS (SELECT * FROM sys.database_scoped_credentials WHERE name = N'ArchiveReader')
        RAISERROR(N'External data source [OrderArchive] is not created: its credential [ArchiveReader] does not exist (its batch above made nothing).', 16, 1);
    ELSE
        CREATE EXTERNAL DATA SOURCE [OrderArchive] WITH (LOCATION = 'sqlserver://archive.corp.example:1433', CONNECTION_OPTIONS = 'Database=OrderArchive', CREDENTIAL = [ArchiveReader], PUSHDOWN = OFF);
END
GO
-- External data source [ImportFiles]
IF NOT EXISTS (SELECT * FROM sys.external_data_sources WHERE name = N'ImportFiles')
BEGIN
    IF NOT EXISTS (SELECT * FROM sys.database_scoped_credentials WHERE name = N'ImportBlob')
        RAISERROR(N'External data source [ImportFiles] is not created: its credential [ImportBlob] does not exist (its batch above made nothing).', 16, 1);
    ELSE
        CREATE EXTERNAL DATA SOURCE [ImportFiles] WITH (LOCATION = 'https://sampleaccount.blob.core.windows.net/imports', CREDENTIAL = [ImportBlob], TYPE = BLOB_STORAGE);
END
GO
IF SCHEMA_ID(N'ref') IS NULL
    EXEC (N'CREATE SCHEMA ' + N'[ref]' + N' AUTHORIZATION ' + N'[dbo]');
IF SCHEMA_ID(N'sales') IS NULL
    EXEC (N'CREATE SCHEMA ' + N'[sales]' + N' AUTHORIZATION ' + N'[dbo]');
IF NOT EXISTS (SELECT 1 FROM sys.fn_listextendedproperty(N'MS_Description', N'SCHEMA', N'dbo', NULL, NULL, NULL, NULL))
    EXEC sys.sp_addextendedproperty @name = N'MS_Description', @value = N'The dbo schema of the sales database.', @level0type = N'SCHEMA', @level0name = N'dbo';
GO
IF NOT EXISTS (SELECT 1 FROM sys.partition_functions WHERE name = N'pf_order_year')
    CREATE PARTITION FUNCTION [pf_order_year] (int) AS RANGE RIGHT FOR VALUES (2023, 2024);
GO
IF NOT EXISTS (SELECT 1 FROM sys.partition_schemes WHERE name = N'ps_order_year')
    CREATE PARTITION SCHEME [ps_order_year] AS PARTITION [pf_order_year] TO ([PRIMARY], [PRIMARY], [PRIMARY]);
GO
-- XML schema collection [sales].[OrderNotes]
IF NOT EXISTS (SELECT 1 FROM sys.xml_schema_collections WHERE name = N'OrderNotes' AND schema_id = SCHEMA_ID(N'sales'))
    CREATE XML SCHEMA COLLECTION [sales].[OrderNotes] AS N'<xsd:schema xmlns:xsd="http://www.w3.org/2001/XMLSchema"><xsd:element name="note" type="xsd:string"/></xsd:schema>';
GO
IF NOT EXISTS (SELECT 1 FROM sys.fn_listextendedproperty(N'MS_Description', N'PARTITION SCHEME', N'ps_order_year', NULL, NULL, NULL, NULL))
    EXEC sys.sp_addextendedproperty @name = N'MS_Description', @value = N'Where each year''s orders go.', @level0type = N'PARTITION SCHEME', @level0name = N'ps_order_year';
IF NOT EXISTS (SELECT 1 FROM sys.fn_listextendedproperty(N'MS_Description', N'PARTITION FUNCTION', N'pf_order_year', NULL, NULL, NULL, NULL))
    EXEC sys.sp_addextendedproperty @name = N'MS_Description', @value = N'Orders by year.', @level0type = N'PARTITION FUNCTION', @level0name = N'pf_order_year';
IF NOT EXISTS (SELECT 1 FROM sys.fn_listextendedproperty(N'MS_Description', N'SCHEMA', N'sales', N'XML SCHEMA COLLECTION', N'OrderNotes', NULL, NULL))
    EXEC sys.sp_addextendedproperty @name = N'MS_Description', @value = N'Notes an order may carry.', @level0type = N'SCHEMA', @level0name = N'sales', @level1type = N'XML SCHEMA COLLECTION', @level1name = N'OrderNotes';
GO
-- Database audit specification [Sales access]: made by the last script of the procedures file, once the objects and principals it names exist and after the server's Audits file, which makes its server audit [Schema changes].
GO
REVOKE CONNECT FROM [guest];
GO
IF EXISTS (SELECT * FROM sys.server_principals WHERE name = N'CORP\Sales Team')
    ALTER LOGIN [CORP\Sales Team] WITH DEFAULT_DATABASE = [Sales];
IF EXISTS (SELECT * FROM sys.server_principals WHERE name = N'report''reader')
    ALTER LOGIN [report'reader] WITH DEFAULT_DATABASE = [Sales];
GO
SET NOEXEC OFF;
GO

=== Tables
USE [Sales];
GO
IF DB_NAME() <> N'Sales'
BEGIN
    RAISERROR(N'Database [Sales] is not there: the rest of this script is not run.', 16, 1);
    SET NOEXEC ON;
END
GO
-- The Tables file of [Sales]. The files of a database run in this order, after the server's Logins file:
-- Database, Users, DBRoles, Rules, Defaults, UDTs, Tables, Views, Procs.
-- Table [ref].[category]
-- An existing [ref].[category] is dropped with its rows and made again empty; the views and procedures files make again what is bound to it.
IF OBJECT_ID(N'[ref].[category]', N'U') IS NOT NULL
BEGIN
    -- Foreign keys of other tables that reference this one would block the drop.
    DECLARE @drop_references nvarchar(max);
    SET @drop_references = N'';
    SELECT @drop_references = @drop_references + N'ALTER TABLE ' + QUOTENAME(SCHEMA_NAME(fk.schema_id))
        + N'.' + QUOTENAME(OBJECT_NAME(fk.parent_object_id)) + N' DROP CONSTRAINT ' + QUOTENAME(fk.name) + N';'
    FROM sys.foreign_keys AS fk
    WHERE fk.referenced_object_id = OBJECT_ID(N'[ref].[category]') AND fk.parent_object_id <> fk.referenced_object_id;
    EXEC (@drop_references);
    DROP TABLE [ref].[category];
END
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
SET ANSI_PADDING ON
GO
CREATE TABLE [ref].[category] (
    [category_id] int IDENTITY(1,1) NOT NULL,
    [parent_id] int NULL,
    [name] nvarchar(60) NOT NULL,
    CONSTRAINT [PK_category] PRIMARY KEY CLUSTERED ([category_id] ASC) WITH (PAD_INDEX = OFF, STATISTICS_NORECOMPUTE = OFF, IGNORE_DUP_KEY = OFF, ALLOW_ROW_LOCKS = ON, ALLOW_PAGE_LOCKS = ON) ON [PRIMARY]
) ON [PRIMARY];
GO
ALTER TABLE [ref].[category] WITH CHECK ADD CONSTRAINT [FK_category_parent] FOREIGN KEY ([parent_id]) REFERENCES [ref].[category] ([category_id]);
GO
SET NOEXEC OFF;
GO

USE [Sales];
GO
IF DB_NAME() <> N'Sales'
BEGIN
    RAISERROR(N'Database [Sales] is not there: the rest of this script is not run.', 16, 1);
    SET NOEXEC ON;
END
GO
-- Table [ref].[city]
-- An existing [ref].[city] is dropped with its rows and made again empty; the views and procedures files make again what is bound to it.
IF OBJECT_ID(N'[ref].[city]', N'U') IS NOT NULL
BEGIN
    -- Foreign keys of other tables that reference this one would block the drop.
    DECLARE @drop_references nvarchar(max);
    SET @drop_references = N'';
    SELECT @drop_references = @drop_references + N'ALTER TABLE ' + QUOTENAME(SCHEMA_NAME(fk.schema_id))
        + N'.' + QUOTENAME(OBJECT_NAME(fk.parent_object_id)) + N' DROP CONSTRAINT ' + QUOTENAME(fk.name) + N';'
    FROM sys.foreign_keys AS fk
    WHERE fk.referenced_object_id = OBJECT_ID(N'[ref].[city]') AND fk.parent_object_id <> fk.referenced_object_id;
    EXEC (@drop_references);
    DROP TABLE [ref].[city];
END
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
SET ANSI_PADDING ON
GO
CREATE TABLE [ref].[city] (
    [city_id] int NOT NULL,
    [country_code] char(2) NOT NULL,
    [name] nvarchar(60) NOT NULL,
    CONSTRAINT [PK_city] PRIMARY KEY CLUSTERED ([city_id] ASC) WITH (PAD_INDEX = OFF, STATISTICS_NORECOMPUTE = OFF, IGNORE_DUP_KEY = OFF, ALLOW_ROW_LOCKS = ON, ALLOW_PAGE_LOCKS = ON) ON [PRIMARY]
) ON [PRIMARY];
GO
SET NOEXEC OFF;
GO

USE [Sales];
GO
IF DB_NAME() <> N'Sales'
BEGIN
    RAISERROR(N'Database [Sales] is not there: the rest of this script is not run.', 16, 1);
    SET NOEXEC ON;
END
GO
-- Table [ref].[country]
-- An existing [ref].[country] is dropped with its rows and made again empty; the views and procedures files make again what is bound to it.
IF OBJECT_ID(N'[ref].[country]', N'U') IS NOT NULL
BEGIN
    -- Foreign keys of other tables that reference this one would block the drop.
    DECLARE @drop_references nvarchar(max);
    SET @drop_references = N'';
    SELECT @drop_references = @drop_references + N'ALTER TABLE ' + QUOTENAME(SCHEMA_NAME(fk.schema_id))
        + N'.' + QUOTENAME(OBJECT_NAME(fk.parent_object_id)) + N' DROP CONSTRAINT ' + QUOTENAME(fk.name) + N';'
    FROM sys.foreign_keys AS fk
    WHERE fk.referenced_object_id = OBJECT_ID(N'[ref].[country]') AND fk.parent_object_id <> fk.referenced_object_id;
    EXEC (@drop_references);
    DROP TABLE [ref].[country];
END
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
SET ANSI_PADDING ON
GO
CREATE TABLE [ref].[country] (
    [code] char(2) NOT NULL,
    [name] nvarchar(60) NOT NULL,
    [capital_city_id] int NULL,
    CONSTRAINT [PK_country] PRIMARY KEY CLUSTERED ([code] ASC) WITH (PAD_INDEX = OFF, STATISTICS_NORECOMPUTE = OFF, IGNORE_DUP_KEY = OFF, ALLOW_ROW_LOCKS = ON, ALLOW_PAGE_LOCKS = ON) ON [PRIMARY]
) ON [PRIMARY];
GO
ALTER TABLE [ref].[country] WITH CHECK ADD CONSTRAINT [FK_country_capital] FOREIGN KEY ([capital_city_id]) REFERENCES [ref].[city] ([city_id]);
ALTER TABLE [ref].[city] WITH CHECK ADD CONSTRAINT [FK_city_country] FOREIGN KEY ([country_code]) REFERENCES [ref].[country] ([code]);
GO
SET NOEXEC OFF;
GO

USE [Sales];
GO
IF DB_NAME() <> N'Sales'
BEGIN
    RAISERROR(N'Database [Sales] is not there: the rest of this script is not run.', 16, 1);
    SET NOEXEC ON;
END
GO
-- Table [ref].[order_status]
-- An existing [ref].[order_status] is dropped with its rows and made again empty; the views and procedures files make again what is bound to it.
IF OBJECT_ID(N'[ref].[order_status]', N'U') IS NOT NULL
BEGIN
    -- Foreign keys of other tables that reference this one would block the drop.
    DECLARE @drop_references nvarchar(max);
    SET @drop_references = N'';
    SELECT @drop_references = @drop_references + N'ALTER TABLE ' + QUOTENAME(SCHEMA_NAME(fk.schema_id))
        + N'.' + QUOTENAME(OBJECT_NAME(fk.parent_object_id)) + N' DROP CONSTRAINT ' + QUOTENAME(fk.name) + N';'
    FROM sys.foreign_keys AS fk
    WHERE fk.referenced_object_id = OBJECT_ID(N'[ref].[order_status]') AND fk.parent_object_id <> fk.referenced_object_id;
    EXEC (@drop_references);
    DROP TABLE [ref].[order_status];
END
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
SET ANSI_PADDING ON
GO
CREATE TABLE [ref].[order_status] (
    [status] tinyint NOT NULL,
    [name] nvarchar(40) NOT NULL,
    [is_final] bit NOT NULL,
    CONSTRAINT [PK_order_status] PRIMARY KEY CLUSTERED ([status] ASC) WITH (PAD_INDEX = OFF, STATISTICS_NORECOMPUTE = OFF, IGNORE_DUP_KEY = OFF, ALLOW_ROW_LOCKS = ON, ALLOW_PAGE_LOCKS = ON) ON [PRIMARY]
) ON [PRIMARY];
GO
SET NOEXEC OFF;
GO

USE [Sales];
GO
IF DB_NAME() <> N'Sales'
BEGIN
    RAISERROR(N'Database [Sales] is not there: the rest of this script is not run.', 16, 1);
    SET NOEXEC ON;
END
GO
-- Table [ref].[type_samples]
-- An existing [ref].[type_samples] is dropped with its rows and made again empty; the views and procedures files make again what is bound to it.
IF OBJECT_ID(N'[ref].[type_samples]', N'U') IS NOT NULL
BEGIN
    -- Foreign keys of other tables that reference this one would block the drop.
    DECLARE @drop_references nvarchar(max);
    SET @drop_references = N'';
    SELECT @drop_references = @drop_references + N'ALTER TABLE ' + QUOTENAME(SCHEMA_NAME(fk.schema_id))
        + N'.' + QUOTENAME(OBJECT_NAME(fk.parent_object_id)) + N' DROP CONSTRAINT ' + QUOTENAME(fk.name) + N';'
    FROM sys.foreign_keys AS fk
    WHERE fk.referenced_object_id = OBJECT_ID(N'[ref].[type_samples]') AND fk.parent_object_id <> fk.referenced_object_id;
    EXEC (@drop_references);
    DROP TABLE [ref].[type_samples];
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
CREATE TABLE [ref].[type_samples] (
    [id] int IDENTITY(1,1) NOT NULL,
    [c_tinyint] tinyint NULL,
    [c_smallint] smallint NULL,
    [c_int] int NULL,
    [c_bigint] bigint NULL,
    [c_bit] bit NULL,
    [c_decimal] decimal(12, 4) NULL,
    [c_numeric] decimal(38, 10) NULL,
    [c_money] money NULL,
    [c_smallmoney] smallmoney NULL,
    [c_float] float NULL,
    [c_real] real NULL,
    [c_date] date NULL,
    [c_time] time(7) NULL,
    [c_datetime2] datetime2(7) NULL,
    [c_datetimeoffset] datetimeoffset(7) NULL,
    [c_datetime] datetime NULL,
    [c_smalldatetime] smalldatetime NULL,
    [c_char] char(5) NULL,
    [c_varchar] varchar(50) NULL,
    [c_nchar] nchar(5) NULL,
    [c_nvarchar] nvarchar(max) NULL,
    [c_text] text NULL,
    [c_ntext] ntext NULL,
    [c_xml] xml NULL,
    [c_binary] binary(4) NULL,
    [c_varbinary] varbinary(max) NULL,
    [c_image] image NULL,
    [c_guid] uniqueidentifier NULL,
    [c_hierarchyid] hierarchyid NULL,
    [c_geography] geography NULL,
    [c_geometry] geometry NULL,
    [c_variant] sql_variant NULL,
    [c_computed] AS ([c_int]+(1)),
    [c_rowversion] timestamp NOT NULL,
    CONSTRAINT [PK_type_samples] PRIMARY KEY CLUSTERED ([id] ASC) WITH (PAD_INDEX = OFF, STATISTICS_NORECOMPUTE = OFF, IGNORE_DUP_KEY = OFF, ALLOW_ROW_LOCKS = ON, ALLOW_PAGE_LOCKS = ON) ON [PRIMARY]
) ON [PRIMARY];
GO
SET NOEXEC OFF;
GO

USE [Sales];
GO
IF DB_NAME() <> N'Sales'
BEGIN
    RAISERROR(N'Database [Sales] is not there: the rest of this script is not run.', 16, 1);
    SET NOEXEC ON;
END
GO
-- Table [sales].[Region]]Codes]
-- An existing [sales].[Region]]Codes] is dropped with its rows and made again empty; the views and procedures files make again what is bound to it.
IF OBJECT_ID(N'[sales].[Region]]Codes]', N'U') IS NOT NULL
BEGIN
    -- Foreign keys of other tables that reference this one would block the drop.
    DECLARE @drop_references nvarchar(max);
    SET @drop_references = N'';
    SELECT @drop_references = @drop_references + N'ALTER TABLE ' + QUOTENAME(SCHEMA_NAME(fk.schema_id))
        + N'.' + QUOTENAME(OBJECT_NAME(fk.parent_object_id)) + N' DROP CONSTRAINT ' + QUOTENAME(fk.name) + N';'
    FROM sys.foreign_keys AS fk
    WHERE fk.referenced_object_id = OBJECT_ID(N'[sales].[Region]]Codes]') AND fk.parent_object_id <> fk.referenced_object_id;
    EXEC (@drop_references);
    DROP TABLE [sales].[Region]]Codes];
END
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
SET ANSI_PADDING ON
GO
CREATE TABLE [sales].[Region]]Codes] (
    [region_code] char(3) NOT NULL,
    [region_name] nvarchar(50) NOT NULL,
    CONSTRAINT [PK_Region]]Codes] PRIMARY KEY CLUSTERED ([region_code] ASC) WITH (PAD_INDEX = OFF, STATISTICS_NORECOMPUTE = OFF, IGNORE_DUP_KEY = OFF, ALLOW_ROW_LOCKS = ON, ALLOW_PAGE_LOCKS = ON) ON [PRIMARY]
) ON [PRIMARY];
GO
SET NOEXEC OFF;
GO

USE [Sales];
GO
IF DB_NAME() <> N'Sales'
BEGIN
    RAISERROR(N'Database [Sales] is not there: the rest of this script is not run.', 16, 1);
    SET NOEXEC ON;
END
GO
-- Table [sales].[archived_orders]
-- An existing [sales].[archived_orders] is dropped with its rows and made again empty; the views and procedures files make again what is bound to it.
IF OBJECT_ID(N'[sales].[archived_orders]', N'U') IS NOT NULL
BEGIN
    -- Foreign keys of other tables that reference this one would block the drop.
    DECLARE @drop_references nvarchar(max);
    SET @drop_references = N'';
    SELECT @drop_references = @drop_references + N'ALTER TABLE ' + QUOTENAME(SCHEMA_NAME(fk.schema_id))
        + N'.' + QUOTENAME(OBJECT_NAME(fk.parent_object_id)) + N' DROP CONSTRAINT ' + QUOTENAME(fk.name) + N';'
    FROM sys.foreign_keys AS fk
    WHERE fk.referenced_object_id = OBJECT_ID(N'[sales].[archived_orders]') AND fk.parent_object_id <> fk.referenced_object_id;
    EXEC (@drop_references);
    DROP TABLE [sales].[archived_orders];
END
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
SET ANSI_PADDING ON
GO
CREATE TABLE [sales].[archived_orders] (
    [order_year] int NOT NULL,
    [order_id] bigint NOT NULL
) ON [ps_order_year]([order_year]);
GO
CREATE CLUSTERED INDEX [CIX_archived_orders] ON [sales].[archived_orders] ([order_year] ASC, [order_id] ASC) WITH (PAD_INDEX = OFF, STATISTICS_NORECOMPUTE = OFF, ALLOW_ROW_LOCKS = ON, ALLOW_PAGE_LOCKS = ON, DATA_COMPRESSION = PAGE ON PARTITIONS (1 TO 2), DATA_COMPRESSION = ROW ON PARTITIONS (3)) ON [ps_order_year]([order_year]);
GO
SET NOEXEC OFF;
GO

USE [Sales];
GO
IF DB_NAME() <> N'Sales'
BEGIN
    RAISERROR(N'Database [Sales] is not there: the rest of this script is not run.', 16, 1);
    SET NOEXEC ON;
END
GO
-- Table [sales].[audit_log]
-- An existing [sales].[audit_log] is dropped with its rows and made again empty; the views and procedures files make again what is bound to it.
IF OBJECT_ID(N'[sales].[audit_log]', N'U') IS NOT NULL
BEGIN
    -- Foreign keys of other tables that reference this one would block the drop.
    DECLARE @drop_references nvarchar(max);
    SET @drop_references = N'';
    SELECT @drop_references = @drop_references + N'ALTER TABLE ' + QUOTENAME(SCHEMA_NAME(fk.schema_id))
        + N'.' + QUOTENAME(OBJECT_NAME(fk.parent_object_id)) + N' DROP CONSTRAINT ' + QUOTENAME(fk.name) + N';'
    FROM sys.foreign_keys AS fk
    WHERE fk.referenced_object_id = OBJECT_ID(N'[sales].[audit_log]') AND fk.parent_object_id <> fk.referenced_object_id;
    EXEC (@drop_references);
    DROP TABLE [sales].[audit_log];
END
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
SET ANSI_PADDING ON
GO
CREATE TABLE [sales].[audit_log] (
    [entry_id] int IDENTITY(1,1) NOT NULL,
    [message] nvarchar(400) NOT NULL,
    [ledger_start_transaction_id] bigint GENERATED ALWAYS AS TRANSACTION_ID START HIDDEN NOT NULL,
    [ledger_start_sequence_number] bigint GENERATED ALWAYS AS SEQUENCE_NUMBER START HIDDEN NOT NULL
) ON [PRIMARY] WITH (LEDGER = ON (APPEND_ONLY = ON));
GO
SET NOEXEC OFF;
GO

USE [Sales];
GO
IF DB_NAME() <> N'Sales'
BEGIN
    RAISERROR(N'Database [Sales] is not there: the rest of this script is not run.', 16, 1);
    SET NOEXEC ON;
END
GO
-- Table [sales].[cart]
-- An existing [sales].[cart] is dropped with its rows and made again empty; the views and procedures files make again what is bound to it.
IF OBJECT_ID(N'[sales].[cart]', N'U') IS NOT NULL
BEGIN
    -- Foreign keys of other tables that reference this one would block the drop.
    DECLARE @drop_references nvarchar(max);
    SET @drop_references = N'';
    SELECT @drop_references = @drop_references + N'ALTER TABLE ' + QUOTENAME(SCHEMA_NAME(fk.schema_id))
        + N'.' + QUOTENAME(OBJECT_NAME(fk.parent_object_id)) + N' DROP CONSTRAINT ' + QUOTENAME(fk.name) + N';'
    FROM sys.foreign_keys AS fk
    WHERE fk.referenced_object_id = OBJECT_ID(N'[sales].[cart]') AND fk.parent_object_id <> fk.referenced_object_id;
    EXEC (@drop_references);
    DECLARE @drop_view nvarchar(max), @last_view nvarchar(max);
    WHILE 1 = 1
    BEGIN
        SET @drop_view = NULL;
        WITH bound AS (
            SELECT d.referencing_id AS id, 1 AS depth FROM sys.sql_expression_dependencies AS d
            WHERE d.referenced_id = OBJECT_ID(N'[sales].[cart]') AND d.is_schema_bound_reference = 1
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
    DROP TABLE [sales].[cart];
END
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
SET ANSI_PADDING ON
GO
CREATE TABLE [sales].[cart] (
    [cart_id] int NOT NULL,
    [customer_id] int NOT NULL,
    [product] nvarchar(100) NOT NULL,
    [quantity] int NOT NULL,
    CONSTRAINT [PK_cart] PRIMARY KEY NONCLUSTERED HASH ([cart_id]) WITH (BUCKET_COUNT = 1024),
    INDEX [IX_cart_customer] NONCLUSTERED ([customer_id] ASC)
) WITH (MEMORY_OPTIMIZED = ON, DURABILITY = SCHEMA_AND_DATA);
GO
SET NOEXEC OFF;
GO

USE [Sales];
GO
IF DB_NAME() <> N'Sales'
BEGIN
    RAISERROR(N'Database [Sales] is not there: the rest of this script is not run.', 16, 1);
    SET NOEXEC ON;
END
GO
-- Table [sales].[customers]
-- An existing [sales].[customers] is dropped with its rows and made again empty; the views and procedures files make again what is bound to it.
IF OBJECT_ID(N'[sales].[customers]', N'U') IS NOT NULL
BEGIN
    -- Foreign keys of other tables that reference this one would block the drop.
    DECLARE @drop_references nvarchar(max);
    SET @drop_references = N'';
    SELECT @drop_references = @drop_references + N'ALTER TABLE ' + QUOTENAME(SCHEMA_NAME(fk.schema_id))
        + N'.' + QUOTENAME(OBJECT_NAME(fk.parent_object_id)) + N' DROP CONSTRAINT ' + QUOTENAME(fk.name) + N';'
    FROM sys.foreign_keys AS fk
    WHERE fk.referenced_object_id = OBJECT_ID(N'[sales].[customers]') AND fk.parent_object_id <> fk.referenced_object_id;
    EXEC (@drop_references);
    DROP TABLE [sales].[customers];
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
CREATE TABLE [sales].[customers] (
    [customer_id] int IDENTITY(1000,1) NOT NULL,
    [name] nvarchar(100) MASKED WITH (FUNCTION = 'partial(2,"XX",0)') NOT NULL,
    [email] nvarchar(256) MASKED WITH (FUNCTION = 'email()') NULL,
    [region_code] char(3) NULL,
    [row_guid] uniqueidentifier ROWGUIDCOL NOT NULL CONSTRAINT [DF_customers_row_guid] DEFAULT (newsequentialid()),
    CONSTRAINT [PK_customers] PRIMARY KEY CLUSTERED ([customer_id] ASC) WITH (PAD_INDEX = OFF, STATISTICS_NORECOMPUTE = OFF, IGNORE_DUP_KEY = OFF, ALLOW_ROW_LOCKS = ON, ALLOW_PAGE_LOCKS = ON) ON [PRIMARY]
) ON [PRIMARY];
GO
CREATE UNIQUE NONCLUSTERED INDEX [IX_customers_email] ON [sales].[customers] ([email] ASC) WHERE ([email] IS NOT NULL) WITH (PAD_INDEX = OFF, STATISTICS_NORECOMPUTE = OFF, IGNORE_DUP_KEY = OFF, ALLOW_ROW_LOCKS = ON, ALLOW_PAGE_LOCKS = ON) ON [PRIMARY];
GO
ALTER TABLE [sales].[customers] WITH CHECK ADD CONSTRAINT [FK_customers_region] FOREIGN KEY ([region_code]) REFERENCES [sales].[Region]]Codes] ([region_code]);
GO
SET NOEXEC OFF;
GO

USE [Sales];
GO
IF DB_NAME() <> N'Sales'
BEGIN
    RAISERROR(N'Database [Sales] is not there: the rest of this script is not run.', 16, 1);
    SET NOEXEC ON;
END
GO
-- Table [sales].[documents]
-- An existing [sales].[documents] is dropped with its rows and made again empty; the views and procedures files make again what is bound to it.
IF OBJECT_ID(N'[sales].[documents]', N'U') IS NOT NULL
BEGIN
    -- Foreign keys of other tables that reference this one would block the drop.
    DECLARE @drop_references nvarchar(max);
    SET @drop_references = N'';
    SELECT @drop_references = @drop_references + N'ALTER TABLE ' + QUOTENAME(SCHEMA_NAME(fk.schema_id))
        + N'.' + QUOTENAME(OBJECT_NAME(fk.parent_object_id)) + N' DROP CONSTRAINT ' + QUOTENAME(fk.name) + N';'
    FROM sys.foreign_keys AS fk
    WHERE fk.referenced_object_id = OBJECT_ID(N'[sales].[documents]') AND fk.parent_object_id <> fk.referenced_object_id;
    EXEC (@drop_references);
    DROP TABLE [sales].[documents];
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
CREATE TABLE [sales].[documents] (
    [document_id] int NOT NULL,
    [body] xml NULL,
    [place] geography NULL,
    [header] xml NULL,
    CONSTRAINT [PK_documents] PRIMARY KEY CLUSTERED ([document_id] ASC) WITH (PAD_INDEX = OFF, STATISTICS_NORECOMPUTE = OFF, IGNORE_DUP_KEY = OFF, ALLOW_ROW_LOCKS = ON, ALLOW_PAGE_LOCKS = ON) ON [PRIMARY]
) ON [PRIMARY] TEXTIMAGE_ON [PRIMARY];
GO
CREATE PRIMARY XML INDEX [PXML_documents_body] ON [sales].[documents] ([body]) WITH (PAD_INDEX = OFF, ALLOW_ROW_LOCKS = ON, ALLOW_PAGE_LOCKS = ON);
CREATE SPATIAL INDEX [SIX_documents_place] ON [sales].[documents] ([place]) USING GEOGRAPHY_GRID WITH (GRIDS = (LEVEL_1 = MEDIUM, LEVEL_2 = MEDIUM, LEVEL_3 = MEDIUM, LEVEL_4 = MEDIUM), CELLS_PER_OBJECT = 16, PAD_INDEX = OFF, STATISTICS_NORECOMPUTE = OFF, ALLOW_ROW_LOCKS = ON, ALLOW_PAGE_LOCKS = ON) ON [PRIMARY];
CREATE SELECTIVE XML INDEX [SXI_documents_header] ON [sales].[documents] ([header]) WITH XMLNAMESPACES (N'urn:example:header' AS [h]) FOR ([title] = N'/h:header/h:title' AS XQUERY N'xs:string' MAXLENGTH(200) SINGLETON, [amount] = N'/h:header/h:amount' AS SQL decimal(10, 2)) WITH (PAD_INDEX = OFF, ALLOW_ROW_LOCKS = ON, ALLOW_PAGE_LOCKS = ON);
CREATE XML INDEX [SXML_documents_body_path] ON [sales].[documents] ([body]) USING XML INDEX [PXML_documents_body] FOR PATH WITH (PAD_INDEX = OFF, ALLOW_ROW_LOCKS = ON, ALLOW_PAGE_LOCKS = ON);
CREATE XML INDEX [SXI_documents_header_title] ON [sales].[documents] ([header]) USING XML INDEX [SXI_documents_header] FOR ([title]) WITH (PAD_INDEX = OFF, ALLOW_ROW_LOCKS = ON, ALLOW_PAGE_LOCKS = ON);
GO
IF NOT EXISTS (SELECT 1 FROM sys.fn_listextendedproperty(N'MS_Description', N'SCHEMA', N'sales', N'TABLE', N'documents', N'INDEX', N'PXML_documents_body'))
    EXEC sys.sp_addextendedproperty @name = N'MS_Description', @value = N'The documents'' primary XML index.', @level0type = N'SCHEMA', @level0name = N'sales', @level1type = N'TABLE', @level1name = N'documents', @level2type = N'INDEX', @level2name = N'PXML_documents_body';
IF NOT EXISTS (SELECT 1 FROM sys.fn_listextendedproperty(N'MS_Description', N'SCHEMA', N'sales', N'TABLE', N'documents', N'INDEX', N'SIX_documents_place'))
    EXEC sys.sp_addextendedproperty @name = N'MS_Description', @value = N'Where documents were written.', @level0type = N'SCHEMA', @level0name = N'sales', @level1type = N'TABLE', @level1name = N'documents', @level2type = N'INDEX', @level2name = N'SIX_documents_place';
GO
SET NOEXEC OFF;
GO

USE [Sales];
GO
IF DB_NAME() <> N'Sales'
BEGIN
    RAISERROR(N'Database [Sales] is not there: the rest of this script is not run.', 16, 1);
    SET NOEXEC ON;
END
GO
-- Table [sales].[invoice_scans]
-- An existing [sales].[invoice_scans] is dropped with its rows and made again empty; the views and procedures files make again what is bound to it.
IF OBJECT_ID(N'[sales].[invoice_scans]', N'U') IS NOT NULL
BEGIN
    -- Foreign keys of other tables that reference this one would block the drop.
    DECLARE @drop_references nvarchar(max);
    SET @drop_references = N'';
    SELECT @drop_references = @drop_references + N'ALTER TABLE ' + QUOTENAME(SCHEMA_NAME(fk.schema_id))
        + N'.' + QUOTENAME(OBJECT_NAME(fk.parent_object_id)) + N' DROP CONSTRAINT ' + QUOTENAME(fk.name) + N';'
    FROM sys.foreign_keys AS fk
    WHERE fk.referenced_object_id = OBJECT_ID(N'[sales].[invoice_scans]') AND fk.parent_object_id <> fk.referenced_object_id;
    EXEC (@drop_references);
    DROP TABLE [sales].[invoice_scans];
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
-- A FileTable: it needs FILESTREAM enabled on this instance and the database's FILESTREAM filegroup and directory, which the database's file makes.
CREATE TABLE [sales].[invoice_scans] AS FILETABLE ON [PRIMARY] TEXTIMAGE_ON [PRIMARY] FILESTREAM_ON [DocumentStore] WITH (FILETABLE_DIRECTORY = N'Invoice Scans', FILETABLE_COLLATE_FILENAME = Latin1_General_CI_AS, FILETABLE_PRIMARY_KEY_CONSTRAINT_NAME = [PK__invoice___5A5B77D5E1D8F3A1], FILETABLE_STREAMID_UNIQUE_CONSTRAINT_NAME = [UQ__invoice___9DD95BAF2E1D5C40], FILETABLE_FULLPATH_UNIQUE_CONSTRAINT_NAME = [UQ__invoice___A236CBB3B0C1A27D]);
GO
ALTER TABLE [sales].[invoice_scans] WITH CHECK ADD CONSTRAINT [CK_invoice_scans_no_folders] CHECK ([is_directory]=(0));
GO
CREATE NONCLUSTERED INDEX [IX_invoice_scans_created] ON [sales].[invoice_scans] ([creation_time] DESC) WITH (PAD_INDEX = OFF, STATISTICS_NORECOMPUTE = OFF, ALLOW_ROW_LOCKS = ON, ALLOW_PAGE_LOCKS = ON) ON [PRIMARY];
GO
GRANT SELECT ON OBJECT::[sales].[invoice_scans] TO [order_entry];
GO
SET NOEXEC OFF;
GO

USE [Sales];
GO
IF DB_NAME() <> N'Sales'
BEGIN
    RAISERROR(N'Database [Sales] is not there: the rest of this script is not run.', 16, 1);
    SET NOEXEC ON;
END
GO
-- Table [sales].[orders]
-- An existing [sales].[orders] is dropped with its rows and made again empty; the views and procedures files make again what is bound to it.
IF OBJECT_ID(N'[sales].[orders]', N'U') IS NOT NULL
BEGIN
    IF OBJECT_ID(N'[sales].[order_access]', N'SP') IS NOT NULL
        DROP SECURITY POLICY [sales].[order_access];
    -- Foreign keys of other tables that reference this one would block the drop.
    DECLARE @drop_references nvarchar(max);
    SET @drop_references = N'';
    SELECT @drop_references = @drop_references + N'ALTER TABLE ' + QUOTENAME(SCHEMA_NAME(fk.schema_id))
        + N'.' + QUOTENAME(OBJECT_NAME(fk.parent_object_id)) + N' DROP CONSTRAINT ' + QUOTENAME(fk.name) + N';'
    FROM sys.foreign_keys AS fk
    WHERE fk.referenced_object_id = OBJECT_ID(N'[sales].[orders]') AND fk.parent_object_id <> fk.referenced_object_id;
    EXEC (@drop_references);
    DROP TABLE [sales].[orders];
END
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
SET ANSI_PADDING ON
GO
CREATE TABLE [sales].[orders] (
    [order_id] bigint IDENTITY(1,1) NOT NULL,
    [customer_id] int NOT NULL,
    [ordered_at] datetime NOT NULL CONSTRAINT [DF_orders_ordered_at] DEFAULT (getdate()),
    [status] tinyint NOT NULL CONSTRAINT [CK_orders_status] CHECK ([status]>=(0) AND [status]<=(9)),
    CONSTRAINT [PK_orders] PRIMARY KEY CLUSTERED ([order_id] ASC) WITH (PAD_INDEX = OFF, STATISTICS_NORECOMPUTE = OFF, IGNORE_DUP_KEY = OFF, ALLOW_ROW_LOCKS = ON, ALLOW_PAGE_LOCKS = ON) ON [PRIMARY]
) ON [PRIMARY];
GO
CREATE NONCLUSTERED INDEX [IX_orders_customer] ON [sales].[orders] ([customer_id] ASC, [ordered_at] DESC) INCLUDE ([status]) WITH (PAD_INDEX = OFF, STATISTICS_NORECOMPUTE = OFF, ALLOW_ROW_LOCKS = ON, ALLOW_PAGE_LOCKS = ON) ON [PRIMARY];
GO
ALTER TABLE [sales].[orders] WITH CHECK ADD CONSTRAINT [FK_orders_customers] FOREIGN KEY ([customer_id]) REFERENCES [sales].[customers] ([customer_id]);
GO
SET NOEXEC OFF;
GO

USE [Sales];
GO
IF DB_NAME() <> N'Sales'
BEGIN
    RAISERROR(N'Database [Sales] is not there: the rest of this script is not run.', 16, 1);
    SET NOEXEC ON;
END
GO
-- Table [sales].[order_lines]
-- An existing [sales].[order_lines] is dropped with its rows and made again empty; the views and procedures files make again what is bound to it.
IF OBJECT_ID(N'[sales].[order_lines]', N'U') IS NOT NULL
BEGIN
    -- Foreign keys of other tables that reference this one would block the drop.
    DECLARE @drop_references nvarchar(max);
    SET @drop_references = N'';
    SELECT @drop_references = @drop_references + N'ALTER TABLE ' + QUOTENAME(SCHEMA_NAME(fk.schema_id))
        + N'.' + QUOTENAME(OBJECT_NAME(fk.parent_object_id)) + N' DROP CONSTRAINT ' + QUOTENAME(fk.name) + N';'
    FROM sys.foreign_keys AS fk
    WHERE fk.referenced_object_id = OBJECT_ID(N'[sales].[order_lines]') AND fk.parent_object_id <> fk.referenced_object_id;
    EXEC (@drop_references);
    DROP TABLE [sales].[order_lines];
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
CREATE TABLE [sales].[order_lines] (
    [order_id] bigint NOT NULL,
    [line_no] smallint NOT NULL,
    [product] nvarchar(100) NOT NULL,
    [quantity] int NOT NULL,
    [unit_price] decimal(10, 2) NOT NULL,
    [line_total] AS ([quantity]*[unit_price]),
    CONSTRAINT [PK_order_lines] PRIMARY KEY CLUSTERED ([order_id] ASC, [line_no] ASC) WITH (PAD_INDEX = OFF, STATISTICS_NORECOMPUTE = OFF, IGNORE_DUP_KEY = OFF, ALLOW_ROW_LOCKS = ON, ALLOW_PAGE_LOCKS = ON) ON [PRIMARY]
) ON [PRIMARY];
GO
ALTER TABLE [sales].[order_lines] WITH NOCHECK ADD CONSTRAINT [CK_order_lines_quantity] CHECK ([quantity]>(0));
ALTER TABLE [sales].[order_lines] NOCHECK CONSTRAINT [CK_order_lines_quantity];
GO
ALTER TABLE [sales].[order_lines] WITH CHECK ADD CONSTRAINT [FK_order_lines_orders] FOREIGN KEY ([order_id]) REFERENCES [sales].[orders] ([order_id]) ON DELETE CASCADE;
GO
SET NOEXEC OFF;
GO

USE [Sales];
GO
IF DB_NAME() <> N'Sales'
BEGIN
    RAISERROR(N'Database [Sales] is not there: the rest of this script is not run.', 16, 1);
    SET NOEXEC ON;
END
GO
-- Table [sales].[person]
-- An existing [sales].[person] is dropped with its rows and made again empty; the views and procedures files make again what is bound to it.
IF OBJECT_ID(N'[sales].[person]', N'U') IS NOT NULL
BEGIN
    IF OBJECT_ID(N'[sales].[EC_refers]', N'EC') IS NOT NULL
        ALTER TABLE [sales].[refers] DROP CONSTRAINT [EC_refers];
    -- Foreign keys of other tables that reference this one would block the drop.
    DECLARE @drop_references nvarchar(max);
    SET @drop_references = N'';
    SELECT @drop_references = @drop_references + N'ALTER TABLE ' + QUOTENAME(SCHEMA_NAME(fk.schema_id))
        + N'.' + QUOTENAME(OBJECT_NAME(fk.parent_object_id)) + N' DROP CONSTRAINT ' + QUOTENAME(fk.name) + N';'
    FROM sys.foreign_keys AS fk
    WHERE fk.referenced_object_id = OBJECT_ID(N'[sales].[person]') AND fk.parent_object_id <> fk.referenced_object_id;
    EXEC (@drop_references);
    DROP TABLE [sales].[person];
END
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
SET ANSI_PADDING ON
GO
CREATE TABLE [sales].[person] (
    [customer_id] int NOT NULL,
    [name] nvarchar(100) NOT NULL
) AS NODE ON [PRIMARY];
GO
SET NOEXEC OFF;
GO

USE [Sales];
GO
IF DB_NAME() <> N'Sales'
BEGIN
    RAISERROR(N'Database [Sales] is not there: the rest of this script is not run.', 16, 1);
    SET NOEXEC ON;
END
GO
-- Table [sales].[price_list_history]
-- Table [sales].[price_list_history] is the history table of [sales].[price_list], which is made after it and takes it with SYSTEM_VERSIONING = ON.
-- An existing [sales].[price_list_history] is dropped with its rows and made again empty; the views and procedures files make again what is bound to it.
IF OBJECT_ID(N'[sales].[price_list_history]', N'U') IS NOT NULL
BEGIN
    IF OBJECTPROPERTY(OBJECT_ID(N'[sales].[price_list]'), N'TableTemporalType') = 2
        ALTER TABLE [sales].[price_list] SET (SYSTEM_VERSIONING = OFF);
    -- Foreign keys of other tables that reference this one would block the drop.
    DECLARE @drop_references nvarchar(max);
    SET @drop_references = N'';
    SELECT @drop_references = @drop_references + N'ALTER TABLE ' + QUOTENAME(SCHEMA_NAME(fk.schema_id))
        + N'.' + QUOTENAME(OBJECT_NAME(fk.parent_object_id)) + N' DROP CONSTRAINT ' + QUOTENAME(fk.name) + N';'
    FROM sys.foreign_keys AS fk
    WHERE fk.referenced_object_id = OBJECT_ID(N'[sales].[price_list_history]') AND fk.parent_object_id <> fk.referenced_object_id;
    EXEC (@drop_references);
    DROP TABLE [sales].[price_list_history];
END
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
SET ANSI_PADDING ON
GO
CREATE TABLE [sales].[price_list_history] (
    [product] nvarchar(100) NOT NULL,
    [unit_price] decimal(10, 2) NOT NULL,
    [valid_from] datetime2(7) NOT NULL,
    [valid_to] datetime2(7) NOT NULL
) ON [PRIMARY];
GO
CREATE CLUSTERED INDEX [ix_price_list_history] ON [sales].[price_list_history] ([valid_to] ASC, [valid_from] ASC) WITH (PAD_INDEX = OFF, STATISTICS_NORECOMPUTE = OFF, ALLOW_ROW_LOCKS = ON, ALLOW_PAGE_LOCKS = ON) ON [PRIMARY];
GO
SET NOEXEC OFF;
GO

USE [Sales];
GO
IF DB_NAME() <> N'Sales'
BEGIN
    RAISERROR(N'Database [Sales] is not there: the rest of this script is not run.', 16, 1);
    SET NOEXEC ON;
END
GO
-- Table [sales].[price_list]
-- An existing [sales].[price_list] is dropped with its rows and made again empty; the views and procedures files make again what is bound to it.
IF OBJECT_ID(N'[sales].[price_list]', N'U') IS NOT NULL
BEGIN
    IF OBJECTPROPERTY(OBJECT_ID(N'[sales].[price_list]'), N'TableTemporalType') = 2
        ALTER TABLE [sales].[price_list] SET (SYSTEM_VERSIONING = OFF);
    -- Foreign keys of other tables that reference this one would block the drop.
    DECLARE @drop_references nvarchar(max);
    SET @drop_references = N'';
    SELECT @drop_references = @drop_references + N'ALTER TABLE ' + QUOTENAME(SCHEMA_NAME(fk.schema_id))
        + N'.' + QUOTENAME(OBJECT_NAME(fk.parent_object_id)) + N' DROP CONSTRAINT ' + QUOTENAME(fk.name) + N';'
    FROM sys.foreign_keys AS fk
    WHERE fk.referenced_object_id = OBJECT_ID(N'[sales].[price_list]') AND fk.parent_object_id <> fk.referenced_object_id;
    EXEC (@drop_references);
    DROP TABLE [sales].[price_list];
END
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
SET ANSI_PADDING ON
GO
CREATE TABLE [sales].[price_list] (
    [product] nvarchar(100) NOT NULL,
    [unit_price] decimal(10, 2) NOT NULL,
    [valid_from] datetime2(7) GENERATED ALWAYS AS ROW START HIDDEN NOT NULL,
    [valid_to] datetime2(7) GENERATED ALWAYS AS ROW END HIDDEN NOT NULL,
    CONSTRAINT [PK_price_list] PRIMARY KEY CLUSTERED ([product] ASC) WITH (PAD_INDEX = OFF, STATISTICS_NORECOMPUTE = OFF, IGNORE_DUP_KEY = OFF, ALLOW_ROW_LOCKS = ON, ALLOW_PAGE_LOCKS = ON) ON [PRIMARY],
    PERIOD FOR SYSTEM_TIME ([valid_from], [valid_to])
) ON [PRIMARY] WITH (SYSTEM_VERSIONING = ON (HISTORY_TABLE = [sales].[price_list_history], DATA_CONSISTENCY_CHECK = ON, HISTORY_RETENTION_PERIOD = 6 MONTHS));
GO
SET NOEXEC OFF;
GO

USE [Sales];
GO
IF DB_NAME() <> N'Sales'
BEGIN
    RAISERROR(N'Database [Sales] is not there: the rest of this script is not run.', 16, 1);
    SET NOEXEC ON;
END
GO
-- Table [sales].[refers]
-- An existing [sales].[refers] is dropped with its rows and made again empty; the views and procedures files make again what is bound to it.
IF OBJECT_ID(N'[sales].[refers]', N'U') IS NOT NULL
BEGIN
    -- Foreign keys of other tables that reference this one would block the drop.
    DECLARE @drop_references nvarchar(max);
    SET @drop_references = N'';
    SELECT @drop_references = @drop_references + N'ALTER TABLE ' + QUOTENAME(SCHEMA_NAME(fk.schema_id))
        + N'.' + QUOTENAME(OBJECT_NAME(fk.parent_object_id)) + N' DROP CONSTRAINT ' + QUOTENAME(fk.name) + N';'
    FROM sys.foreign_keys AS fk
    WHERE fk.referenced_object_id = OBJECT_ID(N'[sales].[refers]') AND fk.parent_object_id <> fk.referenced_object_id;
    EXEC (@drop_references);
    DROP TABLE [sales].[refers];
END
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
SET ANSI_PADDING ON
GO
CREATE TABLE [sales].[refers] (
    [since] date NULL,
    CONSTRAINT [EC_refers] CONNECTION ([sales].[person] TO [sales].[person]) ON DELETE CASCADE
) AS EDGE ON [PRIMARY];
GO
CREATE NONCLUSTERED INDEX [IX_refers_from_to] ON [sales].[refers] ($from_id ASC, $to_id ASC) WITH (PAD_INDEX = OFF, STATISTICS_NORECOMPUTE = OFF, ALLOW_ROW_LOCKS = ON, ALLOW_PAGE_LOCKS = ON) ON [PRIMARY];
GO
SET NOEXEC OFF;
GO

USE [Sales];
GO
IF DB_NAME() <> N'Sales'
BEGIN
    RAISERROR(N'Database [Sales] is not there: the rest of this script is not run.', 16, 1);
    SET NOEXEC ON;
END
GO
-- Table [sales].[session_cache]
-- An existing [sales].[session_cache] is dropped with its rows and made again empty; the views and procedures files make again what is bound to it.
IF OBJECT_ID(N'[sales].[session_cache]', N'U') IS NOT NULL
BEGIN
    -- Foreign keys of other tables that reference this one would block the drop.
    DECLARE @drop_references nvarchar(max);
    SET @drop_references = N'';
    SELECT @drop_references = @drop_references + N'ALTER TABLE ' + QUOTENAME(SCHEMA_NAME(fk.schema_id))
        + N'.' + QUOTENAME(OBJECT_NAME(fk.parent_object_id)) + N' DROP CONSTRAINT ' + QUOTENAME(fk.name) + N';'
    FROM sys.foreign_keys AS fk
    WHERE fk.referenced_object_id = OBJECT_ID(N'[sales].[session_cache]') AND fk.parent_object_id <> fk.referenced_object_id;
    EXEC (@drop_references);
    DROP TABLE [sales].[session_cache];
END
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
SET ANSI_PADDING ON
GO
CREATE TABLE [sales].[session_cache] (
    [session_id] uniqueidentifier NOT NULL,
    [payload] nvarchar(4000) NULL,
    CONSTRAINT [PK_session_cache] PRIMARY KEY NONCLUSTERED ([session_id] ASC)
) WITH (MEMORY_OPTIMIZED = ON, DURABILITY = SCHEMA_ONLY);
GO
SET NOEXEC OFF;
GO

=== Views
USE [Sales];
GO
IF DB_NAME() <> N'Sales'
BEGIN
    RAISERROR(N'Database [Sales] is not there: the rest of this script is not run.', 16, 1);
    SET NOEXEC ON;
END
GO
-- The Views file of [Sales]. The files of a database run in this order, after the server's Logins file:
-- Database, Users, DBRoles, Rules, Defaults, UDTs, Tables, Views, Procs.
-- View [sales].[audit_log_Ledger]
-- View [sales].[audit_log_Ledger] is the ledger view of a ledger table: the server makes it with the table.
GO
SET NOEXEC OFF;
GO

USE [Sales];
GO
IF DB_NAME() <> N'Sales'
BEGIN
    RAISERROR(N'Database [Sales] is not there: the rest of this script is not run.', 16, 1);
    SET NOEXEC ON;
END
GO
-- View [sales].[open_orders]
IF OBJECT_ID(N'[sales].[open_orders]', N'V') IS NOT NULL
BEGIN
    DROP VIEW [sales].[open_orders];
END
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
CREATE VIEW sales.open_orders AS SELECT order_id, customer_id FROM sales.orders WHERE status < 9
GO
GRANT SELECT ON OBJECT::[sales].[open_orders] TO [report'reader];
GO
SET NOEXEC OFF;
GO

=== Procs
USE [Sales];
GO
IF DB_NAME() <> N'Sales'
BEGIN
    RAISERROR(N'Database [Sales] is not there: the rest of this script is not run.', 16, 1);
    SET NOEXEC ON;
END
GO
-- The Procs file of [Sales]. The files of a database run in this order, after the server's Logins file:
-- Database, Users, DBRoles, Rules, Defaults, UDTs, Tables, Views, Procs.
-- Function [sales].[fn_line_total]
IF EXISTS (SELECT 1 FROM sys.objects WHERE object_id = OBJECT_ID(N'[sales].[fn_line_total]')
    AND type IN (N'FN', N'IF', N'TF', N'FS', N'FT'))
    AND NOT EXISTS (SELECT 1 FROM sys.sql_expression_dependencies AS d
        JOIN sys.objects AS o ON o.object_id = d.referencing_id
        WHERE d.referenced_id = OBJECT_ID(N'[sales].[fn_line_total]') AND (o.type IN (N'U', N'C', N'D') OR d.is_schema_bound_reference = 1))
    DROP FUNCTION [sales].[fn_line_total];
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
IF OBJECT_ID(N'[sales].[fn_line_total]') IS NULL
    EXEC (N'CREATE FUNCTION sales.fn_line_total (@quantity int, @unit_price decimal(10, 2))
RETURNS decimal(21, 2)
AS
BEGIN
  RETURN @quantity * @unit_price
END
');
GO
SET NOEXEC OFF;
GO

USE [Sales];
GO
IF DB_NAME() <> N'Sales'
BEGIN
    RAISERROR(N'Database [Sales] is not there: the rest of this script is not run.', 16, 1);
    SET NOEXEC ON;
END
GO
-- Function [sales].[fn_order_access]
IF OBJECT_ID(N'[sales].[order_access]', N'SP') IS NOT NULL
    DROP SECURITY POLICY [sales].[order_access];
GO
IF EXISTS (SELECT 1 FROM sys.objects WHERE object_id = OBJECT_ID(N'[sales].[fn_order_access]')
    AND type IN (N'FN', N'IF', N'TF', N'FS', N'FT'))
    AND NOT EXISTS (SELECT 1 FROM sys.sql_expression_dependencies AS d
        JOIN sys.objects AS o ON o.object_id = d.referencing_id
        WHERE d.referenced_id = OBJECT_ID(N'[sales].[fn_order_access]') AND (o.type IN (N'U', N'C', N'D') OR d.is_schema_bound_reference = 1))
    DROP FUNCTION [sales].[fn_order_access];
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
IF OBJECT_ID(N'[sales].[fn_order_access]') IS NULL
    EXEC (N'CREATE FUNCTION sales.fn_order_access (@customer_id int)
RETURNS TABLE WITH SCHEMABINDING
AS
RETURN SELECT 1 AS access_ok WHERE IS_MEMBER(N''order_entry'') = 1 OR @customer_id < 1000
');
GO
-- Security policy [sales].[order_access]
CREATE SECURITY POLICY [sales].[order_access]
    ADD FILTER PREDICATE [sales].[fn_order_access]([customer_id]) ON [sales].[orders],
    ADD BLOCK PREDICATE [sales].[fn_order_access]([customer_id]) ON [sales].[orders] AFTER INSERT
    WITH (STATE = ON, SCHEMABINDING = ON);
GO
SET NOEXEC OFF;
GO

USE [Sales];
GO
IF DB_NAME() <> N'Sales'
BEGIN
    RAISERROR(N'Database [Sales] is not there: the rest of this script is not run.', 16, 1);
    SET NOEXEC ON;
END
GO
-- Function [sales].[fn_order_totals]
IF EXISTS (SELECT 1 FROM sys.objects WHERE object_id = OBJECT_ID(N'[sales].[fn_order_totals]')
    AND type IN (N'FN', N'IF', N'TF', N'FS', N'FT'))
    AND NOT EXISTS (SELECT 1 FROM sys.sql_expression_dependencies AS d
        JOIN sys.objects AS o ON o.object_id = d.referencing_id
        WHERE d.referenced_id = OBJECT_ID(N'[sales].[fn_order_totals]') AND (o.type IN (N'U', N'C', N'D') OR d.is_schema_bound_reference = 1))
    DROP FUNCTION [sales].[fn_order_totals];
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
IF OBJECT_ID(N'[sales].[fn_order_totals]') IS NULL
    EXEC (N'CREATE FUNCTION sales.fn_order_totals (@customer_id int)
RETURNS TABLE
AS
RETURN SELECT o.order_id, SUM(sales.fn_line_total(l.quantity, l.unit_price)) AS total
FROM sales.orders AS o JOIN sales.order_lines AS l ON l.order_id = o.order_id
WHERE o.customer_id = @customer_id GROUP BY o.order_id
');
GO
GRANT SELECT ON OBJECT::[sales].[fn_order_totals] TO [order_entry];
GO
SET NOEXEC OFF;
GO

USE [Sales];
GO
IF DB_NAME() <> N'Sales'
BEGIN
    RAISERROR(N'Database [Sales] is not there: the rest of this script is not run.', 16, 1);
    SET NOEXEC ON;
END
GO
-- Procedure [sales].[add_to_cart]
IF OBJECT_ID(N'[sales].[add_to_cart]') IS NOT NULL AND OBJECTPROPERTY(OBJECT_ID(N'[sales].[add_to_cart]'), N'IsProcedure') = 1
    DROP PROCEDURE [sales].[add_to_cart];
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
CREATE PROCEDURE sales.add_to_cart @cart_id int, @customer_id int, @items sales.CartItems READONLY
WITH NATIVE_COMPILATION, SCHEMABINDING
AS
BEGIN ATOMIC WITH (TRANSACTION ISOLATION LEVEL = SNAPSHOT, LANGUAGE = N'us_english')
  INSERT sales.cart (cart_id, customer_id, product, quantity)
  SELECT @cart_id, @customer_id, product, quantity FROM @items;
END
GO
SET NOEXEC OFF;
GO

USE [Sales];
GO
IF DB_NAME() <> N'Sales'
BEGIN
    RAISERROR(N'Database [Sales] is not there: the rest of this script is not run.', 16, 1);
    SET NOEXEC ON;
END
GO
-- Procedure [sales].[place_order]
IF OBJECT_ID(N'[sales].[place_order]') IS NOT NULL AND OBJECTPROPERTY(OBJECT_ID(N'[sales].[place_order]'), N'IsProcedure') = 1
    DROP PROCEDURE [sales].[place_order];
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
CREATE PROCEDURE sales.place_order @customer_id int
AS
INSERT sales.orders (customer_id, status) VALUES (@customer_id, 0)
SELECT SCOPE_IDENTITY()
GO
GRANT EXECUTE ON OBJECT::[sales].[place_order] TO [order_entry];
GO
-- Database audit specification [Sales access], now that this database's files have run:
IF EXISTS (SELECT * FROM sys.database_audit_specifications WHERE name = N'Sales access')
    PRINT N'Database audit specification [Sales access] exists already: it is kept as it is.';
ELSE IF NOT EXISTS (SELECT * FROM sys.server_audits WHERE name = N'Schema changes')
    RAISERROR(N'Database audit specification [Sales access] is not created: its server audit [Schema changes] does not exist (the server''s Audits file makes it; run this batch again after that file).', 16, 1);
ELSE IF SCHEMA_ID(N'sales') IS NULL OR OBJECT_ID(N'[sales].[customers]') IS NULL OR DATABASE_PRINCIPAL_ID(N'order_entry') IS NULL
    RAISERROR(N'Database audit specification [Sales access] is not created: it names schema [sales], [sales].[customers], [order_entry], which must exist first (one of them does not).', 16, 1);
ELSE
    CREATE DATABASE AUDIT SPECIFICATION [Sales access]
        FOR SERVER AUDIT [Schema changes]
        ADD (DATABASE_ROLE_MEMBER_CHANGE_GROUP),
        ADD (EXECUTE ON SCHEMA::[sales] BY [public]),
        ADD (SELECT ON OBJECT::[sales].[customers] BY [order_entry])
        WITH (STATE = ON);
GO
SET NOEXEC OFF;
GO

=== Rules
=== Defaults
=== Users
USE [Sales];
GO
IF DB_NAME() <> N'Sales'
BEGIN
    RAISERROR(N'Database [Sales] is not there: the rest of this script is not run.', 16, 1);
    SET NOEXEC ON;
END
GO
-- The Users file of [Sales]. The files of a database run in this order, after the server's Logins file:
-- Database, Users, DBRoles, Rules, Defaults, UDTs, Tables, Views, Procs.
-- User [CORP\Sales Team]
IF EXISTS (SELECT 1 FROM sys.database_principals WHERE name = N'CORP\Sales Team' AND type IN (N'S', N'U', N'G', N'C', N'K', N'E', N'X'))
    AND NOT EXISTS (SELECT 1 FROM sys.schemas WHERE principal_id = DATABASE_PRINCIPAL_ID(N'CORP\Sales Team'))
    AND NOT EXISTS (SELECT 1 FROM sys.database_principals WHERE owning_principal_id = DATABASE_PRINCIPAL_ID(N'CORP\Sales Team'))
    AND NOT EXISTS (SELECT 1 FROM sys.database_role_members WHERE role_principal_id = DATABASE_PRINCIPAL_ID(N'CORP\Sales Team'))
    AND NOT EXISTS (SELECT 1 FROM sys.objects WHERE principal_id = DATABASE_PRINCIPAL_ID(N'CORP\Sales Team'))
    AND NOT EXISTS (SELECT 1 FROM sys.types WHERE principal_id = DATABASE_PRINCIPAL_ID(N'CORP\Sales Team'))
    AND NOT EXISTS (SELECT 1 FROM sys.xml_schema_collections WHERE principal_id = DATABASE_PRINCIPAL_ID(N'CORP\Sales Team'))
    AND NOT EXISTS (SELECT 1 FROM sys.fulltext_catalogs WHERE principal_id = DATABASE_PRINCIPAL_ID(N'CORP\Sales Team'))
    AND NOT EXISTS (SELECT 1 FROM sys.certificates WHERE principal_id = DATABASE_PRINCIPAL_ID(N'CORP\Sales Team'))
    AND NOT EXISTS (SELECT 1 FROM sys.asymmetric_keys WHERE principal_id = DATABASE_PRINCIPAL_ID(N'CORP\Sales Team'))
    AND NOT EXISTS (SELECT 1 FROM sys.symmetric_keys WHERE principal_id = DATABASE_PRINCIPAL_ID(N'CORP\Sales Team'))
    AND NOT EXISTS (SELECT 1 FROM sys.assemblies WHERE principal_id = DATABASE_PRINCIPAL_ID(N'CORP\Sales Team'))
    DROP USER [CORP\Sales Team];
GO
-- SID 0x010500000000000515000000112233445566778899AABBCCBA040000
IF DATABASE_PRINCIPAL_ID(N'CORP\Sales Team') IS NULL
    CREATE USER [CORP\Sales Team] FOR LOGIN [CORP\Sales Team] WITH DEFAULT_SCHEMA = [sales];
GO
SET NOEXEC OFF;
GO

USE [Sales];
GO
IF DB_NAME() <> N'Sales'
BEGIN
    RAISERROR(N'Database [Sales] is not there: the rest of this script is not run.', 16, 1);
    SET NOEXEC ON;
END
GO
-- User [report'reader]
IF EXISTS (SELECT 1 FROM sys.database_principals WHERE name = N'report''reader' AND type IN (N'S', N'U', N'G', N'C', N'K', N'E', N'X'))
    AND NOT EXISTS (SELECT 1 FROM sys.schemas WHERE principal_id = DATABASE_PRINCIPAL_ID(N'report''reader'))
    AND NOT EXISTS (SELECT 1 FROM sys.database_principals WHERE owning_principal_id = DATABASE_PRINCIPAL_ID(N'report''reader'))
    AND NOT EXISTS (SELECT 1 FROM sys.database_role_members WHERE role_principal_id = DATABASE_PRINCIPAL_ID(N'report''reader'))
    AND NOT EXISTS (SELECT 1 FROM sys.objects WHERE principal_id = DATABASE_PRINCIPAL_ID(N'report''reader'))
    AND NOT EXISTS (SELECT 1 FROM sys.types WHERE principal_id = DATABASE_PRINCIPAL_ID(N'report''reader'))
    AND NOT EXISTS (SELECT 1 FROM sys.xml_schema_collections WHERE principal_id = DATABASE_PRINCIPAL_ID(N'report''reader'))
    AND NOT EXISTS (SELECT 1 FROM sys.fulltext_catalogs WHERE principal_id = DATABASE_PRINCIPAL_ID(N'report''reader'))
    AND NOT EXISTS (SELECT 1 FROM sys.certificates WHERE principal_id = DATABASE_PRINCIPAL_ID(N'report''reader'))
    AND NOT EXISTS (SELECT 1 FROM sys.asymmetric_keys WHERE principal_id = DATABASE_PRINCIPAL_ID(N'report''reader'))
    AND NOT EXISTS (SELECT 1 FROM sys.symmetric_keys WHERE principal_id = DATABASE_PRINCIPAL_ID(N'report''reader'))
    AND NOT EXISTS (SELECT 1 FROM sys.assemblies WHERE principal_id = DATABASE_PRINCIPAL_ID(N'report''reader'))
    DROP USER [report'reader];
GO
-- SID 0xA9F1FA41F8EB0238208A0EB733AF548F
IF DATABASE_PRINCIPAL_ID(N'report''reader') IS NULL
    CREATE USER [report'reader] FOR LOGIN [report'reader] WITH DEFAULT_SCHEMA = [sales];
GO
GRANT UNMASK TO [report'reader];
GO
SET NOEXEC OFF;
GO

=== DBRoles
USE [Sales];
GO
IF DB_NAME() <> N'Sales'
BEGIN
    RAISERROR(N'Database [Sales] is not there: the rest of this script is not run.', 16, 1);
    SET NOEXEC ON;
END
GO
-- The DBRoles file of [Sales]. The files of a database run in this order, after the server's Logins file:
-- Database, Users, DBRoles, Rules, Defaults, UDTs, Tables, Views, Procs.
-- Database role [order_entry]
IF EXISTS (SELECT 1 FROM sys.database_principals WHERE name = N'order_entry' AND type IN (N'R'))
    AND NOT EXISTS (SELECT 1 FROM sys.schemas WHERE principal_id = DATABASE_PRINCIPAL_ID(N'order_entry'))
    AND NOT EXISTS (SELECT 1 FROM sys.database_principals WHERE owning_principal_id = DATABASE_PRINCIPAL_ID(N'order_entry'))
    AND NOT EXISTS (SELECT 1 FROM sys.database_role_members WHERE role_principal_id = DATABASE_PRINCIPAL_ID(N'order_entry'))
    AND NOT EXISTS (SELECT 1 FROM sys.objects WHERE principal_id = DATABASE_PRINCIPAL_ID(N'order_entry'))
    AND NOT EXISTS (SELECT 1 FROM sys.types WHERE principal_id = DATABASE_PRINCIPAL_ID(N'order_entry'))
    AND NOT EXISTS (SELECT 1 FROM sys.xml_schema_collections WHERE principal_id = DATABASE_PRINCIPAL_ID(N'order_entry'))
    AND NOT EXISTS (SELECT 1 FROM sys.fulltext_catalogs WHERE principal_id = DATABASE_PRINCIPAL_ID(N'order_entry'))
    AND NOT EXISTS (SELECT 1 FROM sys.certificates WHERE principal_id = DATABASE_PRINCIPAL_ID(N'order_entry'))
    AND NOT EXISTS (SELECT 1 FROM sys.asymmetric_keys WHERE principal_id = DATABASE_PRINCIPAL_ID(N'order_entry'))
    AND NOT EXISTS (SELECT 1 FROM sys.symmetric_keys WHERE principal_id = DATABASE_PRINCIPAL_ID(N'order_entry'))
    AND NOT EXISTS (SELECT 1 FROM sys.assemblies WHERE principal_id = DATABASE_PRINCIPAL_ID(N'order_entry'))
    DROP ROLE [order_entry];
GO
IF DATABASE_PRINCIPAL_ID(N'order_entry') IS NULL
    CREATE ROLE [order_entry] AUTHORIZATION [dbo];
ALTER ROLE [order_entry] ADD MEMBER [CORP\Sales Team];
GO
SET NOEXEC OFF;
GO

=== UDTs
USE [Sales];
GO
IF DB_NAME() <> N'Sales'
BEGIN
    RAISERROR(N'Database [Sales] is not there: the rest of this script is not run.', 16, 1);
    SET NOEXEC ON;
END
GO
-- The UDTs file of [Sales]. The files of a database run in this order, after the server's Logins file:
-- Database, Users, DBRoles, Rules, Defaults, UDTs, Tables, Views, Procs.
-- User-defined datatype [sales].[CartItems]
IF TYPE_ID(N'[sales].[CartItems]') IS NOT NULL
    AND NOT EXISTS (SELECT 1 FROM sys.columns WHERE user_type_id = TYPE_ID(N'[sales].[CartItems]'))
    AND NOT EXISTS (SELECT 1 FROM sys.parameters WHERE user_type_id = TYPE_ID(N'[sales].[CartItems]'))
    DROP TYPE [sales].[CartItems];
ELSE IF TYPE_ID(N'[sales].[CartItems]') IS NOT NULL
    PRINT N'Type [sales].[CartItems] is kept as it is: columns or parameters still use it.';
GO
IF TYPE_ID(N'[sales].[CartItems]') IS NULL
CREATE TYPE [sales].[CartItems] AS TABLE (
    [product] nvarchar(100) NOT NULL,
    [quantity] int NOT NULL,
    INDEX [IX_CartItems] HASH ([product]) WITH (BUCKET_COUNT = 16)
) WITH (MEMORY_OPTIMIZED = ON);
GO
SET NOEXEC OFF;
GO

