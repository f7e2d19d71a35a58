// vantorel-tds-server: the TDS test server on the command line, for trying the live
// backend by hand. Serves until its standard input closes or it is interrupted.
//
//   vantorel-tds-server --snapshot=examples/sample-server.json --port=14330
//   vantorel --server=127.0.0.1,14330 --user=sa ...
#include <unistd.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <set>
#include <string>

#include "catalog_responder.h"
#include "snapshot_catalog.h"
#include "sql_browser.h"
#include "tds_server.h"

namespace {
volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

int Usage() {
  std::cerr << "usage: vantorel-tds-server [--snapshot=FILE] [--address=127.0.0.1] [--port=N]\n"
               "                          [--login=NAME:PASSWORD]... [--latency-ms=N] [--instance=NAME] [--verbose]\n"
               "                          [--drop-on=TEXT] [--fail-on=TEXT --fail-native=N]\n"
               "                          [--offering=azure|mi|rds]\n"
               "  --snapshot  serve that snapshot's catalog and logins (else every batch is echoed)\n"
               "  --offering  serve the snapshot as Azure SQL Database, Managed Instance or Amazon RDS shows it\n"
               "  --instance  also answer SQL Browser requests for that instance on UDP 1434\n"
               "  --verbose   print every request (and its parameters) on standard error\n"
               "  --drop-on   a request holding TEXT gets half a reply and its connection closed\n"
               "  --fail-on   a request holding TEXT fails with native error N (default 50000)\n";
  return 2;
}

bool IsSetBatch(const std::string& sql) {
  const auto at = sql.find_first_not_of(" \t\r\n");
  return at != std::string::npos && (sql.compare(at, 4, "SET ") == 0 || sql.compare(at, 4, "set ") == 0);
}
}  // namespace

int main(int argc, char** argv) {
  using namespace vantorel::tds;
  ServerOptions options;
  Faults faults;
  std::string instance;
  std::string snapshot_path;
  std::string offering;
  bool verbose = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&](const char* key) -> const char* {
      const std::string k = std::string("--") + key + "=";
      return a.rfind(k, 0) == 0 ? argv[i] + k.size() : nullptr;
    };
    if (const char* address = value("address")) {
      options.address = address;
    } else if (const char* port = value("port")) {
      options.port = static_cast<uint16_t>(std::atoi(port));
    } else if (const char* login = value("login")) {
      const std::string s = login;
      const auto colon = s.find(':');
      if (colon == std::string::npos) return Usage();
      options.logins[s.substr(0, colon)] = s.substr(colon + 1);
    } else if (const char* latency = value("latency-ms")) {
      faults.latency = std::chrono::milliseconds(std::atoi(latency));
    } else if (const char* drop_on = value("drop-on")) {
      faults.drop_text = drop_on;
    } else if (const char* fail_on = value("fail-on")) {
      faults.fail_text = fail_on;
    } else if (const char* fail_native = value("fail-native")) {
      faults.fail_native = std::atoi(fail_native);
    } else if (const char* name = value("instance")) {
      instance = name;
    } else if (const char* which = value("offering")) {
      offering = which;
      if (offering != "azure" && offering != "mi" && offering != "rds") return Usage();
    } else if (const char* path = value("snapshot")) {
      snapshot_path = path;
    } else if (a == "--verbose") {
      verbose = true;
    } else {
      return Usage();
    }
  }
  Handler handler = [](const Request& req) {
    Reply r;
    if (IsSetBatch(req.sql)) return r;  // session settings complete without rows
    ResultSet rs;
    rs.columns = {{"text", ColumnType::NVarCharMax}};
    rs.rows = {{req.sql}};
    r.Add(rs);
    return r;
  };
  if (!snapshot_path.empty()) {
    try {
      const vantorel::serveradmin::Snapshot snap = vantorel::serveradmin::ReadSnapshotFile(snapshot_path);
      ServedCatalog served = offering == "azure" ? AzureSqlDatabaseCatalog(snap)
                             : offering == "mi"  ? ManagedInstanceCatalog(snap)
                             : offering == "rds" ? AmazonRdsCatalog(snap)
                                                 : CatalogFromSnapshot(snap);
      if (offering == "azure") {
        std::set<std::string> names;
        for (const auto& [name, rows] : served.databases) names.insert(name);
        options.database_exists = [names](const std::string& db) { return names.count(db) > 0; };
      }
      auto responder = std::make_shared<CatalogResponder>(std::move(served));
      handler = [responder](const Request& req) { return responder->Answer(req); };
      if (options.logins.empty()) options.accept_login = SnapshotLoginCheck(snap);
    } catch (const std::exception& e) {
      std::cerr << "vantorel-tds-server: cannot read " << snapshot_path << ": " << e.what() << "\n";
      return 1;
    }
  }
  if (verbose) {
    handler = [inner = handler](const Request& req) {
      std::cerr << (req.kind == Request::Kind::Rpc ? "rpc " + req.procedure + ": " : std::string("batch: "))
                << req.sql.substr(0, 160) << (req.sql.size() > 160 ? "..." : "") << "\n";
      for (const auto& p : req.parameters) std::cerr << "  param: " << (p ? *p : "NULL") << "\n";
      return inner(req);
    };
  }
  TdsServer server(options, handler);
  try {
    server.Start();
  } catch (const std::exception& e) {
    std::cerr << "vantorel-tds-server: " << e.what() << "\n";
    return 1;
  }
  if (!faults.fail_text.empty() && faults.fail_native == 0) faults.fail_native = 50000;
  server.SetFaults(faults);
  std::unique_ptr<SqlBrowser> browser;
  if (!instance.empty()) {
    browser = std::make_unique<SqlBrowser>(options.address, 1434);
    browser->AddInstance(instance, server.Port());
    try {
      browser->Start();
    } catch (const std::exception& e) {
      std::cerr << "vantorel-tds-server: " << e.what() << "\n";
      return 1;
    }
  }
  std::cout << "listening on " << server.Address() << ":" << server.Port() << std::endl;
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  char c;
  while (!g_stop && ::read(0, &c, 1) > 0) {
  }
  server.Stop();
  return 0;
}
