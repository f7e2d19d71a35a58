// The columns Microsoft's documentation gives for each catalog view and msdb table that
// the catalog queries read, with the first server version that has each, and the check
// of a query's column references against them.
//
// The table is data (documented_columns.txt next to this file), written from the
// documentation page of each object, which its entry names; it is never derived from the
// queries. A column whose first version the documentation does not tell is marked so and
// taken as present in every version. `UndocumentedReferences` finds, in one statement's
// text, every `alias.column` whose alias names a catalog object (`sys.x AS a`,
// `msdb.dbo.x AS a`, `master.sys.x AS a`) and reports the references a server of that
// version would refuse: a column the object does not have then (Msg 207), or an object
// the table does not hold (Msg 208). Table variables (`@t AS a`) are the batch's own and
// are not checked.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantorel::catalogdoc {

struct DocumentedObject {
  std::string name;          // "sys.databases", "msdb.dbo.sysalerts"
  std::string page;          // the documentation page the entry comes from
  std::optional<int> since;  // first version with the object (10 = 2008); unset: not told
  // Column -> first version that has it; unset: the documentation does not tell.
  std::map<std::string, std::optional<int>> columns;
  std::vector<std::string> column_order;  // as the page lists them (a result set's order)
  std::vector<std::string> inherits;      // objects whose columns it has too (sys.tables: sys.objects)
};

class DocumentedColumns {
 public:
  // Reads the table; throws std::runtime_error naming the line of a malformed entry.
  static DocumentedColumns Parse(std::string_view text);
  static DocumentedColumns Load(const std::string& path);
  // The table of the source tree (documented_columns.txt).
  static const DocumentedColumns& Default();

  // The object by name, letter case aside ("sys.Databases"; "master.sys.x" is the view
  // sys.x read in master); nullptr when not held.
  const DocumentedObject* Find(std::string_view object) const;
  // Whether a server of that version has the column (its own or inherited).
  bool Has(std::string_view object, std::string_view column, int version) const;
  const std::map<std::string, DocumentedObject>& Objects() const { return objects_; }

 private:
  std::map<std::string, DocumentedObject> objects_;  // by lower-case name
};

struct ColumnReference {
  std::string object;  // lower case, as the statement names it ("sys.columns")
  std::string alias;
  std::string column;  // lower case
};

// The references `alias.column` of one statement whose alias is bound to a catalog object
// in it. String literals and comments are left out, and bracketed names unless they are
// plain ones (`c.[precision]` is a reference to precision).
std::vector<ColumnReference> CatalogColumnReferences(std::string_view statement);

struct Refusal {
  int error = 0;       // 207 invalid column name, 208 invalid object name
  std::string name;    // the column or the object
  std::string object;  // the object the column was looked for in
};

// What a server of that major version would refuse in the statement.
std::vector<Refusal> UndocumentedReferences(const DocumentedColumns& table, std::string_view statement, int version);

}  // namespace vantorel::catalogdoc
