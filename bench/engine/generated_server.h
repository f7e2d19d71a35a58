// A server made up in code for the engine's benchmark: one user database with a given
// number of tables, each scripting to a text of realistic size. Elements are made when
// the enumeration reaches them and dropped after, so the server itself holds no text.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "serveradmin/sql_server.h"

namespace vantorel::bench {

// The script text of table number `i` (1-based): a CREATE TABLE of a dozen columns
// with a key and an index, about 1.3 KB.
std::string TableText(int i);
std::string TableName(int i);

std::shared_ptr<SQLServer> MakeGeneratedServer(const std::string& database, int tables);

}  // namespace vantorel::bench
