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

// --instance: ALL, or a comma list of the kinds' words (any letter case, blanks around a
// word dropped). A word it does not know is a usage error, naming the words it knows.
void SetInstanceKinds(std::string_view value, StartupOptions& o) {
  const std::string given(value);
  auto trim = [](std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
  };
  std::string words;
  for (InstanceKind kind : kAllInstanceKinds) words += (words.empty() ? "" : ", ") + InstanceKindWord(kind);
  InstanceKindSet set{};
  if (UpperAscii(trim(value)) == "ALL") {
    set.fill(true);
  } else {
    while (true) {
      const size_t comma = value.find(',');
      std::string word(trim(value.substr(0, comma)));
      for (char& c : word)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      bool known = false;
      for (InstanceKind kind : kAllInstanceKinds) {
        if (word == InstanceKindWord(kind)) {
          set[Index(kind)] = true;
          known = true;
        }
      }
      if (!known) {
        if (o.UsageError.empty())
          o.UsageError = "--instance takes ALL or a comma list of " + words + ", not \"" + given + "\"";
        return;
      }
      if (comma == std::string_view::npos) break;
      value.remove_prefix(comma + 1);
    }
  }
  for (size_t i = 0; i < set.size(); ++i) o.ScriptInstance[i] = o.ScriptInstance[i] || set[i];
}

void SetOutputDir(std::string_view value, StartupOptions& o) {
  o.OutputDir = std::string(value);
  if (!o.OutputDir.empty() && !EndsWithDirSeparator(o.OutputDir)) o.OutputDir += kDirSeparator;
}

void SetDeleteOld(std::string_view value, StartupOptions& o) {
  // A value that is not a number fitting 16 bits is ignored whole: no removal starts
  // with a number of weeks that the command line did not give. It is named on stderr.
  if (auto weeks = ParseWeeks(value)) {
    o.KeepWeeks = *weeks;
    o.DeleteOld = true;
    return;
  }
  if (value.empty()) {
    o.Warnings.push_back("the removal switch DEL has no number of weeks; it was ignored");
  } else {
    o.Warnings.push_back("the removal switch DEL=" + std::string(value) +
                         " is not a number of weeks from -32768 to 32767; it was ignored");
  }
}

// --authentication: one of the Microsoft ODBC driver's Entra methods, letters in any case.
void SetAuthentication(std::string_view value, StartupOptions& o) {
  if (const auto method = EntraMethodFromWord(value)) {
    o.EntraSignIn.method = *method;
    return;
  }
  if (!o.UsageError.empty()) return;
  std::string words;
  for (EntraMethod m : OfferedEntraMethods()) words += (words.empty() ? "" : ", ") + std::string(EntraMethodWord(m));
  o.UsageError = "--authentication takes " + words + ", not \"" + std::string(value) + "\"";
}

// --access-token-file, --access-token-env: where the token is read when connecting. Two
// sources are one too many: which one was meant cannot be told.
void SetTokenSource(TokenSource::Kind kind, std::string_view value, StartupOptions& o) {
  const TokenSource given{kind, std::string(value)};
  if (o.EntraSignIn.token.kind != TokenSource::Kind::kNone && o.EntraSignIn.token != given && o.UsageError.empty())
    o.UsageError = "--access-token-file and --access-token-env name one token: give one of them, once";
  o.EntraSignIn.token = given;
}

using Apply = std::function<void(std::string_view value, StartupOptions&)>;

struct Switch {
  std::vector<std::string_view> classic_keys;  // upper case; empty: not a classic switch
  std::vector<std::string_view> long_keys;     // lower case
  std::vector<char> short_keys;                // sqlcmd's letters, case-sensitive
  bool takes_value;                            // for the long and short forms
  Apply apply;
};

void SetFlag(bool StartupOptions::*field, StartupOptions& o) { o.*field = true; }

void SetProgressMode(std::string_view value, StartupOptions& o) {
  if (value == "auto") {
    o.Progress = ProgressMode::kAuto;
  } else if (value == "always") {
    o.Progress = ProgressMode::kAlways;
  } else if (value == "never") {
    o.Progress = ProgressMode::kNever;
  } else if (o.UsageError.empty()) {
    o.UsageError = "--progress takes auto, always or never, not \"" + std::string(value) + "\"";
  }
}

