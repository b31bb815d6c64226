// The default-printer look-up.
#include "print/settings/DefaultPrinterName.h"
#include "support/TestCoreObjects.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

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

}  // namespace

}  // namespace kp
