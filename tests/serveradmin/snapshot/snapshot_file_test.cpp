// The snapshot file: what is written reads back the same; what is not a snapshot fails
// with a clear number and never crashes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "base/error.h"
#include "base/sha256.h"
#include "serveradmin/objects/layer_errors.h"
#include "serveradmin/snapshot/snapshot_file.h"

namespace vantorel::serveradmin {
namespace {

using catalog::ColumnType;
using catalog::ResultSet;

// Cells are appended from left to right without naming a row or column, so a row is complete after
// seven calls. The three rows are one of difficult values, one all NULL, and one of zeros and
// empty strings. Adding a column means adding a cell to each row, or later values land in the
// wrong column.
ResultSet Mixed() {
  ResultSet s({{"id", ColumnType::kInt},
               {"big", ColumnType::kBigint},
               {"flag", ColumnType::kBit},
               {"name", ColumnType::kNvarchar},
               {"body", ColumnType::kNvarcharMax},
               {"bytes", ColumnType::kVarbinaryMax},
               {"at", ColumnType::kDatetime}});
  std::string all_bytes;
  // The counter is an int because an 8-bit one could not reach 256 and end the loop. The string
  // receives the values 0 to 255 once each, so it holds a NUL byte and sequences that are not
  // UTF-8, which only a binary column can carry.
  for (int b = 0; b < 256; ++b) all_bytes += static_cast<char>(b);
  // The smallest 32-bit integer, written as a subtraction because the literal 2147483648 does not
  // fit an int before the minus is applied.
  s.AppendInt(-2147483647 - 1);
  // 2^40 is 1099511627776, well past 32 bits. The shift starts from an int64_t, since shifting a
  // plain int by 40 is undefined.
  s.AppendInt(int64_t{1} << 40);
  s.AppendInt(1);
  // Quotes, brackets and an apostrophe, followed by a two-byte and a three-byte UTF-8 character,
  // so both escaping and plain non-ASCII text pass through one cell.
  s.AppendText("O'Brien \"quoted\" ]bracket[ \xC3\xA9\xE2\x82\xAC");
  s.AppendText("line one\r\nline two\tGO\n\\ back");
  s.AppendBytes(all_bytes);
  s.AppendText("2024-03-01T10:00:00.000");
  // One NULL for each column type. The next row holds zeros and empty strings, so a reader or
  // writer that confused NULL with empty would be caught by comparing the two rows.
  for (int c = 0; c < 7; ++c) s.AppendNull();
  s.AppendInt(0);
  s.AppendInt(0);
  s.AppendInt(0);
  s.AppendText("");
  s.AppendText("");
  s.AppendBytes("");
  s.AppendText("");
  return s;
}

// Counts are asserted before anything is indexed, so a shorter set ends the comparison instead of
// reading out of range. A failed ASSERT leaves only this function; the calling test carries on and
// is still marked as failed.
void ExpectSameSet(const ResultSet& a, const ResultSet& b) {
  ASSERT_EQ(a.ColumnCount(), b.ColumnCount());
  ASSERT_EQ(a.RowCount(), b.RowCount());
  for (size_t c = 0; c < a.ColumnCount(); ++c) {
    EXPECT_EQ(a.columns()[c].name, b.columns()[c].name);
    EXPECT_EQ(a.columns()[c].type, b.columns()[c].type);
  }
  for (size_t r = 0; r < a.RowCount(); ++r) {
    for (size_t c = 0; c < a.ColumnCount(); ++c) {
      // Whether the cell is NULL is compared first, so an empty string read back as NULL fails
      // here and not in the value comparison.
      ASSERT_EQ(a.IsNull(r, c), b.IsNull(r, c)) << r << "," << c;
      // Both cells are NULL at this point, because the assertion above has already shown them
      // equal, and there is no value left to compare.
      if (a.IsNull(r, c)) continue;
      if (catalog::IsIntegerType(a.columns()[c].type)) {
        EXPECT_EQ(a.Int(r, c), b.Int(r, c));
      } else {
        // Binary and date-time cells come through here as well: Text returns their contents, so
        // the 256 different bytes from Mixed are compared byte for byte.
        EXPECT_EQ(a.Text(r, c), b.Text(r, c));
      }
    }
  }
}

// ExpectSame relies on this shape: logins present, at least one query, a first group with two
// servers, and exactly one fault. Changing those counts or the literal values here means changing
// that function too.
Snapshot Sample() {
  Snapshot s;
  s.server_name = "SALES";
  s.connection.sysadmin = false;
  s.connection.trusted_login = "CORP\\admin";
  // The second login leaves its sysadmin value unset, which is distinct from false and has to
  // survive the round trip as unset.
  s.connection.logins = std::vector<SnapshotLogin>{{"sa", Sha256Hex("secret"), true}, {"app", Sha256Hex("x"), {}}};
  s.server["mixed"] = Mixed();
  // A set with a column but no rows, so the column list has to be kept even when no row shows it.
  s.server["empty"] = ResultSet({{"x", ColumnType::kInt}});
  s.msdb["mixed"] = Mixed();
  s.databases["pubs"]["mixed"] = Mixed();
  // A database without any result sets must still be listed after reading, under a name with a
  // space and a bracket.
  s.databases["with space ]"] = {};
  s.queries.push_back({"SELECT 1", Mixed()});
  s.server_groups.push_back({"Group \"A\"", {{"SRV1", "sa", false}, {"SRV2", "", true}}});
  // The unsigned value is above the 32-bit signed maximum, so the cast turns it into -2147203048.
  // The fields that follow are after = 1 and times = 2.
  s.faults.push_back({"Connect", static_cast<int32_t>(0x80044818u), 1, 2});
  return s;
}

// This is not a general comparison. Besides comparing a with b it checks b against literals from
// Sample, and it looks only at the first query and the first server group, so a has to be built by
// Sample.
void ExpectSame(const Snapshot& a, const Snapshot& b) {
  EXPECT_EQ(a.server_name, b.server_name);
  EXPECT_EQ(a.connection.sysadmin, b.connection.sysadmin);
  EXPECT_EQ(a.connection.trusted_login, b.connection.trusted_login);
  ASSERT_EQ(a.connection.logins.has_value(), b.connection.logins.has_value());
  // The optional is dereferenced from here on. The assertion above shows only that both sides
  // agree, so the caller has to supply logins in a.
  ASSERT_EQ(a.connection.logins->size(), b.connection.logins->size());
  for (size_t i = 0; i < a.connection.logins->size(); ++i) {
    EXPECT_EQ((*a.connection.logins)[i].login, (*b.connection.logins)[i].login);
    EXPECT_EQ((*a.connection.logins)[i].password_sha256, (*b.connection.logins)[i].password_sha256);
    EXPECT_EQ((*a.connection.logins)[i].sysadmin, (*b.connection.logins)[i].sysadmin);
  }
  // Equal sizes together with every tag of x being found in y prove that the tags are the same,
  // without a second loop over y. The lambda returns void, which a fatal gtest assertion inside it
  // requires.
  auto same_scope = [](const catalog::TaggedResults& x, const catalog::TaggedResults& y) {
    ASSERT_EQ(x.size(), y.size());
    for (const auto& [tag, set] : x) {
      ASSERT_TRUE(y.count(tag)) << tag;
      ExpectSameSet(set, y.at(tag));
    }
  };
  same_scope(a.server, b.server);
  same_scope(a.msdb, b.msdb);
  ASSERT_EQ(a.databases.size(), b.databases.size());
  for (const auto& [name, scope] : a.databases) {
    // The name is checked first because at() would throw on a missing one and hide which database
    // was lost.
    ASSERT_TRUE(b.databases.count(name)) << name;
    same_scope(scope, b.databases.at(name));
  }
  ASSERT_EQ(a.queries.size(), b.queries.size());
  EXPECT_EQ(a.queries[0].sql, b.queries[0].sql);
  ExpectSameSet(a.queries[0].result, b.queries[0].result);
  ASSERT_EQ(a.server_groups.size(), b.server_groups.size());
  EXPECT_EQ(a.server_groups[0].Name, b.server_groups[0].Name);
  ASSERT_EQ(a.server_groups[0].RegisteredServers.size(), 2u);
  // From here the values of b are compared with the literals of Sample, so an error that changed
  // both snapshots alike would still show.
  EXPECT_EQ(b.server_groups[0].RegisteredServers[0].Login, "sa");
  EXPECT_TRUE(b.server_groups[0].RegisteredServers[1].UseTrustedConnection);
  ASSERT_EQ(b.faults.size(), 1u);
  EXPECT_EQ(b.faults[0].operation, "Connect");
  EXPECT_EQ(b.faults[0].number, a.faults[0].number);
  EXPECT_EQ(b.faults[0].after, 1);
  EXPECT_EQ(b.faults[0].times, 2);
}

TEST(SnapshotFile, RoundTripThroughTextAndFile) {
  const Snapshot s = Sample();
  const std::string text = SnapshotText(s);
  // The in-memory path is checked before the disk is involved, so a failure here points to the
  // text format and not to file handling.
  ExpectSame(s, ParseSnapshot(text));

  const auto path = std::filesystem::temp_directory_path() / "vantorel_snapshot_roundtrip.json";
  WriteSnapshotFile(path, s);
  ExpectSame(s, ReadSnapshotFile(path));
  // Writing what was read gives the same text: the format is stable for diffs.
  EXPECT_EQ(SnapshotText(ReadSnapshotFile(path)), text);
  // The file is removed only after both reads above, since the second of them reads it again to
  // compare the text.
  std::filesystem::remove(path);
}

TEST(SnapshotFile, OneRowPerLine) {
  Snapshot s;
  ResultSet set({{"a", ColumnType::kInt}, {"b", ColumnType::kNvarchar}});
  for (int i = 0; i < 3; ++i) {
    set.AppendInt(i);
    // The value holds a real line break. If it were written unescaped, the row would spread over
    // two lines and the search below would fail.
    set.AppendText("x\ny");
  }
  s.server["t"] = set;
  const std::string text = SnapshotText(s);
  // The needle mixes two kinds of break: \n is a real line end between rows, while \\n is the
  // backslash and letter expected inside the string. It stops after row 1 because row 2 is the
  // last and has no comma after it.
  EXPECT_NE(text.find("\n        [0, \"x\\ny\"],\n        [1, \"x\\ny\"],\n"), std::string::npos) << text;
}

TEST(SnapshotFile, MissingFileIsFileNotFound) {
  // FAIL marks the test as failed and returns, so a read that wrongly succeeds does not reach the
  // handler. Exceptions of other types are not caught here and also fail the test.
  try {
    ReadSnapshotFile(std::filesystem::temp_directory_path() / "vantorel_no_such_snapshot.json");
    FAIL();
  } catch (const VError& e) {
    EXPECT_EQ(e.Number(), err::kFileNotFound);
  }
}

// The bytes a snapshot file holds, pinned: compact objects with their keys in name order
// for the connection and the registered servers, one result row per line.
TEST(SnapshotFile, WrittenTextIsExactlyThis) {
  // Fields not set below appear in the expected text with their defaults, such as sysadmin true
  // and trusted_login "Administrator". Changing a default of Snapshot therefore breaks this test,
  // just as a change of layout does.
  Snapshot s;
  s.server_name = "SALES\\TEST";
  s.connection.refuse_trusted = true;
  // The digests have 64 characters, the length of a SHA-256 in hex. The second login has no
  // sysadmin value, and the expected text leaves that member out instead of writing null or false.
  s.connection.logins =
      std::vector<SnapshotLogin>{{"sa \"x\"", std::string(64, 'a'), true}, {"b", std::string(64, 'b'), {}}};
  // The initializer gives name, login, trusted, but the text shows login, name, trusted, since
  // those keys are sorted. Group E shows that a group without servers is written with an empty
  // array.
  s.server_groups = {{"G", {{"S1", "l", true}, {"S2", "", false}}}, {"E", {}}};
  ResultSet t({{"id", ColumnType::kInt}, {"name", ColumnType::kNvarchar}, {"bytes", ColumnType::kVarbinaryMax}});
  t.AppendInt(1);
  t.AppendText("a\tb");
  // Binary cells are written as base64. The two bytes 0x66 0x6F give the 6-bit groups 25, 38 and
  // 60, which are Z, m and 8, and one padding sign completes "Zm8=".
  t.AppendBytes("fo");
  for (int c = 0; c < 3; ++c) t.AppendNull();
  s.server["t"] = t;
  s.databases["pubs"] = {};
  // The error number 5 is expected as the text "0x5": hexadecimal in quotes, without leading
  // zeros.
  s.faults = {{"Connect", 5, 1, 2}};
  s.queries = {{"SELECT 1", ResultSet({{"n", ColumnType::kInt}})}};
  // The raw string needs its own delimiter because the text contains varbinary(max) followed by a
  // quote, which would end a plain raw literal. The comparison covers the whole text, including
  // the line break after the last brace.
  EXPECT_EQ(SnapshotText(s), R"snap({
  "format": "vantorel-snapshot",
  "version": 1,
  "server_name": "SALES\\TEST",
  "connection": {"logins":[{"login":"sa \"x\"","password_sha256":"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa","sysadmin":true},{"login":"b","password_sha256":"bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb"}],"refuse_trusted":true,"sysadmin":true,"trusted_login":"Administrator"},
  "server": {
    "t": {
      "columns": [["id", "int"], ["name", "nvarchar"], ["bytes", "varbinary(max)"]],
      "rows": [
        [1, "a\tb", "Zm8="],
        [null, null, null]
      ]
    }
  },
  "msdb": {},
  "databases": {
    "pubs": {}
  },
  "queries": [
    {"sql": "SELECT 1",
     "result": {
       "columns": [["n", "int"]],
       "rows": []
     }}
  ],
  "server_groups": [
    {"name": "G", "servers": [{"login":"l","name":"S1","trusted":true},{"login":"","name":"S2","trusted":false}]},
    {"name": "E", "servers": []}
  ],
  "faults": [
    {"operation": "Connect", "error": "0x5", "after": 1, "times": 2}
  ]
}
)snap");
}

// How text is escaped: the short escapes where JSON has them, \u00xx for the other control
// characters, everything else (DEL, "/", non-ASCII) as it is.
TEST(SnapshotFile, WrittenStringEscapes) {
  // The NUL case is built with a length, since a string made from the literal "\0" would stop at
  // once and be empty. The written column holds the characters expected in the file, so "\\n"
  // there means a backslash and an n.
  const struct {
    std::string text;
    std::string written;
  } cases[] = {
      {std::string(1, '\0'), "\\u0000"},
      {"\x01", "\\u0001"},
      {"\b", "\\b"},
      {"\t", "\\t"},
      {"\n", "\\n"},
      {"\x0b", "\\u000b"},
      {"\f", "\\f"},
      {"\r", "\\r"},
      {"\x1f", "\\u001f"},
      {"\x7f", "\x7f"},
      {"\"", "\\\""},
      {"\\", "\\\\"},
      {"/", "/"},
      {"\xC3\xA9", "\xC3\xA9"},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
  };
  for (const auto& c : cases) {
    Snapshot s;
    // The angle brackets mark both ends of the text, so the search below matches only if nothing
    // stands before or after the expected escape.
    s.server_name = "<" + c.text + ">";
    // The same text also goes into a group name and a registered server name, because those are
    // written in a different, partly compact form and have to escape in the same way.
    s.server_groups = {{"<" + c.text + ">", {{"<" + c.text + ">", "", false}}}};
    const std::string text = SnapshotText(s);
    EXPECT_NE(text.find("\"server_name\": \"<" + c.written + ">\",\n"), std::string::npos) << c.written;
    EXPECT_NE(text.find("{\"name\": \"<" + c.written + ">\", \"servers\": [{\"login\":\"\",\"name\":\"<" + c.written +
                        ">\",\"trusted\":false}]}"),
              std::string::npos)
        << c.written;
    // Reading has to undo the escape exactly, including for NUL, which is compared because
    // std::string equality takes the length into account.
    EXPECT_EQ(ParseSnapshot(text).server_name, s.server_name) << c.written;
  }
}

// Text that is not UTF-8 is never written, wherever it is.
TEST(SnapshotFile, TextThatIsNotUtf8IsNotWritten) {
  // 0xC3 announces a two-byte character, whose second byte must lie between 0x80 and 0xBF. 0x28 is
  // a plain parenthesis, so the sequence is broken in the middle of the string.
  const std::string bad = "a\xC3\x28";
  // Each entry puts the broken text into one place of an otherwise valid snapshot. The lambdas
  // refer to bad by reference, so it has to be declared before them and outlive the loop.
  const std::vector<std::function<void(Snapshot&)>> places = {
      [&](Snapshot& s) { s.server_name = bad; },
      [&](Snapshot& s) { s.connection.trusted_login = bad; },
      [&](Snapshot& s) {
        // The digest has its full length, which leaves the login name as the only thing that can
        // cause the error.
        s.connection.logins = std::vector<SnapshotLogin>{{bad, std::string(64, 'a'), {}}};
      },
      [&](Snapshot& s) {
        s.server_groups = {{bad, {}}};
      },
      [&](Snapshot& s) {
        s.server_groups = {{"G", {{"S", bad, false}}}};
      },
      [&](Snapshot& s) { s.databases[bad] = {}; },
      [&](Snapshot& s) {
        s.faults = {{bad, 5, 0, 0}};
      },
      [&](Snapshot& s) {
        ResultSet t({{"name", ColumnType::kNvarchar}});
        t.AppendText(bad);
        s.msdb["t"] = t;
      },
      [&](Snapshot& s) {
        s.queries = {{bad, ResultSet({{"n", ColumnType::kInt}})}};
      },
  };
  for (size_t i = 0; i < places.size(); ++i) {
    // A fresh snapshot for each place, so that a broken text left by an earlier entry cannot cause
    // the failure of a later one.
    Snapshot s;
    places[i](s);
    try {
      SnapshotText(s);
      ADD_FAILURE() << "place " << i << ": written";
    } catch (const VError& e) {
      // Writing reports an invalid call, not damage: the snapshot handed in is at fault and no
      // file has been read.
      EXPECT_EQ(e.Number(), err::kInvalidCall) << i;
    }
  }
}

TEST(SnapshotFile, BrokenTextsFailClearly) {
  // The object is left open after a comma, so a case adds its members and the closing brace. Cases
  // that concern the format, the version or the text as a whole bring their own beginning instead.
  const std::string head = R"({"format": "vantorel-snapshot", "version": 1, )";
  // The expected number separates two situations. Version 2 or 0 is a whole number that is not
  // supported and gives kSnapshotVersion, while "1" and 1.5 are not version numbers at all and
  // count as damage. Cases with raw bytes use ordinary literals, since a raw string would keep
  // \xC3 as four characters. Some values would pass a careless reader: 4294967296 is 2^32 and
  // would become 0 if cut to 32 bits, and the bytes C0 AF would decode to a slash.
  struct Case {
    const char* what;
    std::string text;
    int32_t number;
  } cases[] = {
      {"empty", "", kSnapshotDamaged},
      {"not json", "hello", kSnapshotDamaged},
      {"array", "[]", kSnapshotDamaged},
      {"no format", R"({"version": 1})", kSnapshotDamaged},
      {"other format", R"({"format": "other", "version": 1})", kSnapshotDamaged},
      {"newer version", R"({"format": "vantorel-snapshot", "version": 2})", kSnapshotVersion},
      {"version text", R"({"format": "vantorel-snapshot", "version": "1"})", kSnapshotDamaged},
      {"scope not object", head + R"("server": [])}", kSnapshotDamaged},
      {"no columns", head + R"("server": {"t": {"rows": []}}})",
       kSnapshotDamaged},
      {"unknown type", head + R"("server": {"t": {"columns": [["a", "float"]]}}})", kSnapshotDamaged},
      {"short row", head + R"("server": {"t": {"columns": [["a", "int"], ["b", "int"]], "rows": [[1]]}}})",
       kSnapshotDamaged},
      {"text in int", head + R"("server": {"t": {"columns": [["a", "int"]], "rows": [["1"]]}}})", kSnapshotDamaged},
      {"int too big", head + R"("server": {"t": {"columns": [["a", "int"]], "rows": [[4294967296]]}}})",
       kSnapshotDamaged},
      {"bit 2", head + R"("server": {"t": {"columns": [["a", "bit"]], "rows": [[2]]}}})", kSnapshotDamaged},
      {"bad base64", head + R"x("msdb": {"t": {"columns": [["a", "varbinary(max)"]], "rows": [["@@@="]]}}})x",
       kSnapshotDamaged},
      {"number in text", head + R"("server": {"t": {"columns": [["a", "nvarchar"]], "rows": [[1]]}}})",
       kSnapshotDamaged},
      {"fault without error", head + R"("faults": [{"operation": "Connect"}]})", kSnapshotDamaged},
      {"fault bad error", head + R"("faults": [{"operation": "Connect", "error": "0xZZ"}]})", kSnapshotDamaged},
      {"negative times", head + R"("faults": [{"operation": "Connect", "error": 1, "times": -1}]})", kSnapshotDamaged},
      {"short digest", head + R"("connection": {"logins": [{"login": "sa", "password_sha256": "ab"}]}})",
       kSnapshotDamaged},
      {"group without name", head + R"("server_groups": [{"servers": [{"login": "x"}]}]})", kSnapshotDamaged},
      {"query without result", head + R"("queries": [{"sql": "SELECT 1"}]})", kSnapshotDamaged},
      {"not utf-8", head + "\"server_name\": \"\xC3\x28\"}", kSnapshotDamaged},
      {"overlong utf-8", head + "\"server_name\": \"\xC0\xAF\"}", kSnapshotDamaged},
      {"utf-8 surrogate", head + "\"server_name\": \"\xED\xA0\x80\"}", kSnapshotDamaged},
      {"lone surrogate escape", head + R"("server_name": "\ud800x"})", kSnapshotDamaged},
      {"control character", head + "\"server_name\": \"a\tb\"}", kSnapshotDamaged},
      {"bad escape", head + R"("server_name": "\q"})", kSnapshotDamaged},
      {"leading zero", head + R"("server": {"t": {"columns": [["a", "int"]], "rows": [[01]]}}})", kSnapshotDamaged},
      {"fraction in int", head + R"("server": {"t": {"columns": [["a", "int"]], "rows": [[1.5]]}}})", kSnapshotDamaged},
      {"long row", head + R"("server": {"t": {"columns": [["a", "int"]], "rows": [[1, 2]]}}})", kSnapshotDamaged},
      {"trailing text", R"({"format": "vantorel-snapshot", "version": 1} x)", kSnapshotDamaged},
      {"missing comma", head + R"("server": {} "msdb": {}})", kSnapshotDamaged},
      {"trailing comma", head + R"("server": {},})", kSnapshotDamaged},
      {"deep nesting", head + "\"x\": " + std::string(5000, '[') + std::string(5000, ']') + "}", kSnapshotDamaged},
      // Members this version does not know are passed over, but still checked.
      {"unknown member, leading zero", head + R"("x": [01]})", kSnapshotDamaged},
      {"unknown member, bare minus", head + R"("x": -})", kSnapshotDamaged},
      {"unknown member, no fraction digits", head + R"("x": 1.})", kSnapshotDamaged},
      {"unknown member, no exponent digits", head + R"("x": 1e+})", kSnapshotDamaged},
      {"unknown member, bad literal", head + R"("x": nul})", kSnapshotDamaged},
      {"unknown member, not utf-8", head + "\"x\": {\"k\": \"\xC3\x28\"}}", kSnapshotDamaged},
      {"unknown member in a result set", head + R"("server": {"t": {"columns": [], "x": [1,]}}})", kSnapshotDamaged},
      {"table rows without columns", head + R"("table_rows": [{"table": "t", "rows": []}]})", kSnapshotDamaged},
      {"table rows without table", head + R"("table_rows": [{"columns": ["a"]}]})", kSnapshotDamaged},
      {"table row too short", head + R"("table_rows": [{"table": "t", "columns": ["a", "b"], "rows": [["1"]]}]})",
       kSnapshotDamaged},
      {"number in table rows", head + R"("table_rows": [{"table": "t", "columns": ["a"], "rows": [[1]]}]})",
       kSnapshotDamaged},
      {"variant in a plain column",
       head + R"("table_rows": [{"table": "t", "columns": ["a"], "rows": [[["int", "1"]]]}]})", kSnapshotDamaged},
      {"plain text in a variant column",
       head + R"("table_rows": [{"table": "t", "columns": [["a", "sql_variant"]], "rows": [["1"]]}]})",
       kSnapshotDamaged},
      {"variant without its value",
       head + R"("table_rows": [{"table": "t", "columns": [["a", "sql_variant"]], "rows": [[["int"]]]}]})",
       kSnapshotDamaged},
      {"column of another kind", head + R"("table_rows": [{"table": "t", "columns": [["a", "xml"]], "rows": []}]})",
       kSnapshotDamaged},
      // Rows before columns are read once the columns are known.
      {"short row before columns",
       head + R"("server": {"t": {"rows": [[1]], "columns": [["a", "int"], ["b", "int"]]}}})", kSnapshotDamaged},
      {"text in int before columns", head + R"("server": {"t": {"rows": [["1"]], "columns": [["a", "int"]]}}})",
       kSnapshotDamaged},
      {"column of three", head + R"("server": {"t": {"columns": [["a", "int", "x"]]}}})", kSnapshotDamaged},
      {"column of one", head + R"("server": {"t": {"columns": [["a"]]}}})", kSnapshotDamaged},
      {"column not a pair", head + R"("server": {"t": {"columns": ["a"]}}})", kSnapshotDamaged},
      {"login not an object", head + R"("connection": {"logins": ["sa"]}})", kSnapshotDamaged},
      {"error number too big", head + R"("faults": [{"operation": "Connect", "error": 4294967296}]})",
       kSnapshotDamaged},
      {"error number with fraction", head + R"("faults": [{"operation": "Connect", "error": 5.5}]})", kSnapshotDamaged},
      {"version with fraction", R"({"format": "vantorel-snapshot", "version": 1.5})", kSnapshotDamaged},
      {"version 0", R"({"format": "vantorel-snapshot", "version": 0})", kSnapshotVersion},
  };
  for (const auto& c : cases) {
    try {
      ParseSnapshot(c.text);
      // ADD_FAILURE does not leave the test, so one run lists each wrongly accepted text by its
      // description.
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const VError& e) {
      // The message is printed on a mismatch only; the number is what callers can rely on.
      EXPECT_EQ(e.Number(), c.number) << c.what << ": " << e.what();
    }
  }
}

// The rows of a result set read the same whatever form their text takes: the plain tokens a
// written file holds, and what only a hand-edited file holds (escapes, white space between
// every token, numbers beyond 32 bits, true and false for bits).
TEST(SnapshotFile, RowsReadTheSameInEveryForm) {
  // The second literal takes the delimiter j because varbinary(max) followed by a quote would end
  // it early. The text stops right after the rows key, so a case supplies only the array.
  const std::string head = R"({"format": "vantorel-snapshot", "version": 1, "server": {"t": {"columns": )"
                           R"([["i", "int"], ["b", "bigint"], ["f", "bit"], ["s", "nvarchar"], )"
                           R"j(["x", "varbinary(max)"], ["d", "datetime"]], "rows": )j";
  // Three braces close the result set, the server section and the whole snapshot, in that order.
  const std::string tail = "}}}";
  // The fields follow the column order of the head, and an empty optional stands for NULL. A Row
  // built from empty braces is therefore a row of six NULLs, while an empty list of rows means no
  // row at all.
  struct Row {
    std::optional<int64_t> i, b, f;
    std::optional<std::string> s, x, d;
  };
  struct Case {
    const char* what;
    std::string rows;
    std::vector<Row> expected;
  } cases[] = {
      {"no rows", "[]", {}},
      {"no rows, spaced", " [ \r\n ] ", {}},
      {"plain",
       R"([[1,2,1,"a","AQI=","2024-01-01T00:00:00.000"],[-5,-6,0,"","",""]])",
       {{1, 2, 1, "a", std::string("\x01\x02"), "2024-01-01T00:00:00.000"}, {-5, -6, 0, "", "", ""}}},
      {"nulls", "[[null,null,null,null,null,null]]", {{}}},
      {"spaced",
       "[ [ 1 ,\n 2 ,\t true , \"a\" , \"\" , \"\" ] ,\r\n[0,0,false,\"b\",\"\",\"\"]]",
       {{1, 2, 1, "a", "", ""}, {0, 0, 0, "b", "", ""}}},
      {"edges of int and beyond 32 bits",
       R"([[2147483647,9223372036854775807,1,"",null,null],[-2147483648,-9223372036854775808,0,"",null,null]])",
       {{2147483647, INT64_MAX, 1, "", {}, {}}, {-2147483647 - 1, INT64_MIN, 0, "", {}, {}}}},
      {"minus zero", R"([[-0,-0,0,"",null,null]])", {{0, 0, 0, "", {}, {}}}},
      {"escapes and UTF-8",
       R"([[1,1,1,"tab\there \u00e9 \"q\" \\","",""],[2,2,0,"\u00e9t\u00e9 \ud83d\ude00 l\u00e0",null,null]])"
       "\n",
       {{1, 1, 1, "tab\there \xC3\xA9 \"q\" \\", "", ""},
        {2, 2, 0, "\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80 l\xC3\xA0", {}, {}}}},
      {"UTF-8 as it stands",
       "[[1,1,1,\"\xC3\xA9t\xC3\xA9 \xE2\x82\xAC\",\"\",\"\"]]",
       {{1, 1, 1, "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC", "", ""}}},
  };
  for (const auto& c : cases) {
    Snapshot s;
    try {
      s = ParseSnapshot(head + c.rows + tail);
    } catch (const VError& e) {
      ADD_FAILURE() << c.what << ": " << e.what();
      // After a failed parse s is still empty and at("t") below would throw, so the case is
      // skipped and the remaining ones still run.
      continue;
    }
    const ResultSet& t = s.server.at("t");
    // Fatal, because the loop below reads rows by the expected count and would otherwise go past
    // the end.
    ASSERT_EQ(t.RowCount(), c.expected.size()) << c.what;
    for (size_t r = 0; r < c.expected.size(); ++r) {
      const Row& want = c.expected[r];
      // The first three columns are the integer types, so the array index is also the column
      // number.
      const std::optional<int64_t> ints[] = {want.i, want.b, want.f};
      for (size_t col = 0; col < 3; ++col) {
        ASSERT_EQ(t.IsNull(r, col), !ints[col].has_value()) << c.what << " row " << r << " column " << col;
        if (ints[col]) {
          EXPECT_EQ(t.Int(r, col), *ints[col]) << c.what << " row " << r << " column " << col;
        }
      }
      // Columns 3 to 5 hold text, bytes and a date-time, and col - 3 turns the column into an
      // index here. Pointers avoid copying the strings.
      const std::optional<std::string>* texts[] = {&want.s, &want.x, &want.d};
      for (size_t col = 3; col < 6; ++col) {
        const auto& text = *texts[col - 3];
        ASSERT_EQ(t.IsNull(r, col), !text.has_value()) << c.what << " row " << r << " column " << col;
        if (text) {
          // For the binary column this compares the decoded bytes, not the base64 text in the
          // file.
          EXPECT_EQ(t.Text(r, col), *text) << c.what << " row " << r << " column " << col;
        }
      }
    }
  }
}

