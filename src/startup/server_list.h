// The server list of an estate run: which servers one scheduled run scripts.
//
// A list file holds one server per line, as the switches of its own command line
// (`--server=DB01 --user=reader`, `/S=DB02\SALES /DB=USER`), read by the same rules as
// the program's command line text; blank lines and lines whose first character other
// than blanks is `#` are passed over. The registered servers of the machine (the ODBC
// data sources the window lists) make a list as well. A shard K/N keeps every N-th
// server of the list starting at the K-th, so N machines share one list without
// coordination.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vantorel {

// One server of the list: where it stands and its switches as arguments.
struct ServerListEntry {
  int line = 0;  // 1-based line of the file; the position for a list not read from a file
  std::vector<std::string> switches;
};

// The servers of a list file's text, in order.
std::vector<ServerListEntry> ParseServerList(std::string_view text);

// The list of the machine's registered servers: `--server=NAME`, and `--user=LOGIN`
// for one that keeps a login and no trusted connection.
std::vector<ServerListEntry> RegisteredServerList();

// Every `count`-th entry starting at the `index`-th (both 1-based, index <= count).
std::vector<ServerListEntry> ShardOf(const std::vector<ServerListEntry>& entries, int index, int count);

}  // namespace vantorel
