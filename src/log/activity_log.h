// The activity log: timestamped lines, kept in memory, shown while a display is
// attached, and saved to a file.
//
// `Message` appends "yyyymmdd Hh:Mm:Ss" TAB text CR LF to the log's text and shows the
// line on the attached display (the window attaches one; an unattended run has none,
// so nothing is ever shown then). `Save` writes the text and one more CR LF to a file,
// replacing it; it never fails towards its caller.
//
// The program keeps one log for the whole process (`ProcessLog`); `LogMessage`,
// `SaveLog`, `LogText` and `LogFilePath` are that log's face. A script run writes to
// the log its environment gives it, so a test can hand it one of its own.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "base/clock.h"

namespace vantorel {

// What the window shows of the log: the status label and the log box.
class LogDisplaySink {
 public:
  virtual ~LogDisplaySink() = default;
  // Called once per logged line, after the log's text has grown by `line` (the whole
  // line, CR LF included). `text` is the message as passed in. The sink sets the status
  // label to " " + text, the log box to `LogBoxText(LogText())`, puts the caret at the
  // end and repaints both at once.
  virtual void OnLogLine(std::string_view text, std::string_view line) = 0;
  // Called when the log's text was emptied (Clear Log).
  virtual void OnLogCleared() = 0;
};

class ActivityLog {
 public:
  // `now` stamps the lines (the machine's clock unless a test fixes it).
  explicit ActivityLog(std::function<SystemTime()> now = SystemNow);
  ActivityLog(const ActivityLog&) = delete;
  ActivityLog& operator=(const ActivityLog&) = delete;

  // Appends one line; returns `text` unchanged. Never fails.
  std::string Message(std::string_view text);
  // Writes the log file at `path`. Never fails towards its caller and reports nothing;
  // yields once. Returns whether the file was written, for a caller that must not lose it.
  bool Save(const std::string& path) const;
  // The same save, telling its caller what became of it: empty when the file was
  // written, else why not (for the one line an unattended run prints on stderr). Still
  // never fails.
  std::string SaveTellingWhy(const std::string& path) const;

  const std::string& Text() const { return text_; }
  void Clear();

  // The current run's log file, set by whoever starts the run.
  const std::string& FilePath() const { return file_path_; }
  void SetFilePath(std::string path) { file_path_ = std::move(path); }

  // Attaches the display (nullptr detaches it).
  void SetDisplay(LogDisplaySink* sink) { sink_ = sink; }

 private:
  std::function<SystemTime()> now_;
  std::string text_;
  std::string file_path_;
  LogDisplaySink* sink_ = nullptr;
};

// The process's log (modMain's `LogText` and `LogFilePath`).
ActivityLog& ProcessLog();

// The process log's operations under their usual names.
std::string LogMessage(std::string_view text);
bool SaveLog(const std::string& path);
const std::string& LogText();
void ClearLogText();
const std::string& LogFilePath();
void SetLogFilePath(std::string path);
void SetLogDisplaySink(LogDisplaySink* sink);

// The part of `log_text` that the log box shows: all of it up to 30000 characters;
// beyond that, what follows the first CR LF within the newest 30000 characters.
std::string_view LogBoxText(std::string_view log_text);

// The number of characters the log box may show.
inline constexpr size_t kLogBoxLimit = 30000;

}  // namespace vantorel
