// The files that print requests of one REST API server wrote to disk, under the identifiers by
// which clients download them.
#pragma once

#include "foundation/Conversions.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <deque>
#include <mutex>

namespace kp {

// Safe to use from every connection thread: each operation takes the list's own lock.
class TPrintedFileInfoList {
 public:
  // A new identifier: the registration time "yyyyMMdd_hhmmss", an underscore and 32 upper-case
  // hexadecimal digits of a 128-bit random number from the system's random source.
  static QString NewId(TDateTime time);

  // A server that runs for months must not grow without end: entries older than this many days,
  // and the oldest past this many entries, are dropped when one is added.
  static constexpr int kKeepDays = 7;
  static constexpr std::size_t kMaxEntries = 100000;

  // A list that keeps at most maxEntries.
  explicit TPrintedFileInfoList(std::size_t maxEntries = kMaxEntries) : maxEntries_(maxEntries) {}

  // Registers the path under a new identifier; the entry's index. An index is good only until
  // the next registration drops old entries: a server uses RegisterPrintedFile.
  int AddPrintedFileInfo(const QString& fileName);
  // Registers the path under a new identifier and returns it, in one step under the list's
  // lock, so that no drop of old entries by another connection comes between.
  QString RegisterPrintedFile(const QString& fileName);
  // Empty for an index outside the list.
  QString GetPrintedFileIDByIndex(int ind) const;
  // The path of the first entry with exactly that identifier; empty when none.
  QString GetPrintedFileNameByID(const QString& id) const;
  void DeleteOlderThan(int days);

 private:
  // A server keeps an entry a request for days: the identifier is kept as its time and random
  // number, the path as its UTF-8 folder, shared with the entry before it when that has the same
  // one, and its file name in names_.
  struct TEntry {
    TDateTime dt = 0;  // local time of registration
    std::array<quint32, 4> random{};
    QByteArray folder;       // up to and with the last '/'
    quint32 nameLength = 0;  // the next bytes of names_ after those of the entries before
  };
  static QString IdText(TDateTime time, const std::array<quint32, 4>& random);
  // Drops the old entries and appends one; the caller holds lock_.
  const TEntry& AddLocked(const QString& fileName);
  // Drops that many entries from the front; the caller holds lock_.
  void DropFrontLocked(std::size_t count);

  const std::size_t maxEntries_;
  mutable std::mutex lock_;     // guards entries_ and names_
  std::deque<TEntry> entries_;  // in the order of registration: the old ones at the front
  std::deque<char> names_;      // the file names of entries_, one after the other
};

}  // namespace kp
