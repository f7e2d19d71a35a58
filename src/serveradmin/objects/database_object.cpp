// A database of the server, its nine collections and their elements.
#include <set>

#include <fmt/format.h>

#include "base/error.h"
#include "serveradmin/objects/front_objects.h"
#include "serveradmin/objects/layer_errors.h"
#include "serveradmin/objects/list_collection.h"
#include "serveradmin/objects/minimal_script.h"
#include "serveradmin/objects/script_ahead.h"
#include "serveradmin/tsql/data_scripter.h"
#include "serveradmin/tsql/quoting.h"

namespace vantorel::serveradmin {

const char* DbKindName(DbKind kind) {
  switch (kind) {
    case DbKind::kTables:
      return "Tables";
    case DbKind::kViews:
      return "Views";
    case DbKind::kStoredProcedures:
      return "StoredProcedures";
    case DbKind::kRules:
      return "Rules";
    case DbKind::kDefaults:
      return "Defaults";
    case DbKind::kUsers:
      return "Users";
    case DbKind::kDatabaseRoles:
      return "DatabaseRoles";
    case DbKind::kUserDefinedDatatypes:
      return "UserDefinedDatatypes";
    case DbKind::kFullTextCatalogs:
      return "FullTextCatalogs";
  }
  return "";
}

namespace {

bool IsRolePrincipal(const catalog::DatabasePrincipal& p) { return p.type == "R" || p.type == "A"; }

// The ids of one collection: the scripter's order, then the objects it leaves out
// (shipped objects, fixed roles, built-in users) in id order, so that every object of the
// kind is in the collection and those the scripts re-create come in script order.
template <class Map, class Keep>
std::vector<int32_t> Ordered(const std::vector<int32_t>& scripter_order, const Map& objects, Keep keep) {
  std::vector<int32_t> ids;
  std::set<int32_t> seen;
  for (int32_t id : scripter_order) {
    auto it = objects.find(id);
    if (it != objects.end() && keep(it->second) && seen.insert(id).second) ids.push_back(id);
  }
  for (const auto& [id, object] : objects)
    if (keep(object) && !seen.count(id)) ids.push_back(id);
  return ids;
}

const std::vector<int32_t>& Order(DatabaseView& dv, const catalog::DatabaseContents& c, DbKind kind) {
  if (!dv.orders_ready) {
    const tsql::DatabaseScripter& s = *dv.scripter;
    auto all = [](const auto&) { return true; };
    auto& o = dv.orders;
    o[size_t(DbKind::kTables)] = Ordered(s.TableOrder(), c.tables, all);
    o[size_t(DbKind::kViews)] = Ordered(s.ViewOrder(), c.views, all);
    // User-defined functions have no collection of their own; they come first among the
    // procedures (procedures may call them), so that a restore does not lose them.
    o[size_t(DbKind::kStoredProcedures)] = Ordered(s.FunctionOrder(), c.functions, all);
    for (int32_t id : Ordered(s.ProcedureOrder(), c.procedures, all))
      o[size_t(DbKind::kStoredProcedures)].push_back(id);
    o[size_t(DbKind::kRules)] = Ordered(s.RuleOrder(), c.rules, all);
    o[size_t(DbKind::kDefaults)] = Ordered(s.DefaultOrder(), c.defaults, all);
    o[size_t(DbKind::kUsers)] =
        Ordered(s.UserOrder(), c.principals, [](const catalog::DatabasePrincipal& p) { return !IsRolePrincipal(p); });
    o[size_t(DbKind::kDatabaseRoles)] = Ordered(s.RoleOrder(), c.principals, IsRolePrincipal);
    o[size_t(DbKind::kUserDefinedDatatypes)] = Ordered(s.UserTypeOrder(), c.types, all);
    o[size_t(DbKind::kFullTextCatalogs)] = Ordered(s.FulltextCatalogOrder(), c.fulltext_catalogs, all);
    dv.orders_ready = true;
  }
  return dv.orders[size_t(kind)];
}

// The users the server creates in every database: dbo, guest, INFORMATION_SCHEMA, sys,
// and the certificate users named ##…##.
bool IsBuiltInUser(const catalog::DatabasePrincipal& p) {
  if (p.principal_id >= 1 && p.principal_id <= 4) return true;
  return p.name.size() > 4 && p.name.rfind("##", 0) == 0 && p.name.compare(p.name.size() - 2, 2, "##") == 0;
}

// The text of one element of a database collection, or its plain CREATE where the scripter
// gives none. It reads the model and the scripter only, so workers may call it side by side.
std::string ScriptElement(const catalog::DatabaseContents& c, const tsql::DatabaseScripter& s, DbKind kind, int32_t id,
                          int32_t t, int32_t o) {
  std::string text;
  switch (kind) {
    case DbKind::kTables:
      text = s.ScriptTable(c.tables.at(id), t, o);
      return text.empty() ? MinimalTableScript(c, c.tables.at(id), t) : text;
    case DbKind::kViews:
      text = s.ScriptView(c.views.at(id), t, o);
      return text.empty() ? MinimalViewScript(c, c.views.at(id), t) : text;
    case DbKind::kStoredProcedures:
      if (auto f = c.functions.find(id); f != c.functions.end()) {
        text = s.ScriptFunction(f->second, t, o);
        return text.empty() ? MinimalFunctionScript(c, f->second, t) : text;
      }
      text = s.ScriptProcedure(c.procedures.at(id), t, o);
      return text.empty() ? MinimalProcedureScript(c, c.procedures.at(id), t) : text;
    case DbKind::kRules:
      text = s.ScriptRule(c.rules.at(id), t, o);
      return text.empty() ? MinimalRuleScript(c, c.rules.at(id), t) : text;
    case DbKind::kDefaults:
      text = s.ScriptDefault(c.defaults.at(id), t, o);
      return text.empty() ? MinimalDefaultScript(c, c.defaults.at(id), t) : text;
    case DbKind::kUsers:
      text = s.ScriptUser(c.principals.at(id), t, o);
      return text.empty() ? MinimalUserScript(c.principals.at(id), t) : text;
    case DbKind::kDatabaseRoles:
      text = s.ScriptRole(c.principals.at(id), t, o);
      return text.empty() ? MinimalRoleScript(c.principals.at(id), t) : text;
    case DbKind::kUserDefinedDatatypes:
      text = s.ScriptUserType(c.types.at(id), t, o);
      return text.empty() ? MinimalUserTypeScript(c, c.types.at(id), t) : text;
    case DbKind::kFullTextCatalogs:
      text = s.ScriptFulltextCatalog(c.fulltext_catalogs.at(id), t, o);
      return text.empty() ? MinimalFulltextCatalogScript(c.fulltext_catalogs.at(id), t) : text;
  }
  return text;
}

class DbElement : public ScriptObject {
 public:
  // `ahead`, when given, makes the texts of the collection's elements ahead; this element
  // is its `index`-th.
  DbElement(std::shared_ptr<Session> s, std::shared_ptr<ServerView> v, int32_t database_id, DbKind kind, int32_t id,
            std::string fault_prefix, std::shared_ptr<ScriptAhead> ahead = nullptr, size_t index = 0)
      : session_(std::move(s)),
        view_(std::move(v)),
        database_id_(database_id),
        kind_(kind),
        id_(id),
        ahead_(std::move(ahead)),
        index_(index) {
    const catalog::DatabaseContents& c = Contents();
    // An object the service made for itself there is passed over as a shipped one is.
    const auto service_own = [&](const std::string& name) {
      return catalog::IsServiceOwnObject(view_->model.info.offering, view_->model.databases.at(database_id_).name,
                                         name);
    };
    switch (kind_) {
      case DbKind::kTables:
        name_ = c.tables.at(id).object.name;
        schema_ = catalog::SchemaName(c, c.tables.at(id).object.schema_id);
        system_ = c.tables.at(id).object.is_ms_shipped || service_own(name_);
        break;
      case DbKind::kViews:
        name_ = c.views.at(id).object.name;
        schema_ = catalog::SchemaName(c, c.views.at(id).object.schema_id);
        system_ = c.views.at(id).object.is_ms_shipped || service_own(name_);
        break;
      case DbKind::kStoredProcedures: {
        const catalog::SchemaObject& o =
            c.procedures.count(id) ? c.procedures.at(id).object : c.functions.at(id).object;
        name_ = o.name;
        schema_ = catalog::SchemaName(c, o.schema_id);
        system_ = o.is_ms_shipped || service_own(name_);
        break;
      }
      case DbKind::kRules:
        name_ = c.rules.at(id).object.name;
        schema_ = catalog::SchemaName(c, c.rules.at(id).object.schema_id);
        break;
      case DbKind::kDefaults:
        name_ = c.defaults.at(id).object.name;
        schema_ = catalog::SchemaName(c, c.defaults.at(id).object.schema_id);
        break;
      case DbKind::kUsers:
        name_ = c.principals.at(id).name;
        system_ = IsBuiltInUser(c.principals.at(id));
        awaits_password_ = tsql::UserAwaitsPassword(c.principals.at(id));
        break;
      case DbKind::kDatabaseRoles: {
        const auto& p = c.principals.at(id);
        name_ = p.name;
        app_role_ = p.type == "A";
        // public (principal 0) is not marked fixed in the catalog, but exists in every
        // database and cannot be created.
        fixed_role_ = p.type == "R" && (p.is_fixed_role || p.principal_id == 0);
        break;
      }
      case DbKind::kUserDefinedDatatypes:
        name_ = c.types.at(id).name;
        schema_ = catalog::SchemaName(c, c.types.at(id).schema_id);
        break;
      case DbKind::kFullTextCatalogs:
        name_ = c.fulltext_catalogs.at(id).name;
        break;
    }
    fault_ = std::move(fault_prefix) + "." + name_ + ".Script";
  }

