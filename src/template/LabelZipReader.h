// Read access to the zip archive of an older label file: the entries by their exact names.
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

struct zip;

namespace kp {

class TLabelZipReader {
 public:
  // Entries are refused beyond this size (a damaged or hostile archive).
  static constexpr qint64 kMaxEntryBytes = 256ll * 1024 * 1024;

  TLabelZipReader();
  ~TLabelZipReader();
  TLabelZipReader(const TLabelZipReader&) = delete;
  TLabelZipReader& operator=(const TLabelZipReader&) = delete;

  // Error text: "Invalid template (not a zip)" for a file that is no zip archive, otherwise
  // the archive's message.
  QString Open(const QString& fileName);
  // The whole entry of exactly that name (letter case counts). Error text.
  QString Read(const QString& name, QByteArray& data) const;

 private:
  struct TCloser {
    void operator()(struct zip* archive) const;
  };
  std::unique_ptr<struct zip, TCloser> fZip;
};

}  // namespace kp
