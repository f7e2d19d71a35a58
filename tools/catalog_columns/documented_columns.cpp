#include "documented_columns.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <tuple>

namespace vantorel::catalogdoc {
namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::optional<int> Version(const std::string& text, size_t line) {
  if (text == "?") return std::nullopt;
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    throw std::runtime_error("documented columns, line " + std::to_string(line) + ": a version is a number or ?");
  return std::stoi(text);
}

// The statement with string literals, comments and bracketed names other than plain ones
// blanked out, in lower case: what is left names objects, aliases and columns.
std::string Bare(std::string_view sql) {
  std::string out;
  out.reserve(sql.size());
  for (size_t i = 0; i < sql.size(); ++i) {
    const char c = sql[i];
    if (c == '\'') {
      for (++i; i < sql.size(); ++i)
        if (sql[i] == '\'') {
          if (i + 1 < sql.size() && sql[i + 1] == '\'')
            ++i;
          else
            break;
        }
      out += ' ';
    } else if (c == '[') {
      // A bracketed plain name ([precision]) stays a name; any other is blanked.
      const size_t start = i + 1;
      bool plain = true;
      for (++i; i < sql.size(); ++i) {
        if (sql[i] == ']') {
          if (i + 1 < sql.size() && sql[i + 1] == ']') {
            ++i;
            plain = false;
            continue;
          }
          break;
        }
        const unsigned char ch = static_cast<unsigned char>(sql[i]);
        if (!std::isalnum(ch) && ch != '_') plain = false;
      }
      if (plain && i > start && i <= sql.size())
        out += Lower(sql.substr(start, i - start));
      else
        out += ' ';
    } else if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
      const size_t end = sql.find("*/", i + 2);
      i = end == std::string_view::npos ? sql.size() : end + 1;
      out += ' ';
    } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
      while (i < sql.size() && sql[i] != '\n') ++i;
      out += ' ';
    } else {
      out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
  }
  return out;
}

}  // namespace

DocumentedColumns DocumentedColumns::Parse(std::string_view text) {
  DocumentedColumns table;
  DocumentedObject* current = nullptr;
  std::istringstream in{std::string(text)};
  std::string line;
  size_t number = 0;
  while (std::getline(in, line)) {
    ++number;
    std::istringstream words(line);
    std::string kind;
    if (!(words >> kind) || kind[0] == '#') continue;
    auto fail = [&](const std::string& why) {
      throw std::runtime_error("documented columns, line " + std::to_string(number) + ": " + why);
    };
    if (kind == "object") {
      std::string name, since, page;
      if (!(words >> name >> since)) fail("object <name> <since> <page>");
      std::getline(words >> std::ws, page);
      if (page.empty()) fail("an object names its documentation page");
      DocumentedObject o;
      o.name = name;
      o.page = page;
      o.since = Version(since, number);
      auto [it, fresh] = table.objects_.emplace(Lower(name), std::move(o));
      if (!fresh) fail(name + " twice");
      current = &it->second;
    } else if (kind == "column" || kind == "inherits") {
      if (!current) fail(kind + " before any object");
      std::string name, since;
      if (!(words >> name)) fail(kind + " <name>");
      if (kind == "inherits") {
        current->inherits.push_back(Lower(name));
        continue;
      }
      if (!(words >> since)) fail("column <name> <since>");
      if (!current->columns.emplace(Lower(name), Version(since, number)).second) fail(name + " twice");
      current->column_order.push_back(Lower(name));
    } else {
      fail("unknown entry " + kind);
    }
  }
  for (const auto& [name, o] : table.objects_)
    for (const std::string& base : o.inherits)
      if (!table.objects_.count(base)) throw std::runtime_error("documented columns: " + name + " inherits " + base);
  return table;
}

DocumentedColumns DocumentedColumns::Load(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) throw std::runtime_error("cannot read " + path);
  std::ostringstream text;
  text << f.rdbuf();
  return Parse(text.str());
}

const DocumentedColumns& DocumentedColumns::Default() {
  static const DocumentedColumns table = Load(VANTOREL_DOCUMENTED_COLUMNS_FILE);
  return table;
}

const DocumentedObject* DocumentedColumns::Find(std::string_view object) const {
  std::string key = Lower(object);
  if (key.rfind("master.sys.", 0) == 0) key.erase(0, 7);
  if (key.rfind("msdb.sys.", 0) == 0) key.erase(0, 5);
  auto it = objects_.find(key);
  return it == objects_.end() ? nullptr : &it->second;
}

bool DocumentedColumns::Has(std::string_view object, std::string_view column, int version) const {
  const DocumentedObject* o = Find(object);
  if (!o || (o->since && version < *o->since)) return false;
  auto it = o->columns.find(Lower(column));
  if (it != o->columns.end()) return !it->second || version >= *it->second;
  return std::any_of(o->inherits.begin(), o->inherits.end(),
                     [&](const std::string& base) { return Has(base, column, version); });
}

std::vector<ColumnReference> CatalogColumnReferences(std::string_view statement) {
  const std::string text = Bare(statement);
  static const std::regex kBinding(
      R"(((?:master\.sys|msdb\.dbo|msdb\.sys|sys)\.[a-z_0-9]+|@[a-z_0-9]+)\s+as\s+([a-z_][a-z_0-9]*))");
  static const std::regex kReference(
      R"((^|[^a-z0-9_.@#$])([a-z_][a-z_0-9]*)\.([a-z_][a-z_0-9]*)(?![a-z_0-9.])(?!\s*\())");
  std::multimap<std::string, std::string> aliases;  // alias -> object
  for (auto it = std::sregex_iterator(text.begin(), text.end(), kBinding); it != std::sregex_iterator(); ++it)
    aliases.emplace((*it)[2].str(), (*it)[1].str());
  std::vector<ColumnReference> out;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), kReference); it != std::sregex_iterator(); ++it) {
    const std::string alias = (*it)[2].str();
    auto [from, to] = aliases.equal_range(alias);
    for (auto a = from; a != to; ++a) out.push_back({a->second, alias, (*it)[3].str()});
  }
  return out;
}

std::vector<Refusal> UndocumentedReferences(const DocumentedColumns& table, std::string_view statement, int version) {
  std::vector<Refusal> out;
  const std::vector<ColumnReference> refs = CatalogColumnReferences(statement);
  // A reference is good when any object its alias is bound to has the column.
  std::map<std::pair<std::string, std::string>, bool> good;  // (alias, column) -> found
  std::map<std::pair<std::string, std::string>, std::string> first_object;
  for (const ColumnReference& r : refs) {
    if (r.object[0] == '@') {
      good[{r.alias, r.column}] = true;
      continue;
    }
    const DocumentedObject* o = table.Find(r.object);
    if (!o || (o->since && version < *o->since)) {
      out.push_back({208, r.object, r.object});
      continue;
    }
    first_object.emplace(std::make_pair(r.alias, r.column), r.object);
    bool& ok = good[{r.alias, r.column}];
    ok = ok || table.Has(r.object, r.column, version);
  }
  for (const auto& [key, ok] : good)
    if (!ok) out.push_back({207, key.second, first_object[key]});
  std::sort(out.begin(), out.end(), [](const Refusal& a, const Refusal& b) {
    return std::tie(a.error, a.object, a.name) < std::tie(b.error, b.object, b.name);
  });
  out.erase(std::unique(out.begin(), out.end(),
                        [](const Refusal& a, const Refusal& b) {
                          return a.error == b.error && a.object == b.object && a.name == b.name;
                        }),
            out.end());
  return out;
}

}  // namespace vantorel::catalogdoc
