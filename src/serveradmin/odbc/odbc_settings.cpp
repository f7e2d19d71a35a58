#include "serveradmin/odbc/odbc_settings.h"

#include <algorithm>
#include <cstdlib>

#include "base/platform.h"

namespace vantorel::odbc {
namespace {

// A whole number of at most nine digits, or nullopt.
std::optional<int> Digits(const std::string& text) {
  if (text.empty() || text.size() > 9 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  return std::atoi(text.c_str());
}

}  // namespace

OdbcSettings ReadOdbcSettings(const std::function<std::optional<std::string>(const char* name)>& read) {
  auto text = [&](const char* name) { return read(name).value_or(""); };
  OdbcSettings s;
  s.driver = text("VANTOREL_ODBC_DRIVER");
  s.encrypt = text("VANTOREL_ODBC_ENCRYPT");
  s.trust_cert = text("VANTOREL_ODBC_TRUST_CERT");
  // As it has always been read: any text, as a number, within its bounds.
  if (const std::string t = text("VANTOREL_ODBC_LOGIN_TIMEOUT"); !t.empty())
    s.login_timeout_s = std::clamp(std::atoi(t.c_str()), 1, 600);
  if (const auto n = Digits(text("VANTOREL_ODBC_LOCK_TIMEOUT"))) s.lock_timeout_s = std::clamp(*n, 1, 3600);
  if (const auto n = Digits(text("VANTOREL_ODBC_QUERY_TIMEOUT"))) s.query_timeout_s = std::min(*n, 86400);
  return s;
}

OdbcSettings OdbcSettingsFromEnvironment() { return ReadOdbcSettings(EnvironmentText); }

}  // namespace vantorel::odbc
