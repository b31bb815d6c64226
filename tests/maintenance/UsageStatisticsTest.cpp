// The usage statistics against a local stand-in for the site's statistics endpoint: one form
// post with the records sorted by time and enciphered with the statistics key; nothing goes
// out without records, without the key, while the user does not allow usage data, or (at exit)
// when the internet check did not reach the site.
#include "maintenance/UsageStatistics.h"

#include "foundation/Crypto.h"
#include "maintenance/MaintenanceContext.h"
#include "model/settings/AppSettings.h"
#include "support/HttpKit.h"
#include "webservices/InternetCheck.h"

#include <QDate>
#include <QUrl>

#include <gtest/gtest.h>

namespace kp {
namespace {

// The server answers OK to whatever arrives, so the tests judge by the requests it recorded and by
// the text SendUsages returns, which is empty on success.
class UsageStatisticsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    settings_.NetParams.SiteAddress = QString::fromStdString(server_.Url());
    settings_.NetParams.StatisticsKey = QStringLiteral("314159");
    settings_.ProgramVersion = 2607;
    settings_.LangID = 1031;
  }
  // Only the minute varies, so it alone decides the order of the records. The 7 seconds and 250
  // milliseconds show whether the time is sent in full.
  static TUsageInfo Usage(const char* key, int minute) {
    return {QString::fromLatin1(key), EncodeDateTime(QDate(2026, 5, 4), QTime(10, minute, 7, 250))};
  }

  TAppSettings settings_;
  test::LocalHttpServer server_{
      [](const test::HttpRequest&) { return test::HttpReply::Text("OK"); }};
};

TEST_F(UsageStatisticsTest, TheRecordsArePostedOnceSortedByTimeAndEnciphered) {
  // The later record, 10:30, is passed first, so the order found below can only come from sorting.
  ASSERT_EQ(SendUsages({Usage("configForm::show", 30), Usage("addReview", 5)}, settings_),
            QString());
  const std::vector<test::HttpRequest> requests = server_.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].target, "/statistics.php");
  EXPECT_EQ(requests[0].Header("content-type"), "application/x-www-form-urlencoded");

  QStringList names, values;
  // The body is split at "&" and "=" while still percent-encoded, so such characters inside a
  // value cannot break a field apart. section() from 1 keeps everything after the first "=".
  for (const QString& field : QString::fromStdString(requests[0].body).split(u'&')) {
    names << field.section(u'=', 0, 0);
    values << QUrl::fromPercentEncoding(field.section(u'=', 1).toLatin1());
  }
  EXPECT_EQ(names, (QStringList{"progUsageType", "stat", "code", "ver", "appver", "uilang"}));
  EXPECT_EQ(values[0], QStringLiteral("Telemetry::"));
  EXPECT_EQ(values[3], QStringLiteral("-1"));
  EXPECT_EQ(values[4], QStringLiteral("2607"));
  EXPECT_EQ(values[5], QStringLiteral("1031"));
  // The record's name must not be readable in the posted value.
  EXPECT_FALSE(values[1].contains(QLatin1String("addReview")));

  // Uses the key from SetUp; the other arguments have to match the way SendUsages enciphers.
  const QString text = AESCryptText(values[1], QStringLiteral("314159"), true, 64, true, false);
  const QStringList lines = text.split(QStringLiteral("\r\n"));
  // Each record ends with a line break, so two records split into three parts, the last one empty.
  ASSERT_EQ(lines.size(), 3) << text.toStdString();
  // Compared only up to the milliseconds, which leaves open what else stands before the closing
  // bracket.
  EXPECT_TRUE(lines[0].startsWith(QStringLiteral("[2026-05-04T10:05:07.250")))
      << text.toStdString();
  EXPECT_TRUE(lines[0].endsWith(QStringLiteral("] addReview")));
  EXPECT_TRUE(lines[1].startsWith(QStringLiteral("[2026-05-04T10:30:07.250")));
  EXPECT_TRUE(lines[1].endsWith(QStringLiteral("] configForm::show")));
  EXPECT_EQ(lines[2], QString());
}

TEST_F(UsageStatisticsTest, NothingIsSentWithoutRecordsKeyOrPermission) {
  // Each case takes away exactly one of the three conditions, which shows that any one of them is
  // enough to stop the sending.
  const struct {
    const char* name;
    bool records, key, allowed;
  } cases[] = {{"no records", false, true, true},
               {"no statistics key", true, false, true},
               {"usage data not allowed", true, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Key and permission are written anew in every round, because settings_ is shared and the
    // missing key of the second case would otherwise carry over into the third.
    settings_.NetParams.StatisticsKey = c.key ? QStringLiteral("314159") : QString();
    settings_.UserSettings.SendUsageInfo = c.allowed;
    std::vector<TUsageInfo> usages;
    if (c.records) usages.push_back(Usage("addReview", 1));
    SendUsages(usages, settings_);
    EXPECT_TRUE(server_.Requests().empty());
  }
}

TEST_F(UsageStatisticsTest, ASiteThatDoesNotAnswerGivesAnErrorTextAndTheCheckSaysNoInternet) {
  // The port was free when asked for, so the connection should be refused at once.
  settings_.NetParams.SiteAddress =
      QStringLiteral("http://127.0.0.1:") + QString::number(test::FreeLoopbackPort());
  EXPECT_NE(SendUsages({Usage("addReview", 1)}, settings_), QString());

  // The exit sends only when the check of the start reached the site.
  EXPECT_FALSE(InternetExists());
  // The first round keeps the dead address set above, the second replaces it with the running
  // server.
  for (const bool reachable : {false, true}) {
    TNetParams net = settings_.NetParams;
    if (reachable) net.SiteAddress = QString::fromStdString(server_.Url());
    TCheckInternetExists check(net, std::nullopt);
    InstallMaintenanceContext({nullptr, &check});
    check.Start();
    check.Wait();
    EXPECT_EQ(InternetExists(), reachable);
    // The context points to the local check, so it is emptied before the check goes out of scope
    // at the end of the round.
    InstallMaintenanceContext({});
  }
}

}  // namespace
}  // namespace kp
