#include "model/settings/UsageInfo.h"

#include "foundation/Exceptions.h"
#include "foundation/LogSaver.h"
#include "foundation/ProgramCriticalSection.h"
#include "model/settings/AppSettings.h"

#include <QDateTime>

#include <algorithm>
#include <deque>
#include <string>

namespace kp {

namespace {

// The recorded usages, guarded by the program-wide critical section. A server records two
// usages a print; each key's text in a heap block of its own, amid the allocations of the
// print, would keep the heap from reusing its freed space and grow it for every print. The
// texts are kept as UTF-8 in large blocks instead, which are freed once their entries are gone.
class TUsageStore {
 public:
  void Add(const QString& key, TDateTime time) {
    if (entries_.size() >= kMaxRecordedUsages)
      entries_.erase(entries_.begin(),
                     entries_.begin() + static_cast<std::ptrdiff_t>(kMaxRecordedUsages / 10));
    if (entries_.empty()) entries_.reserve(kMaxRecordedUsages);
    const QByteArray text = key.toUtf8();
    const auto size = static_cast<std::size_t>(text.size());
    if (blocks_.empty() || blocks_.back().size() + size > blocks_.back().capacity()) {
      blocks_.emplace_back().reserve(std::max(kBlockSize, size));
      ++lastBlock_;
    }
    std::string& block = blocks_.back();
    entries_.push_back({time, lastBlock_, block.size(), size});
    block.append(text.constData(), size);
    while (blocks_.size() > 1 && lastBlock_ - (blocks_.size() - 1) < entries_.front().block)
      blocks_.pop_front();
  }

  std::vector<TUsageInfo> List() const {
    std::vector<TUsageInfo> list;
    list.reserve(entries_.size());
    const std::size_t firstBlock = lastBlock_ + 1 - blocks_.size();
    for (const TEntry& entry : entries_) {
      const std::string& block = blocks_[entry.block - firstBlock];
      list.push_back(
          {QString::fromUtf8(block.data() + entry.offset, static_cast<qsizetype>(entry.size)),
           entry.time});
    }
    return list;
  }

  void Clear() {
    entries_ = {};
    blocks_.clear();
  }

 private:
  static constexpr std::size_t kBlockSize = 64 * 1024;

  struct TEntry {
    TDateTime time;
    std::size_t block;  // the number of its block, counted from the first one ever made
    std::size_t offset;
    std::size_t size;
  };

  std::vector<TEntry> entries_;     // in the order of recording
  std::deque<std::string> blocks_;  // the blocks still holding texts, the newest last
  std::size_t lastBlock_ = 0;       // the number of blocks_.back()
};

TUsageStore& UsageList() {
  static TUsageStore store;
  return store;
}

}  // namespace

void RegisterUsage(const QString& featureKey, bool forceLog) {
  try {
    if (forceLog || IsDebugLogLevel())
      AddToLog(QStringLiteral("Feature used: ") + featureKey, lmtInfo);
    const TUserSettings* user = CurrentUserSettings();
    if (!user || !user->SendUsageInfo) return;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const TDateTime utc = EncodeDateTime(now.date(), now.time());
    TProgramLock lock(ProgramCriticalSection());
    // A server that prints for months between two sendings keeps the newest usages only.
    UsageList().Add(featureKey, utc);
  } catch (...) {
    // recording a usage never disturbs the feature
    AddToLog(QStringLiteral("Error recording the usage of \"%1\": %2")
                 .arg(featureKey, CurrentExceptionMessage()),
             lmtError);
  }
}

std::vector<TUsageInfo> RecordedUsages() {
  TProgramLock lock(ProgramCriticalSection());
  return UsageList().List();
}

std::vector<TUsageInfo> TakeUsages() {
  TProgramLock lock(ProgramCriticalSection());
  std::vector<TUsageInfo> list = UsageList().List();
  UsageList().Clear();
  return list;
}

}  // namespace kp
