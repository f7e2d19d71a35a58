#include "ui/log_display.h"

#include <algorithm>

#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QString>
#include <QTextCursor>
#include <QTextDocument>

namespace vantorel {

LogDisplay::LogDisplay(QLabel* status, QPlainTextEdit* box, std::chrono::milliseconds refresh_interval)
    : status_(status), box_(box), refresh_(refresh_interval) {
  pending_timer_.setSingleShot(true);
  QObject::connect(&pending_timer_, &QTimer::timeout, [this] { Flush(); });
}

void LogDisplay::OnLogLine(std::string_view text, std::string_view) {
  status_text_.assign(text);
  status_dirty_ = true;
  if (refresh_.count() == 0) {
    Flush();
    return;
  }
  // Refreshing takes at most about a tenth of the time: on a slow display the pace
  // slows down rather than the run.
  const auto interval = std::max<std::chrono::steady_clock::duration>(refresh_, 10 * last_flush_cost_);
  const auto elapsed = std::chrono::steady_clock::now() - last_flush_;
  if (elapsed >= interval) {
    Flush();
    return;
  }
  if (!pending_timer_.isActive()) {
    pending_timer_.start(static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(interval - elapsed).count()));
  }
}

void LogDisplay::OnLogCleared() {
  pending_timer_.stop();
  box_->clear();
  segments_.clear();
  log_size_ = LogText().size();
  box_start_ = log_size_;
  if (log_size_ != 0) Refill();
  box_->viewport()->repaint();
}

void LogDisplay::Flush() {
  pending_timer_.stop();
  last_flush_ = std::chrono::steady_clock::now();
  if (status_dirty_) {
    status_->setText(QStringLiteral(" ") +
                     QString::fromUtf8(status_text_.data(), static_cast<qsizetype>(status_text_.size())));
    status_dirty_ = false;
  }
  status_->repaint();

  const std::string& log = LogText();
  if (log.size() < log_size_) {
    Refill();  // emptied (and grown again) without the box being told
  } else if (log.size() > log_size_) {
    const std::string_view fresh = std::string_view(log).substr(log_size_);
    if (fresh.size() >= kLogBoxLimit) {
      Refill();  // all the box held is going anyway
    } else {
      Append(fresh);
      log_size_ = log.size();
      TrimFront(log_size_);
    }
  }
  ShowEnd();
  box_->viewport()->repaint();
  last_flush_cost_ = std::chrono::steady_clock::now() - last_flush_;
}

void LogDisplay::Refill() {
  segments_.clear();
  const std::string& log = LogText();
  const std::string_view shown = LogBoxText(log);
  log_size_ = log.size();
  box_start_ = log.size() - shown.size();
  box_->clear();
  Append(shown);
}

void LogDisplay::Append(std::string_view lines) {
  if (lines.empty()) return;
  QTextDocument* doc = box_->document();
  QTextCursor cursor(doc);
  cursor.movePosition(QTextCursor::End);
  // One insertion for all the lines. A lone CR inside a message becomes LF first: the
  // document would take it as a line end anyway, and would fold it with a following
  // LF into one, which would put the positions counted here out of step.
  QString all;
  all.reserve(static_cast<qsizetype>(lines.size()));
  while (!lines.empty()) {
    const size_t end = lines.find("\r\n");
    const size_t bytes = end == std::string_view::npos ? lines.size() : end + 2;
    const std::string_view part = lines.substr(0, end == std::string_view::npos ? lines.size() : end);
    QString piece = QString::fromUtf8(part.data(), static_cast<qsizetype>(part.size()));
    piece.replace(QChar('\r'), QChar('\n'));
    if (end != std::string_view::npos) piece += QChar('\n');
    segments_.push_back(Segment{bytes, static_cast<int>(piece.size())});
    all += piece;
    lines.remove_prefix(bytes);
  }
  cursor.insertText(all);
}

void LogDisplay::TrimFront(size_t log_size) {
  if (log_size <= kLogBoxLimit) return;
  // The box starts after the first CR LF whose CR lies within the newest characters.
  const size_t tail_start = log_size - kLogBoxLimit;
  int chars = 0;
  while (!segments_.empty() && box_start_ < tail_start + 2) {
    box_start_ += segments_.front().bytes;
    chars += segments_.front().chars;
    segments_.pop_front();
  }
  if (chars == 0) return;
  QTextCursor cursor(box_->document());
  cursor.setPosition(0);
  cursor.setPosition(std::min(chars, box_->document()->characterCount() - 1), QTextCursor::KeepAnchor);
  cursor.removeSelectedText();
}

void LogDisplay::ShowEnd() {
  QTextCursor cursor = box_->textCursor();
  cursor.movePosition(QTextCursor::End);
  box_->setTextCursor(cursor);
}

}  // namespace vantorel
