#include "engine/run_changes.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <tuple>

#include <fmt/format.h>

#include "base/encoding.h"
#include "base/platform.h"
#include "engine/output_naming.h"
#include "engine/unified_diff.h"
#include "engine/written_objects.h"

namespace vantorel {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr const char* kFileText = "File text";

std::optional<std::string> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return text.str();
}

// A script file's text as UTF-8: behind a byte-order mark it is UTF-8 already, otherwise
// in the code page it was written in.
std::string ScriptText(std::string_view bytes) {
  if (bytes.starts_with(kUtf8Mark)) return std::string(bytes.substr(kUtf8Mark.size()));
  return FromSystemCodePage(bytes);
}

// The newest date before `date` of each name in `dir` (the name after "yyyymmdd.").
std::map<std::string, std::string> EarlierDates(const fs::path& dir, const std::string& date) {
  std::map<std::string, std::string> newest;
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) return newest;
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    std::error_code sec;
    if (!it->is_regular_file(sec) || sec) continue;
    const std::string name = FromPath(it->path().filename());
    if (!HasDateStampPrefix(name)) continue;
    const std::string day = name.substr(0, 8);
    if (day >= date) continue;
    std::string& best = newest[name.substr(9)];
    if (day > best) best = day;
  }
  return newest;
}

// An object is known by its database, kind and name; a name twice in one file (which
// should not happen) by its place among its namesakes.
using ObjectKey = std::tuple<std::string, std::string, std::string, int>;

std::vector<std::pair<ObjectKey, const std::vector<std::string>*>> Keyed(const WrittenFile& file) {
  std::vector<std::pair<ObjectKey, const std::vector<std::string>*>> out;
  std::map<std::tuple<std::string, std::string, std::string>, int> seen;
  for (const WrittenObject& o : file.objects) {
    const int n = seen[{o.database, o.kind, o.name}]++;
    out.push_back({ObjectKey{o.database, o.kind, o.name, n}, &o.lines});
  }
  return out;
}

void CompareScripts(const std::string& before_text, const std::string& after_text, const std::string& file,
                    std::vector<ObjectChange>& out) {
  const WrittenFile before = SplitWrittenObjects(before_text);
  const WrittenFile after = SplitWrittenObjects(after_text);
  const auto old_objects = Keyed(before);
  const auto new_objects = Keyed(after);
  std::map<ObjectKey, const std::vector<std::string>*> old_by_key(old_objects.begin(), old_objects.end());
  std::map<ObjectKey, const std::vector<std::string>*> new_by_key(new_objects.begin(), new_objects.end());
  std::string database;
  for (const WrittenObject& o : after.objects) database = database.empty() ? o.database : database;
  for (const WrittenObject& o : before.objects) database = database.empty() ? o.database : database;
  // A new file's own lines are new with it.
  if (!before_text.empty() && before.own_lines != after.own_lines) {
    out.push_back({ObjectChange::What::kChanged, database, kFileText, file.substr(9), file,
                   UnifiedDiff(before.own_lines, after.own_lines)});
  }
  for (const auto& [key, lines] : new_objects) {
    auto old = old_by_key.find(key);
    const auto& [db, kind, name, n] = key;
    if (old == old_by_key.end()) {
      out.push_back({ObjectChange::What::kAdded, db, kind, name, file, {}});
    } else if (*old->second != *lines) {
      out.push_back({ObjectChange::What::kChanged, db, kind, name, file, UnifiedDiff(*old->second, *lines)});
    }
  }
  for (const auto& [key, lines] : old_objects) {
    if (new_by_key.count(key) != 0) continue;
    const auto& [db, kind, name, n] = key;
    out.push_back({ObjectChange::What::kRemoved, db, kind, name, file, {}});
  }
}

bool IsScript(const std::string& name) { return name.size() >= 4 && name.ends_with(".sql"); }

// The changes in the order of their databases and kinds as the files first name them,
// and within a kind: added, removed, changed, each in the files' order.
void Group(std::vector<ObjectChange>& changes) {
  std::map<std::string, size_t> database_rank;
  std::map<std::pair<std::string, std::string>, size_t> kind_rank;
  for (const ObjectChange& c : changes) {
    database_rank.emplace(c.database, database_rank.size());
    kind_rank.emplace(std::pair{c.database, c.kind}, kind_rank.size());
  }
  std::stable_sort(changes.begin(), changes.end(), [&](const ObjectChange& a, const ObjectChange& b) {
    return std::tuple(database_rank[a.database], kind_rank[{a.database, a.kind}], static_cast<int>(a.what)) <
           std::tuple(database_rank[b.database], kind_rank[{b.database, b.kind}], static_cast<int>(b.what));
  });
}

std::string Bracketed(std::string_view name) {
  std::string out = "[";
  for (char c : name) {
    out += c;
    if (c == ']') out += ']';
  }
  return out + "]";
}

std::string Objects(size_t n) { return n == 1 ? "1 object" : fmt::format("{} objects", n); }

}  // namespace

size_t RunChanges::Count(ObjectChange::What what) const {
  return static_cast<size_t>(
      std::count_if(changes.begin(), changes.end(), [&](const ObjectChange& c) { return c.what == what; }));
}

