// Writing a snapshot file: one result row per line, through a temporary file.

#include <fmt/format.h>

#include "base/base64.h"
#include "base/error.h"
#include "base/output_file.h"
#include "base/platform.h"
#include "serveradmin/snapshot/json_writer.h"
#include "serveradmin/snapshot/snapshot_file.h"

namespace vantorel::serveradmin {
namespace {

using catalog::ColumnType;
using catalog::ResultSet;
using catalog::TaggedResults;
std::string Quote(std::string_view text) {
  std::string out;
  if (!AppendJsonString(out, text)) throw VError(err::kInvalidCall, "snapshot text is not UTF-8");
  return out;
}

const char* Bool(bool b) { return b ? "true" : "false"; }

// The connection on one line, its members (and each login's) in name order.
std::string ConnectionText(const SnapshotConnection& c) {
  std::string out = "{";
  if (c.logins) {
    out += "\"logins\":[";
    for (size_t i = 0; i < c.logins->size(); ++i) {
      const SnapshotLogin& l = (*c.logins)[i];
      if (i > 0) out += ',';
      out += "{\"login\":" + Quote(l.login) + ",\"password_sha256\":" + Quote(l.password_sha256);
      if (l.sysadmin) out += std::string(",\"sysadmin\":") + Bool(*l.sysadmin);
      out += '}';
    }
    out += "],";
  }
  if (c.refuse_trusted) out += "\"refuse_trusted\":true,";
  if (c.service_administrator) out += std::string("\"service_administrator\":") + Bool(*c.service_administrator) + ",";
  out += std::string("\"sysadmin\":") + Bool(c.sysadmin) + ",\"trusted_login\":" + Quote(c.trusted_login) + "}";
  return out;
}

// A group's registered servers on one line, each one's members in name order.
std::string ServersText(const std::vector<RegisteredServer>& servers) {
  std::string out = "[";
  for (size_t i = 0; i < servers.size(); ++i) {
    const RegisteredServer& rs = servers[i];
    if (i > 0) out += ',';
    out += "{\"login\":" + Quote(rs.Login) + ",\"name\":" + Quote(rs.Name) +
           ",\"trusted\":" + Bool(rs.UseTrustedConnection) + "}";
  }
  return out + "]";
}

void WriteResultSet(std::string& out, const ResultSet& set, const std::string& indent) {
  out += "{\n" + indent + "  \"columns\": [";
  const auto& cols = set.columns();
  for (size_t c = 0; c < cols.size(); ++c) {
    if (c > 0) out += ", ";
    out += '[';
    out += Quote(cols[c].name);
    out += ", ";
    out += Quote(catalog::ColumnTypeName(cols[c].type));
    out += ']';
  }
  out += "],\n" + indent + "  \"rows\": [";
  const size_t rows = set.RowCount();
  for (size_t r = 0; r < rows; ++r) {
    out += r == 0 ? "\n" : ",\n";
    out += indent + "    [";
    for (size_t c = 0; c < cols.size(); ++c) {
      if (c > 0) out += ", ";
      if (set.IsNull(r, c)) {
        out += "null";
        continue;
      }
      switch (cols[c].type) {
        case ColumnType::kInt:
        case ColumnType::kBigint:
        case ColumnType::kBit:
          out += std::to_string(set.Int(r, c));
          break;
        case ColumnType::kVarbinaryMax:
          out += '"';
          out += EncodeBase64(set.Text(r, c));
          out += '"';
          break;
        default:
          out += Quote(set.Text(r, c));
          break;
      }
    }
    out += "]";
  }
  out += rows == 0 ? "]\n" : "\n" + indent + "  ]\n";
  out += indent + "}";
}

void WriteScope(std::string& out, const TaggedResults& scope, const std::string& indent) {
  if (scope.empty()) {
    out += "{}";
    return;
  }
  out += "{";
  bool first = true;
  for (const auto& [tag, set] : scope) {
    out += first ? "\n" : ",\n";
    first = false;
    out += indent + "  " + Quote(tag) + ": ";
    WriteResultSet(out, set, indent + "  ");
  }
  out += "\n" + indent + "}";
}

}  // namespace

std::string SnapshotText(const Snapshot& s) {
  std::string out;
  out += "{\n";
  out += "  \"format\": \"" + std::string(kSnapshotFormatName) + "\",\n";
  out += "  \"version\": " + std::to_string(kSnapshotFormatVersion) + ",\n";
  out += "  \"server_name\": " + Quote(s.server_name) + ",\n";

  out += "  \"connection\": " + ConnectionText(s.connection) + ",\n";

  out += "  \"server\": ";
  WriteScope(out, s.server, "  ");
  out += ",\n  \"msdb\": ";
  WriteScope(out, s.msdb, "  ");
  out += ",\n  \"databases\": {";
  bool first = true;
  for (const auto& [name, scope] : s.databases) {
    out += first ? "\n" : ",\n";
    first = false;
    out += "    " + Quote(name) + ": ";
    WriteScope(out, scope, "    ");
  }
  out += first ? "}" : "\n  }";

  out += ",\n  \"queries\": [";
  for (size_t i = 0; i < s.queries.size(); ++i) {
    out += i == 0 ? "\n" : ",\n";
    out += "    {\"sql\": " + Quote(s.queries[i].sql) + ",\n     \"result\": ";
    WriteResultSet(out, s.queries[i].result, "     ");
    out += "}";
  }
  out += s.queries.empty() ? "]" : "\n  ]";

  out += ",\n  \"server_groups\": [";
  for (size_t i = 0; i < s.server_groups.size(); ++i) {
    const auto& g = s.server_groups[i];
    out += i == 0 ? "\n" : ",\n";
    out += "    {\"name\": " + Quote(g.Name) + ", \"servers\": " + ServersText(g.RegisteredServers);
    out += "}";
  }
  out += s.server_groups.empty() ? "]" : "\n  ]";

  out += ",\n  \"faults\": [";
  for (size_t i = 0; i < s.faults.size(); ++i) {
    const auto& f = s.faults[i];
    out += i == 0 ? "\n" : ",\n";
    out += fmt::format("    {{\"operation\": {}, \"error\": \"0x{:X}\", \"after\": {}, \"times\": {}}}",
                       Quote(f.operation), static_cast<uint32_t>(f.number), f.after, f.times);
  }
  out += s.faults.empty() ? "]" : "\n  ]";
  // Only a snapshot that holds rows has the section: one row per line.
  if (!s.table_rows.empty()) {
    out += ",\n  \"table_rows\": [";
    for (size_t i = 0; i < s.table_rows.size(); ++i) {
      const SnapshotTableRows& t = s.table_rows[i];
      out += i == 0 ? "\n" : ",\n";
      out += "    {\"database\": " + Quote(t.database) + ", \"schema\": " + Quote(t.schema) +
             ", \"table\": " + Quote(t.table) + ",\n     \"columns\": [";
      const auto& cols = t.rows.columns();
      const auto variant = [&](size_t c) { return c < t.variant.size() && t.variant[c]; };
      for (size_t c = 0; c < cols.size(); ++c) {
        if (c > 0) out += ", ";
        out += variant(c) ? "[" + Quote(cols[c].name) + ", \"sql_variant\"]" : Quote(cols[c].name);
      }
      out += "],\n     \"rows\": [";
      for (size_t r = 0; r < t.rows.RowCount(); ++r) {
        out += r == 0 ? "\n      [" : ",\n      [";
        for (size_t c = 0; c < cols.size(); ++c) {
          if (c > 0) out += ", ";
          if (t.rows.IsNull(r, c)) {
            out += "null";
            continue;
          }
          const std::string_view cell = t.rows.Text(r, c);
          const size_t nul = cell.find('\0');
          if (!variant(c) || nul == std::string_view::npos) {
            out += Quote(cell);
          } else {
            out += "[" + Quote(cell.substr(0, nul)) + ", " + Quote(cell.substr(nul + 1)) + "]";
          }
        }
        out += "]";
      }
      out += t.rows.RowCount() == 0 ? "]}" : "\n     ]}";
    }
    out += "\n  ]";
  }
  out += "\n}\n";
  return out;
}

void WriteSnapshotFile(const std::filesystem::path& path, const Snapshot& snapshot) {
  // Beside its name until whole, never through a link, owner-only (a snapshot may hold
  // password digests).
  WriteWholeFile(FromPath(path), SnapshotText(snapshot));
}

}  // namespace vantorel::serveradmin
