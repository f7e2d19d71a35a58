// Reading a snapshot file: the text into result sets, a base file applied.
//
// The whole file is walked once with the pull reader (json_reader.h): rows go straight
// into result sets, the small sections into their structs, and members this version does
// not know are passed over. Every damage names where it is ("databases.pubs.tables.rows[3]").
#include "serveradmin/snapshot/snapshot_file.h"

#include <cstring>
#include <optional>
#include <set>
#include <system_error>

#include <fmt/format.h>

#include "base/base64.h"
#include "base/error.h"
#include "base/platform.h"
#include "base/whole_file.h"
#include "serveradmin/objects/layer_errors.h"
#include "serveradmin/snapshot/json_reader.h"

namespace vantorel::serveradmin {
namespace {

using catalog::ColumnType;
using catalog::ResultColumn;
using catalog::ResultSet;
using catalog::TaggedResults;
using Kind = JsonReader::Kind;

[[noreturn]] void Damaged(const std::string& where, const std::string& what) {
  throw VError(kSnapshotDamaged, where + ": " + what);
}

// --- values ------------------------------------------------------------------------------

void RequireKind(JsonReader& r, Kind kind, const std::string& where, const char* what) {
  if (r.Peek() != kind) Damaged(where, what);
}

std::string ReadText(JsonReader& r, const std::string& where) {
  RequireKind(r, Kind::kString, where, "expected a string");
  std::string s;
  r.ReadString(s);
  return s;
}

bool ReadFlag(JsonReader& r, const std::string& where) {
  const Kind k = r.Peek();
  if (k != Kind::kTrue && k != Kind::kFalse) Damaged(where, "expected true or false");
  return r.ReadBool();
}

// An integer without fraction or exponent; anything else is `what`.
int64_t ReadWhole(JsonReader& r, const std::string& where, const char* what) {
  RequireKind(r, Kind::kNumber, where, what);
  try {
    return r.ReadInteger();
  } catch (const JsonError&) {
    Damaged(where, what);
  }
}

int ReadCount(JsonReader& r, const std::string& where) {
  const int64_t v = ReadWhole(r, where, "expected a count");
  if (v < 0 || v > 1000000000) Damaged(where, "expected a count");
  return static_cast<int>(v);
}

// A number, or "0x" and up to eight hex digits.
int32_t ReadErrorNumber(JsonReader& r, const std::string& where) {
  constexpr const char* kExpected = "expected an error number (a number or \"0x...\")";
  if (r.Peek() == Kind::kNumber) {
    const int64_t v = ReadWhole(r, where, kExpected);
    if (v < INT32_MIN || v > UINT32_MAX) Damaged(where, "error number out of range");
    return static_cast<int32_t>(static_cast<uint32_t>(v));
  }
  if (r.Peek() != Kind::kString) Damaged(where, kExpected);
  std::string s;
  r.ReadString(s);
  if (s.size() <= 2 || s.size() > 10 || s[0] != '0' || (s[1] != 'x' && s[1] != 'X')) Damaged(where, kExpected);
  uint32_t v = 0;
  for (size_t i = 2; i < s.size(); ++i) {
    const char c = s[i];
    const int d = (c >= '0' && c <= '9')   ? c - '0'
                  : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                  : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                           : -1;
    if (d < 0) Damaged(where, kExpected);
    v = v * 16 + static_cast<uint32_t>(d);
  }
  return static_cast<int32_t>(v);
}

// Calls `member(key)` for each member of the object at `where`; `member` reads the value.
template <class F>
void ForEachMember(JsonReader& r, const std::string& where, F member) {
  RequireKind(r, Kind::kObject, where, "expected an object");
  r.BeginObject();
  std::string key;
  while (r.NextKey(key)) member(key);
}

// Calls `element(i)` for each element of the array at `where`; `element` reads it.
template <class F>
void ForEachElement(JsonReader& r, const std::string& where, F element) {
  RequireKind(r, Kind::kArray, where, "expected an array");
  r.BeginArray();
  for (size_t i = 0; r.NextElement(); ++i) element(i);
}

// --- result sets -------------------------------------------------------------------------

std::vector<ResultColumn> ReadColumns(JsonReader& r, const std::string& where) {
  std::vector<ResultColumn> columns;
  ForEachElement(r, where + ".columns", [&](size_t i) {
    const std::string cw = fmt::format("{}.columns[{}]", where, i);
    constexpr const char* kPair = "expected [\"name\", \"type\"]";
    std::string name, type;
    int n = 0;
    if (r.Peek() != Kind::kArray) Damaged(cw, kPair);
    ForEachElement(r, cw, [&](size_t k) {
      if (k > 1 || r.Peek() != Kind::kString) Damaged(cw, kPair);
      r.ReadString(k == 0 ? name : type);
      ++n;
    });
    if (n != 2) Damaged(cw, kPair);
    auto t = catalog::ColumnTypeFromName(type);
    if (!t) Damaged(cw, "unknown column type \"" + type + "\"");
    columns.push_back(ResultColumn{std::move(name), *t});
  });
  return columns;
}

// One cell of a non-null value, of the column's type. `where` makes the cell's place, only
// when it is damaged.
template <class Where>
void ReadCell(JsonReader& r, ColumnType type, Kind kind, ResultSet& set, std::string& text, const Where& where) {
  switch (type) {
    case ColumnType::kInt:
    case ColumnType::kBigint: {
      if (kind != Kind::kNumber) Damaged(where(), "expected an integer");
      int64_t v = 0;
      try {
        v = r.ReadInteger();
      } catch (const JsonError& e) {
        Damaged(where(), e.what());
      }
      if (type == ColumnType::kInt && (v < INT32_MIN || v > INT32_MAX))
        Damaged(where(), "integer out of the range of int");
      set.AppendInt(v);
      break;
    }
    case ColumnType::kBit:
      if (kind == Kind::kTrue || kind == Kind::kFalse) {
        set.AppendInt(r.ReadBool() ? 1 : 0);
      } else if (kind == Kind::kNumber) {
        const int64_t v = r.ReadInteger();
        if (v != 0 && v != 1) Damaged(where(), "expected 0, 1, true or false");
        set.AppendInt(v);
      } else {
        Damaged(where(), "expected 0, 1, true or false");
      }
      break;
    case ColumnType::kNvarchar:
    case ColumnType::kNvarcharMax:
    case ColumnType::kDatetime:
      if (kind != Kind::kString) Damaged(where(), "expected a string");
      set.AppendText(r.ReadStringView(text));
      break;
    case ColumnType::kVarbinaryMax: {
      if (kind != Kind::kString) Damaged(where(), "expected a base64 string");
      auto bytes = DecodeBase64(r.ReadStringView(text));
      if (!bytes) Damaged(where(), "expected a base64 string");
      set.AppendBytes(*bytes);
      break;
    }
  }
}

// The rows array, each row exactly one cell per column, checked step by step.
void ReadRowsChecked(JsonReader& r, const std::string& where, ResultSet& set) {
  const std::vector<ResultColumn>& cols = set.columns();
  std::string text;
  ForEachElement(r, where + ".rows", [&](size_t row) {
    const auto row_damaged = [&] {
      Damaged(fmt::format("{}.rows[{}]", where, row), fmt::format("expected {} cells", cols.size()));
    };
    if (r.Peek() != Kind::kArray) row_damaged();
    r.BeginArray();
    for (size_t c = 0; c < cols.size(); ++c) {
      if (!r.NextElement()) row_damaged();
      const Kind kind = r.Peek();
      if (kind == Kind::kNull) {
        r.ReadNull();
        set.AppendNull();
        continue;
      }
      ReadCell(r, cols[c].type, kind, set, text,
               [&] { return fmt::format("{}.rows[{}][{}] ({})", where, row, c, cols[c].name); });
    }
    if (r.NextElement()) row_damaged();
  });
}

// The rows array read straight from the text, as a file this program writes holds it
// (plain tokens, any white space between them). `Scan` appends the rows and says where
// the array ends; anything it does not take as it comes (a damage, a form left to the
// checked reader) makes it return false, and the checked reader then reads the array
// again from its start, with the place and reason of a damage.
class RowScanner {
 public:
  RowScanner(std::string_view text, size_t pos) : text_(text), pos_(pos) {}