// A damaged row after good ones is named by its place, whatever form the good ones took.
TEST(SnapshotFile, ADamagedRowIsNamedAfterGoodOnes) {
  const std::string head =
      R"({"format": "vantorel-snapshot", "version": 1, "server": {"t": {"columns": [["a", "int"], ["b", "nvarchar"]], "rows": )";
  // Two kinds of place are expected. A value that does not suit its column is named by zero-based
  // row and column with the column name, so rows[1][0] (a) is the second row, first cell. A short
  // row has no cell to name and gives the row alone. Text that is not valid JSON is located by a
  // byte position. 2147483648 is one more than an int column can hold.
  struct Case {
    const char* what;
    std::string rows;
    std::string place;
  } cases[] = {
      {"short row", R"([[1,"a"],[2,"b"],[3]])", "server.t.rows[2]"},
      {"text in int", R"([[1,"a"],["2","b"]])", "server.t.rows[1][0] (a)"},
      {"number in text", R"([[1,"a"], [2, "\u00e9"], [3, 4]])", "server.t.rows[2][1] (b)"},
      {"int too big", R"([[1,"a"],[2147483648,"b"]])", "server.t.rows[1][0] (a)"},
      {"leading zero", R"([[1,"a"],[01,"b"]])", "at byte"},
      {"bad escape", R"([[1,"a"],[2,"\q"]])", "at byte"},
  };
  for (const auto& c : cases) {
    try {
      ParseSnapshot(head + c.rows + "}}}");
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const VError& e) {
      EXPECT_EQ(e.Number(), kSnapshotDamaged) << c.what;
      // Only the place is searched for, so the rest of the message may be reworded without
      // breaking the test.
      EXPECT_NE(std::string(e.what()).find(c.place), std::string::npos) << c.what << ": " << e.what();
    }
  }
}

