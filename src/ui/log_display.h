// The window's view of the activity log: the status label and the log box.
//
// The label shows " " + the newest message and the box the newest part of the log
// (`LogBoxText(LogText())`: at most 30000 characters, starting at a line), with the
// caret at the end. Both follow the log as it grows and are repainted without
// waiting for the event queue, so they keep up with a long run that holds the thread.
//
// A run can log thousands of lines a second, far more often than a screen shows a new
// picture, so the widgets are brought up to date and repainted at most once per
// `refresh_interval`, and never more often than ten times the last refresh took (a
// line after a quiet spell shows at once; a burst shows at the screen's pace); the
// last lines of a burst follow when the interval is over and the event queue runs, or
// when `Flush` is called. The box is not refilled on every update: the new lines are
// appended and whole lines dropped from the front until it holds exactly what the rule
// gives; after a burst longer than the box, or when the log changed behind its back,
// it is refilled from the rule.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

#include <QTimer>

#include "log/activity_log.h"

class QLabel;
class QPlainTextEdit;

namespace vantorel {

class LogDisplay : public LogDisplaySink {
 public:
  // 16 ms: about one screen refresh. Zero updates and repaints on every line.
  static constexpr std::chrono::milliseconds kDefaultRefresh{16};

  LogDisplay(QLabel* status, QPlainTextEdit* box, std::chrono::milliseconds refresh_interval = kDefaultRefresh);

  void OnLogLine(std::string_view text, std::string_view line) override;
  void OnLogCleared() override;

  // Brings the label and the box up to date now and repaints them.
  void Flush();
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
  std::chrono::milliseconds refresh_;
  std::chrono::steady_clock::time_point last_flush_{};
  std::chrono::steady_clock::duration last_flush_cost_{};
  QTimer pending_timer_;     // a flush when the event queue next runs
  std::string status_text_;  // the newest message, not yet on the label
  bool status_dirty_ = false;
  std::deque<Segment> segments_;
  size_t log_size_ = 0;   // the size of LogText the box reflects
  size_t box_start_ = 0;  // where the box starts in LogText
};

}  // namespace vantorel
