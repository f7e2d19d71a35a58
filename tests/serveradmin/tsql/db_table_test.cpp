// Tables: the whole script of a table with every feature, each option bit's effect,
// column types, constraint states, TEXTIMAGE_ON, ANSI_PADDING and the collection order.
#include <functional>

#include <gtest/gtest.h>

#include "db_test_fixture.h"

namespace vantorel::tsql {
namespace {

using testing::Crlf;
using testing::DbFixture;

// A table holding one of each feature the table script writes.
struct OrdersFixture : DbFixture {
  catalog::Table* customers = nullptr;
  catalog::Table* orders = nullptr;
  OrdersFixture() {
    auto id = Col(1, "CustomerId", "int", 4, false);
    customers = &AddTable("Customers", {id, Col(2, "Name", "nvarchar", 200, false)});
    AddKey(*customers, "PK_Customers", {1});

    auto oid = Col(1, "OrderId", "int", 4, false);
    oid.is_identity = true;
    oid.identity_seed = "1";
    oid.identity_increment = "1";
    auto total = Col(4, "Total", "decimal", 9, true);
    total.precision = 18;
    total.scale = 2;
    auto net = Col(5, "Net", "decimal", 9, true);
    net.precision = 18;
    net.scale = 2;
    net.is_computed = true;
    net.computed_definition = "([Total]*(0.8))";
    net.computed_is_persisted = true;
    auto note = Col(6, "Note", "nvarchar", -1, true);
    note.collation_name = "Latin1_General_BIN2";
    orders = &AddTable(
        "Orders",
        {oid, Col(2, "CustomerId", "int", 4, false), Col(3, "Placed", "datetime", 8, false), total, net, note}, 5);
    auto& pk = AddKey(*orders, "PK_Orders", {1});
    pk.fill_factor = 90;
    catalog::Index ix;
    ix.index_id = 2;
    ix.name = "IX_Orders_Customer";
    ix.type = 2;
    ix.type_desc = "NONCLUSTERED";
    ix.data_space_id = 1;
    ix.has_filter = true;
    ix.filter_definition = "([Total]>(0))";
    ix.data_compression_desc = "PAGE";
    ix.columns = {{1, 2, 1, 0, false, false}, {2, 3, 2, 0, true, false}, {3, 4, 0, 0, false, true}};
    orders->indexes.push_back(ix);
    orders->defaults.push_back({next_id++, "DF_Orders_Placed", 3, "(getdate())", false});
    orders->checks.push_back({next_id++, "CK_Orders_Total", 4, "([Total]>=(0))", false, false, false, false});
    orders->checks.push_back({next_id++, "CK_Orders_Old", 0, "([Placed]>'20000101')", true, true, false, false});
    auto& fk = AddForeignKey(*orders, "FK_Orders_Customers", *customers, 2, 1);
    fk.delete_referential_action = 1;
    orders->lock_escalation_desc = "AUTO";

    catalog::Trigger tr;
    tr.object.object_id = next_id++;
    tr.object.schema_id = 5;
    tr.object.name = "trOrders";
    tr.object.type = "TR";
    tr.parent_id = orders->object.object_id;
    tr.is_disabled = true;
    tr.module.definition = "CREATE TRIGGER trOrdersOld ON Orders AFTER INSERT AS SET NOCOUNT ON -- audit";
    tr.module.uses_quoted_identifier = false;
    tr.events = {{"INSERT", true, false}};
    c().triggers[tr.object.object_id] = tr;
    orders->trigger_ids.push_back(tr.object.object_id);

    auto& reader = AddPrincipal("reporting", "R");
    Grant(1, orders->object.object_id, reader.principal_id, "SELECT");
    Grant(1, orders->object.object_id, reader.principal_id, "SELECT", "D", 4);
  }
};

TEST(TableScript, WholeTableGolden) {
  OrdersFixture f;
  const std::string text = f.Scripter()->ScriptTable(*f.orders, ScriptType::Tables, 0);
  EXPECT_EQ(text, testing::InSales(Crlf(R"(-- Table [sales].[Orders]
-- An existing [sales].[Orders] is dropped with its rows and made again empty; the views and procedures files make again what is bound to it.
IF OBJECT_ID(N'[sales].[Orders]', N'U') IS NOT NULL
BEGIN
    -- Foreign keys of other tables that reference this one would block the drop.
    DECLARE @drop_references nvarchar(max);
    SET @drop_references = N'';
    SELECT @drop_references = @drop_references + N'ALTER TABLE ' + QUOTENAME(SCHEMA_NAME(fk.schema_id))
        + N'.' + QUOTENAME(OBJECT_NAME(fk.parent_object_id)) + N' DROP CONSTRAINT ' + QUOTENAME(fk.name) + N';'
    FROM sys.foreign_keys AS fk
    WHERE fk.referenced_object_id = OBJECT_ID(N'[sales].[Orders]') AND fk.parent_object_id <> fk.referenced_object_id;
    EXEC (@drop_references);
    DROP TABLE [sales].[Orders];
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
CREATE TABLE [sales].[Orders] (
    [OrderId] int IDENTITY(1,1) NOT NULL,
    [CustomerId] int NOT NULL,
    [Placed] datetime NOT NULL CONSTRAINT [DF_Orders_Placed] DEFAULT (getdate()),
    [Total] decimal(18, 2) NULL CONSTRAINT [CK_Orders_Total] CHECK ([Total]>=(0)),
    [Net] AS ([Total]*(0.8)) PERSISTED,
    [Note] nvarchar(max) COLLATE Latin1_General_BIN2 NULL,
    CONSTRAINT [PK_Orders] PRIMARY KEY CLUSTERED ([OrderId] ASC) WITH (PAD_INDEX = OFF, STATISTICS_NORECOMPUTE = OFF, IGNORE_DUP_KEY = OFF, ALLOW_ROW_LOCKS = ON, ALLOW_PAGE_LOCKS = ON, FILLFACTOR = 90) ON [PRIMARY]
) ON [PRIMARY] TEXTIMAGE_ON [PRIMARY];
GO
ALTER TABLE [sales].[Orders] WITH NOCHECK ADD CONSTRAINT [CK_Orders_Old] CHECK ([Placed]>'20000101');
ALTER TABLE [sales].[Orders] NOCHECK CONSTRAINT [CK_Orders_Old];
GO
CREATE NONCLUSTERED INDEX [IX_Orders_Customer] ON [sales].[Orders] ([CustomerId] ASC, [Placed] DESC) INCLUDE ([Total]) WHERE ([Total]>(0)) WITH (PAD_INDEX = OFF, STATISTICS_NORECOMPUTE = OFF, ALLOW_ROW_LOCKS = ON, ALLOW_PAGE_LOCKS = ON, DATA_COMPRESSION = PAGE) ON [PRIMARY];
GO
ALTER TABLE [sales].[Orders] WITH CHECK ADD CONSTRAINT [FK_Orders_Customers] FOREIGN KEY ([CustomerId]) REFERENCES [dbo].[Customers] ([CustomerId]) ON DELETE CASCADE;
GO
ALTER TABLE [sales].[Orders] SET (LOCK_ESCALATION = AUTO);
GO
-- Trigger [sales].[trOrders]
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER OFF
GO
CREATE TRIGGER [sales].[trOrders] ON [sales].[Orders] AFTER INSERT AS SET NOCOUNT ON -- audit
GO
DISABLE TRIGGER [sales].[trOrders] ON [sales].[Orders];
EXEC sp_settriggerorder @triggername = N'[sales].[trOrders]', @order = N'First', @stmttype = N'INSERT';
GO
GRANT SELECT ON OBJECT::[sales].[Orders] TO [reporting];
DENY SELECT ON OBJECT::[sales].[Orders] ([Total]) TO [reporting];
GO
)")));
  EXPECT_EQ(testing::CheckWellFormed(text), "");
}

// Each bit of the table word, taken away alone, removes its part and only that.
TEST(TableScript, EachOptionBitControlsItsPart) {
  OrdersFixture f;
  // An index that is clustered but no key, on a heap table, for ClusteredIndexes.
  auto& heap = f.AddTable("Events", {DbFixture::Col(1, "At", "datetime", 8, false)});
  catalog::Index cix;
  cix.index_id = 1;
  cix.name = "CIX_Events";
  cix.type = 1;
  cix.data_space_id = 1;
  cix.columns = {{1, 1, 1, 0, false, false}};
  heap.indexes.push_back(cix);
  catalog::Column bound = DbFixture::Col(2, "Code", "int");
  catalog::RuleObject rule;
  rule.object.object_id = 77;
  rule.object.schema_id = 1;
  rule.object.name = "PositiveRule";
  rule.module.definition = "CREATE RULE PositiveRule AS @v > 0";
  f.c().rules[77] = rule;
  bound.rule_object_id = 77;
  heap.columns.push_back(bound);
  heap.fulltext_index = catalog::FulltextIndex{};
  catalog::FulltextCatalog cat;
  cat.fulltext_catalog_id = 5;
  cat.name = "ftc";
  f.c().fulltext_catalogs[5] = cat;
  heap.fulltext_index->fulltext_catalog_id = 5;
  heap.fulltext_index->unique_index_id = 1;
  heap.fulltext_index->columns = {{1, std::nullopt, 1033, false}};
  const auto s = f.Scripter();

  struct Case {
    int32_t bit;
    const catalog::Table* table;
    const char* part;
  };
  const Case cases[] = {
      {ScriptType::Drops, f.orders, "DROP TABLE [sales].[Orders];"},
      {ScriptType::ObjectPermissions, f.orders, "GRANT SELECT ON OBJECT::[sales].[Orders] TO [reporting];"},
      {ScriptType::PrimaryObject, f.orders, "CREATE TABLE [sales].[Orders] ("},
      {ScriptType::ClusteredIndexes, &heap, "CREATE CLUSTERED INDEX [CIX_Events]"},
      {ScriptType::Triggers, f.orders, "CREATE TRIGGER [sales].[trOrders]"},
      {ScriptType::Bindings, &heap, "EXEC sp_bindrule N'[dbo].[PositiveRule]', N'[dbo].[Events].[Code]';"},
      {ScriptType::NonClusteredIndexes, f.orders, "CREATE NONCLUSTERED INDEX [IX_Orders_Customer]"},
      {ScriptType::IncludeHeaders, f.orders, "-- Table [sales].[Orders]"},
      {ScriptType::DRI_PrimaryKey, f.orders, "CONSTRAINT [PK_Orders] PRIMARY KEY CLUSTERED"},
      {ScriptType::DRI_Clustered, f.orders, "CONSTRAINT [PK_Orders] PRIMARY KEY CLUSTERED"},
      {ScriptType::DRI_ForeignKeys, f.orders, "FOREIGN KEY ([CustomerId])"},
      {ScriptType::DRI_Checks, f.orders, "CHECK ([Total]>=(0))"},
      {ScriptType::DRI_Defaults, f.orders, "DEFAULT (getdate())"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.part);
    const std::string with = s->ScriptTable(*c.table, ScriptType::Tables, Script2Type::FullTextIndex);
    const std::string without = s->ScriptTable(*c.table, ScriptType::Tables & ~c.bit, Script2Type::FullTextIndex);
    EXPECT_NE(with.find(c.part), std::string::npos);
    EXPECT_EQ(without.find(c.part), std::string::npos);
    EXPECT_EQ(testing::CheckWellFormed(without), "");
  }
  // OwnerQualify: names without their schema.
  EXPECT_NE(
      s->ScriptTable(*f.orders, ScriptType::Tables & ~ScriptType::OwnerQualify, 0).find("CREATE TABLE [Orders] ("),
      std::string::npos);
  // Option-2 FullTextIndex.
  const char* ft = "CREATE FULLTEXT INDEX ON [dbo].[Events] ([At] LANGUAGE 1033) KEY INDEX [CIX_Events] ON ([ftc])";
  EXPECT_NE(s->ScriptTable(heap, ScriptType::Tables, Script2Type::FullTextIndex).find(ft), std::string::npos);
  EXPECT_EQ(s->ScriptTable(heap, ScriptType::Tables, 0).find("FULLTEXT"), std::string::npos);
  // DRIIndexes: a key left out as a constraint keeps its uniqueness as an index.
  const std::string no_pk = s->ScriptTable(*f.orders, ScriptType::Tables & ~ScriptType::DRI_PrimaryKey, 0);
  EXPECT_NE(no_pk.find("CREATE UNIQUE CLUSTERED INDEX [PK_Orders] ON [sales].[Orders] ([OrderId] ASC)"),
            std::string::npos);
  const std::string no_index =
      s->ScriptTable(*f.orders, ScriptType::Tables & ~ScriptType::DRI_PrimaryKey & ~ScriptType::DRIIndexes, 0);
  EXPECT_EQ(no_index.find("PK_Orders"), std::string::npos);
}

TEST(TableScript, ColumnTypes) {
  struct Case {
    const char* type;
    int32_t max_length, precision, scale;
    const char* expected;
  };
  const Case cases[] = {
      {"nvarchar", 100, 0, 0, "nvarchar(50)"},
      {"nvarchar", -1, 0, 0, "nvarchar(max)"},
      {"varchar", 8000, 0, 0, "varchar(8000)"},
      {"varbinary", -1, 0, 0, "varbinary(max)"},
      {"nchar", 20, 0, 0, "nchar(10)"},
      {"binary", 16, 0, 0, "binary(16)"},
      {"decimal", 17, 38, 10, "decimal(38, 10)"},
      {"numeric", 5, 5, 0, "numeric(5, 0)"},
      {"datetime2", 8, 27, 7, "datetime2(7)"},
      {"time", 3, 10, 0, "time(0)"},
      {"datetimeoffset", 10, 34, 7, "datetimeoffset(7)"},
      {"float", 8, 53, 0, "float"},
      {"float", 4, 24, 0, "float(24)"},
      {"real", 4, 24, 0, "real"},
      {"text", 16, 0, 0, "text"},
      {"ntext", 16, 0, 0, "ntext"},
      {"image", 16, 0, 0, "image"},
      {"int", 4, 10, 0, "int"},
      {"uniqueidentifier", 16, 0, 0, "uniqueidentifier"},
  };
  DbFixture f;
  for (const Case& c : cases) {
    auto col = DbFixture::Col(1, "c", c.type, c.max_length);
    col.precision = c.precision;
    col.scale = c.scale;
    EXPECT_EQ(ColumnType(col, f.c()), c.expected) << c.type << " " << c.max_length;
  }
  auto sysname = DbFixture::Col(1, "c", "sysname", 256);
  sysname.system_type_name = "nvarchar";
  EXPECT_EQ(ColumnType(sysname, f.c()), "sysname");
  auto alias = DbFixture::Col(1, "c", "Phone]Number", 20);
  alias.is_user_defined_type = true;
  alias.type_schema_name = "sales";
  alias.system_type_name = "varchar";
  EXPECT_EQ(ColumnType(alias, f.c()), "[sales].[Phone]]Number]");
  catalog::XmlSchemaCollection coll;
  coll.xml_collection_id = 3;
  coll.schema_id = 5;
  coll.name = "OrderSchema";
  f.c().xml_schema_collections[3] = coll;
  auto xml = DbFixture::Col(1, "c", "xml", -1);
  xml.xml_collection_id = 3;
  xml.is_xml_document = true;
  EXPECT_EQ(ColumnType(xml, f.c()), "xml(DOCUMENT [sales].[OrderSchema])");
}

TEST(TableScript, ColumnAttributes) {
  DbFixture f;
  auto ident = DbFixture::Col(1, "Id", "bigint", 8, false);
  ident.is_identity = true;
  ident.identity_seed = "-9223372036854775808";
  ident.identity_increment = "10";
  ident.identity_not_for_replication = true;
  EXPECT_EQ(ColumnDefinition(ident, f.c(), "x"),
            "[Id] bigint IDENTITY(-9223372036854775808,10) NOT FOR REPLICATION NOT NULL");
  auto guid = DbFixture::Col(1, "Row", "uniqueidentifier", 16, false);
  guid.is_rowguidcol = true;
  EXPECT_EQ(ColumnDefinition(guid, f.c(), "x"), "[Row] uniqueidentifier ROWGUIDCOL NOT NULL");
  auto sparse = DbFixture::Col(1, "S", "int");
  sparse.is_sparse = true;
  EXPECT_EQ(ColumnDefinition(sparse, f.c(), "x"), "[S] int SPARSE NULL");
  auto set = DbFixture::Col(1, "All", "xml", -1);
  set.is_column_set = true;
  EXPECT_EQ(ColumnDefinition(set, f.c(), "x"), "[All] xml COLUMN_SET FOR ALL_SPARSE_COLUMNS");
  auto fs = DbFixture::Col(1, "Doc", "varbinary", -1);
  fs.is_filestream = true;
  EXPECT_EQ(ColumnDefinition(fs, f.c(), "x"), "[Doc] varbinary(max) FILESTREAM NULL");
  auto computed = DbFixture::Col(1, "Sum", "int");
  computed.is_computed = true;
  computed.computed_definition = "[a]+[b]";
  EXPECT_EQ(ColumnDefinition(computed, f.c(), "x"), "[Sum] AS ([a]+[b])");
  computed.computed_definition = "([a])+([b])";
  EXPECT_EQ(ColumnDefinition(computed, f.c(), "x"), "[Sum] AS (([a])+([b]))");
  computed.computed_is_persisted = true;
  computed.is_nullable = false;
  EXPECT_EQ(ColumnDefinition(computed, f.c(), "x"), "[Sum] AS (([a])+([b])) PERSISTED NOT NULL");
  // Collation only where it differs from the database's.
  auto same = DbFixture::Col(1, "N", "varchar", 10);
  EXPECT_EQ(ColumnDefinition(same, f.c(), "SQL_Latin1_General_CP1_CI_AS"), "[N] varchar(10) NULL");
  EXPECT_EQ(ColumnDefinition(same, f.c(), "Latin1_General_BIN"),
            "[N] varchar(10) COLLATE SQL_Latin1_General_CP1_CI_AS NULL");
}

// The states a check or foreign key can be in, and the statements that give them back.
TEST(TableScript, ConstraintStates) {
  struct Case {
    bool disabled, not_trusted, nfr;
    const char* add;
    bool nocheck_line;
  };
  const Case cases[] = {
      {false, false, false, "WITH CHECK ADD CONSTRAINT [FK]", false},
      {false, true, false, "WITH NOCHECK ADD CONSTRAINT [FK]", false},
      {true, true, false, "WITH NOCHECK ADD CONSTRAINT [FK]", true},
      // NOT FOR REPLICATION always reads as untrusted: it is not made WITH NOCHECK.
      {false, true, true, "WITH CHECK ADD CONSTRAINT [FK]", false},
  };
  for (const Case& c : cases) {
    DbFixture f;
    auto& a = f.AddTable("A", {DbFixture::Col(1, "Id", "int", 4, false)});
    f.AddKey(a, "PK_A", {1});
    auto& b = f.AddTable("B", {DbFixture::Col(1, "AId", "int")});
    auto& fk = f.AddForeignKey(b, "FK", a, 1, 1);
    fk.is_disabled = c.disabled;
    fk.is_not_trusted = c.not_trusted;
    fk.is_not_for_replication = c.nfr;
    b.checks.push_back({1, "CK", 0, "([AId]>(0))", c.disabled, c.not_trusted, c.nfr, false});
    const std::string text = f.Scripter()->ScriptTable(b, ScriptType::Tables, 0);
    SCOPED_TRACE(text);
    EXPECT_NE(text.find(c.add), std::string::npos);
    EXPECT_EQ(text.find("NOCHECK CONSTRAINT [FK];") != std::string::npos, c.nocheck_line);
    EXPECT_EQ(text.find("NOCHECK CONSTRAINT [CK];") != std::string::npos, c.nocheck_line);
    EXPECT_EQ(text.find(" NOT FOR REPLICATION;") != std::string::npos, c.nfr);
    const bool inline_check = text.find("    CONSTRAINT [CK] CHECK") != std::string::npos;
    EXPECT_EQ(inline_check, !c.disabled && (!c.not_trusted || c.nfr));
  }
}

TEST(TableScript, TextImageOnOnlyWhereLegal) {
  DbFixture f;
  auto& plain = f.AddTable("Plain", {DbFixture::Col(1, "a", "int"), DbFixture::Col(2, "b", "varchar", 100)});
  plain.lob_data_space_id = 1;  // the catalog may report one; without a large column it is refused
  auto& lob = f.AddTable("Lob", {DbFixture::Col(1, "a", "int"), DbFixture::Col(2, "b", "varchar", -1)});
  auto& xml = f.AddTable("Xml", {DbFixture::Col(1, "a", "xml", -1)});
  catalog::DataSpace ps;
  ps.data_space_id = 65601;
  ps.name = "psByYear";
  ps.type = "PS";
  f.c().data_spaces[ps.data_space_id] = ps;
  auto& part = f.AddTable("Part", {DbFixture::Col(1, "y", "int", 4, false), DbFixture::Col(2, "b", "nvarchar", -1)});
  part.data_space_id = ps.data_space_id;
  catalog::Index heap;
  heap.index_id = 0;
  heap.type = 0;
  heap.data_space_id = ps.data_space_id;
  heap.columns = {{1, 1, 0, 1, false, false}};
  part.indexes.push_back(heap);
  const auto s = f.Scripter();
  EXPECT_EQ(s->ScriptTable(plain, ScriptType::Tables, 0).find("TEXTIMAGE_ON"), std::string::npos);
  EXPECT_NE(s->ScriptTable(lob, ScriptType::Tables, 0).find(") ON [PRIMARY] TEXTIMAGE_ON [PRIMARY];"),
            std::string::npos);
  EXPECT_NE(s->ScriptTable(xml, ScriptType::Tables, 0).find("TEXTIMAGE_ON [PRIMARY]"), std::string::npos);
  const std::string p = s->ScriptTable(part, ScriptType::Tables, 0);
  EXPECT_NE(p.find(") ON [psByYear]([y]);"), std::string::npos) << p;
  EXPECT_EQ(p.find("TEXTIMAGE_ON"), std::string::npos);
}

TEST(TableScript, AnsiPaddingFollowsTheColumns) {
  DbFixture f;
  auto a = DbFixture::Col(1, "a", "varchar", 10);
  a.is_ansi_padded = false;
  auto& off = f.AddTable("Off", {a, DbFixture::Col(2, "n", "int")});
  auto b = DbFixture::Col(2, "b", "char", 10);
  auto& mixed = f.AddTable("Mixed", {a, b});
  const auto s = f.Scripter();
  const std::string o = s->ScriptTable(off, ScriptType::Tables, 0);
  EXPECT_NE(o.find("SET ANSI_PADDING OFF\r\nGO\r\nCREATE TABLE"), std::string::npos);
  // Back on for what follows the table (indexes need it).
  EXPECT_NE(o.find(") ON [PRIMARY];\r\nGO\r\nSET ANSI_PADDING ON\r\nGO\r\n"), std::string::npos) << o;
  const std::string m = s->ScriptTable(mixed, ScriptType::Tables, 0);
  EXPECT_NE(m.find("SET ANSI_PADDING ON"), std::string::npos);
  EXPECT_NE(m.find("made here with ANSI_PADDING ON"), std::string::npos);
  auto& plain = f.AddTable("Plain", {DbFixture::Col(1, "n", "int")});
  plain.uses_ansi_nulls = false;
  const std::string p = f.Scripter()->ScriptTable(plain, ScriptType::Tables, 0);
  EXPECT_NE(p.find("SET ANSI_NULLS OFF"), std::string::npos);
  EXPECT_NE(p.find(") ON [PRIMARY];\r\nGO\r\nSET ANSI_NULLS ON\r\nGO\r\n"), std::string::npos) << p;
  EXPECT_NE(p.find("SET ANSI_PADDING ON"), std::string::npos);
}

// Order: a table after the tables it references; a key towards a later table (a cycle) is
// added by that later table; a self-reference stays with its table; ties by schema, name.
TEST(TableOrder, DependenciesCyclesAndSelfReferences) {
  DbFixture f;
  auto col = [] {
    return std::vector<catalog::Column>{DbFixture::Col(1, "Id", "int", 4, false), DbFixture::Col(2, "Ref", "int")};
  };
  auto& lines = f.AddTable("Lines", col());
  auto& orders = f.AddTable("Orders", col());
  auto& alpha = f.AddTable("Alpha", col());
  auto& zeta = f.AddTable("Zeta", col());
  auto& employees = f.AddTable("Employees", col());
  auto& beta = f.AddTable("beta", col(), 5);
  for (auto* t : {&lines, &orders, &alpha, &zeta, &employees, &beta}) f.AddKey(*t, "PK_" + t->object.name, {1});
  f.AddForeignKey(lines, "FK_Lines_Orders", orders, 2, 1);
  f.AddForeignKey(orders, "FK_Orders_Zeta", zeta, 2, 1);
  f.AddForeignKey(zeta, "FK_Zeta_Orders", orders, 2, 1);  // cycle
  f.AddForeignKey(employees, "FK_Employees_Manager", employees, 2, 1);
  const auto s = f.Scripter();
  std::vector<std::string> names;
  for (int32_t id : s->TableOrder()) names.push_back(f.c().tables.at(id).object.name);
  // Orders and Zeta need each other: they go together, by name, before Lines needs Orders.
  EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "Employees", "Orders", "Zeta", "Lines", "beta"}));
  const std::string o = s->ScriptTable(orders, ScriptType::Tables, 0);
  const std::string z = s->ScriptTable(zeta, ScriptType::Tables, 0);
  EXPECT_EQ(o.find("FK_Orders_Zeta"), std::string::npos);
  EXPECT_NE(z.find("ALTER TABLE [dbo].[Orders] WITH CHECK ADD CONSTRAINT [FK_Orders_Zeta]"), std::string::npos);
  EXPECT_NE(z.find("ALTER TABLE [dbo].[Zeta] WITH CHECK ADD CONSTRAINT [FK_Zeta_Orders]"), std::string::npos);
  EXPECT_NE(s->ScriptTable(employees, ScriptType::Tables, 0)
                .find("[FK_Employees_Manager] FOREIGN KEY ([Ref]) REFERENCES [dbo].[Employees] ([Id])"),
            std::string::npos);
  // Same catalog, same text.
  EXPECT_EQ(z, f.Scripter()->ScriptTable(zeta, ScriptType::Tables, 0));
  EXPECT_EQ(s->TableOrder(), f.Scripter()->TableOrder());
}

TEST(TableScript, DropFirstDropsTheViewsBoundToTheTable) {
  OrdersFixture f;
  catalog::ExpressionDependency d;
  d.referencing_id = 99999;
  d.referenced_id = f.orders->object.object_id;
  d.is_schema_bound_reference = true;
  f.c().dependencies.push_back(d);
  const auto s = f.Scripter();
  const std::string o = s->ScriptTable(*f.orders, ScriptType::Tables, 0);
  EXPECT_NE(o.find("WHERE d.referenced_id = OBJECT_ID(N'[sales].[Orders]') AND d.is_schema_bound_reference = 1"),
            std::string::npos);
  EXPECT_LT(o.find("EXEC (@drop_view);"), o.find("    DROP TABLE [sales].[Orders];"));
  EXPECT_EQ(s->ScriptTable(*f.customers, ScriptType::Tables, 0).find("@drop_view"), std::string::npos);
}

TEST(TableScript, ShippedAndMemoryOptimizedTables) {
  DbFixture f;
  auto& shipped = f.AddTable("sysdiagrams", {DbFixture::Col(1, "a", "int")});
  shipped.object.is_ms_shipped = true;
  auto& mem = f.AddTable("Hot", {DbFixture::Col(1, "a", "int")});
  mem.is_memory_optimized = true;
  const auto s = f.Scripter();
  EXPECT_EQ(s->TableOrder(), std::vector<int32_t>{mem.object.object_id});
  const std::string text = s->ScriptTable(mem, ScriptType::Tables, 0);
  EXPECT_NE(text.find("CREATE TABLE [dbo].[Hot] (\r\n    [a] int NULL\r\n) WITH (MEMORY_OPTIMIZED = ON, "
                      "DURABILITY = SCHEMA_AND_DATA);"),
            std::string::npos)
      << text;
}

// A memory-optimized table is made whole in one CREATE TABLE: its keys and indexes inside
// it (hash ones with their buckets), no filegroup, its durability.
TEST(TableScript, MemoryOptimizedTablesHoldTheirIndexes) {
  DbFixture f;
  auto& cart =
      f.AddTable("Cart", {DbFixture::Col(1, "Id", "int", 4, false), DbFixture::Col(2, "Owner", "int", 4, false),
                          DbFixture::Col(3, "Note", "nvarchar", -1)});
  cart.is_memory_optimized = true;
  cart.durability = 1;
  cart.lock_escalation_desc = "AUTO";  // not an option of a memory-optimized table
  auto& pk = f.AddKey(cart, "PK_Cart", {1}, true, false);
  pk.type = 7;
  pk.type_desc = "NONCLUSTERED HASH";
  pk.bucket_count = 1024;
  auto& owner = f.AddKey(cart, "UQ_Cart_Owner", {2}, false, false);  // a range unique constraint
  owner.index_id = 3;
  catalog::Index by_owner;
  by_owner.index_id = 4;
  by_owner.name = "IX_Cart_Owner";
  by_owner.type = 7;
  by_owner.type_desc = "NONCLUSTERED HASH";
  by_owner.bucket_count = 64;
  by_owner.columns = {{1, 2, 1, 0, false, false}, {2, 1, 2, 0, false, false}};
  cart.indexes.push_back(by_owner);
  catalog::Index range;
  range.index_id = 5;
  range.name = "IX_Cart_Id";
  range.type = 2;
  range.type_desc = "NONCLUSTERED";
  range.columns = {{1, 1, 1, 0, true, false}};
  cart.indexes.push_back(range);
  catalog::Index cs;
  cs.index_id = 6;
  cs.name = "CCI_Cart";
  cs.type = 5;
  cs.type_desc = "CLUSTERED COLUMNSTORE";
  cart.indexes.push_back(cs);
  const auto s = f.Scripter();
  const std::string text = s->ScriptTable(cart, ScriptType::Tables, 0);
  const std::string expected = Crlf(R"(CREATE TABLE [dbo].[Cart] (
    [Id] int NOT NULL,
    [Owner] int NOT NULL,
    [Note] nvarchar(max) NULL,
    CONSTRAINT [PK_Cart] PRIMARY KEY NONCLUSTERED HASH ([Id]) WITH (BUCKET_COUNT = 1024),
    CONSTRAINT [UQ_Cart_Owner] UNIQUE NONCLUSTERED ([Owner] ASC),
    INDEX [IX_Cart_Owner] HASH ([Owner], [Id]) WITH (BUCKET_COUNT = 64),
    INDEX [IX_Cart_Id] NONCLUSTERED ([Id] DESC),
    INDEX [CCI_Cart] CLUSTERED COLUMNSTORE
) WITH (MEMORY_OPTIMIZED = ON, DURABILITY = SCHEMA_ONLY);
GO
)");
  EXPECT_NE(text.find(expected), std::string::npos) << text;
  for (const char* absent :
       {"CREATE NONCLUSTERED", "CREATE CLUSTERED", "CREATE INDEX", "TEXTIMAGE_ON", "ON [PRIMARY]", "LOCK_ESCALATION"})
    EXPECT_EQ(text.find(absent), std::string::npos) << absent;
  EXPECT_EQ(testing::CheckWellFormed(text), "");

