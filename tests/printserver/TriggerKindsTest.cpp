// The table of trigger kinds: every stored kind has exactly one row, whose thread runs a
// trigger of that kind.
#include "printserver/triggers/TriggerKinds.h"

#include <gtest/gtest.h>

namespace kp {
namespace {

TEST(TriggerKindsTest, EveryStoredKindHasOneRowThatMakesItsThread) {
  for (int type = pttAPIServer; type < pttNone; ++type) {
    SCOPED_TRACE(TPrintServerTrigger::TypeToStr(type, false).toStdString());
    int rows = 0;
    for (const TTriggerKind& kind : TriggerKinds()) rows += kind.Type == type ? 1 : 0;
    EXPECT_EQ(rows, 1);
    const TTriggerKind* kind = FindTriggerKind(type);
    ASSERT_NE(kind, nullptr);
    const std::unique_ptr<TPrintServerTriggerDaemon> daemon = kind->MakeDaemon();
    ASSERT_NE(daemon->Server, nullptr);
    EXPECT_EQ(daemon->Server->TriggerType, type);
    EXPECT_FALSE(daemon->Finished());  // made suspended
  }
  EXPECT_EQ(FindTriggerKind(pttNone), nullptr);
  EXPECT_EQ(TriggerKinds().size(), static_cast<std::size_t>(pttNone));
}

}  // namespace
}  // namespace kp
