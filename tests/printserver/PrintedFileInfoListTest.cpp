// The printed files of a REST API server: identifiers, look-up and the bound on the list.
#include "printserver/api/PrintedFileInfoList.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace kp {
namespace {

TEST(PrintedFileInfoListTest, IdentifiersAreRandomAndFindTheirFile) {
  TPrintedFileInfoList list;
  QSet<QString> ids;
  for (int i = 0; i < 1000; ++i)
    ids.insert(list.GetPrintedFileIDByIndex(
        list.AddPrintedFileInfo(QStringLiteral("/out/%1.pdf").arg(i))));
  EXPECT_EQ(ids.size(), 1000);
  const QString id = list.GetPrintedFileIDByIndex(7);
  EXPECT_TRUE(
      QRegularExpression(QStringLiteral("^\\d{8}_\\d{6}_[0-9A-F]{32}$")).match(id).hasMatch())
      << id.toStdString();
  EXPECT_EQ(list.GetPrintedFileNameByID(id), QStringLiteral("/out/7.pdf"));
  EXPECT_EQ(list.GetPrintedFileNameByID(id.toLower()), QString());
  EXPECT_EQ(list.GetPrintedFileIDByIndex(-1), QString());
  EXPECT_EQ(list.GetPrintedFileIDByIndex(1000), QString());
}

TEST(PrintedFileInfoListTest, TheListStaysBounded) {
  TPrintedFileInfoList list;
  const QString first = list.GetPrintedFileIDByIndex(list.AddPrintedFileInfo(QStringLiteral("/a")));
  int last = 0;
  for (std::size_t i = 0; i < TPrintedFileInfoList::kMaxEntries; ++i)
    last = list.AddPrintedFileInfo(QStringLiteral("/b"));
  EXPECT_EQ(last + 1, static_cast<int>(TPrintedFileInfoList::kMaxEntries));
  EXPECT_EQ(list.GetPrintedFileNameByID(first), QString()) << "the oldest entry was kept";
  EXPECT_EQ(list.GetPrintedFileNameByID(list.GetPrintedFileIDByIndex(last)), QStringLiteral("/b"));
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
