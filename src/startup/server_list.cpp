#include "startup/server_list.h"

#include "serveradmin/sql_server.h"
#include "startup/raw_command_line.h"

namespace vantorel {

std::vector<ServerListEntry> ParseServerList(std::string_view text) {
  std::vector<ServerListEntry> entries;
  // A byte order mark that an editor put in front of the first line.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  int number = 0;
  size_t pos = 0;
  while (pos <= text.size()) {
    const size_t end = text.find('\n', pos);
    std::string line(text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos));
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Tabs separate switches as blanks do.
    for (char& c : line)
      if (c == '\t') c = ' ';
    const size_t first = line.find_first_not_of(' ');
    if (first != std::string::npos && line[first] != '#') {
      const size_t last = line.find_last_not_of(' ');
      entries.push_back(ServerListEntry{number, SplitArgumentText(line.substr(first, last - first + 1))});
    }
    if (end == std::string_view::npos) break;
    pos = end + 1;
  }
  return entries;
}

std::vector<ServerListEntry> RegisteredServerList() {
  std::vector<ServerListEntry> entries;
  const std::unique_ptr<Application> app = CreateApplication();
  if (app == nullptr) return entries;
  for (const ServerGroup& group : app->ServerGroups()) {
    for (const RegisteredServer& server : group.RegisteredServers) {
      ServerListEntry e;
      e.line = static_cast<int>(entries.size()) + 1;
      e.switches.push_back("--server=" + server.Name);
      if (!server.UseTrustedConnection && !server.Login.empty()) e.switches.push_back("--user=" + server.Login);
      entries.push_back(std::move(e));
    }
  }
  return entries;
}

std::vector<ServerListEntry> ShardOf(const std::vector<ServerListEntry>& entries, int index, int count) {
  std::vector<ServerListEntry> slice;
  for (size_t i = static_cast<size_t>(index - 1); i < entries.size(); i += static_cast<size_t>(count))
    slice.push_back(entries[i]);
  return slice;
}

}  // namespace vantorel