  std::string Name() override { return name_; }
  std::string Schema() override { return schema_; }
  bool SystemObject() override { return system_; }
  bool IsFixedRole() override { return fixed_role_; }
  bool AppRole() override { return app_role_; }
  bool AwaitsPassword() override { return awaits_password_; }

  std::string Script(int32_t t, int32_t o) override {
    session_->RequireCurrent(view_);
    session_->Fault(fault_);
    if (ahead_) return ahead_->Take(index_, t, o);
    return ScriptElement(Contents(), *view_->databases.at(database_id_).scripter, kind_, id_, t, o);
  }

 private:
  const catalog::DatabaseContents& Contents() const { return *view_->model.databases.at(database_id_).contents; }

  std::shared_ptr<Session> session_;
  std::shared_ptr<ServerView> view_;
  int32_t database_id_;
  DbKind kind_;
  int32_t id_;
  std::shared_ptr<ScriptAhead> ahead_;
  size_t index_;
  std::string name_;
  std::string schema_;
  std::string fault_;
  bool system_ = false;
  bool fixed_role_ = false;
  bool app_role_ = false;
  bool awaits_password_ = false;
};

class DatabaseObject : public Database {
 public:
  DatabaseObject(std::shared_ptr<Session> s, std::shared_ptr<ServerView> v, int32_t id)
      : session_(std::move(s)), view_(std::move(v)), id_(id) {
    const catalog::Database& db = view_->model.databases.at(id);
    name_ = db.name;
    system_ = db.is_system;
    for (size_t k = 0; k < kDbKindCount; ++k) collections_[k] = MakeCollection(DbKind(k));
  }

