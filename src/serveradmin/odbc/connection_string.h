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
//
// Microsoft Entra sign-in (serveradmin/sign_in.h) is Microsoft's drivers' alone: its
// `Authentication` keyword, or an access token set beside the string (access_token.h),
// with no UID, PWD, Trusted_Connection or Authentication. Asked of FreeTDS (the driver
// chosen, or the driver of the data source named) it is refused before anything is sent.
// A connection to a cloud service (a host of Azure SQL or Amazon RDS, or any Entra
// sign-in) is always encrypted: Encrypt=yes, FreeTDS's Encryption=require, and
// VANTOREL_ODBC_ENCRYPT=off is refused for it rather than followed.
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
  // Microsoft Entra: the driver's Authentication word (empty: none), or an access token
  // set beside the string as an attribute.
  std::string authentication;
  bool access_token = false;
  // When `server` names a data source: the server its Server value names (empty: not
  // known), so that a data source of a cloud service is encrypted as its name would be.
  std::string data_source_server;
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

// Whether a host name is one of a cloud service's (Azure SQL Database and Managed
// Instance: *.database.windows.net and the national clouds' names; Amazon RDS:
// *.rds.amazonaws.com), letters in any case, a final dot allowed.
bool IsCloudServiceHost(std::string_view host);

// Whether a data source's driver is a SQL Server driver.
bool IsSqlServerDriver(std::string_view driver);

// `data_source_driver`: set when `request.server` names a data source (its driver).
std::string BuildConnectionString(const ConnectionRequest& request, const DriverChoice& driver, Encryption encryption,
                                  const std::optional<std::string>& data_source_driver);

// The connection string with the password's value replaced by "***".
std::string Redacted(std::string_view connection_string);

}  // namespace vantorel::odbc
