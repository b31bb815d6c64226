// The printed files of a REST API server: identifiers, look-up and the bound on the list.
#include "printserver/api/PrintedFileInfoList.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace kp {
namespace {

// A set drops repeats, so a single collision among the thousand identifiers would leave its size
// at 999 and fail the count.
TEST(PrintedFileInfoListTest, IdentifiersAreRandomAndFindTheirFile) {
  TPrintedFileInfoList list;
  QSet<QString> ids;
  for (int i = 0; i < 1000; ++i)
    ids.insert(list.GetPrintedFileIDByIndex(
        list.AddPrintedFileInfo(QStringLiteral("/out/%1.pdf").arg(i))));
  EXPECT_EQ(ids.size(), 1000);
  // Index 7 is the eighth path added, /out/7.pdf, as long as nothing has been dropped. The test
  // therefore needs a default bound of at least 1000 entries.
  const QString id = list.GetPrintedFileIDByIndex(7);
  EXPECT_TRUE(
      QRegularExpression(QStringLiteral("^\\d{8}_\\d{6}_[0-9A-F]{32}$")).match(id).hasMatch())
      << id.toStdString();
  EXPECT_EQ(list.GetPrintedFileNameByID(id), QStringLiteral("/out/7.pdf"));
  // The hexadecimal digits are upper case, so lower-casing changes the identifier, and the look-up
  // has to miss because it compares letter case.
  EXPECT_EQ(list.GetPrintedFileNameByID(id.toLower()), QString());
  // The thousand entries have the indexes 0 to 999. One below and one past them give an empty
  // string, not a failure.
  EXPECT_EQ(list.GetPrintedFileIDByIndex(-1), QString());
  EXPECT_EQ(list.GetPrintedFileIDByIndex(1000), QString());
}

// The time part is the local time as QDateTime writes it, at the edges of days, years and
// seconds too.
TEST(PrintedFileInfoListTest, AnIdentifierStartsWithItsLocalTime) {
  const struct {
    QDate date;
    QTime time;
  } cases[] = {
      {QDate(2026, 12, 20), QTime(1, 40, 5)},   {QDate(2024, 2, 29), QTime(23, 59, 59, 999)},
      {QDate(1999, 12, 31), QTime(0, 0, 0)},    {QDate(2000, 1, 1), QTime(12, 0, 0, 500)},
      {QDate(9999, 12, 31), QTime(23, 59, 59)}, {QDate(1000, 1, 1), QTime(0, 0, 1)},
  };
  // The expected text is formatted from the same TDateTime the identifier is made of, not from the
  // date and time of the case, so precision lost in EncodeDateTime affects both sides alike.
  for (const auto& c : cases) {
    const TDateTime time = EncodeDateTime(c.date, c.time);
    const QString id = TPrintedFileInfoList::NewId(time);
    // Sixteen characters are eight date digits, an underscore, six time digits and the underscore
    // before the random part, as in 20261220_014005_ for the first case.
    EXPECT_EQ(id.left(16),
              DateTimeToQDateTime(time).toString(QStringLiteral("yyyyMMdd_hhmmss")) + u'_')
        << id.toStdString();
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^\\d{8}_\\d{6}_[0-9A-F]{32}$")).match(id).hasMatch())
        << id.toStdString();
  }
}

TEST(PrintedFileInfoListTest, TheListStaysBounded) {
  TPrintedFileInfoList list;
  const QString first = list.GetPrintedFileIDByIndex(list.AddPrintedFileInfo(QStringLiteral("/a")));
  int last = 0;
  // With the first entry this makes kMaxEntries + 1 registrations, one over the bound, so exactly
  // /a has to go.
  for (std::size_t i = 0; i < TPrintedFileInfoList::kMaxEntries; ++i)
    last = list.AddPrintedFileInfo(QStringLiteral("/b"));
  // The index returned is the place after the drop, not a running count: the last entry of a full
  // list is at kMaxEntries - 1.
  EXPECT_EQ(last + 1, static_cast<int>(TPrintedFileInfoList::kMaxEntries));
  EXPECT_EQ(list.GetPrintedFileNameByID(first), QString()) << "the oldest entry was kept";
  EXPECT_EQ(list.GetPrintedFileNameByID(list.GetPrintedFileIDByIndex(last)), QStringLiteral("/b"));
}

TEST(PrintedFileInfoListTest, PathsOfSeveralFoldersStayWithTheirIdentifiersAsEntriesGo) {
  TPrintedFileInfoList list(5);
  // The path /out/a.pdf comes twice, at 0 and 5. The first is dropped and the second must still be
  // found.
  const QString paths[] = {QStringLiteral("/out/a.pdf"),
                           QStringLiteral("/out/b.pdf"),
                           QStringLiteral("/other/\u00E9t\u00E9.pdf"),
                           QStringLiteral("no-folder.pdf"),
                           QStringLiteral("/out/"),
                           QStringLiteral("/out/a.pdf"),
                           QStringLiteral("/out/c d.pdf"),
                           QStringLiteral("/x/y/z.pdf")};
  std::vector<QString> ids;
  for (const QString& path : paths) ids.push_back(list.RegisterPrintedFile(path));
  // The first three were dropped for the bound; the rest find their own paths.
  const auto expectKept = [&](std::size_t from) {
    for (std::size_t i = 0; i < ids.size(); ++i)
      EXPECT_EQ(list.GetPrintedFileNameByID(ids[i]), i < from ? QString() : paths[i]) << i;
  };
  expectKept(3);
  list.DeleteOlderThan(1);
  expectKept(3);
  // This ninth registration exceeds the bound of five again, so ids[3] goes and ids[4] becomes the
  // oldest entry.
  ids.push_back(list.RegisterPrintedFile(QStringLiteral("/out/last.pdf")));
  EXPECT_EQ(list.GetPrintedFileNameByID(ids.back()), QStringLiteral("/out/last.pdf"));
  EXPECT_EQ(list.GetPrintedFileNameByID(ids[3]), QString());
  EXPECT_EQ(list.GetPrintedFileNameByID(ids[4]), paths[4]);
  // A negative age removes even entries made a moment ago; the list must still take and find a new
  // path afterwards.
  list.DeleteOlderThan(-1);
  for (const QString& id : ids) EXPECT_EQ(list.GetPrintedFileNameByID(id), QString());
  EXPECT_EQ(list.GetPrintedFileNameByID(list.RegisterPrintedFile(paths[2])), paths[2]);
}

TEST(PrintedFileInfoListTest, ARegistrationGivesNoOtherClientsFileWhileOldOnesAreDropped) {
  // So small a list that every registration drops the oldest entry.
  TPrintedFileInfoList list(4);
  std::atomic<int> others{0};
  std::vector<std::thread> clients;
  for (int c = 0; c < 8; ++c)
    clients.emplace_back([&list, &others, c] {
      for (int i = 0; i < 2000; ++i) {
        const QString file = QStringLiteral("/out/%1-%2.pdf").arg(c).arg(i);
        // RegisterPrintedFile returns the identifier itself. An index could already belong to
        // another client's entry by the time it was looked up, because drops by the other seven
        // threads shift the places.
        const QString found = list.GetPrintedFileNameByID(list.RegisterPrintedFile(file));
        // Dropped by now is fine; another client's file is not.
        if (!found.isEmpty() && found != file) ++others;
      }
    });
  for (std::thread& client : clients) client.join();
  EXPECT_EQ(others, 0);
}

}  // namespace
}  // namespace kp