TEST(SnapshotFile, EveryTruncationFailsWithDamaged) {
  // The text ends with a closing brace and a line break. The loop bound therefore excludes the cut
  // that would remove only the line break, because what remained would still be a complete
  // snapshot. With 100 characters the longest possible cut keeps 98 and loses the brace.
  const std::string text = SnapshotText(Sample());
  // Cut at many points, inside strings, numbers, base64 and structure alike.
  for (size_t cut = 0; cut + 1 < text.size(); cut += 7) {
    try {
      // The view refers to text without copying it, and the cut starts with length 0, so an empty
      // input is covered too.
      ParseSnapshot(std::string_view(text).substr(0, cut));
      ADD_FAILURE() << "accepted a cut at " << cut;
    } catch (const VError& e) {
      ASSERT_EQ(e.Number(), kSnapshotDamaged) << cut;
    }
  }
}

TEST(SnapshotFile, ReadsWhatAHandEditedFileMayHold) {
  // Escapes of every kind, rows before columns, members this version does not know.
  const std::string text =
      R"({"version": 1, "comment": {"any": [1, -0, 2.5e3, 1E-2, 0.5, true, false, null, "s", {}, []]},
      "server_name": "a\"b\\c\/d\u00e9\ud83d\ude00\n",
      "server": {"t": {"rows": [[1, "x"], [null, null]], "columns": [["a", "int"], ["b", "nvarchar"]],
                       "note": "ignored"}},
      "format": "vantorel-snapshot"})";
  // The format member comes last here and the version first, so the reader cannot depend on the
  // header members leading the object.
  const Snapshot s = ParseSnapshot(text);
  EXPECT_EQ(s.server_name, "a\"b\\c/d\xC3\xA9\xF0\x9F\x98\x80\n");
  const ResultSet& t = s.server.at("t");
  // The rows stood before the columns in the text, so their types were not yet known when they
  // were met. Both rows have to be present and typed all the same.
  ASSERT_EQ(t.RowCount(), 2u);
  EXPECT_EQ(t.Int(0, 0), 1);
  EXPECT_EQ(t.Text(0, 1), "x");
  EXPECT_TRUE(t.IsNull(1, 0));

  // The small sections with their members in any order and members not known between them.
  const Snapshot small = ParseSnapshot(R"({"format": "vantorel-snapshot", "version": 1,
      "connection": {"x": 1, "logins": [{"password_sha256": ")" +
                                       std::string(64, 'a') +
                                       R"(", "note": [], "login": "sa"}], "sysadmin": false},
      "faults": [{"times": 2, "error": "0x80045510", "operation": "Connect", "after": 1, "x": null}],
      "server_groups": [{"servers": [{"trusted": true, "name": "S1"}], "name": "G"}],
      "queries": [{"result": {"columns": [["n", "int"]], "rows": [[7]]}, "sql": "SELECT 7"}]})");
  EXPECT_FALSE(small.connection.sysadmin);
  // Presence and then size are asserted before the first login is read, since both the dereference
  // and the index depend on them.
  ASSERT_TRUE(small.connection.logins);
  ASSERT_EQ(small.connection.logins->size(), 1u);
  EXPECT_EQ((*small.connection.logins)[0].login, "sa");
  ASSERT_EQ(small.faults.size(), 1u);
  // The hexadecimal text exceeds the signed range and is stored as the negative number with the
  // same 32 bits, hence the cast in the expectation.
  EXPECT_EQ(small.faults[0].number, static_cast<int32_t>(0x80045510u));
  EXPECT_EQ(small.faults[0].after, 1);
  EXPECT_EQ(small.faults[0].times, 2);
  ASSERT_EQ(small.server_groups.size(), 1u);
  EXPECT_EQ(small.server_groups[0].Name, "G");
  ASSERT_EQ(small.server_groups[0].RegisteredServers.size(), 1u);
  // The server was given without a login, which the reader accepts.
  EXPECT_TRUE(small.server_groups[0].RegisteredServers[0].UseTrustedConnection);
  ASSERT_EQ(small.queries.size(), 1u);
  EXPECT_EQ(small.queries[0].sql, "SELECT 7");
  EXPECT_EQ(small.queries[0].result.Int(0, 0), 7);
}

