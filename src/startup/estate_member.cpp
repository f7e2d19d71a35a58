#include "startup/estate_member.h"

#include <nlohmann/json.hpp>

namespace vantorel {
namespace {

// Records are separated by a NUL, which no argument and no path can hold.
std::vector<std::string> Records(std::string_view text) {
  std::vector<std::string> out;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t end = text.find('\0', pos);
    if (end == std::string_view::npos) {
      out.emplace_back(text.substr(pos));
      break;
    }
    out.emplace_back(text.substr(pos, end - pos));
    pos = end + 1;
  }
  return out;
}

}  // namespace

namespace {

using nlohmann::json;

json Errors(const std::vector<ErrorTally>& errors) {
  json out = json::array();
  for (const ErrorTally& e : errors) out.push_back({{"number", e.number}, {"line", e.line}, {"detail", e.detail}});
  return out;
}

std::vector<ErrorTally> ErrorsOf(const json& j) {
  std::vector<ErrorTally> out;
  for (const json& e : j) out.push_back({e.at("number").get<int32_t>(), e.at("line"), e.at("detail")});
  return out;
}

json Database(const DatabaseTally& d) {
  json sections = json::array();
  for (const SectionTally& s : d.sections)
    sections.push_back(
        {{"name", s.name}, {"objects", s.objects}, {"skipped", s.skipped}, {"files", s.files}, {"bytes", s.bytes}});
  json out = {{"name", d.name}, {"sections", sections}, {"errors", Errors(d.errors)}};
  if (d.objects_known) out["objects_known"] = *d.objects_known;
  return out;
}

DatabaseTally DatabaseOf(const json& j) {
  DatabaseTally d;
  d.name = j.at("name");
  for (const json& s : j.at("sections"))
    d.sections.push_back({s.at("name"), s.at("objects"), s.at("skipped"), s.at("files"), s.at("bytes")});
  d.errors = ErrorsOf(j.at("errors"));
  if (j.contains("objects_known")) d.objects_known = j.at("objects_known").get<int64_t>();
  return d;
}

json Changes(const RunChanges& c) {
  json files = json::array();
  for (const FileComparison& f : c.files)
    files.push_back({{"file", f.file}, {"earlier", f.earlier}, {"problem", f.problem}});
  json changes = json::array();
  for (const ObjectChange& o : c.changes)
    changes.push_back({{"what", static_cast<int>(o.what)},
                       {"database", o.database},
                       {"kind", o.kind},
                       {"name", o.name},
                       {"file", o.file},
                       {"diff", o.diff}});
  return {{"date", c.date}, {"since", c.since}, {"files", files}, {"changes", changes}};
}

RunChanges ChangesOf(const json& j) {
  RunChanges c;
  c.date = j.at("date");
  c.since = j.at("since");
  for (const json& f : j.at("files")) c.files.push_back({f.at("file"), f.at("earlier"), f.at("problem")});
  for (const json& o : j.at("changes")) {
    const int what = o.at("what");
    if (what < 0 || what > static_cast<int>(ObjectChange::What::kChanged)) throw std::out_of_range("what");
    c.changes.push_back({static_cast<ObjectChange::What>(what), o.at("database"), o.at("kind"), o.at("name"),
                         o.at("file"), o.at("diff")});
  }
  return c;
}

}  // namespace

