// The rows' stack (ContextRows.h): what rows made goes in the reverse order of making, each
// entry back to what it held before its row, and a row made, handed or put again replaces its
// earlier object or value.
#include "foundation/ContextRows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kp {

namespace {

std::vector<std::string> freed;

// Records its going.
struct TNamed {
  explicit TNamed(std::string name) : Name(std::move(name)) {}
  ~TNamed() { freed.push_back(Name); }
  std::string Name;
};

struct TFakeContext {
  const TNamed* First = nullptr;
  const TNamed* Second = nullptr;
  int Limit = 0;
};
TFakeContext installed;
TFakeContext FakeContext() { return installed; }
void InstallFakeContext(const TFakeContext& context) { installed = context; }
template <auto Member>
using TFakeEntry = TContextEntry<&FakeContext, &InstallFakeContext, Member>;

constexpr TCoreRow<TNamed, std::string> kFirstRow{"first", &MakeNew<TNamed, std::string>,
                                                  &InstallIn<TFakeEntry<&TFakeContext::First>>};
constexpr TCoreRow<TNamed, std::string> kBothRow{
    "both", &MakeNew<TNamed, std::string>,
    &InstallIn<TFakeEntry<&TFakeContext::First>, TFakeEntry<&TFakeContext::Second>>};
constexpr TCoreRow<TNamed> kSeamRow{"seam", nullptr, &InstallIn<TFakeEntry<&TFakeContext::Second>>};
constexpr TValueRow<int> kLimitRow{"limit", &PutIn<TFakeEntry<&TFakeContext::Limit>>};

class ContextRowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    freed.clear();
    installed = {&outside, nullptr, 7};
  }
  void TearDown() override { installed = {}; }

  TNamed outside{"outside"};
};

TEST_F(ContextRowsTest, FreesInTheReverseOrderPuttingBackEachEntry) {
  TContextRows rows;
  TNamed& first = rows.Make(kFirstRow, "a");
  rows.Put(kLimitRow, 300);
  TNamed& both = rows.Make(kBothRow, "b");
  EXPECT_EQ(&rows.Make(kFirstRow, "again"), &first);  // made once
  EXPECT_EQ(installed.First, &both);
  EXPECT_EQ(installed.Second, &both);
  EXPECT_EQ(installed.Limit, 300);

  // Each step sees the entries as they were before its row.
  std::vector<std::string> steps;
  rows.FreeAll([&steps](const char* name, const auto& free) {
    free();
    steps.push_back(std::string(name) + ":" + (installed.First ? installed.First->Name : "-") +
                    "," + (installed.Second ? installed.Second->Name : "-") + "," +
                    std::to_string(installed.Limit));
  });
  EXPECT_EQ(steps, (std::vector<std::string>{"both:a,-,300", "limit:a,-,7", "first:outside,-,7"}));
  EXPECT_EQ(freed, (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(rows.Find(kFirstRow), nullptr);
}

TEST_F(ContextRowsTest, AHandedOrPutRowReplacesItsEarlierOne) {
  {
    TContextRows rows;
    rows.Hand(kSeamRow, std::make_unique<TNamed>("x"));
    rows.Hand(kSeamRow, std::make_unique<TNamed>("y"));
    EXPECT_EQ(freed, std::vector<std::string>{"x"});
    ASSERT_NE(installed.Second, nullptr);
    EXPECT_EQ(installed.Second->Name, "y");
    rows.Hand(kSeamRow, nullptr);  // only takes it out
    EXPECT_EQ(installed.Second, nullptr);

    rows.Put(kLimitRow, 1);
    rows.Put(kLimitRow, 2);
    EXPECT_EQ(installed.Limit, 2);
    rows.Free(kLimitRow);
    EXPECT_EQ(installed.Limit, 7);

    // One object freed by itself, the row after it staying; the rest at the end.
    TNamed& first = rows.Make(kFirstRow, "a");
    rows.Hand(kSeamRow, std::make_unique<TNamed>("s"));
    rows.FreeObject(&first);
    EXPECT_EQ(freed.back(), "a");
    EXPECT_EQ(installed.First, &outside);
    ASSERT_NE(installed.Second, nullptr);
    EXPECT_EQ(installed.Second->Name, "s");
  }
  EXPECT_EQ(freed, (std::vector<std::string>{"x", "y", "a", "s"}));
  EXPECT_EQ(installed.First, &outside);
  EXPECT_EQ(installed.Second, nullptr);
}

}  // namespace

}  // namespace kp
