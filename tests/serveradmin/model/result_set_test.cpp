#include "serveradmin/model/result_set.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vantorel::catalog {
namespace {

ResultSet ThreeColumns() {
  return ResultSet({{"id", ColumnType::kInt}, {"name", ColumnType::kNvarchar}, {"sid", ColumnType::kVarbinaryMax}});
}

TEST(ResultSet, AppendingChecksTheColumnKind) {
  ResultSet rs = ThreeColumns();
  EXPECT_THROW(rs.AppendText("x"), std::invalid_argument);  // int column first
  rs.AppendInt(1);
  EXPECT_THROW(rs.AppendInt(2), std::invalid_argument);  // text column
  EXPECT_THROW(rs.AppendBytes("x"), std::invalid_argument);
  rs.AppendText("n");
  EXPECT_THROW(rs.AppendText("x"), std::invalid_argument);  // binary column
  rs.AppendBytes("x");
  EXPECT_TRUE(rs.RowsComplete());
  EXPECT_EQ(rs.RowCount(), 1u);
}

TEST(ResultSet, ReadsValuesNullsAndRejectsOutOfRange) {
  ResultSet rs = ThreeColumns();
  rs.AppendInt(-5);
  rs.AppendText("first");
  rs.AppendBytes(std::string_view("\0\1", 2));
  rs.AppendNull();
  rs.AppendNull();
  rs.AppendNull();
  ASSERT_TRUE(rs.RowsComplete());
  ASSERT_EQ(rs.RowCount(), 2u);
  EXPECT_EQ(rs.Int(0, 0), -5);
  EXPECT_EQ(rs.Text(0, 1), "first");
  EXPECT_EQ(rs.Text(0, 2), std::string_view("\0\1", 2));
  EXPECT_FALSE(rs.IsNull(0, 1));
  for (size_t c = 0; c < 3; ++c) EXPECT_TRUE(rs.IsNull(1, c));
  EXPECT_EQ(rs.Int(1, 0), 0);
  EXPECT_EQ(rs.Text(1, 1), "");
  EXPECT_THROW(rs.Int(0, 1), std::invalid_argument);
  EXPECT_THROW(rs.Text(0, 0), std::invalid_argument);
  EXPECT_THROW(rs.IsNull(2, 0), std::out_of_range);
  EXPECT_THROW(rs.IsNull(0, 3), std::out_of_range);
  EXPECT_EQ(rs.ColumnIndex("sid"), 2);
  EXPECT_EQ(rs.ColumnIndex("SID"), -1);  // names compare exactly
}

TEST(ResultSet, IntegersOfEveryWidthReadBackExactly) {
  ResultSet rs({{"n", ColumnType::kBigint}});
  const int64_t values[] = {
      0, -1, INT32_MIN, INT32_MAX, int64_t{INT32_MAX} + 1, int64_t{INT32_MIN} - 1, INT64_MIN, INT64_MAX, 0xFFFFFFFFll};
  for (int64_t v : values) rs.AppendInt(v);
  rs.AppendNull();
  for (size_t i = 0; i < std::size(values); ++i) {
    EXPECT_EQ(rs.Int(i, 0), values[i]) << i;
    EXPECT_FALSE(rs.IsNull(i, 0));
  }
  EXPECT_TRUE(rs.IsNull(std::size(values), 0));
}

// Columns hold their integers as narrow as the values so far allow and widen when a larger
// one comes: the cells before it, NULLs among them, must read back as they were, in every
// column of the set, after room was made, given back, and the set copied or moved.
TEST(ResultSet, CellsReadBackAcrossWideningRoomAndCopies) {
  struct Row {
    std::optional<int64_t> flag, id;
    std::optional<std::string> name;
  };
  std::vector<Row> rows;
  for (int i = 0; i < 300; ++i) {
    Row r;
    if (i % 7 != 3) r.flag = i % 2;
    if (i % 11 != 5) r.id = i < 100 ? i : i < 200 ? int64_t{1000000} * i : -(int64_t{1} << 40) * i;
    if (i % 13 != 0) r.name = std::string(static_cast<size_t>(i % 5), static_cast<char>('a' + i % 26));
    rows.push_back(r);
  }
  ResultSet rs({{"flag", ColumnType::kBit}, {"id", ColumnType::kBigint}, {"name", ColumnType::kNvarchar}});
  rs.ReserveRows(150);  // fewer than come: the rest grow as they come
  for (const Row& r : rows) {
    r.flag ? rs.AppendInt(*r.flag) : rs.AppendNull();
    r.id ? rs.AppendInt(*r.id) : rs.AppendNull();
    r.name ? rs.AppendText(*r.name) : rs.AppendNull();
  }
  rs.ShrinkToFit();
  const auto expect_rows = [&](const ResultSet& set, const char* which) {
    ASSERT_EQ(set.RowCount(), rows.size()) << which;
    for (size_t i = 0; i < rows.size(); ++i) {
      const Row& r = rows[i];
      EXPECT_EQ(set.IsNull(i, 0), !r.flag) << which << " row " << i;
      EXPECT_EQ(set.Int(i, 0), r.flag.value_or(0)) << which << " row " << i;
      EXPECT_EQ(set.IsNull(i, 1), !r.id) << which << " row " << i;
      EXPECT_EQ(set.Int(i, 1), r.id.value_or(0)) << which << " row " << i;
      EXPECT_EQ(set.IsNull(i, 2), !r.name) << which << " row " << i;
      EXPECT_EQ(set.Text(i, 2), r.name.value_or("")) << which << " row " << i;
    }
  };
  expect_rows(rs, "appended");
  const ResultSet copy = rs;
  expect_rows(copy, "copied");
  ResultSet moved = std::move(rs);
  expect_rows(moved, "moved");
  ResultSet assigned({{"x", ColumnType::kInt}});
  assigned = copy;
  expect_rows(assigned, "assigned");
}

// The cells of a row being appended read back before the row is whole; those not yet
// appended are not there.
TEST(ResultSet, ARowBeingAppendedReadsItsCellsSoFar) {
  ResultSet rs = ThreeColumns();
  rs.AppendInt(300);
  rs.AppendText("");
  EXPECT_FALSE(rs.RowsComplete());
  EXPECT_EQ(rs.RowCount(), 0u);
  EXPECT_EQ(rs.Int(0, 0), 300);
  EXPECT_EQ(rs.Text(0, 1), "");
  EXPECT_FALSE(rs.IsNull(0, 1));  // an empty text is not NULL
  EXPECT_THROW(rs.IsNull(0, 2), std::out_of_range);
}

TEST(ResultSet, TextOfManyCellsSurvivesBufferGrowth) {
  ResultSet rs({{"name", ColumnType::kNvarcharMax}});
  for (int i = 0; i < 5000; ++i) rs.AppendText(std::string(static_cast<size_t>(i % 50), 'a' + i % 26));
  for (size_t i = 0; i < 5000; ++i) ASSERT_EQ(rs.Text(i, 0), std::string(i % 50, static_cast<char>('a' + i % 26))) << i;
}

TEST(ResultSet, AppendRowByNameLeavesOthersNull) {
  ResultSet rs = ThreeColumns();
  rs.AppendRow({{"name", "x"}, {"id", 3}});
  rs.AppendRow({{"sid", std::string("\x01\x02", 2)}, {"id", true}});
  ASSERT_EQ(rs.RowCount(), 2u);
  EXPECT_EQ(rs.Int(0, 0), 3);
  EXPECT_EQ(rs.Text(0, 1), "x");
  EXPECT_TRUE(rs.IsNull(0, 2));
  EXPECT_EQ(rs.Int(1, 0), 1);
  EXPECT_TRUE(rs.IsNull(1, 1));
  EXPECT_EQ(rs.Text(1, 2), "\x01\x02");
}

TEST(ResultSet, AppendRowRejectsUnknownNamesAndWrongKindsWithoutAppending) {
  ResultSet rs = ThreeColumns();
  EXPECT_THROW(rs.AppendRow({{"id", 1}, {"nope", 2}}), std::invalid_argument);
  EXPECT_THROW(rs.AppendRow({{"id", "text"}}), std::invalid_argument);
  EXPECT_THROW(rs.AppendRow({{"name", 5}}), std::invalid_argument);
  EXPECT_EQ(rs.RowCount(), 0u);
  EXPECT_TRUE(rs.RowsComplete());
  rs.AppendInt(1);  // a row begun cell by cell cannot be mixed with whole rows
  EXPECT_THROW(rs.AppendRow({{"id", 1}}), std::invalid_argument);
}

TEST(ResultSet, TypeNamesRoundTrip) {
  for (ColumnType t : {ColumnType::kInt, ColumnType::kBigint, ColumnType::kBit, ColumnType::kNvarchar,
                       ColumnType::kNvarcharMax, ColumnType::kVarbinaryMax, ColumnType::kDatetime})
    EXPECT_EQ(ColumnTypeFromName(ColumnTypeName(t)), t) << ColumnTypeName(t);
  EXPECT_FALSE(ColumnTypeFromName("varchar").has_value());
}

}  // namespace
}  // namespace vantorel::catalog
