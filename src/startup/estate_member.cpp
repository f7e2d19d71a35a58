#include "startup/estate_member.h"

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
  }
  return report;
}

}  // namespace vantorel
