// vantorel-tds-server: the TDS test server on the command line, for trying the live
// backend by hand. Serves until its standard input closes or it is interrupted.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <unistd.h>

#include "sql_browser.h"
#include "tds_server.h"

namespace {
volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

int Usage() {
  std::cerr << "usage: vantorel-tds-server [--address=127.0.0.1] [--port=N] [--login=NAME:PASSWORD]...\n"
               "                          [--latency-ms=N] [--instance=NAME]\n";
  return 2;
}
}  // namespace

int main(int argc, char** argv) {
  using namespace vantorel::tds;
  ServerOptions options;
  Faults faults;
  std::string instance;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&](const char* key) -> const char* {
      const std::string k = std::string("--") + key + "=";
      return a.rfind(k, 0) == 0 ? argv[i] + k.size() : nullptr;
    };
    if (const char* v = value("address")) {
      options.address = v;
    } else if (const char* v = value("port")) {
      options.port = static_cast<uint16_t>(std::atoi(v));
    } else if (const char* v = value("login")) {
      const std::string s = v;
      const auto colon = s.find(':');
      if (colon == std::string::npos) return Usage();
      options.logins[s.substr(0, colon)] = s.substr(colon + 1);
    } else if (const char* v = value("latency-ms")) {
      faults.latency = std::chrono::milliseconds(std::atoi(v));
    } else if (const char* v = value("instance")) {
      instance = v;
    } else {
      return Usage();
    }
  }
  Handler handler = [](const Request& req) {
    Reply r;
    // Session settings (SET ...) complete without rows, as on a server.
    if (req.sql.find_first_not_of(" \t\r\n") != std::string::npos &&
        (req.sql.compare(req.sql.find_first_not_of(" \t\r\n"), 4, "set ") == 0 ||
         req.sql.compare(req.sql.find_first_not_of(" \t\r\n"), 4, "SET ") == 0))
      return r;
    ResultSet rs;
    rs.columns = {{"text", ColumnType::NVarCharMax}};
    rs.rows = {{req.sql}};
    r.Add(rs);
    return r;
  };
  TdsServer server(options, handler);
  try {
    server.Start();
  } catch (const std::exception& e) {
    std::cerr << "vantorel-tds-server: " << e.what() << "\n";
    return 1;
  }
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
