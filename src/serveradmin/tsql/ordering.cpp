// The order of each collection: a file of the scripts runs top to bottom.
#include <algorithm>
#include <queue>
#include <string_view>
#include <tuple>
#include <unordered_set>

#include "serveradmin/tsql/scripter_internal.h"

namespace vantorel::tsql {

namespace {

// Orders `ids` (already sorted by name) so that each object comes after the objects
// `deps(id)` says it needs. Objects that need each other (a cycle) form one group, placed
// as soon as everything the group needs from outside is placed, its members by name; the
// scripts add the links inside a group later. Among the objects and groups ready to go,
// the one holding the first name comes first.
template <class Deps>
std::vector<int32_t> DependencyOrder(const std::vector<int32_t>& ids, Deps deps) {
  const size_t n = ids.size();
  std::unordered_map<int32_t, size_t> rank;
  for (size_t i = 0; i < n; ++i) rank.emplace(ids[i], i);
  std::vector<std::vector<size_t>> needs(n);
  for (size_t i = 0; i < n; ++i) {
    for (int32_t d : deps(ids[i])) {
      auto it = rank.find(d);
      if (it != rank.end() && it->second != i) needs[i].push_back(it->second);
    }
    std::sort(needs[i].begin(), needs[i].end());
    needs[i].erase(std::unique(needs[i].begin(), needs[i].end()), needs[i].end());
  }
  // Strongly connected components (Tarjan, without recursion).
  constexpr size_t kUnset = SIZE_MAX;
  std::vector<size_t> index(n, kUnset), low(n, 0), comp(n, kUnset);
  std::vector<bool> on_stack(n, false);
  std::vector<size_t> stack;
  size_t counter = 0, comps = 0;
  for (size_t root = 0; root < n; ++root) {
    if (index[root] != kUnset) continue;
    std::vector<std::pair<size_t, size_t>> work{{root, 0}};
    while (!work.empty()) {
      auto& [v, next] = work.back();
      if (next == 0 && index[v] == kUnset) {
        index[v] = low[v] = counter++;
        stack.push_back(v);
        on_stack[v] = true;
      }
      if (next < needs[v].size()) {
        const size_t w = needs[v][next++];
        if (index[w] == kUnset) {
          work.emplace_back(w, 0);
        } else if (on_stack[w]) {
          low[v] = std::min(low[v], index[w]);
        }
        continue;
      }
      if (low[v] == index[v]) {
        size_t w;
        do {
          w = stack.back();
          stack.pop_back();
          on_stack[w] = false;
          comp[w] = comps;
        } while (w != v);
        ++comps;
      }
      const size_t done = v;
      work.pop_back();
      if (!work.empty()) low[work.back().first] = std::min(low[work.back().first], low[done]);
    }
  }
  // Kahn's algorithm over the groups, the group with the first name first.
  std::vector<std::vector<size_t>> members(comps);
  for (size_t i = 0; i < n; ++i) members[comp[i]].push_back(i);  // by name already
  std::vector<std::vector<size_t>> users(comps);
  std::vector<size_t> pending(comps, 0);
  for (size_t i = 0; i < n; ++i)
    for (size_t d : needs[i])
      if (comp[d] != comp[i]) {
        users[comp[d]].push_back(comp[i]);
        ++pending[comp[i]];
      }
  auto first_name = [&](size_t g) { return members[g].front(); };
  auto later = [&](size_t a, size_t b) { return first_name(a) > first_name(b); };
  std::priority_queue<size_t, std::vector<size_t>, decltype(later)> ready(later);
  for (size_t g = 0; g < comps; ++g)
    if (pending[g] == 0) ready.push(g);
  std::vector<int32_t> out;
  out.reserve(n);
  while (!ready.empty()) {
    const size_t g = ready.top();
    ready.pop();
    for (size_t m : members[g]) out.push_back(ids[m]);
    for (size_t u : users[g])
      if (--pending[u] == 0) ready.push(u);
  }
  return out;
}

template <class M, class NameOf>
std::vector<int32_t> ByName(const M& map, NameOf name_of) {
  using Key = decltype(name_of(map.begin()->second));
  std::vector<std::pair<Key, int32_t>> keys;
  keys.reserve(map.size());
  for (const auto& kv : map) keys.emplace_back(name_of(kv.second), kv.first);
  std::sort(keys.begin(), keys.end());
  std::vector<int32_t> ids;
  ids.reserve(keys.size());
  for (const auto& k : keys) ids.push_back(k.second);
  return ids;
}

}  // namespace

void BuildOrders(DatabaseScripter::Context& ctx) {
  const auto& c = ctx.c;
  auto schema_name = [&ctx](const catalog::SchemaObject& o) {
    return std::make_tuple(std::string_view(ctx.SchemaOf(o.schema_id)), std::string_view(o.name));
  };

  // Modules: what each object references, from the expression dependencies.
  std::unordered_map<int32_t, std::vector<int32_t>> refs;
  for (const auto& d : c.dependencies)
    if (Is(d.referencing_class, SecurableClass::kObjectOrColumn) &&
        Is(d.referenced_class, SecurableClass::kObjectOrColumn) && d.referenced_id && !d.referenced_database_name &&
        !d.referenced_server_name)
      refs[d.referencing_id].push_back(*d.referenced_id);
  auto refs_of = [&refs](int32_t id) {
    auto it = refs.find(id);
    return it == refs.end() ? std::vector<int32_t>() : it->second;
  };
  // Tables: after the tables their foreign keys reference and their history tables, and after the tables read by the
  // functions their computed columns, checks and defaults call (a schema-bound function
  // cannot be made over a missing table, and the table's script makes those functions).
  {
    std::unordered_map<int32_t, int32_t> constraint_table;
    for (const auto& [id, t] : c.tables) {
      for (const auto& ck : t.checks) constraint_table.emplace(ck.object_id, id);
      for (const auto& df : t.defaults) constraint_table.emplace(df.object_id, id);
    }
    std::unordered_map<int32_t, std::vector<int32_t>> table_calls;
    for (const auto& [from, to] : refs) {
      auto owner = constraint_table.find(from);
      const int32_t table = owner == constraint_table.end() ? from : owner->second;
      if (!c.tables.count(table)) continue;
      for (int32_t r : to)
        if (c.functions.count(r)) table_calls[table].push_back(r);
    }
    std::vector<int32_t> ids;
    for (int32_t id : ByName(c.tables, [&](const catalog::Table& t) { return schema_name(t.object); }))
      if (!c.tables.at(id).object.is_ms_shipped) ids.push_back(id);
    ctx.tables = DependencyOrder(ids, [&](int32_t id) {
      std::vector<int32_t> d;
      const catalog::Table& t = c.tables.at(id);
      for (const auto& fk : t.foreign_keys) d.push_back(fk.referenced_object_id);
      // An edge table's constraints name the node tables it connects.
      for (const auto& ec : t.edge_constraints)
        for (const auto& [from, to] : ec.clauses) {
          d.push_back(from);
          d.push_back(to);
        }
      // A system-versioned table takes its history table when it is made.
      if (Is(t.temporal_type, catalog::TemporalType::kSystemVersioned) && t.history_table_id)
        d.push_back(*t.history_table_id);
      auto calls = table_calls.find(id);
      if (calls == table_calls.end()) return d;
      std::unordered_set<int32_t> seen;
      std::vector<int32_t> todo = calls->second;
      while (!todo.empty()) {
        const int32_t f = todo.back();
        todo.pop_back();
        if (!seen.insert(f).second) continue;
        for (int32_t r : refs_of(f)) {
          if (c.functions.count(r))
            todo.push_back(r);
          else if (c.tables.count(r) && r != id)
            d.push_back(r);
        }
      }
      return d;
    });
    for (size_t i = 0; i < ctx.tables.size(); ++i) ctx.table_pos.emplace(ctx.tables[i], i);
  }

  auto modules = [&](const auto& map) {
    std::vector<int32_t> ids;
    for (int32_t id : ByName(map, [&](const auto& v) { return schema_name(v.object); }))
      if (!map.at(id).object.is_ms_shipped) ids.push_back(id);
    return DependencyOrder(ids, refs_of);
  };
  // A view comes after the views it uses, also those it reaches through the functions it
  // calls (a view's script makes those functions when they are missing).
  {
    std::vector<int32_t> ids;
    for (int32_t id : ByName(c.views, [&](const catalog::View& v) { return schema_name(v.object); }))
      if (!c.views.at(id).object.is_ms_shipped) ids.push_back(id);
    ctx.views = DependencyOrder(ids, [&](int32_t id) {
      std::vector<int32_t> out;
      std::unordered_set<int32_t> seen{id};
      std::vector<int32_t> todo = refs_of(id);
      while (!todo.empty()) {
        const int32_t r = todo.back();
        todo.pop_back();
        if (!seen.insert(r).second) continue;
        if (c.views.count(r)) {
          out.push_back(r);
        } else if (c.functions.count(r)) {
          for (int32_t more : refs_of(r)) todo.push_back(more);
        }
      }
      return out;
    });
  }
  ctx.procs = modules(c.procedures);
  ctx.functions = modules(c.functions);
  if (!c.dependencies_read) {
    // Nothing says what uses what: the order in which the source server made them (object
    // id), which it accepted.
    auto by_id = [](const auto& map) {
      std::vector<int32_t> ids;
      for (const auto& [id, m] : map)
        if (!m.object.is_ms_shipped) ids.push_back(id);
      return ids;
    };
    ctx.views = by_id(c.views);
    ctx.procs = by_id(c.procedures);
    ctx.functions = by_id(c.functions);
  }
  ctx.rules = ByName(c.rules, [&](const catalog::RuleObject& r) { return schema_name(r.object); });
  ctx.defaults = ByName(c.defaults, [&](const catalog::DefaultObject& d) { return schema_name(d.object); });

  // Principals: users, then roles owners and member roles first.
  {
    std::vector<int32_t> users, roles;
    for (int32_t id :
         ByName(c.principals, [](const catalog::DatabasePrincipal& p) { return std::string_view(p.name); })) {
      const auto& p = c.principals.at(id);
      if (IsRoleType(p)) {
        if (!IsFixedPrincipal(p)) roles.push_back(id);
      } else if (IsUserType(p)) {
        if (!IsFixedPrincipal(p) && !(p.name.size() > 4 && p.name.rfind("##", 0) == 0)) {
          users.push_back(id);
        }
      }
    }
    ctx.users = users;
    std::unordered_map<int32_t, std::vector<int32_t>> role_needs;
    for (int32_t id : roles) {
      const auto& p = c.principals.at(id);
      if (p.owning_principal_id) role_needs[id].push_back(*p.owning_principal_id);
    }
    // A role that is a member of another role comes before it.
    for (const auto& m : c.role_members) role_needs[m.role_principal_id].push_back(m.member_principal_id);
    ctx.roles = DependencyOrder(roles, [&](int32_t id) {
      auto it = role_needs.find(id);
      return it == role_needs.end() ? std::vector<int32_t>() : it->second;
    });
    size_t pos = 0;
    for (int32_t id : ctx.users) ctx.principal_pos.emplace(id, pos++);
    for (int32_t id : ctx.roles) ctx.principal_pos.emplace(id, pos++);
  }

  // Types: alias types first (table types may use them), then table types, each by name.
  {
    std::vector<int32_t> alias, table, other;
    for (int32_t id : ByName(c.types, [&](const catalog::UserType& t) {
           return std::make_tuple(std::string_view(ctx.SchemaOf(t.schema_id)), std::string_view(t.name));
         })) {
      const auto& t = c.types.at(id);
      (t.is_table_type ? table : t.is_assembly_type ? other : alias).push_back(id);
    }
    ctx.types = alias;
    ctx.types.insert(ctx.types.end(), other.begin(), other.end());
    ctx.types.insert(ctx.types.end(), table.begin(), table.end());
  }
  ctx.catalogs =
      ByName(c.fulltext_catalogs, [](const catalog::FulltextCatalog& f) { return std::string_view(f.name); });
}

}  // namespace vantorel::tsql
