#include "startup/estate_board.h"

#include <fmt/format.h>

#include "startup/progress_line.h"

namespace vantorel {

std::string RunningLine(std::string_view server, const MemberProgressRecord* p) {
  std::string line(server);
  if (p == nullptr) return line + "  starting";
  line += "  " + p->state;
  if (!p->database.empty()) line += " " + p->database;
  if (!p->section.empty()) line += " " + p->section;
  if (!p->database.empty()) {
    line += "  " + std::to_string(p->done);
    line += p->total ? "/" + std::to_string(*p->total) : std::string("/?");
  }
  return line;
}

EstateBoard::EstateBoard(std::ostream& out, int columns, std::string ellipsis)
    : out_(out), columns_(columns > 0 ? columns : 80), ellipsis_(std::move(ellipsis)) {}

EstateBoard::~EstateBoard() { Clear(); }

void EstateBoard::Erase() {
  // Up to the first running line, then everything below it cleared.
  if (drawn_ > 0) out_ << "\x1b[" << drawn_ << "A\r\x1b[J";
  drawn_ = 0;
}

void EstateBoard::Draw() {
  // One column short of the width: a line that fills it would wrap on some terminals and
  // move every line after it.
  for (const std::string& line : lines_) out_ << ShortenMiddle(Printable(line), columns_ - 1, ellipsis_) << "\n";
  drawn_ = lines_.size();
  out_.flush();
}

void EstateBoard::Show(std::vector<std::string> lines) {
  if (lines == lines_ && drawn_ == lines_.size()) return;
  Erase();
  lines_ = std::move(lines);
  Draw();
}

void EstateBoard::Print(std::string_view line) {
  Erase();
  out_ << line << "\n";
  Draw();
}

void EstateBoard::Clear() {
  Erase();
  lines_.clear();
  out_.flush();
}

}  // namespace vantorel
