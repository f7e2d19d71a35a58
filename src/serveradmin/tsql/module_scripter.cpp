// Views, procedures, functions, rules and default objects: the stored text under the
// settings it was created with, with a guarded drop, owner and permissions.
#include <algorithm>
#include <tuple>

#include <fmt/format.h>

#include "serveradmin/tsql/object_script.h"

namespace vantorel::tsql {

namespace {

// Unbinds a rule or default object from every type and column, so that it can be dropped.
// Types first: a column that inherits from its type loses the binding with the type.
void UnbindAll(ScriptBuilder& b, std::string_view proc, std::string_view column, std::string_view lit) {
  b.Line("    DECLARE @unbind nvarchar(max);");
  for (int pass = 0; pass < 2; ++pass) {
    b.Line("    SET @unbind = N'';");
    if (pass == 0) {
      b.Line(fmt::format(
          "    SELECT @unbind = @unbind + N'EXEC {} N''' + REPLACE(QUOTENAME(SCHEMA_NAME(t.schema_id)) + N'.'", proc));
      b.Line("        + QUOTENAME(t.name), N'''', N'''''') + N''';'");
      b.Line(fmt::format("    FROM sys.types AS t WHERE t.{} = OBJECT_ID({});", column, lit));
    } else {
      b.Line(fmt::format(
          "    SELECT @unbind = @unbind + N'EXEC {} N''' + REPLACE(QUOTENAME(SCHEMA_NAME(o.schema_id)) + N'.'", proc));
      b.Line("        + QUOTENAME(o.name) + N'.' + QUOTENAME(c.name), N'''', N'''''') + N''';'");
      b.Line("    FROM sys.columns AS c JOIN sys.objects AS o ON o.object_id = c.object_id");
      b.Line(fmt::format("    WHERE o.type = N'U' AND c.{} = OBJECT_ID({});", column, lit));
    }
    b.Line("    EXEC (@unbind);");
  }
}

// After a rule or default object is made again, the bindings its drop took off: types for
// later columns only (futureonly), and each column that had it, where these exist.
void Rebind(const DatabaseScripter::Context& x, ScriptBuilder& b, int32_t object_id, std::string_view proc,
            std::string_view full, int32_t catalog::UserType::*type_field, int32_t catalog::Column::*column_field) {
  for (int32_t id : x.types) {
    const catalog::UserType& t = x.c.types.at(id);
    if (t.*type_field != object_id || t.is_table_type) continue;
    const std::string type = QL({x.SchemaOf(t.schema_id), t.name});
    b.Line(fmt::format("IF TYPE_ID({}) IS NOT NULL", type));
    b.Line(fmt::format("    EXEC {} {}, {}, 'futureonly';", proc, L(full), type));
  }
  for (int32_t id : x.tables) {
    const catalog::Table& t = x.c.tables.at(id);
    for (const auto& col : t.columns) {
      if (col.*column_field != object_id) continue;
      b.Line(fmt::format("IF COL_LENGTH({}, {}) IS NOT NULL", L(x.FullName(t.object.schema_id, t.object.name)),
                         L(col.name)));
      b.Line(fmt::format("    EXEC {} {}, {};", proc, L(full),
                         QL({x.SchemaOf(t.object.schema_id), t.object.name, col.name})));
    }
  }
  if (!b.BatchEmpty()) b.Go();
}

// Rule and default objects: the same script, but for their word, their binding procedures
// and the catalog fields that name them.
struct BoundObjectKind {
  ObjectKind kind;            // "Rule", "Rules"
  std::string_view property;  // "RULE": the keyword of its DROP and its extended properties
  std::string_view unbind, bind;
  std::string_view column;  // sys.columns column naming the bound object
  std::string_view exists;  // the test that the object is there, {} its name's literal
  std::vector<int32_t> DatabaseScripter::Context::*order;
  int32_t catalog::UserType::*type_field;
  int32_t catalog::Column::*column_field;
};

class BoundObjectScript : public SchemaObjectScript {
 public:
  BoundObjectScript(const DatabaseScripter::Context& context, int32_t script_type, int32_t option2,
                    const catalog::SchemaObject& bound, const catalog::Module& text, const BoundObjectKind& k)
      : SchemaObjectScript(context, script_type, option2, k.kind, context.*k.order, bound), module(text), bk(k) {}

