#include "engine/object_filter.h"

#include <fmt/format.h>

namespace vantorel {
namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

// "*" and "?" over bytes; a name beyond ASCII is compared byte for byte, so "?" there
// takes one byte.
bool GlobMatches(std::string_view glob, std::string_view text) {
  size_t g = 0;
  size_t t = 0;
  size_t star = std::string_view::npos;
  size_t resume = 0;
  while (t < text.size()) {
    if (g < glob.size() && (glob[g] == '?' || Lower(glob[g]) == Lower(text[t]))) {
      ++g;
      ++t;
    } else if (g < glob.size() && glob[g] == '*') {
      star = g++;
      resume = t;
    } else if (star != std::string_view::npos) {
      g = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (g < glob.size() && glob[g] == '*') ++g;
  return g == glob.size();
}

// The word of a kind's dated file: "_Procs.sql" -> "Procs"; none for the full-text
// catalogs, which share the database's file.
std::string_view FileWord(const ObjectKind& kind) {
  std::string_view s = kind.suffix;
  if (s == kDatabaseFileSuffix) return {};
  if (s.starts_with("_")) s.remove_prefix(1);
  if (s.ends_with(".sql")) s.remove_suffix(4);
  return s;
}

const ObjectKind* KindNamed(std::string_view word) {
  for (const ObjectKind& kind : AllDatabaseKinds()) {
    if (SameWord(word, kind.name) || SameWord(word, kind.tree_folder)) return &kind;
    const std::string_view file_word = FileWord(kind);
    if (!file_word.empty() && SameWord(word, file_word)) return &kind;
  }
  return nullptr;
}

// The kind part and the glob of a pattern.
std::pair<std::string_view, std::string_view> Split(std::string_view pattern) {
  const size_t colon = pattern.find(':');
  if (colon == std::string_view::npos) return {{}, pattern};
  return {pattern.substr(0, colon), pattern.substr(colon + 1)};
}

}  // namespace

std::optional<std::string> ObjectFilter::PatternProblem(std::string_view pattern) {
  const auto [kind, glob] = Split(pattern);
  if (pattern.find(':') != std::string_view::npos && KindNamed(kind) == nullptr) {
    std::string names;
    for (const ObjectKind& k : AllDatabaseKinds()) names += std::string(names.empty() ? "" : ", ") + k.tree_folder;
    return fmt::format("\"{}\" names no kind of object (the kinds: {})", kind, names);
  }
  if (glob.empty()) return std::string("the pattern is empty");
  return std::nullopt;
}

ObjectFilter::ObjectFilter(const std::vector<std::string>& include, const std::vector<std::string>& exclude) {
  auto add = [&](const std::string& text, bool is_include) {
    const auto [kind, glob] = Split(text);
    Pattern p;
    p.text = text;
    p.option = is_include ? "--include=" : "--exclude=";
    p.include = is_include;
    p.kind = kind.empty() && text.find(':') == std::string::npos ? nullptr : KindNamed(kind);
    p.glob = std::string(glob);
    patterns_.push_back(std::move(p));
  };
  for (const std::string& s : include) add(s, true);
  for (const std::string& s : exclude) add(s, false);
}

std::optional<std::string> ObjectFilter::DataPatternProblem(std::string_view pattern) {
  if (auto problem = PatternProblem(pattern)) return problem;
  const auto [kind, glob] = Split(pattern);
  if (pattern.find(':') != std::string_view::npos && KindNamed(kind) != &TablesKind())
    return std::string("only the rows of tables are scripted");
  return std::nullopt;
}

ObjectFilter ObjectFilter::ForData(const std::vector<std::string>& patterns) {
  ObjectFilter f;
  for (const std::string& text : patterns) {
    Pattern p;
    p.text = text;
    p.option = "--data=";
    p.include = true;
    p.kind = &TablesKind();
    p.glob = std::string(Split(text).second);
    f.patterns_.push_back(std::move(p));
  }
  return f;
}

bool ObjectFilter::Admits(const ObjectKind& kind, std::string_view schema, std::string_view name) {
  const std::string qualified = schema.empty() ? std::string(name) : std::string(schema) + "." + std::string(name);
  bool any_include = false;
  bool included = false;
  bool excluded = false;
  for (Pattern& p : patterns_) {
    if (p.kind != nullptr && p.kind != &kind) continue;
    const bool with_schema = p.glob.find('.') != std::string::npos;
    const bool hit = GlobMatches(p.glob, with_schema ? std::string_view(qualified) : name);
    if (p.include) {
      any_include = true;
      included = included || hit;
    } else {
      excluded = excluded || hit;
    }
    if (hit) p.matched = true;
  }
  return !excluded && (!any_include || included);
}

std::vector<std::string> ObjectFilter::Unmatched() const {
  std::vector<std::string> out;
  for (const Pattern& p : patterns_) {
    if (!p.matched) out.push_back(p.option + p.text);
  }
  return out;
}

}  // namespace vantorel
