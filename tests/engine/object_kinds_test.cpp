// The one table of a database's object kinds, checked once against what lists the kinds
// in its own terms: the server layer's collections and the window's rows.
#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/object_kinds.h"
#include "fake_server.h"
#include "serveradmin/objects/front_objects.h"

namespace vantorel::testing {
namespace {

TEST(ObjectKinds, EachRowReadsTheCollectionItNames) {
  FakeDatabase db(std::make_shared<Faults>(), "pubs");
  for (const ObjectKind& kind : AllDatabaseKinds()) {
    SCOPED_TRACE(kind.name);
    EXPECT_EQ(&(db.*kind.collection)(), &db.Get(kind.name));
  }
}

TEST(ObjectKinds, TheServerLayerNamesTheSameCollectionsInTheSameOrder) {
  ASSERT_EQ(serveradmin::kDbKindCount, kDatabaseKindCount);
  for (size_t i = 0; i < kDatabaseKindCount; ++i)
    EXPECT_STREQ(serveradmin::DbKindName(static_cast<serveradmin::DbKind>(i)), AllDatabaseKinds()[i].name);
}

TEST(ObjectKinds, FlagsFilesControlsAndRowsAreEachTheirKindsOwn) {
  std::vector<bool ScriptRequest::*> flags;  // member pointers compare only for equality
  std::set<std::string> suffixes, controls;
  std::set<int> rows;
  for (const ObjectKind& kind : DatabaseObjectKinds()) suffixes.insert(kind.suffix);
  for (const ObjectKind& kind : AllDatabaseKinds()) {
    if (std::find(flags.begin(), flags.end(), kind.flag) == flags.end()) flags.push_back(kind.flag);
    controls.insert(kind.control);
    rows.insert(kind.option_row);
  }
  EXPECT_EQ(flags.size(), kDatabaseKindCount);
  EXPECT_EQ(controls.size(), kDatabaseKindCount);
  EXPECT_EQ(suffixes.size(), kDatabaseKindCount - 1);
  EXPECT_EQ(suffixes.count(kDatabaseFileSuffix), 0u);
  EXPECT_STREQ(FullTextCatalogKind().suffix, kDatabaseFileSuffix);  // the catalogs go into the database file
  // The window's rows: each of the page's nine once.
  ASSERT_EQ(rows.size(), kDatabaseKindCount);
  EXPECT_EQ(*rows.begin(), 0);
  EXPECT_EQ(*rows.rbegin(), static_cast<int>(kDatabaseKindCount) - 1);
}

}  // namespace
}  // namespace vantorel::testing
