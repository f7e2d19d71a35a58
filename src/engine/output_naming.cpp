#include "engine/output_naming.h"

#include <algorithm>

#include <fmt/format.h>

#include "base/clock.h"

namespace vantorel {
namespace {

std::string Escaped(unsigned char c) { return fmt::format("%{:02X}", static_cast<unsigned>(c)); }

}  // namespace

bool FileNameCannotHold(unsigned char c) {
  if (c < 0x20 || c == 0x7F) return true;
  switch (c) {
    case '\\':
    case '/':
    case ':':
    case '*':
    case '?':
    case '"':
    case '<':
    case '>':
    case '|':
    case '%':
      return true;
    default:
      return false;
  }
}

std::string EscapeFileNamePart(std::string_view name, FileNameRules rules) {
  std::string out;
  out.reserve(name.size());
  for (const char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    if (FileNameCannotHold(c)) {
      out += Escaped(c);
    } else {
      out += ch;
    }
  }
  if (rules == FileNameRules::kWindows) {
    // A trailing dot or blank would be dropped by the file system.
    if (!out.empty() && (out.back() == '.' || out.back() == ' ')) {
      const auto last = static_cast<unsigned char>(out.back());
      out.pop_back();
      out += Escaped(last);
    }
  }
  return out;
}

RunStamp RunStamp::At(SystemTime now) { return RunStamp(FormatDateStamp(ToLocal(now))); }

std::string RunStamp::FilePath(std::string_view output_dir, std::string_view name, std::string_view suffix) const {
  return OutputFilePath(output_dir, date_, name, suffix);
}

bool HasDateStampPrefix(std::string_view file_name) {
  if (file_name.size() < 9 || file_name[8] != '.') return false;
  return std::all_of(file_name.begin(), file_name.begin() + 8, [](char c) { return c >= '0' && c <= '9'; });
}

std::string OutputFilePath(std::string_view output_dir, std::string_view date_stamp, std::string_view name,
                           std::string_view suffix) {
  std::string path(output_dir);
  path += date_stamp;
  path += '.';
  path += EscapeFileNamePart(name);
  path += suffix;
  return path;
}

}  // namespace vantorel
