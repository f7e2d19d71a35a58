#include "serveradmin/model/catalog_queries.h"

#include "serveradmin/model/catalog_builder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>

#include "base/error.h"

namespace vantorel::catalog {
namespace {

// The names and types of the select list, read from the text: every column is written
// "CAST(<expr> AS <type>) AS [<name>]".
std::vector<ResultColumn> SelectList(const std::string& sql) {
  std::vector<ResultColumn> out;
  size_t pos = 0;
  while ((pos = sql.find(") AS [", pos)) != std::string::npos) {
    size_t name_end = sql.find(']', pos + 6);
    std::string name = sql.substr(pos + 6, name_end - pos - 6);
    size_t as = sql.rfind(" AS ", pos - 1);
    std::string sql_type = sql.substr(as + 4, pos - as - 4);
    ColumnType type = ColumnType::kInt;
    bool known = false;
    for (ColumnType t : {ColumnType::kInt, ColumnType::kBigint, ColumnType::kBit, ColumnType::kNvarchar,
                         ColumnType::kNvarcharMax, ColumnType::kVarbinaryMax, ColumnType::kDatetime})
      if (sql_type == ColumnSqlType(t)) type = t, known = true;
    EXPECT_TRUE(known) << "cast to " << sql_type << " in " << sql;
    out.push_back({name, type});
    pos = name_end;
  }
  return out;
}

// Parentheses balance and literals close, outside literals and bracketed names.
bool Balanced(const std::string& sql) {
  int depth = 0;
  for (size_t i = 0; i < sql.size(); ++i) {
    char c = sql[i];
    if (c == '\'') {
      for (++i; i < sql.size(); ++i)
        if (sql[i] == '\'') {
          if (i + 1 < sql.size() && sql[i + 1] == '\'')
            ++i;
          else
            break;
        }
      if (i >= sql.size()) return false;
    } else if (c == '[') {
      i = sql.find(']', i);
      if (i == std::string::npos) return false;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      if (--depth < 0) return false;
    }
  }
  return depth == 0;
}

class EveryVersion : public ::testing::TestWithParam<int> {};

// The queries that run statements before their SELECT, and those whose SELECT runs only
// where the login holds the right to read the view (else a SELECT of the same columns).
// The queries that take a help procedure's rows into a table variable first.
bool HasPrelude(const std::string& tag) { return tag == "agent_alerts" || tag.rfind("instance_mail_", 0) == 0; }
// The queries read only where the reading login may (the dependencies; msdb's tables, granted
// object by object, for the Agent and the package list) or the server has the view
// (FileTables' views, from 2012; not listed for Azure SQL Database).
bool IsGuarded(const std::string& tag, int version) {
  static const std::set<std::string> msdb = {
      "agent_categories",       "agent_operators",    "agent_alerts",        "agent_notifications", "agent_jobs",
      "agent_job_steps",        "agent_schedules",    "agent_job_schedules", "agent_job_servers",   "agent_proxies",
      "agent_proxy_subsystems", "agent_proxy_logins", "dts_packages"};
  return tag == "expression_dependencies" || msdb.count(tag) > 0 ||
         ((tag == "filetables" || tag == "filetable_system_defined_objects") && version >= 11);
}

TEST_P(EveryVersion, EachQuerySelectsExactlyItsDeclaredColumns) {
  for (const CatalogQuery& q : CatalogQueries(GetParam())) {
    SCOPED_TRACE(q.tag);
    std::string sql = q.sql;
    const bool guarded = IsGuarded(q.tag, GetParam());
    const char* guard = q.tag.rfind("filetable", 0) == 0 ? " IF OBJECT_ID(N'sys." : " IF HAS_PERMS_BY_NAME(";
    if (HasPrelude(q.tag)) sql = TagComment(q.tag) + sql.substr(sql.find(guarded ? guard : " SELECT "));
    std::string select = sql;
    if (guarded) {
      EXPECT_EQ(sql.rfind(TagComment(q.tag) + guard, 0), 0u);
      const size_t at = sql.find(" SELECT ");
      const size_t otherwise = sql.find(" ELSE SELECT ");
      ASSERT_NE(otherwise, std::string::npos);
      select = TagComment(q.tag) + sql.substr(at, otherwise - at);
      // The other branch reads no rows of the same columns.
      const std::string empty = sql.substr(otherwise + 5);
      EXPECT_EQ(empty.substr(empty.size() - 12), " WHERE 1 = 0");
      std::vector<ResultColumn> other = SelectList(empty);
      ASSERT_EQ(other.size(), q.columns.size());
      for (size_t i = 0; i < other.size(); ++i) EXPECT_EQ(other[i].name, q.columns[i].name);
    }
    EXPECT_EQ(select.rfind(TagComment(q.tag) + " SELECT ", 0), 0u);
    std::vector<ResultColumn> got = SelectList(select);
    ASSERT_EQ(got.size(), q.columns.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].name, q.columns[i].name);
      EXPECT_EQ(got[i].type, q.columns[i].type) << got[i].name;
    }
    EXPECT_TRUE(Balanced(q.sql)) << q.sql;
  }
}

