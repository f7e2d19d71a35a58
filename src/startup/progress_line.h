// The progress of an unattended run on stderr, for someone who watches it.
//
// On a terminal one line is redrawn in place (a carriage return, at most about ten
// times a second, and every second while a step takes long, so the elapsed time shows
// the run is alive): the phase, the server and the database, the kind being scripted,
// the objects done of those known, the files written and the time elapsed. It never
// wraps: names are shortened in the middle to the terminal's width. `Clear` removes it
// before any other line is printed. The plain style prints one whole line for each
// database and phase instead, for logs that keep every line (CI, Task Scheduler).
// Either way the events are counted into the run's `RunTally` first.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>

#include "engine/run_progress.h"
#include "engine/run_tally.h"

namespace vantorel {

// `text` cut in the middle to at most `columns` terminal columns, `ellipsis` standing
// for what was cut; unchanged when it fits. Multi-byte characters stay whole; East
// Asian wide characters count two columns.
std::string ShortenMiddle(std::string_view text, int columns, std::string_view ellipsis);

// The columns `text` (UTF-8) takes on a terminal.
int DisplayWidth(std::string_view text);

// `text` with control characters (a name may hold an escape sequence) shown as "?".
std::string Printable(std::string_view text);

class ProgressLine : public RunProgress {
 public:
  enum class Style { kRedrawn, kPlain };
  // `columns` 0: the width is not known (80 is assumed).
  ProgressLine(RunTally& tally, std::ostream& out, Style style, int columns, std::string ellipsis, SteadyNow now,
               bool ticking = true);
  ~ProgressLine() override;

  void PhaseStarted(RunPhase phase, std::string_view database, std::string_view section) override;
  void DatabaseStarted(std::string_view database) override;
  void ObjectsKnown(int64_t total) override;
  void ObjectsScripted(std::string_view section, int64_t count) override;
  void ObjectSkipped(std::string_view section) override;
  void FileWritten(std::string_view section, const std::string& path) override;
  void FailureLogged(int32_t number, std::string_view detail) override;

  // Removes the redrawn line (nothing in the plain style) and stops redrawing it.
  void Clear();

  // The line as it would be drawn now, fitted to the width.
  std::string Text() const;

 private:
  void Changed(bool new_phase);
  void DrawLocked();
  void Tick();

  RunTally& tally_;
  std::ostream& out_;
  Style style_;
  int columns_;
  std::string ellipsis_;
  SteadyNow now_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool stopped_ = false;
  bool dirty_ = false;
  bool phase_told_ = false;
  size_t drawn_width_ = 0;  // of the line on screen; 0: none
  std::chrono::steady_clock::time_point last_draw_{};
  std::thread ticker_;
};

}  // namespace vantorel
