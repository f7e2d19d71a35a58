// Extended properties of every class: each row of the catalog is in the scripts of its
// database, as a statement after what it belongs to exists or as a note at its place saying
// why it is not scripted; none is left out without a word.
#include <gtest/gtest.h>

#include <functional>

#include "db_test_fixture.h"

namespace vantorel::tsql {
namespace {

using testing::DbFixture;

// Every script of the database as the engine asks for them: the database's, then each kind's
// objects in their order.
std::string AllScripts(DbFixture& f) {
  auto s = f.Scripter();
  const catalog::DatabaseContents& c = f.c();
  std::string out = s->ScriptDatabase(ScriptType::Common, 0);
  for (int32_t id : s->UserOrder()) out += s->ScriptUser(c.principals.at(id), ScriptType::Common, 0);
  for (int32_t id : s->RoleOrder()) out += s->ScriptRole(c.principals.at(id), ScriptType::Common, 0);
  for (int32_t id : s->UserTypeOrder()) out += s->ScriptUserType(c.types.at(id), ScriptType::Common, 0);
  for (int32_t id : s->TableOrder()) out += s->ScriptTable(c.tables.at(id), ScriptType::Tables, 0);
  for (int32_t id : s->ViewOrder()) out += s->ScriptView(c.views.at(id), ScriptType::Common, 0);
  for (int32_t id : s->FunctionOrder()) out += s->ScriptFunction(c.functions.at(id), ScriptType::Common, 0);
  for (int32_t id : s->ProcedureOrder()) out += s->ScriptProcedure(c.procedures.at(id), ScriptType::Common, 0);
  return out;
}

void Property(DbFixture& f, int32_t class_, int32_t major, int32_t minor, const std::string& value) {
  f.c().extended_properties.push_back({class_, major, minor, "MS_Description", value, std::nullopt});
}

catalog::Procedure& AddProcedure(DbFixture& f, const std::string& name, std::optional<std::string> text) {
  catalog::Procedure p;
  p.object = DbFixture::Obj(f.next_id++, 1, name, "P");
  p.module.definition = std::move(text);
  p.module.is_encrypted = !p.module.definition;
  p.parameters.push_back({1, "@id", 56, false, false});
  p.parameters.push_back({2, "@rows", 56, true, false});
  const int32_t id = p.object.object_id;
  return f.c().procedures[id] = std::move(p);
}

struct Case {
  const char* name;
  std::function<void(DbFixture&)> build;  // adds the object and one property of value "VALUE"
  // What the property is written as: the levels of its statement, or the note's text.
  const char* expected;
  // A statement that must come before it in the scripts (its object made), or empty.
  const char* after = "";
};

TEST(ExtendedProperties, EveryRowIsAStatementAfterItsObjectOrANote) {
  const Case cases[] = {
      {"a procedure's parameter",
       [](DbFixture& f) {
         auto& p = AddProcedure(f, "p", "CREATE PROCEDURE p @id int, @rows int OUTPUT AS SELECT 1\r\n");
         Property(f, 2, p.object.object_id, 2, "VALUE");
       },
       "@value = N'VALUE', @level0type = N'SCHEMA', @level0name = N'dbo', @level1type = N'PROCEDURE', @level1name = "
       "N'p', @level2type = N'PARAMETER', @level2name = N'@rows';",
       "CREATE PROCEDURE [dbo].[p] @id int"},
      {"a function's parameter",
       [](DbFixture& f) {
         catalog::Function fn;
         fn.object = DbFixture::Obj(f.next_id++, 1, "fn", "FN");
         fn.module.definition = "CREATE FUNCTION fn (@x int) RETURNS int AS BEGIN RETURN @x END\r\n";
         fn.parameters.push_back({0, "", 56, true, false});
         fn.parameters.push_back({1, "@x", 56, false, false});
         Property(f, 2, fn.object.object_id, 1, "VALUE");
         f.c().functions[fn.object.object_id] = fn;
       },
       "@level1type = N'FUNCTION', @level1name = N'fn', @level2type = N'PARAMETER', @level2name = N'@x';",
       "CREATE FUNCTION [dbo].[fn]"},
      {"a parameter of an encrypted procedure",
       [](DbFixture& f) {
         auto& p = AddProcedure(f, "secret", std::nullopt);
         Property(f, 2, p.object.object_id, 1, "VALUE");
       },
       "-- Extended property N'MS_Description' of SCHEMA [dbo], PROCEDURE [secret], PARAMETER [@id] is NOT scripted "
       "(the procedure is not created by this script): value N'VALUE'"},
      {"a parameter the catalog read does not have",
       [](DbFixture& f) {
         auto& p = AddProcedure(f, "p", "CREATE PROCEDURE p @id int, @rows int OUTPUT AS SELECT 1\r\n");
         Property(f, 2, p.object.object_id, 7, "VALUE");
       },
       "-- Extended property N'MS_Description' of SCHEMA [dbo], PROCEDURE [p], parameter 7 is NOT scripted (that "
       "part is not scripted): value N'VALUE'"},
      {"the index of an indexed view, after the index",
       [](DbFixture& f) {
         auto& v = f.AddView("v", "CREATE VIEW v WITH SCHEMABINDING AS SELECT a FROM dbo.t\r\n");
         v.columns.push_back(DbFixture::Col(1, "a", "int", 4, false));
         catalog::Index ix;
         ix.index_id = 1;
         ix.name = "IX_v";
         ix.type = 1;
         ix.is_unique = true;
         ix.data_space_id = 1;
         ix.columns.push_back({1, 1, 1, 0, false, false});
         v.indexes.push_back(ix);
         Property(f, 7, v.object.object_id, 1, "VALUE");
         Property(f, 1, v.object.object_id, 1, "C");
       },
       "@level1type = N'VIEW', @level1name = N'v', @level2type = N'INDEX', @level2name = N'IX_v';",
       "CREATE UNIQUE CLUSTERED INDEX [IX_v] ON [dbo].[v]"},
      {"a view's column",
       [](DbFixture& f) {
         auto& v = f.AddView("v", "CREATE VIEW v AS SELECT 1 AS a\r\n");
         v.columns.push_back(DbFixture::Col(1, "a", "int", 4, false));
         Property(f, 1, v.object.object_id, 1, "VALUE");
       },
       "@level1type = N'VIEW', @level1name = N'v', @level2type = N'COLUMN', @level2name = N'a';",
       "CREATE VIEW [dbo].[v]"},
      {"a column of a table-valued function, which is not read",
       [](DbFixture& f) {
         catalog::Function fn;
         fn.object = DbFixture::Obj(f.next_id++, 1, "tvf", "IF");
         fn.module.definition = "CREATE FUNCTION tvf () RETURNS TABLE AS RETURN SELECT 1 AS a\r\n";
         Property(f, 1, fn.object.object_id, 1, "VALUE");
         f.c().functions[fn.object.object_id] = fn;
       },
       "-- Extended property N'MS_Description' of SCHEMA [dbo], FUNCTION [tvf], column 1 is NOT scripted"},
      {"an XML schema collection, after the collection",
       [](DbFixture& f) {
         f.c().xml_schema_collections[65536] = {65536, 1, "Orders", std::string("<xsd:schema/>")};
         Property(f, 10, 65536, 0, "VALUE");
       },
       "@level0type = N'SCHEMA', @level0name = N'dbo', @level1type = N'XML SCHEMA COLLECTION', @level1name = "
       "N'Orders';",
       "CREATE XML SCHEMA COLLECTION [dbo].[Orders]"},
      {"an XML schema collection that could not be read",
       [](DbFixture& f) {
         f.c().xml_schema_collections[65536] = {65536, 1, "Orders", std::nullopt};
         Property(f, 10, 65536, 0, "VALUE");
       },
       "-- Extended property N'MS_Description' of XML SCHEMA COLLECTION [dbo].[Orders] is NOT scripted (the "
       "collection is not scripted): value N'VALUE'"},
      {"a filegroup",
       [](DbFixture& f) {
         f.c().data_spaces[2] = {2, "Archive", "FG", false, false, std::nullopt, {}};
         Property(f, 20, 2, 0, "VALUE");
       },
       "@value = N'VALUE', @level0type = N'FILEGROUP', @level0name = N'Archive';", "USE [Sales];"},
      {"a partition scheme and its function, after them",
       [](DbFixture& f) {
         f.c().partition_functions[65537] = {65537, "pf", true, "int", {"100"}};
         f.c().data_spaces[65601] = {65601, "ps", "PS", false, false, 65537, {1, 1}};
         Property(f, 20, 65601, 0, "VALUE");
         Property(f, 21, 65537, 0, "F");
       },
       "@value = N'VALUE', @level0type = N'PARTITION SCHEME', @level0name = N'ps';",
       "CREATE PARTITION SCHEME [ps] AS PARTITION [pf]"},
      {"a partition function",
       [](DbFixture& f) {
         f.c().partition_functions[65537] = {65537, "pf", true, "int", {"100"}};
         Property(f, 21, 65537, 0, "VALUE");
       },
       "@value = N'VALUE', @level0type = N'PARTITION FUNCTION', @level0name = N'pf';",
       "CREATE PARTITION FUNCTION [pf]"},
      {"a database file",
       [](DbFixture& f) {
         f.db->files.push_back({1, 0, "ROWS", 1, "Sales_data", "D:\\Sales.mdf", "ONLINE", 1024, -1, 128, false});
         Property(f, 22, 1, 0, "VALUE");
       },
       "@value = N'VALUE', @level0type = N'FILEGROUP', @level0name = N'PRIMARY', @level1type = N'LOGICAL FILE NAME', "
       "@level1name = N'Sales_data';",
       "USE [Sales];"},
      {"a log file, which no filegroup holds",
       [](DbFixture& f) {
         f.db->files.push_back({2, 1, "LOG", 0, "Sales_log", "D:\\Sales.ldf", "ONLINE", 1024, -1, 128, false});
         Property(f, 22, 2, 0, "VALUE");
       },
       "-- Extended property N'MS_Description' of file N'Sales_log' is NOT scripted (a log file belongs to no "
       "filegroup, which the property names): value N'VALUE'"},
      {"a built-in schema", [](DbFixture& f) { Property(f, 3, 1, 0, "VALUE"); },
       "@value = N'VALUE', @level0type = N'SCHEMA', @level0name = N'dbo';"},
      {"a user, after the user",
       [](DbFixture& f) {
         auto& u = f.AddPrincipal("clerk", "S");
         Property(f, 4, u.principal_id, 0, "VALUE");
       },
       "@value = N'VALUE', @level0type = N'USER', @level0name = N'clerk';", "CREATE USER [clerk] FOR LOGIN [clerk]"},
      {"the dbo user", [](DbFixture& f) { Property(f, 4, 1, 0, "VALUE"); },
       "@value = N'VALUE', @level0type = N'USER', @level0name = N'dbo';"},
      {"a role",
       [](DbFixture& f) {
         auto& r = f.AddPrincipal("clerks", "R");
         Property(f, 4, r.principal_id, 0, "VALUE");
       },
       "-- Extended property N'MS_Description' of ROLE [clerks] is NOT scripted (sp_addextendedproperty names no "
       "role): value N'VALUE'"},
      {"a fixed role", [](DbFixture& f) { Property(f, 4, 16390, 0, "VALUE"); },
       "-- Extended property N'MS_Description' of principal [db_datareader] is NOT scripted (a principal every "
       "database has): value N'VALUE'"},
      {"a sequence",
       [](DbFixture& f) {
         catalog::Sequence s;
         s.object = DbFixture::Obj(f.next_id++, 1, "seq", "SO");
         s.type_name = "int";
         s.type_schema_name = "sys";
         s.start_value = s.current_value.emplace("1");
         s.increment = "1";
         s.minimum_value = "1";
         s.maximum_value = "100";
         Property(f, 1, s.object.object_id, 0, "VALUE");
         f.c().sequences[s.object.object_id] = s;
       },
       "@level1type = N'SEQUENCE', @level1name = N'seq';", "CREATE SEQUENCE [dbo].[seq]"},
      {"a synonym",
       [](DbFixture& f) {
         catalog::Synonym s;
         s.object = DbFixture::Obj(f.next_id++, 1, "syn", "SN");
         s.base_object_name = "[dbo].[t]";
         Property(f, 1, s.object.object_id, 0, "VALUE");
         f.c().synonyms[s.object.object_id] = s;
       },
       "@level1type = N'SYNONYM', @level1name = N'syn';", "CREATE SYNONYM [dbo].[syn]"},
      {"a database DDL trigger",
       [](DbFixture& f) {
         catalog::Trigger tr;
         tr.object = DbFixture::Obj(f.next_id++, 0, "audit", "TR");
         tr.parent_class = 0;
         tr.module.definition = "CREATE TRIGGER audit ON DATABASE FOR CREATE_TABLE AS PRINT 1\r\n";
         Property(f, 1, tr.object.object_id, 0, "VALUE");
         f.c().triggers[tr.object.object_id] = tr;
       },
       "@value = N'VALUE', @level0type = N'TRIGGER', @level0name = N'audit';", "CREATE TRIGGER audit ON DATABASE"},
      {"a CLR type",
       [](DbFixture& f) {
         catalog::UserType t;
         t.user_type_id = 300;
         t.schema_id = 1;
         t.name = "Point";
         t.is_assembly_type = true;
         f.c().types[300] = t;
         Property(f, 6, 300, 0, "VALUE");
       },
       "-- Extended property N'MS_Description' of TYPE [dbo].[Point] is NOT scripted (the type is not created here): "
       "value N'VALUE'"},
      {"a memory-optimized table that cannot be written",
       [](DbFixture& f) {
         auto& t = f.AddTable("hot", {DbFixture::Col(1, "a", "int")});
         t.is_memory_optimized = true;
         auto& pk = f.AddKey(t, "PK_hot", {1}, true, false);
         pk.type = 7;  // a hash key whose bucket count is not read
         pk.type_desc = "NONCLUSTERED HASH";
         Property(f, 1, t.object.object_id, 1, "VALUE");
       },
       "-- Extended property N'MS_Description' of SCHEMA [dbo], TABLE [hot], COLUMN [a] is NOT scripted (the table "
       "is not scripted): value N'VALUE'"},
      {"an assembly", [](DbFixture& f) { Property(f, 5, 65540, 0, "VALUE"); },
       "-- Extended property N'MS_Description' of assembly 65540 is NOT scripted (this program does not script "
       "what it belongs to): value N'VALUE'"},
      {"a Service Broker service", [](DbFixture& f) { Property(f, 17, 65541, 0, "VALUE"); },
       "of service 65541 is NOT scripted"},
      {"a plan guide", [](DbFixture& f) { Property(f, 27, 65542, 0, "VALUE"); }, "of plan guide 65542 is NOT scripted"},
      {"an object the catalog read does not have", [](DbFixture& f) { Property(f, 1, 99999, 3, "VALUE"); },
       "-- Extended property N'MS_Description' of object 99999, column 3 is NOT scripted (the object is not in what "
       "the scripts make): value N'VALUE'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DbFixture f;
    c.build(f);
    const std::string text = AllScripts(f);
    const size_t at = text.find(c.expected);
    ASSERT_NE(at, std::string::npos) << text;
    // Each row once: as a statement or as a note, never both, never twice.
    size_t values = 0;
    for (size_t p = text.find("N'VALUE'"); p != std::string::npos; p = text.find("N'VALUE'", p + 1)) ++values;
    EXPECT_EQ(values, 1u) << text;
    if (*c.after) {
      const size_t made = text.find(c.after);
      ASSERT_NE(made, std::string::npos) << text;
      EXPECT_LT(made, at) << text;
    }
    EXPECT_EQ(testing::CheckContained(text, "\x01"), "") << text;
  }
}

// The properties of a view's index come after the index is made, and the property of a
// view's column or index that is not made is a note.
TEST(ExtendedProperties, AViewKeptForItsIndexesNotesTheirProperties) {
  DbFixture f;
  auto& v = f.AddView("v", "CREATE VIEW v WITH SCHEMABINDING AS SELECT a FROM dbo.t\r\n");
  catalog::Index ix;
  ix.index_id = 1;
  ix.name = "IX_v";
  ix.type = 1;
  ix.is_unique = true;
  ix.columns.push_back({1, 1, 1, 0, false, false});
  v.indexes.push_back(ix);  // the view's columns are not in the catalog read: the view is kept
  Property(f, 7, v.object.object_id, 1, "VALUE");
  const std::string text = f.Scripter()->ScriptView(v, ScriptType::Common, 0);
  EXPECT_NE(text.find("-- Extended property N'MS_Description' of SCHEMA [dbo], VIEW [v], index 1 is NOT scripted"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("@level2type = N'INDEX'"), std::string::npos);
}

}  // namespace
}  // namespace vantorel::tsql
