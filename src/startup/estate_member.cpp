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
