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

// The server has the four system databases and the user database "Big".
serveradmin::Snapshot BuildBigSnapshot(const BigShape& shape = {});

}  // namespace vantorel::samples