RunChanges CompareWithEarlierFiles(const std::vector<std::string>& files_written) {
  RunChanges result;
  std::map<fs::path, std::map<std::string, std::string>> earlier_in;  // per directory
  for (const std::string& written : files_written) {
    const fs::path path = ToPath(written);
    const std::string name = FromPath(path.filename());
    if (!HasDateStampPrefix(name)) continue;
    const std::string date = name.substr(0, 8);
    if (result.date.empty()) result.date = date;
    const fs::path dir = path.parent_path();
    auto found = earlier_in.find(dir);
    if (found == earlier_in.end()) found = earlier_in.emplace(dir, EarlierDates(dir, date)).first;
    FileComparison compared{name, "", ""};
    auto earlier = found->second.find(name.substr(9));
    if (earlier != found->second.end()) compared.earlier = earlier->second + "." + name.substr(9);
    const std::optional<std::string> now_bytes = ReadBytes(path);
    std::optional<std::string> then_bytes;
    if (!compared.earlier.empty()) then_bytes = ReadBytes(dir / ToPath(compared.earlier));
    if (!now_bytes || (!compared.earlier.empty() && !then_bytes)) {
      compared.problem = !now_bytes ? "it cannot be read" : "the earlier file cannot be read";
      result.files.push_back(std::move(compared));
      continue;
    }
    if (!compared.earlier.empty()) result.since = std::max(result.since, compared.earlier.substr(0, 8));
    if (IsScript(name)) {
      CompareScripts(then_bytes ? ScriptText(*then_bytes) : std::string(), ScriptText(*now_bytes), name,
                     result.changes);
    } else if (!then_bytes || *then_bytes != *now_bytes) {
      // A package file is one object: its name is the file's, without the date and ".dts".
      const std::string rest = name.substr(9);
      const std::string package = rest.substr(0, rest.rfind('.'));
      result.changes.push_back({then_bytes ? ObjectChange::What::kChanged : ObjectChange::What::kAdded,
                                "",
                                "DTS package",
                                package,
                                name,
                                {}});
    }
    result.files.push_back(std::move(compared));
  }
  // Without an earlier run there is nothing to tell apart from it.
  if (result.since.empty()) result.changes.clear();
  Group(result.changes);
  return result;
}

std::string ChangesLogLine(const RunChanges& changes) {
  if (changes.since.empty()) return "No earlier run to compare with.";
  const size_t n = changes.changes.size();
  return fmt::format("{} changed since {}.", Objects(n), changes.since);
}

std::vector<std::string> ChangesFileLines(const RunChanges& changes, std::string_view server) {
  std::vector<std::string> out;
  out.push_back(fmt::format("Changes of {} in the run of {}", server, changes.date));
  if (changes.since.empty()) {
    out.push_back("");
    out.push_back("No earlier run to compare with: no file of this run has an earlier-dated file of its name in");
    out.push_back("the output directory. The next run with --changes compares with this one.");
    for (const FileComparison& f : changes.files)
      if (!f.problem.empty()) out.push_back(fmt::format("  {}: not compared, {}", f.file, f.problem));
    return out;
  }
  out.push_back(fmt::format("{} changed since {}: {} added, {} removed, {} changed.", Objects(changes.changes.size()),
                            changes.since, changes.Count(ObjectChange::What::kAdded),
                            changes.Count(ObjectChange::What::kRemoved), changes.Count(ObjectChange::What::kChanged)));
  out.push_back("");
  out.push_back("Files compared:");
  for (const FileComparison& f : changes.files) {
    if (!f.problem.empty()) {
      out.push_back(fmt::format("  {}: not compared, {}", f.file, f.problem));
    } else if (f.earlier.empty()) {
      out.push_back(fmt::format("  {}: new, no earlier file (its objects are added)", f.file));
    } else {
      out.push_back(fmt::format("  {} with {}", f.file, f.earlier));
    }
  }
  std::string database;
  std::string kind;
  bool first = true;
  for (const ObjectChange& c : changes.changes) {
    if (first || c.database != database) {
      out.push_back("");
      out.push_back(c.database.empty() ? std::string("Server") : "Database " + Bracketed(c.database));
      database = c.database;
      kind.clear();
    }
    if (first || c.kind != kind) {
      out.push_back("  " + c.kind);
      kind = c.kind;
    }
    first = false;
    out.push_back(fmt::format("    {:<8} {}", ChangeWord(c.what), c.name));
  }
  bool heading = false;
  for (const ObjectChange& c : changes.changes) {
    if (c.what != ObjectChange::What::kChanged) continue;
    if (!heading) {
      out.push_back("");
      out.push_back("Differences of the changed objects");
      heading = true;
    }
    out.push_back("");
    out.push_back(
        fmt::format("{} {}{} in {}", c.kind, c.name, c.database.empty() ? "" : " of " + Bracketed(c.database), c.file));
    if (c.diff.empty()) out.push_back("  (not a text file: its differences are not shown)");
    for (const std::string& line : c.diff) out.push_back(line);
  }
  return out;
}

const char* ChangeWord(ObjectChange::What what) {
  switch (what) {
    case ObjectChange::What::kAdded:
      return "added";
    case ObjectChange::What::kRemoved:
      return "removed";
    case ObjectChange::What::kChanged:
      break;
  }
  return "changed";
}

}  // namespace vantorel
