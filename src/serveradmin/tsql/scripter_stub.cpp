// Placeholder bodies while the kinds are written: orders by id, empty texts.
#include "serveradmin/tsql/scripter.h"

namespace vantorel::tsql {

struct DatabaseScripter::Context {
  const catalog::Server& server;
  const catalog::Database& db;
  std::vector<int32_t> tables, views, procs, rules, defaults, users, roles, types, catalogs;
};

namespace {
template <class M>
std::vector<int32_t> Keys(const M& m) {
  std::vector<int32_t> v;
  for (const auto& kv : m) v.push_back(kv.first);
  return v;
}
}  // namespace

DatabaseScripter::DatabaseScripter(const catalog::Server& server, const catalog::Database& database)
    : ctx_(new Context{server, database, {}, {}, {}, {}, {}, {}, {}, {}, {}}) {
  const auto& c = *database.contents;
  ctx_->tables = Keys(c.tables);
  ctx_->views = Keys(c.views);
  ctx_->procs = Keys(c.procedures);
  ctx_->rules = Keys(c.rules);
  ctx_->defaults = Keys(c.defaults);
  ctx_->types = Keys(c.types);
  ctx_->catalogs = Keys(c.fulltext_catalogs);
  for (const auto& [id, p] : c.principals) {
    if (p.type == "R" || p.type == "A") ctx_->roles.push_back(id);
    else ctx_->users.push_back(id);
  }
}
DatabaseScripter::~DatabaseScripter() = default;
const std::vector<int32_t>& DatabaseScripter::TableOrder() const { return ctx_->tables; }
const std::vector<int32_t>& DatabaseScripter::ViewOrder() const { return ctx_->views; }
const std::vector<int32_t>& DatabaseScripter::ProcedureOrder() const { return ctx_->procs; }
const std::vector<int32_t>& DatabaseScripter::RuleOrder() const { return ctx_->rules; }
const std::vector<int32_t>& DatabaseScripter::DefaultOrder() const { return ctx_->defaults; }
const std::vector<int32_t>& DatabaseScripter::UserOrder() const { return ctx_->users; }
const std::vector<int32_t>& DatabaseScripter::RoleOrder() const { return ctx_->roles; }
const std::vector<int32_t>& DatabaseScripter::UserTypeOrder() const { return ctx_->types; }
const std::vector<int32_t>& DatabaseScripter::FulltextCatalogOrder() const { return ctx_->catalogs; }
std::string DatabaseScripter::ScriptDatabase(int32_t, int32_t) const { return {}; }
std::string DatabaseScripter::ScriptFulltextCatalog(const catalog::FulltextCatalog&, int32_t, int32_t) const { return {}; }
std::string DatabaseScripter::ScriptTable(const catalog::Table&, int32_t, int32_t) const { return {}; }
std::string DatabaseScripter::ScriptView(const catalog::View&, int32_t, int32_t) const { return {}; }
std::string DatabaseScripter::ScriptProcedure(const catalog::Procedure&, int32_t, int32_t) const { return {}; }
std::string DatabaseScripter::ScriptRule(const catalog::RuleObject&, int32_t, int32_t) const { return {}; }
std::string DatabaseScripter::ScriptDefault(const catalog::DefaultObject&, int32_t, int32_t) const { return {}; }
std::string DatabaseScripter::ScriptUser(const catalog::DatabasePrincipal&, int32_t, int32_t) const { return {}; }
std::string DatabaseScripter::ScriptRole(const catalog::DatabasePrincipal&, int32_t, int32_t) const { return {}; }
std::string DatabaseScripter::ScriptUserType(const catalog::UserType&, int32_t, int32_t) const { return {}; }

}  // namespace vantorel::tsql
