#include "ui/generate_request.h"

#include <cmath>
#include <cstdlib>

#include "base/platform.h"

namespace vantorel {

GenerateCheck CheckBeforeGenerate(const GenerateControls& c, const std::function<bool()>& connected) {
  GenerateCheck check;
  if (c.directory.empty()) {
    check.refusal = GenerateRefusal::kNoDirectory;
    return check;
  }
  // The nine database options play no part here.
  const bool server_option = c.dts || c.jobs || c.logins || c.alerts || c.backup_devices || c.instance;
  if (!server_option && c.ticked_databases.empty()) {
    check.refusal = GenerateRefusal::kNothingToScript;
    return check;
  }
  // A weeks text that is no 16-bit whole number is refused before anything starts (with
  // deletion off it is not used and counts as 0).
  const std::optional<int16_t> weeks = WeeksFromText(c.weeks);
  if (!weeks && c.delete_old) {
    check.refusal = GenerateRefusal::kBadWeeks;
    return check;
  }
  check.keep_weeks = weeks.value_or(0);
  // The run needs a live connection; without one it would fail at its first step.
  if (!connected()) check.refusal = GenerateRefusal::kNotConnected;
  return check;
}

std::string RefusalText(GenerateRefusal refusal) {
  switch (refusal) {
    case GenerateRefusal::kNone:
      return {};
    case GenerateRefusal::kNoDirectory:
      return "Choose an output directory for the scripts first.";
    case GenerateRefusal::kNothingToScript:
      return "You haven't selected anything to script!";
    case GenerateRefusal::kBadWeeks:
      return "Enter the number of weeks to keep as a whole number from -32768 to 32767.";
    case GenerateRefusal::kNotConnected:
      return "Connect to the server first.";
  }
  return {};
}

std::string TrimSpaces(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::optional<int16_t> WeeksFromText(const std::string& raw) {
  const std::string text = TrimSpaces(raw);
  if (text.empty()) return std::nullopt;
  size_t i = 0;
  if (text[i] == '+' || text[i] == '-') ++i;
  size_t digits = 0;
  bool point = false;
  for (; i < text.size(); ++i) {
    if (text[i] >= '0' && text[i] <= '9') {
      ++digits;
    } else if (text[i] == '.' && !point) {
      point = true;
    } else {
      return std::nullopt;
    }
  }
  if (digits == 0) return std::nullopt;
  const double value = std::nearbyint(std::strtod(text.c_str(), nullptr));  // FE_TONEAREST: half to even
  if (!(value >= -32768.0 && value <= 32767.0)) return std::nullopt;
  return static_cast<int16_t>(value);
}

std::string NormalizedOutputDir(const std::string& typed) {
  std::string dir = TrimSpaces(typed);
  if (!EndsWithDirSeparator(dir)) dir += kDirSeparator;
  return dir;
}

ScriptRequest BuildScriptRequest(const GenerateControls& c, const std::string& server_name,
                                 const std::string& output_dir, int16_t keep_weeks) {
  ScriptRequest r;
  r.ServerName = server_name;
  r.OutputDir = output_dir;
  r.Databases = c.ticked_databases;
  r.Trusted = c.trusted;
  r.Login = TrimSpaces(c.login);
  r.Password = c.password;
  r.DeleteOld = c.delete_old;
  r.KeepWeeks = keep_weeks;
  for (const auto& [flag, chosen] : c.database_options) r.*flag = chosen;
  r.DTS = c.dts;
  r.Alerts = c.alerts;
  r.Jobs = c.jobs;
  r.Logins = c.logins;
  r.BackupDevices = c.backup_devices;
  if (c.instance) r.Instance = c.instance_kinds;
  return r;
}

}  // namespace vantorel
