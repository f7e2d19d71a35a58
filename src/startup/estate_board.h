// What an estate run shows on a terminal while it runs: one line per server that is
// running (its state, the database it is in, the objects done of those known there),
// redrawn in place; a server that ends scrolls up as its summary line above them, and so
// does every line its run printed. Only on a terminal that takes cursor moves; elsewhere
// the estate run shows its summary lines alone.
#pragma once

#include <chrono>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "startup/estate_member.h"

namespace vantorel {

// The line of a running server: "SALES01  scripting pubs Tables  120/560".
std::string RunningLine(std::string_view server, const MemberProgressRecord* progress);

class EstateBoard {
 public:
  // `columns` 0: the width is not known (80 is assumed).
  EstateBoard(std::ostream& out, int columns, std::string ellipsis);
  ~EstateBoard();
  EstateBoard(const EstateBoard&) = delete;
  EstateBoard& operator=(const EstateBoard&) = delete;

  // Draws `lines` (one per running server) in place of those drawn before; nothing when
  // they are the same.
  void Show(std::vector<std::string> lines);
  // `line` above the running lines, for good.
  void Print(std::string_view line);
  // Removes the running lines.
  void Clear();

 private:
  void Erase();
  void Draw();

  std::ostream& out_;
  int columns_;
  std::string ellipsis_;
  std::vector<std::string> lines_;
  size_t drawn_ = 0;  // lines on the screen below the printed ones
};

}  // namespace vantorel
