#include "log/activity_log.h"

#include "base/clock.h"
#include "base/encoding.h"
#include "base/text_file.h"
#include "base/yield.h"
#include "startup/startup_options.h"

namespace vantorel {
namespace {

struct LogState {
  std::string text;
  std::string file_path;
  LogDisplaySink* sink = nullptr;
};

LogState& State() {
  static LogState state;
  return state;
}

}  // namespace

std::string LogMessage(std::string_view text) {
  LogState& s = State();
  const size_t start = s.text.size();
  s.text += FormatLogTimestamp(LocalNow());
  s.text += '\t';
  s.text += text;
  s.text += "\r\n";
  if (Options().Unattended || s.sink == nullptr) return std::string(text);
  try {
    s.sink->OnLogLine(text, std::string_view(s.text).substr(start));
  } catch (...) {
    // The window's failures never reach the caller; the line is in the log.
  }
  return std::string(text);
}

void SaveLog(const std::string& path) {
  try {
    TextFile f;
    f.Open(path);
    f.WriteRaw(ToSystemCodePage(State().text));
    f.WriteRaw("\r\n");
    f.Close();
  } catch (...) {
    // Nothing is written and nothing is reported; a later save can still succeed.
  }
  YieldEvents();
}

const std::string& LogText() { return State().text; }

void ClearLogText() {
  State().text.clear();
  if (State().sink != nullptr && !Options().Unattended) State().sink->OnLogCleared();
}

const std::string& LogFilePath() { return State().file_path; }
void SetLogFilePath(std::string path) { State().file_path = std::move(path); }

void SetLogDisplaySink(LogDisplaySink* sink) { State().sink = sink; }

std::string_view LogBoxText(std::string_view log_text) {
  if (log_text.size() <= kLogBoxLimit) return log_text;
  const std::string_view tail = log_text.substr(log_text.size() - kLogBoxLimit);
  const size_t crlf = tail.find("\r\n");
  if (crlf == std::string_view::npos) return {};
  return tail.substr(crlf + 2);
}

}  // namespace vantorel
