#include "startup/report_page.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include <fmt/format.h>

#include "base/error.h"
#include "base/output_file.h"
#include "base/platform.h"
#include "engine/run_changes.h"
#include "startup/run_summary.h"

namespace vantorel {
namespace {

constexpr const char* kStyle = R"css(
body{font-family:system-ui,-apple-system,"Segoe UI",Roboto,sans-serif;margin:2em;color:#1d2430;background:#fff}
h1{font-size:1.5em;margin-bottom:.2em}
h2{font-size:1.2em;margin:1.6em 0 .4em;border-bottom:1px solid #d0d5dd;padding-bottom:.2em}
.meta{color:#5a6472;margin:.2em 0}
.status{display:inline-block;padding:.1em .6em;border-radius:.8em;font-size:.85em;font-weight:600}
.status.ok{background:#d9f2e3;color:#13653a}
.status.warn{background:#fff1cc;color:#7a5500}
.status.bad{background:#fde0e0;color:#9b1c1c}
table{border-collapse:collapse;margin:.4em 0 .8em}
th,td{padding:.2em .8em;text-align:left;border-bottom:1px solid #eceff3}
td.n,th.n{text-align:right;font-variant-numeric:tabular-nums}
details{margin:.2em 0 .2em 1em}
summary{cursor:pointer}
pre{background:#f5f6f8;padding:.5em;white-space:pre-wrap;word-break:break-all}
svg text{font-size:12px;fill:#1d2430}
pre.diff .add{color:#13653a;background:#e6f6ec}
pre.diff .del{color:#9b1c1c;background:#fdecec}
pre.diff .hunk{color:#5a6472}
)css";

std::string StatusClass(const ServerTally& s) {
  if (s.exit_status == 0) return "ok";
  if (s.exit_status == 2) return "warn";
  return "bad";
}

std::string Num(uint64_t n) { return GroupedNumber(n); }

std::string Counted(int64_t n, const char* what) {
  return GroupedNumber(static_cast<uint64_t>(n)) + " " + what + (n == 1 ? "" : "s");
}

void AddSections(std::string& out, const DatabaseTally& d) {
  out +=
      "<table><tr><th>Kind</th><th class=\"n\">Objects</th><th class=\"n\">Skipped</th><th>Files</th>"
      "<th class=\"n\">Bytes</th></tr>\n";
  for (const SectionTally& s : d.sections) {
    std::string files;
    for (const std::string& f : s.files) {
      if (!files.empty()) files += "<br>";
      files += HtmlEscaped(FromPath(ToPath(f).filename()));
    }
    out += fmt::format(
        "<tr><td>{}</td><td class=\"n\">{}</td><td class=\"n\">{}</td><td>{}</td><td class=\"n\">{}</td></tr>\n",
        HtmlEscaped(s.name), Num(static_cast<uint64_t>(s.objects)), Num(static_cast<uint64_t>(s.skipped)), files,
        Num(s.bytes));
  }
  out += "</table>\n";
}

void AddErrors(std::string& out, const std::vector<ErrorTally>& errors) {
  if (errors.empty()) return;
  out += "<pre class=\"errors\">";
  for (const ErrorTally& e : errors) {
    out += HtmlEscaped(e.line);
    if (!e.detail.empty()) out += " (" + HtmlEscaped(e.detail) + ")";
    out += "\n";
  }
  out += "</pre>\n";
}

void AddChart(std::string& out, const EstateTally& estate) {
  if (estate.servers.empty()) return;
  auto seconds = [](const ServerTally& s) { return std::chrono::duration<double>(s.duration).count(); };
  double longest = 0;
  for (const ServerTally& s : estate.servers) longest = std::max(longest, seconds(s));
  constexpr int kLabel = 220;
  constexpr int kBar = 420;
  constexpr int kRow = 22;
  const int height = kRow * static_cast<int>(estate.servers.size()) + 8;
  out += fmt::format(
      "<h2>Duration per server</h2>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"{}\" height=\"{}\" "
      "role=\"img\" aria-label=\"Duration per server\">\n",
      kLabel + kBar + 90, height);
  int y = 4;
  for (const ServerTally& s : estate.servers) {
    const double fraction = longest > 0 ? seconds(s) / longest : 0;
    const int width = std::max(1, static_cast<int>(fraction * kBar));
    const std::string cls = StatusClass(s);
    const char* colour = cls == "ok" ? "#3b8f5f" : cls == "warn" ? "#c99400" : "#c53030";
    out += fmt::format("<text x=\"0\" y=\"{}\">{}</text>", y + 14, HtmlEscaped(s.name));
    out +=
        fmt::format("<rect x=\"{}\" y=\"{}\" width=\"{}\" height=\"16\" fill=\"{}\"/>", kLabel, y + 2, width, colour);
    out += fmt::format("<text x=\"{}\" y=\"{}\">{}</text>\n", kLabel + width + 6, y + 14, DurationText(s.duration));
    y += kRow;
  }
  out += "</svg>\n";
}

// The unified diff, each line marked by what it is.
void AddDiff(std::string& out, const std::vector<std::string>& diff) {
  out += "<pre class=\"diff\">";
  for (const std::string& line : diff) {
    const char* cls = line.starts_with("+")    ? "add"
                      : line.starts_with("-")  ? "del"
                      : line.starts_with("@@") ? "hunk"
                                               : "";
    if (*cls != '\0') {
      out += fmt::format("<span class=\"{}\">{}</span>\n", cls, HtmlEscaped(line));
    } else {
      out += HtmlEscaped(line) + "\n";
    }
  }
  out += "</pre>";
}

// What changed since the last run: every object added, removed or changed, the
// differences of a changed one folded under it.
void AddChanges(std::string& out, const RunChanges& c) {
  if (c.since.empty()) {
    out += "<p class=\"meta changes\">Changes: no earlier run to compare with.</p>\n";
    return;
  }
  out += fmt::format(
      "<details class=\"changes\" open><summary>Changes since {}: {} added, {} removed, {} changed</summary>\n",
      HtmlEscaped(c.since), c.Count(ObjectChange::What::kAdded), c.Count(ObjectChange::What::kRemoved),
      c.Count(ObjectChange::What::kChanged));
  if (c.changes.empty()) {
    out += "<p class=\"meta\">Nothing changed.</p>\n</details>\n";
    return;
  }
  out += "<table><tr><th>Database</th><th>Kind</th><th>Object</th><th>Change</th></tr>\n";
  for (const ObjectChange& change : c.changes) {
    std::string object = HtmlEscaped(change.name);
    if (change.what == ObjectChange::What::kChanged) {
      std::string folded = "<details><summary>" + object + "</summary>";
      if (change.diff.empty()) {
        folded += "<p class=\"meta\">Not a text file: its differences are not shown.</p>";
      } else {
        AddDiff(folded, change.diff);
      }
      object = folded + "</details>";
    }
    out += fmt::format("<tr><td>{}</td><td>{}</td><td>{}</td><td>{}</td></tr>\n",
                       change.database.empty() ? std::string("(server)") : HtmlEscaped(change.database),
                       HtmlEscaped(change.kind), object, ChangeWord(change.what));
  }
  out += "</table>\n</details>\n";
}

void AddServer(std::string& out, const ServerTally& s) {
  out += fmt::format("<section class=\"server\">\n<h2>{} <span class=\"status {}\">{}</span></h2>\n",
                     HtmlEscaped(s.name), StatusClass(s), HtmlEscaped(s.status.empty() ? "unknown" : s.status));
  out += fmt::format(
      "<p class=\"meta\">Duration {} &middot; exit status {} &middot; {} &middot; {} &middot; {} "
      "&middot; {}</p>\n",
      DurationText(s.duration), s.exit_status, Counted(s.Objects(), "object"), Counted(s.Files(), "file"),
      Counted(static_cast<int64_t>(s.Bytes()), "byte"), Counted(s.Errors(), "error"));
  out +=
      "<p class=\"meta\">Log file: " + (s.log_path.empty() ? std::string("none") : HtmlEscaped(s.log_path)) + "</p>\n";
  AddErrors(out, s.errors);
  if (s.changes) AddChanges(out, *s.changes);
  if (!s.server_objects.sections.empty() || !s.server_objects.errors.empty()) {
    out += "<details open><summary>Server objects</summary>\n";
    AddSections(out, s.server_objects);
    AddErrors(out, s.server_objects.errors);
    out += "</details>\n";
  }
  if (!s.databases.empty()) {
    out +=
        "<table><tr><th>Database</th><th class=\"n\">Objects</th><th class=\"n\">Skipped</th>"
        "<th class=\"n\">Files</th><th class=\"n\">Bytes</th><th class=\"n\">Errors</th></tr>\n";
    for (const DatabaseTally& d : s.databases) {
      out += fmt::format(
          "<tr><td>{}</td><td class=\"n\">{}</td><td class=\"n\">{}</td><td class=\"n\">{}</td><td class=\"n\">{}</td>"
          "<td class=\"n\">{}</td></tr>\n",
          HtmlEscaped(d.name), Num(static_cast<uint64_t>(d.Objects())), Num(static_cast<uint64_t>(d.Skipped())),
          Num(static_cast<uint64_t>(d.Files())), Num(d.Bytes()), Num(d.errors.size()));
    }
    out += "</table>\n";
    for (const DatabaseTally& d : s.databases) {
      out += std::string("<details") + (d.errors.empty() ? "" : " open") + "><summary>Database " + HtmlEscaped(d.name) +
             "</summary>\n";
      AddSections(out, d);
      AddErrors(out, d.errors);
      out += "</details>\n";
    }
  }
  out += "</section>\n";
}

}  // namespace

std::string HtmlEscaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string ReportPageHtml(const EstateTally& estate, std::string_view generated) {
  std::string out;
  out += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
  // Nothing of the page may come from elsewhere, nor run.
  out +=
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'; "
      "img-src data:\">\n";
  out +=
      "<title>Vantorel report " + HtmlEscaped(generated) + "</title>\n<style>" + kStyle + "</style>\n</head>\n<body>\n";
  out += "<h1>Vantorel report</h1>\n<p class=\"meta\">Generated " + HtmlEscaped(generated) + " &middot; " +
         Num(estate.servers.size()) + (estate.servers.size() == 1 ? " server" : " servers") + "</p>\n";
  out +=
      "<table><tr><th>Server</th><th>Status</th><th class=\"n\">Duration</th><th class=\"n\">Databases</th>"
      "<th class=\"n\">Objects</th><th class=\"n\">Files</th><th class=\"n\">Errors</th></tr>\n";
  for (const ServerTally& s : estate.servers) {
    out += fmt::format(
        "<tr><td>{}</td><td><span class=\"status {}\">{}</span></td><td class=\"n\">{}</td><td class=\"n\">{}</td>"
        "<td class=\"n\">{}</td><td class=\"n\">{}</td><td class=\"n\">{}</td></tr>\n",
        HtmlEscaped(s.name), StatusClass(s), HtmlEscaped(s.status.empty() ? "unknown" : s.status),
        DurationText(s.duration), s.databases.size(), Num(static_cast<uint64_t>(s.Objects())),
        Num(static_cast<uint64_t>(s.Files())), Num(static_cast<uint64_t>(s.Errors())));
  }
  out += "</table>\n";
  AddChart(out, estate);
  for (const ServerTally& s : estate.servers) AddServer(out, s);
  out += "</body>\n</html>\n";
  return out;
}

std::string WriteReportPage(const std::string& path, std::string_view html) {
  try {
    WriteWholeFile(path, html);
  } catch (const VError& e) {
    return e.Detail().empty() ? ErrorLine(e.Number()) : ErrorLine(e.Number()) + " (" + e.Detail() + ")";
  }
  return {};
}

}  // namespace vantorel
