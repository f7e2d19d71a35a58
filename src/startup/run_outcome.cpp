#include "startup/run_outcome.h"

#include <vector>

#include "base/error.h"

namespace vantorel {
namespace {

// The log's error line and, in parentheses, the detail that came with the failure.
std::string Describe(const RunFailure& f) {
  std::string text = ErrorLine(f.number);
  if (!f.detail.empty()) text += " (" + f.detail + ")";
  return text;
}

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

std::string WhereTheLogIs(const UnattendedOutcome& o) {
  if (o.log_path.empty()) return "no log file was written: the server's name could not be read to name it";
  if (!o.log_problem.empty()) return "no log file was written: " + o.log_problem;
  return "log file: " + o.log_path;
}

std::string LoginPhrase(const StartupOptions& options) {
  const SignIn& s = options.EntraSignIn;
  if (s.token.kind != TokenSource::Kind::kNone) return "with an access token";
  if (s.method != EntraMethod::kNone)
    return "with Microsoft Entra sign-in " + std::string(EntraMethodWord(s.method)) +
           (options.Login.empty() ? std::string() : " as " + options.Login);
  return options.Login.empty() ? "with a trusted (Windows) connection" : "as login " + options.Login;
}

std::string JoinWithAnd(const std::vector<std::string>& items) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += i + 1 == items.size() ? " and " : ", ";
    out += items[i];
  }
  return out;
}

// The requests of the run that matched nothing, one line each.
std::vector<std::string> RunWarnings(const RunReport& r, const StartupOptions& options) {
  std::vector<std::string> lines;
  for (const UnmatchedEntry& u : r.unmatched_entries) {
    if (u.when_trimmed) {
      lines.push_back("the database list entry " + Quoted(u.entry) + " has blanks around it and matched nothing; " +
                      Quoted(*u.when_trimmed) + " would have (entries are not trimmed)");
    } else {
      lines.push_back("no database of " + options.ServerName + " is named " + Quoted(u.entry));
    }
  }
  if (!r.refused_sections.empty()) {
    const std::string who = options.EntraSignIn.Entra() ? "the Microsoft Entra identity"
                            : options.Login.empty()     ? "the trusted (Windows) login"
                                                        : "the login " + options.Login;
    lines.push_back(who + " is not a sysadmin on " + options.ServerName + ", so the " +
                    JoinWithAnd(r.refused_sections) + " asked for were not scripted");
  }
  for (const std::string& line : r.unread) lines.push_back(line);
  for (const std::string& pattern : r.unmatched_patterns) {
    lines.push_back(pattern + " matched no object of the databases scripted");
  }
  return lines;
}

}  // namespace

int TellOutcome(const UnattendedOutcome& o, const StartupOptions& options, std::ostream& out) {
  const std::string& server = options.ServerName;
  switch (o.end) {
    case UnattendedOutcome::End::kDirectoryUnusable: {
      std::string line =
          "vantorel: the output directory " + Quoted(options.OutputDir) + " cannot be used: " + o.directory_problem;
      if (!options.OutputDir.empty() && options.OutputDir.front() == '~')
        line += " (the shell does not expand \"~\" after \"=\"; give the full path)";
      out << line << "; nothing was connected or removed, and no log file was written\n";
      return 1;
    }
    case UnattendedOutcome::End::kNotConnected:
      out << "vantorel: could not connect to " << server << " " << LoginPhrase(options) << ": "
          << (o.failure ? Describe(*o.failure) : std::string("unknown failure")) << "; " << WhereTheLogIs(o) << "\n";
      return 1;
    case UnattendedOutcome::End::kFailedAfterConnect:
      out << "vantorel: the run on " << server
          << " failed: " << (o.failure ? Describe(*o.failure) : std::string("unknown failure")) << "; "
          << WhereTheLogIs(o) << "\n";
      return 1;
    case UnattendedOutcome::End::kRun:
      break;
  }
  const std::vector<std::string> warnings = RunWarnings(o.report, options);
  for (const std::string& w : warnings) out << "vantorel: warning: " << w << "\n";
  const size_t all_warnings = warnings.size() + options.Warnings.size();
  switch (o.result) {
    case RunResult::kEnded:
    case RunResult::kProgramEnded:  // not in unattended mode; told like an ended run all the same
      out << "vantorel: the run on " << server << " was aborted in section " << o.report.checkpoint << ": "
          << (o.report.last_failure ? Describe(*o.report.last_failure) : std::string("unknown failure")) << "; "
          << WhereTheLogIs(o) << "\n";
      return 1;
    case RunResult::kReadyWithErrors:
      out << "vantorel: the run on " << server << " finished with " << o.report.errors_logged
          << (o.report.errors_logged == 1 ? " error" : " errors") << " (what was skipped is in the log)";
      if (o.report.first_failure) out << "; the first: " << Describe(*o.report.first_failure);
      out << "; " << WhereTheLogIs(o) << "\n";
      return 2;
    case RunResult::kReady:
      break;
  }
  // What the login could not read was not scripted: the run has not done all it was asked.
  if (!o.report.unread.empty()) {
    const size_t n = o.report.unread.size();
    out << "vantorel: the run on " << server << " finished, but " << n << (n == 1 ? " part" : " parts")
        << " of the server could not be read by the login and " << (n == 1 ? "is" : "are")
        << " not scripted (see the warnings above); " << WhereTheLogIs(o) << "\n";
    return 2;
  }
  if (all_warnings > 0) {
    out << "vantorel: the run on " << server << " finished, but " << all_warnings
        << (all_warnings == 1 ? " request" : " requests") << " matched nothing (see the warnings above); "
        << WhereTheLogIs(o) << "\n";
    return 2;
  }
  // A run that ended with "Ready." but could not write its log has left no record.
  if (!o.log_problem.empty() || o.log_path.empty()) {
    out << "vantorel: the run on " << server << " finished, but " << WhereTheLogIs(o) << "\n";
    return 2;
  }
  // The list of changes was asked for: a run without it has not done what it was told.
  if (!o.changes_problem.empty()) {
    out << "vantorel: the run on " << server << " finished, but the list of changes " << Quoted(o.changes_path)
        << " was not written: " << o.changes_problem << "; " << WhereTheLogIs(o) << "\n";
    return 2;
  }
  return 0;
}

}  // namespace vantorel
