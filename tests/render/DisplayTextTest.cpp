#include "render/DisplayText.h"

#include <gtest/gtest.h>

namespace kp {
namespace {

TEST(DisplayTextTest, Placeholder) {
  TDisplayText text(nullptr);
  text.SplitTextToLinesAndWords("A B", " ");
  EXPECT_EQ(text.Count(), 1);
}

}  // namespace
}  // namespace kp
