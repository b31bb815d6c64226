// The program's row list (CoreObjectRows.h) keeps its documented order: every step comes after
// the steps it needs, and each name belongs to one step.
#include "app/CoreObjectRows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>
#include <vector>

namespace kp {

namespace {

TEST(CoreObjectRowsTest, EveryStepComesAfterTheStepsItNeeds) {
  std::vector<std::string_view> before;
  for (const TCoreObjectStep& step : CoreObjectSteps()) {
    for (std::string_view need : step.Needs)
      EXPECT_NE(std::find(before.begin(), before.end(), need), before.end())
          << step.Name << " needs " << need << " before it";
    EXPECT_EQ(std::find(before.begin(), before.end(), step.Name), before.end())
        << step.Name << " is named twice";
    before.push_back(step.Name);
  }
}

}  // namespace

}  // namespace kp
