// Row-level security: each security policy is made in the script of the last of its
// predicate functions (the tables file has run before, and its functions are there), and
// dropped before anything it holds is dropped (a schema-bound policy blocks the drop of its
// functions, and a policy the drop of its tables).
#include <algorithm>
#include <set>
#include <tuple>

#include <fmt/format.h>

#include "serveradmin/tsql/scripter_internal.h"

namespace vantorel::tsql {

namespace {

// A bracketed name at `at` of `text` ("[a]]b]" reads "a]b"); `at` ends after it.
std::optional<std::string> BracketedName(std::string_view text, size_t& at) {
  if (at >= text.size() || text[at] != '[') return std::nullopt;
  std::string name;
  for (size_t i = at + 1; i < text.size(); ++i) {
    if (text[i] != ']') {
      name += text[i];
      continue;
    }
    if (i + 1 < text.size() && text[i + 1] == ']') {
      name += ']';
      ++i;
      continue;
    }
    at = i + 1;
    return name;
  }
  return std::nullopt;
}

const char* BlockOperation(const std::optional<int32_t>& operation) {
  if (!operation) return "";
  switch (*operation) {
    case 1:
      return " AFTER INSERT";
    case 2:
      return " AFTER UPDATE";
    case 3:
      return " BEFORE UPDATE";
    case 4:
      return " BEFORE DELETE";
    default:
      return nullptr;
  }
}

// Why the policy cannot be written, or empty text when it can.
std::string WhyNotScripted(const DatabaseScripter::Context& x, const catalog::SecurityPolicy& p) {
  if (p.predicates.empty()) return "its predicates are not in the catalog read";
  for (const auto& pr : p.predicates) {
    if (!x.FindTable(pr.target_object_id))
      return fmt::format("the table of its predicate {} (object {}) is not in the catalog read",
                         pr.security_predicate_id, pr.target_object_id);
    if (!PredicateFunctionName(pr.predicate_definition))
      return fmt::format("its predicate {} does not begin with a function's two-part name", pr.security_predicate_id);
    if (pr.predicate_definition.find_first_of("\r\n") != std::string::npos)
      return fmt::format("its predicate {} holds a line break", pr.security_predicate_id);
    if (pr.predicate_type != 0 && pr.predicate_type != 1)
      return fmt::format("its predicate {} is of an unknown type {}", pr.security_predicate_id, pr.predicate_type);
    if (pr.predicate_type == 1 && BlockOperation(pr.operation) == nullptr)
      return fmt::format("its predicate {} blocks an unknown operation {}", pr.security_predicate_id, *pr.operation);
  }
  return {};
}

void CreatePolicy(const DatabaseScripter::Context& x, const Options& o, ScriptBuilder& b,
                  const catalog::SecurityPolicy& p) {
  const std::string full = x.FullName(p.object.schema_id, p.object.name);
  if (o.headers) b.Comment("Security policy " + full);
  const std::string why = WhyNotScripted(x, p);
  if (!why.empty()) {
    b.Comment(fmt::format("Security policy {} is NOT scripted: {}.", full, why));
    b.Go();
    return;
  }
  b.Line("CREATE SECURITY POLICY " + full);
  for (size_t i = 0; i < p.predicates.size(); ++i) {
    const catalog::SecurityPredicate& pr = p.predicates[i];
    const catalog::Table& t = *x.FindTable(pr.target_object_id);
    b.Line(fmt::format("    ADD {} PREDICATE {} ON {}{}{}", pr.predicate_type == 1 ? "BLOCK" : "FILTER",
                       pr.predicate_definition, x.FullName(t.object.schema_id, t.object.name),
                       pr.predicate_type == 1 ? BlockOperation(pr.operation) : "",
                       i + 1 < p.predicates.size() ? "," : ""));
  }
  b.Line(fmt::format("    WITH (STATE = {}, SCHEMABINDING = {}){}{}", OnOff(p.is_enabled), OnOff(p.is_schema_bound),
                     p.is_not_for_replication ? " NOT FOR REPLICATION" : "", ";"));
  b.Go();
  x.ObjectOwner(b, p.object, "Security policy");
  if (!b.BatchEmpty()) b.Go();
}

}  // namespace

std::optional<std::pair<std::string, std::string>> PredicateFunctionName(std::string_view definition) {
  size_t at = 0;
  while (at < definition.size() && definition[at] == ' ') ++at;
  auto schema = BracketedName(definition, at);
  if (!schema || at >= definition.size() || definition[at] != '.') return std::nullopt;
  ++at;
  auto name = BracketedName(definition, at);
  while (at < definition.size() && definition[at] == ' ') ++at;
  if (!name || at >= definition.size() || definition[at] != '(') return std::nullopt;
  return std::make_pair(std::move(*schema), std::move(*name));
}

void DatabaseScripter::Context::PlaceSecurityPolicies() {
  std::map<std::pair<std::string_view, std::string_view>, int32_t> function_ids;
  for (const auto& [id, f] : c.functions)
    function_ids.emplace(std::pair<std::string_view, std::string_view>(SchemaOf(f.object.schema_id), f.object.name),
                         id);
  std::unordered_map<int32_t, size_t> fpos;
  for (size_t i = 0; i < functions.size(); ++i) fpos.emplace(functions[i], i);
  // Schema-bound references of the functions, for the tables they would block.
  std::unordered_map<int32_t, std::vector<int32_t>> bound_to;  // function -> tables
  for (const auto& dep : c.dependencies)
    if (dep.is_schema_bound_reference && dep.referenced_id && c.functions.count(dep.referencing_id) &&
        c.tables.count(*dep.referenced_id))
      bound_to[dep.referencing_id].push_back(*dep.referenced_id);

  std::vector<const catalog::SecurityPolicy*> list;
  for (const auto& [id, p] : c.security_policies) list.push_back(&p);
  std::sort(list.begin(), list.end(), [this](auto* a, auto* b) {
    return std::make_tuple(std::string_view(SchemaOf(a->object.schema_id)), std::string_view(a->object.name),
                           a->object.object_id) < std::make_tuple(std::string_view(SchemaOf(b->object.schema_id)),
                                                                  std::string_view(b->object.name),
                                                                  b->object.object_id);
  });
  for (const catalog::SecurityPolicy* p : list) {
    const int32_t id = p->object.object_id;
    std::set<int32_t> used, targets;
    for (const auto& pr : p->predicates) {
      targets.insert(pr.target_object_id);
      if (auto fn = PredicateFunctionName(pr.predicate_definition))
        if (auto it = function_ids.find({fn->first, fn->second}); it != function_ids.end()) used.insert(it->second);
    }
    int32_t carrier = 0;
    size_t carrier_pos = 0;
    for (int32_t f : used) {
      auto pos = fpos.find(f);
      if (pos != fpos.end() && (carrier == 0 || pos->second > carrier_pos)) carrier = f, carrier_pos = pos->second;
      if (auto read = bound_to.find(f); read != bound_to.end())
        targets.insert(read->second.begin(), read->second.end());
    }
    // Without a function of the file it goes with the file's last object.
    if (carrier == 0) carrier = LastOfProceduresFile();
    if (carrier != 0) policies_made_with[carrier].push_back(id);
    for (int32_t f : used) policies_using[f].push_back(id);
    for (int32_t t : targets) policies_on[t].push_back(id);
  }
}

void DropSecurityPolicies(const DatabaseScripter::Context& x, ScriptBuilder& b,
                          const std::unordered_map<int32_t, std::vector<int32_t>>& by, int32_t object_id,
                          std::string_view indent) {
  auto it = by.find(object_id);
  if (it == by.end()) return;
  for (int32_t id : it->second) {
    const catalog::SecurityPolicy& p = x.c.security_policies.at(id);
    const std::string full = x.FullName(p.object.schema_id, p.object.name);
    b.Line(fmt::format("{}IF OBJECT_ID({}, N'SP') IS NOT NULL", indent, L(full)));
    b.Line(fmt::format("{}    DROP SECURITY POLICY {};", indent, full));
  }
}

void SecurityPoliciesMadeWith(const DatabaseScripter::Context& x, const Options& o, ScriptBuilder& b,
                              int32_t object_id) {
  auto it = x.policies_made_with.find(object_id);
  if (it == x.policies_made_with.end() || !o.primary) return;
  if (!b.BatchEmpty()) b.Go();
  for (int32_t id : it->second) {
    const catalog::SecurityPolicy& p = x.c.security_policies.at(id);
    auto using_it = x.policies_using.find(object_id);
    const bool dropped_before =
        using_it != x.policies_using.end() && std::count(using_it->second.begin(), using_it->second.end(), id) != 0;
    if (o.drops && !dropped_before) {
      // Made here without being one of its functions' (the file's last object): dropped here.
      DropSecurityPolicies(x, b, {{object_id, {id}}}, object_id, "");
      b.Go();
    }
    CreatePolicy(x, o, b, p);
  }
}

}  // namespace vantorel::tsql
