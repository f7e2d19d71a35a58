// Reference data over the sample server's snapshot: every literal of the Data file, parsed
// back here and compared with the rows the snapshot holds; the tree's Data files; the row
// limit; the patterns' errors and warnings; and a capture that keeps the rows.
#include <algorithm>
#include <bit>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/platform.h"
#include "engine/tree_names.h"
#include "engine_fixture.h"
#include "serveradmin/snapshot/snapshot_file.h"
#include "serveradmin/sql_server.h"
#include "startup/main_entry.h"

namespace vantorel::testing {
namespace {
namespace fs = std::filesystem;

// One value of an INSERT as this test reads T-SQL: NULL, a number, a (concatenated)
// string, 0x bytes, or CAST(value AS type).
struct Literal {
  enum Kind { kNull, kNumber, kString, kBytes, kCast } kind = kNull;
  std::string text;  // the number, the string's characters, the hex digits
  std::string type;  // kCast: the type, and the value inside
  std::vector<Literal> inner;
};

class ValuesReader {
 public:
  explicit ValuesReader(std::string_view s) : s_(s) {}
  bool AtEnd() const { return i_ >= s_.size(); }
  bool Eat(std::string_view word) {
    if (s_.substr(i_, word.size()) != word) return false;
    i_ += word.size();
    return true;
  }
  std::string Quoted() {
    std::string out;
    EXPECT_TRUE(Eat("'"));
    for (; i_ < s_.size(); ++i_) {
      if (s_[i_] == '\'') {
        if (i_ + 1 < s_.size() && s_[i_ + 1] == '\'') {
          out += '\'';
          ++i_;
          continue;
        }
        ++i_;
        return out;
      }
      out += s_[i_];
    }
    ADD_FAILURE() << "a string left open";
    return out;
  }
  Literal Value() {
    Literal v;
    if (Eat("NULL")) return v;
    if (Eat("CAST(")) {
      v.kind = Literal::kCast;
      v.inner.push_back(Value());
      EXPECT_TRUE(Eat(" AS "));
      int depth = 0;
      while (i_ < s_.size() && (s_[i_] != ')' || depth > 0)) {
        if (s_[i_] == '(') ++depth;
        if (s_[i_] == ')') --depth;
        v.type += s_[i_++];
      }
      EXPECT_TRUE(Eat(")"));
      return v;
    }
    if (Eat("0x")) {
      v.kind = Literal::kBytes;
      while (i_ < s_.size() && std::isxdigit(static_cast<unsigned char>(s_[i_]))) v.text += s_[i_++];
      return v;
    }
    if (s_.substr(i_, 2) == "N'" || s_[i_] == '\'') {
      v.kind = Literal::kString;
      Eat("N");
      v.text = Quoted();
      while (Eat(" + N")) v.text += Quoted();  // a literal cut in pieces
      return v;
    }
    v.kind = Literal::kNumber;
    while (i_ < s_.size() && std::string_view("+-.0123456789E").find(s_[i_]) != std::string_view::npos)
      v.text += s_[i_++];
    EXPECT_FALSE(v.text.empty()) << "no value at: " << s_.substr(i_, 40);
    return v;
  }
  // "(v, v, ...)"
  std::vector<Literal> Row() {
    std::vector<Literal> row;
    EXPECT_TRUE(Eat("("));
    do {
      row.push_back(Value());
    } while (Eat(", "));
    EXPECT_TRUE(Eat(")"));
    return row;
  }

