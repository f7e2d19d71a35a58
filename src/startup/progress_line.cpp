#include "startup/progress_line.h"

#include <algorithm>
#include <vector>

#include <fmt/format.h>

namespace vantorel {
namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
constexpr auto kTickInterval = std::chrono::seconds(1);

// The code point starting at `i` and the length of its sequence; a broken sequence
// is one byte.
char32_t Decode(std::string_view s, size_t i, size_t& length) {
  const auto b = static_cast<unsigned char>(s[i]);
  length = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 1;
  if (i + length > s.size()) length = 1;
  if (length == 1) return b;
  char32_t c = b & (0x7F >> length);
  for (size_t k = 1; k < length; ++k) {
    const auto n = static_cast<unsigned char>(s[i + k]);
    if ((n & 0xC0) != 0x80) {
      length = 1;
      return b;
    }
    c = (c << 6) | (n & 0x3F);
  }
  return c;
}

int Columns(char32_t c) {
  const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
                    (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
                    (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1FAFF) || (c >= 0x20000 && c <= 0x3FFFD);
  return wide ? 2 : 1;
}

std::string Elapsed(std::chrono::steady_clock::duration d) {
  const auto s = std::chrono::duration_cast<std::chrono::seconds>(d).count();
  if (s >= 3600) return fmt::format("{}:{:02}:{:02}", s / 3600, s / 60 % 60, s % 60);
  return fmt::format("{}:{:02}", s / 60, s % 60);
}

}  // namespace

int DisplayWidth(std::string_view text) {
  int width = 0;
  for (size_t i = 0; i < text.size();) {
    size_t n = 1;
    width += Columns(Decode(text, i, n));
    i += n;
  }
  return width;
}

std::string Printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    size_t n = 1;
    const char32_t c = Decode(text, i, n);
    if (c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F)) {
      out += '?';
    } else {
      out.append(text.substr(i, n));
    }
    i += n;
  }
  return out;
}

std::string ShortenMiddle(std::string_view text, int columns, std::string_view ellipsis) {
  if (DisplayWidth(text) <= columns) return std::string(text);
  const int mark = DisplayWidth(ellipsis);
  if (columns < mark) return std::string();
  if (columns == mark) return std::string(ellipsis);
  const int keep = columns - mark;
  const int head_width = (keep + 1) / 2;
  const int tail_width = keep - head_width;
  // The head: whole characters from the front while they fit.
  std::string head;
  int w = 0;
  size_t i = 0;
  while (i < text.size()) {
    size_t n = 1;
    const int cw = Columns(Decode(text, i, n));
    if (w + cw > head_width) break;
    w += cw;
    i += n;
  }
  head = std::string(text.substr(0, i));
  // The tail: whole characters from the back while they fit.
  std::vector<size_t> starts;
  for (size_t k = i; k < text.size();) {
    size_t n = 1;
    Decode(text, k, n);
    starts.push_back(k);
    k += n;
  }
  size_t tail_start = text.size();
  int tw = 0;
  for (auto it = starts.rbegin(); it != starts.rend(); ++it) {
    size_t n = 1;
    const int cw = Columns(Decode(text, *it, n));
    if (tw + cw > tail_width) break;
    tw += cw;
    tail_start = *it;
  }
  return head + std::string(ellipsis) + std::string(text.substr(tail_start));
}

ProgressLine::ProgressLine(RunTally& tally, std::ostream& out, Style style, int columns, std::string ellipsis,
                           SteadyNow now, bool ticking)
    : tally_(tally),
      out_(out),
      style_(style),
      columns_(columns > 0 ? columns : 80),
      ellipsis_(std::move(ellipsis)),
      now_(std::move(now)) {
  if (style_ == Style::kRedrawn && ticking) ticker_ = std::thread([this] { Tick(); });
}

ProgressLine::~ProgressLine() { Clear(); }

void ProgressLine::PhaseStarted(RunPhase phase, std::string_view database, std::string_view section) {
  std::lock_guard lock(mutex_);
  const bool new_phase = !phase_told_ || phase != tally_.Phase() || database != tally_.Database();
  phase_told_ = true;
  tally_.PhaseStarted(phase, database, section);
  Changed(new_phase);
}

void ProgressLine::DatabaseStarted(std::string_view database) {
  std::lock_guard lock(mutex_);
  // The database's catalog is read first: a phase of its own.
  tally_.DatabaseStarted(database);
  phase_told_ = true;
  Changed(true);
}

void ProgressLine::ObjectsKnown(int64_t total) {
  std::lock_guard lock(mutex_);
  tally_.ObjectsKnown(total);
  Changed(false);
}

