/*
 * Keeps the paths of printed files in order of registration and finds a path again by its
 * identifier. The file names stand in names_ without separators, in the order of entries_, so the
 * place of a name follows only from the lengths of the entries before it. Both deques must
 * therefore change together under lock_. Identifiers are not stored as text: IdText builds them at
 * registration and again at a lookup, so it must give the same text for the same entry each time.
 */
#include "printserver/api/PrintedFileInfoList.h"

#include <QDateTime>
#include <QRandomGenerator>

#include <algorithm>

namespace kp {

QString TPrintedFileInfoList::IdText(TDateTime time, const std::array<quint32, 4>& random) {
  // Written digit by digit: every print answer makes one, and a local QDateTime would look up
  // the time zone each time. The time is the local one it was registered at, as written.
  QDate date;
  QTime clock;
  // The buffer below has room for a year of exactly four digits; other times, and those that do
  // not decode, are left to Qt's formatting.
  if (!DecodeDateTime(time, date, clock) || date.year() < 1000 || date.year() > 9999) {
    QString hex;
    for (const quint32 word : random)
      hex += QStringLiteral("%1").arg(word, 8, 16, QLatin1Char('0'));
    return DateTimeToQDateTime(time).toString(QStringLiteral("yyyyMMdd_hhmmss")) + u'_' +
           hex.toUpper();
  }
  static constexpr char kHex[] = "0123456789ABCDEF";
  // 8 digits of the date, '_', 6 of the time, '_' and 4 times 8 hexadecimal digits: 48 characters,
  // with no closing zero, hence the explicit size at the end.
  char text[16 + 32];
  char* out = text;
  // Fills from the last digit back, with leading zeros: digits(7, 2) puts '7' at out[1] and '0' at
  // out[0].
  const auto digits = [&out](int value, int count) {
    for (int i = count - 1; i >= 0; --i, value /= 10) out[i] = char('0' + value % 10);
    out += count;
  };
  digits(date.year(), 4);
  digits(date.month(), 2);
  digits(date.day(), 2);
  *out++ = '_';
  digits(clock.hour(), 2);
  digits(clock.minute(), 2);
  digits(clock.second(), 2);
  *out++ = '_';
  // From the highest four bits down, so a word keeps its leading zeros: 0x1A becomes "0000001A".
  for (const quint32 word : random)
    for (int shift = 28; shift >= 0; shift -= 4) *out++ = kHex[(word >> shift) & 0xF];
  return QString::fromLatin1(text, qsizetype(sizeof(text)));
}

QString TPrintedFileInfoList::NewId(TDateTime time) {
  std::array<quint32, 4> random{};
  QRandomGenerator::system()->fillRange(random.data(), random.size());
  return IdText(time, random);
}

void TPrintedFileInfoList::DropFrontLocked(std::size_t count) {
  std::size_t bytes = 0;
  // Summed before the entries go: their lengths alone tell how many bytes of names_ belong to
  // them.
  for (std::size_t i = 0; i < count; ++i) bytes += entries_[i].nameLength;
  entries_.erase(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(count));
  names_.erase(names_.begin(), names_.begin() + static_cast<std::ptrdiff_t>(bytes));
}

const TPrintedFileInfoList::TEntry& TPrintedFileInfoList::AddLocked(const QString& fileName) {
  const TDateTime now = NowDateTime();
  const TDateTime limit = now - kKeepDays;
  // Drops up to the first entry that is young enough. This relies on the order of registration and
  // does not look at the entries behind it.
  DropFrontLocked(static_cast<std::size_t>(
      std::find_if(entries_.begin(), entries_.end(),
                   [limit](const TEntry& entry) { return entry.dt >= limit; }) -
      entries_.begin()));
  // Makes room for the one entry added below: with 100000 of 100000 entries, one is dropped. A
  // maximum of 0 means no limit.
  if (maxEntries_ > 0 && entries_.size() >= maxEntries_)
    DropFrontLocked(entries_.size() - maxEntries_ + 1);
  const QByteArray path = fileName.toUtf8();
  // For "/out/a.pdf" split is 5: the folder is "/out/", the name "a.pdf". Without a '/' it is 0
  // and the folder is empty.
  const qsizetype split = path.lastIndexOf('/') + 1;
  TEntry entry;
  entry.dt = now;
  QRandomGenerator::system()->fillRange(entry.random.data(), entry.random.size());
  const QByteArrayView folder(path.constData(), split);
  // Copying a QByteArray shares its data, so a run of files in one folder stores that folder's
  // text once.
  entry.folder = !entries_.empty() && entries_.back().folder == folder ? entries_.back().folder
                                                                       : folder.toByteArray();
  entry.nameLength = static_cast<quint32>(path.size() - split);
  names_.insert(names_.end(), path.constData() + split, path.constData() + path.size());
  entries_.push_back(std::move(entry));
  // The reference is good only while the caller holds lock_.
  return entries_.back();
}

int TPrintedFileInfoList::AddPrintedFileInfo(const QString& fileName) {
  const std::lock_guard<std::mutex> hold(lock_);
  AddLocked(fileName);
  return static_cast<int>(entries_.size()) - 1;
}

QString TPrintedFileInfoList::RegisterPrintedFile(const QString& fileName) {
  const std::lock_guard<std::mutex> hold(lock_);
  const TEntry& entry = AddLocked(fileName);
  return IdText(entry.dt, entry.random);
}

QString TPrintedFileInfoList::GetPrintedFileIDByIndex(int ind) const {
  const std::lock_guard<std::mutex> hold(lock_);
  if (ind < 0 || ind >= static_cast<int>(entries_.size())) return {};
  const TEntry& entry = entries_[static_cast<std::size_t>(ind)];
  return IdText(entry.dt, entry.random);
}

QString TPrintedFileInfoList::GetPrintedFileNameByID(const QString& id) const {
  // "yyyyMMdd_hhmmss_" and 32 hexadecimal digits: the random number finds the candidate, the
  // whole text (upper case, the time) decides.
  constexpr qsizetype kRandomAt = 16;
  if (id.size() != kRandomAt + 32) return {};
  std::array<quint32, 4> random{};
  for (std::size_t i = 0; i < random.size(); ++i) {
    bool ok = false;
    // toUInt also reads lower-case digits; the comparison with the whole text below refuses them.
    random[i] = id.mid(kRandomAt + 8 * static_cast<qsizetype>(i), 8).toUInt(&ok, 16);
    if (!ok) return {};
  }
  const std::lock_guard<std::mutex> hold(lock_);
  auto name = names_.begin();
  for (const TEntry& entry : entries_) {
    const auto end = name + static_cast<std::ptrdiff_t>(entry.nameLength);
    // The number is compared first, so the text is built only for a likely entry and not for each
    // one passed.
    if (entry.random == random && IdText(entry.dt, entry.random) == id) {
      QByteArray path = entry.folder;
      path.reserve(path.size() + entry.nameLength);
      for (auto byte = name; byte != end; ++byte) path.append(*byte);
      return QString::fromUtf8(path);
    }
    // Must also advance past entries that do not match, or the later names would be cut at the
    // wrong bytes.
    name = end;
  }
  return {};
}

// Tests each entry by itself instead of relying on their order, and rebuilds both deques so that
// names and entries stay matched.
void TPrintedFileInfoList::DeleteOlderThan(int days) {
  const TDateTime limit = NowDateTime() - days;
  const std::lock_guard<std::mutex> hold(lock_);
  std::deque<TEntry> kept;
  std::deque<char> keptNames;
  auto name = names_.begin();
  for (TEntry& entry : entries_) {
    // Worked out before the entry is moved away below.
    const auto end = name + static_cast<std::ptrdiff_t>(entry.nameLength);
    if (entry.dt >= limit) {
      keptNames.insert(keptNames.end(), name, end);
      kept.push_back(std::move(entry));
    }
    name = end;
  }
  entries_.swap(kept);
  names_.swap(keptNames);
}

}  // namespace kp
