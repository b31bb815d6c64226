// The default-printer look-up.
#include "print/settings/DefaultPrinterName.h"
#include "support/TestCoreObjects.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace kp {

namespace {

// An environment variable set for one test.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : name_(name), old_(qgetenv(name)) {
    had_ = qEnvironmentVariableIsSet(name);
    qputenv(name, value);
  }
  ~ScopedVariable() {
    if (had_)
      qputenv(name_, old_);
    else
      qunsetenv(name_);
  }

 private:
  const char* name_;
  QByteArray old_;
  bool had_ = false;
};

TEST(DefaultPrinterNameTest, LooksUpOnceThenWaits) {
  // The user's choice of CUPS destination, whatever the machine's printers are.
  const ScopedVariable lpdest("LPDEST", "Kestrel_Test_Queue");
  TGetDefaultPrinterName lookup;
  EXPECT_EQ(lookup.State(), TGetDefaultPrinterName::stCreated);
  lookup.Execute();
  ASSERT_TRUE(lookup.WaitUntilDone(200, 10));
  EXPECT_EQ(lookup.PrinterName(), QStringLiteral("Kestrel_Test_Queue"));

  // The program's own look-up, as the core objects start and stop it.
  {
    test::TTestCoreObjects objects;
    EXPECT_EQ(objects.DefaultPrinterNameLookup().PrinterName(),
              QStringLiteral("Kestrel_Test_Queue"));
    EXPECT_NE(DefaultPrinterNameLookup(), nullptr);
  }
  EXPECT_EQ(DefaultPrinterNameLookup(), nullptr);
}

TEST(DefaultPrinterNameTest, NoDefaultAndStop) {
  std::atomic<int> lookups{0};
  auto lookup = std::make_unique<TGetDefaultPrinterName>();
  lookup->Lookup = [&lookups] {
    ++lookups;
    return QString();
  };
  lookup->PauseMs = 1;
  lookup->IterationsBetweenLookups = 5;
  lookup->Execute();
  ASSERT_TRUE(lookup->WaitUntilDone(200, 10));
  EXPECT_TRUE(lookup->PrinterName().isEmpty());
  // Looked up again after the set number of pauses.
  for (int i = 0; i < 200 && lookups < 2; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_GE(lookups.load(), 2);
  lookup->Stop();
  lookup.reset();  // joins the ended thread
}

// A run that may never need the name asks nobody until it does, then once an interval.
TEST(DefaultPrinterNameTest, LookedUpWhenAskedAndAgainAfterTheInterval) {
  std::atomic<int> lookups{0};
  TGetDefaultPrinterName lookup;
  lookup.Lookup = [&lookups] {
    ++lookups;
    return QStringLiteral("Queue %1").arg(lookups.load());
  };
  lookup.PauseMs = 20;
  lookup.IterationsBetweenLookups = 1;
  lookup.LookUpWhenAsked();
  lookup.Execute();
  EXPECT_TRUE(lookup.WaitUntilDone(1, 1));
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(lookups.load(), 0);

  // Askers on several threads at once get the one answer.
  std::vector<std::thread> askers;
  std::atomic<int> wrong{0};
  for (int i = 0; i < 4; ++i)
    askers.emplace_back([&] {
      if (lookup.PrinterName() != QStringLiteral("Queue 1")) ++wrong;
    });
  for (std::thread& asker : askers) asker.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(lookups.load(), 1);
  EXPECT_EQ(lookup.State(), TGetDefaultPrinterName::stDone);

  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(lookup.PrinterName(), QStringLiteral("Queue 2"));
  // Stopped, it keeps the name it found and asks no more.
  lookup.Stop();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(lookup.PrinterName(), QStringLiteral("Queue 2"));
  EXPECT_EQ(lookups.load(), 2);
}

}  // namespace

}  // namespace kp
