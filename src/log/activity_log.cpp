#include "log/activity_log.h"

#include "base/encoding.h"
#include "base/error.h"
#include "base/text_file.h"
#include "base/yield.h"

namespace vantorel {

ActivityLog::ActivityLog(std::function<SystemTime()> now) : now_(std::move(now)) {}

std::string ActivityLog::Message(std::string_view text) {
  const size_t start = text_.size();
  text_ += FormatLogTimestamp(ToLocal(now_()));
  text_ += '\t';
  text_ += text;
  text_ += "\r\n";
  if (sink_ == nullptr) return std::string(text);
  try {
    sink_->OnLogLine(text, std::string_view(text_).substr(start));
  } catch (...) {
    // The window's failures never reach the caller; the line is in the log.
  }
  return std::string(text);
}

bool ActivityLog::Save(const std::string& path) const { return SaveTellingWhy(path).empty(); }

std::string ActivityLog::SaveTellingWhy(const std::string& path) const {
  std::string why;
  try {
    TextFile f;
    f.Open(path);
    f.WriteText(text_);
    f.WriteText("\r\n");
    f.Close();
  } catch (const VError& e) {
    // Nothing is written; a later save can still succeed.
    why = e.Detail().empty() ? StandardMessage(e.Number()) : e.Detail();
  } catch (const std::exception& e) {
    why = e.what();
  } catch (...) {
    why = "the log could not be written";
  }
  YieldEvents();
  return why;
}

void ActivityLog::Clear() {
  text_.clear();
  if (sink_ != nullptr) sink_->OnLogCleared();
}

ActivityLog& ProcessLog() {
  static ActivityLog log;
  return log;
}

std::string LogMessage(std::string_view text) { return ProcessLog().Message(text); }
bool SaveLog(const std::string& path) { return ProcessLog().Save(path); }
const std::string& LogText() { return ProcessLog().Text(); }
void ClearLogText() { ProcessLog().Clear(); }
const std::string& LogFilePath() { return ProcessLog().FilePath(); }
void SetLogFilePath(std::string path) { ProcessLog().SetFilePath(std::move(path)); }
void SetLogDisplaySink(LogDisplaySink* sink) { ProcessLog().SetDisplay(sink); }

std::string_view LogBoxText(std::string_view log_text) {
  if (log_text.size() <= kLogBoxLimit) return log_text;
  const std::string_view tail = log_text.substr(log_text.size() - kLogBoxLimit);
  const size_t crlf = tail.find("\r\n");
  if (crlf == std::string_view::npos) return {};
  return tail.substr(crlf + 2);
}

}  // namespace vantorel
