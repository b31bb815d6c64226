/*
 * Collects entries in memory and writes them to one zip file in WriteTo. Adding an entry to the
 * archive only registers its buffer; libzip compresses and writes when the archive is closed. A
 * failed add or close discards the archive and returns libzip's message.
 */
#include "platform/spreadsheet/ZipWriter.h"

#include <zip.h>

#include <QFile>

namespace kp {

void TZipWriter::Add(const QString& name, const QByteArray& data, bool stored) {
  entries_.push_back({name, data, stored});
}

TResult TZipWriter::WriteTo(const QString& path) const {
  TResult result;
  int code = 0;
  zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (!archive) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    result.ErrS = QStringLiteral("Cannot create \"%1\": %2")
                      .arg(path, QString::fromUtf8(zip_error_strerror(&error)));
    zip_error_fini(&error);
    return result;
  }
  // The buffers are read at zip_close; entries_ outlives it.
  for (const TEntry& entry : entries_) {
    zip_source_t* source = zip_source_buffer(archive, entry.data.constData(),
                                             static_cast<zip_uint64_t>(entry.data.size()), 0);
    // With the overwrite flag, a name added twice replaces the earlier entry instead of failing.
    const zip_int64_t index = source ? zip_file_add(archive, entry.name.toUtf8().constData(),
                                                    source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE)
                                     : -1;
    if (index < 0) {
      // The archive owns the source only after a successful add, so a rejected one is freed here.
      if (source) zip_source_free(source);
      result.ErrS = QStringLiteral("Cannot add \"%1\" to \"%2\": %3")
                        .arg(entry.name, path, QString::fromUtf8(zip_strerror(archive)));
      zip_discard(archive);
      return result;
    }
    zip_set_file_compression(archive, static_cast<zip_uint64_t>(index),
                             entry.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
  }
  if (zip_close(archive) != 0) {
    result.ErrS = QStringLiteral("Cannot write \"%1\": %2")
                      .arg(path, QString::fromUtf8(zip_strerror(archive)));
    // A failed zip_close leaves the archive allocated, so it must still be discarded, after its
    // error text has been read.
    zip_discard(archive);
  }
  return result;
}

}  // namespace kp
