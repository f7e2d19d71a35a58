// The vantorel executable: hands its arguments to Main.
#include <clocale>
#include <string>
#include <vector>

#include "base/platform.h"
#include "startup/main_entry.h"
#include "startup/raw_command_line.h"

#if defined(VANTOREL_HAVE_ODBC)
#include "serveradmin/odbc/odbc_backend.h"
#endif
#if defined(VANTOREL_HAVE_UI)
#include "ui/window_host.h"
#endif

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
#if defined(_WIN32)
  // The classic switches are read from the raw text after the program's name, quotation
  // marks and all; each "--" word in it is an argument of its own.
  std::vector<std::string> args =
      vantorel::SplitArgumentText(vantorel::ArgumentTextAfterProgramName(vantorel::RawCommandLine()));
  (void)argc;
  (void)argv;
#else
  std::vector<std::string> args(argv + 1, argv + argc);
#endif
#if defined(VANTOREL_HAVE_ODBC)
  // The live server, for every connection that no snapshot file stands in for.
  vantorel::odbc::RegisterOdbcBackend();
#endif
#if defined(VANTOREL_HAVE_UI)
  vantorel::SetWindowHost([argc, argv]() mutable { return vantorel::RunMainWindow(argc, argv); });
#endif
  return vantorel::Main(args);
}