// --layout: which files a run writes.
void SetLayout(std::string_view value, StartupOptions& o) {
  if (value == "dated") {
    o.LayoutDated = true;
    o.LayoutObjects = false;
  } else if (value == "objects") {
    o.LayoutDated = true;
    o.LayoutObjects = true;
  } else if (value == "objects-only") {
    o.LayoutDated = false;
    o.LayoutObjects = true;
  } else if (o.UsageError.empty()) {
    o.UsageError = "--layout takes dated, objects or objects-only, not \"" + std::string(value) + "\"";
  }
}

// A whole number from 1 to `most`, or nothing.
std::optional<int> SmallCount(std::string_view v, int most) {
  if (v.empty() || v.size() > 4) return std::nullopt;
  int n = 0;
  for (char c : v) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  if (n < 1 || n > most) return std::nullopt;
  return n;
}

void SetDataMaxRows(std::string_view v, StartupOptions& o) {
  int64_t n = 0;
  bool ok = !v.empty() && v.size() <= 12;
  for (char c : v) {
    if (c < '0' || c > '9') ok = false;
    if (ok) n = n * 10 + (c - '0');
  }
  if (ok && n >= 1) {
    o.DataMaxRows = n;
  } else if (o.UsageError.empty()) {
    o.UsageError = "--data-max-rows needs a number of rows from 1 to 999999999999, not \"" + std::string(v) + "\"";
  }
}

void SetServersFile(std::string_view v, StartupOptions& o) {
  if (v.empty()) {
    o.UsageError = "--servers needs a file (or odbc)";
    return;
  }
  o.ServersFile = std::string(v);
}

void SetParallel(std::string_view v, StartupOptions& o) {
  if (auto n = SmallCount(v, kMostParallelRuns)) {
    o.Parallel = *n;
  } else {
    o.UsageError = "--parallel needs a number of servers from 1 to " + std::to_string(kMostParallelRuns);
  }
}

void SetShard(std::string_view v, StartupOptions& o) {
  const size_t slash = v.find('/');
  std::optional<int> k;
  std::optional<int> n;
  if (slash != std::string_view::npos) {
    k = SmallCount(v.substr(0, slash), 9999);
    n = SmallCount(v.substr(slash + 1), 9999);
  }
  if (!k || !n || *k > *n) {
    o.UsageError = "--shard needs K/N with 1 <= K <= N (for example --shard=2/5)";
    return;
  }
  o.ShardIndex = *k;
  o.ShardCount = *n;
}

