// The literals of reference data: each kind's canonical text becomes the T-SQL literal that
// stores the same value, floats read back to the same bits, and a text that does not have
// its kind's form is refused instead of being written into a script.
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "base/error.h"
#include "serveradmin/tsql/data_literals.h"

namespace vantorel::tsql {
namespace {

using catalog::DataKind;
using catalog::DataValue;

DataValue Value(std::string_view text, std::string_view base_type = {}) {
  DataValue v;
  v.null = false;
  v.text = text;
  v.base_type = base_type;
  return v;
}

TEST(DataLiterals, EachKindAsTheServerReadsItBack) {
  struct Case {
    DataKind kind;
    const char* text;
    const char* base_type;
    const char* literal;
  };
  const Case cases[] = {
      {DataKind::kInteger, "-9223372036854775808", "", "-9223372036854775808"},
      {DataKind::kBit, "1", "", "1"},
      {DataKind::kDecimal, "12.3400", "", "12.3400"},
      {DataKind::kDecimal, "-0.0001", "", "-0.0001"},
      {DataKind::kMoney, "922337203685477.5807", "", "922337203685477.5807"},
      {DataKind::kFloat, "3FB999999999999A", "", "1E-01"},
      {DataKind::kFloat, "3FF0000000000000", "", "1E+00"},
      {DataKind::kFloat, "FFEFFFFFFFFFFFFF", "", "-1.7976931348623157E+308"},
      {DataKind::kFloat, "0000000000000001", "", "5E-324"},
      {DataKind::kReal, "3DCCCCCD", "", "1E-01"},
      {DataKind::kReal, "7F7FFFFF", "", "3.4028235E+38"},
      {DataKind::kDate, "2024-02-29", "", "'2024-02-29'"},
      {DataKind::kTime, "23:59:59.9999999", "", "'23:59:59.9999999'"},
      {DataKind::kTime, "08:00:00", "", "'08:00:00'"},
      {DataKind::kDatetime2, "0001-01-01 00:00:00.0000000", "", "'0001-01-01T00:00:00.0000000'"},
      {DataKind::kDatetimeOffset, "2024-02-29 13:45:00.1234567 +05:30", "", "'2024-02-29T13:45:00.1234567+05:30'"},
      {DataKind::kDatetimeOffset, "2024-02-29 13:45:00 -14:00", "", "'2024-02-29T13:45:00-14:00'"},
      {DataKind::kDatetime, "2024-02-29T13:45:00.997", "", "'2024-02-29T13:45:00.997'"},
      {DataKind::kDatetime, "2024-02-29T13:45:00", "", "'2024-02-29T13:45:00'"},
      {DataKind::kText, "O'Brien", "", "N'O''Brien'"},
      {DataKind::kText, "", "", "N''"},
      // A backslash before a line break would be taken for a line continuation.
      {DataKind::kText, "C:\\Backup\\\r\nnext", "", "N'C:\\Backup\\' + N'\r\nnext'"},
      // A line sqlcmd would take for a command, and a scripting variable, are cut.
      {DataKind::kText, "a\r\nGO\r\nb", "", "N'a\r\n' + N'GO\r\nb'"},
      {DataKind::kText, "$(x)", "", "N'$' + N'(x)'"},
      {DataKind::kXml, "<a b=\"1\">&amp;</a>", "", "N'<a b=\"1\">&amp;</a>'"},
      {DataKind::kBinary, "00ff10AB", "", "0x00FF10AB"},
      {DataKind::kBinary, "", "", "0x"},
      {DataKind::kGuid, "6F9619FF-8B86-D011-B42D-00C04FC964FF", "", "'6F9619FF-8B86-D011-B42D-00C04FC964FF'"},
      {DataKind::kHierarchyid, "/1/3/", "", "CAST(N'/1/3/' AS hierarchyid)"},
      {DataKind::kGeography, "E6100000010C000000000000F03F0000000000000040", "",
       "CAST(0xE6100000010C000000000000F03F0000000000000040 AS geography)"},
      {DataKind::kGeometry, "00000000010C00000000000000000000000000000000", "",
       "CAST(0x00000000010C00000000000000000000000000000000 AS geometry)"},
      {DataKind::kVariant, "12.30", "decimal(10,2)", "CAST(12.30 AS decimal(10,2))"},
      {DataKind::kVariant, "it's", "nvarchar(20)", "CAST(N'it''s' AS nvarchar(20))"},
      {DataKind::kVariant, "400921FB54442D18", "float", "CAST(3.141592653589793E+00 AS float)"},
      {DataKind::kVariant, "2024-01-02 03:04:05.678", "datetime2(3)",
       "CAST('2024-01-02T03:04:05.678' AS datetime2(3))"},
      {DataKind::kVariant, "DEADBEEF", "varbinary(8)", "CAST(0xDEADBEEF AS varbinary(8))"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DataLiteral(c.kind, Value(c.text, c.base_type)), c.literal) << c.text;
  }
  EXPECT_EQ(DataLiteral(DataKind::kText, DataValue{}), "NULL");
  EXPECT_EQ(DataLiteral(DataKind::kVariant, DataValue{}), "NULL");
}

// The server reads a float literal as the nearest double, and a real's as a double rounded
// to real: what is written must come back as the bits that were read.
TEST(DataLiterals, FloatsAndRealsComeBackBitForBit) {
  const uint64_t doubles[] = {0x3FB999999999999Aull, 0x3FD5555555555555ull, 0x0000000000000001ull,
                              0x000FFFFFFFFFFFFFull, 0x7FEFFFFFFFFFFFFFull, 0x8000000000000000ull,
                              0x400921FB54442D18ull, 0xC0FE240C9FBE76C9ull, 0x3FF0000000000001ull};
  for (uint64_t bits : doubles) {
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llX", static_cast<unsigned long long>(bits));
    const std::string literal = DataLiteral(DataKind::kFloat, Value(hex));
    EXPECT_EQ(std::bit_cast<uint64_t>(std::strtod(literal.c_str(), nullptr)), bits) << hex << " " << literal;
    EXPECT_NE(literal.find('E'), std::string::npos) << "a float literal, not a decimal one: " << literal;
  }
  const uint32_t reals[] = {0x3DCCCCCDu, 0x7F7FFFFFu, 0x00800000u, 0x00000001u, 0x4B800000u,
                            0x4B800001u, 0xBF7FFFFFu, 0x3EAAAAABu, 0x33800001u};
  for (uint32_t bits : reals) {
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08X", bits);
    const std::string literal = DataLiteral(DataKind::kReal, Value(hex));
    const float back = static_cast<float>(std::strtod(literal.c_str(), nullptr));
    EXPECT_EQ(std::bit_cast<uint32_t>(back), bits) << hex << " " << literal;
  }
}

TEST(DataLiterals, TextsThatAreNotOfTheirKindAreRefused) {
  struct Case {
    DataKind kind;
    const char* text;
    const char* base_type;
  };
  const Case cases[] = {
      {DataKind::kInteger, "1); DROP TABLE t; --", ""},
      {DataKind::kInteger, "", ""},
      {DataKind::kInteger, "1.5", ""},
      {DataKind::kBit, "2", ""},
      {DataKind::kDecimal, "1e5", ""},
      {DataKind::kDecimal, "-", ""},
      {DataKind::kMoney, "12,50", ""},
      {DataKind::kFloat, "0.1", ""},
      {DataKind::kFloat, "7FF8000000000000", ""},  // NaN
      {DataKind::kFloat, "7FF0000000000000", ""},  // infinity
      {DataKind::kReal, "3DCCCCCD00", ""},
      {DataKind::kDate, "2024-02-29'; --", ""},
      {DataKind::kDate, "29.02.2024", ""},
      {DataKind::kTime, "1:00:00", ""},
      {DataKind::kTime, "10:00:00.12345678", ""},
      {DataKind::kDatetime2, "2024-02-29T13:45:00", ""},
      {DataKind::kDatetimeOffset, "2024-02-29 13:45:00", ""},
      {DataKind::kDatetime, "2024-02-29 13:45:00", ""},
      {DataKind::kBinary, "ABC", ""},
      {DataKind::kBinary, "0xAB", ""},
      {DataKind::kGuid, "6F9619FF-8B86-D011-B42D-00C04FC964F'", ""},
      {DataKind::kGeography, "E6 10", ""},
      {DataKind::kVariant, "1", "int); DROP TABLE t; --"},
      {DataKind::kVariant, "1", "decimal(10,2"},
      {DataKind::kVariant, "1", "xml"},
      {DataKind::kVariant, "1", ""},
      {DataKind::kVariant, "x", "int"},
  };
  for (const Case& c : cases) {
    EXPECT_THROW(DataLiteral(c.kind, Value(c.text, c.base_type)), VError) << c.text << " " << c.base_type;
  }
}

}  // namespace
}  // namespace vantorel::tsql
