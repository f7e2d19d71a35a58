#include "startup/estate_run.h"

#include <chrono>
#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

#include <fmt/format.h>

#include "base/child_process.h"
#include "base/clock.h"
#include "base/error.h"
#include "base/platform.h"
#include "startup/estate_member.h"
#include "startup/report_page.h"
#include "startup/server_list.h"

namespace vantorel {
namespace {

using Clock = std::chrono::steady_clock;

// One server of the estate and how its run went.
struct Member {
  ServerListEntry entry;
  std::string name;                   // the server's name as its switches give it
  std::string problem;                // the line cannot be run: why
  std::vector<std::string> switches;  // defaults and the line's own
  std::unique_ptr<ChildProcess> child;
  Clock::time_point started;
  double seconds = 0;
  int status = 0;
  MemberReport report;
  std::string told;  // what its process has written so far, for its progress
  std::optional<MemberProgressRecord> progress;
};

std::string SummaryLine(const Member& m) {
  return fmt::format("{}\tstatus {}\t{} files\t{:.2f} s\t{}", m.name, m.status, m.report.files.size(), m.seconds,
                     m.report.log_path.empty() ? "no log" : m.report.log_path);
}

// The lines for stderr: through the board when there is one.
class Diagnostics {
 public:
  Diagnostics(std::ostream& out, EstateBoard* board) : out_(out), board_(board) {}
  void Line(const std::string& line) {
    if (board_ != nullptr) {
      board_->Print(line);
    } else {
      out_ << line << "\n";
    }
  }

 private:
  std::ostream& out_;
  EstateBoard* board_;
};

// The command line without the estate run's own options: the defaults of every server.
std::vector<std::string> Defaults(const std::vector<std::string>& args) {
  std::vector<std::string> defaults;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--") {
      defaults.insert(defaults.end(), args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
      break;
    }
    if (IsEstateOption(args[i])) {
      if (OptionTakesNextArgument(args[i])) ++i;
      continue;
    }
    defaults.push_back(args[i]);
  }
  return defaults;
}

// Why a server's switches cannot make a run of its own; empty when they can.
std::string LineProblem(const StartupOptions& o) {
  if (!o.UsageError.empty()) return o.UsageError;
  if (!o.ServersFile.empty() || o.SwitchesFromStdin) return "a server of the list cannot name a server list";
  if (!o.CapturePath.empty() || o.ShowHelp || o.ShowVersion)
    return "a server of the list takes the switches of a run, not --capture, --help or --version";
  if (!IsUnattendedRun(o))
    return "a server of the list needs a server, an output directory and a database list or the background "
           "switch (on its line or on the command line)";
  return {};
}

std::string SourceName(const StartupOptions& o) {
  return o.ServersFile == "odbc" ? "the ODBC data sources" : o.ServersFile;
}

// Reads the list; an empty optional with `why` set when the file cannot be read.
std::optional<std::vector<ServerListEntry>> ReadList(const StartupOptions& o, std::string& why) {
  if (o.ServersFile == "odbc") return RegisteredServerList();
  std::ifstream in(ToPath(o.ServersFile), std::ios::binary);
  if (!in) {
    std::error_code ec;
    why = std::filesystem::exists(ToPath(o.ServersFile), ec) ? "it cannot be opened" : "there is no such file";
    return std::nullopt;
  }
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) {
    why = "it cannot be read";
    return std::nullopt;
  }
  return ParseServerList(text.str());
}

void RelayErrors(const Member& m, Diagnostics& diagnostics) {
  std::istringstream lines(m.child->Errors());
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) diagnostics.Line(m.name + ": " + line);
  }
}

// Two servers whose runs wrote the same file (the same database name on two servers
// with one output directory, or a server listed twice): the later one replaced what
// the earlier wrote, or both wrote into it at once.
void CheckSharedFiles(std::vector<Member>& members, std::ostream& diagnostics) {
  std::map<std::string, size_t> writer;
  for (size_t i = 0; i < members.size(); ++i) {
    std::vector<std::string> paths = members[i].report.files;
    if (!members[i].report.log_path.empty()) paths.push_back(members[i].report.log_path);
    for (const std::string& path : paths) {
      auto [it, fresh] = writer.emplace(path, i);
      if (fresh || it->second == i) continue;
      Member& first = members[it->second];
      diagnostics << "vantorel: " << first.name << " (line " << first.entry.line << ") and " << members[i].name
                  << " (line " << members[i].entry.line << ") both wrote " << path
                  << "; give each server its own output directory\n";
      first.status = WorseStatus(first.status, 2);
      members[i].status = WorseStatus(members[i].status, 2);
    }
  }
}

// The report page of the estate: each server's figures as its run counted them, with the
// status the estate gives it; a server whose run gave none (a line that could not be run,
// a process that could not start or ended without its report) by its summary alone.
void WriteEstatePage(const std::string& path, const std::vector<Member>& members, std::ostream& diagnostics) {
  EstateTally estate;
  for (const Member& m : members) {
    ServerTally s;
    if (m.report.tally) {
      s = *m.report.tally;
    } else {
      s.name = m.name;
      s.status = !m.problem.empty() ? "not run: " + m.problem : m.status == 1 ? "failed" : "ended";
      s.log_path = m.report.log_path;
    }
    s.exit_status = m.status;
    s.duration =
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(m.seconds));
    estate.servers.push_back(std::move(s));
  }
  const std::string problem = WriteReportPage(path, ReportPageHtml(estate, FormatLogTimestamp(LocalNow())));
  if (!problem.empty()) diagnostics << "vantorel: warning: the report page was not written: " << problem << "\n";
}

}  // namespace

