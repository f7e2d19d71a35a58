// Answers the live backend's catalog queries from rows held in memory.
//
// The catalog queries carry a tag comment (`/*vantorel:<tag>*/`, see
// serveradmin/model/catalog_queries.h); the responder answers each tag of a request with
// the result set of that tag in the request's scope: a batch beginning with
// `USE [name]` reads that database's rows (an unknown name fails with error 911, as on a
// server), any other batch the server's and msdb's. A tag with no rows held gets its
// declared columns and no rows, as an empty catalog view would. The connection's own
// questions (login name, sysadmin, database access) are answered from the settings
// here; batches given word for word (`queries`) get their stored answer.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "serveradmin/model/result_set.h"
#include "tds_reply.h"

namespace vantorel::tds {

struct ServedCatalog {
  int major_version = 16;
  catalog::TaggedResults server;
  catalog::TaggedResults msdb;  // dts_package_data: every stored version's bytes
  std::map<std::string, catalog::TaggedResults> databases;
  std::vector<std::pair<std::string, catalog::ResultSet>> queries;  // batch text -> answer
  bool sysadmin = true;
  std::map<std::string, bool> login_sysadmin;  // lower-case login -> its own answer
  // Databases the connected login may use when it is not a sysadmin (empty: all).
  std::vector<std::string> accessible;
};

class CatalogResponder {
 public:
  explicit CatalogResponder(ServedCatalog catalog) : catalog_(std::move(catalog)) {}
  Reply Answer(const Request& request);
  // The catalog may be changed between requests (a test adding a database mid-run).
  template <class F>
  void Update(F&& f) {
    std::lock_guard<std::mutex> lock(mu_);
    f(catalog_);
  }

 private:
  ServerMessage Missing(const std::string& what) const;
  std::mutex mu_;
  ServedCatalog catalog_;
};

// A catalog result set as the wire types of the test server.
ResultSet ToWire(const catalog::ResultSet& rows);

}  // namespace vantorel::tds