 private:
  std::string_view s_;
  size_t i_ = 0;
};

std::string Hex(uint64_t bits, int digits) {
  char buf[17];
  std::snprintf(buf, sizeof buf, "%0*llX", digits, static_cast<unsigned long long>(bits));
  return buf;
}

// The value a literal stores, in the snapshot's form for a column of that type.
std::optional<std::string> Stored(const Literal& v, const std::string& type) {
  if (v.kind == Literal::kNull) return std::nullopt;
  if (type == "float") return Hex(std::bit_cast<uint64_t>(std::strtod(v.text.c_str(), nullptr)), 16);
  if (type == "real") return Hex(std::bit_cast<uint32_t>(static_cast<float>(std::strtod(v.text.c_str(), nullptr))), 8);
  if (type == "datetime2" || type == "datetimeoffset") {
    std::string t = v.text;
    EXPECT_EQ(t.at(10), 'T') << t;
    t[10] = ' ';
    if (type == "datetimeoffset") t.insert(t.size() - 6, " ");
    return t;
  }
  if (type == "hierarchyid" || type == "geography" || type == "geometry") {
    EXPECT_EQ(v.kind, Literal::kCast);
    EXPECT_EQ(v.type, type);
    return Stored(v.inner.at(0), "");
  }
  if (type == "sql_variant") {
    EXPECT_EQ(v.kind, Literal::kCast);
    const std::string base = v.type.substr(0, v.type.find('('));
    return v.type + '\0' + *Stored(v.inner.at(0), base);
  }
  return v.text;
}

// The type of each column of the sample's reference tables, where it is not plain text.
std::string TypeOf(const std::string& column) {
  static const std::map<std::string, std::string> types = {
      {"c_float", "float"},
      {"c_real", "real"},
      {"c_datetime2", "datetime2"},
      {"c_datetimeoffset", "datetimeoffset"},
      {"c_hierarchyid", "hierarchyid"},
      {"c_geography", "geography"},
      {"c_geometry", "geometry"},
      {"c_variant", "sql_variant"},
  };
  const auto it = types.find(column);
  return it == types.end() ? "" : it->second;
}

std::vector<std::string> Split(const std::string& list) {
  std::vector<std::string> out;
  std::string name;
  ValuesReader r(list);
  // "[a], [b]]c]"
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i] != '[') continue;
    name.clear();
    for (++i; i < list.size(); ++i) {
      if (list[i] == ']' && i + 1 < list.size() && list[i + 1] == ']') {
        name += ']';
        ++i;
      } else if (list[i] == ']') {
        break;
      } else {
        name += list[i];
      }
    }
    out.push_back(name);
  }
  return out;
}

std::string WithoutBom(std::string text) {
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
  return text;
}

class ReferenceDataTest : public SampleSnapshotTest {
 protected:
  int Run(std::vector<std::string> args, const char* databases = "Sales") {
    args.insert(args.begin(), "--snapshot=" + FromPath(kSample));
    args.push_back("--dir=" + Dir());
    args.push_back(std::string("/S=SAMPLE /DB=") + databases + " /DBA=ALL");
    return Main(args, env);
  }
  fs::path Root() const { return ToPath(Dir()) / "SAMPLE"; }
};

TEST_F(ReferenceDataTest, EveryLiteralStoresTheValueTheSnapshotHolds) {
  Run({"--data=ref.*"});
  const std::string data = Read(DatedName("Sales_Data.sql"));
  const serveradmin::Snapshot sample = serveradmin::ReadSnapshotFile(kSample);
  size_t tables = 0, values = 0;
  for (size_t at = data.find("INSERT INTO "); at != std::string::npos; at = data.find("INSERT INTO ", at + 1)) {
    const size_t name_end = data.find(" (", at);
    const std::vector<std::string> name = Split(data.substr(at + 12, name_end - at - 12));
    ASSERT_EQ(name.size(), 2u);
    const size_t head_end = data.find(") VALUES\r\n", name_end);
    const std::vector<std::string> columns = Split(data.substr(name_end + 2, head_end - name_end - 2));
    const serveradmin::SnapshotTableRows* held = sample.FindTableRows("Sales", name[0], name[1]);
    ASSERT_NE(held, nullptr) << name[1];
    ++tables;
    ValuesReader r(std::string_view(data).substr(head_end + 10));
    size_t row = 0;
    do {
      ASSERT_TRUE(r.Eat("    "));
      const std::vector<Literal> literals = r.Row();
      ASSERT_EQ(literals.size(), columns.size()) << name[1] << " row " << row;
      for (size_t c = 0; c < columns.size(); ++c) {
        const int k = held->rows.ColumnIndex(columns[c]);
        ASSERT_GE(k, 0) << columns[c];
        const std::optional<std::string> want = held->rows.IsNull(row, size_t(k))
                                                    ? std::nullopt
                                                    : std::optional<std::string>(held->rows.Text(row, size_t(k)));
        EXPECT_EQ(Stored(literals[c], TypeOf(columns[c])), want) << name[1] << " row " << row << " " << columns[c];
        ++values;
      }
      ++row;
    } while (r.Eat(",\r\n"));
    EXPECT_TRUE(r.Eat(";\r\nGO\r\n"));
    EXPECT_EQ(row, held->rows.RowCount()) << name[1];
  }
  EXPECT_EQ(tables, 5u);
  // Computed and rowversion columns are the server's to fill.
  EXPECT_EQ(data.find("[c_computed]"), std::string::npos);
  EXPECT_EQ(data.find("[c_rowversion]"), std::string::npos);
  EXPECT_GT(values, 200u);
}

