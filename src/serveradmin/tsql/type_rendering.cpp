// Column and base types as T-SQL writes them.
#include <algorithm>

#include <fmt/format.h>

#include "serveradmin/tsql/scripter_internal.h"

namespace vantorel::tsql {

std::string SystemType(std::string_view name, int32_t max_length, int32_t precision, int32_t scale) {
  std::string out(name);
  if (name == "varchar" || name == "char" || name == "varbinary" || name == "binary") {
    out += max_length == -1 ? std::string("(max)") : fmt::format("({})", max_length);
  } else if (name == "nvarchar" || name == "nchar") {
    out += max_length == -1 ? std::string("(max)") : fmt::format("({})", max_length / 2);
  } else if (name == "decimal" || name == "numeric") {
    out += fmt::format("({}, {})", precision, scale);
  } else if (name == "datetime2" || name == "time" || name == "datetimeoffset") {
    out += fmt::format("({})", scale);
  } else if (name == "float") {
    if (precision != 0 && precision != 53) out += fmt::format("({})", precision);
  }
  return out;
}

std::string ColumnType(const catalog::Column& col, const catalog::DatabaseContents& c) {
  if (col.is_user_defined_type) return Q2(col.type_schema_name, col.type_name);
  if (col.type_name == "xml" && col.xml_collection_id != 0) {
    auto it = c.xml_schema_collections.find(col.xml_collection_id);
    if (it != c.xml_schema_collections.end()) {
      return fmt::format("xml({} {})", col.is_xml_document ? "DOCUMENT" : "CONTENT",
                         Q2(catalog::SchemaName(c, it->second.schema_id), it->second.name));
    }
  }
  // sysname: a system-defined name that carries its own length.
  if (col.type_name == "sysname") return col.type_name;
  if (col.type_name != col.system_type_name && !col.system_type_name.empty())
    return Q2(col.type_schema_name.empty() ? std::string("sys") : col.type_schema_name.str(), col.type_name);
  return SystemType(col.type_name, col.max_length, col.precision, col.scale);
}

std::string BaseType(const catalog::UserType& t) {
  return SystemType(t.base_type_name, t.max_length, t.precision, t.scale);
}

bool IsLobColumn(const catalog::Column& col) {
  const std::string& n = col.system_type_name.empty() ? col.type_name : col.system_type_name;
  if (n == "text" || n == "ntext" || n == "image" || n == "xml" || n == "geometry" || n == "geography") return true;
  if ((n == "varchar" || n == "nvarchar" || n == "varbinary") && col.max_length == -1) return true;
  // CLR types other than the built-in ones may be large.
  return col.is_user_defined_type && col.system_type_id == 240;
}

bool IsPaddingSensitive(const catalog::Column& col) {
  const std::string& n = col.system_type_name.empty() ? col.type_name : col.system_type_name;
  return n == "char" || n == "varchar" || n == "binary" || n == "varbinary";
}

std::string Parenthesized(std::string_view expr) {
  // Already one parenthesised whole: its first "(" closes at the last character.
  if (expr.size() >= 2 && expr.front() == '(' && expr.back() == ')') {
    int depth = 0;
    char quote = 0;
    bool whole = true;
    for (size_t i = 0; i < expr.size(); ++i) {
      const char ch = expr[i];
      if (quote) {
        if (ch == quote) quote = 0;
        continue;
      }
      if (ch == '\'' || ch == '[' || ch == '"') {
        quote = ch == '[' ? ']' : ch;
      } else if (ch == '(') {
        ++depth;
      } else if (ch == ')') {
        if (--depth == 0 && i + 1 != expr.size()) {
          whole = false;
          break;
        }
      }
    }
    if (whole && depth == 0 && !quote) return std::string(expr);
  }
  std::string out = "(";
  out += expr;
  out += ')';
  return out;
}

std::string ColumnDefinition(const catalog::Column& col, const catalog::DatabaseContents& c,
                             const std::string& db_collation) {
  std::string out = Q(col.name);
  if (col.is_computed) {
    out += " AS ";
    out += Parenthesized(col.computed_definition.value_or("NULL"));
    if (col.computed_is_persisted) {
      out += " PERSISTED";
      if (!col.is_nullable) out += " NOT NULL";
    }
    return out;
  }
  out += ' ';
  out += ColumnType(col, c);
  if (col.is_column_set) {
    out += " COLUMN_SET FOR ALL_SPARSE_COLUMNS";
    return out;
  }
  if (col.collation_name && !col.collation_name->empty() && *col.collation_name != db_collation) {
    out += " COLLATE ";
    out += *col.collation_name;
  }
  if (col.is_filestream) out += " FILESTREAM";
  if (col.is_sparse) out += " SPARSE";
  if (col.masking_function) {
    // The function's text goes in as a literal, its quotes doubled; one with characters
    // beyond ASCII (a padding text of partial()) as a Unicode literal, so that no code page
    // changes them.
    const std::string& text = *col.masking_function;
    const bool ascii = std::all_of(text.begin(), text.end(), [](char ch) { return (ch & 0x80) == 0; });
    std::string mask = ascii ? "'" : "N'";
    for (char ch : text) mask += ch == '\'' ? std::string("''") : std::string(1, ch);
    out += " MASKED WITH (FUNCTION = " + mask + "')";
  }
  if (col.is_identity) {
    out += fmt::format(" IDENTITY({},{})", col.identity_seed.value_or("1"), col.identity_increment.value_or("1"));
    if (col.identity_not_for_replication) out += " NOT FOR REPLICATION";
  }
  if (const char* generated = GeneratedAlways(col.generated_always_type); generated && *generated) {
    out += " GENERATED ALWAYS AS ";
    out += generated;
    if (col.is_hidden) out += " HIDDEN";
  }
  if (col.is_rowguidcol) out += " ROWGUIDCOL";
  out += col.is_nullable ? " NULL" : " NOT NULL";
  return out;
}

const char* GeneratedAlways(int32_t generated_always_type) {
  using G = catalog::GeneratedAlwaysType;
  switch (CodeOf<G>(generated_always_type)) {
    case G::kNone:
      return "";
    case G::kRowStart:
      return "ROW START";
    case G::kRowEnd:
      return "ROW END";
    case G::kTransactionIdStart:
      return "TRANSACTION_ID START";
    case G::kTransactionIdEnd:
      return "TRANSACTION_ID END";
    case G::kSequenceNumberStart:
      return "SEQUENCE_NUMBER START";
    case G::kSequenceNumberEnd:
      return "SEQUENCE_NUMBER END";
  }
  return nullptr;
}

}  // namespace vantorel::tsql
