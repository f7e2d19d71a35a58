// The live backend's settings from the environment, read in one place.
//
// Every VANTOREL_ODBC_* variable is read here and nowhere else; the connection string
// (connection_string.h) and the backend take the values from `OdbcSettings`. A value that
// is not a number where one is wanted keeps the default.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace vantorel::odbc {

struct OdbcSettings {
  std::string driver;      // VANTOREL_ODBC_DRIVER: a driver's registered name, or empty
  std::string encrypt;     // VANTOREL_ODBC_ENCRYPT: require, off, or empty
  std::string trust_cert;  // VANTOREL_ODBC_TRUST_CERT: 1 to accept the certificate unchecked
  // VANTOREL_ODBC_LOGIN_TIMEOUT: seconds from 1 to 600, bounding the wait for an
  // unreachable server.
  int login_timeout_s = 15;
  // VANTOREL_ODBC_LOCK_TIMEOUT: seconds from 1 to 3600 a catalog read waits behind
  // another session's lock before the server fails it with 1222.
  int lock_timeout_s = 30;
  // VANTOREL_ODBC_QUERY_TIMEOUT: seconds from 0 (no limit) to 86400 that one request may
  // take before the driver gives it up, so that a server gone silent after the login
  // cannot hold an unattended run for ever. Generous, for the largest catalogs.
  int query_timeout_s = 600;
};

// The settings as `read` gives the variables (nullopt: not set).
OdbcSettings ReadOdbcSettings(const std::function<std::optional<std::string>(const char* name)>& read);
// The settings from the process's environment.
OdbcSettings OdbcSettingsFromEnvironment();

}  // namespace vantorel::odbc
