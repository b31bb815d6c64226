// Read access to a zip package (a workbook file or its bytes) through libzip, entry by entry.
#pragma once

#include "foundation/Result.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

struct zip;

namespace kp {

class TZipArchive {
 public:
  // Entries read whole are refused beyond this size (a damaged or hostile package).
  static constexpr qint64 kMaxWholeEntryBytes = 256ll * 1024 * 1024;

  TZipArchive();
  ~TZipArchive();
  TZipArchive(const TZipArchive&) = delete;
  TZipArchive& operator=(const TZipArchive&) = delete;

  TResult Open(const QString& path);
  TResult OpenData(const QByteArray& data);

  // Entry names are compared without regard to letter case, as package part names are.
  bool Contains(const QString& name) const;
  TResult ReadAll(const QString& name, QByteArray& data,
                  qint64 maxBytes = kMaxWholeEntryBytes) const;
  // Hands the entry's bytes to `chunk` piece by piece; stops early when it returns false.
  TResult Stream(const QString& name,
                 const std::function<bool(const char* data, qint64 size)>& chunk) const;

 private:
  struct TCloser {
    void operator()(struct zip* archive) const;
  };
  std::unique_ptr<struct zip, TCloser> zip_;
  QByteArray data_;  // the package when opened from bytes; libzip reads it in place
};

}  // namespace kp
