// Reference data: the rows of chosen tables as INSERT statements.
//
// `PlanDataLoad` puts the chosen tables in the order their rows can load: a table after
// the chosen tables its foreign keys reference; ties, and the tables of one cycle among
// themselves, by schema and then name (binary). A key of a table to itself or within a
// cycle of chosen tables cannot hold while the rows load: it is disabled (NOCHECK) before
// the rows of its table and enabled again WITH CHECK after the rows of the cycle's last
// table (a key the source holds untrusted comes back WITH NOCHECK, as the table's own
// script makes it). Keys disabled on the source are left alone.
//
// `DataShapeOf` says what the script of one table holds: every column but those whose
// values the server makes (computed, rowversion, generated-always, a sparse column set),
// in column order, and the order of its rows: its primary key, else its first unique
// index without a filter, else every column that can be ordered; or why its rows cannot
// be scripted (a column of a type this program has no literal for).
//
// `InsertWriter` takes the rows one at a time and writes INSERT statements of at most
// 1,000 rows each (the most one VALUES list takes), each its own batch, as the rows come:
// nothing of the table is held but the row in hand.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "serveradmin/model/catalog_model.h"
#include "serveradmin/model/table_data.h"

namespace vantorel::tsql {

inline constexpr int kRowsPerInsert = 1000;

// A foreign key by the table that holds it.
struct DataKey {
  int32_t table_id = 0;
  std::string name;
  bool trusted = true;  // re-enabled WITH CHECK (false: WITH NOCHECK, as on the source)
};

struct DataTableLoad {
  int32_t table_id = 0;
  std::vector<std::string> disabled_keys;  // its own keys, disabled before its rows
  std::vector<DataKey> enabled_after;      // enabled again after its rows
};

std::vector<DataTableLoad> PlanDataLoad(const catalog::DatabaseContents& contents,
                                        const std::vector<int32_t>& table_ids);

struct DataShape {
  std::vector<catalog::DataColumn> columns;
  std::vector<catalog::OrderColumn> order_by;
  bool identity_insert = false;  // an identity column is among the columns
  std::string problem;           // non-empty: why the rows cannot be scripted
};

// `schema` is the name of the table's schema.
DataShape DataShapeOf(const catalog::Table& table, std::string_view schema);

class InsertWriter {
 public:
  using Out = std::function<void(std::string_view text)>;
  // `table` is the table's two-part name, quoted.
  InsertWriter(std::string table, const std::vector<catalog::DataColumn>& columns, Out out);
  // One row, its values in the order of `columns`. Throws VError for a value that does
  // not have its column's form (data_literals.h).
  void Row(const catalog::DataRow& row);
  // Ends the statement in progress.
  void Finish();
  int64_t Rows() const { return rows_; }

 private:
  std::string head_;  // INSERT INTO ... VALUES and its line break
  const std::vector<catalog::DataColumn>& columns_;
  Out out_;
  std::string line_;
  int64_t rows_ = 0;
  int in_statement_ = 0;
};

}  // namespace vantorel::tsql