  // An index that cannot be written inside the table keeps the whole table as it is.
  struct Case {
    const char* name;
    std::function<void(catalog::Index&)> change;
    const char* why;
  };
  const Case cases[] = {
      {"no buckets", [](catalog::Index& ix) { ix.bucket_count.reset(); },
       "its bucket count is not in the catalog read"},
      {"filter",
       [](catalog::Index& ix) {
         ix.has_filter = true;
         ix.filter_definition = "([Owner]>(0))";
       },
       "it has a filter or included columns"},
      {"xml",
       [](catalog::Index& ix) {
         ix.type = 3;
         ix.type_desc = "XML";
       },
       "it is of a kind (XML) this script cannot write inside the table"},
  };
  const catalog::Table whole = cart;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    catalog::Table copy = whole;
    c.change(copy.indexes[2]);
    f.c().tables[copy.object.object_id] = copy;
    const std::string kept = f.Scripter()->ScriptTable(f.c().tables.at(copy.object.object_id), ScriptType::Tables, 0);
    EXPECT_NE(kept.find("-- Table [dbo].[Cart] is NOT scripted here: it is memory-optimized and its index "
                        "[IX_Cart_Owner] cannot be written: " +
                        std::string(c.why)),
              std::string::npos)
        << kept;
    EXPECT_EQ(kept.find("DROP TABLE"), std::string::npos);
    EXPECT_EQ(kept.find("CREATE TABLE"), std::string::npos);
  }
}

