// The ODBC connection string for a server name as DBAs type it.
//
// Server names: `host`, `host\INSTANCE` (the driver asks the SQL Browser of the host for
// the instance's port), `host,port`, `tcp:host,port`, or the name of an ODBC data source
// of the machine. The driver is the one named by VANTOREL_ODBC_DRIVER, else Microsoft's
// "ODBC Driver 18 for SQL Server" or 17 when registered, else FreeTDS. Encryption is
// requested by default; VANTOREL_ODBC_ENCRYPT=require makes it required, =off turns it off;
// VANTOREL_ODBC_TRUST_CERT=1 (or -C) accepts a certificate that cannot be checked.
//
// Every value from the user or the settings is brace-quoted with "}" doubled, so a server
// name or a password holding ";" or "}" cannot add attributes; the program's own fixed
// values (port digits, keywords) are written bare. `Redacted` is the only form that may
// be shown.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantorel::odbc {

enum class Encryption { Request, Require, Off };

struct DriverChoice {
  std::string name;      // as registered with the driver manager
  bool freetds = false;  // FreeTDS's keywords; else Microsoft's
};

struct ConnectionRequest {
  std::string server;
  bool trusted = false;
  std::string login;
  std::string password;
  std::string application;
  // The database the connection opens on (empty: the login's default). Azure SQL Database
  // reads each database over a connection of its own, since USE cannot switch there.
  std::string database;
  // Accept the server's certificate without checking it (a self-signed certificate).
  // Microsoft's drivers: TrustServerCertificate=yes. FreeTDS checks a certificate only
  // when its freetds.conf names a "ca file", so there is nothing to add for it.
  bool trust_server_certificate = false;
};

// host, instance and port as read from a server name (no data source lookup).
struct ServerAddress {
  std::string host;
  std::string instance;
  std::optional<int> port;
};

// "{" + value + "}" with every "}" doubled.
std::string BraceQuote(std::string_view value);

ServerAddress ParseServerName(std::string_view name);

// `requested`: the value of VANTOREL_ODBC_DRIVER (empty: not set); `installed`: the
// drivers the driver manager knows.
DriverChoice ChooseDriver(std::string_view requested, const std::vector<std::string>& installed);

// The value of VANTOREL_ODBC_ENCRYPT (empty: not set).
Encryption EncryptionSetting(std::string_view value);

// The value of VANTOREL_ODBC_TRUST_CERT: "1", "yes", "true" or "on" trust the server's
// certificate; anything else (unset included) does not.
bool TrustCertificateSetting(std::string_view value);

// Whether a data source's driver is a SQL Server driver.
bool IsSqlServerDriver(std::string_view driver);

// `data_source_driver`: set when `request.server` names a data source (its driver).
std::string BuildConnectionString(const ConnectionRequest& request, const DriverChoice& driver, Encryption encryption,
                                  const std::optional<std::string>& data_source_driver);

// The connection string with the password's value replaced by "***".
std::string Redacted(std::string_view connection_string);

}  // namespace vantorel::odbc
