#include "serveradmin/model/catalog_builder.h"

#include <algorithm>
#include <cctype>
#include <unordered_map>

#include <fmt/format.h>

#include "base/error.h"
#include "serveradmin/model/catalog_columns.h"
#include "serveradmin/model/catalog_rows.h"
#include "serveradmin/model/login_index.h"
#include "serveradmin/model/scope_builders.h"

namespace vantorel::catalog {

namespace {

// The sys.objects columns every schema object has.
struct ObjectCols {
  int object_id, schema_id, name, type, principal_id, parent_object_id, is_ms_shipped, create_date, modify_date;
  explicit ObjectCols(const Rows& r)
      : object_id(r.IntCol("object_id")),
        schema_id(r.IntCol("schema_id")),
        name(r.TextCol("name")),
        type(r.TextCol("type")),
        principal_id(r.IntCol("principal_id")),
        parent_object_id(r.IntCol("parent_object_id")),
        is_ms_shipped(r.IntCol("is_ms_shipped")),
        create_date(r.TextCol("create_date")),
        modify_date(r.TextCol("modify_date")) {}
  SchemaObject Read(const Rows& r, size_t i) const {
    SchemaObject o;
    o.object_id = r.I(i, object_id);
    o.schema_id = r.I(i, schema_id);
    o.name = r.S(i, name);
    o.type = r.S(i, type);
    o.principal_id = r.OI(i, principal_id);
    o.parent_object_id = r.I(i, parent_object_id);
    o.is_ms_shipped = r.B(i, is_ms_shipped);
    o.create_date = r.S(i, create_date);
    o.modify_date = r.S(i, modify_date);
    return o;
  }
};

// ------------------------------------------------------------------ database scope

void ReadObjects(const TaggedResults& results, DatabaseContents& db) {
  Rows r = Need(results, "objects", "database");
  ObjectCols oc(r);
  const int check = r.IntCol("has_check_option"), startup = r.OptionalCol("is_startup", Want::kInt);
  for (size_t i = 0; i < r.size(); ++i) {
    SchemaObject o = oc.Read(r, i);
    const std::string& t = o.type;
    const int32_t id = o.object_id;
    if (t == "V") {
      View v;
      v.object = std::move(o);
      v.has_check_option = r.B(i, check);
      Insert(db.views, id, std::move(v), r.tag());
    } else if (t == "P" || t == "PC" || t == "X" || t == "RF") {
      Procedure p;
      p.object = std::move(o);
      p.is_startup = r.B(i, startup);
      Insert(db.procedures, id, std::move(p), r.tag());
    } else if (t == "FN" || t == "IF" || t == "TF" || t == "FS" || t == "FT") {
      Function f;
      f.object = std::move(o);
      Insert(db.functions, id, std::move(f), r.tag());
    } else if (t == "R") {
      RuleObject ro;
      ro.object = std::move(o);
      Insert(db.rules, id, std::move(ro), r.tag());
    } else if (t == "D" && o.parent_object_id == 0) {
      DefaultObject d;
      d.object = std::move(o);
      Insert(db.defaults, id, std::move(d), r.tag());
    }
  }
}

void ReadModules(const TaggedResults& results, DatabaseContents& db) {
  Rows r = Need(results, "sql_modules", "database");
  const int id = r.IntCol("object_id"), def = r.TextCol("definition"), ansi = r.IntCol("uses_ansi_nulls"),
            qi = r.IntCol("uses_quoted_identifier"), bound = r.IntCol("is_schema_bound"),
            enc = r.IntCol("is_encrypted"), recomp = r.IntCol("is_recompiled"), nonull = r.IntCol("null_on_null_input"),
            exec = r.IntCol("execute_as_principal_id"), signed_ = r.OptionalCol("has_signature", Want::kInt);
  for (size_t i = 0; i < r.size(); ++i) {
    const int32_t object_id = r.I(i, id);
    Module* m = nullptr;
    if (auto it = db.views.find(object_id); it != db.views.end())
      m = &it->second.module;
    else if (auto p = db.procedures.find(object_id); p != db.procedures.end())
      m = &p->second.module;
    else if (auto f = db.functions.find(object_id); f != db.functions.end())
      m = &f->second.module;
    else if (auto t = db.triggers.find(object_id); t != db.triggers.end())
      m = &t->second.module;
    else if (auto ru = db.rules.find(object_id); ru != db.rules.end())
      m = &ru->second.module;
    else if (auto d = db.defaults.find(object_id); d != db.defaults.end())
      m = &d->second.module;
    if (!m) continue;  // check constraints and the like keep their text elsewhere
    m->definition = r.OS(i, def);
    m->uses_ansi_nulls = r.B(i, ansi);
    m->uses_quoted_identifier = r.B(i, qi);
    m->is_schema_bound = r.B(i, bound);
    m->is_encrypted = r.B(i, enc);
    m->is_recompiled = r.B(i, recomp);
    m->null_on_null_input = r.B(i, nonull);
    m->execute_as_principal_id = r.OI(i, exec);
    m->has_signature = r.B(i, signed_);
  }
}

void ReadSequencesAndSynonyms(const TaggedResults& results, DatabaseContents& db) {
  if (results.count("sequences") || !IsLateTag("sequences")) {
    Rows r = Need(results, "sequences", "database");
    ObjectCols oc(r);
    const int tn = r.TextCol("type_name"), ts = r.TextCol("type_schema_name"), udt = r.IntCol("is_user_defined_type"),
              pr = r.IntCol("precision"), sc = r.IntCol("scale"), start = r.TextCol("start_value"),
              incr = r.TextCol("increment"), min = r.TextCol("minimum_value"), max = r.TextCol("maximum_value"),
              cyc = r.IntCol("is_cycling"), cached = r.IntCol("is_cached"), cache = r.IntCol("cache_size"),
              current = r.TextCol("current_value"), last_used = r.OptionalCol("last_used_value", Want::kText);
    for (size_t i = 0; i < r.size(); ++i) {
      Sequence q;
      q.object = oc.Read(r, i);
      q.type_name = r.S(i, tn);
      q.type_schema_name = r.S(i, ts);
      q.is_user_defined_type = r.B(i, udt);
      q.precision = r.I(i, pr);
      q.scale = r.I(i, sc);
      q.start_value = r.S(i, start);
      q.increment = r.S(i, incr);
      q.minimum_value = r.S(i, min);
      q.maximum_value = r.S(i, max);
      q.is_cycling = r.B(i, cyc);
      q.is_cached = r.B(i, cached);
      q.cache_size = r.OI(i, cache);
      q.current_value = r.OS(i, current);
      q.last_used_value = r.OS(i, last_used);
      const int32_t id = q.object.object_id;
      Insert(db.sequences, id, std::move(q), r.tag());
    }
  }
  if (results.count("synonyms") || !IsLateTag("synonyms")) {
    Rows r = Need(results, "synonyms", "database");
    ObjectCols oc(r);
    const int base = r.TextCol("base_object_name");
    for (size_t i = 0; i < r.size(); ++i) {
      Synonym sy;
      sy.object = oc.Read(r, i);
      sy.base_object_name = r.S(i, base);
      const int32_t id = sy.object.object_id;
      Insert(db.synonyms, id, std::move(sy), r.tag());
    }
  }
}

}  // namespace

bool IsLateColumn(std::string_view tag, std::string_view column) {
  for (const QueryDef& q : AllQueryDefs())
    if (q.tag == tag)
      for (const ColumnDef& c : q.columns)
        if (c.name == column) return c.late;
  return false;
}

bool IsLateTag(std::string_view tag) {
  for (const QueryDef& q : AllQueryDefs())
    if (q.tag == tag) return q.late;
  return false;
}

Server BuildServerModel(const TaggedResults& server, const TaggedResults& msdb) {
  Server s;
  ReadServer(server, s);
  const LoginsBySid logins = IndexLogins(s);
  for (auto& [id, d] : s.databases)
    if (const ServerPrincipal* owner = LoginOf(logins, d.owner_sid)) d.owner_name = owner->name;
  if (!msdb.empty()) {
    ReadAgent(msdb, s, logins);
    ReadDtsPackages(msdb, s);
  }
  return s;
}

DatabaseContents BuildDatabaseContents(const Server& server, const Database& database, const TaggedResults& results) {
  (void)database;  // the contents are keyed by ids of their own; nothing is shared
  DatabaseContents db;
  const LoginsBySid logins = IndexLogins(server);
  ReadDataSpaces(results, db);
  ReadPrincipals(results, logins, db);
  ReadTypes(results, db);
  ReadObjects(results, db);
  ReadTables(results, db);
  ReadTriggers(results, db);
  ReadModules(results, db);
  ReadNumberedProcedures(results, db);
  ReadSequencesAndSynonyms(results, db);
  ReadFulltextCatalogs(results, db);
  ReadFulltext(results, db);
  ReadDependenciesAndProperties(results, db);
  return db;
}

std::string BoundaryLiteral(std::string_view base_type, const std::optional<std::string>& text) {
  if (!text) return "NULL";
  static constexpr std::string_view kBare[] = {"bit",        "tinyint", "smallint", "int",  "bigint",
                                               "decimal",    "numeric", "float",    "real", "money",
                                               "smallmoney", "binary",  "varbinary"};
  for (std::string_view t : kBare)
    if (base_type == t) return *text;
  std::string out = "N'";
  for (char ch : *text) {
    out += ch;
    if (ch == '\'') out += '\'';
  }
  out += "'";
  return out;
}

std::string RenderParameterType(std::string_view type_name, int32_t max_length, int32_t precision, int32_t scale) {
  std::string name(type_name);
  auto length = [&](int32_t n) { return max_length == -1 ? name + "(max)" : fmt::format("{}({})", name, n); };
  if (name == "nvarchar" || name == "nchar") return length(max_length / 2);
  if (name == "varchar" || name == "char" || name == "varbinary" || name == "binary") return length(max_length);
  if (name == "decimal" || name == "numeric") return fmt::format("{}({}, {})", name, precision, scale);
  if (name == "datetime2" || name == "time" || name == "datetimeoffset") return fmt::format("{}({})", name, scale);
  return name;
}

}  // namespace vantorel::catalog