  bool Scan(ResultSet& set) {
    const std::vector<ResultColumn>& cols = set.columns();
    if (!Take('[')) return false;
    if (Take(']')) return true;
    do {
      if (!Take('[')) return false;
      for (size_t c = 0; c < cols.size(); ++c) {
        if (c > 0 && !Take(',')) return false;
        if (!Cell(cols[c].type, set)) return false;
      }
      if (!Take(']')) return false;
    } while (Take(','));
    return Take(']');
  }
  size_t end() const { return pos_; }

 private:
  void Space() {
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c != ' ' && c != '\n' && c != '\r' && c != '\t') break;
      ++pos_;
    }
  }
  bool Take(char c) {
    Space();
    if (pos_ >= text_.size() || text_[pos_] != c) return false;
    ++pos_;
    return true;
  }
  bool Word(std::string_view word) {
    if (text_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }
  // An integer of at most 18 digits, without a leading zero, fraction or exponent.
  bool Integer(int64_t& v) {
    const bool negative = text_[pos_] == '-';
    size_t i = pos_ + (negative ? 1 : 0);
    const size_t first = i;
    uint64_t n = 0;
    while (i < text_.size() && text_[i] >= '0' && text_[i] <= '9' && i - first < 18)
      n = n * 10 + static_cast<uint64_t>(text_[i++] - '0');
    if (i == first || (text_[first] == '0' && i - first > 1)) return false;
    if (i < text_.size()) {
      const char next = text_[i];
      if ((next >= '0' && next <= '9') || next == '.' || next == 'e' || next == 'E') return false;
    }
    pos_ = i;
    v = negative ? -static_cast<int64_t>(n) : static_cast<int64_t>(n);
    return true;
  }
  bool String(std::string_view& out) {
    JsonReader r = JsonReader(text_).At(pos_);
    try {
      out = r.ReadStringView(scratch_);
    } catch (const JsonError&) {
      return false;
    }
    pos_ = r.offset();
    return true;
  }
  bool Cell(ColumnType type, ResultSet& set) {
    Space();
    if (pos_ >= text_.size()) return false;
    const char c = text_[pos_];
    if (c == 'n') {
      if (!Word("null")) return false;
      set.AppendNull();
      return true;
    }
    switch (type) {
      case ColumnType::kInt:
      case ColumnType::kBigint: {
        int64_t v = 0;
        if (!((c >= '0' && c <= '9') || c == '-') || !Integer(v)) return false;
        if (type == ColumnType::kInt && (v < INT32_MIN || v > INT32_MAX)) return false;
        set.AppendInt(v);
        return true;
      }
      case ColumnType::kBit:
        if (c == 't' || c == 'f') {
          if (!Word(c == 't' ? "true" : "false")) return false;
          set.AppendInt(c == 't' ? 1 : 0);
          return true;
        }
        if ((c == '0' || c == '1') && Word(c == '0' ? "0" : "1")) {
          if (pos_ < text_.size() && ((text_[pos_] >= '0' && text_[pos_] <= '9') || text_[pos_] == '.' ||
                                      text_[pos_] == 'e' || text_[pos_] == 'E'))
            return false;
          set.AppendInt(c == '1' ? 1 : 0);
          return true;
        }
        return false;
      case ColumnType::kNvarchar:
      case ColumnType::kNvarcharMax:
      case ColumnType::kDatetime: {
        std::string_view v;
        if (c != '"' || !String(v)) return false;
        set.AppendText(v);
        return true;
      }
      case ColumnType::kVarbinaryMax: {
        std::string_view v;
        if (c != '"' || !String(v)) return false;
        const std::optional<std::string> bytes = DecodeBase64(v);
        if (!bytes) return false;
        set.AppendBytes(*bytes);
        return true;
      }
    }
    return false;
  }

  std::string_view text_;
  size_t pos_;
  std::string scratch_;
};

// How many rows the array at `start` holds if it is laid out as this program writes it, one
// row a line: the lines after it that begin with "[". Only room is made from it, so a file
// laid out otherwise reads the same, growing its rows as they come.
size_t RowLinesAfter(std::string_view text, size_t start) {
  size_t rows = 0;
  size_t i = start + 1;
  while (i < text.size()) {
    const void* found = std::memchr(text.data() + i, '\n', text.size() - i);
    if (found == nullptr) break;
    size_t j = static_cast<size_t>(static_cast<const char*>(found) - text.data()) + 1;
    while (j < text.size() && text[j] == ' ') ++j;
    if (j >= text.size() || text[j] != '[') break;
    ++rows;
    i = j;
  }
  return rows;
}

// The rows array: the scanner's way where it takes the text as it comes, else the checked
// reader's from the array's start.
void ReadRows(JsonReader& r, const std::string& where, ResultSet& set) {
  if (set.RowCount() > 0) {  // a second "rows" member adds to the first
    ReadRowsChecked(r, where, set);
    return;
  }
  r.Peek();  // to the value's first character
  set.ReserveRows(RowLinesAfter(r.text(), r.offset()));
  RowScanner scan(r.text(), r.offset());
  if (scan.Scan(set)) {
    r.ValueReadTo(scan.end());
  } else {
    set = ResultSet(std::vector<ResultColumn>(set.columns()));
    ReadRowsChecked(r, where, set);
  }
  set.ShrinkToFit();
}

// A result set. The columns come first in files this program writes; rows found before
// the columns are passed over and read again from where they start once the columns are known.
ResultSet ReadResultSet(JsonReader& r, const std::string& where) {
  std::optional<ResultSet> set;
  std::optional<size_t> early_rows;  // offset of a "rows" value read before "columns"
  ForEachMember(r, where, [&](const std::string& key) {
    if (key == "columns") {
      set.emplace(ReadColumns(r, where));
    } else if (key == "rows" && set) {
      ReadRows(r, where, *set);
    } else if (key == "rows") {
      r.Peek();  // to the value's first character
      early_rows = r.offset();
      r.SkipValue();
    } else {
      r.SkipValue();  // a member this version does not know
    }
  });
  if (!set) Damaged(where, "no \"columns\"");
  if (early_rows) {
    JsonReader again = r.At(*early_rows);
    ReadRows(again, where, *set);
  }
  return std::move(*set);
}

TaggedResults ReadScope(JsonReader& r, const std::string& where) {
  TaggedResults out;
  ForEachMember(r, where, [&](const std::string& tag) { out[tag] = ReadResultSet(r, where + "." + tag); });
  return out;
}

// --- the small sections ------------------------------------------------------------------

SnapshotLogin ReadLogin(JsonReader& r, const std::string& w) {
  SnapshotLogin l;
  bool has_name = false, has_digest = false;
  ForEachMember(r, w, [&](const std::string& key) {
    if (key == "login") {
      l.login = ReadText(r, w + ".login");
      has_name = true;
    } else if (key == "password_sha256") {
      l.password_sha256 = ReadText(r, w + ".password_sha256");
      has_digest = true;
    } else if (key == "sysadmin") {
      l.sysadmin = ReadFlag(r, w + ".sysadmin");
    } else {
      r.SkipValue();
    }
  });
  if (!has_name || !has_digest) Damaged(w, "needs \"login\" and \"password_sha256\"");
  if (l.password_sha256.size() != 64 || l.password_sha256.find_first_not_of("0123456789abcdef") != std::string::npos)
    Damaged(w + ".password_sha256", "expected 64 lower-case hex digits");
  return l;
}

SnapshotConnection ReadConnection(JsonReader& r) {
  SnapshotConnection c;
  ForEachMember(r, "connection", [&](const std::string& key) {
    if (key == "sysadmin") {
      c.sysadmin = ReadFlag(r, "connection.sysadmin");
    } else if (key == "trusted_login") {
      c.trusted_login = ReadText(r, "connection.trusted_login");
    } else if (key == "refuse_trusted") {
      c.refuse_trusted = ReadFlag(r, "connection.refuse_trusted");
    } else if (key == "service_administrator") {
      c.service_administrator = ReadFlag(r, "connection.service_administrator");
    } else if (key == "logins") {
      c.logins.emplace();
      ForEachElement(r, "connection.logins",
                     [&](size_t i) { c.logins->push_back(ReadLogin(r, fmt::format("connection.logins[{}]", i))); });
    } else {
      r.SkipValue();
    }
  });
  return c;
}

RegisteredServer ReadRegisteredServer(JsonReader& r, const std::string& sw) {
  RegisteredServer rs;
  bool has_name = false;
  ForEachMember(r, sw, [&](const std::string& key) {
    if (key == "name") {
      rs.Name = ReadText(r, sw + ".name");
      has_name = true;
    } else if (key == "login") {
      rs.Login = ReadText(r, sw + ".login");
    } else if (key == "trusted") {
      rs.UseTrustedConnection = ReadFlag(r, sw + ".trusted");
    } else {
      r.SkipValue();
    }
  });
  if (!has_name) Damaged(sw, "no \"name\"");
  return rs;
}

std::vector<ServerGroup> ReadGroups(JsonReader& r) {
  std::vector<ServerGroup> groups;
  ForEachElement(r, "server_groups", [&](size_t i) {
    const std::string w = fmt::format("server_groups[{}]", i);
    ServerGroup group;
    ForEachMember(r, w, [&](const std::string& key) {
      if (key == "name") {
        group.Name = ReadText(r, w + ".name");
      } else if (key == "servers") {
        ForEachElement(r, w + ".servers", [&](size_t k) {
          group.RegisteredServers.push_back(ReadRegisteredServer(r, fmt::format("{}.servers[{}]", w, k)));
        });
      } else {
        r.SkipValue();
      }
    });
    groups.push_back(std::move(group));
  });
  return groups;
}

std::vector<Fault> ReadFaults(JsonReader& r) {
  std::vector<Fault> faults;
  ForEachElement(r, "faults", [&](size_t i) {
    const std::string w = fmt::format("faults[{}]", i);
    Fault f;
    bool has_operation = false, has_error = false;
    ForEachMember(r, w, [&](const std::string& key) {
      if (key == "operation") {
        f.operation = ReadText(r, w + ".operation");
        has_operation = true;
      } else if (key == "error") {
        f.number = ReadErrorNumber(r, w + ".error");
        has_error = true;
      } else if (key == "after") {
        f.after = ReadCount(r, w + ".after");
      } else if (key == "times") {
        f.times = ReadCount(r, w + ".times");
      } else {
        r.SkipValue();
      }
    });
    if (!has_operation || !has_error) Damaged(w, "needs \"operation\" and \"error\"");
    faults.push_back(std::move(f));
  });
  return faults;
}

std::vector<SnapshotQuery> ReadQueries(JsonReader& r) {
  std::vector<SnapshotQuery> queries;
  ForEachElement(r, "queries", [&](size_t i) {
    const std::string w = fmt::format("queries[{}]", i);
    std::optional<std::string> sql;
    std::optional<ResultSet> result;
    ForEachMember(r, w, [&](const std::string& key) {
      if (key == "sql") {
        sql = ReadText(r, w + ".sql");
      } else if (key == "result") {
        result = ReadResultSet(r, w + ".result");
      } else {
        r.SkipValue();
      }
    });
    if (!sql || !result) Damaged(w, "needs \"sql\" and \"result\"");
    queries.push_back(SnapshotQuery{std::move(*sql), std::move(*result)});
  });
  return queries;
}

std::vector<SnapshotTableRows> ReadTableRowsSection(JsonReader& r) {
  std::vector<SnapshotTableRows> tables;
  ForEachElement(r, "table_rows", [&](size_t i) {
    const std::string w = fmt::format("table_rows[{}]", i);
    SnapshotTableRows t;
    std::optional<std::vector<ResultColumn>> columns;
    std::optional<size_t> rows_at;  // read once the columns are known
    ForEachMember(r, w, [&](const std::string& key) {
      if (key == "database") {
        t.database = ReadText(r, w + ".database");
      } else if (key == "schema") {
        t.schema = ReadText(r, w + ".schema");
      } else if (key == "table") {
        t.table = ReadText(r, w + ".table");
      } else if (key == "columns") {
        columns.emplace();
        ForEachElement(r, w + ".columns", [&](size_t c) {
          const std::string where = fmt::format("{}.columns[{}]", w, c);
          if (r.Peek() == Kind::kArray) {
            // [name, "sql_variant"]
            r.BeginArray();
            if (!r.NextElement()) Damaged(where, "expected [name, \"sql_variant\"]");
            columns->push_back({ReadText(r, where), ColumnType::kNvarcharMax});
            if (!r.NextElement() || ReadText(r, where) != "sql_variant" || r.NextElement())
              Damaged(where, "expected [name, \"sql_variant\"]");
            t.variant.push_back(true);
          } else {
            columns->push_back({ReadText(r, where), ColumnType::kNvarcharMax});
            t.variant.push_back(false);
          }
        });
      } else if (key == "rows") {
        r.Peek();
        rows_at = r.offset();
        r.SkipValue();
      } else {
        r.SkipValue();
      }
    });
    if (!columns || t.table.empty()) Damaged(w, "needs \"table\" and \"columns\"");
    t.rows = ResultSet(*columns);
    if (rows_at) {
      JsonReader again = r.At(*rows_at);
      std::string text, base;
      ForEachElement(again, w + ".rows", [&](size_t row) {
        const auto damaged = [&] {
          Damaged(fmt::format("{}.rows[{}]", w, row), fmt::format("expected {} cells", columns->size()));
        };
        if (again.Peek() != Kind::kArray) damaged();
        again.BeginArray();
        for (size_t c = 0; c < columns->size(); ++c) {
          if (!again.NextElement()) damaged();
          const std::string where = fmt::format("{}.rows[{}][{}]", w, row, c);
          switch (again.Peek()) {
            case Kind::kNull:
              again.ReadNull();
              t.rows.AppendNull();
              break;
            case Kind::kString:
              if (t.variant[c]) Damaged(where, "expected [type, value]");
              again.ReadString(text);
              t.rows.AppendText(text);
              break;
            case Kind::kArray: {
              if (!t.variant[c]) Damaged(where, "expected a text or null");
              // A sql_variant: its base type and its value.
              again.BeginArray();
              if (!again.NextElement() || again.Peek() != Kind::kString) Damaged(where, "expected [type, value]");
              again.ReadString(base);
              if (!again.NextElement() || again.Peek() != Kind::kString) Damaged(where, "expected [type, value]");
              again.ReadString(text);
              if (again.NextElement()) Damaged(where, "expected [type, value]");
              if (base.empty() || base.find('\0') != std::string::npos) Damaged(where, "expected a type name");
              t.rows.AppendText(base + '\0' + text);
              break;
            }
            default:
              Damaged(where, "expected a text, null or [type, value]");
          }
        }
        if (again.NextElement()) damaged();
      });
    }
    tables.push_back(std::move(t));
  });
  return tables;
}

// --- the file ----------------------------------------------------------------------------

// A file as read, before its base file (if any) is applied.
struct SnapshotParts {
  Snapshot snapshot;
  std::set<std::string> present;  // the sections the file holds
  std::optional<std::string> base;
};

void ReadVersion(JsonReader& r) {
  const int64_t v = ReadWhole(r, "version", "expected a number");
  if (v > kSnapshotFormatVersion || v < 1) throw VError(kSnapshotVersion, fmt::format("version {}", v));
}

SnapshotParts ParseParts(std::string_view text) {
  JsonReader r(text);
  try {
    SnapshotParts parts;
    Snapshot& s = parts.snapshot;
    bool format_seen = false, version_seen = false;
    const std::string expected_format = std::string("expected \"") + kSnapshotFormatName + "\"";
    ForEachMember(r, "snapshot", [&](const std::string& key) {
      parts.present.insert(key);
      if (key == "base") {
        parts.base = ReadText(r, "base");
        if (parts.base->empty()) Damaged("base", "expected a file name");
      } else if (key == "format") {
        if (r.Peek() != Kind::kString) Damaged("format", expected_format);
        std::string format;
        r.ReadString(format);
        if (format != kSnapshotFormatName) Damaged("format", expected_format);
        format_seen = true;
      } else if (key == "version") {
        ReadVersion(r);
        version_seen = true;
      } else if (key == "server_name") {
        s.server_name = ReadText(r, "server_name");
      } else if (key == "connection") {
        s.connection = ReadConnection(r);
      } else if (key == "server") {
        s.server = ReadScope(r, "server");
      } else if (key == "msdb") {
        s.msdb = ReadScope(r, "msdb");
      } else if (key == "databases") {
        ForEachMember(r, "databases",
                      [&](const std::string& name) { s.databases[name] = ReadScope(r, "databases." + name); });
      } else if (key == "queries") {
        s.queries = ReadQueries(r);
      } else if (key == "server_groups") {
        s.server_groups = ReadGroups(r);
      } else if (key == "faults") {
        s.faults = ReadFaults(r);
      } else if (key == "table_rows") {
        s.table_rows = ReadTableRowsSection(r);
      } else {
        r.SkipValue();  // a member this version does not know
      }
    });
    r.ExpectEnd();
    if (!format_seen) Damaged("format", expected_format);
    if (!version_seen) Damaged("version", "expected a number");
    return parts;
  } catch (const JsonError& e) {
    throw VError(kSnapshotDamaged, e.what());
  }
}

// The file's parts; its bytes are let go once read (every value is copied out of them).
SnapshotParts ReadParts(const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    if (std::filesystem::exists(path, ec)) throw VError(kSnapshotDamaged, path.string() + " is not a file");
    throw VError(err::kFileNotFound, path.string());
  }
  const WholeFile file = WholeFile::Read(path);
  return ParseParts(file.text());
}

constexpr int kMaxBaseDepth = 8;

// The snapshot of `parts` with its base applied: the base file (relative to `dir`) is
// read, and every section the file holds replaces the base's, databases one by one.
Snapshot Resolve(SnapshotParts parts, const std::filesystem::path& dir, int depth) {
  if (!parts.base) return std::move(parts.snapshot);
  if (depth >= kMaxBaseDepth) throw VError(kSnapshotDamaged, "base files nested too deeply");
  const std::filesystem::path base_path = dir / ToPath(*parts.base);
  Snapshot base = Resolve(ReadParts(base_path), base_path.parent_path(), depth + 1);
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
  if (has("table_rows")) base.table_rows = std::move(over.table_rows);
  return base;
}

}  // namespace

const SnapshotTableRows* Snapshot::FindTableRows(std::string_view database, std::string_view schema,
                                                 std::string_view table) const {
  // The last entry of a table wins, as a later member would.
  for (auto it = table_rows.rbegin(); it != table_rows.rend(); ++it)
    if (it->database == database && it->schema == schema && it->table == table) return &*it;
  return nullptr;
}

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
  return Resolve(ReadParts(path), path.parent_path(), 0);
}

}  // namespace vantorel::serveradmin