 private:
  bool Creates() const override { return HasText(module); }

  void Drop() override {
    b.Line(fmt::format(fmt::runtime(bk.exists), L(full)));
    b.Line("BEGIN");
    UnbindAll(b, bk.unbind, bk.column, L(full));
    b.Line(fmt::format("    DROP {} {};", bk.property, full));
    b.Line("END");
    b.Go();
  }

  void Create() override {
    x.ModuleBody(b, full, module, Kind().word, "");
    if (!HasText(module)) {
      Properties(bk.property, {}, "its text cannot be read");
      return;
    }
    Properties(bk.property);
    b.Go();
    if (o.drops) Rebind(x, b, object.object_id, bk.bind, full, bk.type_field, bk.column_field);
  }

  const catalog::Module& module;
  const BoundObjectKind& bk;
};

}  // namespace

// Whether the view's indexes can be written: the catalog read names the view's columns and
// every index is a plain (clustered or nonclustered) one on a filegroup.
bool ViewIndexesWritable(const DatabaseScripter::Context& x, const catalog::View& v) {
  for (const auto& ix : v.indexes) {
    if (ix.index_id == catalog::kHeapIndexId || ix.is_hypothetical) continue;
    if (v.columns.empty() || (!Is(ix.type, IndexType::kClustered) && !Is(ix.type, IndexType::kNonclustered)))
      return false;
    auto ds = x.c.data_spaces.find(ix.data_space_id);
    if (ds != x.c.data_spaces.end() && ds->second.type == "PS") return false;
    for (const auto& ic : ix.columns) {
      bool found = false;
      for (const auto& col : v.columns) found = found || col.column_id == ic.column_id;
      if (!found) return false;
    }
  }
  return true;
}

bool HasIndexes(const catalog::View& v) {
  for (const auto& ix : v.indexes)
    if (ix.index_id > 0 && !ix.is_hypothetical) return true;
  return false;
}

// The indexes of an indexed view, the unique clustered one first, under the settings an
// index on a view needs.
void ViewIndexes(const DatabaseScripter::Context& x, ScriptBuilder& b, const catalog::View& v,
                 const std::string& full) {
  catalog::Table shape;  // the view's columns, as the index lists read them
  shape.columns = v.columns;
  std::vector<const catalog::Index*> list;
  for (const auto& ix : v.indexes)
    if (ix.index_id > 0 && !ix.is_hypothetical) list.push_back(&ix);
  std::sort(list.begin(), list.end(), [](auto* lhs, auto* rhs) { return lhs->index_id < rhs->index_id; });
  for (const char* set : {"SET ANSI_NULLS ON", "SET ANSI_PADDING ON", "SET ANSI_WARNINGS ON", "SET ARITHABORT ON",
                          "SET CONCAT_NULL_YIELDS_NULL ON", "SET QUOTED_IDENTIFIER ON", "SET NUMERIC_ROUNDABORT OFF"})
    b.Line(set);
  b.Go();
  for (const catalog::Index* ix : list) {
    std::string stmt = fmt::format("CREATE {}{} INDEX {} ON {} {}", ix->is_unique ? "UNIQUE " : "", Clustering(*ix),
                                   Q(ix->name.value_or("")), full, IndexKeyList(*ix, shape));
    const std::string inc = IndexIncludeList(*ix, shape);
    if (!inc.empty()) stmt += " INCLUDE (" + inc + ")";
    stmt += " WITH (" + IndexOptions(*ix, false) + ")";
    const std::string fg = x.DataSpaceName(ix->data_space_id);
    if (!fg.empty()) stmt += " ON " + Q(fg);
    b.Line(stmt + ";");
    if (ix->is_disabled) b.Line(fmt::format("ALTER INDEX {} ON {} DISABLE;", Q(ix->name.value_or("")), full));
  }
  b.Go();
}

namespace {

// The parameters of a procedure or function as the parts its extended properties name (a
// scalar function's return value, parameter 0, has no name and none).
std::vector<PropertyPart> ParameterParts(const std::vector<catalog::Parameter>& parameters) {
  std::vector<PropertyPart> parts;
  for (const auto& p : parameters)
    if (p.parameter_id > 0 && !p.name.empty())
      parts.push_back({SecurableClass::kParameter, p.parameter_id, "PARAMETER", p.name});
  return parts;
}

constexpr ObjectKind kView{"View", "View", "Views"};
constexpr ObjectKind kProcedure{"Procedure", "Procedure", "Procs"};
constexpr ObjectKind kFunction{"Function", "Function", "Procs"};

class ViewScript : public SchemaObjectScript {
 public:
  ViewScript(const DatabaseScripter::Context& context, int32_t script_type, int32_t option2, const catalog::View& view)
      : SchemaObjectScript(context, script_type, option2, kView, context.views, view.object),
        v(view),
        keep_indexed(HasIndexes(view) && !ViewIndexesWritable(context, view)) {}

