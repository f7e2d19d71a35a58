#include "startup/raw_command_line.h"

#include "startup/startup_options.h"

namespace vantorel {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Reads one argument by the Windows rules from `text` at `pos` and moves `pos` past it:
// blanks end it outside quotation marks; 2n backslashes before a quotation mark give n
// backslashes and the mark opens or closes a quoted stretch, 2n+1 give n backslashes and
// a literal mark; "" inside a quoted stretch is a literal mark; other backslashes are
// literal.
std::string ReadWindowsArgument(std::string_view text, size_t& pos) {
  std::string arg;
  bool quoted = false;
  while (pos < text.size()) {
    const char c = text[pos];
    if (!quoted && IsBlank(c)) break;
    if (c == '\\') {
      size_t n = 0;
      while (pos < text.size() && text[pos] == '\\') {
        ++n;
        ++pos;
      }
      if (pos < text.size() && text[pos] == '"') {
        arg.append(n / 2, '\\');
        if (n % 2 == 1) {
          arg += '"';
          ++pos;
        }
      } else {
        arg.append(n, '\\');
      }
      continue;
    }
    if (c == '"') {
      if (quoted && pos + 1 < text.size() && text[pos + 1] == '"') {
        arg += '"';
        pos += 2;
        continue;
      }
      quoted = !quoted;
      ++pos;
      continue;
    }
    arg += c;
    ++pos;
  }
  return arg;
}

bool OnlyBlanks(std::string_view s) {
  for (char c : s)
    if (!IsBlank(c)) return false;
  return true;
}

}  // namespace

std::string_view ArgumentTextAfterProgramName(std::string_view command_line) {
  size_t pos = 0;
  bool quoted = false;
  while (pos < command_line.size() && (quoted || !IsBlank(command_line[pos]))) {
    if (command_line[pos] == '"') quoted = !quoted;
    ++pos;
  }
  while (pos < command_line.size() && IsBlank(command_line[pos])) ++pos;
  return command_line.substr(pos);
}

std::vector<std::string> SplitArgumentText(std::string_view text) {
  std::vector<std::string> args;
  size_t classic_start = 0;
  size_t pos = 0;
  auto flush_classic = [&](size_t end) {
    const std::string_view classic = text.substr(classic_start, end - classic_start);
    if (!OnlyBlanks(classic)) args.emplace_back(classic);
  };
  while (pos < text.size()) {
    const bool word_start = pos == 0 || IsBlank(text[pos - 1]);
    // A word quoted whole ("--dir=C:\My Scripts", as PowerShell passes an argument
    // with blanks) is an option too.
    const std::string_view rest = text.substr(pos);
    if (word_start &&
        (IsOptionArgument(rest) || (rest.size() > 1 && rest[0] == '"' && IsOptionArgument(rest.substr(1))))) {
      flush_classic(pos);
      args.push_back(ReadWindowsArgument(text, pos));
      // "-S DBSRV01", "--dir D:\Scripts": the value is the next word, read by the same rules.
      if (OptionTakesNextArgument(args.back())) {
        while (pos < text.size() && IsBlank(text[pos])) ++pos;
        if (pos < text.size()) args.push_back(ReadWindowsArgument(text, pos));
      }
      classic_start = pos;
      continue;
    }
    ++pos;
  }
  flush_classic(text.size());
  return args;
}

}  // namespace vantorel