// Each msdb table a query selects from is read only behind the check of that right (a table
// left out of the guard fails the whole msdb batch for a login without it), and the rights
// query asks for every one of them, so the model can say what was not read.
TEST(CatalogQueries, EveryMsdbTableIsReadBehindItsRightAndItsRightIsAsked) {
  const std::string rights = FindCatalogQuery(16, "msdb_read_rights")->sql;
  for (const CatalogQuery* q : QueriesOfScope(16, QueryScope::kMsdb)) {
    if (!IsGuarded(q->tag, 16)) continue;
    SCOPED_TRACE(q->tag);
    const size_t if_at = q->sql.find(" IF HAS_PERMS_BY_NAME(");
    const size_t select_at = q->sql.find(" SELECT ", if_at);
    ASSERT_NE(if_at, std::string::npos);
    const std::string guard = q->sql.substr(if_at, select_at - if_at);
    const std::string body = q->sql.substr(select_at);
    size_t tables = 0;
    for (size_t at = body.find("msdb.dbo."); at != std::string::npos; at = body.find("msdb.dbo.", at + 1)) {
      size_t end = at + 9;
      while (end < body.size() && (std::isalnum(static_cast<unsigned char>(body[end])) || body[end] == '_')) ++end;
      const std::string table = body.substr(at + 9, end - at - 9);
      ++tables;
      EXPECT_NE(guard.find("HAS_PERMS_BY_NAME(N'msdb.dbo." + table + "', N'OBJECT', N'SELECT') = 1"), std::string::npos)
          << table;
      if (table != "sysdtspackages") {
        EXPECT_NE(rights.find("(N'" + table + "')"), std::string::npos) << table;
      }
    }
    EXPECT_GT(tables, 0u);
  }
}

// The alerts' WMI namespace and query come from msdb.dbo.sp_help_alert (sysalerts has no
// such columns), taken in a table variable of its documented result set; a failure of
// the procedure leaves the table empty and the read goes on.
TEST(CatalogQueries, AlertWmiColumnsComeFromTheHelpProcedure) {
  const std::string sql = FindCatalogQuery(16, "agent_alerts")->sql;
  EXPECT_EQ(sql.find("a.wmi_"), std::string::npos) << sql;
  EXPECT_NE(sql.find("CAST(w.wmi_namespace AS nvarchar(4000)) AS [wmi_namespace]"), std::string::npos);
  EXPECT_NE(sql.find("BEGIN TRY INSERT INTO @vantorel_alert_wmi EXEC msdb.dbo.sp_help_alert END TRY"),
            std::string::npos);
  EXPECT_NE(sql.find("BEGIN CATCH"), std::string::npos);
  EXPECT_NE(sql.find("LEFT JOIN @vantorel_alert_wmi AS w ON w.id = a.id"), std::string::npos);
  EXPECT_LT(sql.find("DECLARE @vantorel_alert_wmi"), sql.find(" SELECT "));
}

