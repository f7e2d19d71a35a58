// Reference data: the order the chosen tables load in (foreign keys, a table that
// references itself, cycles), which columns and which order of rows a table's script has,
// the INSERT batches of at most 1,000 rows, and the text around a table's rows.
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "db_test_fixture.h"
#include "serveradmin/tsql/data_scripter.h"

namespace vantorel::tsql::testing {
namespace {

// The plan as text: "table[-key,...][+holder.key,...]" for each table in order.
std::string PlanText(const catalog::DatabaseContents& c, const std::vector<DataTableLoad>& plan) {
  std::string out;
  for (const DataTableLoad& t : plan) {
    if (!out.empty()) out += " ";
    out += c.tables.at(t.table_id).object.name;
    for (const std::string& k : t.disabled_keys) out += "-" + k;
    for (const DataKey& k : t.enabled_after)
      out += "+" + c.tables.at(k.table_id).object.name + "." + k.name + (k.trusted ? "" : "(nocheck)");
  }
  return out;
}

TEST(DataLoadOrder, ReferencedTablesFirstCyclesDisabledAndCheckedAfter) {
  struct Edge {
    const char* from;
    const char* to;
    const char* key;
    bool disabled = false;
    bool untrusted = false;
  };
  struct Case {
    const char* what;
    std::vector<const char*> tables;  // created in this order
    std::vector<Edge> keys;
    std::vector<const char*> chosen;
    const char* plan;
  };
  const std::vector<Case> cases = {
      {"no keys: by name", {"b", "c", "a"}, {}, {"c", "a", "b"}, "a b c"},
      {"a chain against the names",
       {"a", "b", "c"},
       {{"a", "b", "fk_ab"}, {"b", "c", "fk_bc"}},
       {"a", "b", "c"},
       "c b a"},
      {"a table to itself", {"tree"}, {{"tree", "tree", "fk_parent"}}, {"tree"}, "tree-fk_parent+tree.fk_parent"},
      {"two that reference each other, and one that references them",
       {"city", "country", "address"},
       {{"city", "country", "fk_city_country"},
        {"country", "city", "fk_capital"},
        {"address", "city", "fk_address_city"}},
       {"address", "city", "country"},
       "city-fk_city_country country-fk_capital+city.fk_city_country+country.fk_capital address"},
      {"a cycle of three and a table it references",
       {"p", "q", "r", "base"},
       {{"p", "q", "fk_pq"}, {"q", "r", "fk_qr"}, {"r", "p", "fk_rp"}, {"q", "base", "fk_qbase"}},
       {"p", "q", "r", "base"},
       "base p-fk_pq q-fk_qr r-fk_rp+p.fk_pq+q.fk_qr+r.fk_rp"},
      {"a key to a table not chosen does not order", {"a", "b"}, {{"a", "b", "fk_ab"}}, {"a"}, "a"},
      {"a disabled key does not order nor come back", {"a", "b"}, {{"a", "b", "fk_ab", true}}, {"a", "b"}, "a b"},
      {"an untrusted key comes back untrusted",
       {"a", "b"},
       {{"a", "b", "fk_ab", false, true}, {"b", "a", "fk_ba"}},
       {"a", "b"},
       "a-fk_ab b-fk_ba+a.fk_ab(nocheck)+b.fk_ba"},
  };
  for (const Case& c : cases) {
    DbFixture f;
    std::map<std::string, int32_t> ids;
    for (const char* t : c.tables) ids[t] = f.AddTable(t, {DbFixture::Col(1, "id", "int")}).object.object_id;
    for (const Edge& e : c.keys) {
      catalog::ForeignKey& fk = f.AddForeignKey(f.c().tables.at(ids[e.from]), e.key, f.c().tables.at(ids[e.to]), 1, 1);
      fk.is_disabled = e.disabled;
      fk.is_not_trusted = e.untrusted;
    }
    std::vector<int32_t> chosen;
    for (const char* t : c.chosen) chosen.push_back(ids[t]);
    EXPECT_EQ(PlanText(f.c(), PlanDataLoad(f.c(), chosen)), c.plan) << c.what;
  }
}

std::string ShapeText(const DataShape& s) {
  std::string out;
  for (const auto& c : s.columns) out += c.name + ",";
  out += " by ";
  for (const auto& o : s.order_by) out += o.name + (o.descending ? " DESC," : ",");
  if (s.identity_insert) out += " identity";
  return out;
}

TEST(DataShape, ServerMadeColumnsLeftOutAndRowsInKeyOrder) {
  DbFixture f;
  catalog::Column id = DbFixture::Col(1, "id", "int", 4, false);
  id.is_identity = true;
  catalog::Column computed = DbFixture::Col(3, "total", "int");
  computed.is_computed = true;
  catalog::Column version = DbFixture::Col(4, "version", "timestamp", 8, false);
  catalog::Column start = DbFixture::Col(5, "valid_from", "datetime2", 8, false);
  start.generated_always_type = 1;
  catalog::Column set = DbFixture::Col(6, "props", "xml", -1);
  set.is_column_set = true;
  catalog::Column hidden = DbFixture::Col(8, "graph_id_1", "bigint", 8, false);
  hidden.is_hidden = true;
  catalog::Table& t = f.AddTable("t", {id, DbFixture::Col(2, "name", "nvarchar", 100), computed, version, start, set,
                                       DbFixture::Col(7, "code", "char", 3), hidden});
  catalog::Index& pk = f.AddKey(t, "PK_t", {7, 1});
  pk.columns[0].is_descending_key = true;
  EXPECT_EQ(ShapeText(DataShapeOf(t, "dbo")), "id,name,code, by code DESC,id, identity");

  // Without a primary key: the first unique index that has no filter.
  catalog::Table& u = f.AddTable("u", {DbFixture::Col(1, "a", "int"), DbFixture::Col(2, "b", "int")});
  catalog::Index& filtered = f.AddKey(u, "UQ_a", {1}, false, false);
  filtered.has_filter = true;
  f.AddKey(u, "UQ_b", {2}, false, false);
  EXPECT_EQ(ShapeText(DataShapeOf(u, "dbo")), "a,b, by b,");

  // A heap without unique keys: every column that can be ordered.
  catalog::Table& h = f.AddTable(
      "h", {DbFixture::Col(1, "n", "int"), DbFixture::Col(2, "doc", "xml", -1), DbFixture::Col(3, "note", "ntext", 16),
            DbFixture::Col(4, "g", "geography", -1), DbFixture::Col(5, "s", "nvarchar", 20)});
  EXPECT_EQ(ShapeText(DataShapeOf(h, "dbo")), "n,doc,note,g,s, by n,s,");
}

TEST(DataShape, RowsNoScriptCanGiveAreRefusedWithTheReason) {
  DbFixture f;
  catalog::Column clr = DbFixture::Col(2, "shape", "Polygon", -1);
  clr.is_user_defined_type = true;
  clr.system_type_id = 240;
  clr.system_type_name = "";
  catalog::Table& t = f.AddTable("t", {DbFixture::Col(1, "id", "int"), clr});
  EXPECT_NE(DataShapeOf(t, "dbo").problem.find("[shape] is of type Polygon"), std::string::npos);
  catalog::Column only = DbFixture::Col(1, "v", "timestamp", 8);
  EXPECT_FALSE(DataShapeOf(f.AddTable("only_version", {only}), "dbo").problem.empty());
  // A name that would put a line sqlcmd acts on into the INSERT.
  EXPECT_FALSE(DataShapeOf(f.AddTable("x\r\nGO", {DbFixture::Col(1, "id", "int")}), "dbo").problem.empty());
  EXPECT_FALSE(DataShapeOf(f.AddTable("y", {DbFixture::Col(1, "$(id)", "int")}), "dbo").problem.empty());
  catalog::Table& edge = f.AddTable("likes", {DbFixture::Col(1, "weight", "int")});
  edge.is_edge = true;
  EXPECT_NE(DataShapeOf(edge, "dbo").problem.find("edge table"), std::string::npos);
}

TEST(InsertWriter, AtMostAThousandRowsToAStatementEachItsOwnBatch) {
  const std::vector<catalog::DataColumn> columns = {{"id", catalog::DataKind::kInteger},
                                                    {"name", catalog::DataKind::kText}};
  for (int rows : {0, 1, 999, 1000, 1001, 2500}) {
    std::string out;
    InsertWriter w("[dbo].[t]", columns, [&](std::string_view text) { out += text; });
    std::vector<std::string> numbers;
    for (int i = 0; i < rows; ++i) {
      const std::string n = std::to_string(i);
      catalog::DataRow row(2);
      row[0] = {false, n, {}};
      row[1] = {};
      w.Row(row);
    }
    w.Finish();
    EXPECT_EQ(w.Rows(), rows);
    size_t statements = 0, values = 0;
    for (size_t at = out.find("INSERT INTO [dbo].[t] ([id], [name]) VALUES\r\n"); at != std::string::npos;
         at = out.find("INSERT INTO", at + 1))
      ++statements;
    for (size_t at = out.find("    ("); at != std::string::npos; at = out.find("    (", at + 1)) ++values;
    EXPECT_EQ(statements, size_t((rows + 999) / 1000)) << rows;
    EXPECT_EQ(values, size_t(rows)) << rows;
    size_t ends = 0;
    for (size_t at = out.find(");\r\nGO\r\n"); at != std::string::npos; at = out.find(");\r\nGO\r\n", at + 1)) ++ends;
    EXPECT_EQ(ends, statements) << rows;
    if (rows > 0) {
      EXPECT_NE(out.find("    (0, NULL)"), std::string::npos);
    }
  }
}

TEST(DataScript, TheTextAroundATablesRows) {
  DbFixture f;
  catalog::Column id = DbFixture::Col(1, "id", "int", 4, false);
  id.is_identity = true;
  catalog::Table& t = f.AddTable("tree", {id, DbFixture::Col(2, "parent", "int")}, 5);
  f.AddKey(t, "PK_tree", {1});
  f.AddForeignKey(t, "FK_parent", t, 2, 1);
  const DatabaseScripter s(f.server, *f.db);
  const std::vector<DataTableLoad> plan = PlanDataLoad(f.c(), {t.object.object_id});
  ASSERT_EQ(plan.size(), 1u);
  const DataShape shape = DataShapeOf(t, "sales");
  const std::string head = s.DataHead(t, plan[0], shape);
  const std::string tail = s.DataTail(t, plan[0], shape);
  EXPECT_EQ(head.find("USE [Sales];\r\n"), 0u) << head;
  EXPECT_NE(head.find("ALTER TABLE [sales].[tree] NOCHECK CONSTRAINT [FK_parent];\r\nGO\r\n"), std::string::npos);
  EXPECT_LT(head.find("NOCHECK"), head.find("SET IDENTITY_INSERT [sales].[tree] ON;\r\nGO\r\n")) << head;
  EXPECT_EQ(tail,
            "SET IDENTITY_INSERT [sales].[tree] OFF;\r\nGO\r\n"
            "ALTER TABLE [sales].[tree] WITH CHECK CHECK CONSTRAINT [FK_parent];\r\nGO\r\n"
            "SET NOEXEC OFF;\r\nGO\r\n");
}

}  // namespace
}  // namespace vantorel::tsql::testing
