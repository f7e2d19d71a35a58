#include "engine/output_naming.h"

#include <algorithm>
#include <array>
#include <cctype>

#include <fmt/format.h>

#include "base/clock.h"

namespace vantorel {
namespace {

bool NeedsEscape(unsigned char c) {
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

std::string Escaped(unsigned char c) { return fmt::format("%{:02X}", static_cast<unsigned>(c)); }

// CON, PRN, AUX, NUL, COM1..COM9, LPT1..LPT9, in any letter case, alone or before a dot.
bool IsReservedDeviceName(std::string_view name) {
  const std::string_view base = name.substr(0, name.find('.'));
  std::string upper(base);
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  static constexpr std::array<std::string_view, 4> kPlain = {"CON", "PRN", "AUX", "NUL"};
  if (std::find(kPlain.begin(), kPlain.end(), upper) != kPlain.end()) return true;
  return upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT")) && upper[3] >= '1' &&
         upper[3] <= '9';
}

}  // namespace

std::string EscapeFileNamePart(std::string_view name, FileNameRules rules) {
  std::string out;
  out.reserve(name.size());
  for (const char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    if (NeedsEscape(c)) {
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
    // A device name: its first letter is escaped, so the name no longer reads as one.
    if (IsReservedDeviceName(out)) out = Escaped(static_cast<unsigned char>(out[0])) + out.substr(1);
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