 private:
  // A ledger table's view is made by the server with its table.
  bool Notes() override {
    if (!v.is_ledger_view) return true;
    b.Comment("View " + full + " is the ledger view of a ledger table: the server makes it with the table.");
    b.Go();
    return false;
  }

  // A view whose indexes cannot be written is kept: without them it would come back as a
  // plain view.
  bool Creates() const override { return HasText(v.module) && !keep_indexed; }

  void Drop() override {
    b.Line(fmt::format("IF OBJECT_ID({}, N'V') IS NOT NULL", L(full)));
    b.Line("BEGIN");
    if (x.schema_bound_targets.count(v.object.object_id)) DropBoundViews(b, full);
    b.Line(fmt::format("    DROP VIEW {};", full));
    b.Line("END");
    b.Go();
  }

  void Create() override {
    // The functions file runs after this one: the functions the view calls are made here
    // when they are missing.
    if (auto it = x.functions_for_view.find(v.object.object_id); it != x.functions_for_view.end() && HasText(v.module))
      for (int32_t fid : it->second) x.FunctionIfMissing(b, x.c.functions.at(fid));
    x.ModuleBody(b, full, v.module, "View", "");
    Owner();
    if (keep_indexed) {
      for (const auto& ix : v.indexes)
        if (ix.index_id > 0 && !ix.is_hypothetical)
          b.Comment(
              fmt::format("Index {} of this view is NOT scripted (its columns are not in the catalog read): "
                          "create it by hand after the view.",
                          Q(ix.name.value_or(""))));
    }
    b.Go();
    if (!keep_indexed && HasIndexes(v) && HasText(v.module)) ViewIndexes(x, b, v, full);
    InsteadOfTriggers();
    ViewProperties();
  }

  // The view's extended properties, its columns' and its indexes' (those it makes), after
  // the indexes.
  void ViewProperties() {
    std::vector<PropertyPart> parts;
    for (const auto& col : v.columns)
      parts.push_back({SecurableClass::kObjectOrColumn, col.column_id, "COLUMN", col.name});
    if (!keep_indexed)
      for (const auto& ix : v.indexes)
        if (ix.name && ix.index_id > 0 && !ix.is_hypothetical)
          parts.push_back({SecurableClass::kIndex, ix.index_id, "INDEX", *ix.name});
    Properties("VIEW", parts, HasText(v.module) ? "" : "the view is not created by this script");
    b.Go();
  }

  // INSTEAD OF triggers belong to the view: without them it would not take changes.
  void InsteadOfTriggers() {
    std::vector<const catalog::Trigger*> trs;
    if (auto it = x.triggers_on.find(v.object.object_id); it != x.triggers_on.end()) trs = it->second;
    std::sort(trs.begin(), trs.end(), [](auto* lhs, auto* rhs) {
      return std::tie(lhs->object.name, lhs->object.object_id) < std::tie(rhs->object.name, rhs->object.object_id);
    });
    for (const catalog::Trigger* tr : trs) {
      const std::string trname = x.FullName(v.object.schema_id, tr->object.name);
      if (o.headers) b.Comment("Trigger " + trname);
      x.ModuleBody(b, trname, tr->module, "Trigger", full);
      if (tr->is_disabled) b.Line(fmt::format("DISABLE TRIGGER {} ON {};", trname, full));
      x.ObjectProperties(
          b, tr->object.object_id,
          {{"SCHEMA", x.SchemaOf(v.object.schema_id)}, {"VIEW", v.object.name}, {"TRIGGER", tr->object.name}}, {},
          HasText(tr->module) ? "" : "the trigger is not created by this script");
      b.Go();
    }
  }

