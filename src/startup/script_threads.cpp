#include "startup/script_threads.h"

#include <algorithm>

namespace vantorel {

std::optional<int> ScriptThreads(const std::optional<std::string>& setting, unsigned processors) {
  if (!setting) return std::clamp(static_cast<int>(std::min(processors, 64u)), 1, kMaxScriptThreads);
  const std::string& s = *setting;
  if (s.empty() || s.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  const std::string digits = s.substr(std::min(s.find_first_not_of('0'), s.size()));
  if (digits.empty()) return std::nullopt;  // 0
  if (digits.size() > 2) return kMaxScriptThreads;
  return std::min(std::stoi(digits), kMaxScriptThreads);
}

}  // namespace vantorel
