#include "printserver/api/PrintedFileInfoList.h"

#include <QDateTime>
#include <QRandomGenerator>

#include <algorithm>

namespace kp {

QString TPrintedFileInfoList::NewId(TDateTime time) {
  quint32 words[4];
  QRandomGenerator::system()->fillRange(words);
  QString hex;
  for (const quint32 word : words) hex += QStringLiteral("%1").arg(word, 8, 16, QLatin1Char('0'));
  return DateTimeToQDateTime(time).toString(QStringLiteral("yyyyMMdd_hhmmss")) + u'_' +
         hex.toUpper();
}

const TPrintedFileInfo& TPrintedFileInfoList::AddLocked(const QString& fileName) {
  const TDateTime now = NowDateTime();
  const TDateTime limit = now - kKeepDays;
  // Entries are in the order of registration: the old ones are at the front.
  items.erase(items.begin(),
              std::find_if(items.begin(), items.end(),
                           [limit](const TPrintedFileInfo& item) { return item.dt >= limit; }));
  if (maxEntries_ > 0 && items.size() >= maxEntries_)
    items.erase(items.begin(),
                items.begin() + static_cast<std::ptrdiff_t>(items.size() - maxEntries_ + 1));
  items.push_back({NewId(now), now, fileName});
  return items.back();
}

int TPrintedFileInfoList::AddPrintedFileInfo(const QString& fileName) {
  const std::lock_guard<std::mutex> hold(lock_);
  AddLocked(fileName);
  return static_cast<int>(items.size()) - 1;
}

QString TPrintedFileInfoList::RegisterPrintedFile(const QString& fileName) {
  const std::lock_guard<std::mutex> hold(lock_);
  return AddLocked(fileName).id;
}

QString TPrintedFileInfoList::GetPrintedFileIDByIndex(int ind) const {
  const std::lock_guard<std::mutex> hold(lock_);
  return ind >= 0 && ind < static_cast<int>(items.size()) ? items[ind].id : QString();
}

QString TPrintedFileInfoList::GetPrintedFileNameByID(const QString& id) const {
  const std::lock_guard<std::mutex> hold(lock_);
  for (const TPrintedFileInfo& item : items)
    if (item.id == id) return item.filePath;
  return {};
}

void TPrintedFileInfoList::DeleteOlderThan(int days) {
  const TDateTime limit = NowDateTime() - days;
  const std::lock_guard<std::mutex> hold(lock_);
  std::erase_if(items, [limit](const TPrintedFileInfo& item) { return item.dt < limit; });
}

}  // namespace kp