void ProgressLine::ObjectsScripted(std::string_view section, int64_t count) {
  std::lock_guard lock(mutex_);
  tally_.ObjectsScripted(section, count);
  Changed(false);
}

void ProgressLine::ObjectSkipped(std::string_view section) {
  std::lock_guard lock(mutex_);
  tally_.ObjectSkipped(section);
  Changed(false);
}

void ProgressLine::FileWritten(std::string_view section, const std::string& path) {
  std::lock_guard lock(mutex_);
  tally_.FileWritten(section, path);
  Changed(false);
}

void ProgressLine::FailureLogged(int32_t number, std::string_view detail) {
  std::lock_guard lock(mutex_);
  tally_.FailureLogged(number, detail);
  Changed(false);
}

void ProgressLine::Clear() {
  {
    std::lock_guard lock(mutex_);
    if (stopped_) return;
    stopped_ = true;
    if (style_ == Style::kRedrawn && drawn_width_ > 0) {
      out_ << '\r' << std::string(drawn_width_, ' ') << '\r';
      out_.flush();
      drawn_width_ = 0;
    }
  }
  wake_.notify_all();
  if (ticker_.joinable()) ticker_.join();
}

std::string ProgressLine::Text() const {
  const std::string phase(PhaseText(tally_.Phase()));
  const std::string section = Printable(tally_.Section());
  std::string figures;
  if (!tally_.Database().empty()) {
    const std::optional<int64_t> known = tally_.DatabaseKnown();
    figures += known ? fmt::format("  {}/{} objects", tally_.DatabaseDone(), *known)
                     : fmt::format("  {} objects", tally_.DatabaseDone());
  }
  figures += fmt::format("  {} files  {}", tally_.FilesWritten(), Elapsed(tally_.Elapsed()));
  std::string server = Printable(tally_.Server().name);
  std::string database = Printable(tally_.Database());
  // The plain lines are never redrawn and may be as long as they are.
  const std::string head =
      phase + (section.empty() || tally_.Phase() == RunPhase::kReadingCatalog ? "" : " " + section);
  auto compose = [&] { return head + "  " + server + (database.empty() ? "" : "/" + database) + figures; };
  if (style_ == Style::kPlain) return compose();
  // One column is left free: a line that fills the last column wraps on some terminals.
  const int width = columns_ - 1;
  const int fixed = DisplayWidth(head) + 2 + DisplayWidth(figures) + (database.empty() ? 0 : 1);
  const int budget = width - fixed;
  const int sw = DisplayWidth(server);
  const int dw = DisplayWidth(database);
  if (sw + dw > budget && budget > 0) {
    // The longer name gives way first; each keeps at least half the room.
    const int half = budget / 2;
    int s_room = sw;
    int d_room = dw;
    if (sw > half && dw > budget - half) {
      s_room = database.empty() ? budget : half;
      d_room = budget - s_room;
    } else if (sw > dw) {
      s_room = budget - dw;
    } else {
      d_room = budget - sw;
    }
    server = ShortenMiddle(server, std::max(s_room, 1), ellipsis_);
    if (!database.empty()) database = ShortenMiddle(database, std::max(d_room, 1), ellipsis_);
  }
  return ShortenMiddle(compose(), width, ellipsis_);
}

void ProgressLine::Changed(bool new_phase) {
  if (stopped_) return;
  if (style_ == Style::kPlain) {
    if (!new_phase) return;
    out_ << "vantorel: " << Text() << '\n';
    out_.flush();
    return;
  }
  dirty_ = true;
  if (now_() - last_draw_ >= kRedrawInterval) DrawLocked();
}

void ProgressLine::DrawLocked() {
  const std::string text = Text();
  const size_t width = static_cast<size_t>(DisplayWidth(text));
  out_ << '\r' << text;
  // What is left of a longer line before it.
  if (drawn_width_ > width) out_ << std::string(drawn_width_ - width, ' ') << '\r' << text;
  out_.flush();
  drawn_width_ = std::max<size_t>(width, 1);
  last_draw_ = now_();
  dirty_ = false;
}

// Redraws what changed since the last draw, and the elapsed time every second while a
// step takes long.
void ProgressLine::Tick() {
  std::unique_lock lock(mutex_);
  while (!stopped_) {
    wake_.wait_for(lock, dirty_ ? std::chrono::duration_cast<std::chrono::steady_clock::duration>(kRedrawInterval)
                                : std::chrono::duration_cast<std::chrono::steady_clock::duration>(kTickInterval));
    if (stopped_) break;
    const auto since = now_() - last_draw_;
    if ((dirty_ && since >= kRedrawInterval) || since >= kTickInterval) DrawLocked();
  }
}

}  // namespace vantorel
