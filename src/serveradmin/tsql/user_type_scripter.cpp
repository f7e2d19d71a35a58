// User-defined datatypes: alias types with their nullability and bindings, table types with
// their columns, keys, checks and indexes.
#include <algorithm>

#include <fmt/format.h>

#include "serveradmin/tsql/object_script.h"

namespace vantorel::tsql {

namespace {

std::string TableTypeBody(const DatabaseScripter::Context& x, const catalog::Table& body, ScriptBuilder& b) {
  std::vector<std::string> items;
  const std::string collation = x.db.collation_name.value_or("");
  for (const auto& col : body.columns) {
    std::string line = ColumnDefinition(col, x.c, collation);
    // Constraints of a table type carry no name.
    for (const auto& d : body.defaults)
      if (d.parent_column_id == col.column_id) line += " DEFAULT " + Parenthesized(d.definition);
    items.push_back(line);
  }
  for (const auto& ix : body.indexes) {
    if (ix.index_id == catalog::kHeapIndexId || ix.is_hypothetical) continue;
    if (body.is_memory_optimized) {
      std::string why;
      const std::string item = InlineIndexItem(ix, body, false, &why);
      if (why.empty())
        items.push_back(item);
      else
        b.Comment("Index " + Q(ix.name.value_or("")) + " of this table type is NOT scripted: " + why + ".");
      continue;
    }
    const char* clustering = Clustering(ix);
    std::string opts = ix.ignore_dup_key ? " WITH (IGNORE_DUP_KEY = ON)" : "";
    if (ix.is_primary_key || ix.is_unique_constraint) {
      items.push_back(fmt::format("{} {} {}{}", ix.is_primary_key ? "PRIMARY KEY" : "UNIQUE", clustering,
                                  IndexKeyList(ix, body), opts));
    } else if (x.major >= 12 && (Is(ix.type, IndexType::kClustered) || Is(ix.type, IndexType::kNonclustered))) {
      items.push_back(fmt::format("INDEX {} {}{} {}", Q(ix.name.value_or("")), ix.is_unique ? "UNIQUE " : "",
                                  clustering, IndexKeyList(ix, body)));
    } else {
      b.Comment("Index " + Q(ix.name.value_or("")) + " of this table type is NOT scripted (" + ix.type_desc + ").");
    }
  }
  for (const auto& ck : body.checks) items.push_back("CHECK " + Parenthesized(ck.definition));
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) out += "    " + items[i] + (i + 1 < items.size() ? "," : "") + "\r\n";
  return out;
}

constexpr ObjectKind kUserType{"User-defined datatype", "Type", "UDTs"};

class UserTypeScript : public ObjectScript {
 public:
  UserTypeScript(const DatabaseScripter::Context& context, int32_t script_type, int32_t option2,
                 const catalog::UserType& type)
      : ObjectScript(context, script_type, option2, kUserType, context.types, type.user_type_id,
                     context.FullName(type.schema_id, type.name)),
        t(type),
        lit(L(full)),
        body(type.is_table_type && type.type_table_object_id
                 ? context.c.table_type_bodies.find(*type.type_table_object_id)
                 : context.c.table_type_bodies.end()) {}

 private:
  bool Notes() override {
    if (!t.is_assembly_type) return true;
    b.Comment(fmt::format("{} is a CLR type (assembly {}, class {}): assemblies are not scripted, so it is NOT", full,
                          Q(t.assembly_name.value_or("")), Q(t.assembly_class.value_or(""))));
    b.Comment("re-created here.");
    if (o.primary) TypeProperties();
    return false;
  }

  // The type's extended properties; notes where it is not made here. The parts of a table
  // type (its columns, constraints and indexes) have no level of sp_addextendedproperty
  // this script writes: notes.
  void TypeProperties() {
    if (Creates() && !t.is_assembly_type)
      x.ExtendedProperties(b, SecurableClass::kType, t.user_type_id, 0, "SCHEMA", x.SchemaOf(t.schema_id), "TYPE",
                           t.name);
    else
      x.PropertyNotes(b, SecurableClass::kType, t.user_type_id, 0, "TYPE " + full, "the type is not created here");
    if (t.type_table_object_id)
      x.ObjectProperties(b, *t.type_table_object_id, {{"SCHEMA", x.SchemaOf(t.schema_id)}, {"TYPE", t.name}}, {},
                         "a part of a table type");
  }

  bool Creates() const override { return !t.is_table_type || body != x.c.table_type_bodies.end(); }

  void Drop() override {
    DropParameterTakers();
    // A type still used by a column or a parameter cannot be dropped; it is then kept, and
    // the run says so.
    b.Line(fmt::format("IF TYPE_ID({}) IS NOT NULL", lit));
    b.Line(fmt::format("    AND NOT EXISTS (SELECT 1 FROM sys.columns WHERE user_type_id = TYPE_ID({}))", lit));
    b.Line(fmt::format("    AND NOT EXISTS (SELECT 1 FROM sys.parameters WHERE user_type_id = TYPE_ID({}))", lit));
    b.Line(fmt::format("    DROP TYPE {};", full));
    b.Line(fmt::format("ELSE IF TYPE_ID({}) IS NOT NULL", lit));
    b.Line(fmt::format("    PRINT {};",
                       L(fmt::format("Type {} is kept as it is: columns or parameters still use it.", full))));
    b.Go();
  }

