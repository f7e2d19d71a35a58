// What passes between an estate run and the process that scripts one of its servers.
//
// The estate run starts the program again for each server with the one argument
// `--switches-from-stdin` and writes that server's switches (the command line's
// defaults, then the list line's) on its standard input, so a password of the list
// never shows on the process list. The server's process runs exactly its own
// unattended run and, after it, writes on its standard output where its log went and
// which files it wrote, which the estate run's summary reports.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vantorel {

inline constexpr const char* kSwitchesFromStdin = "--switches-from-stdin";

// The switches as the text on the child's standard input, and back.
std::string EncodeSwitches(const std::vector<std::string>& switches);
std::vector<std::string> DecodeSwitches(std::string_view text);

// What one server's run wrote.
struct MemberReport {
  std::string log_path;  // empty: no log file
  std::vector<std::string> files;
};

std::string EncodeMemberReport(const MemberReport& report);
MemberReport DecodeMemberReport(std::string_view text);

}  // namespace vantorel
