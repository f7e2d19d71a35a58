// The report page of a run: one self-contained HTML file a DBA opens in the morning.
//
// Per server its status, duration, databases, objects by kind, files and errors with
// their log lines, and a bar chart of the servers' durations so the slow one stands
// out. Nothing is loaded from elsewhere: the style is inline and the chart inline SVG.
// Every name on the page (server, database, object kind, path, log line) is escaped:
// they come from the servers. The page is a report, not a second log: the run's status
// and log file do not depend on it.
#pragma once

#include <string>
#include <string_view>

#include "engine/run_tally.h"

namespace vantorel {

// `text` with &, <, >, " and ' replaced by their character references.
std::string HtmlEscaped(std::string_view text);

// The page for `estate`; `generated` is when, as the page shows it.
std::string ReportPageHtml(const EstateTally& estate, std::string_view generated);

// Writes `html` to `path` as every output file is written (owner-only, through a
// temporary file beside it, moved over the name when whole). Returns why it could not,
// or "".
std::string WriteReportPage(const std::string& path, std::string_view html);

}  // namespace vantorel
