// The TDS test server as a managed service: what it refuses as Azure SQL Database does,
// and the offering the live backend reads from it with the version.
#include <gtest/gtest.h>

#include "base/error.h"
#include "catalog_fixture.h"
#include "serveradmin/model/catalog_queries.h"
#include "serveradmin/odbc/odbc_backend.h"

namespace vantorel::odbc {
namespace {

using livetest::CatalogPeer;

catalog::ResultSet VersionRow(int major, int edition) {
  catalog::ResultSet rows(catalog::FindCatalogQuery(catalog::kNewestRelease, "server_version")->columns);
  rows.AppendRow({{"major_version", major}, {"engine_edition", edition}});
  return rows;
}

catalog::ResultSet SchemaRow(const char* name) {
  catalog::ResultSet rows(catalog::FindCatalogQuery(catalog::kNewestRelease, "schemas")->columns);
  rows.AppendRow({{"schema_id", 1}, {"name", name}, {"principal_id", 1}});
  return rows;
}

tds::ServedCatalog AzureCatalog() {
  tds::ServedCatalog cat;
  cat.engine_edition = 5;
  cat.server["server_version"] = VersionRow(12, 5);
  cat.databases["master"]["schemas"] = SchemaRow("in master");
  cat.databases["Sales"]["schemas"] = SchemaRow("in Sales");
  return cat;
}

tds::Request Batch(std::string sql, std::string database) {
  tds::Request r;
  r.sql = std::move(sql);
  r.database = std::move(database);
  r.login = "admin";
  return r;
}

// The error a reply holds first, or 0.
int32_t FirstError(const tds::Reply& reply) {
  for (const auto& item : reply.items)
    if (const auto* m = std::get_if<tds::ServerMessage>(&item); m && m->is_error) return m->number;
  return 0;
}

// The schema name of the first row of the reply's first result set.
std::string FirstSchema(const tds::Reply& reply) {
  for (const auto& item : reply.items) {
    const auto* rs = std::get_if<tds::ResultSet>(&item);
    if (rs == nullptr || rs->RowCount() == 0) continue;
    for (size_t c = 0; c < rs->columns.size(); ++c)
      if (rs->columns[c].name == "name") return rs->source ? std::string(rs->source->Text(0, c)) : *rs->rows[0][c];
  }
  return "";
}

TEST(OfferingEmulation, AzureSqlDatabaseRefusesWhatTheServiceRefuses) {
  tds::CatalogResponder responder(AzureCatalog());
  const std::string schemas = catalog::FindCatalogQuery(catalog::kNewestRelease, "schemas")->sql;
  struct Case {
    const char* what;
    std::string sql;
    const char* database;
    int32_t error;
  };
  const Case cases[] = {
      {"USE of another database", "USE [Sales];\n" + schemas, "master", 40508},
      {"USE of its own database", "USE [Sales];\n" + schemas, "Sales", 0},
      {"msdb's tables", "/*vantorel:agent_jobs*/ SELECT j.name FROM msdb.dbo.sysjobs AS j", "master", 40515},
      {"master's views from a database", "/*vantorel:schemas*/ SELECT c.name FROM master.sys.certificates AS c",
       "Sales", 40515},
      {"a bracketed database", "/*vantorel:schemas*/ SELECT 1 FROM [Other DB]..t", "Sales", 40515},
      {"its own database by name", "/*vantorel:schemas*/ SELECT 1 FROM [Sales].sys.objects AS o", "Sales", 0},
      {"tempdb", "/*vantorel:schemas*/ SELECT 1 FROM tempdb.sys.objects AS o", "Sales", 0},
      {"a name in a string or a comment", "/*vantorel:schemas*/ SELECT N'msdb.dbo.sysjobs' -- master.sys.x\n", "Sales",
       0},
      {"two-part names and variables", "/*vantorel:schemas*/ SELECT @@SERVERNAME, s.name FROM sys.schemas AS s",
       "Sales", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(FirstError(responder.Answer(Batch(c.sql, c.database))), c.error) << c.what;

  // Without USE a batch reads the database the connection was opened on.
  EXPECT_EQ(FirstSchema(responder.Answer(Batch(schemas, "Sales"))), "in Sales");
  // The server's views are master's: read from a database they fail.
  const std::string server_view = catalog::FindCatalogQuery(catalog::kNewestRelease, "server_info")->sql;
  EXPECT_EQ(FirstError(responder.Answer(Batch(server_view, "Sales"))), 208);
  EXPECT_EQ(FirstError(responder.Answer(Batch(server_view, "master"))), 0);
  // master's own views by three-part name are master's from master, and foreign elsewhere.
  const std::string logins = catalog::FindCatalogQuery(catalog::kNewestRelease, "server_principals")->sql;
  EXPECT_EQ(FirstError(responder.Answer(Batch(logins, "Sales"))), 40515);
}

TEST(OfferingEmulation, ABoxServerStillSwitchesWithUse) {
  tds::ServedCatalog cat = AzureCatalog();
  cat.engine_edition.reset();
  tds::CatalogResponder responder(std::move(cat));
  const std::string schemas = catalog::FindCatalogQuery(catalog::kNewestRelease, "schemas")->sql;
  const tds::Reply reply = responder.Answer(Batch("USE [Sales];\n" + schemas, "master"));
  EXPECT_EQ(FirstError(reply), 0);
  EXPECT_EQ(reply.new_database, "Sales");
  EXPECT_EQ(FirstSchema(reply), "in Sales");
}

TEST(OfferingEmulation, TheLiveBackendReadsTheOfferingWithTheVersion) {
  struct Case {
    int major, edition;
    catalog::Offering offering;
    int feature_level;
  };
  const Case cases[] = {
      {12, 5, catalog::Offering::kAzureSqlDatabase, catalog::kNewestRelease},
      {12, 8, catalog::Offering::kAzureManagedInstance, catalog::kNewestRelease},
      {13, 3, catalog::Offering::kBoxServer, 13},
  };
  for (const Case& c : cases) {
    tds::ServedCatalog cat;
    cat.server["server_version"] = VersionRow(c.major, c.edition);
    CatalogPeer peer(std::move(cat));
    auto source = MakeOdbcCatalogSource();
    serveradmin::ConnectSettings s;
    s.server_name = peer.Peer().HostPort();
    s.login = "scripter";
    s.password = "pw";
    source->Connect(s);
    const int64_t before = peer.Server().RequestCount();
    const catalog::ServerIdentity id = source->Identity();
    EXPECT_EQ(id.offering, c.offering) << c.edition;
    EXPECT_EQ(id.feature_level, c.feature_level) << c.edition;
    EXPECT_EQ(id.facts.engine_edition, c.edition);
    source->Identity();
    EXPECT_EQ(peer.Server().RequestCount() - before, 1) << "asked once per connection";
  }
}

}  // namespace
}  // namespace vantorel::odbc