TEST(UserTypeScript, MemoryOptimizedTableTypeWithItsIndexes) {
  DbFixture f;
  catalog::UserType type;
  type.user_type_id = 300;
  type.schema_id = 1;
  type.name = "Items";
  type.is_table_type = true;
  type.is_memory_optimized = true;
  type.type_table_object_id = 900;
  f.c().types[300] = type;
  catalog::Table& body = f.c().table_type_bodies[900];
  body.object = DbFixture::Obj(900, 1, "Items", "TT");
  body.is_memory_optimized = true;
  body.columns = {DbFixture::Col(1, "Id", "int", 4, false), DbFixture::Col(2, "Qty", "int", 4, false)};
  catalog::Index pk;
  pk.index_id = 2;
  pk.name = "PK__Items__1";
  pk.type = 7;
  pk.type_desc = "NONCLUSTERED HASH";
  pk.is_primary_key = pk.is_unique = true;
  pk.bucket_count = 8;
  pk.columns = {{1, 1, 1, 0, false, false}};
  body.indexes.push_back(pk);
  catalog::Index qty;
  qty.index_id = 3;
  qty.name = "IX_Qty";
  qty.type = 2;
  qty.type_desc = "NONCLUSTERED";
  qty.columns = {{1, 2, 1, 0, false, false}};
  body.indexes.push_back(qty);
  const std::string text = f.Scripter()->ScriptUserType(f.c().types.at(300), ScriptType::Common, 0);
  const std::string expected = Crlf(R"(IF TYPE_ID(N'[dbo].[Items]') IS NULL
CREATE TYPE [dbo].[Items] AS TABLE (
    [Id] int NOT NULL,
    [Qty] int NOT NULL,
    PRIMARY KEY NONCLUSTERED HASH ([Id]) WITH (BUCKET_COUNT = 8),
    INDEX [IX_Qty] NONCLUSTERED ([Qty] ASC)
) WITH (MEMORY_OPTIMIZED = ON);
GO
)");
  EXPECT_NE(text.find(expected), std::string::npos) << text;
  EXPECT_EQ(text.find("NOT re-created"), std::string::npos);
}

}  // namespace
}  // namespace vantorel::tsql

