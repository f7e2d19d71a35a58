// The sys.objects columns every schema object has (object id, schema, name, type, owner,
// parent, shipped, dates), declared once for each query that reads them from a view of its
// own: tables, views and modules, sequences, synonyms. Internal to the model.
#pragma once

#include <iterator>
#include <string>
#include <vector>

#include "serveradmin/model/catalog_columns.h"

namespace vantorel::catalog {

// The nine columns, read from the view aliased `alias`, into the `SchemaObject` member
// `Member` of the row's object (`ObjectColumns<&Table::object>("t")`).
template <auto Member>
std::vector<ColumnDef> ObjectColumns(const std::string& alias) {
  using T = ColumnType;
  const std::string a = alias + ".";
  return {
      Col<Member, &SchemaObject::object_id>("object_id", T::kInt, a + "object_id"),
      Col<Member, &SchemaObject::schema_id>("schema_id", T::kInt, a + "schema_id"),
      Col<Member, &SchemaObject::name>("name", T::kNvarchar, a + "name"),
      Col<Member, &SchemaObject::type>("type", T::kNvarchar, "RTRIM(" + a + "type)"),
      Col<Member, &SchemaObject::principal_id>("principal_id", T::kInt, a + "principal_id"),
      Col<Member, &SchemaObject::parent_object_id>("parent_object_id", T::kInt, a + "parent_object_id"),
      Col<Member, &SchemaObject::is_ms_shipped>("is_ms_shipped", T::kBit, a + "is_ms_shipped"),
      Col<Member, &SchemaObject::create_date>("create_date", T::kDatetime, a + "create_date"),
      Col<Member, &SchemaObject::modify_date>("modify_date", T::kDatetime, a + "modify_date"),
  };
}

// The columns of `first` followed by `more`.
inline std::vector<ColumnDef> Columns(std::vector<ColumnDef> first, std::vector<ColumnDef> more) {
  first.insert(first.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
  return first;
}

}  // namespace vantorel::catalog