// Extended property values are converted by their base type, losslessly: float with 17
// digits from 2016 (style 3), 16 before (style 2).
TEST(CatalogQueries, PropertyValuesByBaseType) {
  for (int version : {12, 13}) {
    SCOPED_TRACE(version);
    const std::string sql = FindCatalogQuery(version, "extended_properties")->sql;
    for (const char* conversion :
         {"WHEN N'datetime' THEN CONVERT(nvarchar(max), CONVERT(datetime, ep.value), 121)",
          "WHEN N'datetimeoffset' THEN CONVERT(nvarchar(max), CONVERT(datetimeoffset(7), ep.value), 121)",
          "WHEN N'varbinary' THEN CONVERT(nvarchar(max), CONVERT(varbinary(8000), ep.value), 1)",
          "WHEN N'money' THEN CONVERT(nvarchar(max), CONVERT(money, ep.value), 2)",
          "ELSE CONVERT(nvarchar(max), ep.value) END AS nvarchar(max)) AS [value]"})
      EXPECT_NE(sql.find(conversion), std::string::npos) << conversion;
    const std::string style = version >= 13 ? "3" : "2";
    EXPECT_NE(sql.find("WHEN N'float' THEN CONVERT(nvarchar(max), CONVERT(float, ep.value), " + style + ")"),
              std::string::npos);
    EXPECT_NE(sql.find("WHEN N'real' THEN CONVERT(nvarchar(max), CONVERT(float, ep.value), " + style + ")"),
              std::string::npos);
    EXPECT_LT(sql.find("AS [value_type]"), sql.find("AS [value]"));
  }
}

TEST(CatalogQueries, DependenciesAreReadOnlyWithTheRightToReadThem) {
  const std::string sql = FindCatalogQuery(16, "expression_dependencies")->sql;
  const std::string check = "HAS_PERMS_BY_NAME(N'sys.sql_expression_dependencies', N'OBJECT', N'SELECT')";
  EXPECT_LT(sql.find(check), sql.find("FROM sys.sql_expression_dependencies"));
  const std::string rights = FindCatalogQuery(16, "read_rights")->sql;
  EXPECT_NE(rights.find("CAST(ISNULL(" + check + ", 0) AS bit) AS [expression_dependencies]"), std::string::npos)
      << rights;
  // The XML schema text needs VIEW DEFINITION on the collection: NULL without it.
  const std::string xml = FindCatalogQuery(16, "xml_schema_collections")->sql;
  EXPECT_LT(xml.find("N'XML SCHEMA COLLECTION', N'VIEW DEFINITION'"), xml.find("XML_SCHEMA_NAMESPACE("));
}

TEST_P(EveryVersion, LargeObjectsComeLastAndNamesAreUnique) {
  for (const CatalogQuery& q : CatalogQueries(GetParam())) {
    SCOPED_TRACE(q.tag);
    std::set<std::string> names;
    bool lob_seen = false;
    for (const ResultColumn& c : q.columns) {
      EXPECT_TRUE(names.insert(c.name).second) << c.name;
      if (IsLargeObjectType(c.type))
        lob_seen = true;
      else
        EXPECT_FALSE(lob_seen) << c.name << " after a large-object column";
    }
  }
}

