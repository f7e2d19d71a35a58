// User-defined datatypes: alias types with nullability and bindings, table types, CLR types.
#include <gtest/gtest.h>

#include "db_test_fixture.h"

namespace vantorel::tsql {
namespace {

using testing::Crlf;
using testing::DbFixture;

TEST(UserTypeScript, AliasTypeGolden) {
  DbFixture f;
  catalog::RuleObject r;
  r.object = DbFixture::Obj(70, 1, "PhoneRule", "R");
  f.c().rules[70] = r;
  catalog::DefaultObject d;
  d.object = DbFixture::Obj(71, 1, "NoPhone", "D");
  f.c().defaults[71] = d;
  catalog::UserType t;
  t.user_type_id = 257;
  t.schema_id = 5;
  t.name = "Phone";
  t.base_type_name = "varchar";
  t.max_length = 20;
  t.is_nullable = false;
  t.rule_object_id = 70;
  t.default_object_id = 71;
  f.c().types[257] = t;
  auto& app = f.AddPrincipal("app", "S");
  f.Grant(6, 257, app.principal_id, "REFERENCES");
  const std::string text = f.Scripter()->ScriptUserType(t, ScriptType::Common, 0);
  EXPECT_EQ(
      text,
      testing::InSales(Crlf(
          R"(-- The UDTs file of [Sales]. The files of a database run in this order, after the server's Logins file:
-- Database, Users, DBRoles, Rules, Defaults, UDTs, Tables, Views, Procs.
-- User-defined datatype [sales].[Phone]
IF TYPE_ID(N'[sales].[Phone]') IS NOT NULL
    AND NOT EXISTS (SELECT 1 FROM sys.columns WHERE user_type_id = TYPE_ID(N'[sales].[Phone]'))
    AND NOT EXISTS (SELECT 1 FROM sys.parameters WHERE user_type_id = TYPE_ID(N'[sales].[Phone]'))
    DROP TYPE [sales].[Phone];
ELSE IF TYPE_ID(N'[sales].[Phone]') IS NOT NULL
    PRINT N'Type [sales].[Phone] is kept as it is: columns or parameters still use it.';
GO
IF TYPE_ID(N'[sales].[Phone]') IS NULL
    CREATE TYPE [sales].[Phone] FROM varchar(20) NOT NULL;
GO
EXEC sp_bindrule N'[dbo].[PhoneRule]', N'[sales].[Phone]', 'futureonly';
EXEC sp_bindefault N'[dbo].[NoPhone]', N'[sales].[Phone]', 'futureonly';
GO
GRANT REFERENCES ON TYPE::[sales].[Phone] TO [app];
GO
)")));
}

// Bindings of rules and defaults: a column of an alias type that does not have its type's
// rule or default is unbound after CREATE TABLE (new columns inherit them), and the rules and
// defaults files put back, where the objects exist, the bindings their drop took off.
TEST(BindingScript, ColumnsKeepTheirOwnStateAndRulesBindAgain) {
  DbFixture f;
  catalog::RuleObject r;
  r.object = DbFixture::Obj(70, 1, "id_rule", "R");
  r.module.definition = "CREATE RULE id_rule AS @v LIKE '[0-9]%'";
  f.c().rules[70] = r;
  catalog::DefaultObject d;
  d.object = DbFixture::Obj(71, 1, "id_default", "D");
  d.module.definition = "CREATE DEFAULT id_default AS '0000'";
  f.c().defaults[71] = d;
  catalog::UserType t;
  t.user_type_id = 257;
  t.schema_id = 1;
  t.name = "id_code";
  t.base_type_name = "char";
  t.max_length = 4;
  t.rule_object_id = 70;
  t.default_object_id = 71;
  f.c().types[257] = t;
  auto typed = [](int32_t id, const char* name, int32_t rule, int32_t def) {
    catalog::Column c = DbFixture::Col(id, name, "char", 4);
    c.type_name = "id_code";
    c.type_schema_name = "dbo";
    c.is_user_defined_type = true;
    c.user_type_id = 257;
    c.rule_object_id = rule;
    c.default_object_id = def;
    return c;
  };
  auto& tab =
      f.AddTable("authors", {typed(1, "au_id", 0, 0), typed(2, "inherits", 70, 71), typed(3, "no_default", 70, 0)});
  const auto s = f.Scripter();
  const std::string text = s->ScriptTable(tab, ScriptType::Tables, 0);
  struct Case {
    const char* statement;
    bool present;
  };
  const Case cases[] = {
      {"EXEC sp_unbindrule N'[dbo].[authors].[au_id]';", true},
      {"EXEC sp_unbindefault N'[dbo].[authors].[au_id]';", true},
      {"EXEC sp_unbindefault N'[dbo].[authors].[no_default]';", true},
      {"EXEC sp_unbindrule N'[dbo].[authors].[no_default]';", false},
      {"[dbo].[authors].[inherits]'", false},  // as its type has it: nothing to do
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statement);
    EXPECT_EQ(text.find(c.statement) != std::string::npos, c.present) << text;
  }
  EXPECT_LT(text.find("CREATE TABLE [dbo].[authors]"), text.find("sp_unbindrule"));

  const std::string rule = s->ScriptRule(f.c().rules.at(70), ScriptType::Common, 0);
  const size_t create = rule.find("CREATE RULE");
  const size_t type = rule.find(Crlf(R"(IF TYPE_ID(N'[dbo].[id_code]') IS NOT NULL
    EXEC sp_bindrule N'[dbo].[id_rule]', N'[dbo].[id_code]', 'futureonly';)"));
  const size_t cols = rule.find(Crlf(R"(IF COL_LENGTH(N'[dbo].[authors]', N'inherits') IS NOT NULL
    EXEC sp_bindrule N'[dbo].[id_rule]', N'[dbo].[authors].[inherits]';
IF COL_LENGTH(N'[dbo].[authors]', N'no_default') IS NOT NULL
    EXEC sp_bindrule N'[dbo].[id_rule]', N'[dbo].[authors].[no_default]';)"));
  ASSERT_NE(type, std::string::npos) << rule;
  ASSERT_NE(cols, std::string::npos) << rule;
  EXPECT_LT(create, type);
  EXPECT_EQ(rule.find("[au_id]"), std::string::npos);
  EXPECT_EQ(testing::CheckWellFormed(rule), "");
  const std::string def = s->ScriptDefault(f.c().defaults.at(71), ScriptType::Common, 0);
  EXPECT_NE(def.find("EXEC sp_bindefault N'[dbo].[id_default]', N'[dbo].[authors].[inherits]';"), std::string::npos)
      << def;
  EXPECT_EQ(def.find("[no_default]"), std::string::npos) << def;
  // Without the drop nothing was unbound, so nothing is bound again.
  EXPECT_EQ(s->ScriptRule(f.c().rules.at(70), ScriptType::Common & ~ScriptType::Drops, 0).find("sp_bindrule"),
            std::string::npos);
}

TEST(UserTypeScript, TableTypeAndOrder) {
  DbFixture f(16);
  catalog::UserType tt;
  tt.user_type_id = 300;
  tt.schema_id = 1;
  tt.name = "OrderLines";
  tt.is_table_type = true;
  tt.type_table_object_id = 9000;
  f.c().types[300] = tt;
  catalog::UserType alias;
  alias.user_type_id = 301;
  alias.schema_id = 1;
  alias.name = "Qty";
  alias.base_type_name = "int";
  f.c().types[301] = alias;
  catalog::UserType clr;
  clr.user_type_id = 302;
  clr.schema_id = 1;
  clr.name = "Point";
  clr.is_assembly_type = true;
  clr.assembly_name = "Geo";
  clr.assembly_class = "Geo.Point";
  f.c().types[302] = clr;
  catalog::Table body;
  body.columns = {DbFixture::Col(1, "LineNo", "int", 4, false), DbFixture::Col(2, "Sku", "varchar", 20, false)};
  body.defaults.push_back({1, "DF_x", 2, "('none')", true});
  body.checks.push_back({2, "CK_x", 0, "([LineNo]>(0))", false, false, false, true});
  catalog::Index pk;
  pk.index_id = 1;
  pk.name = "PK__x";
  pk.type = 1;
  pk.is_unique = true;
  pk.is_primary_key = true;
  pk.columns = {{1, 1, 1, 0, false, false}};
  body.indexes.push_back(pk);
  catalog::Index ix;
  ix.index_id = 2;
  ix.name = "IX_Sku";
  ix.type = 2;
  ix.columns = {{1, 2, 1, 0, true, false}};
  body.indexes.push_back(ix);
  f.c().table_type_bodies[9000] = body;
  const auto s = f.Scripter();
  // Alias types before CLR types before table types.
  EXPECT_EQ(s->UserTypeOrder(), (std::vector<int32_t>{301, 302, 300}));
  const std::string text = s->ScriptUserType(tt, ScriptType::Common & ~ScriptType::Drops, 0);
  EXPECT_EQ(text, testing::InSales(Crlf(R"(-- User-defined datatype [dbo].[OrderLines]
IF TYPE_ID(N'[dbo].[OrderLines]') IS NULL
CREATE TYPE [dbo].[OrderLines] AS TABLE (
    [LineNo] int NOT NULL,
    [Sku] varchar(20) NOT NULL DEFAULT ('none'),
    PRIMARY KEY CLUSTERED ([LineNo] ASC),
    INDEX [IX_Sku] NONCLUSTERED ([Sku] DESC),
    CHECK ([LineNo]>(0))
);
GO
)")));
  // Before 2014 a table type cannot hold an index of its own: said, not dropped silently.
  DbFixture old(11);
  old.c().types[300] = tt;
  old.c().table_type_bodies[9000] = body;
  const std::string o = old.Scripter()->ScriptUserType(tt, ScriptType::Common, 0);
  EXPECT_NE(o.find("-- Index [IX_Sku] of this table type is NOT scripted"), std::string::npos);
  EXPECT_EQ(o.find("INDEX [IX_Sku]"), std::string::npos);
  const std::string c = s->ScriptUserType(clr, ScriptType::Common, 0);
  EXPECT_NE(c.find("is a CLR type (assembly [Geo], class [Geo.Point])"), std::string::npos);
  EXPECT_EQ(c.find("CREATE TYPE"), std::string::npos);
}

// A table type that procedures and functions take as a parameter (sys.parameters) cannot be
// dropped while they do: those the procedures file makes again are dropped first, so that
// the type is made again as on the source; one it cannot make again is named, and keeps the
// type, which the run then says.
TEST(UserTypeScript, WhatTakesATableTypeIsDroppedBeforeIt) {
  DbFixture f(16);
  catalog::UserType tt;
  tt.user_type_id = 300;
  tt.schema_id = 5;
  tt.name = "Lines";
  tt.is_table_type = true;
  tt.type_table_object_id = 9000;
  f.c().types[300] = tt;
  catalog::Table body;
  body.columns = {DbFixture::Col(1, "Qty", "int", 4, false)};
  f.c().table_type_bodies[9000] = body;
  auto procedure = [&](int32_t id, const char* name, std::optional<std::string> text, int32_t type_id) {
    catalog::Procedure p;
    p.object = DbFixture::Obj(id, 5, name, "P");
    p.module.definition = std::move(text);
    p.module.is_encrypted = !p.module.definition;
    p.parameters.push_back({1, "@lines", type_id, false, true});
    f.c().procedures[id] = p;
  };
  procedure(600, "add_lines", "CREATE PROCEDURE sales.add_lines @lines sales.Lines READONLY AS SELECT 1\r\n", 300);
  procedure(601, "locked", std::nullopt, 300);
  procedure(602, "other", "CREATE PROCEDURE sales.other @n int AS SELECT 1\r\n", 56);
  catalog::Function fn;
  fn.object = DbFixture::Obj(610, 5, "total", "IF");
  fn.module.definition =
      "CREATE FUNCTION sales.total (@lines sales.Lines READONLY) RETURNS TABLE AS RETURN SELECT 1 AS n\r\n";
  fn.parameters.push_back({1, "@lines", 300, false, true});
  f.c().functions[610] = fn;
  const std::string text = f.Scripter()->ScriptUserType(tt, ScriptType::Common, 0);
  const std::vector<std::string> in_order = {
      "IF EXISTS (SELECT 1 FROM sys.parameters WHERE object_id = OBJECT_ID(N'[sales].[total]') AND user_type_id = "
      "TYPE_ID(N'[sales].[Lines]'))\r\n    DROP FUNCTION [sales].[total];",
      "IF EXISTS (SELECT 1 FROM sys.parameters WHERE object_id = OBJECT_ID(N'[sales].[add_lines]') AND user_type_id = "
      "TYPE_ID(N'[sales].[Lines]'))\r\n    DROP PROCEDURE [sales].[add_lines];",
      "-- [sales].[locked] takes this type and is not made again by these scripts: while it does, the type is kept.",
      "    DROP TYPE [sales].[Lines];\r\nELSE IF TYPE_ID(N'[sales].[Lines]') IS NOT NULL\r\n    PRINT N'Type "
      "[sales].[Lines] is kept as it is: columns or parameters still use it.';",
      "CREATE TYPE [sales].[Lines] AS TABLE ("};
  size_t from = 0;
  for (const std::string& e : in_order) {
    const size_t at = text.find(e, from);
    ASSERT_NE(at, std::string::npos) << e << "\n" << text;
    from = at + 1;
  }
  EXPECT_EQ(text.find("[sales].[other]"), std::string::npos) << text;
  EXPECT_EQ(text.find("DROP PROCEDURE [sales].[locked]"), std::string::npos);
  // Without drops nothing is dropped.
  EXPECT_EQ(f.Scripter()->ScriptUserType(tt, ScriptType::Common & ~ScriptType::Drops, 0).find("DROP "),
            std::string::npos);
}

}  // namespace
}  // namespace vantorel::tsql