  std::string Name() override { return name_; }
  bool SystemObject() override { return system_; }

  bool IsUser(const std::string& login_name) override {
    session_->Fault(name_ + ".IsUser");
    session_->RequireCurrent(view_);
    return session_->source->IsUser(name_, login_name);
  }

  std::string Script(int32_t script_type, int32_t option2) override {
    session_->Fault(name_ + ".Script");
    DatabaseView& dv = Load();
    std::string text = dv.scripter->ScriptDatabase(script_type, option2);
    return text.empty() ? MinimalDatabaseScript(view_->model.databases.at(id_), script_type) : text;
  }

  std::vector<std::string> ReadGaps() override {
    const auto& contents = view_->model.databases.at(id_).contents;
    if (!contents || contents->dependencies_read) return {};
    return {"The login could not read sys.sql_expression_dependencies of " + name_ +
            ": its views, functions and procedures are scripted in the order the server made them."};
  }

  std::vector<DataTable> PlanData(const std::vector<std::pair<std::string, std::string>>& tables,
                                  int64_t max_rows) override {
    session_->Fault(name_ + ".Data");
    Load();
    const catalog::DatabaseContents& c = Contents();
    std::map<std::pair<std::string, std::string>, int32_t> by_name;
    for (const auto& [id, t] : c.tables) by_name[{catalog::SchemaName(c, t.object.schema_id), t.object.name}] = id;
    std::vector<DataTable> left_out;
    std::vector<int32_t> kept;
    plan_.clear();
    for (const auto& wanted : tables) {
      const auto it = by_name.find(wanted);
      if (it == by_name.end()) continue;
      const catalog::Table& t = c.tables.at(it->second);
      DataTable entry{wanted.first, wanted.second, 0, {}, -1};
      const tsql::DataShape shape = tsql::DataShapeOf(t, wanted.first);
      if (!shape.problem.empty()) {
        entry.not_scripted = shape.problem;
        left_out.push_back(std::move(entry));
        continue;
      }
      const std::optional<int64_t> count = session_->source->CountTableRows(name_, wanted.first, wanted.second);
      if (!count) {
        entry.not_scripted = "the snapshot holds no rows of it";
        left_out.push_back(std::move(entry));
        continue;
      }
      entry.rows = *count;
      if (entry.rows > max_rows) {
        entry.not_scripted = fmt::format("it holds {} rows, more than the limit of {}", entry.rows, max_rows);
        left_out.push_back(std::move(entry));
        continue;
      }
      counted_[it->second] = entry.rows;
      kept.push_back(it->second);
    }
    std::vector<DataTable> out;
    for (tsql::DataTableLoad& load : tsql::PlanDataLoad(c, kept)) {
      const catalog::Table& t = c.tables.at(load.table_id);
      out.push_back({catalog::SchemaName(c, t.object.schema_id),
                     t.object.name,
                     counted_[load.table_id],
                     {},
                     static_cast<int32_t>(plan_.size())});
      plan_.push_back(std::move(load));
    }
    for (DataTable& t : left_out) out.push_back(std::move(t));
    return out;
  }

