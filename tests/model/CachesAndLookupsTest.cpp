// The image cache and the shutdown signal.
#include "SettingsTestSupport.h"

#include "model/data/DownloadedImagesCache.h"
#include "model/settings/ShutdownSignal.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace kp {

namespace {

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
