// A large generated snapshot for benchmarks: one user database with many tables, views
// and procedures (each table with 10 columns, a primary key, two more indexes and a
// foreign key to the table before it).
#pragma once

#include "serveradmin/snapshot/snapshot_file.h"

namespace vantorel::samples {

struct BigShape {
  int tables = 10000;
  int views = 2000;
  int procedures = 5000;
};

// Where the object ids of each kind begin. A table takes ten ids (its own, its key's, its
// foreign key's, ...); the views begin after the last table's, the procedures after the
// last view's, each at the next million at least (so that up to 90,000 tables the ids are
// those they always were).
struct BigIds {
  int first_table = 0;
  int first_view = 0;
  int first_procedure = 0;
};
inline constexpr int kIdsPerTable = 10;
BigIds BigIdsFor(const BigShape& shape);

// The server has the four system databases and the user database "Big".
serveradmin::Snapshot BuildBigSnapshot(const BigShape& shape = {});

}  // namespace vantorel::samples