  int64_t ScriptData(const DataTable& table, int64_t max_rows,
                     const std::function<void(std::string_view text)>& write) override {
    session_->Fault(name_ + ".Tables." + table.name + ".Data");
    DatabaseView& dv = Load();
    if (table.plan_position < 0 || size_t(table.plan_position) >= plan_.size())
      throw VError(err::kInvalidCall, table.schema + "." + table.name + " is not in the plan of the rows");
    const tsql::DataTableLoad& load = plan_[size_t(table.plan_position)];
    const catalog::Table& t = Contents().tables.at(load.table_id);
    const tsql::DataShape shape = tsql::DataShapeOf(t, table.schema);
    write(dv.scripter->DataHead(t, load, shape));
    catalog::TableRowsQuery query{table.schema, table.name, shape.columns, shape.order_by, max_rows + 1};
    tsql::InsertWriter writer(tsql::Q2(table.schema, table.name), shape.columns, write);
    session_->source->ReadTableRows(name_, query, [&](const catalog::DataRow& row) {
      if (writer.Rows() >= max_rows)
        throw VError(err::kInvalidCall, fmt::format("{}.{} holds more than {} rows now: its rows are not all written",
                                                    table.schema, table.name, max_rows));
      writer.Row(row);
    });
    writer.Finish();
    write(dv.scripter->DataTail(t, load, shape));
    return writer.Rows();
  }

  Collection<ScriptObject>& Tables() override { return *collections_[size_t(DbKind::kTables)]; }
  Collection<ScriptObject>& Views() override { return *collections_[size_t(DbKind::kViews)]; }
  Collection<ScriptObject>& StoredProcedures() override { return *collections_[size_t(DbKind::kStoredProcedures)]; }
  Collection<ScriptObject>& Rules() override { return *collections_[size_t(DbKind::kRules)]; }
  Collection<ScriptObject>& Defaults() override { return *collections_[size_t(DbKind::kDefaults)]; }
  Collection<ScriptObject>& Users() override { return *collections_[size_t(DbKind::kUsers)]; }
  Collection<ScriptObject>& DatabaseRoles() override { return *collections_[size_t(DbKind::kDatabaseRoles)]; }
  Collection<ScriptObject>& UserDefinedDatatypes() override {
    return *collections_[size_t(DbKind::kUserDefinedDatatypes)];
  }
  Collection<ScriptObject>& FullTextCatalogs() override { return *collections_[size_t(DbKind::kFullTextCatalogs)]; }