TEST_P(EveryVersion, ScopesReadTheirOwnCatalog) {
  for (const CatalogQuery& q : CatalogQueries(GetParam())) {
    SCOPED_TRACE(q.tag);
    const bool msdb = q.sql.find("msdb.dbo.") != std::string::npos;
    EXPECT_EQ(msdb, q.scope == QueryScope::kMsdb) << q.sql;
    // Each query is one statement: a batch joins them with ";".
    EXPECT_EQ(q.sql.find(';'), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(Versions, EveryVersion, ::testing::Range(10, 17));

TEST(CatalogQueries, TagsAreUniqueAndFoundByTag) {
  std::set<std::string> tags;
  for (const CatalogQuery& q : CatalogQueries(16)) {
    EXPECT_TRUE(tags.insert(q.tag).second) << q.tag;
    EXPECT_EQ(FindCatalogQuery(16, q.tag), &q);
  }
  EXPECT_EQ(FindCatalogQuery(16, "no_such_tag"), nullptr);
}

TEST(CatalogQueries, NewerColumnsReadNullOnOlderServers) {
  struct Case {
    const char* tag;
    const char* column_text_new;
    const char* column_text_old;
    int first_version;
  };
  const Case cases[] = {
      {"databases", "CAST(d.containment AS int) AS [containment]", "CAST(NULL AS int) AS [containment]", 11},
      {"databases", "CAST(d.delayed_durability_desc AS nvarchar(4000))",
       "CAST(NULL AS nvarchar(4000)) AS [delayed_durability_desc]", 12},
      {"server_principals", "CAST(p.is_fixed_role AS bit)",
       "CAST(CASE WHEN p.type = 'R' THEN 1 ELSE 0 END AS bit) AS [is_fixed_role]", 11},
      {"tables", "CAST(t.temporal_type AS int)", "CAST(0 AS int) AS [temporal_type]", 13},
      {"tables", "CAST(t.is_node AS bit)", "CAST(0 AS bit) AS [is_node]", 14},
      {"sequences", "sq.last_used_value", "CAST(NULL AS nvarchar(4000)) AS [last_used_value]", 14},
      {"tables", "CAST(t.ledger_type AS int)", "CAST(0 AS int) AS [ledger_type]", 16},
      {"database_principals", "CAST(p.authentication_type AS int)", "CAST(NULL AS int) AS [authentication_type]", 11},
      {"tables", "CAST(t.durability AS int)", "CAST(0 AS int) AS [durability]", 12},
      {"columns", "CAST(c.generated_always_type AS int)", "CAST(0 AS int) AS [generated_always_type]", 13},
      {"columns", "CAST(c.is_hidden AS bit)", "CAST(0 AS bit) AS [is_hidden]", 13},
      {"columns", "CAST(ISNULL(c.graph_type, 0) AS int)", "CAST(0 AS int) AS [graph_type]", 14},
      {"objects", "CAST(CASE WHEN v.ledger_view_type = 1 THEN 1 ELSE 0 END AS bit)",
       "CAST(0 AS bit) AS [is_ledger_view]", 16},
      {"tables", "CAST(t.history_retention_period AS int)", "CAST(NULL AS int) AS [history_retention_period]", 14},
      {"tables", "CAST(t.history_retention_period_unit AS int)", "CAST(NULL AS int) AS [history_retention_period_unit]",
       14},
      {"xml_indexes", "CAST(xi.xml_index_type AS int)", "CAST(NULL AS int) AS [xml_index_type]", 12},
      {"databases", "FROM sys.database_filestream_options AS fso",
       "CAST(NULL AS int) AS [filestream_non_transacted_access]", 11},
      {"databases", "FROM sys.database_filestream_options AS fsd",
       "CAST(NULL AS nvarchar(4000)) AS [filestream_directory_name]", 11},
      {"spatial_index_tessellations", "CONVERT(nvarchar(40), st.bounding_box_xmin, 3)",
       "CAST(CONVERT(nvarchar(40), st.bounding_box_xmin, 2) AS nvarchar(4000)) AS [bounding_box_xmin]", 13},
      {"spatial_index_tessellations", "CONVERT(nvarchar(40), st.bounding_box_ymax, 3)",
       "CAST(CONVERT(nvarchar(40), st.bounding_box_ymax, 2) AS nvarchar(4000)) AS [bounding_box_ymax]", 13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    const std::string before = FindCatalogQuery(c.first_version - 1, c.tag)->sql;
    const std::string from = FindCatalogQuery(c.first_version, c.tag)->sql;
    EXPECT_NE(before.find(c.column_text_old), std::string::npos) << before;
    EXPECT_EQ(before.find(c.column_text_new), std::string::npos);
    EXPECT_NE(from.find(c.column_text_new), std::string::npos) << from;
  }
}

TEST(CatalogQueries, ViewsNewerThanTheServerReadNoRows) {
  const std::string old_sql = FindCatalogQuery(10, "sequences")->sql;
  EXPECT_EQ(old_sql.find("sys.sequences"), std::string::npos) << old_sql;
  EXPECT_NE(old_sql.find(" WHERE 1 = 0"), std::string::npos);
  EXPECT_NE(old_sql.find("CAST(NULL AS nvarchar(4000)) AS [start_value]"), std::string::npos);
  EXPECT_NE(FindCatalogQuery(11, "sequences")->sql.find("FROM sys.sequences"), std::string::npos);
}

TEST(CatalogQueries, ViewsOfLaterVersionsAreReadFromTheirFirstVersionOnly) {
  struct Case {
    const char* tag;
    const char* view;
    int first_version;
  };
  const Case cases[] = {
      {"masked_columns", "FROM sys.masked_columns", 13},
      {"periods", "FROM sys.periods", 13},
      {"hash_indexes", "FROM sys.hash_indexes", 12},
      {"edge_constraints", "FROM sys.edge_constraints", 15},
      {"edge_constraint_clauses", "FROM sys.edge_constraint_clauses", 15},
      {"security_policies", "FROM sys.security_policies", 13},
      {"security_predicates", "FROM sys.security_predicates", 13},
      {"filetables", "FROM sys.filetables", 11},
      {"filetable_system_defined_objects", "FROM sys.filetable_system_defined_objects", 11},
      {"database_scoped_credentials", "FROM sys.database_scoped_credentials", 13},
      {"external_data_sources", "FROM sys.external_data_sources", 13},
      {"database_scoped_configurations", "FROM sys.database_scoped_configurations", 13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    const std::string before = FindCatalogQuery(c.first_version - 1, c.tag)->sql;
    EXPECT_EQ(before.find(c.view), std::string::npos) << before;
    EXPECT_NE(before.find(" WHERE 1 = 0"), std::string::npos) << before;
    EXPECT_NE(FindCatalogQuery(c.first_version, c.tag)->sql.find(c.view), std::string::npos);
    EXPECT_TRUE(IsLateTag(c.tag));  // snapshot files written before them lack their rows
  }
}

// Columns later than their view: read from their own first version, NULL before it.
TEST(CatalogQueries, LaterColumnsOfADatabasesOwnViewsWaitForTheirVersion) {
  struct Case {
    const char* tag;
    const char* column;
    int first_version;
  };
  const Case cases[] = {
      {"database_scoped_configurations", "cfg.is_value_default", 14},
      {"external_data_sources", "eds.connection_options", 15},
      {"external_data_sources", "eds.pushdown", 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tag) + "." + c.column);
    EXPECT_EQ(FindCatalogQuery(c.first_version - 1, c.tag)->sql.find(c.column), std::string::npos);
    EXPECT_NE(FindCatalogQuery(c.first_version, c.tag)->sql.find(c.column), std::string::npos);
    EXPECT_NE(FindCatalogQuery(kNewestRelease, c.tag, CatalogDialect::kSqlDatabase)->sql.find(c.column),
              std::string::npos);
  }
}

TEST(CatalogQueries, VersionsOutsideTheRangeReadLikeTheNearestOne) {
  EXPECT_EQ(&CatalogQueries(8), &CatalogQueries(10));
  EXPECT_EQ(&CatalogQueries(17), &CatalogQueries(16));
  EXPECT_NE(&CatalogQueries(10), &CatalogQueries(16));
}

TEST(CatalogQueries, ScopesSplitTheQueriesAndLeaveOutOnDemandOnes) {
  size_t total = 0;
  for (QueryScope s : {QueryScope::kServer, QueryScope::kDatabase, QueryScope::kMsdb}) {
    auto list = QueriesOfScope(16, s);
    EXPECT_FALSE(list.empty());
    for (const CatalogQuery* q : list) {
      EXPECT_EQ(q->scope, s);
      EXPECT_FALSE(q->on_demand) << q->tag;
    }
    total += list.size();
  }
  EXPECT_EQ(total + 1, CatalogQueries(16).size());  // dts_package_data is on demand
  EXPECT_TRUE(FindCatalogQuery(16, "dts_package_data")->on_demand);
  EXPECT_TRUE(FindCatalogQuery(16, "dts_packages")->needs_dts_table);
  EXPECT_FALSE(FindCatalogQuery(16, "dts_probe")->needs_dts_table);
}

TEST(CatalogQueries, DatabaseBatchUsesTheBracketedNameThenEveryDatabaseQuery) {
  const std::string batch = DatabaseBatch(16, "Sales ]x[ 'q'");
  EXPECT_EQ(batch.rfind("USE [Sales ]]x[ 'q'];\n", 0), 0u) << batch.substr(0, 60);
  std::vector<std::string> expected;
  for (const CatalogQuery* q : QueriesOfScope(16, QueryScope::kDatabase)) expected.push_back(q->tag);
  EXPECT_EQ(TagsInText(batch), expected);
}

TEST(CatalogQueries, QuotingDoublesEveryClosingBracket) {
  EXPECT_EQ(QuoteDatabaseName("pubs"), "[pubs]");
  EXPECT_EQ(QuoteDatabaseName("a]]b"), "[a]]]]b]");
  EXPECT_EQ(QuoteDatabaseName("]"), "[]]]");
  for (const std::string& bad : {std::string(), std::string("a\0b", 3)}) {
    try {
      DatabaseBatch(16, bad);
      ADD_FAILURE() << "accepted a bad name";
    } catch (const VError& e) {
      EXPECT_EQ(e.Number(), err::kInvalidCall);
    }
  }
}

TEST(CatalogQueries, PackageDataQueryTakesParametersNotValues) {
  const std::string all = DtsPackageDataQuery(false);
  const std::string one = DtsPackageDataQuery(true);
  EXPECT_EQ(TagsInText(all), std::vector<std::string>{"dts_package_data"});
  EXPECT_EQ(all.find('?'), std::string::npos);
  EXPECT_EQ(std::count(one.begin(), one.end(), '?'), 2);
  EXPECT_NE(one.find("WHERE p.id = CONVERT(uniqueidentifier, ?)"), std::string::npos);
  EXPECT_TRUE(Balanced(one));
}

TEST(CatalogQueries, VersionQueryAndTagReading) {
  EXPECT_EQ(TagsInText(ServerVersionQuery()), std::vector<std::string>{"server_version"});
  EXPECT_EQ(TagsInText("/*vantorel:a*/ x /*vantorel:b*/ y /*vantorel:c"), (std::vector<std::string>{"a", "b"}));
}

TEST(CatalogQueries, EmptyResultsHaveTheDeclaredColumns) {
  TaggedResults db = EmptyResults(12, QueryScope::kDatabase);
  ASSERT_EQ(db.size(), QueriesOfScope(12, QueryScope::kDatabase).size());
  for (const CatalogQuery* q : QueriesOfScope(12, QueryScope::kDatabase)) {
    ASSERT_TRUE(db.count(q->tag)) << q->tag;
    EXPECT_EQ(db.at(q->tag).ColumnCount(), q->columns.size());
    EXPECT_EQ(db.at(q->tag).RowCount(), 0u);
  }
}

}  // namespace
}  // namespace vantorel::catalog

namespace vantorel::catalog {
namespace {

// Azure SQL Database reads one database per connection, in master for the server's rows:
// nothing it refuses may be in a batch (T-SQL differences between SQL Server and Azure SQL
// Database: no other database by name, no instance views; HAS_DBACCESS does not apply).
TEST(CatalogQueries, SqlDatabaseTextsHoldNothingTheServiceRefuses) {
  std::vector<std::string> texts{SqlDatabaseBatch()};
  for (const CatalogQuery* q : QueriesOfScope(kNewestRelease, QueryScope::kServer, CatalogDialect::kSqlDatabase))
    texts.push_back(q->sql);
  for (const std::string& sql : texts)
    for (const char* refused : {"USE ", "master.", "msdb.", "sys.master_files", "sys.backup_devices",
                                "sys.server_permissions", "sys.change_tracking_databases", "sys.database_mirroring",
                                "sys.availability_replicas", "fn_hadr", "HAS_DBACCESS", "sys.credentials"})
      EXPECT_EQ(sql.find(refused), std::string::npos) << refused << " in " << sql.substr(0, 80);
  // Logins come from master's sys.sql_logins, with the server roles of sys.server_principals.
  const CatalogQuery* principals = FindCatalogQuery(kNewestRelease, "server_principals", CatalogDialect::kSqlDatabase);
  EXPECT_NE(principals->sql.find("FROM sys.sql_logins AS sl"), std::string::npos) << principals->sql;
  EXPECT_NE(principals->sql.find("CAST(NULL AS varbinary(max)) AS [password_hash]"), std::string::npos);
}

TEST(CatalogQueries, SqlDatabaseReadsTheSameColumnsAndItsOwnTier) {
  for (const CatalogQuery& q : CatalogQueries(kNewestRelease)) {
    const CatalogQuery* cloud = FindCatalogQuery(kNewestRelease, q.tag, CatalogDialect::kSqlDatabase);
    ASSERT_NE(cloud, nullptr) << q.tag;
    const std::vector<ResultColumn> a = SelectList(cloud->sql), b = SelectList(q.sql);
    ASSERT_EQ(a.size(), b.size()) << q.tag;
    for (size_t i = 0; i < a.size(); ++i) {
      EXPECT_EQ(a[i].name, b[i].name) << q.tag;
      EXPECT_EQ(a[i].type, b[i].type) << q.tag << " " << a[i].name;
    }
  }
  // The instance's views read no rows there; the service tier only there.
  for (const char* tag : {"database_files", "backup_devices", "server_permissions"})
    EXPECT_NE(FindCatalogQuery(kNewestRelease, tag, CatalogDialect::kSqlDatabase)->sql.find("WHERE 1 = 0"),
              std::string::npos)
        << tag;
  const std::string databases = FindCatalogQuery(kNewestRelease, "databases", CatalogDialect::kSqlDatabase)->sql;
  EXPECT_NE(databases.find("sys.database_service_objectives"), std::string::npos);
  EXPECT_EQ(FindCatalogQuery(kNewestRelease, "databases")->sql.find("sys.database_service_objectives"),
            std::string::npos);
  // The service's batch is the instance's database queries without the USE, those of views
  // the service lacks (the database audit specifications) reading no rows.
  std::string instance = DatabaseBatch(kNewestRelease, "x");
  instance.erase(0, instance.find('\n') + 1);
  std::string expected;
  for (const CatalogQuery* q : QueriesOfScope(kNewestRelease, QueryScope::kDatabase)) {
    const std::string tag = q->tag;
    const bool absent = tag == "database_audit_specifications" || tag == "database_audit_specification_details";
    const std::string& cloud = FindCatalogQuery(kNewestRelease, tag, CatalogDialect::kSqlDatabase)->sql;
    if (absent) {
      EXPECT_TRUE(cloud.ends_with(" WHERE 1 = 0")) << cloud;
    }
    expected += (absent ? cloud : q->sql) + ";\n";
  }
  EXPECT_EQ(instance, [&] {
    std::string all;
    for (const CatalogQuery* q : QueriesOfScope(kNewestRelease, QueryScope::kDatabase)) all += q->sql + ";\n";
    return all;
  }());
  EXPECT_EQ(SqlDatabaseBatch(), expected);
}

}  // namespace
}  // namespace vantorel::catalog
