// Sequences and synonyms, made with the database before the tables whose defaults draw from
// a sequence and the views that read through a synonym.
#include <fmt/format.h>

#include "serveradmin/tsql/scripter_internal.h"

namespace vantorel::tsql {

namespace {

__extension__ typedef __int128 Int128;

// A sequence's values are integers of at most 38 digits (decimal and numeric with scale 0).
bool ParseInteger(const std::string& text, Int128* out) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  if (i == text.size() || text.size() - i > 38) return false;
  Int128 v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + (text[i] - '0');
  }
  *out = negative ? -v : v;
  return true;
}

std::string IntegerText(Int128 v) {
  if (v == 0) return "0";
  const bool negative = v < 0;
  std::string out;
  while (v != 0) {
    const int digit = static_cast<int>(v % 10);
    out.insert(out.begin(), static_cast<char>('0' + (digit < 0 ? -digit : digit)));
    v /= 10;
  }
  return negative ? "-" + out : out;
}

// Where the re-made sequence starts: after the last value handed out on the source, so that
// restored rows and new numbers do not collide; empty when the values cannot be read. From
// 2017 the catalog tells a sequence never used (it starts where it was made to); before, the
// current value of one never used is its start value, and it goes on one step later.
std::string RestartValue(const catalog::Sequence& s, bool knows_last_used) {
  const std::optional<std::string>& last = knows_last_used ? s.last_used_value : s.current_value;
  if (!last) return s.start_value;
  Int128 current, increment, minimum, maximum;
  if (!ParseInteger(*last, &current) || !ParseInteger(s.increment, &increment) ||
      !ParseInteger(s.minimum_value, &minimum) || !ParseInteger(s.maximum_value, &maximum))
    return {};
  const bool past = increment > 0 ? current > maximum - increment : current < minimum - increment;
  if (!past) return IntegerText(current + increment);
  if (s.is_cycling) return IntegerText(increment > 0 ? minimum : maximum);
  return IntegerText(current);  // exhausted on the source as well
}

// Whether a stored base name is a one- to four-part name of bracketed parts, as the server
// stores it; anything else is not written into a statement.
bool IsBracketedName(const std::string& name) {
  size_t i = 0, parts = 0;
  while (i < name.size()) {
    if (name[i] != '[') return false;
    ++i;
    for (;;) {
      if (i >= name.size()) return false;
      if (name[i] == ']') {
        if (i + 1 < name.size() && name[i + 1] == ']') {
          i += 2;
          continue;
        }
        ++i;
        break;
      }
      ++i;
    }
    ++parts;
    if (i == name.size()) break;
    if (name[i] != '.') return false;
    ++i;
    if (i == name.size()) return false;
  }
  return parts >= 1 && parts <= 4;
}

// The database file runs before the users': only an owner that always exists is set here.
void Owner(const DatabaseScripter::Context& x, ScriptBuilder& b, const catalog::SchemaObject& o,
           const std::string& full) {
  if (!o.principal_id) return;
  const catalog::DatabasePrincipal* p = x.Principal(*o.principal_id);
  if (p && IsFixedPrincipal(*p)) {
    x.ObjectOwner(b, o, "");
  } else {
    b.Comment(
        fmt::format("Owned by {} on the source: once the users' file has run, ALTER AUTHORIZATION ON OBJECT::{} TO {};",
                    Q(x.PrincipalName(*o.principal_id)), full, Q(x.PrincipalName(*o.principal_id))));
  }
}

}  // namespace

