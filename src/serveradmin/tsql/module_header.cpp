// Putting the current name into the CREATE header of a stored module text: sp_rename
// changes the catalog but not the text, so a renamed module would come back under its
// old name.
#include <optional>

#include "serveradmin/tsql/scripter_internal.h"

namespace vantorel::tsql {

namespace {

struct Scanner {
  std::string_view t;
  size_t i = 0;

  // Skips blanks and comments (line comments, nested block comments).
  void Skip() {
    while (i < t.size()) {
      const char c = t[i];
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f') {
        ++i;
      } else if (c == '-' && i + 1 < t.size() && t[i + 1] == '-') {
        while (i < t.size() && t[i] != '\n' && t[i] != '\r') ++i;
      } else if (c == '/' && i + 1 < t.size() && t[i + 1] == '*') {
        int depth = 0;
        while (i < t.size()) {
          if (t[i] == '/' && i + 1 < t.size() && t[i + 1] == '*') {
            ++depth;
            i += 2;
          } else if (t[i] == '*' && i + 1 < t.size() && t[i + 1] == '/') {
            i += 2;
            if (--depth == 0) break;
          } else {
            ++i;
          }
        }
      } else {
        break;
      }
    }
  }

  static bool WordChar(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '@' ||
           c == '#' || c == '$' || c >= 0x80;
  }

  // A keyword (case-insensitive) at the current position, as a whole word.
  bool Keyword(std::string_view w) {
    Skip();
    if (t.size() - i < w.size()) return false;
    for (size_t k = 0; k < w.size(); ++k) {
      char c = t[i + k];
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      if (c != w[k]) return false;
    }
    if (i + w.size() < t.size() && WordChar(static_cast<unsigned char>(t[i + w.size()]))) return false;
    i += w.size();
    return true;
  }

  // One name part, unquoted; nullopt when none is here.
  std::optional<std::string> Part() {
    if (i >= t.size()) return std::nullopt;
    std::string out;
    const char open = t[i];
    if (open == '[' || open == '"') {
      const char close = open == '[' ? ']' : '"';
      ++i;
      while (i < t.size()) {
        if (t[i] == close) {
          if (i + 1 < t.size() && t[i + 1] == close) {
            out += close;
            i += 2;
            continue;
          }
          ++i;
          return out;
        }
        out += t[i++];
      }
      return std::nullopt;
    }
    while (i < t.size() && WordChar(static_cast<unsigned char>(t[i]))) out += t[i++];
    if (out.empty()) return std::nullopt;
    return out;
  }

  // A multi-part name; sets [begin, end) and the parts.
  bool Name(size_t& begin, size_t& end, std::vector<std::string>& parts) {
    Skip();
    begin = i;
    for (;;) {
      auto p = Part();
      if (!p) return false;
      parts.push_back(*p);
      end = i;
      const size_t save = i;
      Skip();
      if (i < t.size() && t[i] == '.') {
        ++i;
        Skip();
        continue;
      }
      i = save;
      return true;
    }
  }
};

// The parts that `qualified` (as Q(..).Q(..) or Q(..)) stands for.
std::vector<std::string> PartsOf(std::string_view qualified) {
  Scanner s{qualified};
  size_t b = 0, e = 0;
  std::vector<std::string> parts;
  s.Name(b, e, parts);
  return parts;
}

}  // namespace

std::string RenameModuleHeader(std::string_view definition, std::string_view name, std::string_view on_target,
                               bool* found) {
  if (found) *found = false;
  Scanner s{definition};
  s.Skip();
  const size_t verb = s.i;
  // A text kept as ALTER … is made with CREATE (the script has dropped the object).
  bool altered = false;
  if (s.Keyword("ALTER")) {
    altered = true;
  } else if (!s.Keyword("CREATE")) {
    return std::string(definition);
  } else if (s.Keyword("OR") && !s.Keyword("ALTER")) {
    return std::string(definition);
  }
  if (!(s.Keyword("PROCEDURE") || s.Keyword("PROC") || s.Keyword("VIEW") || s.Keyword("FUNCTION") ||
        s.Keyword("TRIGGER") || s.Keyword("RULE") || s.Keyword("DEFAULT")))
    return std::string(definition);
  size_t nb = 0, ne = 0;
  std::vector<std::string> parts;
  if (!s.Name(nb, ne, parts)) return std::string(definition);
  size_t ob = 0, oe = 0;
  std::vector<std::string> on_parts;
  bool have_on = false;
  if (!on_target.empty()) {
    if (!s.Keyword("ON") || !s.Name(ob, oe, on_parts)) return std::string(definition);
    have_on = true;
  }
  if (found) *found = true;
  const bool name_same = parts == PartsOf(name);
  const bool on_same = !have_on || on_parts == PartsOf(on_target);
  if (name_same && on_same && !altered) return std::string(definition);
  std::string out;
  out.reserve(definition.size() + 64);
  if (altered) {
    out.append(definition.substr(0, verb));
    out.append("CREATE");
    out.append(definition.substr(verb + 5, nb - verb - 5));
  } else {
    out.append(definition.substr(0, nb));
  }
  out.append(name_same ? definition.substr(nb, ne - nb) : name);
  if (have_on) {
    out.append(definition.substr(ne, ob - ne));
    out.append(on_same ? definition.substr(ob, oe - ob) : on_target);
    out.append(definition.substr(oe));
  } else {
    out.append(definition.substr(ne));
  }
  return out;
}

}  // namespace vantorel::tsql
