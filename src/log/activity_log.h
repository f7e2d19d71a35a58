// The activity log: one timestamped log for the whole process.
//
// `LogMessage` appends "yyyymmdd Hh:Mm:Ss" TAB text CR LF to `LogText` and, in
// interactive mode, shows the line in the window through the display sink that the
// window installs. `SaveLog` writes `LogText` and one more CR LF to a file, replacing
// it; it never fails towards its caller.
#pragma once

#include <string>
#include <string_view>

namespace vantorel {

// What the window shows of the log: the status label and the log box.
class LogDisplaySink {
 public:
  virtual ~LogDisplaySink() = default;
  // Called once per logged line, after `LogText` has grown by `line` (the whole line,
  // CR LF included). `text` is the message as passed in. The sink sets the status
  // label to " " + text, the log box to `LogBoxText(LogText())`, puts the caret at the
  // end and repaints both at once.
  virtual void OnLogLine(std::string_view text, std::string_view line) = 0;
  // Called when `LogText` was emptied (Clear Log).
  virtual void OnLogCleared() = 0;
};

// Appends one line; returns `text` unchanged. Never fails.
std::string LogMessage(std::string_view text);

// Writes the log file at `path`. Never fails and reports nothing; yields once.
void SaveLog(const std::string& path);

// The log buffer and the current run's log file path (process-wide, modMain).
const std::string& LogText();
void ClearLogText();
const std::string& LogFilePath();
void SetLogFilePath(std::string path);

// Installs the display sink (nullptr removes it). Nothing is shown while the process
// runs unattended, whatever sink is installed.
void SetLogDisplaySink(LogDisplaySink* sink);

// The part of `log_text` that the log box shows: all of it up to 30000 characters;
// beyond that, what follows the first CR LF within the newest 30000 characters.
std::string_view LogBoxText(std::string_view log_text);

// The number of characters the log box may show.
inline constexpr size_t kLogBoxLimit = 30000;

}  // namespace vantorel
