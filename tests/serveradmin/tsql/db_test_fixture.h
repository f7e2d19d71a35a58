// Small catalogs for the database-level scripter's tests: a server with one database, and
// builders for the objects a test needs, filled the way the catalog builder fills them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "server_test_support.h"
#include "serveradmin/model/catalog_model.h"
#include "serveradmin/tsql/script_options.h"
#include "serveradmin/tsql/scripter.h"
#include "serveradmin/tsql/scripter_internal.h"

namespace vantorel::tsql::testing {

struct DbFixture {
  catalog::Server server;
  catalog::Database* db = nullptr;
  int32_t next_id = 1000;

  explicit DbFixture(int major = 16) {
    server.info.major_version = major;
    catalog::Database d;
    d.database_id = 5;
    d.name = "Sales";
    d.collation_name = "SQL_Latin1_General_CP1_CI_AS";
    d.compatibility_level = major * 10;
    d.owner_name = "sa";
    d.contents.emplace();
    auto& c = *d.contents;
    c.schemas[1] = {1, "dbo", 1};
    c.schemas[2] = {2, "guest", 2};
    c.schemas[5] = {5, "sales", 1};
    auto principal = [&](int32_t id, const char* name, const char* type, bool fixed) {
      catalog::DatabasePrincipal p;
      p.principal_id = id;
      p.name = name;
      p.type = type;
      p.is_fixed_role = fixed;
      c.principals[id] = p;
    };
    principal(0, "public", "R", false);
    principal(1, "dbo", "S", false);
    principal(2, "guest", "S", false);
    principal(16384, "db_owner", "R", true);
    principal(16390, "db_datareader", "R", true);
    catalog::DataSpace primary;
    primary.data_space_id = 1;
    primary.name = "PRIMARY";
    primary.type = "FG";
    primary.is_default = true;
    c.data_spaces[1] = primary;
    server.databases[5] = std::move(d);
    db = &server.databases[5];
  }

  catalog::DatabaseContents& c() { return *db->contents; }

  static catalog::SchemaObject Obj(int32_t id, int32_t schema_id, std::string name, std::string type) {
    catalog::SchemaObject o;
    o.object_id = id;
    o.schema_id = schema_id;
    o.name = std::move(name);
    o.type = std::move(type);
    return o;
  }

  static catalog::Column Col(int32_t id, std::string name, std::string type, int32_t max_length = 4,
                             bool nullable = true) {
    catalog::Column col;
    col.column_id = id;
    col.name = std::move(name);
    col.type_name = type;
    col.system_type_name = type;
    col.type_schema_name = "sys";
    col.max_length = max_length;
    col.is_nullable = nullable;
    if (type == "varchar" || type == "char" || type == "nvarchar" || type == "nchar" || type == "text" ||
        type == "ntext")
      col.collation_name = "SQL_Latin1_General_CP1_CI_AS";
    return col;
  }

  catalog::Table& AddTable(std::string name, std::vector<catalog::Column> cols, int32_t schema_id = 1) {
    catalog::Table t;
    t.object.object_id = next_id++;
    t.object.schema_id = schema_id;
    t.object.name = std::move(name);
    t.object.type = "U";
    t.data_space_id = 1;
    t.columns = std::move(cols);
    for (const auto& col : t.columns)
      if (col.max_length == -1 || col.type_name == "text" || col.type_name == "xml") t.lob_data_space_id = 1;
    const int32_t id = t.object.object_id;
    c().tables[id] = std::move(t);
    return c().tables[id];
  }

  // A clustered primary key on the columns given.
  catalog::Index& AddKey(catalog::Table& t, std::string name, std::vector<int32_t> cols, bool primary = true,
                         bool clustered = true) {
    catalog::Index ix;
    ix.index_id = clustered ? 1 : static_cast<int32_t>(t.indexes.size()) + 2;
    ix.name = name;
    ix.type = clustered ? 1 : 2;
    ix.type_desc = clustered ? "CLUSTERED" : "NONCLUSTERED";
    ix.is_unique = true;
    ix.is_primary_key = primary;
    ix.is_unique_constraint = !primary;
    ix.data_space_id = 1;
    ix.key_constraint_name = name;
    ix.key_constraint_object_id = next_id++;
    int32_t ord = 1;
    for (int32_t c : cols) {
      catalog::IndexColumn ic;
      ic.index_column_id = ord;
      ic.column_id = c;
      ic.key_ordinal = ord++;
      ix.columns.push_back(ic);
    }
    t.indexes.push_back(ix);
    return t.indexes.back();
  }

  catalog::ForeignKey& AddForeignKey(catalog::Table& from, std::string name, const catalog::Table& to, int32_t from_col,
                                     int32_t to_col) {
    catalog::ForeignKey fk;
    fk.object_id = next_id++;
    fk.name = std::move(name);
    fk.parent_object_id = from.object.object_id;
    fk.referenced_object_id = to.object.object_id;
    fk.key_index_id = 1;
    fk.columns.push_back({1, from_col, to_col});
    from.foreign_keys.push_back(fk);
    return from.foreign_keys.back();
  }

  catalog::View& AddView(std::string name, std::string text, int32_t schema_id = 1) {
    catalog::View v;
    v.object.object_id = next_id++;
    v.object.schema_id = schema_id;
    v.object.name = std::move(name);
    v.object.type = "V";
    v.module.definition = std::move(text);
    const int32_t id = v.object.object_id;
    c().views[id] = std::move(v);
    return c().views[id];
  }

  catalog::DatabasePrincipal& AddPrincipal(std::string name, std::string type) {
    catalog::DatabasePrincipal p;
    p.principal_id = next_id++;
    p.name = std::move(name);
    p.type = std::move(type);
    if (p.type == "S") p.login_name = p.name;  // a user of the login of its name, unless a test says otherwise
    const int32_t id = p.principal_id;
    c().principals[id] = std::move(p);
    return c().principals[id];
  }

  void Grant(int32_t class_, int32_t major, int32_t grantee, std::string perm, std::string state = "G",
             int32_t minor = 0) {
    catalog::Permission p;
    p.class_ = class_;
    p.major_id = major;
    p.minor_id = minor;
    p.grantee_principal_id = grantee;
    p.permission_name = std::move(perm);
    p.state = std::move(state);
    c().permissions.push_back(p);
  }

  std::unique_ptr<DatabaseScripter> Scripter() { return std::make_unique<DatabaseScripter>(server, *db); }
};

// The USE and stop guard that, with IncludeHeaders, begin each object script of [Sales].
inline std::string SalesUse() {
  return Crlf(R"(USE [Sales];
GO
IF DB_NAME() <> N'Sales'
BEGIN
    RAISERROR(N'Database [Sales] is not there: the rest of this script is not run.', 16, 1);
    SET NOEXEC ON;
END
GO
)");
}
// An object script of [Sales] as the scripter writes it with IncludeHeaders.
inline std::string InSales(std::string_view script) {
  return SalesUse() + std::string(script) + "SET NOEXEC OFF;\r\nGO\r\n";
}

// Every batch ends with GO on its own line, lines end in CR LF, and every batch reads
// cleanly (identifiers, literals and comments closed). Empty when so, else what is wrong.
inline std::string CheckWellFormed(std::string_view text) {
  if (!AllCrlf(text)) return "a line does not end in CR LF";
  if (text.size() >= 4 && text.substr(text.size() - 4) != "GO\r\n") return "the text does not end with GO";
  return CheckContained(text, "\x01");
}

}  // namespace vantorel::tsql::testing
