// The window's view of the activity log: the status label and the log box.
//
// On every logged line the label shows " " + the message and the box the newest part
// of the log (`LogBoxText(LogText())`: at most 30000 characters, starting at a line),
// with the caret at the end; both are repainted at once, without yielding, so they
// follow a long run. The box is not refilled on every line: the new line is appended
// and whole lines are dropped from the front until the box holds exactly what the
// rule gives, which keeps a long run as fast as an unattended one. Should the log have
// changed behind its back, the box is refilled from the rule.
#pragma once

#include <cstddef>
#include <deque>
#include <string_view>

#include "log/activity_log.h"

class QLabel;
class QPlainTextEdit;

namespace vantorel {

class LogDisplay : public LogDisplaySink {
 public:
  LogDisplay(QLabel* status, QPlainTextEdit* box);

  void OnLogLine(std::string_view text, std::string_view line) override;
  void OnLogCleared() override;

  // Refills the box from `LogBoxText(LogText())`.
  void Refill();

 private:
  struct Segment {
    size_t bytes;  // in LogText, CR LF included
    int chars;     // positions in the box's document
  };
  void Append(std::string_view lines);
  void TrimFront(size_t log_size);
  void ShowEnd();

  QLabel* status_;
  QPlainTextEdit* box_;
  std::deque<Segment> segments_;
  size_t log_size_ = 0;   // the size of LogText the box reflects
  size_t box_start_ = 0;  // where the box starts in LogText
};

}  // namespace vantorel