int WorseStatus(int a, int b) {
  auto rank = [](int s) { return s == 0 ? 0 : s == 2 ? 1 : 2; };
  return rank(a) >= rank(b) ? a : b;
}

int RunEstate(const std::vector<std::string>& args, const StartupOptions& options, const std::string& program,
              std::ostream& out, std::ostream& diagnostics, EstateBoard* board) {
  std::string why;
  const std::optional<std::vector<ServerListEntry>> list = ReadList(options, why);
  if (!list) {
    diagnostics << "vantorel: the server list " << options.ServersFile << " cannot be read: " << why << "\n";
    return 1;
  }
  const std::vector<ServerListEntry> entries = ShardOf(*list, options.ShardIndex, options.ShardCount);
  if (entries.empty()) {
    diagnostics << "vantorel: " << SourceName(options) << " names no server"
                << (options.ShardCount > 1 ? fmt::format(" for shard {}/{}", options.ShardIndex, options.ShardCount)
                                           : "")
                << "\n";
    return 2;
  }

  const std::vector<std::string> defaults = Defaults(args);
  std::vector<Member> members;
  for (const ServerListEntry& entry : entries) {
    Member m;
    m.entry = entry;
    m.switches = defaults;
    m.switches.insert(m.switches.end(), entry.switches.begin(), entry.switches.end());
    const StartupOptions o = ParseArguments(m.switches);
    // A server shown on the board tells where it is; one on the report page, its figures.
    if (board != nullptr) m.switches.emplace_back(kEstateProgress);
    if (!options.ReportPath.empty()) m.switches.emplace_back(kEstateTally);
    m.name = o.ServerName.empty() ? fmt::format("line {}", entry.line) : o.ServerName;
    m.problem = LineProblem(o);
    members.push_back(std::move(m));
  }

  // A process per server; at most `Parallel` at once. Each ends by itself: a stalled
  // server holds its own place until its connection's timeouts end it, and the others
  // go on in the remaining places.
  std::deque<size_t> waiting;
  for (size_t i = 0; i < members.size(); ++i) {
    Member& m = members[i];
    if (m.problem.empty()) {
      waiting.push_back(i);
      continue;
    }
    diagnostics << "vantorel: " << SourceName(options) << " line " << m.entry.line << ": " << m.problem << "\n";
    m.status = 2;
  }
  Diagnostics say(diagnostics, board);
  std::vector<size_t> running;
  Clock::time_point shown{};
  while (!waiting.empty() || !running.empty()) {
    while (!waiting.empty() && running.size() < static_cast<size_t>(options.Parallel)) {
      Member& m = members[waiting.front()];
      m.started = Clock::now();
      try {
        m.child = std::make_unique<ChildProcess>(program, std::vector<std::string>{kSwitchesFromStdin},
                                                 EncodeSwitches(m.switches));
        running.push_back(waiting.front());
      } catch (const VError& e) {
        say.Line("vantorel: " + m.name + ": " + e.Detail());
        m.status = 1;
      }
      waiting.pop_front();
    }
    std::vector<size_t> ended;
    for (size_t k = 0; k < running.size();) {
      Member& m = members[running[k]];
      if (const std::optional<int> status = m.child->Poll()) {
        m.seconds = std::chrono::duration<double>(Clock::now() - m.started).count();
        m.status = *status;
        m.report = DecodeMemberReport(m.child->Output());
        ended.push_back(running[k]);
        running.erase(running.begin() + static_cast<std::ptrdiff_t>(k));
      } else {
        ++k;
      }
    }
    // The running servers' lines, at most ten times a second and whenever one ended; then
    // the lines of those that ended above them.
    if (board != nullptr && (!ended.empty() || Clock::now() - shown >= std::chrono::milliseconds(100))) {
      shown = Clock::now();
      std::vector<std::string> lines;
      for (size_t i : running) {
        Member& m = members[i];
        m.told += m.child->NewOutput();
        if (auto p = LastProgressRecord(m.told)) m.progress = std::move(p);
        lines.push_back(RunningLine(m.name, m.progress ? &*m.progress : nullptr));
      }
      board->Show(std::move(lines));
    }
    for (size_t i : ended) {
      Member& m = members[i];
      RelayErrors(m, say);
      if (board != nullptr) board->Print(SummaryLine(m));
      m.child.reset();
    }
    if (ended.empty() && !running.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (board != nullptr) board->Clear();
  CheckSharedFiles(members, diagnostics);

  if (!options.ReportPath.empty()) WriteEstatePage(options.ReportPath, members, diagnostics);

  int worst = 0;
  for (const Member& m : members) {
    out << SummaryLine(m) << "\n";
    worst = WorseStatus(worst, m.status);
  }
  out.flush();
  return worst;
}

}  // namespace vantorel
