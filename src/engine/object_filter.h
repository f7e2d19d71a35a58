// Which objects of a database a run leaves out: the patterns of --include and --exclude.
//
// A pattern is "schema.name" with "*" (any run of characters) and "?" (one character),
// compared without regard to the letter case of A to Z; a pattern without a dot is
// compared with the name alone, in any schema. A kind before a colon ("Tables:staging.*",
// "Procs:dbo.gen_*") limits it to that kind, named as its collection, its folder of the
// object tree or its file ("Tables", "StoredProcedures", "Procs", "Roles", "DBRoles",
// "Types", "UDTs", ...). An object is scripted when no exclude pattern of its kind matches
// it and, if there are include patterns for its kind, one of them matches it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/object_kinds.h"

namespace vantorel {

class ObjectFilter {
 public:
  ObjectFilter() = default;
  // The patterns must have passed `PatternProblem`.
  ObjectFilter(const std::vector<std::string>& include, const std::vector<std::string>& exclude);

  // What is wrong with a pattern as the user wrote it, or nullopt when it can be used.
  static std::optional<std::string> PatternProblem(std::string_view pattern);

  // The tables whose rows --data scripts: the same patterns, of tables only (a pattern
  // without a kind is one of tables); a table is chosen when one of them matches it.
  static ObjectFilter ForData(const std::vector<std::string>& patterns);
  static std::optional<std::string> DataPatternProblem(std::string_view pattern);

  bool Empty() const { return patterns_.empty(); }
  // Whether the object is scripted; notes the patterns that matched it.
  bool Admits(const ObjectKind& kind, std::string_view schema, std::string_view name);
  // The patterns that matched no object so far, as "--include=..." / "--exclude=...".
  std::vector<std::string> Unmatched() const;

 private:
  struct Pattern {
    std::string text;         // as given
    const char* option = "";  // "--include=", "--exclude=", "--data="
    bool include = false;
    const ObjectKind* kind = nullptr;  // nullptr: every kind
    std::string glob;                  // without the kind
    bool matched = false;
  };
  std::vector<Pattern> patterns_;
};

}  // namespace vantorel
