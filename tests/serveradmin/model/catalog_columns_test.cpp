// Every column the catalog queries read, checked for every server version against the
// table of the columns Microsoft's documentation gives for each catalog view and msdb
// table (tools/catalog_columns/documented_columns.txt).
#include "documented_columns.h"

#include <gtest/gtest.h>

#include <set>

#include "serveradmin/model/catalog_queries.h"

namespace vantorel::catalogdoc {
namespace {

const DocumentedColumns& Table() { return DocumentedColumns::Default(); }

std::string Describe(const std::vector<Refusal>& refusals) {
  std::string out;
  for (const Refusal& r : refusals) out += " [" + std::to_string(r.error) + " " + r.object + "." + r.name + "]";
  return out;
}

class EveryVersion : public ::testing::TestWithParam<int> {};

TEST_P(EveryVersion, EveryColumnReferenceIsDocumentedForTheVersion) {
  const int version = GetParam();
  size_t references = 0;
  for (const catalog::CatalogQuery& q : catalog::CatalogQueries(version)) {
    SCOPED_TRACE(q.tag);
    references += CatalogColumnReferences(q.sql).size();
    const std::vector<Refusal> refused = UndocumentedReferences(Table(), q.sql, version);
    EXPECT_TRUE(refused.empty()) << Describe(refused) << "\n" << q.sql;
  }
  // The check sees the references (a reader that found none would pass everything).
  EXPECT_GT(references, 500u);
  const std::string package_data = catalog::DtsPackageDataQuery(true);
  EXPECT_TRUE(UndocumentedReferences(Table(), package_data, version).empty());
}

INSTANTIATE_TEST_SUITE_P(Versions, EveryVersion, ::testing::Range(10, 17));

// What the check must refuse: a column the object does not have (sysalerts has no WMI
// columns: that read failed on every server), a column newer than the server, a view the
// table does not hold or that is newer than the server. Aliases of table variables and
// names inside literals, comments and brackets are not references.
TEST(CatalogColumnCheck, RefusesWhatAServerWouldRefuse) {
  struct Case {
    const char* sql;
    int version;
    std::vector<std::pair<int, std::string>> refused;  // error, name
  };
  const Case cases[] = {
      {"SELECT a.id, a.wmi_namespace FROM msdb.dbo.sysalerts AS a", 16, {{207, "wmi_namespace"}}},
      {"SELECT t.ledger_type FROM sys.tables AS t", 15, {{207, "ledger_type"}}},
      {"SELECT t.ledger_type, t.name, t.uses_ansi_nulls FROM sys.tables AS t", 16, {}},
      {"SELECT d.containment FROM sys.databases AS d", 10, {{207, "containment"}}},
      {"SELECT x.a FROM sys.no_such_view AS x", 16, {{208, "sys.no_such_view"}}},
      {"SELECT w.anything FROM msdb.dbo.sysalerts AS a LEFT JOIN @t AS w ON w.id = a.id", 16, {}},
      {"SELECT a.[wmi query], N'a.wmi_query', /* a.wmi_query */ a.id FROM msdb.dbo.sysalerts AS a", 16, {}},
      {"SELECT a.[wmi_query], c.[precision] FROM msdb.dbo.sysalerts AS a, sys.columns AS c", 16, {{207, "wmi_query"}}},
      {"SELECT c.name FROM master.sys.certificates AS c", 10, {}},
      {"SELECT k.name, k.type, k.unique_index_id FROM sys.key_constraints AS k", 10, {}},
      {"SELECT p.is_policy_checked, p.default_database_name FROM sys.sql_logins AS p", 10, {}},
      {"SELECT sys.fn_hadr_is_primary_replica(d.name) FROM sys.databases AS d", 12, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    std::vector<std::pair<int, std::string>> got;
    for (const Refusal& r : UndocumentedReferences(Table(), c.sql, c.version)) got.emplace_back(r.error, r.name);
    EXPECT_EQ(got, c.refused);
  }
}

// The alerts' WMI columns come from sp_help_alert into a table variable whose columns
// must be the procedure's result set, in its documented order (INSERT ... EXEC matches by
// position).
TEST(CatalogColumnCheck, AlertTableVariableHasTheDocumentedResultSet) {
  const DocumentedObject* result = Table().Find("msdb.dbo.sp_help_alert");
  ASSERT_NE(result, nullptr);
  const std::string sql = catalog::FindCatalogQuery(16, "agent_alerts")->sql;
  const size_t open = sql.find("DECLARE @vantorel_alert_wmi TABLE (");
  ASSERT_NE(open, std::string::npos);
  const size_t close = sql.find(") BEGIN TRY", open);
  ASSERT_NE(close, std::string::npos);
  std::vector<std::string> declared;
  std::string list = sql.substr(open + 35, close - open - 35) + ",";
  for (size_t at = 0; at < list.size();) {
    while (at < list.size() && list[at] == ' ') ++at;
    const size_t space = list.find(' ', at);
    declared.push_back(list.substr(at, space - at));
    // The next column begins after the comma that ends this one (none inside a type).
    at = list.find(',', space) + 1;
  }
  EXPECT_EQ(declared, result->column_order);
}

TEST(CatalogColumnCheck, EveryEntryNamesItsPageAndMalformedEntriesAreRefused) {
  for (const auto& [name, o] : Table().Objects()) {
    EXPECT_FALSE(o.page.empty()) << name;
    EXPECT_FALSE(o.columns.empty()) << name;
  }
  for (const char* bad : {"column x 10\n", "object sys.a 10\n", "object sys.a nine page\n",
                          "object sys.a 10 page\ncolumn b 1x\n", "object sys.a 10 page\ninherits sys.b\n",
                          "object sys.a 10 page\ncolumn b 10\ncolumn B 11\n", "table sys.a\n"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(DocumentedColumns::Parse(bad), std::runtime_error);
  }
  const DocumentedColumns t = DocumentedColumns::Parse("# note\nobject sys.a 11 a page\ncolumn b ?\ncolumn c 13\n");
  EXPECT_FALSE(t.Has("sys.a", "b", 10)) << "the object is newer than the server";
  EXPECT_TRUE(t.Has("sys.A", "B", 11));
  EXPECT_FALSE(t.Has("sys.a", "c", 12));
  EXPECT_TRUE(t.Has("sys.a", "c", 13));
}

}  // namespace
}  // namespace vantorel::catalogdoc
