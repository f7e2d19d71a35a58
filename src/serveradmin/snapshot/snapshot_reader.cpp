// Reading a snapshot file: the text into result sets, a base file applied.
#include "serveradmin/snapshot/snapshot_file.h"

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <system_error>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "base/base64.h"
#include "base/error.h"
#include "base/platform.h"
#include "serveradmin/objects/layer_errors.h"
#include "serveradmin/snapshot/json_reader.h"

namespace vantorel::serveradmin {
namespace {

using catalog::ColumnType;
using catalog::ResultColumn;
using catalog::ResultSet;
using catalog::TaggedResults;
using nlohmann::json;

[[noreturn]] void Damaged(const std::string& where, const std::string& what) {
  throw VError(kSnapshotDamaged, where + ": " + what);
}

const json* Member(const json& object, const char* key) {
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

const json& RequireObject(const json& j, const std::string& where) {
  if (!j.is_object()) Damaged(where, "expected an object");
  return j;
}

const json& RequireArray(const json& j, const std::string& where) {
  if (!j.is_array()) Damaged(where, "expected an array");
  return j;
}

std::string RequireString(const json& j, const std::string& where) {
  if (!j.is_string()) Damaged(where, "expected a string");
  return j.get<std::string>();
}

bool RequireBool(const json& j, const std::string& where) {
  if (!j.is_boolean()) Damaged(where, "expected true or false");
  return j.get<bool>();
}

int RequireCount(const json& j, const std::string& where) {
  if (!j.is_number_integer() || j.get<int64_t>() < 0 || j.get<int64_t>() > 1000000000)
    Damaged(where, "expected a count");
  return static_cast<int>(j.get<int64_t>());
}

int32_t ErrorNumber(const json& j, const std::string& where) {
  if (j.is_number_integer()) {
    const int64_t v = j.get<int64_t>();
    if (v < INT32_MIN || v > UINT32_MAX) Damaged(where, "error number out of range");
    return static_cast<int32_t>(static_cast<uint32_t>(v));
  }
  if (j.is_string()) {
    const std::string s = j.get<std::string>();
    if (s.size() > 2 && s.size() <= 10 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
      uint32_t v = 0;
      bool ok = true;
      for (size_t i = 2; i < s.size(); ++i) {
        const char c = s[i];
        int d = (c >= '0' && c <= '9')   ? c - '0'
                : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                         : -1;
        if (d < 0) ok = false;
        v = v * 16 + static_cast<uint32_t>(d < 0 ? 0 : d);
      }
      if (ok) return static_cast<int32_t>(v);
    }
  }
  Damaged(where, "expected an error number (a number or \"0x...\")");
}

ResultSet ParseResultSet(const json& j, const std::string& where) {
  RequireObject(j, where);
  const json* cols = Member(j, "columns");
  if (cols == nullptr) Damaged(where, "no \"columns\"");
  RequireArray(*cols, where + ".columns");
  std::vector<ResultColumn> columns;
  columns.reserve(cols->size());
  for (size_t i = 0; i < cols->size(); ++i) {
    const json& c = (*cols)[i];
    const std::string cw = fmt::format("{}.columns[{}]", where, i);
    if (!c.is_array() || c.size() != 2 || !c[0].is_string() || !c[1].is_string())
      Damaged(cw, "expected [\"name\", \"type\"]");
    auto type = catalog::ColumnTypeFromName(c[1].get_ref<const std::string&>());
    if (!type) Damaged(cw, "unknown column type \"" + c[1].get<std::string>() + "\"");
    columns.push_back(ResultColumn{c[0].get<std::string>(), *type});
  }
  ResultSet set(columns);
  const json* rows = Member(j, "rows");
  if (rows == nullptr) return set;
  RequireArray(*rows, where + ".rows");
  for (size_t r = 0; r < rows->size(); ++r) {
    const json& row = (*rows)[r];
    if (!row.is_array() || row.size() != columns.size())
      Damaged(fmt::format("{}.rows[{}]", where, r), fmt::format("expected {} cells", columns.size()));
    for (size_t c = 0; c < columns.size(); ++c) {
      const json& cell = row[c];
      if (cell.is_null()) {
        set.AppendNull();
        continue;
      }
      auto bad = [&](const char* expected) {
        Damaged(fmt::format("{}.rows[{}][{}] ({})", where, r, c, columns[c].name), expected);
      };
      switch (columns[c].type) {
        case ColumnType::kInt:
        case ColumnType::kBigint:
          if (!cell.is_number_integer()) bad("expected an integer");
          if (columns[c].type == ColumnType::kInt &&
              (cell.get<int64_t>() < INT32_MIN || cell.get<int64_t>() > INT32_MAX))
            bad("integer out of the range of int");
          set.AppendInt(cell.get<int64_t>());
          break;
        case ColumnType::kBit:
          if (cell.is_boolean()) {
            set.AppendInt(cell.get<bool>() ? 1 : 0);
          } else if (cell.is_number_integer() && (cell.get<int64_t>() == 0 || cell.get<int64_t>() == 1)) {
            set.AppendInt(cell.get<int64_t>());
          } else {
            bad("expected 0, 1, true or false");
          }
          break;
        case ColumnType::kNvarchar:
        case ColumnType::kNvarcharMax:
        case ColumnType::kDatetime:
          if (!cell.is_string()) bad("expected a string");
          set.AppendText(cell.get_ref<const std::string&>());
          break;
        case ColumnType::kVarbinaryMax: {
          if (!cell.is_string()) bad("expected a base64 string");
          auto bytes = DecodeBase64(cell.get_ref<const std::string&>());
          if (!bytes) bad("expected a base64 string");
          set.AppendBytes(*bytes);
          break;
        }
      }
    }
  }
  return set;
}

SnapshotConnection ParseConnection(const json& j) {
  RequireObject(j, "connection");
  SnapshotConnection c;
  if (const json* v = Member(j, "sysadmin")) c.sysadmin = RequireBool(*v, "connection.sysadmin");
  if (const json* v = Member(j, "trusted_login")) c.trusted_login = RequireString(*v, "connection.trusted_login");
  if (const json* v = Member(j, "refuse_trusted")) c.refuse_trusted = RequireBool(*v, "connection.refuse_trusted");
  if (const json* v = Member(j, "logins")) {
    RequireArray(*v, "connection.logins");
    c.logins.emplace();
    for (size_t i = 0; i < v->size(); ++i) {
      const std::string w = fmt::format("connection.logins[{}]", i);
      const json& e = RequireObject((*v)[i], w);
      SnapshotLogin l;
      const json* name = Member(e, "login");
      const json* digest = Member(e, "password_sha256");
      if (name == nullptr || digest == nullptr) Damaged(w, "needs \"login\" and \"password_sha256\"");
      l.login = RequireString(*name, w + ".login");
      l.password_sha256 = RequireString(*digest, w + ".password_sha256");
      if (l.password_sha256.size() != 64 ||
          l.password_sha256.find_first_not_of("0123456789abcdef") != std::string::npos)
        Damaged(w + ".password_sha256", "expected 64 lower-case hex digits");
      if (const json* s = Member(e, "sysadmin")) l.sysadmin = RequireBool(*s, w + ".sysadmin");
      c.logins->push_back(std::move(l));
    }
  }
  return c;
}

std::vector<ServerGroup> ParseGroups(const json& j) {
  RequireArray(j, "server_groups");
  std::vector<ServerGroup> groups;
  for (size_t i = 0; i < j.size(); ++i) {
    const std::string w = fmt::format("server_groups[{}]", i);
    const json& g = RequireObject(j[i], w);
    ServerGroup group;
    if (const json* n = Member(g, "name")) group.Name = RequireString(*n, w + ".name");
    if (const json* s = Member(g, "servers")) {
      RequireArray(*s, w + ".servers");
      for (size_t k = 0; k < s->size(); ++k) {
        const std::string sw = fmt::format("{}.servers[{}]", w, k);
        const json& e = RequireObject((*s)[k], sw);
        RegisteredServer rs;
        const json* n = Member(e, "name");
        if (n == nullptr) Damaged(sw, "no \"name\"");
        rs.Name = RequireString(*n, sw + ".name");
        if (const json* l = Member(e, "login")) rs.Login = RequireString(*l, sw + ".login");
        if (const json* t = Member(e, "trusted")) rs.UseTrustedConnection = RequireBool(*t, sw + ".trusted");
        group.RegisteredServers.push_back(std::move(rs));
      }
    }
    groups.push_back(std::move(group));
  }
  return groups;
}

std::vector<Fault> ParseFaults(const json& j) {
  RequireArray(j, "faults");
  std::vector<Fault> faults;
  for (size_t i = 0; i < j.size(); ++i) {
    const std::string w = fmt::format("faults[{}]", i);
    const json& e = RequireObject(j[i], w);
    Fault f;
    const json* op = Member(e, "operation");
    const json* number = Member(e, "error");
    if (op == nullptr || number == nullptr) Damaged(w, "needs \"operation\" and \"error\"");
    f.operation = RequireString(*op, w + ".operation");
    f.number = ErrorNumber(*number, w + ".error");
    if (const json* a = Member(e, "after")) f.after = RequireCount(*a, w + ".after");
    if (const json* t = Member(e, "times")) f.times = RequireCount(*t, w + ".times");
    faults.push_back(std::move(f));
  }
  return faults;
}

// --- streaming the large sections ------------------------------------------------------

// A result set read straight from the text. The columns come first in files this program
// writes; rows found before the columns are read as a tree and converted afterwards.
ResultSet StreamResultSet(JsonReader& r, const std::string& where) {
  if (r.Peek() != JsonReader::Kind::kObject) Damaged(where, "expected an object");
  r.BeginObject();
  std::optional<std::vector<ResultColumn>> columns;
  std::optional<ResultSet> set;
  std::optional<json> early_rows;
  std::string key, text;
  while (r.NextKey(key)) {
    if (key == "columns") {
      json cols = r.ReadValue();
      json holder = {{"columns", std::move(cols)}};
      ResultSet shape = ParseResultSet(holder, where);
      columns = shape.columns();
      set.emplace(*columns);
    } else if (key == "rows") {
      if (!set) {
        early_rows = r.ReadValue();
        continue;
      }
      if (r.Peek() != JsonReader::Kind::kArray) Damaged(where + ".rows", "expected an array");
      r.BeginArray();
      const std::vector<ResultColumn>& cols = *columns;
      for (size_t row = 0; r.NextElement(); ++row) {
        const auto cell_where = [&](size_t c) {
          return fmt::format("{}.rows[{}][{}] ({})", where, row, c, cols[c].name);
        };
        if (r.Peek() != JsonReader::Kind::kArray)
          Damaged(fmt::format("{}.rows[{}]", where, row), fmt::format("expected {} cells", cols.size()));
        r.BeginArray();
        for (size_t c = 0; c < cols.size(); ++c) {
          if (!r.NextElement())
            Damaged(fmt::format("{}.rows[{}]", where, row), fmt::format("expected {} cells", cols.size()));
          const JsonReader::Kind kind = r.Peek();
          if (kind == JsonReader::Kind::kNull) {
            r.ReadNull();
            set->AppendNull();
            continue;
          }
          switch (cols[c].type) {
            case ColumnType::kInt:
            case ColumnType::kBigint: {
              if (kind != JsonReader::Kind::kNumber) Damaged(cell_where(c), "expected an integer");
              int64_t v = 0;
              try {
                v = r.ReadInteger();
              } catch (const JsonError& e) {
                Damaged(cell_where(c), e.what());
              }
              if (cols[c].type == ColumnType::kInt && (v < INT32_MIN || v > INT32_MAX))
                Damaged(cell_where(c), "integer out of the range of int");
              set->AppendInt(v);
              break;
            }
            case ColumnType::kBit:
              if (kind == JsonReader::Kind::kTrue || kind == JsonReader::Kind::kFalse) {
                set->AppendInt(r.ReadBool() ? 1 : 0);
              } else if (kind == JsonReader::Kind::kNumber) {
                const int64_t v = r.ReadInteger();
                if (v != 0 && v != 1) Damaged(cell_where(c), "expected 0, 1, true or false");
                set->AppendInt(v);
              } else {
                Damaged(cell_where(c), "expected 0, 1, true or false");
              }
              break;
            case ColumnType::kNvarchar:
            case ColumnType::kNvarcharMax:
            case ColumnType::kDatetime:
              if (kind != JsonReader::Kind::kString) Damaged(cell_where(c), "expected a string");
              r.ReadString(text);
              set->AppendText(text);
              break;
            case ColumnType::kVarbinaryMax: {
              if (kind != JsonReader::Kind::kString) Damaged(cell_where(c), "expected a base64 string");
              r.ReadString(text);
              auto bytes = DecodeBase64(text);
              if (!bytes) Damaged(cell_where(c), "expected a base64 string");
              set->AppendBytes(*bytes);
              break;
            }
          }
        }
        if (r.NextElement())
          Damaged(fmt::format("{}.rows[{}]", where, row), fmt::format("expected {} cells", cols.size()));
      }
    } else {
      r.ReadValue();  // a member this version does not know
    }
  }
  if (!set) Damaged(where, "no \"columns\"");
  if (early_rows) {
    json holder = {{"columns", json::array()}, {"rows", std::move(*early_rows)}};
    for (const auto& col : *columns) holder["columns"].push_back({col.name, catalog::ColumnTypeName(col.type)});
    return ParseResultSet(holder, where);
  }
  return std::move(*set);
}

TaggedResults StreamScope(JsonReader& r, const std::string& where) {
  if (r.Peek() != JsonReader::Kind::kObject) Damaged(where, "expected an object");
  r.BeginObject();
  TaggedResults out;
  std::string tag;
  while (r.NextKey(tag)) out[tag] = StreamResultSet(r, where + "." + tag);
  return out;
}

// A file as read, before its base file (if any) is applied.
struct SnapshotParts {
  Snapshot snapshot;
  std::set<std::string> present;  // the sections the file holds
  std::optional<std::string> base;
};

SnapshotParts ParseParts(std::string_view text) {
  JsonReader r(text);
  try {
    if (r.Peek() != JsonReader::Kind::kObject) Damaged("snapshot", "expected an object");
    r.BeginObject();
    SnapshotParts parts;
    Snapshot& s = parts.snapshot;
    bool format_seen = false, version_seen = false;
    std::string key;
    while (r.NextKey(key)) {
      parts.present.insert(key);
      if (key == "base") {
        parts.base = RequireString(r.ReadValue(), "base");
        if (parts.base->empty()) Damaged("base", "expected a file name");
      } else if (key == "format") {
        const json v = r.ReadValue();
        if (!v.is_string() || v.get<std::string>() != kSnapshotFormatName)
          Damaged("format", std::string("expected \"") + kSnapshotFormatName + "\"");
        format_seen = true;
      } else if (key == "version") {
        const json v = r.ReadValue();
        if (!v.is_number_integer()) Damaged("version", "expected a number");
        if (v.get<int64_t>() > kSnapshotFormatVersion || v.get<int64_t>() < 1)
          throw VError(kSnapshotVersion, fmt::format("version {}", v.get<int64_t>()));
        version_seen = true;
      } else if (key == "server_name") {
        s.server_name = RequireString(r.ReadValue(), "server_name");
      } else if (key == "connection") {
        s.connection = ParseConnection(r.ReadValue());
      } else if (key == "server") {
        s.server = StreamScope(r, "server");
      } else if (key == "msdb") {
        s.msdb = StreamScope(r, "msdb");
      } else if (key == "databases") {
        if (r.Peek() != JsonReader::Kind::kObject) Damaged("databases", "expected an object");
        r.BeginObject();
        std::string name;
        while (r.NextKey(name)) s.databases[name] = StreamScope(r, "databases." + name);
      } else if (key == "queries") {
        const json v = r.ReadValue();
        RequireArray(v, "queries");
        s.queries.clear();
        for (size_t i = 0; i < v.size(); ++i) {
          const std::string w = fmt::format("queries[{}]", i);
          const json& q = RequireObject(v[i], w);
          const json* sql = Member(q, "sql");
          const json* result = Member(q, "result");
          if (sql == nullptr || result == nullptr) Damaged(w, "needs \"sql\" and \"result\"");
          s.queries.push_back(SnapshotQuery{RequireString(*sql, w + ".sql"), ParseResultSet(*result, w + ".result")});
        }
      } else if (key == "server_groups") {
        s.server_groups = ParseGroups(r.ReadValue());
      } else if (key == "faults") {
        s.faults = ParseFaults(r.ReadValue());
      } else {
        r.ReadValue();  // a member this version does not know
      }
    }
    r.ExpectEnd();
    if (!format_seen) Damaged("format", std::string("expected \"") + kSnapshotFormatName + "\"");
    if (!version_seen) Damaged("version", "expected a number");
    return parts;
  } catch (const JsonError& e) {
    throw VError(kSnapshotDamaged, e.what());
  } catch (const json::exception& e) {
    throw VError(kSnapshotDamaged, e.what());
  }
}

std::string ReadWholeFile(const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    if (std::filesystem::exists(path, ec)) throw VError(kSnapshotDamaged, path.string() + " is not a file");
    throw VError(err::kFileNotFound, path.string());
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) throw VError(err::kPathFileAccess, path.string());
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw VError(err::kDeviceIO, path.string());
  return text;
}

constexpr int kMaxBaseDepth = 8;

// The snapshot of `parts` with its base applied: the base file (relative to `dir`) is
// read, and every section the file holds replaces the base's, databases one by one.
Snapshot Resolve(SnapshotParts parts, const std::filesystem::path& dir, int depth) {
  if (!parts.base) return std::move(parts.snapshot);
  if (depth >= kMaxBaseDepth) throw VError(kSnapshotDamaged, "base files nested too deeply");
  const std::filesystem::path base_path = dir / ToPath(*parts.base);
  Snapshot base = Resolve(ParseParts(ReadWholeFile(base_path)), base_path.parent_path(), depth + 1);
  Snapshot& over = parts.snapshot;
  const auto has = [&](const char* section) { return parts.present.count(section) > 0; };
  if (has("server_name")) base.server_name = std::move(over.server_name);
  if (has("connection")) base.connection = std::move(over.connection);
  if (has("server")) base.server = std::move(over.server);
  if (has("msdb")) base.msdb = std::move(over.msdb);
  for (auto& [name, scope] : over.databases) base.databases[name] = std::move(scope);
  if (has("queries")) base.queries = std::move(over.queries);
  if (has("server_groups")) base.server_groups = std::move(over.server_groups);
  if (has("faults")) base.faults = std::move(over.faults);
  return base;
}

}  // namespace

Snapshot ParseSnapshot(std::string_view text) {
  RegisterLayerMessages();
  SnapshotParts parts = ParseParts(text);
  if (!parts.base) return std::move(parts.snapshot);
  std::error_code ec;
  const std::filesystem::path dir = std::filesystem::current_path(ec);
  return Resolve(std::move(parts), dir, 0);
}

Snapshot ReadSnapshotFile(const std::filesystem::path& path) {
  RegisterLayerMessages();
  return Resolve(ParseParts(ReadWholeFile(path)), path.parent_path(), 0);
}

}  // namespace vantorel::serveradmin
