#include "serveradmin/odbc/connection_string.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "base/error.h"
#include "serveradmin/odbc/odbc_errors.h"

namespace vantorel::odbc {
namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

bool Contains(std::string_view hay, std::string_view needle) {
  return Lower(hay).find(Lower(needle)) != std::string::npos;
}

std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return std::string(s.substr(b, e - b));
}

// A value from the user or the settings, in braces. Microsoft's drivers read a doubled
// "}" as one; FreeTDS ends a braced value at the first "};" and reads "}}" as two
// characters, so for FreeTDS the braces go round the value unchanged and a value holding
// "};" cannot be written at all (it would end the value early and let the rest be read
// as attributes): that connection is refused before anything is sent.
void Add(std::string& out, std::string_view key, std::string_view value, bool freetds) {
  if (!out.empty()) out += ';';
  out += key;
  out += '=';
  if (!freetds) {
    out += BraceQuote(value);
    return;
  }
  if (value.find("};") != std::string_view::npos) {
    RegisterOdbcMessages();
    throw VError(err::FromServerNative(kNotExpressibleNative),
                 std::string("the value of ") + std::string(key) + " holds \"};\", which FreeTDS cannot take");
  }
  out += '{';
  out += value;
  out += '}';
}

// A value the program chooses from a fixed set (digits, keywords): written bare, since
// FreeTDS hands the values of its own keywords (Encryption, ClientCharset, ...) on
// without taking the braces off. Never used for a value from the user or the settings.
void AddConstant(std::string& out, std::string_view key, std::string_view value) {
  if (!out.empty()) out += ';';
  out += key;
  out += '=';
  out += value;
}

}  // namespace

std::string BraceQuote(std::string_view value) {
  std::string out = "{";
  for (char c : value) {
    out += c;
    if (c == '}') out += '}';
  }
  out += '}';
  return out;
}

ServerAddress ParseServerName(std::string_view name) {
  std::string s = Trim(name);
  if (Lower(s).rfind("tcp:", 0) == 0) s = s.substr(4);
  ServerAddress a;
  if (auto comma = s.rfind(','); comma != std::string::npos) {
    const std::string port = Trim(s.substr(comma + 1));
    if (!port.empty() && port.size() <= 5 &&
        std::all_of(port.begin(), port.end(), [](unsigned char c) { return std::isdigit(c); })) {
      a.port = std::stoi(port);
      s = Trim(s.substr(0, comma));
    }
  }
  if (auto slash = s.find('\\'); slash != std::string::npos) {
    a.instance = s.substr(slash + 1);
    s = s.substr(0, slash);
  }
  const std::string low = Lower(s);
  if (low == "(local)" || low == "." || low == "(localdb)") s = "localhost";
  a.host = s;
  return a;
}

DriverChoice ChooseDriver(std::string_view requested, const std::vector<std::string>& installed) {
  auto choice = [](std::string name) {
    DriverChoice d;
    d.freetds = Contains(name, "freetds") || Lower(name) == "tds";
    d.name = std::move(name);
    return d;
  };
  if (!Trim(requested).empty()) return choice(Trim(requested));
  for (const char* preferred : {"ODBC Driver 18 for SQL Server", "ODBC Driver 17 for SQL Server"})
    for (const auto& d : installed)
      if (Lower(d) == Lower(preferred)) return choice(d);
  for (const auto& d : installed)
    if (Contains(d, "freetds")) return choice(d);
  // Other SQL Server drivers, the newest kind first: Microsoft's other "ODBC Driver N"
  // (highest N), then Native Client, then the legacy "SQL Server" driver (TDS 7.1 only).
  const std::string* best = nullptr;
  int best_rank = -1;
  for (const auto& d : installed) {
    if (!IsSqlServerDriver(d)) continue;
    int rank = 0;
    const std::string low = Lower(d);
    if (low.rfind("odbc driver ", 0) == 0)
      rank = 1000 + std::atoi(low.c_str() + 12);
    else if (Contains(low, "native client"))
      rank = 500;
    else if (low != "sql server")
      rank = 100;
    if (rank > best_rank) {
      best_rank = rank;
      best = &d;
    }
  }
  if (best) return choice(*best);
#if defined(_WIN32)
  return choice("SQL Server");
#else
  return choice("FreeTDS");
#endif
}

Encryption EncryptionSetting(std::string_view value) {
  const std::string v = Lower(Trim(value));
  if (v == "require" || v == "required" || v == "yes" || v == "mandatory" || v == "strict") return Encryption::Require;
  if (v == "off" || v == "no" || v == "none") return Encryption::Off;
  return Encryption::Request;
}

bool TrustCertificateSetting(std::string_view value) {
  const std::string v = Lower(Trim(value));
  return v == "1" || v == "yes" || v == "true" || v == "on";
}

bool IsCloudServiceHost(std::string_view host) {
  std::string h = Lower(Trim(host));
  if (!h.empty() && h.back() == '.') h.pop_back();
  for (const char* suffix : {".database.windows.net", ".database.usgovcloudapi.net", ".database.chinacloudapi.cn",
                             ".rds.amazonaws.com", ".rds.amazonaws.com.cn"}) {
    const std::string_view sfx(suffix);
    if (h.size() > sfx.size() && h.compare(h.size() - sfx.size(), sfx.size(), sfx) == 0) return true;
  }
  return false;
}

