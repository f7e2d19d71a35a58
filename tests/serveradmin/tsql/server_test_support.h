// Helpers for the server-level scripter's tests: CR LF goldens, and a small reader of
// T-SQL text that splits it into batches the way sqlcmd does and tells what lies outside
// identifiers, literals and comments, so a test can prove a name never leaves its quotes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "serveradmin/model/catalog_model.h"

namespace vantorel::tsql::testing {

// The text with every "\n" made "\r\n" (goldens are written with "\n").
inline std::string Crlf(std::string_view lf) {
  std::string out;
  for (char c : lf) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// Whether every line break of `text` is CR LF and the text ends in one.
inline bool AllCrlf(std::string_view text) {
  if (text.empty()) return true;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) return false;
    if (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n')) return false;
  }
  return text.size() >= 2 && text.substr(text.size() - 2) == "\r\n";
}

struct Scan {
  std::string code;                   // text outside identifiers, literals and comments
  std::vector<std::string> literals;  // the values of the string literals, as the server reads them
  std::string error;                  // empty when every token is closed
};

// Where the literal that goes on from the one closed at `quote` begins (after its own
// quote), or npos: a literal that ends in a backslash before " + N'" and a line break is
// continued by the next (the form that keeps the backslash from meeting the break).
inline size_t JoinedLiteral(std::string_view t, size_t quote) {
  constexpr std::string_view kJoin = " + N'";
  if (quote == 0 || t[quote - 1] != '\\' || t.substr(quote + 1, kJoin.size()) != kJoin) return std::string_view::npos;
  const size_t next = quote + 1 + kJoin.size();
  if (next < t.size() && (t[next] == '\n' || t.substr(next, 2) == "\r\n")) return next;
  return std::string_view::npos;
}

// Reads the literal whose opening quote is at `quote` (with the literals joined to it)
// into `lit`; the position after its closing quote, or npos when it is not closed.
inline size_t ReadLiteral(std::string_view t, size_t quote, std::string& lit) {
  for (size_t j = quote + 1; j < t.size(); ++j) {
    if (t[j] == '\'') {
      if (j + 1 < t.size() && t[j + 1] == '\'') {
        lit += '\'';
        ++j;
        continue;
      }
      if (const size_t next = JoinedLiteral(t, j); next != std::string_view::npos) {
        j = next - 1;
        continue;
      }
      return j + 1;
    }
    if (t[j] == '\\' && j + 1 < t.size() && t[j + 1] == '\n') {
      ++j;
      continue;
    }
    if (t[j] == '\\' && j + 2 < t.size() && t[j + 1] == '\r' && t[j + 2] == '\n') {
      j += 2;
      continue;
    }
    lit += t[j];
  }
  return std::string_view::npos;
}

// Reads one batch: [identifiers] with ]], 'literals' with '' (N prefix left in code),
// -- comments to the end of the line, nested /* */ comments. A literal's value is read as
// the server reads it: a backslash before a line break (LF or CR LF) is a line
// continuation, dropped with the break; a literal continued as L continues it is one value.
inline Scan ScanBatch(std::string_view t) {
  Scan s;
  size_t i = 0;
  while (i < t.size()) {
    const char c = t[i];
    if (c == '[') {
      size_t j = i + 1;
      for (;; ++j) {
        if (j >= t.size()) {
          s.error = "unterminated identifier";
          return s;
        }
        if (t[j] == ']') {
          if (j + 1 < t.size() && t[j + 1] == ']') {
            ++j;
            continue;
          }
          break;
        }
      }
      s.code += "[]";
      i = j + 1;
    } else if (c == '\'') {
      std::string lit;
      const size_t end = ReadLiteral(t, i, lit);
      if (end == std::string_view::npos) {
        s.error = "unterminated literal";
        return s;
      }
      s.literals.push_back(lit);
      s.code += "''";
      i = end;
    } else if (c == '-' && i + 1 < t.size() && t[i + 1] == '-') {
      while (i < t.size() && t[i] != '\r' && t[i] != '\n') ++i;
    } else if (c == '/' && i + 1 < t.size() && t[i + 1] == '*') {
      int depth = 0;
      for (;;) {
        if (i + 1 >= t.size()) {
          s.error = "unterminated comment";
          return s;
        }
        if (t[i] == '/' && t[i + 1] == '*') {
          ++depth;
          i += 2;
        } else if (t[i] == '*' && t[i + 1] == '/') {
          i += 2;
          if (--depth == 0) break;
        } else {
          ++i;
        }
      }
      s.code += ' ';
    } else {
      s.code += c;
      ++i;
    }
  }
  return s;
}

// Splits at lines that hold only GO (any case, blanks around), as sqlcmd and SSMS do,
// also inside literals and comments.
inline std::vector<std::string> SplitBatches(std::string_view text) {
  std::vector<std::string> batches;
  std::string cur;
  size_t i = 0;
  while (i < text.size()) {
    size_t e = text.find('\n', i);
    if (e == std::string_view::npos)
      e = text.size();
    else
      ++e;
    std::string_view line = text.substr(i, e - i);
    std::string_view trimmed = line;
    while (!trimmed.empty() &&
           (trimmed.back() == '\n' || trimmed.back() == '\r' || trimmed.back() == ' ' || trimmed.back() == '\t'))
      trimmed.remove_suffix(1);
    while (!trimmed.empty() && (trimmed.front() == ' ' || trimmed.front() == '\t')) trimmed.remove_prefix(1);
    if (trimmed.size() == 2 && (trimmed[0] == 'g' || trimmed[0] == 'G') && (trimmed[1] == 'o' || trimmed[1] == 'O')) {
      batches.push_back(cur);
      cur.clear();
    } else {
      cur += line;
    }
    i = e;
  }
  if (!cur.empty()) batches.push_back(cur);
  return batches;
}

// The text a batch runs when it was written as `SET @batch = …; EXEC (@batch);`, or
// empty text for an ordinary batch.
inline std::string InnerBatch(std::string_view batch) {
  if (batch.find("DECLARE @batch nvarchar(max);") == std::string_view::npos) return {};
  std::string inner;
  size_t i = 0;
  while ((i = batch.find("SET @batch = ", i)) != std::string_view::npos) {
    const size_t end = ReadLiteral(batch, batch.find("N'", i) + 1, inner);
    if (end == std::string_view::npos) break;
    i = end;
  }
  return inner;
}

// Empty when `text` splits into batches that each read cleanly and whose code outside
// quotes holds no `marker`; else what went wrong.
inline std::string CheckContained(std::string_view text, std::string_view marker) {
  for (const std::string& batch : SplitBatches(text)) {
    const Scan s = ScanBatch(batch);
    if (!s.error.empty()) return s.error + " in batch:\n" + batch;
    if (s.code.find(marker) != std::string::npos) return "marker outside quotes in batch:\n" + batch;
    const std::string inner = InnerBatch(batch);
    if (!inner.empty()) {
      const Scan si = ScanBatch(inner);
      if (!si.error.empty()) return si.error + " in inner batch:\n" + inner;
      if (si.code.find(marker) != std::string::npos) return "marker outside quotes in inner batch:\n" + inner;
    }
  }
  return {};
}

}  // namespace vantorel::tsql::testing
