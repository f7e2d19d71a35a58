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
  EXPECT_EQ(text, testing::InSales(Crlf(R"(-- User-defined datatype [sales].[Phone]
IF TYPE_ID(N'[sales].[Phone]') IS NOT NULL
    AND NOT EXISTS (SELECT 1 FROM sys.columns WHERE user_type_id = TYPE_ID(N'[sales].[Phone]'))
    AND NOT EXISTS (SELECT 1 FROM sys.parameters WHERE user_type_id = TYPE_ID(N'[sales].[Phone]'))
    DROP TYPE [sales].[Phone];
GO
IF TYPE_ID(N'[sales].[Phone]') IS NULL
    CREATE TYPE [sales].[Phone] FROM varchar(20) NOT NULL;
GO
EXEC sp_bindrule N'[dbo].[PhoneRule]', N'[sales].[Phone]';
EXEC sp_bindefault N'[dbo].[NoPhone]', N'[sales].[Phone]';
GO
GRANT REFERENCES ON TYPE::[sales].[Phone] TO [app];
GO
)")));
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

}  // namespace
}  // namespace vantorel::tsql
