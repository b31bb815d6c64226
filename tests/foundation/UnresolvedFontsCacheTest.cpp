// The cache of font families that could not be made.
#include "foundation/UnresolvedFontsCache.h"

#include <gtest/gtest.h>

namespace kp {

namespace {

TEST(UnresolvedFontsCacheTest, AnyValueWorksOnTheQuerySideOnly) {
  TUnresolvedFontsCache cache;
  cache.Add(QStringLiteral("  Old Family  "));
  EXPECT_TRUE(cache.Contains(QStringLiteral("old family")));
  // Stored with size 0, asked with size 12: only an entry of size 12 matches.
  EXPECT_FALSE(cache.Contains(QStringLiteral("old family"), 0, 12));
  cache.Add(QStringLiteral("Old Family"), 1, 12);
  EXPECT_TRUE(cache.Contains(QStringLiteral("OLD FAMILY"), 1, 12));
  EXPECT_FALSE(cache.Contains(QStringLiteral("OLD FAMILY"), 2, 12));
  cache.Add(QStringLiteral("old family"), 1, 12);
  EXPECT_EQ(cache.Count(), 2);
  cache.Clear();
  EXPECT_FALSE(cache.Contains(QStringLiteral("old family")));
}

}  // namespace

}  // namespace kp
