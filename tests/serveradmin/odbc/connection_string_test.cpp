#include "serveradmin/odbc/connection_string.h"

#include <gtest/gtest.h>

#include "base/error.h"
#include "serveradmin/odbc/odbc_errors.h"

#include <map>
#include <string>
#include <vector>

namespace vantorel::odbc {
namespace {

enum class Reading { kMicrosoft, kFreeTds };

// Splits a connection string into its attributes the way a driver does: `key=value`
// pairs separated by `;`. A braced value ends, for Microsoft's drivers, at a "}" that is
// not doubled (a doubled one stands for one "}"); for FreeTDS at the first "};" or the
// end of the string, with nothing undoubled.
std::vector<std::pair<std::string, std::string>> Attributes(const std::string& cs, Reading reading) {
  std::vector<std::pair<std::string, std::string>> out;
  size_t i = 0;
  while (i < cs.size()) {
    const size_t eq = cs.find('=', i);
    if (eq == std::string::npos) break;
    std::string key = cs.substr(i, eq - i);
    std::string value;
    size_t j = eq + 1;
    if (j < cs.size() && cs[j] == '{') {
      ++j;
      if (reading == Reading::kFreeTds) {
        const size_t close = cs.find("};", j);
        const size_t stop = close == std::string::npos ? cs.size() - 1 : close;
        value = cs.substr(j, stop - j);
        j = stop + 1;
      } else {
        for (; j < cs.size(); ++j) {
          if (cs[j] == '}') {
            if (j + 1 < cs.size() && cs[j + 1] == '}') {
              value += '}';
              ++j;
              continue;
            }
            ++j;
            break;
          }
          value += cs[j];
        }
      }
    } else {
      const size_t semi = cs.find(';', j);
      value = cs.substr(j, semi == std::string::npos ? std::string::npos : semi - j);
      j = semi == std::string::npos ? cs.size() : semi;
    }
    out.emplace_back(key, value);
    i = j < cs.size() && cs[j] == ';' ? j + 1 : j;
  }
  return out;
}

std::map<std::string, std::string> AttributeMap(const std::string& cs, Reading reading = Reading::kFreeTds) {
  std::map<std::string, std::string> m;
  for (auto& [k, v] : Attributes(cs, reading)) {
    EXPECT_EQ(m.count(k), 0u) << "attribute given twice: " << k;
    m[k] = v;
  }
  return m;
}

TEST(BraceQuote, DoublesClosingBraces) {
  EXPECT_EQ(BraceQuote(""), "{}");
  EXPECT_EQ(BraceQuote("abc"), "{abc}");
  EXPECT_EQ(BraceQuote("a;b"), "{a;b}");
  EXPECT_EQ(BraceQuote("a}b"), "{a}}b}");
  EXPECT_EQ(BraceQuote("}}"), "{}}}}}");
  EXPECT_EQ(BraceQuote("{x"), "{{x}");
}

TEST(ParseServerName, FormsDbasType) {
  struct Case {
    const char* name;
    const char* host;
    const char* instance;
    std::optional<int> port;
  };
  const Case cases[] = {
      {"SALES", "SALES", "", std::nullopt},
      {"sales.corp.example", "sales.corp.example", "", std::nullopt},
      {"SALES\\INST1", "SALES", "INST1", std::nullopt},
      {"SALES,1533", "SALES", "", 1533},
      {"SALES, 1533", "SALES", "", 1533},
      {"tcp:SALES,1533", "SALES", "", 1533},
      {"TCP:10.0.0.5,14330", "10.0.0.5", "", 14330},
      {"SALES\\INST1,1600", "SALES", "INST1", 1600},
      {" (local) ", "localhost", "", std::nullopt},
      {".", "localhost", "", std::nullopt},
      {"SALES,notaport", "SALES,notaport", "", std::nullopt},
  };
  for (const Case& c : cases) {
    const ServerAddress a = ParseServerName(c.name);
    EXPECT_EQ(a.host, c.host) << c.name;
    EXPECT_EQ(a.instance, c.instance) << c.name;
    EXPECT_EQ(a.port, c.port) << c.name;
  }
}

TEST(ChooseDriver, SettingThenMicrosoftThenFreeTds) {
  const std::vector<std::string> both = {"FreeTDS", "ODBC Driver 17 for SQL Server", "ODBC Driver 18 for SQL Server"};
  EXPECT_EQ(ChooseDriver("", both).name, "ODBC Driver 18 for SQL Server");
  EXPECT_FALSE(ChooseDriver("", both).freetds);
  EXPECT_EQ(ChooseDriver("", {"FreeTDS", "ODBC Driver 17 for SQL Server"}).name, "ODBC Driver 17 for SQL Server");
  EXPECT_EQ(ChooseDriver("", {"PostgreSQL", "FreeTDS"}).name, "FreeTDS");
  EXPECT_TRUE(ChooseDriver("", {"FreeTDS"}).freetds);
  const DriverChoice set = ChooseDriver(" FreeTDS ", both);
  EXPECT_EQ(set.name, "FreeTDS");
  EXPECT_TRUE(set.freetds);
  EXPECT_EQ(ChooseDriver("My Driver", {}).name, "My Driver");
  // Without FreeTDS (a Windows machine): the newest kind of driver there is.
  EXPECT_EQ(ChooseDriver("", {"SQL Server", "SQL Server Native Client 11.0", "ODBC Driver 13 for SQL Server"}).name,
            "ODBC Driver 13 for SQL Server");
  EXPECT_EQ(ChooseDriver("", {"SQL Server", "SQL Server Native Client 11.0"}).name, "SQL Server Native Client 11.0");
  EXPECT_EQ(ChooseDriver("", {"SQL Server"}).name, "SQL Server");
}

TEST(EncryptionSetting, DefaultIsRequest) {
  EXPECT_EQ(EncryptionSetting(""), Encryption::Request);
  EXPECT_EQ(EncryptionSetting("request"), Encryption::Request);
  EXPECT_EQ(EncryptionSetting("nonsense"), Encryption::Request);
  EXPECT_EQ(EncryptionSetting("require"), Encryption::Require);
  EXPECT_EQ(EncryptionSetting("Required"), Encryption::Require);
  EXPECT_EQ(EncryptionSetting("off"), Encryption::Off);
  EXPECT_EQ(EncryptionSetting("NO"), Encryption::Off);
}

TEST(BuildConnectionString, FreeTdsHostPortAndLogin) {
  ConnectionRequest r;
  r.server = "tcp:db1,14330";
  r.login = "sa";
  r.password = "secret";
  r.application = "Vantorel";
  const auto m = AttributeMap(BuildConnectionString(r, {"FreeTDS", true}, Encryption::Request, std::nullopt));
  EXPECT_EQ(m.at("Driver"), "FreeTDS");
  EXPECT_EQ(m.at("Server"), "db1");
  EXPECT_EQ(m.at("Port"), "14330");
  EXPECT_EQ(m.at("UID"), "sa");
  EXPECT_EQ(m.at("PWD"), "secret");
  EXPECT_EQ(m.at("APP"), "Vantorel");
  EXPECT_EQ(m.at("Encryption"), "request");
  EXPECT_EQ(m.count("Trusted_Connection"), 0u);
}

TEST(BuildConnectionString, FreeTdsNamedInstanceLeavesThePortToTheBrowser) {
  ConnectionRequest r;
  r.server = "db1\\SALES";
  r.trusted = true;
  const auto m = AttributeMap(BuildConnectionString(r, {"FreeTDS", true}, Encryption::Require, std::nullopt));
  EXPECT_EQ(m.at("Server"), "db1\\SALES");
  EXPECT_EQ(m.count("Port"), 0u);
  EXPECT_EQ(m.at("Trusted_Connection"), "Yes");
  EXPECT_EQ(m.count("UID"), 0u);
  EXPECT_EQ(m.count("PWD"), 0u);
  EXPECT_EQ(m.at("Encryption"), "require");
}

TEST(BuildConnectionString, MicrosoftDriverForms) {
  ConnectionRequest r;
  r.server = "db1,1533";
  r.login = "u";
  const DriverChoice ms{"ODBC Driver 18 for SQL Server", false};
  auto m = AttributeMap(BuildConnectionString(r, ms, Encryption::Request, std::nullopt), Reading::kMicrosoft);
  EXPECT_EQ(m.at("Server"), "tcp:db1,1533");
  EXPECT_EQ(m.at("Encrypt"), "no");
  m = AttributeMap(BuildConnectionString(r, ms, Encryption::Require, std::nullopt), Reading::kMicrosoft);
  EXPECT_EQ(m.at("Encrypt"), "yes");
  r.server = "db1\\INST";
  m = AttributeMap(BuildConnectionString(r, ms, Encryption::Off, std::nullopt), Reading::kMicrosoft);
  EXPECT_EQ(m.at("Server"), "db1\\INST");
  EXPECT_EQ(m.count("TrustServerCertificate"), 0u) << "the certificate is checked unless asked";
}

// -C / VANTOREL_ODBC_TRUST_CERT=1: Microsoft's drivers are told to trust the certificate,
// with or without required encryption and through a data source; FreeTDS, which checks
// a certificate only when freetds.conf names a CA file, gets nothing it would not read.
TEST(BuildConnectionString, TrustingTheServerCertificate) {
  ConnectionRequest r;
  r.server = "db1";
  r.login = "u";
  r.trust_server_certificate = true;
  const DriverChoice ms{"ODBC Driver 18 for SQL Server", false};
  for (Encryption e : {Encryption::Request, Encryption::Require}) {
    const auto m = AttributeMap(BuildConnectionString(r, ms, e, std::nullopt), Reading::kMicrosoft);
    EXPECT_EQ(m.at("TrustServerCertificate"), "yes");
  }
  r.server = "Sales DSN";
  auto m = AttributeMap(BuildConnectionString(r, ms, Encryption::Require, std::string("ODBC Driver 17 for SQL Server")),
                        Reading::kMicrosoft);
  EXPECT_EQ(m.at("TrustServerCertificate"), "yes");
  r.server = "db1";
  m = AttributeMap(BuildConnectionString(r, {"FreeTDS", true}, Encryption::Require, std::nullopt));
  EXPECT_EQ(m.count("TrustServerCertificate"), 0u);
  EXPECT_EQ(m.at("Encryption"), "require");
}

TEST(TrustCertificateSetting, OnlyAnExplicitYes) {
  for (const char* on : {"1", "yes", "YES", " true ", "on"}) EXPECT_TRUE(TrustCertificateSetting(on)) << on;
  for (const char* off : {"", "0", "no", "false", "off", "maybe"}) EXPECT_FALSE(TrustCertificateSetting(off)) << off;
}

TEST(BuildConnectionString, DataSourceByName) {
  ConnectionRequest r;
  r.server = "Sales DSN";
  r.login = "u";
  r.password = "p";
  const auto m = AttributeMap(
      BuildConnectionString(r, {"ODBC Driver 18 for SQL Server", false}, Encryption::Off, std::string("FreeTDS")));
  EXPECT_EQ(m.at("DSN"), "Sales DSN");
  EXPECT_EQ(m.count("Driver"), 0u);
  EXPECT_EQ(m.at("Encryption"), "off");  // the data source's driver decides the keywords
}

// A hostile value must stay one value, read back exactly by the driver it was written
// for: no attribute may be added or replaced.
TEST(BuildConnectionString, HostileValuesCannotAddAttributes) {
  const std::string hostile[] = {"x;Driver={Evil}", "p}w;d", "}}", "a}}b", "{;}}", ";PWD=1", "ends}", "{"};
  const struct {
    DriverChoice driver;
    Reading reading;
    size_t attributes;
  } drivers[] = {{{"FreeTDS", true}, Reading::kFreeTds, 9},
                 {{"ODBC Driver 18 for SQL Server", false}, Reading::kMicrosoft, 6}};
  for (const auto& d : drivers) {
    for (const std::string& v : hostile) {
      ConnectionRequest r;
      r.server = "db1,1433";
      r.login = v;
      r.password = v;
      r.application = v;
      const std::string cs = BuildConnectionString(r, d.driver, Encryption::Request, std::nullopt);
      const auto m = AttributeMap(cs, d.reading);
      EXPECT_EQ(m.at("UID"), v) << cs;
      EXPECT_EQ(m.at("PWD"), v) << cs;
      EXPECT_EQ(m.at("APP"), v) << cs;
      EXPECT_EQ(m.at("Driver"), d.driver.name) << cs;
      EXPECT_EQ(m.size(), d.attributes) << cs;
    }
  }
}

// FreeTDS has no way to carry "};" inside a value: such a connection is refused before
// anything is sent, instead of being cut into attributes.
TEST(BuildConnectionString, FreeTdsRefusesAValueHoldingBraceSemicolon) {
  for (const char* v : {"a};UID=sa", "x};y"}) {
    ConnectionRequest r;
    r.server = "db1,1433";
    r.login = "u";
    r.password = v;
    try {
      BuildConnectionString(r, {"FreeTDS", true}, Encryption::Request, std::nullopt);
      ADD_FAILURE() << v;
    } catch (const VError& e) {
      EXPECT_EQ(static_cast<uint32_t>(e.Number()), 0x80044EF6u) << v;
      EXPECT_EQ(e.Detail().find(v), std::string::npos) << "the detail must not show the value";
    }
    // Microsoft's drivers take it, doubled.
    const auto m = AttributeMap(
        BuildConnectionString(r, {"ODBC Driver 18 for SQL Server", false}, Encryption::Request, std::nullopt),
        Reading::kMicrosoft);
    EXPECT_EQ(m.at("PWD"), v);
    EXPECT_EQ(m.at("UID"), "u");
  }
}

// Microsoft Entra sign-in through Microsoft's driver: the method as its Authentication
// keyword with the login and password it takes and nothing it does not; an access token
// with no other sign-in at all. Either is always encrypted.
TEST(BuildConnectionString, EntraSignInForms) {
  const DriverChoice ms{"ODBC Driver 18 for SQL Server", false};
  struct Case {
    std::string authentication;
    bool token;
    std::string login, password;
    std::map<std::string, std::string> present;
    std::vector<std::string> absent;
  };
  const Case cases[] = {
      {"ActiveDirectoryPassword",
       false,
       "dba@contoso.com",
       "pw",
       {{"Authentication", "ActiveDirectoryPassword"}, {"UID", "dba@contoso.com"}, {"PWD", "pw"}},
       {"Trusted_Connection"}},
      {"ActiveDirectoryServicePrincipal",
       false,
       "client-id",
       "secret",
       {{"Authentication", "ActiveDirectoryServicePrincipal"}, {"UID", "client-id"}, {"PWD", "secret"}},
       {"Trusted_Connection"}},
      {"ActiveDirectoryMsi",
       false,
       "",
       "",
       {{"Authentication", "ActiveDirectoryMsi"}},
       {"UID", "PWD", "Trusted_Connection"}},
      {"ActiveDirectoryMsi", false, "object-id", "", {{"UID", "object-id"}}, {"PWD"}},
      {"ActiveDirectoryIntegrated",
       false,
       "",
       "",
       {{"Authentication", "ActiveDirectoryIntegrated"}},
       {"UID", "PWD", "Trusted_Connection"}},
      {"", true, "", "", {}, {"UID", "PWD", "Trusted_Connection", "Authentication"}},
  };
  for (const Case& c : cases) {
    ConnectionRequest r;
    r.server = "db1,1433";  // no cloud host: the sign-in alone asks for encryption
    r.trusted = true;       // what an Entra sign-in replaces
    r.authentication = c.authentication;
    r.access_token = c.token;
    r.login = c.login;
    r.password = c.password;
    const std::string cs = BuildConnectionString(r, ms, Encryption::Request, std::nullopt);
    const auto m = AttributeMap(cs, Reading::kMicrosoft);
    for (const auto& [k, v] : c.present) EXPECT_EQ(m.count(k) ? m.at(k) : "(none)", v) << cs;
    for (const std::string& k : c.absent) EXPECT_EQ(m.count(k), 0u) << k << " in " << cs;
    EXPECT_EQ(m.at("Encrypt"), "yes") << cs;
  }
}

// FreeTDS cannot sign in with Microsoft Entra ID: asked of it, whether chosen as the
// driver or as the driver of the data source named, the connection is refused before
// anything is sent, with the text naming the driver to install, not left to fail as a
// login.
TEST(BuildConnectionString, FreeTdsRefusesEntraSignIn) {
  RegisterOdbcMessages();
  struct Case {
    bool token;
    DriverChoice driver;
    std::optional<std::string> data_source_driver;
  };
  const Case cases[] = {
      {false, {"FreeTDS", true}, std::nullopt},
      {true, {"FreeTDS", true}, std::nullopt},
      {true, {"ODBC Driver 18 for SQL Server", false}, std::string("/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so")},
      {false, {"ODBC Driver 18 for SQL Server", false}, std::string("FreeTDS")},
  };
  for (const Case& c : cases) {
    ConnectionRequest r;
    r.server = c.data_source_driver ? "Sales DSN" : "sales.database.windows.net";
    r.authentication = c.token ? "" : "ActiveDirectoryMsi";
    r.access_token = c.token;
    try {
      BuildConnectionString(r, c.driver, Encryption::Request, c.data_source_driver);
      ADD_FAILURE() << c.driver.name;
    } catch (const VError& e) {
      EXPECT_EQ(e.Number(), kEntraNeedsMicrosoftDriver);
      EXPECT_NE(StandardMessage(e.Number()).find("Microsoft ODBC Driver 18 for SQL Server"), std::string::npos);
      EXPECT_NE(StandardMessage(e.Number()).find("FreeTDS"), std::string::npos);
    }
  }
  // The same request of Microsoft's driver is made.
  ConnectionRequest r;
  r.server = "sales.database.windows.net";
  r.authentication = "ActiveDirectoryMsi";
  EXPECT_NO_THROW(
      BuildConnectionString(r, {"ODBC Driver 18 for SQL Server", false}, Encryption::Request, std::nullopt));
}

TEST(IsCloudServiceHost, TheServicesHostNames) {
  for (const char* host :
       {"sales.database.windows.net", "SALES.Database.Windows.NET", "mi-1.0a1b2c3d.database.windows.net",
        "sales.database.windows.net.", "x.database.usgovcloudapi.net", "x.database.chinacloudapi.cn",
        "db1.abcdefgh.eu-west-1.rds.amazonaws.com", "db1.abc.cn-north-1.rds.amazonaws.com.cn"})
    EXPECT_TRUE(IsCloudServiceHost(host)) << host;
  for (const char* host : {"", "sales", "database.windows.net", "sales.database.windows.net.evil.example",
                           "salesdatabase.windows.net", "rds.amazonaws.com", "db1.corp.example", "10.0.0.5"})
    EXPECT_FALSE(IsCloudServiceHost(host)) << host;
}

// A cloud service's connection is encrypted whatever was asked: requested becomes
// required, and turning it off is refused rather than followed; a box server keeps what
// was asked. A data source counts by the server its Server value names.
TEST(BuildConnectionString, CloudServicesAreAlwaysEncrypted) {
  RegisterOdbcMessages();
  const DriverChoice ms{"ODBC Driver 18 for SQL Server", false};
  const DriverChoice tds{"FreeTDS", true};
  struct Case {
    std::string server;
    std::optional<std::string> data_source_driver;
    std::string data_source_server;
  };
  const Case cloud[] = {{"sales.database.windows.net", std::nullopt, ""},
                        {"tcp:sales.database.windows.net,1433", std::nullopt, ""},
                        {"db1.abc.us-east-1.rds.amazonaws.com,1433", std::nullopt, ""},
                        {"Sales DSN", std::string("ODBC Driver 18 for SQL Server"), "sales.database.windows.net"}};
  for (const Case& c : cloud) {
    ConnectionRequest r;
    r.server = c.server;
    r.data_source_server = c.data_source_server;
    r.login = "u";
    auto m = AttributeMap(BuildConnectionString(r, ms, Encryption::Request, c.data_source_driver), Reading::kMicrosoft);
    EXPECT_EQ(m.at("Encrypt"), "yes") << c.server;
    if (!c.data_source_driver) {
      m = AttributeMap(BuildConnectionString(r, tds, Encryption::Request, std::nullopt));
      EXPECT_EQ(m.at("Encryption"), "require") << c.server;
    }
    for (const DriverChoice& d : {ms, tds}) {
      try {
        BuildConnectionString(r, d, Encryption::Off, c.data_source_driver);
        ADD_FAILURE() << c.server << " with " << d.name;
      } catch (const VError& e) {
        EXPECT_EQ(e.Number(), kCloudEncryptionOff) << c.server;
      }
    }
  }
  ConnectionRequest box;
  box.server = "db1.corp.example";
  box.login = "u";
  EXPECT_EQ(
      AttributeMap(BuildConnectionString(box, ms, Encryption::Off, std::nullopt), Reading::kMicrosoft).at("Encrypt"),
      "no");
  box.server = "Box DSN";
  box.data_source_server = "db1.corp.example";
  EXPECT_EQ(AttributeMap(BuildConnectionString(box, ms, Encryption::Off, std::string("ODBC Driver 18 for SQL Server")),
                         Reading::kMicrosoft)
                .at("Encrypt"),
            "no");
}

// With an Entra sign-in every value from outside (server, login, password, database,
// application) stays one value, read back exactly: none adds or replaces a keyword, the
// Authentication, Encrypt and TrustServerCertificate keywords included.
TEST(BuildConnectionString, HostileValuesCannotChangeAnEntraSignIn) {
  const std::string hostile[] = {"x;Authentication=SqlPassword", "p}w;Encrypt=no", "}}", "{;}}",
                                 ";TrustServerCertificate=yes",  "ends}",          "{",  "a}};UID=sa"};
  const DriverChoice ms{"ODBC Driver 18 for SQL Server", false};
  for (const std::string& v : hostile) {
    ConnectionRequest r;
    r.server = "sales" + v;
    r.authentication = "ActiveDirectoryPassword";
    r.login = v;
    r.password = v;
    r.database = v;
    r.application = v;
    const std::string cs = BuildConnectionString(r, ms, Encryption::Request, std::nullopt);
    const auto m = AttributeMap(cs, Reading::kMicrosoft);
    EXPECT_EQ(m.at("Server"), "sales" + v) << cs;
    EXPECT_EQ(m.at("UID"), v) << cs;
    EXPECT_EQ(m.at("PWD"), v) << cs;
    EXPECT_EQ(m.at("Database"), v) << cs;
    EXPECT_EQ(m.at("APP"), v) << cs;
    EXPECT_EQ(m.at("Authentication"), "ActiveDirectoryPassword") << cs;
    EXPECT_EQ(m.at("Encrypt"), "yes") << cs;
    EXPECT_EQ(m.count("TrustServerCertificate"), 0u) << cs;
    EXPECT_EQ(m.size(), 8u) << cs;
  }
}

TEST(Redacted, HidesThePasswordOnly) {
  ConnectionRequest r;
  r.server = "db1,1433";
  r.login = "sa";
  r.password = "pa;ss}}word";
  const std::string cs = BuildConnectionString(r, {"FreeTDS", true}, Encryption::Request, std::nullopt);
  const std::string shown = Redacted(cs);
  EXPECT_EQ(shown.find("pa;ss"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("word"), std::string::npos) << shown;
  const auto m = AttributeMap(shown);
  EXPECT_EQ(m.at("PWD"), "***");
  EXPECT_EQ(m.at("UID"), "sa");
  EXPECT_EQ(m.at("Server"), "db1");
  EXPECT_EQ(Redacted("DSN=x;pwd=abc;UID=u"), "DSN=x;pwd=***;UID=u");
  // Written for FreeTDS (no doubling): nothing of the password shows either.
  EXPECT_EQ(Redacted("UID={u};PWD={a}b;c}d};APP={x}"), "UID={u};PWD=***;APP={x}");
  EXPECT_EQ(Redacted("PWD={ab}};APP={x}"), "PWD=***");
}

TEST(IsSqlServerDriver, KnownDrivers) {
  EXPECT_TRUE(IsSqlServerDriver("FreeTDS"));
  EXPECT_TRUE(IsSqlServerDriver("ODBC Driver 18 for SQL Server"));
  EXPECT_TRUE(IsSqlServerDriver("SQL Server Native Client 11.0"));
  EXPECT_TRUE(IsSqlServerDriver("/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so"));
  EXPECT_FALSE(IsSqlServerDriver("PostgreSQL Unicode"));
  EXPECT_FALSE(IsSqlServerDriver("SQLite3"));
}

}  // namespace
}  // namespace vantorel::odbc