  void Permissions() override { ObjectPermissions(); }

  const catalog::View& v;
  const bool keep_indexed;
};

class ProcedureScript : public SchemaObjectScript {
 public:
  ProcedureScript(const DatabaseScripter::Context& context, int32_t script_type, int32_t option2,
                  const catalog::Procedure& procedure)
      : SchemaObjectScript(context, script_type, option2, kProcedure,
                           context.functions.empty() ? context.procs : context.functions, procedure.object),
        p(procedure),
        native(procedure.object.type == "PC" || procedure.object.type == "X") {}

 private:
  bool Creates() const override { return !native && HasText(p.module); }

  void Drop() override {
    b.Line(fmt::format("IF OBJECT_ID({}) IS NOT NULL AND OBJECTPROPERTY(OBJECT_ID({}), N'IsProcedure') = 1", L(full),
                       L(full)));
    b.Line(fmt::format("    DROP PROCEDURE {};", full));
    b.Go();
  }

  void Create() override {
    if (native) {
      b.Comment(fmt::format("Procedure {} is {}: it has no T-SQL text and is NOT re-created by this script.", full,
                            p.object.type == "PC" ? "a CLR procedure" : "an extended procedure"));
      b.Go();
    } else {
      x.ModuleBody(b, full, p.module, "Procedure", "");
      NumberedProcedures();
    }
    Owner();
    if (Creates() && p.is_startup) {
      b.Go();
      b.Line(fmt::format("EXEC sp_procoption {}, 'startup', 'on';", L(full)));
    }
    Properties("PROCEDURE", ParameterParts(p.parameters),
               Creates() ? "" : "the procedure is not created by this script");
    SecurityPoliciesMadeWith(x, o, b, p.object.object_id);
  }

  // The procedures numbered ;2, ;3 ... under the same name.
  void NumberedProcedures() {
    std::vector<const catalog::NumberedProcedure*> nums;
    for (const auto& n : p.numbered) nums.push_back(&n);
    std::sort(nums.begin(), nums.end(),
              [](auto* lhs, auto* rhs) { return lhs->procedure_number < rhs->procedure_number; });
    for (const auto* n : nums) {
      if (!n->definition) {
        b.Comment(
            fmt::format("Procedure {};{}: its text cannot be read; it is NOT re-created.", full, n->procedure_number));
        b.Go();
        continue;
      }
      b.Definition(RenameModuleHeader(*n->definition, full, "", nullptr));
      b.Go();
    }
  }

  void Permissions() override { ObjectPermissions(); }
  void Last() override {
    if (o.primary) x.EnableDatabaseTriggers(b, p.object.object_id);
    if (o.primary) x.AuditSpecifications(b, p.object.object_id);
  }

  const catalog::Procedure& p;
  const bool native;  // CLR or extended: no T-SQL text
};

class FunctionScript : public SchemaObjectScript {
 public:
  FunctionScript(const DatabaseScripter::Context& context, int32_t script_type, int32_t option2,
                 const catalog::Function& function)
      : SchemaObjectScript(context, script_type, option2, kFunction, context.functions, function.object),
        f(function),
        clr(function.object.type == "FS" || function.object.type == "FT"),
        // A function that a table uses or that something is schema-bound to stays where it
        // is: its drop would need theirs, and the tables and views files, which made them
        // again, have already run. It is dropped only when nothing holds it, and made only
        // when missing.
        held(context.functions_used_by_tables.count(function.object.object_id) != 0 ||
             context.schema_bound_targets.count(function.object.object_id) != 0) {}

 private:
  bool Creates() const override { return !clr && HasText(f.module); }