namespace vantorel::tsql {
namespace {

TEST(TableScript, ExtendedPropertiesOfTableColumnsAndConstraints) {
  testing::DbFixture f;
  auto& t = f.AddTable("T", {testing::DbFixture::Col(1, "Id", "int", 4, false)});
  f.AddKey(t, "PK_T", {1});
  t.checks.push_back({900, "CK_T", 0, "([Id]>(0))", false, false, false, false});
  f.c().extended_properties.push_back(
      {1, t.object.object_id, 1, "MS_Description", std::string("It's the key"), std::nullopt});
  f.c().extended_properties.push_back({1, 900, 0, "Note", std::nullopt, std::nullopt});
  const std::string text = f.Scripter()->ScriptTable(t, ScriptType::Tables, 0);
  EXPECT_NE(
      text.find("IF NOT EXISTS (SELECT 1 FROM sys.fn_listextendedproperty(N'MS_Description', N'SCHEMA', N'dbo', "
                "N'TABLE', N'T', N'COLUMN', N'Id'))\r\n    EXEC sys.sp_addextendedproperty @name = N'MS_Description', "
                "@value = N'It''s the key', @level0type = N'SCHEMA', @level0name = N'dbo', @level1type = N'TABLE', "
                "@level1name = N'T', @level2type = N'COLUMN', @level2name = N'Id';"),
      std::string::npos)
      << text;
  EXPECT_NE(
      text.find("EXEC sys.sp_addextendedproperty @name = N'Note', @level0type = N'SCHEMA', @level0name = N'dbo', "
                "@level1type = N'TABLE', @level1name = N'T', @level2type = N'CONSTRAINT', @level2name = N'CK_T';"),
      std::string::npos);
  // Left out with the table itself.
  EXPECT_EQ(f.Scripter()->ScriptTable(t, ScriptType::Tables & ~ScriptType::PrimaryObject, 0).find("extendedproperty"),
            std::string::npos);
}

// A value of each base type is written back as that type, from the text the catalog read
// gives for it (lossless: style 121, 0x..., four money decimals, 17 float digits), so the
// property made again equals the original; nvarchar and unknown types stay plain text,
// and a type that is not a plain type name never reaches the script.
TEST(TableScript, ExtendedPropertiesKeepTheirValueType) {
  struct Case {
    const char* type;
    const char* text;
    const char* value;  // what @value gets; empty: written as N'...'
  };
  const Case cases[] = {
      {"datetime", "2024-02-29 23:59:58.997", "CONVERT(datetime, N'2024-02-29 23:59:58.997', 121)"},
      {"smalldatetime", "2024-02-29 23:59:00.000", "CONVERT(smalldatetime, N'2024-02-29 23:59:00.000', 121)"},
      {"date", "0001-01-01", "CONVERT(date, N'0001-01-01', 121)"},
      {"datetime2(7)", "2024-02-29 23:59:58.1234567", "CONVERT(datetime2(7), N'2024-02-29 23:59:58.1234567', 121)"},
      {"time(3)", "23:59:58.1230000", "CONVERT(time(3), N'23:59:58.1230000', 121)"},
      {"datetimeoffset(2)", "2024-02-29 23:59:58.1200000 +05:30",
       "CONVERT(datetimeoffset(2), N'2024-02-29 23:59:58.1200000 +05:30', 121)"},
      {"float", "3.1415926535897931E+000", "CONVERT(float, N'3.1415926535897931E+000')"},
      {"real", "1.0000000149011612E-001", "CONVERT(real, N'1.0000000149011612E-001')"},
      {"varbinary(4)", "0x00FF10AB", "CONVERT(varbinary(4), N'0x00FF10AB', 1)"},
      {"binary(2)", "0x0102", "CONVERT(binary(2), N'0x0102', 1)"},
      {"money", "-922337203685477.5808", "CONVERT(money, N'-922337203685477.5808')"},
      {"decimal(38, 10)", "12345678901234567890.0123456789",
       "CONVERT(decimal(38, 10), N'12345678901234567890.0123456789')"},
      {"int", "-2147483648", "CONVERT(int, N'-2147483648')"},
      {"bit", "1", "CONVERT(bit, N'1')"},
      {"varchar(5)", "it's", "CONVERT(varchar(5), N'it''s')"},
      {"uniqueidentifier", "6F9619FF-8B86-D011-B42D-00C04FC964FF",
       "CONVERT(uniqueidentifier, N'6F9619FF-8B86-D011-B42D-00C04FC964FF')"},
      {"nvarchar(20)", "plain", ""},
      {"sql_variant", "x", ""},
      {"int); DROP TABLE T; --", "1", ""},
      {"decimal(1, 2, 3)", "1", ""},
      {"varchar(max)", "x", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    testing::DbFixture f;
    auto& t = f.AddTable("T", {testing::DbFixture::Col(1, "Id", "int", 4, false)});
    f.c().extended_properties.push_back({1, t.object.object_id, 0, "P", std::string(c.text), std::string(c.type)});
    const std::string text = f.Scripter()->ScriptTable(t, ScriptType::Tables, 0);
    if (*c.value) {
      const std::string variable = "@vantorel_value_1_" + std::to_string(t.object.object_id) + "_0_1";
      EXPECT_NE(text.find("\r\nBEGIN\r\n    DECLARE " + variable + " sql_variant = " + c.value +
                          ";\r\n    EXEC "
                          "sys.sp_addextendedproperty @name = N'P', @value = " +
                          variable + ", @level0type"),
                std::string::npos)
          << text;
    } else {
      EXPECT_NE(text.find(std::string("@value = N'") + c.text + "', @level0type"), std::string::npos) << text;
      EXPECT_EQ(text.find("DECLARE @vantorel_value"), std::string::npos);
    }
    EXPECT_EQ(text.find("DROP TABLE T"), std::string::npos);
    EXPECT_EQ(testing::CheckWellFormed(text), "");
  }
}

}  // namespace
}  // namespace vantorel::tsql

namespace vantorel::tsql {
namespace {

TEST(TableScript, HandMadeStatistics) {
  testing::DbFixture f(12);
  auto& t = f.AddTable("S", {testing::DbFixture::Col(1, "a", "int"), testing::DbFixture::Col(2, "b", "int")});
  catalog::Statistic st;
  st.stats_id = 2;
  st.name = "st_ab";
  st.column_ids = {2, 1};
  st.has_filter = true;
  st.filter_definition = "([a]>(0))";
  st.no_recompute = true;
  st.is_incremental = true;
  t.statistics.push_back(st);
  const std::string text = f.Scripter()->ScriptTable(t, ScriptType::Tables, 0);
  EXPECT_NE(
      text.find(
          "CREATE STATISTICS [st_ab] ON [dbo].[S] ([b], [a]) WHERE ([a]>(0)) WITH NORECOMPUTE, INCREMENTAL = ON;"),
      std::string::npos)
      << text;
}

TEST(TableScript, OtherIndexKinds) {
  testing::DbFixture f;
  auto& t = f.AddTable("Facts", {testing::DbFixture::Col(1, "a", "int"), testing::DbFixture::Col(2, "b", "int"),
                                 testing::DbFixture::Col(3, "x", "xml", -1)});
  catalog::Index cci;
  cci.index_id = 1;
  cci.name = "CCI";
  cci.type = 5;
  cci.data_space_id = 1;
  cci.data_compression_desc = "COLUMNSTORE_ARCHIVE";
  t.indexes.push_back(cci);
  catalog::Index ncci;
  ncci.index_id = 2;
  ncci.name = "NCCI";
  ncci.type = 6;
  ncci.data_space_id = 1;
  ncci.data_compression_desc = "COLUMNSTORE";
  ncci.columns = {{1, 1, 0, 0, false, true}, {2, 2, 0, 0, false, true}};
  t.indexes.push_back(ncci);
  catalog::Index xml;
  xml.index_id = 3;
  xml.name = "PXML";
  xml.type = 3;
  xml.type_desc = "XML";
  xml.columns = {{1, 3, 1, 0, false, false}};
  t.indexes.push_back(xml);
  const std::string text = f.Scripter()->ScriptTable(t, ScriptType::Tables, 0);
  EXPECT_NE(text.find("CREATE CLUSTERED COLUMNSTORE INDEX [CCI] ON [dbo].[Facts] WITH (DATA_COMPRESSION = "
                      "COLUMNSTORE_ARCHIVE) ON [PRIMARY];"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("CREATE NONCLUSTERED COLUMNSTORE INDEX [NCCI] ON [dbo].[Facts] ([a], [b]) ON [PRIMARY];"),
            std::string::npos);
  EXPECT_NE(text.find("CREATE PRIMARY XML INDEX [PXML] ON [dbo].[Facts] ([x]) WITH (PAD_INDEX = OFF, ALLOW_ROW_LOCKS = "
                      "ON, ALLOW_PAGE_LOCKS = ON);"),
            std::string::npos)
      << text;
}

}  // namespace
}  // namespace vantorel::tsql

namespace vantorel::tsql {
namespace {

// A function the table's computed column calls is made (when missing) before the table:
// its own file comes after the tables. That file then keeps it while tables use it.
TEST(TableScript, FunctionsTheTableCallsComeFirst) {
  testing::DbFixture f;
  auto total = testing::DbFixture::Col(2, "Total", "int");
  total.is_computed = true;
  total.computed_definition = "([dbo].[Twice]([a]))";
  auto& t = f.AddTable("T", {testing::DbFixture::Col(1, "a", "int"), total});
  catalog::Function twice;
  twice.object = testing::DbFixture::Obj(5000, 1, "Twice", "FN");
  twice.module.definition =
      "CREATE FUNCTION dbo.Twice(@x int) RETURNS int WITH SCHEMABINDING AS BEGIN RETURN dbo.Add1(@x) * 2 END";
  twice.module.uses_quoted_identifier = false;
  f.c().functions[5000] = twice;
  catalog::Function add1;
  add1.object = testing::DbFixture::Obj(5001, 1, "Add1", "FN");
  add1.module.definition = "CREATE FUNCTION dbo.Add1(@x int) RETURNS int WITH SCHEMABINDING AS BEGIN RETURN @x + 1 END";
  f.c().functions[5001] = add1;
  auto dep = [&](int32_t from, int32_t to) {
    catalog::ExpressionDependency d;
    d.referencing_id = from;
    d.referenced_id = to;
    d.is_schema_bound_reference = true;
    f.c().dependencies.push_back(d);
  };
  dep(t.object.object_id, 5000);
  dep(5000, 5001);
  const auto s = f.Scripter();
  const std::string text = s->ScriptTable(t, ScriptType::Tables, 0);
  const size_t a = text.find("IF OBJECT_ID(N'[dbo].[Add1]') IS NULL\r\n    EXEC (N'CREATE FUNCTION dbo.Add1(@x int)");
  const size_t b = text.find("IF OBJECT_ID(N'[dbo].[Twice]') IS NULL\r\n    EXEC (N'CREATE FUNCTION dbo.Twice(@x int)");
  const size_t create = text.find("CREATE TABLE [dbo].[T] (");
  ASSERT_NE(a, std::string::npos) << text;
  ASSERT_NE(b, std::string::npos);
  EXPECT_LT(a, b);
  EXPECT_LT(b, create);
  EXPECT_NE(text.find("SET QUOTED_IDENTIFIER OFF\r\nGO\r\nIF OBJECT_ID(N'[dbo].[Twice]')"), std::string::npos);
  EXPECT_EQ(testing::CheckWellFormed(text), "");
  const std::string fn = s->ScriptFunction(f.c().functions.at(5000), ScriptType::Common, 0);
  EXPECT_NE(fn.find("        WHERE d.referenced_id = OBJECT_ID(N'[dbo].[Twice]') AND (o.type IN (N'U', N'C', N'D') OR "
                    "d.is_schema_bound_reference = 1))\r\n    DROP FUNCTION"),
            std::string::npos)
      << fn;
  EXPECT_NE(fn.find("IF OBJECT_ID(N'[dbo].[Twice]') IS NULL\r\n    EXEC (N'CREATE FUNCTION"), std::string::npos);
  // The functions' own order: Add1 before Twice.
  EXPECT_EQ(s->FunctionOrder(), (std::vector<int32_t>{5001, 5000}));
}

}  // namespace
}  // namespace vantorel::tsql

namespace vantorel::tsql {
namespace {

TEST(TableScript, SystemVersionedTablesAreSaidAndDroppable) {
  testing::DbFixture f(16);
  auto& cur = f.AddTable("Prices", {testing::DbFixture::Col(1, "a", "int")});
  auto& hist = f.AddTable("PricesHistory", {testing::DbFixture::Col(1, "a", "int")});
  cur.temporal_type = 2;
  cur.history_table_id = hist.object.object_id;
  hist.temporal_type = 1;
  const auto s = f.Scripter();
  const char* off =
      "    IF OBJECTPROPERTY(OBJECT_ID(N'[dbo].[Prices]'), N'TableTemporalType') = 2\r\n"
      "        ALTER TABLE [dbo].[Prices] SET (SYSTEM_VERSIONING = OFF);";
  const std::string c = s->ScriptTable(cur, ScriptType::Tables, 0);
  const std::string h = s->ScriptTable(hist, ScriptType::Tables, 0);
  EXPECT_NE(c.find(") ON [PRIMARY] WITH (SYSTEM_VERSIONING = ON (HISTORY_TABLE = [dbo].[PricesHistory], "
                   "DATA_CONSISTENCY_CHECK = ON));"),
            std::string::npos)
      << c;
  EXPECT_NE(c.find(off), std::string::npos) << c;
  EXPECT_NE(h.find(off), std::string::npos) << h;
  EXPECT_NE(h.find("-- Table [dbo].[PricesHistory] is the history table of [dbo].[Prices], which is made after it"),
            std::string::npos)
      << h;
  EXPECT_EQ(h.find("WITH (SYSTEM_VERSIONING"), std::string::npos) << h;
  EXPECT_EQ(testing::CheckWellFormed(h), "");
  EXPECT_EQ(testing::CheckWellFormed(c), "");
}

// A system-versioned table made whole: its period columns generated and hidden as on the
// source, PERIOD FOR SYSTEM_TIME, its history table named, and that table made first.
TEST(TableScript, SystemVersionedTableWithItsPeriodAndHistory) {
  testing::DbFixture f(16);
  auto from = testing::DbFixture::Col(2, "ValidFrom", "datetime2", 8, false);
  from.scale = 7;
  from.generated_always_type = 1;
  from.is_hidden = true;
  auto to = testing::DbFixture::Col(3, "ValidTo", "datetime2", 8, false);
  to.scale = 7;
  to.generated_always_type = 2;
  // The history table's name sorts first: the order must come from the versioning, not the name.
  auto& cur = f.AddTable("A_Prices", {testing::DbFixture::Col(1, "Id", "int", 4, false), from, to});
  auto hfrom = from, hto = to;
  hfrom.generated_always_type = hto.generated_always_type = 0;
  hfrom.is_hidden = false;
  auto& hist = f.AddTable("Z_PricesArchive", {testing::DbFixture::Col(1, "Id", "int", 4, false), hfrom, hto});
  f.AddKey(cur, "PK_Prices", {1});
  cur.temporal_type = 2;
  cur.history_table_id = hist.object.object_id;
  cur.period_start_column_id = 2;
  cur.period_end_column_id = 3;
  cur.history_retention_period = 6;
  cur.history_retention_period_unit = 5;
  hist.temporal_type = 1;
  const auto s = f.Scripter();
  EXPECT_EQ(s->TableOrder(), (std::vector<int32_t>{hist.object.object_id, cur.object.object_id}));
  const std::string c = s->ScriptTable(cur, ScriptType::Tables, 0);
  const std::string expected = testing::Crlf(R"(CREATE TABLE [dbo].[A_Prices] (
    [Id] int NOT NULL,
    [ValidFrom] datetime2(7) GENERATED ALWAYS AS ROW START HIDDEN NOT NULL,
    [ValidTo] datetime2(7) GENERATED ALWAYS AS ROW END NOT NULL,
    CONSTRAINT [PK_Prices] PRIMARY KEY CLUSTERED ([Id] ASC) WITH (PAD_INDEX = OFF, STATISTICS_NORECOMPUTE = OFF, IGNORE_DUP_KEY = OFF, ALLOW_ROW_LOCKS = ON, ALLOW_PAGE_LOCKS = ON) ON [PRIMARY],
    PERIOD FOR SYSTEM_TIME ([ValidFrom], [ValidTo])
) ON [PRIMARY] WITH (SYSTEM_VERSIONING = ON (HISTORY_TABLE = [dbo].[Z_PricesArchive], DATA_CONSISTENCY_CHECK = ON, HISTORY_RETENTION_PERIOD = 6 MONTHS));
GO
)");
  EXPECT_NE(c.find(expected), std::string::npos) << c;
  const std::string h = s->ScriptTable(hist, ScriptType::Tables, 0);
  EXPECT_NE(h.find("    [ValidFrom] datetime2(7) NOT NULL,\r\n"), std::string::npos) << h;
  EXPECT_EQ(h.find("PERIOD FOR"), std::string::npos) << h;
}

TEST(TableScript, HistoryRetentionInEachUnit) {
  struct Case {
    std::optional<int32_t> period, unit;
    const char* written;  // nullptr: no retention option
  };
  const Case cases[] = {
      {1, 3, "HISTORY_RETENTION_PERIOD = 1 DAY"},     {30, 3, "HISTORY_RETENTION_PERIOD = 30 DAYS"},
      {2, 4, "HISTORY_RETENTION_PERIOD = 2 WEEKS"},   {1, 5, "HISTORY_RETENTION_PERIOD = 1 MONTH"},
      {10, 6, "HISTORY_RETENTION_PERIOD = 10 YEARS"}, {-1, -1, nullptr},  // INFINITE, the default
      {std::nullopt, std::nullopt, nullptr},                              // an older server
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written ? c.written : "none");
    testing::DbFixture f(16);
    auto& cur = f.AddTable("T", {testing::DbFixture::Col(1, "a", "int")});
    cur.temporal_type = 2;
    cur.history_retention_period = c.period;
    cur.history_retention_period_unit = c.unit;
    const std::string text = f.Scripter()->ScriptTable(cur, ScriptType::Tables, 0);
    EXPECT_NE(text.find("SYSTEM_VERSIONING = ON (DATA_CONSISTENCY_CHECK = ON"), std::string::npos) << text;
    if (c.written)
      EXPECT_NE(text.find(c.written), std::string::npos) << text;
    else
      EXPECT_EQ(text.find("HISTORY_RETENTION_PERIOD"), std::string::npos) << text;
  }
  // A unit this program does not know is said, and the retention left out.
  testing::DbFixture f(16);
  auto& cur = f.AddTable("T", {testing::DbFixture::Col(1, "a", "int")});
  cur.temporal_type = 2;
  cur.history_retention_period = 3;
  cur.history_retention_period_unit = 2;
  const std::string text = f.Scripter()->ScriptTable(cur, ScriptType::Tables, 0);
  EXPECT_NE(text.find("-- The history retention of [dbo].[T] is in a unit (code 2) this script cannot write"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("HISTORY_RETENTION_PERIOD"), std::string::npos);
  EXPECT_NE(text.find("-- The history table of [dbo].[T] is not in the catalog read"), std::string::npos);
}

TEST(TableScript, GeneratedAlwaysColumnsOfEachKind) {
  struct Case {
    int32_t code;
    bool hidden;
    const char* written;
  };
  const Case cases[] = {
      {1, false, "[c] datetime2(7) GENERATED ALWAYS AS ROW START NOT NULL"},
      {2, true, "[c] datetime2(7) GENERATED ALWAYS AS ROW END HIDDEN NOT NULL"},
      {7, false, "[c] datetime2(7) GENERATED ALWAYS AS TRANSACTION_ID START NOT NULL"},
      {8, true, "[c] datetime2(7) GENERATED ALWAYS AS TRANSACTION_ID END HIDDEN NOT NULL"},
      {9, false, "[c] datetime2(7) GENERATED ALWAYS AS SEQUENCE_NUMBER START NOT NULL"},
      {10, false, "[c] datetime2(7) GENERATED ALWAYS AS SEQUENCE_NUMBER END NOT NULL"},
      {0, true, "[c] datetime2(7) NOT NULL"},  // HIDDEN only goes with a generated column
  };
  testing::DbFixture f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    auto col = testing::DbFixture::Col(1, "c", "datetime2", 8, false);
    col.scale = 7;
    col.generated_always_type = c.code;
    col.is_hidden = c.hidden;
    EXPECT_EQ(ColumnDefinition(col, f.c(), "x"), c.written);
  }
  // A code this program does not know keeps the table as it is, with a note.
  auto odd = testing::DbFixture::Col(2, "who", "varbinary", 85, false);
  odd.generated_always_type = 3;
  auto& t = f.AddTable("Audit", {testing::DbFixture::Col(1, "a", "int"), odd});
  const std::string text = f.Scripter()->ScriptTable(t, ScriptType::Tables, 0);
  EXPECT_NE(text.find("-- Table [dbo].[Audit] is NOT scripted here: its column [who] is generated by the server in a "
                      "way (code 3)"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("DROP TABLE"), std::string::npos);
  EXPECT_EQ(text.find("CREATE TABLE"), std::string::npos);
}

// A disabled clustered index or a disabled key that foreign keys reference would make the
// later tables' foreign keys fail: the file's last table disables them, after every key.
TEST(TableScript, DisabledClusteredAndReferencedIndexesWaitForTheLastTable) {
  testing::DbFixture f;
  auto& pubs = f.AddTable("publishers", {testing::DbFixture::Col(1, "pub_id", "int", 4, false)});
  f.AddKey(pubs, "UPKCL_pubind", {1}).is_disabled = true;
  auto& titles = f.AddTable(
      "titles", {testing::DbFixture::Col(1, "title_id", "int", 4, false), testing::DbFixture::Col(2, "pub_id", "int")});
  f.AddKey(titles, "UPKCL_titleidind", {1});
  catalog::Index plain;
  plain.index_id = 3;
  plain.name = "IX_pub";
  plain.type = 2;
  plain.data_space_id = 1;
  plain.is_disabled = true;
  plain.columns = {{1, 2, 1, 0, false, false}};
  titles.indexes.push_back(plain);
  f.AddForeignKey(titles, "FK_titles_pub", pubs, 2, 1);
  const auto s = f.Scripter();
  ASSERT_EQ(s->TableOrder().back(), titles.object.object_id);
  const std::string first = s->ScriptTable(pubs, ScriptType::Tables, 0);
  EXPECT_EQ(first.find("DISABLE;"), std::string::npos) << first;
  EXPECT_NE(first.find("-- Index [UPKCL_pubind] is disabled on the source"), std::string::npos) << first;
  const std::string last = s->ScriptTable(titles, ScriptType::Tables, 0);
  const size_t fk = last.find("ADD CONSTRAINT [FK_titles_pub]");
  const size_t own = last.find("ALTER INDEX [IX_pub] ON [dbo].[titles] DISABLE;");
  const size_t end = last.find(testing::Crlf(R"(IF OBJECT_ID(N'[dbo].[publishers]', N'U') IS NOT NULL
    ALTER INDEX [UPKCL_pubind] ON [dbo].[publishers] DISABLE;)"));
  ASSERT_NE(fk, std::string::npos) << last;
  ASSERT_NE(own, std::string::npos) << last;  // a nonclustered index no key points at stays in place
  ASSERT_NE(end, std::string::npos) << last;
  EXPECT_LT(fk, end);
  EXPECT_EQ(testing::CheckWellFormed(last), "");

  // A last table that is only a note still ends the file with them.
  auto& mem = f.AddTable("zz_memory", {testing::DbFixture::Col(1, "a", "int")});
  mem.is_memory_optimized = true;
  const auto s2 = f.Scripter();
  ASSERT_EQ(s2->TableOrder().back(), mem.object.object_id);
  EXPECT_EQ(s2->ScriptTable(titles, ScriptType::Tables, 0).find("ALTER INDEX [UPKCL_pubind]"), std::string::npos);
  const std::string note = s2->ScriptTable(mem, ScriptType::Tables, 0);
  EXPECT_NE(note.find("ALTER INDEX [UPKCL_pubind] ON [dbo].[publishers] DISABLE;"), std::string::npos) << note;
  EXPECT_EQ(testing::CheckWellFormed(note), "");
}

// A check or a default constraint that calls a function is its own referencing object in the
// catalog: the function is still made before the table, and the functions file keeps it.
TEST(TableScript, FunctionsTheConstraintsCallComeFirst) {
  for (const bool check : {true, false}) {
    SCOPED_TRACE(check ? "check" : "default");
    testing::DbFixture f;
    auto& t = f.AddTable("T", {testing::DbFixture::Col(1, "a", "int")});
    catalog::Function fn;
    fn.object = testing::DbFixture::Obj(5000, 1, "Limit", "FN");
    fn.module.definition = "CREATE FUNCTION dbo.Limit() RETURNS int AS BEGIN RETURN 10 END";
    f.c().functions[5000] = fn;
    const int32_t constraint_id = 7000;
    if (check)
      t.checks.push_back({constraint_id, "CK_T_a", 1, "([a]<[dbo].[Limit]())"});
    else
      t.defaults.push_back({constraint_id, "DF_T_a", 1, "([dbo].[Limit]())"});
    catalog::ExpressionDependency d;
    d.referencing_id = constraint_id;
    d.referenced_id = 5000;
    f.c().dependencies.push_back(d);
    const auto s = f.Scripter();
    const std::string text = s->ScriptTable(t, ScriptType::Tables, 0);
    const size_t made = text.find("IF OBJECT_ID(N'[dbo].[Limit]') IS NULL\r\n    EXEC (N'CREATE FUNCTION dbo.Limit()");
    ASSERT_NE(made, std::string::npos) << text;
    EXPECT_LT(made, text.find("CREATE TABLE [dbo].[T]"));
    const std::string fntext = s->ScriptFunction(f.c().functions.at(5000), ScriptType::Common, 0);
    EXPECT_NE(fntext.find("is kept where a table uses it"), std::string::npos) << fntext;
  }
}

// Tables an ordinary CREATE TABLE cannot make again are a note and are never dropped; a table
// published for replication (which cannot be dropped) is kept when it exists, and its script
// stops there.
TEST(TableScript, SpecialAndReplicatedTablesAreKept) {
  struct Case {
    const char* kind;
    void (*mark)(catalog::Table&);
    const char* note;
  };
  const Case cases[] = {
      {"filetable", [](catalog::Table& t) { t.is_filetable = true; }, "is a FileTable: it is NOT scripted here"},
      {"external", [](catalog::Table& t) { t.is_external = true; }, "is an external table: it is NOT scripted here"},
      // Graph and ledger tables are made (GraphNodeAndEdgeTables, LedgerTables...); the
      // history table of a ledger table is the server's.
      {"ledger history", [](catalog::Table& t) { t.ledger_type = 1; },
       "is the history table of an updatable ledger table: the server makes it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    testing::DbFixture f;
    auto& t = f.AddTable("T", {testing::DbFixture::Col(1, "a", "int")});
    c.mark(t);
    const std::string text = f.Scripter()->ScriptTable(t, ScriptType::Tables, 0);
    EXPECT_NE(text.find(c.note), std::string::npos) << text;
    EXPECT_EQ(text.find("DROP TABLE"), std::string::npos) << text;
    EXPECT_EQ(text.find("\nCREATE TABLE"), std::string::npos) << text;
    EXPECT_EQ(testing::CheckWellFormed(text), "");
  }
  testing::DbFixture f;
  auto& t = f.AddTable("Published", {testing::DbFixture::Col(1, "a", "int")});
  t.is_replicated = true;
  const std::string text = f.Scripter()->ScriptTable(t, ScriptType::Tables, 0);
  EXPECT_EQ(text.find("DROP TABLE"), std::string::npos) << text;
  const size_t stop = text.find(testing::Crlf(R"(IF OBJECT_ID(N'[dbo].[Published]', N'U') IS NOT NULL
BEGIN
    PRINT N'Table [dbo].[Published] is published for replication and is kept as it is.';
    SET NOEXEC ON;
END
GO
)"));
  ASSERT_NE(stop, std::string::npos) << text;
  EXPECT_LT(stop, text.find("CREATE TABLE [dbo].[Published]"));
  EXPECT_EQ(text.substr(text.size() - 21), "SET NOEXEC OFF;\r\nGO\r\n");
}

// A FileTable as the server makes it: its fixed columns, the three keys, defaults, a check
// and a foreign key of its own (listed as the server's), with an index and a check added by
// hand.
struct FileTableFixture {
  testing::DbFixture f;
  catalog::Table* docs = nullptr;
  std::vector<int32_t> system_ids;

  FileTableFixture() {
    catalog::DataSpace fs;
    fs.data_space_id = 3;
    fs.name = "Documents";
    fs.type = "FD";
    f.c().data_spaces[3] = fs;
    using C = testing::DbFixture;
    auto stream_id = C::Col(1, "stream_id", "uniqueidentifier", 16, false);
    stream_id.is_rowguidcol = true;
    auto file_stream = C::Col(2, "file_stream", "varbinary", -1);
    file_stream.is_filestream = true;
    auto parent = C::Col(5, "parent_path_locator", "hierarchyid", 892);
    parent.is_computed = true;
    parent.computed_definition = "(convert(hierarchyid,[path_locator].GetAncestor((1)),(0)))";
    docs = &f.AddTable(
        "Docs", {stream_id, file_stream, C::Col(3, "name", "nvarchar", 510, false),
                 C::Col(4, "path_locator", "hierarchyid", 892, false), parent,
                 C::Col(6, "creation_time", "datetimeoffset", 10, false), C::Col(7, "cached_file_size", "bigint", 8)});
    docs->is_filetable = true;
    docs->filestream_data_space_id = 3;
    auto key = [&](const char* name, std::vector<int32_t> cols, bool primary) {
      catalog::Index& ix = f.AddKey(*docs, name, std::move(cols), primary, /*clustered=*/false);
      system_ids.push_back(*ix.key_constraint_object_id);
    };
    key("PK__Docs__5A5B77D5", {4}, true);
    key("UQ__Docs__9DD95BAF", {1}, false);
    key("UQ__Docs__A236CBB3", {5, 3}, false);
    auto constraint = [&]() {
      system_ids.push_back(f.next_id);
      return f.next_id++;
    };
    docs->defaults.push_back({constraint(), "DF__Docs__stream_id__1BFD2C07", 1, "(newsequentialid())"});
    docs->defaults.push_back({constraint(), "DF__Docs__creation__1CF15040", 6, "(sysdatetimeoffset())"});
    docs->checks.push_back({constraint(), "CK__Docs__name__1DE57479", 3, "([name]<>'')"});
    catalog::ForeignKey& parent_key = f.AddForeignKey(*docs, "FK__Docs__parent__1ED998B2", *docs, 5, 4);
    system_ids.push_back(parent_key.object_id);
    // Added by hand.
    docs->checks.push_back({f.next_id++, "CK_Docs_size", 7, "([cached_file_size]<(1048576))"});
    catalog::Index by_time;
    by_time.index_id = 10;
    by_time.name = "IX_Docs_created";
    by_time.type = 2;
    by_time.type_desc = "NONCLUSTERED";
    by_time.data_space_id = 1;
    catalog::IndexColumn ic;
    ic.index_column_id = 1;
    ic.column_id = 6;
    ic.key_ordinal = 1;
    by_time.columns.push_back(ic);
    docs->indexes.push_back(by_time);
    std::sort(system_ids.begin(), system_ids.end());
    catalog::FileTableOptions options;
    options.directory_name = "Docs ‘2024’";
    options.filename_collation_name = "Latin1_General_CI_AS";
    options.system_defined_object_ids = system_ids;
    docs->filetable = options;
  }
};

// A FileTable is made by CREATE TABLE ... AS FILETABLE with its directory, the collation of its
// file names and the names of its three keys; the columns and what the server made with it
// are never written again, and what was added by hand comes after it as for any table.
TEST(TableScript, FileTableIsMadeAsAFileTableWithWhatWasAddedByHand) {
  FileTableFixture ft;
  const std::string text = ft.f.Scripter()->ScriptTable(*ft.docs, ScriptType::Tables, 0);
  const size_t create = text.find(
      "CREATE TABLE [dbo].[Docs] AS FILETABLE ON [PRIMARY] TEXTIMAGE_ON [PRIMARY] FILESTREAM_ON [Documents] WITH "
      "(FILETABLE_DIRECTORY = N'Docs ‘2024’', FILETABLE_COLLATE_FILENAME = Latin1_General_CI_AS, "
      "FILETABLE_PRIMARY_KEY_CONSTRAINT_NAME = [PK__Docs__5A5B77D5], "
      "FILETABLE_STREAMID_UNIQUE_CONSTRAINT_NAME = [UQ__Docs__9DD95BAF], "
      "FILETABLE_FULLPATH_UNIQUE_CONSTRAINT_NAME = [UQ__Docs__A236CBB3]);\r\nGO\r\n");
  ASSERT_NE(create, std::string::npos) << text;
  const size_t check = text.find(
      "ALTER TABLE [dbo].[Docs] WITH CHECK ADD CONSTRAINT [CK_Docs_size] CHECK ([cached_file_size]<(1048576));");
  const size_t index = text.find("CREATE NONCLUSTERED INDEX [IX_Docs_created] ON [dbo].[Docs] ([creation_time] ASC)");
  EXPECT_LT(create, check) << text;
  EXPECT_LT(check, index) << text;
  EXPECT_NE(index, std::string::npos) << text;
  EXPECT_NE(text.find("DROP TABLE [dbo].[Docs];"), std::string::npos) << text;
  for (const char* absent :
       {"[stream_id] uniqueidentifier", "DF__Docs__", "CK__Docs__name", "FK__Docs__parent", "ADD CONSTRAINT [PK__Docs",
        "ADD CONSTRAINT [UQ__Docs", "INDEX [UQ__Docs", "NOT scripted", "DISABLE FILETABLE_NAMESPACE"})
    EXPECT_EQ(text.find(absent), std::string::npos) << absent << "\n" << text;
  EXPECT_EQ(testing::CheckWellFormed(text), "");
}

// The options a FileTable may lack or hold otherwise, each as its script says it.
TEST(TableScript, FileTableOptionsAsTheyStand) {
  struct Case {
    const char* name;
    void (*change)(catalog::FileTableOptions&, catalog::Table&);
    const char* present;
    const char* absent;
  };
  const Case cases[] = {
      {"namespace disabled", [](catalog::FileTableOptions& o, catalog::Table&) { o.is_enabled = false; },
       "FILETABLE_FULLPATH_UNIQUE_CONSTRAINT_NAME = [UQ__Docs__A236CBB3]);\r\n"
       "ALTER TABLE [dbo].[Docs] DISABLE FILETABLE_NAMESPACE;\r\nGO\r\n",
       nullptr},
      {"no directory or collation read",
       [](catalog::FileTableOptions& o, catalog::Table&) {
         o.directory_name.reset();
         o.filename_collation_name.reset();
       },
       "FILESTREAM_ON [Documents] WITH (FILETABLE_PRIMARY_KEY_CONSTRAINT_NAME = [PK__Docs__5A5B77D5], ",
       "FILETABLE_COLLATE_FILENAME"},
      {"a collation that is no name",
       [](catalog::FileTableOptions& o, catalog::Table&) { o.filename_collation_name = "Latin1; DROP TABLE x"; },
       "-- The collation of [dbo].[Docs]'s file names (N'Latin1; DROP TABLE x') is not a collation name",
       "FILETABLE_COLLATE_FILENAME"},
      // Without the options the server's own keys cannot be told from others: a note, as for
      // any table an ordinary CREATE TABLE would make into something else.
      {"options not read", [](catalog::FileTableOptions&, catalog::Table& t) { t.filetable.reset(); },
       "is a FileTable: it is NOT scripted here", "AS FILETABLE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FileTableFixture ft;
    c.change(*ft.docs->filetable, *ft.docs);
    const std::string text = ft.f.Scripter()->ScriptTable(*ft.docs, ScriptType::Tables, 0);
    EXPECT_NE(text.find(c.present), std::string::npos) << text;
    if (c.absent) {
      EXPECT_EQ(text.find(c.absent), std::string::npos) << text;
    }
    EXPECT_EQ(testing::CheckWellFormed(text), "");
  }
  // A service without FileTables (a file may still list one): a note, nothing it refuses.
  for (const catalog::Offering service : {catalog::Offering::kAzureManagedInstance, catalog::Offering::kAmazonRds}) {
    FileTableFixture ft;
    ft.f.server.info.offering = service;
    const std::string text = ft.f.Scripter()->ScriptTable(*ft.docs, ScriptType::Tables, 0);
    EXPECT_NE(text.find("is a FileTable: it is NOT scripted here"), std::string::npos) << text;
    EXPECT_EQ(text.find("FILETABLE_"), std::string::npos) << text;
  }
}

// Scripted without the table itself (keys and constraints added to a table that exists), a
// FileTable gets only what was added by hand: its own keys and defaults exist with it.
TEST(TableScript, FileTablePartsWithoutTheTableLeaveTheServersOwn) {
  FileTableFixture ft;
  const std::string text =
      ft.f.Scripter()->ScriptTable(*ft.docs, ScriptType::Tables & ~ScriptType::PrimaryObject & ~ScriptType::Drops, 0);
  EXPECT_NE(text.find("ALTER TABLE [dbo].[Docs] WITH CHECK ADD CONSTRAINT [CK_Docs_size]"), std::string::npos) << text;
  for (const char* absent : {"AS FILETABLE", "DF__Docs__", "CK__Docs__name", "PK__Docs", "UQ__Docs", "FK__Docs"})
    EXPECT_EQ(text.find(absent), std::string::npos) << absent << "\n" << text;
}

// A schema-bound function that a table's check calls cannot be made over a missing table: the
// tables it reads come first.
TEST(TableOrder, AfterTheTablesItsFunctionsRead) {
  testing::DbFixture f;
  auto& a = f.AddTable("A_orders", {testing::DbFixture::Col(1, "qty", "int")});
  auto& z = f.AddTable("Z_limits", {testing::DbFixture::Col(1, "max_qty", "int")});
  catalog::Function fn;
  fn.object = testing::DbFixture::Obj(5000, 1, "MaxQty", "FN");
  fn.module.definition =
      "CREATE FUNCTION dbo.MaxQty() RETURNS int WITH SCHEMABINDING AS BEGIN RETURN (SELECT MAX(max_qty) FROM "
      "dbo.Z_limits) END";
  f.c().functions[5000] = fn;
  a.checks.push_back({7000, "CK_qty", 1, "([qty]<=[dbo].[MaxQty]())"});
  auto dep = [&](int32_t from, int32_t to) {
    catalog::ExpressionDependency d;
    d.referencing_id = from;
    d.referenced_id = to;
    d.is_schema_bound_reference = true;
    f.c().dependencies.push_back(d);
  };
  dep(7000, 5000);
  const auto plain = f.Scripter();
  EXPECT_EQ(plain->TableOrder(), (std::vector<int32_t>{a.object.object_id, z.object.object_id}));
  dep(5000, z.object.object_id);
  EXPECT_EQ(f.Scripter()->TableOrder(), (std::vector<int32_t>{z.object.object_id, a.object.object_id}));
}

}  // namespace
}  // namespace vantorel::tsql

namespace vantorel::tsql {
namespace {

// Graph tables: the server's own columns and unique index left to it, AS NODE / AS EDGE, an
// edge constraint inside the edge table, made after the node tables it connects and dropped
// by them first.
// A memory-optimized table's foreign keys (to memory-optimized tables, from 2016) are added
// after it in ALTER TABLE's plain form, its keys being trusted and enabled by their nature.
TEST(TableScript, MemoryOptimizedTablesKeepTheirForeignKeys) {
  DbFixture f(13);
  auto& cart = f.AddTable("Cart", {DbFixture::Col(1, "Id", "int", 4, false)});
  auto& lines = f.AddTable("CartLines",
                           {DbFixture::Col(1, "CartId", "int", 4, false), DbFixture::Col(2, "Line", "int", 4, false)});
  for (catalog::Table* t : {&cart, &lines}) t->is_memory_optimized = true;
  f.AddKey(cart, "PK_Cart", {1}, true, false);
  f.AddKey(lines, "PK_CartLines", {1, 2}, true, false);
  f.AddForeignKey(lines, "FK_CartLines_Cart", cart, 1, 1);
  const auto s = f.Scripter();
  EXPECT_EQ(s->TableOrder(), (std::vector<int32_t>{cart.object.object_id, lines.object.object_id}));
  const std::string text = s->ScriptTable(lines, ScriptType::Tables, 0);
  const size_t create = text.find("CREATE TABLE [dbo].[CartLines] (");
  const size_t key = text.find(
      "ALTER TABLE [dbo].[CartLines] ADD CONSTRAINT [FK_CartLines_Cart] FOREIGN KEY ([CartId]) REFERENCES "
      "[dbo].[Cart] ([Id]);");
  ASSERT_NE(key, std::string::npos) << text;
  EXPECT_LT(create, key);
  EXPECT_EQ(text.find("WITH CHECK"), std::string::npos) << text;
  EXPECT_EQ(testing::CheckWellFormed(text), "");
}

TEST(TableScript, GraphNodeAndEdgeTables) {
  testing::DbFixture f(16);
  auto graph_col = [](int32_t id, const char* name, int32_t graph_type) {
    auto col = testing::DbFixture::Col(id, name, "bigint", 8, false);
    col.graph_type = graph_type;
    col.is_hidden = true;
    return col;
  };
  auto& node = f.AddTable("Person", {graph_col(1, "graph_id_AB12", 1), graph_col(2, "$node_id_CD34", 2),
                                     testing::DbFixture::Col(3, "Name", "nvarchar", 200, false)});
  node.is_node = true;
  catalog::Index unique;
  unique.index_id = 2;
  unique.name = "GRAPH_UNIQUE_INDEX_1234";
  unique.type = 2;
  unique.type_desc = "NONCLUSTERED";
  unique.is_unique = true;
  unique.columns = {{1, 1, 1, 0, false, false}};
  node.indexes.push_back(unique);
  // An edge table of no columns of its own, whose name sorts before its node table's.
  auto& edge = f.AddTable(
      "Knows", {graph_col(1, "graph_id_EF56", 1), graph_col(2, "$edge_id_GH78", 2), graph_col(3, "from_obj_id_1", 4),
                graph_col(4, "from_id_1", 3), graph_col(5, "$from_id_1", 5), graph_col(6, "to_obj_id_1", 7),
                graph_col(7, "to_id_1", 6), graph_col(8, "$to_id_1", 8)});
  edge.is_edge = true;
  catalog::Index by_from;
  by_from.index_id = 3;
  by_from.name = "IX_Knows_From";
  by_from.type = 2;
  by_from.type_desc = "NONCLUSTERED";
  by_from.columns = {{1, 3, 1, 0, false, false}, {2, 4, 2, 0, false, false}};
  edge.indexes.push_back(by_from);
  catalog::EdgeConstraint ec;
  ec.object_id = 7777;
  ec.name = "EC_Knows";
  ec.delete_referential_action = 1;
  ec.clauses = {{node.object.object_id, node.object.object_id}};
  edge.edge_constraints.push_back(ec);
  const auto s = f.Scripter();
  EXPECT_EQ(s->TableOrder(), (std::vector<int32_t>{node.object.object_id, edge.object.object_id}));
  const std::string n = s->ScriptTable(node, ScriptType::Tables, 0);
  EXPECT_NE(n.find(testing::Crlf("CREATE TABLE [dbo].[Person] (\n    [Name] nvarchar(100) NOT NULL\n) AS NODE ON "
                                 "[PRIMARY];\nGO\n")),
            std::string::npos)
      << n;
  EXPECT_EQ(n.find("GRAPH_UNIQUE_INDEX"), std::string::npos) << n;
  EXPECT_NE(n.find("    IF OBJECT_ID(N'[dbo].[EC_Knows]', N'EC') IS NOT NULL\r\n"
                   "        ALTER TABLE [dbo].[Knows] DROP CONSTRAINT [EC_Knows];\r\n"),
            std::string::npos)
      << n;
  const std::string e = s->ScriptTable(edge, ScriptType::Tables, 0);
  EXPECT_NE(
      e.find(testing::Crlf("CREATE TABLE [dbo].[Knows] (\n    CONSTRAINT [EC_Knows] CONNECTION ([dbo].[Person] TO "
                           "[dbo].[Person]) ON DELETE CASCADE\n) AS EDGE ON [PRIMARY];\n")),
      std::string::npos)
      << e;
  // An index on a pseudo-column is kept on the hidden columns behind it, and made again on
  // the pseudo-column; none of the hidden columns is ever named.
  EXPECT_NE(e.find("CREATE NONCLUSTERED INDEX [IX_Knows_From] ON [dbo].[Knows] ($from_id ASC) WITH ("),
            std::string::npos)
      << e;
  EXPECT_EQ(e.find("from_obj_id_1"), std::string::npos) << e;
  EXPECT_EQ(testing::CheckWellFormed(e), "");
  struct IndexCase {
    const char* name;
    std::vector<catalog::IndexColumn> columns;
    const char* keys;  // nullptr: a note
  };
  const IndexCase index_cases[] = {
      {"from and to, descending",
       {{1, 3, 1, 0, true, false}, {2, 4, 2, 0, true, false}, {3, 6, 3, 0, false, false}, {4, 7, 4, 0, false, false}},
       "($from_id DESC, $to_id ASC)"},
      {"the computed pseudo-columns and the edge id",
       {{1, 8, 1, 0, false, false}, {2, 2, 2, 0, false, false}},
       "($to_id ASC, $edge_id ASC)"},
      {"half of a pair", {{1, 4, 1, 0, false, false}}, nullptr},
      {"a pair in two directions", {{1, 3, 1, 0, false, false}, {2, 4, 2, 0, true, false}}, nullptr},
      {"a hidden column included", {{1, 5, 1, 0, false, false}, {2, 6, 0, 0, false, true}}, nullptr},
  };
  const std::vector<catalog::IndexColumn> from_columns = edge.indexes.back().columns;
  for (const IndexCase& c : index_cases) {
    SCOPED_TRACE(c.name);
    edge.indexes.back().columns = c.columns;
    const std::string text = f.Scripter()->ScriptTable(edge, ScriptType::Tables, 0);
    if (c.keys)
      EXPECT_NE(text.find(std::string("INDEX [IX_Knows_From] ON [dbo].[Knows] ") + c.keys + " WITH ("),
                std::string::npos)
          << text;
    else
      EXPECT_NE(text.find("-- Index [IX_Knows_From] is on the graph table's own columns and is NOT scripted"),
                std::string::npos)
          << text;
  }
  edge.indexes.back().columns = from_columns;
  // One disabled or not trusted on the source is made enabled, and the script says so.
  for (const bool disabled : {true, false}) {
    edge.edge_constraints[0].is_disabled = disabled;
    edge.edge_constraints[0].is_not_trusted = true;
    const std::string state = f.Scripter()->ScriptTable(edge, ScriptType::Tables, 0);
    const size_t note =
        state.find(std::string("-- Edge constraint [EC_Knows] is ") + (disabled ? "disabled" : "not trusted") +
                   " on the source; it is made enabled and checked here.");
    ASSERT_NE(note, std::string::npos) << state;
    EXPECT_LT(note, state.find("CREATE TABLE [dbo].[Knows]"));
    EXPECT_NE(state.find("CONSTRAINT [EC_Knows] CONNECTION"), std::string::npos);
  }
  edge.edge_constraints[0].is_disabled = edge.edge_constraints[0].is_not_trusted = false;
  // Without the constraint the edge table has no items: no parentheses.
  edge.edge_constraints.clear();
  const std::string bare = f.Scripter()->ScriptTable(edge, ScriptType::Tables, 0);
  EXPECT_NE(bare.find("CREATE TABLE [dbo].[Knows] AS EDGE ON [PRIMARY];\r\n"), std::string::npos) << bare;
  // A constraint naming a node table not read is said, not written.
  ec.clauses = {{node.object.object_id, 424242}};
  edge.edge_constraints = {ec};
  const std::string lost = f.Scripter()->ScriptTable(edge, ScriptType::Tables, 0);
  EXPECT_NE(lost.find("-- Edge constraint [EC_Knows] of [dbo].[Knows] names a node table that is not in the catalog "
                      "read; it is NOT scripted."),
            std::string::npos)
      << lost;
}

// Ledger tables: LEDGER = ON, append-only or updatable; the history table and the ledger view
// are the server's.
TEST(TableScript, LedgerTablesAndWhatTheServerMakesForThem) {
  struct Case {
    int32_t ledger_type;
    const char* with;
  };
  const Case cases[] = {{2, ") ON [PRIMARY] WITH (LEDGER = ON);"},
                        {3, ") ON [PRIMARY] WITH (LEDGER = ON (APPEND_ONLY = ON));"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.with);
    testing::DbFixture f(16);
    auto start = testing::DbFixture::Col(2, "ledger_start_transaction_id", "bigint", 8, false);
    start.generated_always_type = 7;
    start.is_hidden = true;
    auto& t = f.AddTable("Audit", {testing::DbFixture::Col(1, "Id", "int", 4, false), start});
    t.ledger_type = c.ledger_type;
    const std::string text = f.Scripter()->ScriptTable(t, ScriptType::Tables, 0);
    EXPECT_NE(text.find(c.with), std::string::npos) << text;
    EXPECT_NE(
        text.find("[ledger_start_transaction_id] bigint GENERATED ALWAYS AS TRANSACTION_ID START HIDDEN NOT NULL"),
        std::string::npos);
  }
  testing::DbFixture f(16);
  auto& history = f.AddTable("MSSQL_LedgerHistoryFor_1", {testing::DbFixture::Col(1, "Id", "int", 4, false)});
  history.ledger_type = 1;
  auto& view = f.AddView("Audit_Ledger", "CREATE VIEW [dbo].[Audit_Ledger] AS SELECT 1 AS x");
  view.is_ledger_view = true;
  const auto s = f.Scripter();
  const std::string h = s->ScriptTable(history, ScriptType::Tables, 0);
  EXPECT_NE(h.find("is the history table of an updatable ledger table: the server makes it"), std::string::npos) << h;
  EXPECT_EQ(h.find("DROP TABLE"), std::string::npos);
  EXPECT_EQ(h.find("CREATE TABLE"), std::string::npos);
  const std::string v = s->ScriptView(view, ScriptType::Common, 0);
  EXPECT_NE(v.find("-- View [dbo].[Audit_Ledger] is the ledger view of a ledger table"), std::string::npos) << v;
  EXPECT_EQ(v.find("DROP VIEW"), std::string::npos);
  EXPECT_EQ(v.find("CREATE VIEW"), std::string::npos);
}

}  // namespace
}  // namespace vantorel::tsql