TEST_F(ReferenceDataTest, TablesLoadAfterThoseTheyReferenceAndCyclesAreCheckedAfter) {
  Run({"--data=ref.*"});
  const std::string data = Read(DatedName("Sales_Data.sql"));
  auto at = [&](const std::string& text) {
    const size_t p = data.find(text);
    EXPECT_NE(p, std::string::npos) << text;
    return p;
  };
  // The table that references itself: its key off around its own rows.
  EXPECT_LT(at("NOCHECK CONSTRAINT [FK_category_parent]"), at("INSERT INTO [ref].[category]"));
  EXPECT_LT(at("INSERT INTO [ref].[category]"),
            at("[ref].[category] WITH CHECK CHECK CONSTRAINT [FK_category_parent]"));
  // city and country reference each other: both keys off before either's rows, both
  // checked once both are in.
  EXPECT_LT(at("[ref].[city] NOCHECK CONSTRAINT [FK_city_country]"), at("INSERT INTO [ref].[city]"));
  EXPECT_LT(at("[ref].[country] NOCHECK CONSTRAINT [FK_country_capital]"), at("INSERT INTO [ref].[country]"));
  EXPECT_LT(at("INSERT INTO [ref].[country]"), at("[ref].[city] WITH CHECK CHECK CONSTRAINT [FK_city_country]"));
  EXPECT_LT(at("INSERT INTO [ref].[country]"), at("[ref].[country] WITH CHECK CHECK CONSTRAINT [FK_country_capital]"));
  // Identity values are given as they are.
  EXPECT_LT(at("SET IDENTITY_INSERT [ref].[type_samples] ON;"), at("INSERT INTO [ref].[type_samples]"));
  EXPECT_LT(at("INSERT INTO [ref].[type_samples]"), at("SET IDENTITY_INSERT [ref].[type_samples] OFF;"));
  EXPECT_EQ(data.find("IDENTITY_INSERT [ref].[order_status]"), std::string::npos);
  EXPECT_TRUE(LogHas("    - Generating INSERT statements for table 5: ref.type_samples"));
  EXPECT_TRUE(LogHas("      * 7 rows."));
  EXPECT_TRUE(LogHas("  * 5 tables' rows scripted."));
}

TEST_F(ReferenceDataTest, TheTreeHoldsEachTablesPartOfTheDataFileInItsOrder) {
  Run({"--data=ref.*", "--layout=objects"});
  const std::string data = Read(DatedName("Sales_Data.sql"));
  std::ifstream order_file(Root() / "Sales" / "_order.txt", std::ios::binary);
  std::string joined, line;
  std::vector<std::string> data_files;
  while (std::getline(order_file, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("Data/", 0) != 0) continue;
    data_files.push_back(line);
    std::ifstream in(Root() / "Sales" / ToPath(line), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    joined += WithoutBom(s.str());
  }
  EXPECT_EQ(data_files, (std::vector<std::string>{"Data/ref.category.sql", "Data/ref.city.sql", "Data/ref.country.sql",
                                                  "Data/ref.order_status.sql", "Data/ref.type_samples.sql"}));
  // Each file in one encoding: where a table's text needs UTF-8 (on Windows, beyond the
  // code page) its file has its own byte-order mark, and the dated file one for all.
  EXPECT_EQ(joined, WithoutBom(data));
  // A table no longer chosen loses its file; the rest stay as they were.
  Run({"--data=ref.c*", "--layout=objects"});
  EXPECT_TRUE(fs::exists(Root() / "Sales" / "Data" / "ref.city.sql"));
  EXPECT_FALSE(fs::exists(Root() / "Sales" / "Data" / "ref.type_samples.sql"));
}

TEST_F(ReferenceDataTest, ATableOverTheLimitIsLeftOutAndSaysSo) {
  Run({"--data=ref.type_samples", "--data=ref.order_status", "--data-max-rows=5"});
  const std::string data = Read(DatedName("Sales_Data.sql"));
  EXPECT_NE(data.find("INSERT INTO [ref].[order_status]"), std::string::npos);
  EXPECT_EQ(data.find("[ref].[type_samples]"), std::string::npos);
  EXPECT_TRUE(
      LogHas("    - The rows of ref.type_samples are not scripted: it holds 7 rows, more than the limit of 5 "
             "(--data-max-rows)."));
  EXPECT_TRUE(LogHas("  * 1 tables' rows scripted."));
  // Every table over it: the file says so, and holds no rows of an earlier run.
  Run({"--data=ref.type_samples", "--data-max-rows=1"});
  EXPECT_EQ(Read(DatedName("Sales_Data.sql")), "-- No rows: each table chosen was left out, as the log says.\r\n");
}

TEST_F(ReferenceDataTest, TheFiltersAndThePatternsDecideWhichTables) {
  ::testing::internal::CaptureStderr();
  const int status = Run({"--data=ref.c*", "--exclude=Tables:ref.city", "--data=nothing.*"});
  const std::string err = ::testing::internal::GetCapturedStderr();
  const std::string data = Read(DatedName("Sales_Data.sql"));
  EXPECT_NE(data.find("INSERT INTO [ref].[category]"), std::string::npos);
  EXPECT_NE(data.find("INSERT INTO [ref].[country]"), std::string::npos);
  EXPECT_EQ(data.find("INSERT INTO [ref].[city]"), std::string::npos);
  EXPECT_EQ(data.find("[ref].[order_status]"), std::string::npos);
  EXPECT_NE(err.find("--data=nothing.* matched no object"), std::string::npos) << err;
  EXPECT_EQ(status, 2);
}

TEST_F(ReferenceDataTest, PatternsAndLimitsThatCannotBeUsedAreUsageErrors) {
  for (const char* arg : {"--data=Views:dbo.v", "--data=", "--data=Tabels:x", "--data-max-rows=0",
                          "--data-max-rows=ten", "--data-max-rows=-5"}) {
    ::testing::internal::CaptureStderr();
    const int status = Run({arg});
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 2) << arg;
    EXPECT_NE(err.find("vantorel: --data"), std::string::npos) << arg << ": " << err;
    EXPECT_TRUE(Files().empty()) << arg;
  }
}

