// The two compact kinds of model field: InternedString (a repeated word kept once) and
// OutOfLine (an optional value kept outside its struct). Both must read as the std::string
// and std::optional they stand for, so a scripter reading them cannot tell the difference.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "serveradmin/model/interned_string.h"
#include "serveradmin/model/out_of_line.h"

namespace vantorel::catalog {
namespace {

TEST(InternedString, ReadsAsTheTextItWasMadeFrom) {
  const std::string made = "nvarchar";
  const InternedString a(made), b(std::string_view("nvarchar")), c("varchar"), empty;
  EXPECT_EQ(a, b);
  EXPECT_FALSE(a == c);
  EXPECT_EQ(a, "nvarchar");
  EXPECT_EQ(a, made);
  EXPECT_EQ(made, a);
  EXPECT_TRUE(empty.empty());
  EXPECT_EQ(empty, "");
  EXPECT_EQ(a.size(), 8u);
  // Equal texts are one kept copy; a text that only begins like another is not it.
  EXPECT_EQ(&a.str(), &b.str());
  EXPECT_NE(&InternedString("nvarcha").str(), &a.str());
  EXPECT_TRUE(a < c);
  const std::string& as_string = a;
  EXPECT_EQ(as_string, "nvarchar");
  EXPECT_EQ("[" + a + "]", "[nvarchar]");
  EXPECT_EQ(fmt::format("{:>10}|{}", a, c), "  nvarchar|varchar");
  std::ostringstream out;
  out << c;
  EXPECT_EQ(out.str(), "varchar");
}

// Texts interned on several threads at once come out as one copy each, whatever thread
// asked first.
TEST(InternedString, ThreadsAgreeOnTheOneCopyOfEachText) {
  constexpr int kThreads = 4, kWords = 500;
  std::vector<std::vector<const std::string*>> seen(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &seen] {
      for (int i = 0; i < kWords; ++i) seen[t].push_back(&InternedString("word" + std::to_string(i)).str());
    });
  }
  for (std::thread& t : threads) t.join();
  for (int i = 0; i < kWords; ++i) {
    EXPECT_EQ(*seen[0][i], "word" + std::to_string(i));
    for (int t = 1; t < kThreads; ++t) EXPECT_EQ(seen[t][i], seen[0][i]) << i;
  }
}

TEST(OutOfLine, ReadsAndWritesAsAnOptional) {
  OutOfLine<std::string> v;
  EXPECT_FALSE(v.has_value());
  EXPECT_FALSE(v);
  EXPECT_TRUE(v == std::nullopt);
  EXPECT_EQ(v.value_or("none"), "none");
  EXPECT_THROW(v.value(), std::bad_optional_access);
  EXPECT_TRUE(v == std::optional<std::string>());

  v = std::string("(1)");
  ASSERT_TRUE(v);
  EXPECT_EQ(*v, "(1)");
  EXPECT_EQ(v->size(), 3u);
  EXPECT_EQ(v.value_or("none"), "(1)");
  EXPECT_TRUE(v == "(1)");
  EXPECT_FALSE(v == "(2)");
  EXPECT_TRUE(v == std::optional<std::string>("(1)"));
  EXPECT_FALSE(v == std::optional<std::string>());
  EXPECT_EQ(v.optional(), std::optional<std::string>("(1)"));

  // An empty text is a value, not an absent one.
  v = std::optional<std::string>("");
  EXPECT_TRUE(v.has_value());
  v = std::optional<std::string>();
  EXPECT_FALSE(v.has_value());
  v.emplace(3, 'x');
  EXPECT_EQ(*v, "xxx");
  v.reset();
  EXPECT_FALSE(v);
}

TEST(OutOfLine, CopiesHoldTheirOwnValue) {
  OutOfLine<std::string> a(std::string("seed"));
  OutOfLine<std::string> b = a;
  *b = "changed";
  EXPECT_EQ(*a, "seed");
  a = b;
  EXPECT_EQ(*a, "changed");
  *b = "again";
  EXPECT_EQ(*a, "changed");
  a = a;  // NOLINT: assigning to itself keeps the value
  EXPECT_EQ(*a, "changed");
  const OutOfLine<std::string> absent;
  a = absent;
  EXPECT_FALSE(a);
  EXPECT_TRUE(a == absent);
  OutOfLine<std::string> moved(std::move(b));
  EXPECT_EQ(*moved, "again");
  EXPECT_FALSE(b);  // NOLINT: a moved-from one is empty
}

}  // namespace
}  // namespace vantorel::catalog
