// The image cache, the default-printer look-up, the internet check and the shutdown signal.
#include "SettingsTestSupport.h"

#include "model/DefaultPrinterName.h"
#include "model/InternetCheck.h"
#include "model/data/DownloadedImagesCache.h"
#include "model/settings/ShutdownSignal.h"
#include "support/LocalHttpServer.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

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

TEST(DownloadedImagesCacheTest, FindRemoveAndClear) {
  TDownloadedImagesCache cache;
  const auto entry = cache.Add(QStringLiteral("https://host/logo.png"), "data", QString());
  EXPECT_EQ(cache.FindByURL(QStringLiteral("HTTPS://HOST/LOGO.PNG")), entry);
  EXPECT_EQ(cache.FindByURL(QStringLiteral("https://host/other.png")), nullptr);

  // The same entry twice is held twice; Remove takes the first only.
  cache.Add(entry);
  EXPECT_EQ(cache.Count(), 2);
  cache.Remove(entry.get());
  EXPECT_EQ(cache.Count(), 1);
  EXPECT_EQ(cache.FindByURL(QStringLiteral("https://host/logo.png")), entry);
  TFieldValue stranger;
  cache.Remove(&stranger);
  EXPECT_EQ(cache.Count(), 1);

  // An entry found stays valid for its user after the cache let it go.
  const auto held = cache.FindByURL(QStringLiteral("https://host/logo.png"));
  cache.Clear();
  EXPECT_EQ(cache.Count(), 0);
  EXPECT_EQ(held->Binary(), QByteArray("data"));
}

TEST(DownloadedImagesCacheTest, BoundedAndFailuresExpire) {
  TDownloadedImagesCache cache;
  qint64 now = 1000;
  cache.Clock = [&now] { return now; };
  cache.MaxEntries = 3;
  cache.MaxBytes = 10;
  for (const char* key : {"a", "b", "c", "d"}) cache.Add(QString::fromLatin1(key), "xx", QString());
  EXPECT_EQ(cache.Count(), 3);
  EXPECT_EQ(cache.FindByURL(QStringLiteral("a")), nullptr);
  cache.Add(QStringLiteral("big"), QByteArray(8, 'x'), QString());
  EXPECT_EQ(cache.FindByURL(QStringLiteral("c")), nullptr);
  EXPECT_NE(cache.FindByURL(QStringLiteral("d")), nullptr);

  // A failed read is remembered for a while, then tried again; images stay.
  cache.Clear();
  cache.FailedEntryLifetimeMs = 60000;
  cache.Add(QStringLiteral("down"), QByteArray(), QString());
  cache.Add(QStringLiteral("up"), "x", QString());
  now += 59999;
  EXPECT_NE(cache.FindByURL(QStringLiteral("down")), nullptr);
  now += 1;
  EXPECT_EQ(cache.FindByURL(QStringLiteral("down")), nullptr);
  EXPECT_NE(cache.FindByURL(QStringLiteral("up")), nullptr);
  EXPECT_EQ(cache.Count(), 1);
}

TEST(DefaultPrinterNameTest, LooksUpOnceThenWaits) {
  // The user's choice of CUPS destination, whatever the machine's printers are.
  const ScopedVariable lpdest("LPDEST", "Kestrel_Test_Queue");
  TGetDefaultPrinterName lookup;
  EXPECT_EQ(lookup.State(), TGetDefaultPrinterName::stCreated);
  lookup.Execute();
  ASSERT_TRUE(lookup.WaitUntilDone(200, 10));
  EXPECT_EQ(lookup.PrinterName(), QStringLiteral("Kestrel_Test_Queue"));

  // The program's own look-up, as the core objects start and stop it.
  EXPECT_EQ(StartDefaultPrinterNameLookup().PrinterName(), QStringLiteral("Kestrel_Test_Queue"));
  EXPECT_NE(DefaultPrinterNameLookup(), nullptr);
  StopDefaultPrinterNameLookup();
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

TEST(InternetCheckTest, SetsTheFlagFromTheSitesAnswer) {
  test::LocalHttpServer server([](const test::HttpRequest& request) {
    return request.target == "/forCheckingInternetFromKestrelpad"
               ? test::HttpReply::Text("ok")
               : test::HttpReply::Text("", 404, "Not Found");
  });
  TNetParams net;
  net.SiteAddress = QString::fromStdString(server.Url());
  InternetExists = false;
  {
    TCheckInternetExists check(net, std::nullopt);
    check.Start();
    check.Wait();
  }
  EXPECT_TRUE(InternetExists.load());

  net.SiteAddress = QString::fromStdString(server.Url("/gone"));
  TCheckInternetExists failing(net, std::nullopt);
  failing.Start();
  failing.Wait();
  EXPECT_FALSE(InternetExists.load());
}

class ShutdownSignalTest : public SettingsTest {};

TEST_F(ShutdownSignalTest, TheFileInTheUserSettingsFolder) {
  settings->Locations.Folders.UserSettings = dir.path() + QStringLiteral("/user/");
  QDir().mkpath(settings->Locations.Folders.UserSettings);
  EXPECT_FALSE(IsShutdownRequested());
  QFile file(settings->Locations.Folders.UserSettings + QStringLiteral("shutdown.json"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  EXPECT_TRUE(IsShutdownRequested());
}

}  // namespace

}  // namespace kp
