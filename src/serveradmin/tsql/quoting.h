// Quoting of names and texts inside generated T-SQL.
//
// Every identifier the scripts write goes through `Q` (brackets, `]` doubled) and every
// string through `L` (N'…', `'` doubled), so that no name can leave its identifier or its
// literal whatever characters it holds. Names that a procedure or OBJECT_ID() parses
// again are bracketed first and then written as a literal (`QL`). Names in comments
// go through `CommentText`, which keeps them on their comment line.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace vantorel::tsql {

// [name] with every ] doubled.
std::string Q(std::string_view name);
// Q(a).Q(b)
std::string Q2(std::string_view a, std::string_view b);
// N'text' with every ' doubled. A backslash before a line break (LF or CR LF), which the
// server takes for a line continuation inside a literal and drops with the break, ends its
// literal, and the text goes on in the next: N'copy D:\Backup\' + N'<break>rem next'. Such
// a text is an expression: valid wherever an expression is; a procedure call, which takes
// constants and variables only, gets it through a variable (`ScriptBuilder::Line`).
std::string L(std::string_view text);
// The multi-part name Q(p1).Q(p2)… written as a literal: N'[p1].[p2]'.
std::string QL(std::initializer_list<std::string_view> parts);
// Bytes as 0x… in upper-case hexadecimal ("0x" alone for no bytes).
std::string Hex(const std::vector<uint8_t>& bytes);
// Text for a `--` comment: line breaks and other control characters become "?", so the
// text stays on its line; `/*` and `*/` are split ("/ *", "* /"), so that no client that
// tracks block comments takes one for the start or end of a comment.
std::string CommentText(std::string_view text);
// Whether a word from the catalog can be written unquoted where a statement takes a
// keyword (an audit action or action group: capitals and underscores, not empty).
bool IsKeywordWord(std::string_view word);

}  // namespace vantorel::tsql
