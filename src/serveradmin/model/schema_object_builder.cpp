// One database's schema objects other than tables into the model: views, procedures,
// functions, rules and default objects by their type, the modules of those and of
// triggers, sequences and synonyms. Columns are copied as schema_object_queries.cpp
// declares them.
#include <utility>

#include "serveradmin/model/schema_object_queries.h"
#include "serveradmin/model/scope_builders.h"

namespace vantorel::catalog {

namespace {

constexpr const char* kScope = "database";

// Adds the object of `row` to `map` as a `Kind`, with `more` filling the kind's own fields.
template <class Kind, class Map, class More>
void Add(Map& map, ObjectRow& row, const std::string& tag, More more) {
  Kind k;
  const int32_t id = row.object.object_id;
  k.object = std::move(row.object);
  more(k);
  Insert(map, id, std::move(k), tag);
}

// The module of the object with that id (a view, procedure, function, trigger, rule or
// default object), or nullptr.
Module* ModuleOf(DatabaseContents& db, int32_t object_id) {
  if (auto v = db.views.find(object_id); v != db.views.end()) return &v->second.module;
  if (auto p = db.procedures.find(object_id); p != db.procedures.end()) return &p->second.module;
  if (auto f = db.functions.find(object_id); f != db.functions.end()) return &f->second.module;
  if (auto t = db.triggers.find(object_id); t != db.triggers.end()) return &t->second.module;
  if (auto r = db.rules.find(object_id); r != db.rules.end()) return &r->second.module;
  if (auto d = db.defaults.find(object_id); d != db.defaults.end()) return &d->second.module;
  return nullptr;
}

}  // namespace

void ReadObjects(const TaggedResults& results, DatabaseContents& db) {
  BoundRows<ObjectRow> rows(results, SchemaObjectQueries().objects, kScope);
  const std::string& tag = rows.rows().tag();
  auto nothing = [](auto&) {};
  for (size_t i = 0; i < rows.size(); ++i) {
    ObjectRow row = rows.Read(i);
    const std::string& t = row.object.type;
    if (t == "V")
      Add<View>(db.views, row, tag, [&](View& v) {
        v.has_check_option = row.has_check_option;
        v.is_ledger_view = row.is_ledger_view;
      });
    else if (t == "P" || t == "PC" || t == "X" || t == "RF")
      Add<Procedure>(db.procedures, row, tag, [&](Procedure& p) { p.is_startup = row.is_startup; });
    else if (t == "FN" || t == "IF" || t == "TF" || t == "FS" || t == "FT")
      Add<Function>(db.functions, row, tag, nothing);
    else if (t == "R")
      Add<RuleObject>(db.rules, row, tag, nothing);
    else if (t == "D" && row.object.parent_object_id == 0)
      Add<DefaultObject>(db.defaults, row, tag, nothing);
  }
}

void ReadModules(const TaggedResults& results, DatabaseContents& db) {
  BoundRows<Module> rows(results, SchemaObjectQueries().sql_modules, kScope);
  for (size_t i = 0; i < rows.size(); ++i)
    // Check constraints and the like keep their text elsewhere.
    if (Module* m = ModuleOf(db, rows.rows().I(i, rows.Key()))) rows.Fill(i, *m);
}

void ReadSequencesAndSynonyms(const TaggedResults& results, DatabaseContents& db) {
  const SchemaObjectQueryDefs& q = SchemaObjectQueries();
  if (results.count(q.sequences.tag) || !q.sequences.late)
    ReadMap<Sequence>(results, q.sequences, kScope, db.sequences, [](const auto& s) { return s.object.object_id; });
  if (results.count(q.synonyms.tag) || !q.synonyms.late)
    ReadMap<Synonym>(results, q.synonyms, kScope, db.synonyms, [](const auto& s) { return s.object.object_id; });
}

}  // namespace vantorel::catalog