bool IsSqlServerDriver(std::string_view driver) {
  return Contains(driver, "sql server") || Contains(driver, "freetds") || Contains(driver, "libtdsodbc") ||
         Contains(driver, "msodbcsql") || Contains(driver, "sqlncli") || Contains(driver, "sqlsrv32");
}

std::string BuildConnectionString(const ConnectionRequest& request, const DriverChoice& driver, Encryption encryption,
                                  const std::optional<std::string>& data_source_driver) {
  RegisterOdbcMessages();
  std::string out;
  bool freetds = driver.freetds;
  if (data_source_driver)
    freetds = Contains(*data_source_driver, "freetds") || Contains(*data_source_driver, "libtdsodbc");
  const bool entra = !request.authentication.empty() || request.access_token;
  if (entra && freetds)
    throw VError(kEntraNeedsMicrosoftDriver, "Microsoft Entra sign-in asked of the FreeTDS driver " +
                                                 (data_source_driver ? *data_source_driver : driver.name));
  const ServerAddress address = ParseServerName(data_source_driver ? request.data_source_server : request.server);
  const bool cloud = entra || IsCloudServiceHost(address.host);
  if (cloud && encryption == Encryption::Off)
    throw VError(kCloudEncryptionOff, "VANTOREL_ODBC_ENCRYPT=off for " + address.host);
  if (cloud) encryption = Encryption::Require;
  if (data_source_driver) {
    Add(out, "DSN", request.server, freetds);
  } else {
    Add(out, "Driver", driver.name, freetds);
    const ServerAddress& a = address;
    if (freetds) {
      Add(out, "Server", a.instance.empty() ? a.host : a.host + "\\" + a.instance, freetds);
      if (a.port)
        AddConstant(out, "Port", std::to_string(*a.port));
      else if (a.instance.empty())
        AddConstant(out, "Port", "1433");
      AddConstant(out, "TDS_Version", "7.4");
    } else {
      std::string server = a.instance.empty() ? a.host : a.host + "\\" + a.instance;
      if (a.port) server = "tcp:" + server + "," + std::to_string(*a.port);
      Add(out, "Server", server, freetds);
    }
  }
  if (request.access_token) {
    // The token is the whole sign-in: the driver refuses it beside any other.
  } else if (!request.authentication.empty()) {
    Add(out, "Authentication", request.authentication, freetds);
    // A method that takes no login or password gets none, not an empty one.
    if (!request.login.empty()) Add(out, "UID", request.login, freetds);
    if (!request.password.empty()) Add(out, "PWD", request.password, freetds);
  } else if (request.trusted) {
    AddConstant(out, "Trusted_Connection", "Yes");
  } else {
    Add(out, "UID", request.login, freetds);
    Add(out, "PWD", request.password, freetds);
  }
  if (!request.application.empty()) Add(out, "APP", request.application, freetds);
  if (!request.database.empty()) Add(out, "Database", request.database, freetds);
  if (freetds) {
    AddConstant(out, "ClientCharset", "UTF-8");
    AddConstant(out, "Encryption",
                encryption == Encryption::Require ? "require"
                : encryption == Encryption::Off   ? "off"
                                                  : "request");
  } else {
    // Microsoft's drivers: "no" still encrypts when the server insists.
    AddConstant(out, "Encrypt", encryption == Encryption::Require ? "yes" : "no");
    if (request.trust_server_certificate) AddConstant(out, "TrustServerCertificate", "yes");
  }
  return out;
}

std::string Redacted(std::string_view cs) {
  // Walks key=value pairs and masks the password's value. A braced value is taken to end
  // at an odd run of "}" followed by ";" or the end: the reading of Microsoft's drivers,
  // which for a string written for FreeTDS can only take in more, never less.
  std::string out;
  size_t i = 0;
  while (i < cs.size()) {
    const size_t eq = cs.find('=', i);
    if (eq == std::string_view::npos) {
      out += cs.substr(i);
      break;
    }
    const std::string key(cs.substr(i, eq - i));
    size_t end = cs.size();
    if (eq + 1 < cs.size() && cs[eq + 1] == '{') {
      for (size_t j = eq + 2; j < cs.size(); ++j) {
        if (cs[j] != '}') continue;
        size_t run = j;
        while (run < cs.size() && cs[run] == '}') ++run;
        if ((run - j) % 2 == 1 && (run == cs.size() || cs[run] == ';')) {
          end = run;
          break;
        }
        j = run - 1;
      }
    } else {
      const size_t semi = cs.find(';', eq + 1);
      if (semi != std::string_view::npos) end = semi;
    }
    out += key;
    out += '=';
    const std::string k = Lower(Trim(key));
    if (k == "pwd" || k == "password")
      out += "***";
    else
      out += cs.substr(eq + 1, end - eq - 1);
    if (end < cs.size()) out += ';';
    i = end + 1;
  }
  return out;
}

}  // namespace vantorel::odbc