// One row per switch.
const std::vector<Switch>& SwitchTable() {
  static const std::vector<Switch> table = {
      {{"S", "SERVER"}, {"server"}, {'S'}, true, [](auto v, auto& o) { o.ServerName = std::string(v); }},
      {{"U", "USER"}, {"user"}, {'U'}, true, [](auto v, auto& o) { o.Login = std::string(v); }},
      {{"P", "PW", "PASSWORD"},
       {"password"},
       {'P'},
       true,
       [](auto v, auto& o) {
         o.Password = std::string(v);
         o.PasswordGiven = true;
       }},
      {{}, {"trusted"}, {'E'}, false, [](auto, auto& o) { SetFlag(&StartupOptions::TrustedGiven, o); }},
      {{"DB", "DATABASE"}, {"database", "db"}, {'d'}, true, SetDatabaseList},
      {{"DBA", "DBAOPTIONS"}, {"dbaoptions", "dba"}, {}, true, SetDbaOptions},
      {{"INSTANCE"}, {"instance"}, {}, true, SetInstanceKinds},
      {{"DEL"}, {"del"}, {}, true, SetDeleteOld},
      {{"DIR", "DEST", "DESTDIR"}, {"dir", "dest", "destdir"}, {'o'}, true, SetOutputDir},
      {{"BG", "BACK", "BACKGROUND"},
       {"background", "bg"},
       {},
       false,
       [](auto, auto& o) { SetFlag(&StartupOptions::Background, o); }},
      {{},
       {"trust-server-certificate"},
       {'C'},
       false,
       [](auto, auto& o) { SetFlag(&StartupOptions::TrustServerCertificate, o); }},
      {{}, {"authentication"}, {}, true, SetAuthentication},
      {{}, {"access-token-file"}, {}, true, [](auto v, auto& o) { SetTokenSource(TokenSource::Kind::kFile, v, o); }},
      {{},
       {"access-token-env"},
       {},
       true,
       [](auto v, auto& o) { SetTokenSource(TokenSource::Kind::kEnvironment, v, o); }},
      {{}, {"snapshot"}, {}, true, [](auto v, auto& o) { o.SnapshotPath = std::string(v); }},
      {{}, {"capture"}, {}, true, [](auto v, auto& o) { o.CapturePath = std::string(v); }},
      {{}, {"progress"}, {}, true, [](auto v, auto& o) { SetProgressMode(v, o); }},
      {{}, {"summary"}, {}, false, [](auto, auto& o) { o.Summary = true; }},
      {{}, {"report"}, {}, true, [](auto v, auto& o) { o.ReportPath = std::string(v); }},
      {{}, {"changes"}, {}, false, [](auto, auto& o) { SetFlag(&StartupOptions::Changes, o); }},
      {{}, {"layout"}, {}, true, SetLayout},
      {{}, {"git"}, {}, false, [](auto, auto& o) { SetFlag(&StartupOptions::Git, o); }},
      {{}, {"git-author"}, {}, true, [](auto v, auto& o) { o.GitAuthor = std::string(v); }},
      {{}, {"include"}, {}, true, [](auto v, auto& o) { o.Include.emplace_back(v); }},
      {{}, {"exclude"}, {}, true, [](auto v, auto& o) { o.Exclude.emplace_back(v); }},
      {{}, {"data"}, {}, true, [](auto v, auto& o) { o.Data.emplace_back(v); }},
      {{}, {"data-max-rows"}, {}, true, SetDataMaxRows},
      {{}, {"servers"}, {}, true, SetServersFile},
      {{}, {"parallel"}, {}, true, SetParallel},
      {{}, {"shard"}, {}, true, SetShard},
      {{}, {"switches-from-stdin"}, {}, false, [](auto, auto& o) { SetFlag(&StartupOptions::SwitchesFromStdin, o); }},
      {{}, {"estate-progress"}, {}, false, [](auto, auto& o) { SetFlag(&StartupOptions::EstateProgress, o); }},
      {{}, {"estate-tally"}, {}, false, [](auto, auto& o) { SetFlag(&StartupOptions::EstateTally, o); }},
      {{}, {"help"}, {'?', 'h'}, false, [](auto, auto& o) { SetFlag(&StartupOptions::ShowHelp, o); }},
      {{}, {"version"}, {}, false, [](auto, auto& o) { SetFlag(&StartupOptions::ShowVersion, o); }},
  };
  return table;
}

std::string LowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

const Switch* FindLong(std::string_view key) {
  const std::string lower = LowerAscii(key);
  for (const Switch& s : SwitchTable())
    for (auto k : s.long_keys)
      if (k == lower) return &s;
  return nullptr;
}

const Switch* FindShort(char letter) {
  for (const Switch& s : SwitchTable())
    for (char k : s.short_keys)
      if (k == letter) return &s;
  return nullptr;
}

bool IsPassword(const Switch& s) { return !s.short_keys.empty() && s.short_keys.front() == 'P'; }

// Reads the options and classic runs of `args` into `options`, stopping at the first
// usage error.
class ArgumentReader {
 public:
  ArgumentReader(const std::vector<std::string>& args, StartupOptions& options) : args_(args), o_(options) {}

  void Read() {
    for (i_ = 0; i_ < args_.size() && o_.UsageError.empty(); ++i_) {
      const std::string& arg = args_[i_];
      if (options_ended_ || !IsOptionArgument(arg)) {
        AddClassic(arg);
        continue;
      }
      Flush();
      if (arg == "--") {
        options_ended_ = true;
      } else if (arg[1] == '-') {
        ReadLong(std::string_view(arg).substr(2));
      } else {
        ReadShort(arg);
      }
    }
    Flush();
    if (o_.UsageError.empty() && o_.TrustedGiven && !o_.Login.empty())
      o_.UsageError = "-E (trusted connection) and a login (-U, --user, /U) cannot both be given";
    if (o_.UsageError.empty())
      o_.UsageError = SignInProblem(o_.EntraSignIn, o_.TrustedGiven, !o_.Login.empty(), o_.PasswordGiven);
  }

