// Views, procedures, rules and defaults: stored texts under their SET options, the current
// name in the header, unreadable texts as notes, and views after the views they use.
#include <algorithm>

#include <gtest/gtest.h>

#include "db_test_fixture.h"

namespace vantorel::tsql {
namespace {

using testing::Crlf;
using testing::DbFixture;

TEST(ModuleScript, ViewGolden) {
  DbFixture f;
  auto& v = f.AddView("ActiveCustomers", "CREATE VIEW dbo.OldName AS SELECT 1 AS One -- trailing comment", 5);
  v.module.uses_ansi_nulls = false;
  auto& app = f.AddPrincipal("app", "S");
  f.Grant(1, v.object.object_id, app.principal_id, "SELECT", "W");
  f.Grant(1, v.object.object_id, app.principal_id, "UPDATE", "D", 2);
  const std::string text = f.Scripter()->ScriptView(v, ScriptType::Common, 0);
  EXPECT_EQ(
      text,
      testing::InSales(Crlf(
          R"(-- The Views file of [Sales]. The files of a database run in this order, after the server's Logins file:
-- Database, Users, DBRoles, Rules, Defaults, UDTs, Tables, Views, Procs.
-- View [sales].[ActiveCustomers]
IF OBJECT_ID(N'[sales].[ActiveCustomers]', N'V') IS NOT NULL
BEGIN
    DROP VIEW [sales].[ActiveCustomers];
END
GO
SET ANSI_NULLS OFF
GO
SET QUOTED_IDENTIFIER ON
GO
CREATE VIEW [sales].[ActiveCustomers] AS SELECT 1 AS One -- trailing comment
GO
GRANT SELECT ON OBJECT::[sales].[ActiveCustomers] TO [app] WITH GRANT OPTION;
-- D UPDATE on column 2 of [sales].[ActiveCustomers] for [app] is NOT scripted: the catalog read does not name the columns of views.
GO
)")));
}

// A grantee the catalog read does not hold never becomes "TO []".
TEST(ModuleScript, UnknownGranteeIsANote) {
  DbFixture f;
  auto& v = f.AddView("V", "CREATE VIEW V AS SELECT 1 AS a");
  f.Grant(1, v.object.object_id, 77777, "SELECT");
  const std::string text = f.Scripter()->ScriptView(v, ScriptType::Common, 0);
  EXPECT_EQ(text.find("[]"), std::string::npos) << text;
  EXPECT_NE(text.find("-- G SELECT on [dbo].[V] for principal 77777 is NOT scripted"), std::string::npos) << text;
}

TEST(ModuleScript, HeaderTakesTheCurrentName) {
  struct Case {
    const char* stored;
    const char* expected;
  };
  const Case cases[] = {
      {"CREATE PROC OldName AS SELECT 1", "CREATE PROC [sales].[Report] AS SELECT 1"},
      {"/* header */\r\n-- note\r\ncreate   procedure [dbo] . [Old Name] @a int AS SELECT @a",
       "/* header */\r\n-- note\r\ncreate   procedure [sales].[Report] @a int AS SELECT @a"},
      {"CREATE PROCEDURE \"sales\".\"Report\" AS SELECT 1", "CREATE PROCEDURE \"sales\".\"Report\" AS SELECT 1"},
      {"/* a /* nested */ comment */ CREATE PROCEDURE x.y AS SELECT 'CREATE PROCEDURE z'",
       "/* a /* nested */ comment */ CREATE PROCEDURE [sales].[Report] AS SELECT 'CREATE PROCEDURE z'"},
      {"CREATE OR ALTER PROCEDURE Old AS SELECT 1", "CREATE OR ALTER PROCEDURE [sales].[Report] AS SELECT 1"},
      {"-- kept\r\nALTER PROCEDURE sales.Report AS SELECT 1", "-- kept\r\nCREATE PROCEDURE sales.Report AS SELECT 1"},
      {"alter proc Old AS SELECT 1", "CREATE proc [sales].[Report] AS SELECT 1"},
  };
  for (const Case& c : cases) {
    bool found = false;
    EXPECT_EQ(RenameModuleHeader(c.stored, "[sales].[Report]", "", &found), c.expected);
    EXPECT_TRUE(found);
  }
  bool found = true;
  EXPECT_EQ(RenameModuleHeader("SELECT 1", "[a].[b]", "", &found), "SELECT 1");
  EXPECT_FALSE(found);
  // A trigger keeps its table after ON, under the table's current name.
  EXPECT_EQ(RenameModuleHeader("CREATE TRIGGER tr ON OldTable FOR INSERT AS", "[dbo].[tr2]", "[dbo].[T]", &found),
            "CREATE TRIGGER [dbo].[tr2] ON [dbo].[T] FOR INSERT AS");
}

TEST(ModuleScript, UnreadableTextsBecomeNotes) {
  DbFixture f;
  catalog::Procedure enc;
  enc.object = DbFixture::Obj(f.next_id++, 1, "Secret", "P");
  enc.module.is_encrypted = true;
  f.c().procedures[enc.object.object_id] = enc;
  catalog::Procedure hidden;
  hidden.object = DbFixture::Obj(f.next_id++, 1, "Hidden", "P");
  f.c().procedures[hidden.object.object_id] = hidden;
  const auto s = f.Scripter();
  const std::string e = s->ScriptProcedure(enc, ScriptType::Common, 0);
  EXPECT_NE(e.find("-- Procedure [dbo].[Secret] was created WITH ENCRYPTION"), std::string::npos);
  EXPECT_NE(e.find("NOT re-created"), std::string::npos);
  EXPECT_EQ(e.find("CREATE"), std::string::npos);
  EXPECT_EQ(e.find("SET ANSI_NULLS"), std::string::npos);
  // Nothing is dropped that the script cannot create again.
  EXPECT_EQ(e.find("DROP"), std::string::npos);
  EXPECT_NE(e.find("is not dropped: this script cannot create it again"), std::string::npos);
  catalog::Procedure clr;
  clr.object = DbFixture::Obj(f.next_id++, 1, "Clr", "PC");
  EXPECT_EQ(s->ScriptProcedure(clr, ScriptType::Common, 0).find("DROP PROCEDURE"), std::string::npos);
  auto& view = f.AddView("Hidden", "");
  view.module.definition.reset();
  EXPECT_EQ(f.Scripter()->ScriptView(view, ScriptType::Common, 0).find("DROP VIEW"), std::string::npos);
  const std::string h = s->ScriptProcedure(hidden, ScriptType::Common, 0);
  EXPECT_NE(h.find("lacks VIEW DEFINITION"), std::string::npos);
  EXPECT_EQ(testing::CheckWellFormed(e), "");
  EXPECT_EQ(testing::CheckWellFormed(h), "");
}

// A stored text with a line a batch splitter would take ("GO", ":r") runs from a variable.
TEST(ModuleScript, SplitterLinesInsideATextStayInTheirBatch) {
  DbFixture f;
  catalog::Procedure p;
  p.object = DbFixture::Obj(f.next_id++, 1, "Tricky", "P");
  p.module.definition = "CREATE PROCEDURE Tricky AS\r\n/*\r\nGO\r\n:r evil.sql\r\n*/\r\nSELECT 'It''s'";
  f.c().procedures[p.object.object_id] = p;
  const std::string text = f.Scripter()->ScriptProcedure(p, ScriptType::Common, 0);
  const auto batches = testing::SplitBatches(text);
  bool ran = false;
  for (const auto& b : batches) {
    const std::string inner = testing::InnerBatch(b);
    if (!inner.empty()) {
      EXPECT_EQ(inner, "CREATE PROCEDURE [dbo].[Tricky] AS\r\n/*\r\nGO\r\n:r evil.sql\r\n*/\r\nSELECT 'It''s'\r\n");
      ran = true;
    }
  }
  EXPECT_TRUE(ran) << text;
  EXPECT_EQ(testing::CheckWellFormed(text), "");
}

// A view that others are schema-bound to: its drop first drops them (the views file makes
// them again, after it).
TEST(ModuleScript, DropOfAViewWithBoundViews) {
  DbFixture f;
  auto& base = f.AddView("Base", "CREATE VIEW Base AS SELECT 1 AS a");
  auto& top = f.AddView("Top", "CREATE VIEW Top WITH SCHEMABINDING AS SELECT a FROM dbo.Base");
  catalog::ExpressionDependency d;
  d.referencing_id = top.object.object_id;
  d.referenced_id = base.object.object_id;
  d.is_schema_bound_reference = true;
  f.c().dependencies.push_back(d);
  const auto s = f.Scripter();
  const std::string b = s->ScriptView(base, ScriptType::Common, 0);
  EXPECT_NE(b.find("WHERE d.referenced_id = OBJECT_ID(N'[dbo].[Base]') AND d.is_schema_bound_reference = 1"),
            std::string::npos)
      << b;
  EXPECT_LT(b.find("EXEC (@drop_view);"), b.find("    DROP VIEW [dbo].[Base];"));
  EXPECT_EQ(s->ScriptView(top, ScriptType::Common, 0).find("@drop_view"), std::string::npos);
  EXPECT_EQ(testing::CheckWellFormed(b), "");
}

TEST(ModuleOrder, ViewsAfterTheViewsTheyUse) {
  DbFixture f;
  auto& a = f.AddView("A_Top", "CREATE VIEW A_Top AS SELECT * FROM dbo.M_Middle");
  auto& m = f.AddView("M_Middle", "CREATE VIEW M_Middle AS SELECT * FROM dbo.Z_Base");
  auto& z = f.AddView("Z_Base", "CREATE VIEW Z_Base AS SELECT 1 AS x");
  auto& b = f.AddView("B_Alone", "CREATE VIEW B_Alone AS SELECT 1 AS x");
  auto dep = [&](int32_t from, int32_t to) {
    catalog::ExpressionDependency d;
    d.referencing_id = from;
    d.referenced_id = to;
    f.c().dependencies.push_back(d);
  };
  dep(a.object.object_id, m.object.object_id);
  dep(m.object.object_id, z.object.object_id);
  catalog::ExpressionDependency cross;
  cross.referencing_id = b.object.object_id;
  cross.referenced_id = a.object.object_id;
  cross.referenced_database_name = "Other";  // another database's object is no dependency here
  f.c().dependencies.push_back(cross);
  const auto s = f.Scripter();
  EXPECT_EQ(s->ViewOrder(),
            (std::vector<int32_t>{b.object.object_id, z.object.object_id, m.object.object_id, a.object.object_id}));
}

// A login that could not read the dependencies: the modules in the order the server made
// them (object id), which it accepted, and the files' first scripts say so.
TEST(ModuleOrder, WithoutTheDependenciesInTheOrderTheServerMadeThem) {
  DbFixture f;
  auto& base = f.AddView("Z_Base", "CREATE VIEW Z_Base AS SELECT 1 AS x");
  auto& top = f.AddView("A_Top", "CREATE VIEW A_Top AS SELECT * FROM dbo.Z_Base");
  f.c().dependencies_read = false;
  const auto s = f.Scripter();
  EXPECT_EQ(s->ViewOrder(), (std::vector<int32_t>{base.object.object_id, top.object.object_id}));
  const std::string first = s->ScriptView(base, ScriptType::Common, 0);
  EXPECT_NE(first.find("-- The login that read this database could not read sys.sql_expression_dependencies: the "
                       "scripts of this file are in the order the server made them, not ordered by what they use."),
            std::string::npos)
      << first;
  EXPECT_EQ(s->ScriptView(top, ScriptType::Common, 0).find("sql_expression_dependencies: the"), std::string::npos);
  // With the dependencies read (and none found), by name as always, without the note.
  f.c().dependencies_read = true;
  const auto named = f.Scripter();
  EXPECT_EQ(named->ViewOrder(), (std::vector<int32_t>{top.object.object_id, base.object.object_id}));
  EXPECT_EQ(named->ScriptView(top, ScriptType::Common, 0).find("could not read"), std::string::npos);
}

// Views are made before the functions file runs: a view's script makes the functions it calls
// (and the views those read come first), and the functions file never drops a function that
// a view is schema-bound to, which the views file has already made again.
TEST(ModuleOrder, ViewsMakeTheFunctionsTheyCallAndFunctionsKeepBoundViews) {
  DbFixture f;
  auto fn = [&](int32_t id, const char* name, const char* type, const char* text) {
    catalog::Function x;
    x.object = DbFixture::Obj(id, 5, name, type);
    x.module.definition = text;
    f.c().functions[id] = x;
  };
  auto& base = f.AddView("a_base", "CREATE VIEW sales.a_base AS SELECT 1 AS id", 5);
  fn(6000, "fn_tvf", "IF",
     "CREATE FUNCTION sales.fn_tvf(@id int) RETURNS TABLE AS RETURN SELECT id FROM sales.a_base WHERE id = @id");
  fn(6001, "fn_sb", "FN",
     "CREATE FUNCTION sales.fn_sb(@s int) RETURNS int WITH SCHEMABINDING AS BEGIN RETURN @s + 1 END");
  auto& tvf_view = f.AddView("v_tvf", "CREATE VIEW sales.v_tvf AS SELECT * FROM sales.fn_tvf(1)", 5);
  auto& sb_view = f.AddView("v_sb", "CREATE VIEW sales.v_sb WITH SCHEMABINDING AS SELECT sales.fn_sb(1) AS s", 5);
  // Named before a_base, so only the dependency through fn_tvf can put it after.
  tvf_view.object.name = "a_0";
  auto dep = [&](int32_t from, int32_t to, bool bound) {
    catalog::ExpressionDependency d;
    d.referencing_id = from;
    d.referenced_id = to;
    d.is_schema_bound_reference = bound;
    f.c().dependencies.push_back(d);
  };
  dep(tvf_view.object.object_id, 6000, false);
  dep(6000, base.object.object_id, false);
  dep(sb_view.object.object_id, 6001, true);
  const auto s = f.Scripter();
  const std::vector<int32_t> order = s->ViewOrder();
  const auto pos = [&](int32_t id) { return std::find(order.begin(), order.end(), id) - order.begin(); };
  EXPECT_LT(pos(base.object.object_id), pos(tvf_view.object.object_id));

  for (const catalog::View* v : {&tvf_view, &sb_view}) {
    const std::string text = s->ScriptView(*v, ScriptType::Common, 0);
    const std::string fname = v == &tvf_view ? "fn_tvf" : "fn_sb";
    const size_t made = text.find("IF OBJECT_ID(N'[sales].[" + fname + "]') IS NULL\r\n    EXEC (N'CREATE FUNCTION");
    ASSERT_NE(made, std::string::npos) << text;
    EXPECT_LT(made, text.find("CREATE VIEW [sales].[" + v->object.name + "]")) << text;
    EXPECT_EQ(testing::CheckWellFormed(text), "");
  }

  const std::string sb = s->ScriptFunction(f.c().functions.at(6001), ScriptType::Common, 0);
  EXPECT_EQ(sb.find("@drop_view"), std::string::npos) << sb;
  EXPECT_EQ(sb.find("DROP VIEW"), std::string::npos) << sb;
  EXPECT_NE(sb.find("AND (o.type IN (N'U', N'C', N'D') OR d.is_schema_bound_reference = 1))\r\n    DROP FUNCTION "
                    "[sales].[fn_sb];"),
            std::string::npos)
      << sb;
  EXPECT_NE(sb.find("IF OBJECT_ID(N'[sales].[fn_sb]') IS NULL\r\n    EXEC (N'CREATE FUNCTION"), std::string::npos)
      << sb;
  EXPECT_NE(sb.find("is kept where a table uses it or an object is schema-bound to it"), std::string::npos);
  // The view's function is there when the functions file runs: it is made only when missing.
  const std::string tvf = s->ScriptFunction(f.c().functions.at(6000), ScriptType::Common, 0);
  EXPECT_NE(tvf.find("IF OBJECT_ID(N'[sales].[fn_tvf]') IS NULL\r\n    EXEC (N'CREATE FUNCTION"), std::string::npos)
      << tvf;
}

// An indexed view comes back with its indexes, the unique clustered one first, under the
// settings an index on a view needs; one whose columns the catalog read lacks is kept in
// place rather than turned into a plain view.
TEST(ModuleScript, IndexedViewGetsItsIndexesOrIsKept) {
  DbFixture f;
  auto& v = f.AddView(
      "v_totals",
      "CREATE VIEW sales.v_totals WITH SCHEMABINDING AS SELECT id, COUNT_BIG(*) AS n FROM sales.t GROUP BY id", 5);
  v.columns = {DbFixture::Col(1, "id", "int"), DbFixture::Col(2, "n", "bigint", 8)};
  auto index = [](int32_t id, const char* name, int32_t type, bool unique, int32_t col) {
    catalog::Index ix;
    ix.index_id = id;
    ix.name = name;
    ix.type = type;
    ix.is_unique = unique;
    ix.data_space_id = 1;
    catalog::IndexColumn ic;
    ic.index_column_id = 1;
    ic.column_id = col;
    ic.key_ordinal = 1;
    ix.columns.push_back(ic);
    return ix;
  };
  v.indexes = {index(2, "IX_n", 2, false, 2), index(1, "CIX_v", 1, true, 1)};
  const std::string text = f.Scripter()->ScriptView(v, ScriptType::Common, 0);
  const size_t sets = text.find(Crlf(R"(SET ANSI_NULLS ON
SET ANSI_PADDING ON
SET ANSI_WARNINGS ON
SET ARITHABORT ON
SET CONCAT_NULL_YIELDS_NULL ON
SET QUOTED_IDENTIFIER ON
SET NUMERIC_ROUNDABORT OFF
GO
CREATE UNIQUE CLUSTERED INDEX [CIX_v] ON [sales].[v_totals] ([id] ASC) WITH (PAD_INDEX = OFF, STATISTICS_NORECOMPUTE = OFF, IGNORE_DUP_KEY = OFF, ALLOW_ROW_LOCKS = ON, ALLOW_PAGE_LOCKS = ON) ON [PRIMARY];
CREATE NONCLUSTERED INDEX [IX_n] ON [sales].[v_totals] ([n] ASC) WITH (PAD_INDEX = OFF, STATISTICS_NORECOMPUTE = OFF, ALLOW_ROW_LOCKS = ON, ALLOW_PAGE_LOCKS = ON) ON [PRIMARY];
GO
)"));
  ASSERT_NE(sets, std::string::npos) << text;
  EXPECT_LT(text.find("CREATE VIEW sales.v_totals WITH SCHEMABINDING"), sets);
  EXPECT_NE(text.find("DROP VIEW [sales].[v_totals];"), std::string::npos);
  EXPECT_EQ(testing::CheckWellFormed(text), "");

  v.columns.clear();  // an older catalog read
  const std::string kept = f.Scripter()->ScriptView(v, ScriptType::Common, 0);
  EXPECT_EQ(kept.find("DROP VIEW"), std::string::npos) << kept;
  EXPECT_NE(kept.find("View [sales].[v_totals] is not dropped"), std::string::npos) << kept;
  EXPECT_NE(kept.find("-- Index [CIX_v] of this view is NOT scripted"), std::string::npos) << kept;
  EXPECT_EQ(kept.find("CREATE UNIQUE CLUSTERED INDEX"), std::string::npos);
  EXPECT_EQ(testing::CheckWellFormed(kept), "");
}

TEST(ModuleScript, RuleAndDefaultObjects) {
  DbFixture f;
  catalog::RuleObject r;
  r.object = DbFixture::Obj(f.next_id++, 1, "PositiveRule", "R");
  r.module.definition = "CREATE RULE PositiveRule AS @v > 0";
  f.c().rules[r.object.object_id] = r;
  catalog::DefaultObject d;
  d.object = DbFixture::Obj(f.next_id++, 1, "ZeroDefault", "D");
  d.module.definition = "CREATE DEFAULT ZeroDefault AS 0";
  f.c().defaults[d.object.object_id] = d;
  const auto s = f.Scripter();
  const std::string rt = s->ScriptRule(r, ScriptType::Common, 0);
  EXPECT_NE(rt.find("EXEC sp_unbindrule"), std::string::npos);
  EXPECT_NE(rt.find("    DROP RULE [dbo].[PositiveRule];"), std::string::npos);
  EXPECT_NE(rt.find("GO\r\nCREATE RULE [dbo].[PositiveRule] AS @v > 0\r\nGO\r\n"), std::string::npos);
  const std::string dt = s->ScriptDefault(d, ScriptType::Common, 0);
  EXPECT_NE(dt.find("OBJECT_ID(N'[dbo].[ZeroDefault]', N'D') AND parent_object_id = 0"), std::string::npos);
  EXPECT_NE(dt.find("GO\r\nCREATE DEFAULT [dbo].[ZeroDefault] AS 0\r\nGO\r\n"), std::string::npos);
  EXPECT_EQ(testing::CheckWellFormed(rt), "");
  EXPECT_EQ(testing::CheckWellFormed(dt), "");
}

}  // namespace
}  // namespace vantorel::tsql