  // The procedures and functions of the source that take this type as a parameter
  // (sys.parameters) would keep it from being dropped: those the procedures file makes
  // again are dropped first, where they still take it; the others are named.
  void DropParameterTakers() {
    auto takes = [&](const std::vector<catalog::Parameter>& parameters) {
      return std::any_of(parameters.begin(), parameters.end(),
                         [&](const catalog::Parameter& p) { return p.user_type_id == t.user_type_id; });
    };
    struct Taker {
      std::string name;
      const char* kind;  // PROCEDURE, FUNCTION
      bool made_again;
    };
    std::vector<Taker> takers;
    for (int32_t id : x.functions) {
      const catalog::Function& f = x.c.functions.at(id);
      if (!takes(f.parameters)) continue;
      const bool held = x.functions_used_by_tables.count(id) || x.schema_bound_targets.count(id);
      const bool clr = f.object.type == "FS" || f.object.type == "FT";
      takers.push_back({x.FullName(f.object.schema_id, f.object.name), "FUNCTION", HasText(f.module) && !clr && !held});
    }
    for (int32_t id : x.procs) {
      const catalog::Procedure& p = x.c.procedures.at(id);
      if (!takes(p.parameters)) continue;
      const bool native = p.object.type == "PC" || p.object.type == "X";
      takers.push_back({x.FullName(p.object.schema_id, p.object.name), "PROCEDURE", HasText(p.module) && !native});
    }
    if (takers.empty()) return;
    if (o.headers)
      b.Comment("Procedures and functions that take this type as a parameter are dropped first; the procedures file");
    if (o.headers) b.Comment("makes them again.");
    for (const Taker& k : takers) {
      if (!k.made_again) {
        b.Comment(fmt::format(
            "{} takes this type and is not made again by these scripts: while it does, the type is kept.", k.name));
        continue;
      }
      b.Line(
          fmt::format("IF EXISTS (SELECT 1 FROM sys.parameters WHERE object_id = OBJECT_ID({}) AND user_type_id = "
                      "TYPE_ID({}))",
                      L(k.name), lit));
      b.Line(fmt::format("    DROP {} {};", k.kind, k.name));
    }
    b.Go();
  }

  void Create() override {
    if (t.is_table_type)
      TableType();
    else
      AliasType();
    TypeProperties();
    if (t.principal_id) {
      const std::string& owner = x.PrincipalName(*t.principal_id);
      if (!owner.empty()) b.Line(fmt::format("ALTER AUTHORIZATION ON TYPE::{} TO {};", full, Q(owner)));
      b.Go();
    }
  }

  void TableType() {
    if (body == x.c.table_type_bodies.end()) {
      b.Comment("The columns of table type " + full + " are not in the catalog read: it is NOT re-created here.");
    } else {
      ScriptBuilder notes;
      const std::string cols = TableTypeBody(x, body->second, notes);
      b.Raw(notes.FinishWithoutGo());
      b.Line(fmt::format("IF TYPE_ID({}) IS NULL", lit));
      b.Line(fmt::format("CREATE TYPE {} AS TABLE (", full));
      b.Raw(cols);
      b.Line(t.is_memory_optimized ? ") WITH (MEMORY_OPTIMIZED = ON);" : ");");
    }
    b.Go();
  }

  void AliasType() {
    std::string base = BaseType(t);
    if (t.collation_name && !t.collation_name->empty() && x.db.collation_name &&
        *t.collation_name != *x.db.collation_name)
      b.Comment("The type's collation " + *t.collation_name +
                " differs from the database's; a type takes the database's.");
    b.Line(fmt::format("IF TYPE_ID({}) IS NULL", lit));
    b.Line(fmt::format("    CREATE TYPE {} FROM {} {};", full, base, t.is_nullable ? "NULL" : "NOT NULL"));
    b.Go();
    // Bindings are part of an alias type: columns made later inherit them. Columns that exist
    // keep their own state (futureonly): the tables' scripts set it, binding or unbinding.
    if (t.rule_object_id != 0) {
      auto r = x.c.rules.find(t.rule_object_id);
      if (r != x.c.rules.end())
        b.Line(fmt::format("EXEC sp_bindrule {}, {}, 'futureonly';",
                           QL({x.SchemaOf(r->second.object.schema_id), r->second.object.name}), lit));
    }
    if (t.default_object_id != 0) {
      auto d = x.c.defaults.find(t.default_object_id);
      if (d != x.c.defaults.end())
        b.Line(fmt::format("EXEC sp_bindefault {}, {}, 'futureonly';",
                           QL({x.SchemaOf(d->second.object.schema_id), d->second.object.name}), lit));
    }
    b.Go();
  }

  void Permissions() override {
    auto it = x.type_perms.find(t.user_type_id);
    if (it == x.type_perms.end()) return;
    for (const catalog::Permission* p : it->second) {
      const std::string& grantee = x.PrincipalName(p->grantee_principal_id);
      if (grantee.empty())
        b.Comment(
            fmt::format("{} {} on TYPE::{} for principal {} is NOT scripted: the grantee is not in the catalog read.",
                        p->state, p->permission_name, full, p->grantee_principal_id));
      else
        b.Line(PermissionStatement(*p, "TYPE::" + full, "", Q(grantee)));
    }
  }

  const catalog::UserType& t;
  const std::string lit;                                                              // the name as a literal
  const decltype(catalog::DatabaseContents::table_type_bodies)::const_iterator body;  // a table type's columns
};

}  // namespace

std::string DatabaseScripter::ScriptUserType(const catalog::UserType& t, int32_t script_type, int32_t option2) const {
  return UserTypeScript(*ctx_, script_type, option2, t).Write();
}

}  // namespace vantorel::tsql