TEST(SnapshotFile, CompanionFileOverlaysItsBase) {
  const auto dir = std::filesystem::temp_directory_path() / "vantorel_snapshot_companion";
  std::filesystem::create_directories(dir / "sub");
  WriteSnapshotFile(dir / "base.json", Sample());
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before anything reads it. Binary mode keeps line ends as they are given.
  auto write = [&](const std::filesystem::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
  };
  // The base is named relative to the folder of the file that names it: from sub, "../base.json"
  // leads to base.json in dir. Resolving it against the working directory would not find it.
  write(dir / "sub" / "faulty.json", R"({"format": "vantorel-snapshot", "version": 1, "base": "../base.json",
      "faults": [{"operation": "IsSysadmin", "error": 5}],
      "databases": {"extra": {}}})");
  const Snapshot s = ReadSnapshotFile(dir / "sub" / "faulty.json");
  EXPECT_EQ(s.server_name, "SALES");                     // from the base
  EXPECT_EQ(s.connection.trusted_login, "CORP\\admin");  // from the base
  // Sample also has one fault, for Connect. Appending would give two, so a count of one with the
  // name IsSysadmin shows that the list from the base was dropped.
  ASSERT_EQ(s.faults.size(), 1u);                        // replaced
  EXPECT_EQ(s.faults[0].operation, "IsSysadmin");
  // Two databases come from Sample and "extra" is added to them, which makes three. Unlike the
  // faults, databases of the base stay unless the same name is given again.
  EXPECT_EQ(s.databases.size(), 3u);  // merged by name
  EXPECT_TRUE(s.databases.count("pubs"));
  EXPECT_TRUE(s.databases.at("extra").empty());
  ExpectSameSet(s.server.at("mixed"), Mixed());

  // A chain of two, a cycle, a base that is not there.
  write(dir / "second.json",
        R"({"format": "vantorel-snapshot", "version": 1, "base": "sub/faulty.json", "server_name": "X"})");
  // The path is resolved anew at each step: second.json names sub/faulty.json, which in turn names
  // ../base.json from its own folder. The one fault comes from the middle file, while the server
  // name is overridden by the last.
  const Snapshot chained = ReadSnapshotFile(dir / "second.json");
  EXPECT_EQ(chained.server_name, "X");
  EXPECT_EQ(chained.faults.size(), 1u);
  // Each of these two files names the other as its base. Reading has to notice the repetition and
  // report damage instead of following the chain without end.
  write(dir / "a.json", R"({"format": "vantorel-snapshot", "version": 1, "base": "b.json"})");
  write(dir / "b.json", R"({"format": "vantorel-snapshot", "version": 1, "base": "a.json"})");
  write(dir / "lost.json", R"({"format": "vantorel-snapshot", "version": 1, "base": "nowhere.json"})");
  // A cycle counts as a damaged snapshot, while a missing base gives the same number as a missing
  // file opened directly.
  struct Case {
    const char* file;
    int32_t number;
  } cases[] = {{"a.json", kSnapshotDamaged}, {"lost.json", err::kFileNotFound}};
  for (const auto& c : cases) {
    try {
      ReadSnapshotFile(dir / c.file);
      ADD_FAILURE() << c.file;
    } catch (const VError& e) {
      EXPECT_EQ(e.Number(), c.number) << c.file;
    }
  }
  // Removes the sub folder and all files written above, so a later run starts from an empty place.
  std::filesystem::remove_all(dir);
}