std::string EncodeServerTally(const ServerTally& t) {
  json databases = json::array();
  for (const DatabaseTally& d : t.databases) databases.push_back(Database(d));
  json out = {{"name", t.name},
              {"status", t.status},
              {"exit_status", t.exit_status},
              {"log_path", t.log_path},
              {"duration_ns", std::chrono::duration_cast<std::chrono::nanoseconds>(t.duration).count()},
              {"server_objects", Database(t.server_objects)},
              {"databases", databases},
              {"errors", Errors(t.errors)}};
  if (t.changes) out["changes"] = Changes(*t.changes);
  // A name that is not UTF-8 is shown with a replacement character rather than lost.
  return out.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::optional<ServerTally> DecodeServerTally(std::string_view text) {
  try {
    const json j = json::parse(text);
    ServerTally t;
    t.name = j.at("name");
    t.status = j.at("status");
    t.exit_status = j.at("exit_status");
    t.log_path = j.at("log_path");
    t.duration = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::nanoseconds(j.at("duration_ns").get<int64_t>()));
    t.server_objects = DatabaseOf(j.at("server_objects"));
    for (const json& d : j.at("databases")) t.databases.push_back(DatabaseOf(d));
    t.errors = ErrorsOf(j.at("errors"));
    if (j.contains("changes")) t.changes = ChangesOf(j.at("changes"));
    return t;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::string EncodeSwitches(const std::vector<std::string>& switches) {
  std::string text;
  for (const std::string& s : switches) {
    text += s;
    text += '\0';
  }
  return text;
}

std::vector<std::string> DecodeSwitches(std::string_view text) { return Records(text); }

std::string EncodeMemberReport(const MemberReport& report) {
  std::string text;
  if (!report.log_path.empty()) {
    text += "log";
    text += '\0';
    text += report.log_path;
    text += '\0';
  }
  for (const std::string& f : report.files) {
    text += "file";
    text += '\0';
    text += f;
    text += '\0';
  }
  if (report.tally) {
    text += "tally";
    text += '\0';
    text += EncodeServerTally(*report.tally);
    text += '\0';
  }
  return text;
}

namespace {

constexpr char kField = '\x1f';  // between the fields of a progress record
}  // namespace

std::string EncodeProgressRecord(const MemberProgressRecord& r) {
  std::string text = "progress";
  text += '\0';
  text += r.state + kField + r.database + kField + r.section + kField + std::to_string(r.done) + kField +
          (r.total ? std::to_string(*r.total) : std::string());
  text += '\0';
  return text;
}

std::optional<MemberProgressRecord> LastProgressRecord(std::string_view text) {
  // Only whole records: what follows the last NUL may still be being written.
  const size_t end = text.rfind('\0');
  if (end == std::string_view::npos) return std::nullopt;
  const std::vector<std::string> records = Records(text.substr(0, end + 1));
  std::optional<MemberProgressRecord> last;
  for (size_t i = 0; i + 1 < records.size(); i += 2) {
    if (records[i] != "progress") continue;
    std::vector<std::string> f;
    size_t pos = 0;
    const std::string& v = records[i + 1];
    for (;;) {
      const size_t next = v.find(kField, pos);
      f.push_back(v.substr(pos, next == std::string::npos ? std::string::npos : next - pos));
      if (next == std::string::npos) break;
      pos = next + 1;
    }
    if (f.size() != 5) continue;
    MemberProgressRecord r{f[0], f[1], f[2], 0, std::nullopt};
    try {
      r.done = std::stoll(f[3]);
      if (!f[4].empty()) r.total = std::stoll(f[4]);
    } catch (const std::exception&) {
      continue;
    }
    last = std::move(r);
  }
  return last;
}

MemberProgress::MemberProgress(RunProgress& inner, const RunTally& tally, std::ostream& out, SteadyNow now)
    : inner_(inner), tally_(tally), out_(out), now_(std::move(now)) {}

void MemberProgress::Tell(bool at_once) {
  const auto now = now_();
  if (!at_once && told_ && now - last_ < std::chrono::milliseconds(100)) return;
  told_ = true;
  last_ = now;
  MemberProgressRecord r;
  r.state = std::string(PhaseText(tally_.Phase()));
  r.database = tally_.Database();
  r.section = tally_.Section();
  r.done = tally_.DatabaseDone();
  r.total = tally_.DatabaseKnown();
  out_ << EncodeProgressRecord(r) << std::flush;
}

void MemberProgress::PhaseStarted(RunPhase phase, std::string_view database, std::string_view section) {
  inner_.PhaseStarted(phase, database, section);
  Tell(true);
}
void MemberProgress::DatabaseStarted(std::string_view database) {
  inner_.DatabaseStarted(database);
  Tell(true);
}
void MemberProgress::ObjectsKnown(int64_t total) {
  inner_.ObjectsKnown(total);
  Tell(true);
}
void MemberProgress::ObjectsScripted(std::string_view section, int64_t count) {
  inner_.ObjectsScripted(section, count);
  Tell(false);
}
void MemberProgress::ObjectSkipped(std::string_view section) {
  inner_.ObjectSkipped(section);
  Tell(false);
}
void MemberProgress::FileWritten(std::string_view section, const std::string& path) {
  inner_.FileWritten(section, path);
  Tell(false);
}
void MemberProgress::FailureLogged(int32_t number, std::string_view detail) { inner_.FailureLogged(number, detail); }

MemberReport DecodeMemberReport(std::string_view text) {
  MemberReport report;
  const std::vector<std::string> records = Records(text);
  for (size_t i = 0; i + 1 < records.size(); i += 2) {
    if (records[i] == "log") report.log_path = records[i + 1];
    if (records[i] == "file") report.files.push_back(records[i + 1]);
    if (records[i] == "tally") report.tally = DecodeServerTally(records[i + 1]);
  }
  return report;
}

}  // namespace vantorel
