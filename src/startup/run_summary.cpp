#include "startup/run_summary.h"

#include <algorithm>

#include <fmt/format.h>

#include "startup/progress_line.h"

namespace vantorel {
namespace {

std::string Padded(const std::string& text, int width) {
  const int w = DisplayWidth(text);
  return text + std::string(static_cast<size_t>(std::max(width - w, 0)), ' ');
}

std::string Plural(int64_t n, const char* one, const char* many) {
  return GroupedNumber(static_cast<uint64_t>(n)) + " " + (n == 1 ? one : many);
}

void AddTable(std::string& out, const std::string& title, const DatabaseTally& d) {
  int name_width = DisplayWidth(title);
  for (const SectionTally& s : d.sections) name_width = std::max(name_width, 2 + DisplayWidth(Printable(s.name)));
  name_width = std::max(name_width, 7);
  out += Padded(title, name_width) +
         fmt::format("  {:>9}  {:>7}  {:>5}  {:>13}\n", "objects", "skipped", "files", "bytes");
  for (const SectionTally& s : d.sections) {
    // A kind the database has none of says nothing; its empty file is in the total.
    if (s.objects == 0 && s.skipped == 0 && s.bytes == 0) continue;
    out += Padded("  " + Printable(s.name), name_width) +
           fmt::format("  {:>9}  {:>7}  {:>5}  {:>13}\n", GroupedNumber(static_cast<uint64_t>(s.objects)),
                       GroupedNumber(static_cast<uint64_t>(s.skipped)), s.files.size(), GroupedNumber(s.bytes));
  }
  std::string errors;
  if (!d.errors.empty()) errors = "  " + Plural(static_cast<int64_t>(d.errors.size()), "error", "errors");
  out += Padded("  total", name_width) +
         fmt::format("  {:>9}  {:>7}  {:>5}  {:>13}{}\n", GroupedNumber(static_cast<uint64_t>(d.Objects())),
                     GroupedNumber(static_cast<uint64_t>(d.Skipped())), d.Files(), GroupedNumber(d.Bytes()), errors);
}

}  // namespace

std::string GroupedNumber(uint64_t n) {
  std::string digits = std::to_string(n);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::string DurationText(std::chrono::steady_clock::duration d) {
  const auto tenths = std::chrono::duration_cast<std::chrono::milliseconds>(d).count() / 100;
  const auto s = tenths / 10;
  if (s >= 3600) return fmt::format("{}:{:02}:{:02}", s / 3600, s / 60 % 60, s % 60);
  return fmt::format("{}:{:02}.{}", s / 60, s % 60, tenths % 10);
}

std::string SummaryText(const ServerTally& server) {
  std::string out;
  const std::string name = Printable(server.name);
  out += "\nSummary of " + name + (server.status.empty() ? "" : ": " + server.status) + "\n";
  if (!server.server_objects.sections.empty() || !server.server_objects.errors.empty()) {
    out += "\n";
    AddTable(out, "Server " + name, server.server_objects);
  }
  for (const DatabaseTally& d : server.databases) {
    out += "\n";
    AddTable(out, "Database " + Printable(d.name), d);
  }
  out += "\n";
  out += fmt::format("Total: {}, {}, {}, {}, {}", Plural(server.Objects(), "object", "objects"),
                     Plural(server.Files(), "file", "files"),
                     Plural(static_cast<int64_t>(server.Bytes()), "byte", "bytes"), DurationText(server.duration),
                     Plural(server.Errors(), "error", "errors"));
  out += server.log_path.empty() ? "; no log file\n" : "; log " + Printable(server.log_path) + "\n";
  return out;
}

}  // namespace vantorel