TEST(SnapshotFile, ErrorNumbersAsHexTextOrNumber) {
  const std::string text = R"({"format": "vantorel-snapshot", "version": 1, "faults": [
      {"operation": "a", "error": "0x80045510"}, {"operation": "b", "error": 2147767568},
      {"operation": "c", "error": -2147199728}, {"operation": "d", "error": 53}]})";
  const Snapshot s = ParseSnapshot(text);
  ASSERT_EQ(s.faults.size(), 4u);
  // The first three faults spell one 32-bit value in three ways: 0x80045510 is 2147767568
  // unsigned, and subtracting 2^32 gives -2147199728. All of them have to arrive as the same
  // signed number.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(s.faults[i].number, err::kObjectNotFound) << i;
  EXPECT_EQ(s.faults[3].number, 53);
  EXPECT_EQ(s.faults[0].times, 0);  // every call
}

// The rows of tables: text as it is (a NUL character and a line break included), NULL,
// a variant's type and value, and a table without rows; written and read back the same,
// and written the same again.
TEST(SnapshotFile, TableRowsRoundTrip) {
  Snapshot s;
  SnapshotTableRows t;
  t.database = "Sales";
  t.schema = "ref";
  t.table = "odd \"name\"";
  t.rows = ResultSet({{"a", ColumnType::kNvarcharMax}, {"v", ColumnType::kNvarcharMax}});
  // One flag per column, in column order: the second column holds variants, the first plain text.
  // The flags are kept apart from the column types, which are the same for both.
  t.variant = {false, true};
  // The length is given because the literal contains a NUL, at which a string built without it
  // would end after "x". The six characters are x, NUL, y, CR, LF and z.
  t.rows.AppendText(std::string("x\0y\r\nz", 6));
  // A variant is kept in one cell as its type, a NUL and its value. The type has 13 characters,
  // and the length of 14 takes in the separator. In the file the two parts become a pair.
  t.rows.AppendText(std::string("decimal(10,2)\0", 14) + "12.30");
  // The row has a NULL in the plain column and one in the variant column; the latter has no type
  // to keep and must come back as NULL, not as a pair.
  t.rows.AppendNull();
  t.rows.AppendNull();
  s.table_rows.push_back(t);
  SnapshotTableRows empty;
  empty.database = "Sales";
  empty.schema = "dbo";
  empty.table = "none";
  empty.rows = ResultSet({{"id", ColumnType::kNvarcharMax}});
  empty.variant = {false};
  s.table_rows.push_back(empty);
  const std::string text = SnapshotText(s);
  // Checks the pair form in the text itself, since a round trip alone would also succeed if the
  // cell were written as one string with an escaped NUL. The delimiter x is needed because
  // decimal(10,2) is followed by a quote.
  EXPECT_NE(text.find(R"x(["decimal(10,2)", "12.30"])x"), std::string::npos) << text;
  const Snapshot back = ParseSnapshot(text);
  ASSERT_EQ(back.table_rows.size(), 2u);
  // The lookup takes database, schema and table together. The pointer is used only while back is
  // alive.
  const SnapshotTableRows* got = back.FindTableRows("Sales", "ref", "odd \"name\"");
  ASSERT_NE(got, nullptr);
  // The extra parentheses keep the comma inside the braces from being taken as a separator of
  // macro arguments.
  EXPECT_EQ(got->variant, (std::vector<bool>{false, true}));
  ASSERT_EQ(got->rows.RowCount(), 2u);
  EXPECT_EQ(got->rows.Text(0, 0), std::string_view("x\0y\r\nz", 6));
  EXPECT_EQ(got->rows.Text(0, 1), std::string("decimal(10,2)\0", 14) + "12.30");
  EXPECT_TRUE(got->rows.IsNull(1, 0));
  EXPECT_TRUE(got->rows.IsNull(1, 1));
  // A table recorded without rows is found and has zero of them, whereas the next line expects
  // nullptr for a table that was not recorded. Callers can tell an empty table from an unknown
  // one.
  EXPECT_EQ(back.FindTableRows("Sales", "dbo", "none")->rows.RowCount(), 0u);
  EXPECT_EQ(back.FindTableRows("Sales", "ref", "other"), nullptr);
  EXPECT_EQ(SnapshotText(back), text);
  // A snapshot without rows has no such section, as every snapshot before it.
  EXPECT_EQ(SnapshotText(Snapshot{}).find("table_rows"), std::string::npos);
}

}  // namespace
}  // namespace vantorel::serveradmin
