// Windows hands a program its command line as one text, not as an argument list.
//
// The classic switches are read from that text exactly as typed (spaces and quotation
// marks included), while an option (`--snapshot="C:\My Files\s.json"`, sqlcmd's
// `-S DBSRV01`) is one argument of its own, unquoted by the Windows rules, wherever it
// stands. These functions turn the raw text into the argument list that `ParseArguments`
// reads: every word that is an option (see `IsOptionArgument`; also behind a quotation
// mark) becomes one element, followed by the next word when the option wants it as its
// value ("--dir D:\Scripts", "-S DBSRV01"), and the classic text between them one
// element, unchanged.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vantorel {

// The text after the program's own name (and the blanks after it). The name is
// skipped as Windows does: quotation marks in it group blanks and are not part of it.
std::string_view ArgumentTextAfterProgramName(std::string_view command_line);

// The argument text split into long options and classic runs, as described above.
std::vector<std::string> SplitArgumentText(std::string_view text);

}  // namespace vantorel
