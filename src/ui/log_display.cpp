#include "ui/log_display.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QString>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace vantorel {

LogDisplay::LogDisplay(QLabel* status, QPlainTextEdit* box) : status_(status), box_(box) {}

void LogDisplay::OnLogLine(std::string_view text, std::string_view line) {
  status_->setText(QStringLiteral(" ") + QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  status_->repaint();

  const std::string& log = LogText();
  const bool follows = log.size() == log_size_ + line.size() &&
                       std::string_view(log).substr(log_size_) == line;
  if (!follows) {
    Refill();
  } else {
    Append(line);
    log_size_ = log.size();
    TrimFront(log_size_);
  }
  ShowEnd();
  box_->viewport()->repaint();
}

void LogDisplay::OnLogCleared() {
  box_->clear();
  segments_.clear();
  log_size_ = LogText().size();
  box_start_ = log_size_;
  if (log_size_ != 0) Refill();
}

void LogDisplay::Refill() {
  box_->clear();
  segments_.clear();
  const std::string& log = LogText();
  const std::string_view shown = LogBoxText(log);
  log_size_ = log.size();
  box_start_ = log.size() - shown.size();
  Append(shown);
}

void LogDisplay::Append(std::string_view lines) {
  QTextDocument* doc = box_->document();
  QTextCursor cursor(doc);
  cursor.movePosition(QTextCursor::End);
  while (!lines.empty()) {
    size_t end = lines.find("\r\n");
    size_t bytes = end == std::string_view::npos ? lines.size() : end + 2;
    std::string_view part = lines.substr(0, end == std::string_view::npos ? lines.size() : end);
    QString piece = QString::fromUtf8(part.data(), static_cast<qsizetype>(part.size()));
    if (end != std::string_view::npos) piece += QChar('\n');
    // The document may fold a CR before the line end into it, so the positions a line
    // takes are measured, not counted.
    const int before = doc->characterCount();
    cursor.insertText(piece);
    segments_.push_back(Segment{bytes, doc->characterCount() - before});
    lines.remove_prefix(bytes);
  }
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
  cursor.setPosition(chars, QTextCursor::KeepAnchor);
  cursor.removeSelectedText();
}

void LogDisplay::ShowEnd() {
  QTextCursor cursor = box_->textCursor();
  cursor.movePosition(QTextCursor::End);
  box_->setTextCursor(cursor);
}

}  // namespace vantorel