TEST_F(ReferenceDataTest, ACaptureKeepsTheRowsOfTheChosenTables) {
  const fs::path capture = ToPath(Dir()) / "capture.json";
  ::testing::internal::CaptureStdout();
  const int status = Main({"--snapshot=" + FromPath(kSample), "--server=SAMPLE", "--capture=" + FromPath(capture),
                           "--data=ref.c*", "--data-max-rows=3"},
                          env);
  const std::string out = ::testing::internal::GetCapturedStdout();
  ASSERT_EQ(status, 0) << out;
  const serveradmin::Snapshot got = serveradmin::ReadSnapshotFile(capture);
  const serveradmin::Snapshot sample = serveradmin::ReadSnapshotFile(kSample);
  std::vector<std::string> kept;
  for (const auto& t : got.table_rows) {
    kept.push_back(t.schema + "." + t.table);
    const serveradmin::SnapshotTableRows* want = sample.FindTableRows(t.database, t.schema, t.table);
    ASSERT_NE(want, nullptr);
    ASSERT_EQ(t.rows.RowCount(), want->rows.RowCount());
    for (size_t r = 0; r < t.rows.RowCount(); ++r)
      for (size_t c = 0; c < t.rows.ColumnCount(); ++c)
        EXPECT_EQ(t.rows.Text(r, c), want->rows.Text(r, size_t(want->rows.ColumnIndex(t.rows.columns()[c].name))));
  }
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(kept, (std::vector<std::string>{"ref.category", "ref.city", "ref.country"}));
  // The copy scripts the same rows as the original.
  Run({"--data=ref.c*"});
  const std::string from_sample = Read(DatedName("Sales_Data.sql"));
  fs::remove(ToPath(Dir()) / DatedName("Sales_Data.sql"));
  Main({"--snapshot=" + FromPath(capture), "--dir=" + Dir(), "/S=SAMPLE /DB=Sales /DBA=ALL", "--data=ref.c*"}, env);
  EXPECT_EQ(Read(DatedName("Sales_Data.sql")), from_sample);
}

// A read of a table's rows that fails gives the database up as any failed step does: the
// Data file is not left under its name, and the tables before it are not taken for done.
TEST_F(ReferenceDataTest, AFailedReadOfRowsLeavesNoDataFile) {
  const fs::path companion = ToPath(Dir()) / "faulty.json";
  std::string base;  // the path as a JSON string (a Windows path holds backslashes)
  for (char ch : FromPath(kSample)) {
    if (ch == '\\' || ch == '"') base += '\\';
    base += ch;
  }
  std::ofstream(companion) << R"({"format": "vantorel-snapshot", "version": 1, "base": ")" << base
                           << R"(", "faults": [{"operation": "Sales.Tables.country.Data", "error": "0x80040E14"}]})";
  Main({"--snapshot=" + FromPath(companion), "--dir=" + Dir(), "/S=SAMPLE /DB=Sales /DBA=ALL", "--data=ref.*",
        "--layout=objects"},
       env);
  EXPECT_FALSE(Exists(DatedName("Sales_Data.sql")));
  EXPECT_TRUE(LogHas("Error scripting database. Resuming with next one."));
  EXPECT_FALSE(LogHas("  * 5 tables' rows scripted."));
  // The tree keeps the files that were whole; the one in progress never appears.
  EXPECT_TRUE(fs::exists(Root() / "Sales" / "Data" / "ref.city.sql"));
  EXPECT_FALSE(fs::exists(Root() / "Sales" / "Data" / "ref.country.sql"));
}

}  // namespace
}  // namespace vantorel::testing
