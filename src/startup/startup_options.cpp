#include "startup/startup_options.h"

#include <functional>

#include "base/platform.h"

namespace vantorel {
namespace {

std::string_view TrimSpaces(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

std::string UpperAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

std::vector<std::string> SplitAt(std::string_view s, char sep) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    const size_t pos = s.find(sep, start);
    if (pos == std::string_view::npos) {
      parts.emplace_back(s.substr(start));
      return parts;
    }
    parts.emplace_back(s.substr(start, pos - start));
    start = pos + 1;
  }
}

// A decimal number (optional sign, digits, optional fraction) rounded half to even,
// when the result fits a 16-bit signed integer.
std::optional<int16_t> ParseWeeks(std::string_view v) {
  if (v.empty()) return std::nullopt;
  bool negative = false;
  size_t i = 0;
  if (v[i] == '+' || v[i] == '-') {
    negative = v[i] == '-';
    ++i;
  }
  std::string_view whole, fraction;
  const size_t digits_start = i;
  while (i < v.size() && v[i] >= '0' && v[i] <= '9') ++i;
  whole = v.substr(digits_start, i - digits_start);
  if (i < v.size() && v[i] == '.') {
    ++i;
    const size_t f = i;
    while (i < v.size() && v[i] >= '0' && v[i] <= '9') ++i;
    fraction = v.substr(f, i - f);
  }
  if (i != v.size() || (whole.empty() && fraction.empty())) return std::nullopt;
  // The whole part, stopping early once it is beyond any 16-bit value.
  long magnitude = 0;
  for (char c : whole) {
    magnitude = magnitude * 10 + (c - '0');
    if (magnitude > 100000) return std::nullopt;
  }
  if (!fraction.empty()) {
    const bool above_half =
        fraction[0] > '5' || (fraction[0] == '5' && fraction.find_first_not_of('0', 1) != std::string_view::npos);
    const bool exactly_half = fraction[0] == '5' && !above_half;
    if (above_half || (exactly_half && magnitude % 2 == 1)) ++magnitude;
  }
  const long value = negative ? -magnitude : magnitude;
  if (value < -32768 || value > 32767) return std::nullopt;
  return static_cast<int16_t>(value);
}

void SetDatabaseList(std::string_view value, StartupOptions& o) {
  o.DatabaseList.emplace();
  if (!value.empty()) *o.DatabaseList = SplitAt(value, ',');
}

void SetDbaOptions(std::string_view value, StartupOptions& o) {
  const std::string upper = UpperAscii(value);
  if (upper == "ALL") {
    o.ScriptDTS = o.ScriptAlerts = o.ScriptLogins = o.ScriptJobs = o.ScriptBackupDevices = true;
    return;
  }
  for (char c : upper) {
    switch (c) {
      case 'D':
        o.ScriptDTS = true;
        break;
      case 'A':
        o.ScriptAlerts = true;
        break;
      case 'L':
        o.ScriptLogins = true;
        break;
      case 'J':
        o.ScriptJobs = true;
        break;
      case 'B':
        o.ScriptBackupDevices = true;
        break;
      default:
        break;
    }
  }
}

void SetOutputDir(std::string_view value, StartupOptions& o) {
  o.OutputDir = std::string(value);
  if (!o.OutputDir.empty() && !EndsWithDirSeparator(o.OutputDir)) o.OutputDir += kDirSeparator;
}

void SetDeleteOld(std::string_view value, StartupOptions& o) {
  // A value that is not a number fitting 16 bits is ignored whole: no removal starts
  // with a number of weeks that the command line did not give.
  if (auto weeks = ParseWeeks(value)) {
    o.KeepWeeks = *weeks;
    o.DeleteOld = true;
  }
}

using Apply = std::function<void(std::string_view value, StartupOptions&)>;

struct Switch {
  std::vector<std::string_view> classic_keys;  // upper case; empty: long option only
  std::vector<std::string_view> long_keys;     // lower case
  Apply apply;
};

// One row per switch.
const std::vector<Switch>& SwitchTable() {
  static const std::vector<Switch> table = {
      {{"S", "SERVER"}, {"server"}, [](auto v, auto& o) { o.ServerName = std::string(v); }},
      {{"U", "USER"}, {"user"}, [](auto v, auto& o) { o.Login = std::string(v); }},
      {{"P", "PW", "PASSWORD"},
       {"password"},
       [](auto v, auto& o) {
         o.Password = std::string(v);
         o.PasswordGiven = true;
       }},
      {{"DB", "DATABASE"}, {"database", "db"}, SetDatabaseList},
      {{"DBA", "DBAOPTIONS"}, {"dbaoptions", "dba"}, SetDbaOptions},
      {{"DEL"}, {"del"}, SetDeleteOld},
      {{"DIR", "DEST", "DESTDIR"}, {"dir", "dest", "destdir"}, SetOutputDir},
      {{"BG", "BACK", "BACKGROUND"}, {"background", "bg"}, [](auto, auto& o) { o.Background = true; }},
      {{}, {"snapshot"}, [](auto v, auto& o) { o.SnapshotPath = std::string(v); }},
      {{}, {"capture"}, [](auto v, auto& o) { o.CapturePath = std::string(v); }},
      {{}, {"help"}, [](auto, auto& o) { o.ShowHelp = true; }},
      {{}, {"version"}, [](auto, auto& o) { o.ShowVersion = true; }},
  };
  return table;
}

std::string LowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace

StartupOptions& MutableStartupOptions() {
  static StartupOptions options;
  return options;
}

void ApplyClassicArguments(std::string_view text, StartupOptions& options) {
  const std::vector<std::string> pieces = SplitAt(text, '/');
  for (size_t i = 1; i < pieces.size(); ++i) {  // the text before the first "/" is never read
    const std::string& piece = pieces[i];
    if (piece.empty()) continue;
    const std::vector<std::string> parts = SplitAt(piece, '=');
    const std::string key = UpperAscii(TrimSpaces(parts[0]));
    const std::string_view value = parts.size() > 1 ? TrimSpaces(parts[1]) : std::string_view{};
    for (const Switch& s : SwitchTable()) {
      bool match = false;
      for (auto k : s.classic_keys) match = match || k == key;
      if (match) {
        s.apply(value, options);
        break;
      }
    }
  }
}

bool ApplyLongOption(std::string_view option, StartupOptions& options) {
  const size_t eq = option.find('=');
  const std::string key = LowerAscii(option.substr(0, eq));
  const std::string_view value = eq == std::string_view::npos ? std::string_view{} : option.substr(eq + 1);
  for (const Switch& s : SwitchTable()) {
    for (auto k : s.long_keys) {
      if (k == key) {
        s.apply(value, options);
        return true;
      }
    }
  }
  return false;
}

StartupOptions ParseArguments(const std::vector<std::string>& args) {
  StartupOptions options;
  std::string classic;
  bool in_run = false;
  auto flush = [&] {
    if (in_run) ApplyClassicArguments(classic, options);
    classic.clear();
    in_run = false;
  };
  for (const std::string& arg : args) {
    if (arg.rfind("--", 0) == 0) {
      flush();
      ApplyLongOption(std::string_view(arg).substr(2), options);
    } else {
      if (in_run) classic += ' ';
      classic += arg;
      in_run = true;
    }
  }
  flush();
  return options;
}

bool IsUnattendedRun(const StartupOptions& o) {
  return (o.DatabaseList.has_value() || o.Background) && !o.ServerName.empty() && !o.OutputDir.empty();
}

}  // namespace vantorel
