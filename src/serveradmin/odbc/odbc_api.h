// A thin RAII layer over the ODBC C API, as the live backend uses it.
//
// `OdbcEnvironment` owns the environment handle (ODBC 3), `OdbcConnection` one
// connection, and `OdbcConnection::Execute` runs a batch and reads every result set
// (SQLMoreResults), fetching text as wide characters (UTF-16, turned into UTF-8) and
// binary columns as bytes, in pieces through SQLGetData so that values of any length
// arrive whole; `ExecuteTyped` reads result sets of known column types into the
// catalog's typed result sets. Every failure becomes a `VError` (odbc_errors.h).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "serveradmin/model/result_set.h"

namespace vantorel::odbc {

// One result set: column names and rows; a NULL cell is absent. Binary columns hold
// their raw bytes in the string.
struct ResultTable {
  std::vector<std::string> columns;
  std::vector<bool> binary;  // per column: varbinary/binary/image
  std::vector<std::vector<std::optional<std::string>>> rows;
};

// A data source of the machine's ODBC configuration.
struct DataSource {
  std::string name;
  std::string driver;  // the driver's description as the data source names it
};

class OdbcEnvironment {
 public:
  OdbcEnvironment();
  ~OdbcEnvironment();
  OdbcEnvironment(const OdbcEnvironment&) = delete;
  OdbcEnvironment& operator=(const OdbcEnvironment&) = delete;
  void* Handle() const { return env_; }

  // The data sources of the user (user = true) or of the system.
  std::vector<DataSource> DataSources(bool user);
  // The descriptions of the installed drivers.
  std::vector<std::string> Drivers();

 private:
  void* env_ = nullptr;
};

class OdbcConnection {
 public:
  explicit OdbcConnection(std::shared_ptr<OdbcEnvironment> env);
  ~OdbcConnection();
  OdbcConnection(const OdbcConnection&) = delete;
  OdbcConnection& operator=(const OdbcConnection&) = delete;

  // Connects with a full connection string (never logged). `login_timeout_s` bounds the
  // wait for an unreachable server, `query_timeout_s` (0: no limit) each request after the
  // login: a request that runs out of it fails with the layer's timeout (20003), and the
  // connection is given up as a lost one would be (`Connected` turns false).
  // `access_token`, when given, is the ACCESSTOKEN of Microsoft's drivers
  // (access_token.h), set as their pre-connect attribute before the connection is made;
  // the caller keeps it alive through the call and wipes it afterwards.
  void Connect(const std::string& connection_string, int login_timeout_s, int query_timeout_s = 0,
               const std::string* access_token = nullptr);
  void Disconnect();
  bool Connected() const { return connected_; }
  // Whether the driver still thinks the connection is alive (no round trip).
  bool Alive();

  // Runs a batch (parameters, when given, are bound as wide text in order of the
  // placeholders "?") and reads all its result sets. Statements without a result set
  // (USE, SET) add no table.
  std::vector<ResultTable> Execute(const std::string& sql,
                                   const std::vector<std::optional<std::string>>& parameters = {});

  // Runs a batch whose result sets have the declared column types `shapes` (one per
  // result set, in order) and reads them straight into typed result sets, the fast way
  // for large catalogs: the fixed-size columns bound (integers as 64-bit integers, text
  // and datetimes as wide characters), the large objects after them read in pieces. A
  // result set of another column count, or more result sets than shapes, fails with the
  // model builder's number (321).
  std::vector<catalog::ResultSet> ExecuteTyped(const std::string& sql,
                                               const std::vector<const std::vector<catalog::ResultColumn>*>& shapes,
                                               const std::vector<std::optional<std::string>>& parameters = {});

  // Runs a batch whose first result set is read row by row as it arrives, each cell as
  // text: `columns` gets the column names once, `row` each row in turn (valid during the
  // call). Nothing of the result is kept, however many rows it has (reference data).
  using ColumnsSink = std::function<void(const std::vector<std::string>& names)>;
  using RowSink = std::function<void(const std::vector<std::optional<std::string>>& row)>;
  void ExecuteStreaming(const std::string& sql, const ColumnsSink& columns, const RowSink& row);

 private:
  template <class F>
  auto GivingUpOnTimeout(F&& run) -> decltype(run());
  std::vector<ResultTable> ExecuteOnce(const std::string& sql,
                                       const std::vector<std::optional<std::string>>& parameters);
  std::vector<catalog::ResultSet> ExecuteTypedOnce(const std::string& sql,
                                                   const std::vector<const std::vector<catalog::ResultColumn>*>& shapes,
                                                   const std::vector<std::optional<std::string>>& parameters);

  std::shared_ptr<OdbcEnvironment> env_;
  void* dbc_ = nullptr;
  bool connected_ = false;
  bool token_set_ = false;  // the handle was given an access token
  int query_timeout_s_ = 0;
};

}  // namespace vantorel::odbc