  void Drop() override {
    // A policy that calls the function would block its drop; the last of its functions
    // makes it again.
    if (x.policies_using.count(f.object.object_id)) {
      DropSecurityPolicies(x, b, x.policies_using, f.object.object_id, "");
      b.Go();
    }
    if (held)
      b.Comment(
          fmt::format("Function {} is kept where a table uses it or an object is schema-bound to it; to change it, "
                      "drop those first.",
                      full));
    b.Line(fmt::format("IF EXISTS (SELECT 1 FROM sys.objects WHERE object_id = OBJECT_ID({})", L(full)));
    b.Line("    AND type IN (N'FN', N'IF', N'TF', N'FS', N'FT'))");
    b.Line("    AND NOT EXISTS (SELECT 1 FROM sys.sql_expression_dependencies AS d");
    b.Line("        JOIN sys.objects AS o ON o.object_id = d.referencing_id");
    b.Line(
        fmt::format("        WHERE d.referenced_id = OBJECT_ID({}) AND (o.type IN (N'U', N'C', N'D') OR "
                    "d.is_schema_bound_reference = 1))",
                    L(full)));
    b.Line(fmt::format("    DROP FUNCTION {};", full));
    b.Go();
  }

  void Create() override {
    if (clr) {
      b.Comment("Function " + full + " is a CLR function: it has no T-SQL text and is NOT re-created by this script.");
      b.Go();
    } else if (o.drops || held || x.functions_used_by_views.count(f.object.object_id)) {
      // The drop above is skipped where the target still holds something on the function.
      x.FunctionIfMissing(b, f);
    } else {
      x.ModuleBody(b, full, f.module, "Function", "");
    }
    Owner();
    // The columns of a table-valued function are not read: their properties are notes.
    Properties("FUNCTION", ParameterParts(f.parameters), Creates() ? "" : "the function is not created by this script");
    SecurityPoliciesMadeWith(x, o, b, f.object.object_id);
  }

  void Permissions() override { ObjectPermissions(); }
  void Last() override {
    if (o.primary) x.EnableDatabaseTriggers(b, f.object.object_id);
    if (o.primary) x.AuditSpecifications(b, f.object.object_id);
  }

  const catalog::Function& f;
  const bool clr;
  const bool held;
};

}  // namespace

std::string DatabaseScripter::ScriptView(const catalog::View& v, int32_t script_type, int32_t option2) const {
  return ViewScript(*ctx_, script_type, option2, v).Write();
}

std::string DatabaseScripter::ScriptProcedure(const catalog::Procedure& p, int32_t script_type, int32_t option2) const {
  return ProcedureScript(*ctx_, script_type, option2, p).Write();
}

std::string DatabaseScripter::ScriptFunction(const catalog::Function& f, int32_t script_type, int32_t option2) const {
  return FunctionScript(*ctx_, script_type, option2, f).Write();
}

std::string DatabaseScripter::ScriptRule(const catalog::RuleObject& r, int32_t script_type, int32_t option2) const {
  static const BoundObjectKind kRule{{"Rule", "Rule", "Rules"},
                                     "RULE",
                                     "sp_unbindrule",
                                     "sp_bindrule",
                                     "rule_object_id",
                                     "IF OBJECT_ID({}, N'R') IS NOT NULL",
                                     &Context::rules,
                                     &catalog::UserType::rule_object_id,
                                     &catalog::Column::rule_object_id};
  return BoundObjectScript(*ctx_, script_type, option2, r.object, r.module, kRule).Write();
}

std::string DatabaseScripter::ScriptDefault(const catalog::DefaultObject& d, int32_t script_type,
                                            int32_t option2) const {
  // Type D also holds DEFAULT constraints; a default object has no parent.
  static const BoundObjectKind kDefault{
      {"Default", "Default", "Defaults"},
      "DEFAULT",
      "sp_unbindefault",
      "sp_bindefault",
      "default_object_id",
      "IF EXISTS (SELECT 1 FROM sys.objects WHERE object_id = OBJECT_ID({}, N'D') AND parent_object_id = 0)",
      &Context::defaults,
      &catalog::UserType::default_object_id,
      &catalog::Column::default_object_id};
  return BoundObjectScript(*ctx_, script_type, option2, d.object, d.module, kDefault).Write();
}

}  // namespace vantorel::tsql