 private:
  void AddClassic(const std::string& arg) {
    if (in_run_) classic_ += ' ';
    classic_ += arg;
    in_run_ = true;
  }

  void Flush() {
    if (in_run_) ApplyClassicArguments(classic_, o_);
    classic_.clear();
    in_run_ = false;
  }

  // The value of an option that takes one and was given without it: the next element.
  bool NextValue(const Switch& s, const std::string& spelled, std::string& value) {
    if (i_ + 1 < args_.size()) {
      const std::string& next = args_[i_ + 1];
      if (IsPassword(s) || next.empty() || next[0] != '-') {
        value = next;
        ++i_;
        return true;
      }
    }
    o_.UsageError = "option " + spelled + " needs a value";
    return false;
  }

  void ReadLong(std::string_view option) {
    const size_t eq = option.find('=');
    const std::string_view key = option.substr(0, eq);
    const Switch* s = FindLong(key);
    const std::string spelled = "--" + std::string(key);
    if (s == nullptr) {
      o_.UsageError = "unknown option " + spelled;
      return;
    }
    std::string value;
    if (eq != std::string_view::npos) {
      value = std::string(option.substr(eq + 1));
    } else if (s->takes_value && !NextValue(*s, spelled, value)) {
      return;
    }
    s->apply(value, o_);
  }

  void ReadShort(const std::string& arg) {
    const Switch* s = FindShort(arg[1]);
    const std::string spelled = arg.substr(0, 2);
    if (s == nullptr) {
      o_.UsageError = "unknown option " + spelled;
      return;
    }
    std::string value;
    if (!s->takes_value) {
      if (arg.size() > 2) {
        o_.UsageError = "unknown option " + arg + " (give " + spelled + " on its own)";
        return;
      }
    } else if (arg.size() > 2) {
      value = arg.substr(2);
    } else if (!NextValue(*s, spelled, value)) {
      return;
    }
    s->apply(value, o_);
  }

  const std::vector<std::string>& args_;
  StartupOptions& o_;
  size_t i_ = 0;
  std::string classic_;
  bool in_run_ = false;
  bool options_ended_ = false;
};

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
  const Switch* s = FindLong(option.substr(0, eq));
  if (s == nullptr) return false;
  s->apply(eq == std::string_view::npos ? std::string_view{} : option.substr(eq + 1), options);
  return true;
}

bool IsOptionArgument(std::string_view arg) {
  if (arg.size() < 2 || arg[0] != '-') return false;
  const char c = arg[1];
  return c == '-' || c == '?' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool OptionTakesNextArgument(std::string_view arg) {
  if (!IsOptionArgument(arg)) return false;
  if (arg[1] == '-') {
    if (arg.find('=') != std::string_view::npos) return false;
    const Switch* s = FindLong(arg.substr(2));
    return s != nullptr && s->takes_value;
  }
  const Switch* s = FindShort(arg[1]);
  return arg.size() == 2 && s != nullptr && s->takes_value;
}

StartupOptions ParseArguments(const std::vector<std::string>& args) {
  StartupOptions options;
  ArgumentReader(args, options).Read();
  return options;
}

std::string UsageHint() {
  return "usage: vantorel -S server -o directory (-d database[,database...] | --background) [options]; "
         "vantorel --help for all options";
}

bool IsUnattendedRun(const StartupOptions& o) {
  return (o.DatabaseList.has_value() || o.Background) && !o.ServerName.empty() && !o.OutputDir.empty();
}

bool IsEstateOption(std::string_view arg) {
  if (arg.size() < 3 || arg.substr(0, 2) != "--") return false;
  const size_t eq = arg.find('=');
  const std::string key = LowerAscii(arg.substr(2, eq == std::string_view::npos ? eq : eq - 2));
  return key == "servers" || key == "parallel" || key == "shard" || key == "report";
}

}  // namespace vantorel
