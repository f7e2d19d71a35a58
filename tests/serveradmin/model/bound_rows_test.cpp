// The binding of a query's rows to its column declarations (catalog_columns.h): each
// declared field filled from its column wherever the column stands in the set, fields of
// members by their path, and declarations refused that would drop cells or write them into
// the wrong place.
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>

#include "serveradmin/model/catalog_columns.h"

namespace vantorel::catalog {
namespace {

using T = ColumnType;

struct Inner {
  int32_t id = 0;
  std::optional<std::string> label;
};

struct Outer {
  int32_t count = 0;
  Inner inner;
  bool flag = false;
};

struct Other {
  int32_t count = 0;
};

// The compact kinds of text field the model uses for repeated words and rarely set values.
struct Compact {
  InternedString word;
  std::optional<InternedString> optional_word;
  OutOfLine<std::string> rare;
};

QueryDef Probe(std::vector<ColumnDef> columns) { return {"probe", QueryScope::kDatabase, std::move(columns), "", ""}; }

TEST(BoundRows, FillsFieldsOfMembersByPathWhereverTheirColumnsStand) {
  const QueryDef def = Probe({
      Col("parent", T::kInt, "p.parent").Key(),
      Col<&Outer::count>("count", T::kInt, "p.count"),
      Col<&Outer::inner, &Inner::id>("id", T::kInt, "p.id"),
      Col<&Outer::inner, &Inner::label>("label", T::kNvarchar, "p.label"),
      Col<&Outer::flag>("flag", T::kBit, "p.flag"),
  });
  // The set's columns in another order than declared.
  ResultSet set({{"label", T::kNvarchar}, {"flag", T::kBit}, {"id", T::kInt}, {"parent", T::kInt}, {"count", T::kInt}});
  set.AppendRow({{"label", "first"}, {"flag", true}, {"id", 9}, {"parent", 7}, {"count", 3}});
  set.AppendRow({{"id", 10}, {"parent", 8}, {"count", 4}});
  const BoundRows<Outer> rows(Rows(set, "probe"), def);

  const Outer first = rows.Read(0);
  EXPECT_EQ(first.count, 3);
  EXPECT_EQ(first.inner.id, 9);
  EXPECT_EQ(first.inner.label, "first");
  EXPECT_TRUE(first.flag);
  EXPECT_EQ(rows.rows().I(0, rows.Key()), 7);

  const Outer second = rows.Read(1);
  EXPECT_EQ(second.inner.id, 10);
  EXPECT_FALSE(second.inner.label.has_value());
  EXPECT_FALSE(second.flag);
  EXPECT_EQ(rows.rows().I(1, rows.Key()), 8);

  // One cell read by the field it fills, without the row.
  EXPECT_EQ((rows.Position<&Outer::inner, &Inner::label>()), 0);
  EXPECT_EQ(rows.Position<&Outer::count>(), 4);
  EXPECT_THROW(rows.Position<&Other::count>(), std::logic_error);
}

TEST(BoundRows, RefusesDeclarationsThatWouldDropOrMisplaceCells) {
  struct Case {
    const char* what;
    ColumnDef column;
  };
  const Case cases[] = {
      {"a field of another struct", Col<&Other::count>("count", T::kInt, "p.count")},
      {"a column that fills no field and is no key", Col("count", T::kInt, "p.count")},
      {"a text column into a number", Col<&Outer::count>("count", T::kNvarchar, "p.count")},
      {"a number column into text", Col<&Outer::inner, &Inner::label>("count", T::kInt, "p.count")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QueryDef def = Probe({Col<&Outer::flag>("flag", T::kBit, "p.flag"), c.column});
    ResultSet set({{"flag", T::kBit}, {"count", c.column.type}});
    EXPECT_THROW(BoundRows<Outer>(Rows(set, "probe"), def), std::logic_error);
  }
  // A query whose columns fill nothing at all.
  ResultSet keys({{"parent", T::kInt}});
  EXPECT_THROW(BoundRows<Outer>(Rows(keys, "probe"), Probe({Col("parent", T::kInt, "p.parent").Key()})),
               std::logic_error);
}

// A NULL stays absent and an empty text stays an empty text in the compact fields too: a
// missing value is never read as an empty one.
TEST(BoundRows, FillsCompactTextFieldsKeepingNullApartFromEmpty) {
  const QueryDef def = Probe({
      Col<&Compact::word>("word", T::kNvarchar, "p.word"),
      Col<&Compact::optional_word>("optional_word", T::kNvarchar, "p.optional_word"),
      Col<&Compact::rare>("rare", T::kNvarcharMax, "p.rare"),
  });
  ResultSet set({{"word", T::kNvarchar}, {"optional_word", T::kNvarchar}, {"rare", T::kNvarcharMax}});
  set.AppendRow({{"word", "nvarchar"}, {"optional_word", "Latin1_General_CI_AS"}, {"rare", "(1)"}});
  set.AppendRow({{"word", ""}, {"optional_word", ""}, {"rare", ""}});
  set.AppendRow({{"word", nullptr}, {"optional_word", nullptr}, {"rare", nullptr}});
  const BoundRows<Compact> rows(Rows(set, "probe"), def);

  const Compact full = rows.Read(0);
  EXPECT_EQ(full.word, "nvarchar");
  ASSERT_TRUE(full.optional_word.has_value());
  EXPECT_EQ(*full.optional_word, "Latin1_General_CI_AS");
  ASSERT_TRUE(full.rare.has_value());
  EXPECT_EQ(*full.rare, "(1)");

  const Compact empty = rows.Read(1);
  EXPECT_TRUE(empty.word.empty());
  ASSERT_TRUE(empty.optional_word.has_value());
  EXPECT_TRUE(empty.optional_word->empty());
  ASSERT_TRUE(empty.rare.has_value());
  EXPECT_TRUE(empty.rare->empty());

  const Compact null = rows.Read(2);
  EXPECT_TRUE(null.word.empty());
  EXPECT_FALSE(null.optional_word.has_value());
  EXPECT_FALSE(null.rare.has_value());

  // A number column declared into one of them is refused as into a std::string.
  for (const ColumnDef& number :
       {Col<&Compact::word>("word", T::kInt, "p.word"), Col<&Compact::optional_word>("word", T::kInt, "p.word"),
        Col<&Compact::rare>("word", T::kInt, "p.word")}) {
    ResultSet numbers({{"word", T::kInt}});
    EXPECT_THROW(BoundRows<Compact>(Rows(numbers, "probe"), Probe({number})), std::logic_error);
  }
}

}  // namespace
}  // namespace vantorel::catalog
