#include "serveradmin/tsql/quoting.h"

namespace vantorel::tsql {

namespace {

void AppendDoubled(std::string& out, std::string_view text, char c) {
  for (char ch : text) {
    out += ch;
    if (ch == c) out += c;
  }
}

}  // namespace

std::string Q(std::string_view name) {
  std::string out;
  out.reserve(name.size() + 2);
  out += '[';
  AppendDoubled(out, name, ']');
  out += ']';
  return out;
}

std::string Q2(std::string_view a, std::string_view b) {
  std::string out = Q(a);
  out += '.';
  out += Q(b);
  return out;
}

std::string L(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 3);
  out += "N'";
  for (size_t i = 0; i < text.size(); ++i) {
    const char ch = text[i];
    out += ch;
    if (ch == '\'') {
      out += '\'';
    } else if (ch == '\\' && i + 1 < text.size() &&
               (text[i + 1] == '\n' || (text[i + 1] == '\r' && i + 2 < text.size() && text[i + 2] == '\n'))) {
      // The server would take the backslash and the line break for a line continuation
      // and drop both: the literal ends after the backslash and the next one goes on.
      out += "' + N'";
    }
  }
  out += '\'';
  return out;
}

std::string QL(std::initializer_list<std::string_view> parts) {
  std::string name;
  bool first = true;
  for (std::string_view p : parts) {
    if (!first) name += '.';
    first = false;
    name += Q(p);
  }
  return L(name);
}

std::string Hex(const std::vector<uint8_t>& bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out = "0x";
  out.reserve(2 + bytes.size() * 2);
  for (uint8_t b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 0xF];
  }
  return out;
}

std::string CommentText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) {
      out += '?';
    } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x85) {
      out += '?';  // U+0085 next line
      ++i;
    } else if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
               (static_cast<unsigned char>(text[i + 2]) == 0xA8 || static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
      out += '?';  // U+2028 / U+2029 line and paragraph separators
      i += 2;
    } else if ((c == '/' && i + 1 < text.size() && text[i + 1] == '*') ||
               (c == '*' && i + 1 < text.size() && text[i + 1] == '/')) {
      // A splitter that tracks block comments would otherwise stop splitting at GO.
      out += static_cast<char>(c);
      out += ' ';
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

bool IsKeywordWord(std::string_view word) {
  if (word.empty()) return false;
  for (char c : word)
    if (!((c >= 'A' && c <= 'Z') || c == '_')) return false;
  return true;
}

}  // namespace vantorel::tsql