 private:
  using ElementList = ListCollection<ScriptObject, int32_t>;

  DatabaseView& Load() {
    session_->RequireCurrent(view_);
    return session_->LoadDatabase(*view_, id_);
  }

  std::unique_ptr<ElementList> MakeCollection(DbKind kind) {
    ElementList::Hooks h;
    const std::string name = name_ + "." + DbKindName(kind);
    // Raw `this` is safe: the collection is a member of this object.
    h.list = [this, kind, name] {
      DatabaseView& dv = Load();
      ElementList::Listing listing;
      const catalog::DatabaseContents& contents = *view_->model.databases.at(id_).contents;
      listing.keys = Order(dv, contents, kind);
      auto s = session_;
      auto v = view_;
      const int32_t db = id_;
      if (session_->script_threads <= 1 || listing.keys.size() < 2) {
        listing.make = [s, v, db, kind, name](const int32_t& key) -> std::shared_ptr<ScriptObject> {
          return std::make_shared<DbElement>(s, v, db, kind, key, name);
        };
        return listing;
      }
      // The elements in the listing's order are made ahead; the workers read the model and
      // the scripter, which the view keeps as they are while it lives.
      const tsql::DatabaseScripter* scripter = dv.scripter.get();
      auto keys = std::make_shared<const std::vector<int32_t>>(listing.keys);
      auto ahead = std::make_shared<ScriptAhead>(
          keys->size(),
          [v, keys, &contents, scripter, kind](size_t index, int32_t t, int32_t o) {
            return ScriptElement(contents, *scripter, kind, (*keys)[index], t, o);
          },
          session_->script_threads, static_cast<size_t>(session_->script_threads) * 16);
      auto position = std::make_shared<std::unordered_map<int32_t, size_t>>();
      for (size_t i = 0; i < keys->size(); ++i) position->emplace((*keys)[i], i);
      listing.make = [s, v, db, kind, name, ahead, position](const int32_t& key) -> std::shared_ptr<ScriptObject> {
        return std::make_shared<DbElement>(s, v, db, kind, key, name, ahead, position->at(key));
      };
      return listing;
    };
    auto s = session_;
    h.fault = [s](const std::string& op) { s->Fault(op); };
    h.name = name;
    return std::make_unique<ElementList>(std::move(h));
  }

  const catalog::DatabaseContents& Contents() const { return *view_->model.databases.at(id_).contents; }

  std::shared_ptr<Session> session_;
  std::shared_ptr<ServerView> view_;
  int32_t id_;
  std::string name_;
  bool system_ = false;
  std::vector<tsql::DataTableLoad> plan_;  // the last PlanData's order
  std::map<int32_t, int64_t> counted_;
  std::array<std::unique_ptr<ElementList>, kDbKindCount> collections_;
};

}  // namespace

std::shared_ptr<Database> MakeDatabaseObject(std::shared_ptr<Session> session, std::shared_ptr<ServerView> view,
                                             int32_t database_id) {
  return std::make_shared<DatabaseObject>(std::move(session), std::move(view), database_id);
}

}  // namespace vantorel::serveradmin

namespace vantorel {

// A server without reference data (the interface's own answer).
std::vector<DataTable> Database::PlanData(const std::vector<std::pair<std::string, std::string>>&, int64_t) {
  throw VError(err::kInvalidCall, "this server cannot read the rows of tables of " + Name());
}

int64_t Database::ScriptData(const DataTable& table, int64_t, const std::function<void(std::string_view)>&) {
  throw VError(err::kInvalidCall, "this server cannot read the rows of " + table.schema + "." + table.name);
}

}  // namespace vantorel
