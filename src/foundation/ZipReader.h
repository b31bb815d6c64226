// Read access to a zip archive (a file, or its bytes in memory) through libzip, entry by entry.
// Entries are only read into memory, never extracted, so their names are never used as paths.
#pragma once

#include "foundation/Result.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

struct zip;

namespace kp {

class TZipReader {
 public:
  // Entries read whole are refused beyond this size: a damaged or hostile archive can hold a
  // small entry that inflates to far more. The check runs while inflating.
  static constexpr qint64 kMaxWholeEntryBytes = 256ll * 1024 * 1024;

  // How entry names are compared: package part names (xlsx, ods) ignore letter case.
  enum class TNames { ExactCase, IgnoreCase };

  explicit TZipReader(TNames names = TNames::ExactCase);
  ~TZipReader();
  TZipReader(const TZipReader&) = delete;
  TZipReader& operator=(const TZipReader&) = delete;

  TResult Open(const QString& path);
  TResult OpenData(const QByteArray& data);
  // After a failed Open or OpenData: the input is no zip archive at all. An empty input is
  // none, although libzip would take it for an empty archive.
  bool NotAZip() const { return notAZip_; }

  bool Contains(const QString& name) const;
  // The whole entry; on failure `data` is empty.
  TResult ReadAll(const QString& name, QByteArray& data,
                  qint64 maxBytes = kMaxWholeEntryBytes) const;
  // Hands the entry's bytes to `chunk` piece by piece; stops early when it returns false.
  TResult Stream(const QString& name,
                 const std::function<bool(const char* data, qint64 size)>& chunk) const;

 private:
  struct TCloser {
    void operator()(struct zip* archive) const;
  };
  qint64 Locate(const QString& name) const;

  TNames names_;
  std::unique_ptr<struct zip, TCloser> zip_;
  QByteArray data_;  // the archive when opened from bytes; libzip reads it in place
  bool notAZip_ = false;
};

}  // namespace kp
