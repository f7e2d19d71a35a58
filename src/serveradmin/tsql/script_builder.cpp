#include "serveradmin/tsql/script_builder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "serveradmin/tsql/quoting.h"

namespace vantorel::tsql {

namespace {

// Length of the line break starting at `i`, or 0.
size_t BreakLength(std::string_view t, size_t i) {
  const auto c = static_cast<unsigned char>(t[i]);
  if (c == '\r') return (i + 1 < t.size() && t[i + 1] == '\n') ? 2 : 1;
  if (c == '\n' || c == '\v' || c == '\f') return 1;
  if (c == 0xC2 && i + 1 < t.size() && static_cast<unsigned char>(t[i + 1]) == 0x85) return 2;
  if (c == 0xE2 && i + 2 < t.size() && static_cast<unsigned char>(t[i + 1]) == 0x80 &&
      (static_cast<unsigned char>(t[i + 2]) == 0xA8 || static_cast<unsigned char>(t[i + 2]) == 0xA9))
    return 3;
  return 0;
}

bool IsWordChar(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '@' || c == '#' || c == '$' || c >= 0x80;
}

// Whether the line starting at `i` (up to the next break) begins with a command that a
// batch splitter or sqlcmd takes for itself.
bool LineIsHazard(std::string_view t, size_t i) {
  while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
  if (i >= t.size()) return false;
  if (t[i] == ':') return true;
  if (t[i] == '!' && i + 1 < t.size() && t[i + 1] == '!') return true;
  switch (t[i] | 0x20) {  // the first letters of the words below, either case
    case 'g':
    case 'e':
    case 'r':
    case 'q':
      break;
    default:
      return false;
  }
  static constexpr std::string_view kWords[] = {"go", "ed", "reset", "exit", "quit"};
  for (std::string_view w : kWords) {
    if (t.size() - i < w.size()) continue;
    bool match = true;
    for (size_t k = 0; k < w.size(); ++k) {
      char c = t[i + k];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (c != w[k]) {
        match = false;
        break;
      }
    }
    if (!match) continue;
    const size_t after = i + w.size();
    if (after >= t.size() || !IsWordChar(static_cast<unsigned char>(t[after]))) return true;
  }
  return false;
}

// Cut points: positions where a new piece starts (line starts of hazard lines, and the
// "(" of each "$(").
std::vector<size_t> CutPoints(std::string_view t) {
  std::vector<size_t> cuts;
  size_t i = 0;
  bool line_start = true;
  while (i < t.size()) {
    if (line_start) {
      if (i > 0 && LineIsHazard(t, i)) cuts.push_back(i);
      line_start = false;
    }
    const size_t br = BreakLength(t, i);
    if (br > 0) {
      i += br;
      line_start = true;
      continue;
    }
    if (t[i] == '$' && i + 1 < t.size() && t[i + 1] == '(') cuts.push_back(i + 1);
    ++i;
  }
  return cuts;
}

// Where the literal that goes on from the one whose closing quote is at `quote` begins
// (its line break), or npos: L ends a literal after a backslash that stands before a line
// break and goes on with " + N'".
size_t ContinuedLiteral(std::string_view t, size_t quote) {
  constexpr std::string_view kJoin = " + N'";
  if (quote == 0 || t[quote - 1] != '\\' || t.substr(quote + 1, kJoin.size()) != kJoin) return std::string_view::npos;
  const size_t next = quote + 1 + kJoin.size();
  if (next < t.size() && (t[next] == '\n' || t.substr(next, 2) == "\r\n")) return next;
  return std::string_view::npos;
}

// A statement that calls a procedure (EXEC proc ..., not EXEC (...)) or RAISERROR: their
// arguments are constants and variables only.
bool TakesOnlyConstants(std::string_view t) {
  size_t i = 0;
  while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
  auto starts = [&](std::string_view word) {
    if (t.size() - i < word.size()) return false;
    for (size_t k = 0; k < word.size(); ++k)
      if ((t[i + k] | 0x20) != word[k]) return false;
    return true;
  };
  if (starts("raiserror")) return true;
  if (!starts("exec")) return false;
  size_t j = i + 4;
  if (starts("execute")) j = i + 7;
  if (j >= t.size() || (t[j] != ' ' && t[j] != '\t')) return false;
  while (j < t.size() && (t[j] == ' ' || t[j] == '\t')) ++j;
  return j < t.size() && t[j] != '(';
}

// HasSplitterHazard for a text whose only line breaks are LF and CR LF and that holds no
// "$" (the common case, found with a few fast searches): only the lines after each LF need
// a look. nullopt for any other text.
std::optional<bool> PlainTextHasHazard(std::string_view t) {
  const char* begin = t.data();
  const char* end = begin + t.size();
  for (char c : {'$', '\v', '\f', '\xC2', '\xE2'})
    if (std::memchr(begin, c, t.size()) != nullptr) return std::nullopt;
  for (auto r = static_cast<const char*>(std::memchr(begin, '\r', t.size())); r != nullptr;
       r = static_cast<const char*>(std::memchr(r + 1, '\r', static_cast<size_t>(end - r - 1))))
    if (r + 1 == end || r[1] != '\n') return std::nullopt;  // a CR of its own is a break too
  for (auto n = static_cast<const char*>(std::memchr(begin, '\n', t.size())); n != nullptr;
       n = static_cast<const char*>(std::memchr(n + 1, '\n', static_cast<size_t>(end - n - 1))))
    if (LineIsHazard(t, static_cast<size_t>(n + 1 - begin))) return true;
  return false;
}

}  // namespace

bool HasSplitterHazard(std::string_view t) {
  if (LineIsHazard(t, 0)) return true;
  if (const std::optional<bool> plain = PlainTextHasHazard(t)) return *plain;
  // Only line breaks (and the bytes that may start one) and "$" need a closer look.
  static constexpr auto kSpecial = [] {
    std::array<bool, 256> a{};
    for (unsigned char c : {'\r', '\n', '\v', '\f', '$'}) a[c] = true;
    a[0xC2] = a[0xE2] = true;
    return a;
  }();
  for (size_t i = 0; i < t.size();) {
    const auto c = static_cast<unsigned char>(t[i]);
    if (!kSpecial[c]) {
      ++i;
      continue;
    }
    if (c == '$') {
      if (i + 1 < t.size() && t[i + 1] == '(') return true;
      ++i;
      continue;
    }
    const size_t br = BreakLength(t, i);
    if (br == 0) {
      ++i;
      continue;
    }
    i += br;
    if (LineIsHazard(t, i)) return true;
  }
  return false;
}

bool HasCommandLine(std::string_view t) {
  for (size_t i = 0; i < t.size();) {
    const size_t br = BreakLength(t, i);
    if (br == 0) {
      ++i;
      continue;
    }
    i += br;
    if (LineIsHazard(t, i)) return true;
  }
  return false;
}

std::string SafeLiteral(std::string_view text) {
  std::string out;
  size_t start = 0;
  auto piece = [&](size_t end) {
    if (!out.empty()) out += " + ";
    out += L(text.substr(start, end - start));
    start = end;
  };
  for (size_t c : CutPoints(text))
    if (c > start) piece(c);
  piece(text.size());
  return out;
}

void AppendSafeAssignment(std::string& out, std::string_view var, std::string_view text) {
  const std::vector<size_t> cuts = CutPoints(text);
  size_t start = 0;
  bool first = true;
  auto piece = [&](size_t end) {
    out += "SET ";
    out += var;
    out += " = ";
    if (!first) {
      out += var;
      out += " + ";
    }
    out += L(text.substr(start, end - start));
    out += ';';
    out += kNewline;
    first = false;
    start = end;
  };
  for (size_t c : cuts) {
    if (c > start) piece(c);
  }
  piece(text.size());
}

ScriptBuilder& ScriptBuilder::Line(std::string_view text) {
  // Only a text with a backslash can hold a continued literal.
  if (text.find('\\') != std::string_view::npos && TakesOnlyConstants(text) && LineWithVariables(text)) return *this;
  out_ += text;
  out_ += kNewline;
  return *this;
}

bool ScriptBuilder::LineWithVariables(std::string_view text) {
  std::string statement;
  std::vector<std::pair<std::string, std::string>> variables;
  size_t i = 0;
  size_t copied = 0;
  while (i < text.size()) {
    if (text[i] == '[') {
      const size_t close = [&] {
        for (size_t j = i + 1; j < text.size(); ++j) {
          if (text[j] != ']') continue;
          if (j + 1 < text.size() && text[j + 1] == ']') {
            ++j;
            continue;
          }
          return j;
        }
        return text.size();
      }();
      i = close + 1;
      continue;
    }
    if (text[i] != '\'') {
      ++i;
      continue;
    }
    const size_t start = i > 0 && (text[i - 1] == 'N' || text[i - 1] == 'n') ? i - 1 : i;
    bool continued = false;
    size_t j = i + 1;
    for (; j < text.size(); ++j) {
      if (text[j] != '\'') continue;
      if (j + 1 < text.size() && text[j + 1] == '\'') {
        ++j;
        continue;
      }
      if (const size_t next = ContinuedLiteral(text, j); next != std::string_view::npos) {
        continued = true;
        j = next - 1;
        continue;
      }
      break;
    }
    const size_t end = std::min(j + 1, text.size());
    if (continued) {
      variables.emplace_back(NewTextVariable(), std::string(text.substr(start, end - start)));
      statement.append(text.substr(copied, start - copied));
      statement += variables.back().first;
      copied = end;
    }
    i = end;
  }
  if (variables.empty()) return false;
  statement.append(text.substr(copied));
  // In one BEGIN ... END, so that it stays the one statement of an IF or ELSE.
  const std::string_view indent = text.substr(0, text.find_first_not_of(" \t"));
  out_ += indent;
  out_ += "BEGIN";
  out_ += kNewline;
  for (const auto& [name, value] : variables) {
    out_ += indent;
    out_ += "    DECLARE ";
    out_ += name;
    out_ += " nvarchar(max);";
    out_ += kNewline;
    out_ += indent;
    out_ += "    SET ";
    out_ += name;
    out_ += " = ";
    out_ += value;
    out_ += ';';
    out_ += kNewline;
  }
  out_ += "    ";
  out_ += statement;
  out_ += kNewline;
  out_ += indent;
  out_ += "END";
  out_ += kNewline;
  return true;
}

ScriptBuilder& ScriptBuilder::Raw(std::string_view text) {
  out_ += text;
  return *this;
}

ScriptBuilder& ScriptBuilder::Comment(std::string_view text) {
  out_ += "-- ";
  out_ += CommentText(text);
  out_ += kNewline;
  return *this;
}

ScriptBuilder& ScriptBuilder::Definition(std::string_view text) {
  out_ += text;
  if (text.empty() || (text.back() != '\n' && text.back() != '\r')) out_ += kNewline;
  return *this;
}

std::string ScriptBuilder::NewTextVariable() { return "@text_" + std::to_string(++variables_); }

void ScriptBuilder::FlushBatch(bool with_go, bool as_written) {
  variables_ = 0;
  if (BatchEmpty()) return;
  if (!as_written && HasSplitterHazard(std::string_view(out_).substr(batch_start_))) {
    const std::string batch = out_.substr(batch_start_);
    out_.resize(batch_start_);
    out_ += "-- This batch runs from a variable: its text holds a line or a sequence that a batch";
    out_ += kNewline;
    out_ += "-- splitter or sqlcmd would take as a command of its own.";
    out_ += kNewline;
    out_ += "DECLARE @batch nvarchar(max);";
    out_ += kNewline;
    AppendSafeAssignment(out_, "@batch", batch);
    out_ += "EXEC (@batch);";
    out_ += kNewline;
  }
  if (with_go) {
    out_ += "GO";
    out_ += kNewline;
  }
  batch_start_ = out_.size();
}

void ScriptBuilder::Go() { FlushBatch(true); }

void ScriptBuilder::GoAsWritten() { FlushBatch(true, true); }

std::string ScriptBuilder::Finish() {
  FlushBatch(true);
  return std::move(out_);
}

std::string ScriptBuilder::FinishWithoutGo() {
  FlushBatch(false);
  return std::move(out_);
}

}  // namespace vantorel::tsql
