// What a script run found beyond its log lines, for the caller to tell the user.
//
// The log keeps its fixed lines; the report carries what they leave out: the detail of
// a failure as the driver or the file system gave it (a path, the server's own
// message), and requests that matched nothing (a database name that no database of the
// server bears, server-level objects asked for by a login that is not a sysadmin). An
// unattended run prints it on stderr for the scheduler's mail.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vantorel {

// One failure of the run: the number of its error line and the detail that came with it.
struct RunFailure {
  int32_t number = 0;
  std::string detail;  // may be empty
};

// A database list entry that selected no database of the server.
struct UnmatchedEntry {
  std::string entry;                        // as given, blanks included
  std::optional<std::string> when_trimmed;  // the database it names once its blanks are removed
};

struct RunReport {
  int errors_logged = 0;  // error lines written by the run
  std::optional<RunFailure> first_failure;
  std::optional<RunFailure> last_failure;
  std::string checkpoint;  // the section running when the run ended
  // Only when every database of the server was visited; empty for a keyword.
  std::vector<UnmatchedEntry> unmatched_entries;
  // Server-level sections whose flag was on but the login is not a sysadmin, as "jobs",
  // "logins", ... in the run's order.
  std::vector<std::string> refused_sections;
  // What of the server the login could not read (a part of the Agent in msdb, say), one
  // sentence each as the log's warning gives it; what was read was scripted.
  std::vector<std::string> unread;
  // Filter patterns that left out or let through no object, as given
  // ("--exclude=Tables:staging.*").
  std::vector<std::string> unmatched_patterns;
  // Every file the run opened for writing (scripts and DTS packages; not the log), in
  // the order written, once each.
  std::vector<std::string> files_written;
};

}  // namespace vantorel