void SequencesAndSynonyms(const DatabaseScripter::Context& x, const Options& o, ScriptBuilder& b) {
  for (const auto& [id, s] : x.c.sequences) {
    if (s.object.is_ms_shipped) continue;
    const std::string full = x.FullName(s.object.schema_id, s.object.name);
    if (o.headers) b.Comment("Sequence " + full);
    if (s.is_user_defined_type) {
      b.Comment(
          fmt::format("Sequence {} is of the alias type {}, which the types file makes later: it is NOT scripted here;",
                      full, Q2(s.type_schema_name, s.type_name)));
      b.Comment("create it after that file, starting after its current value " + s.current_value.value_or("(unknown)") +
                ".");
      x.ObjectProperties(b, id, {{"SCHEMA", x.SchemaOf(s.object.schema_id)}, {"SEQUENCE", s.object.name}}, {},
                         "the sequence is not scripted here");
      continue;
    }
    // A current value away from the start shows use even where the last used one was not read.
    const bool knows_last_used =
        x.major >= 14 && (s.last_used_value || !s.current_value || *s.current_value == s.start_value);
    const std::string start = RestartValue(s, knows_last_used);
    if (start.empty()) {
      b.Comment(fmt::format("Sequence {}: its values could not be read; it is NOT scripted.", full));
      x.ObjectProperties(b, id, {{"SCHEMA", x.SchemaOf(s.object.schema_id)}, {"SEQUENCE", s.object.name}}, {},
                         "the sequence is not scripted");
      continue;
    }
    std::string type = s.type_name;
    if (type == "decimal" || type == "numeric") type += fmt::format("({}, 0)", s.precision);
    std::string cache = "NO CACHE";
    if (s.is_cached) cache = s.cache_size ? fmt::format("CACHE {}", *s.cache_size) : "CACHE";
    if (knows_last_used && s.last_used_value)
      b.Comment(
          fmt::format("It starts after the last value handed out on the source ({}); it was made to start with {}.",
                      CommentText(*s.last_used_value), CommentText(s.start_value)));
    else if (!knows_last_used && s.current_value)
      b.Comment(
          fmt::format("It starts one step after the source's current value {} (it was made to start with {}; an unused",
                      CommentText(*s.current_value), CommentText(s.start_value)) +
          " sequence so skips one value, and none is handed out twice).");
    b.Line(fmt::format("IF OBJECT_ID({}, N'SO') IS NULL", L(full)));
    b.Line(fmt::format("    CREATE SEQUENCE {} AS {} START WITH {} INCREMENT BY {} MINVALUE {} MAXVALUE {} {} {};",
                       full, type, start, s.increment, s.minimum_value, s.maximum_value,
                       s.is_cycling ? "CYCLE" : "NO CYCLE", cache));
    Owner(x, b, s.object, full);
    x.ObjectProperties(b, id, {{"SCHEMA", x.SchemaOf(s.object.schema_id)}, {"SEQUENCE", s.object.name}});
    if (o.object_permissions) x.ObjectPermissions(b, id, full, nullptr);
    b.Go();
  }
  for (const auto& [id, s] : x.c.synonyms) {
    if (s.object.is_ms_shipped) continue;
    const std::string full = x.FullName(s.object.schema_id, s.object.name);
    if (o.headers) b.Comment("Synonym " + full);
    if (!IsBracketedName(s.base_object_name)) {
      b.Comment(
          fmt::format("Synonym {}: its base object name {} is not a name this script can write; it is NOT scripted.",
                      full, CommentText(s.base_object_name)));
      x.ObjectProperties(b, id, {{"SCHEMA", x.SchemaOf(s.object.schema_id)}, {"SYNONYM", s.object.name}}, {},
                         "the synonym is not scripted");
      continue;
    }
    b.Line(fmt::format("IF OBJECT_ID({}, N'SN') IS NULL", L(full)));
    b.Line(fmt::format("    CREATE SYNONYM {} FOR {};", full, s.base_object_name));
    Owner(x, b, s.object, full);
    x.ObjectProperties(b, id, {{"SCHEMA", x.SchemaOf(s.object.schema_id)}, {"SYNONYM", s.object.name}});
    if (o.object_permissions) x.ObjectPermissions(b, id, full, nullptr);
    b.Go();
  }
  if (!b.BatchEmpty()) b.Go();
}

}  // namespace vantorel::tsql
