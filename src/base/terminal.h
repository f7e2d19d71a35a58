// Whether the process's stderr is a terminal someone watches, and how wide it is.
//
// A run started by hand shows a progress line there; a run under a scheduler, into a
// pipe or a file, shows nothing extra. The start-up asks once, before the run, and the
// renderers above this layer work on what it was told (and so can be tested without a
// terminal).
#pragma once

#include <string_view>

namespace vantorel {

// True when stderr is a terminal (a console on Windows; not NUL, not a pipe).
bool StderrIsTerminal();

// The terminal's width in columns, or 0 when it cannot be told (not a terminal).
int StderrColumns();

// Whether lines already drawn on stderr's terminal can be drawn again (the cursor moved up
// and the screen below it cleared, as a block of lines redrawn in place needs): true on a
// terminal that is not "dumb", and on a Windows console once it has been switched to take
// those sequences (which this does).
bool StderrTakesCursorMoves();

// What a name shortened in the middle shows in place of what was cut: "…" where the
// terminal shows UTF-8, "..." on a Windows console, whose code page may not hold it.
std::string_view TerminalEllipsis();

}  // namespace vantorel
