/*
 * Opens a zip package from a file or from bytes in memory and reads its entries through libzip,
 * without changing the package. Open or OpenData must succeed first: with no archive Contains
 * returns false and Stream an error. ReadAll collects the chunks of Stream, so both find names and
 * report read errors alike.
 */
#include "platform/spreadsheet/ZipArchive.h"

#include <zip.h>

#include <QFile>

namespace kp {

namespace {

QString ZipErrorText(zip_error_t* error) { return QString::fromUtf8(zip_error_strerror(error)); }

}  // namespace

// Closes the archive without writing anything back.
void TZipArchive::TCloser::operator()(struct zip* archive) const { zip_discard(archive); }

TZipArchive::TZipArchive() = default;
TZipArchive::~TZipArchive() = default;

TResult TZipArchive::Open(const QString& path) {
  TResult result;
  int code = 0;
  zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
  if (!archive) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    result.ErrS = QStringLiteral("Cannot open \"%1\": %2").arg(path, ZipErrorText(&error));
    zip_error_fini(&error);
    return result;
  }
  zip_.reset(archive);
  return result;
}

TResult TZipArchive::OpenData(const QByteArray& data) {
  TResult result;
  // The member keeps the bytes alive for as long as the archive reads them; the 0 passed below as
  // the free flag leaves their release to data_.
  data_ = data;
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(data_.constData(), data_.size(), 0, &error);
  zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
  if (!archive) {
    // libzip takes over the source only when the open succeeds, so after a failure it is still
    // ours to free.
    if (source) zip_source_free(source);
    result.ErrS = QStringLiteral("Cannot open the package: ") + ZipErrorText(&error);
    zip_error_fini(&error);
    return result;
  }
  zip_error_fini(&error);
  zip_.reset(archive);
  return result;
}

bool TZipArchive::Contains(const QString& name) const {
  return zip_ && zip_name_locate(zip_.get(), name.toUtf8().constData(), ZIP_FL_NOCASE) >= 0;
}

TResult TZipArchive::ReadAll(const QString& name, QByteArray& data, qint64 maxBytes) const {
  data.clear();
  bool tooLarge = false;
  TResult result = Stream(name, [&](const char* bytes, qint64 size) {
    // Checked before appending, so data never exceeds the limit: with maxBytes 100 and 80 bytes
    // held, a chunk of 20 still fits and one of 30 ends the reading.
    tooLarge = data.size() + size > maxBytes;
    if (!tooLarge) data.append(bytes, size);
    return !tooLarge;
  });
  // Stream reports success when the chunk function stops it, so the size error has to be set here.
  // The data read up to then stays in the buffer.
  if (result.IsOk() && tooLarge)
    result.ErrS = QStringLiteral("The package part \"%1\" is too large.").arg(name);
  return result;
}

TResult TZipArchive::Stream(const QString& name,
                            const std::function<bool(const char*, qint64)>& chunk) const {
  TResult result;
  if (!zip_) {
    result.ErrS = QStringLiteral("No package is open.");
    return result;
  }
  const zip_int64_t index = zip_name_locate(zip_.get(), name.toUtf8().constData(), ZIP_FL_NOCASE);
  zip_file_t* file = index >= 0 ? zip_fopen_index(zip_.get(), index, 0) : nullptr;
  if (!file) {
    result.ErrS = QStringLiteral("The package has no readable part \"%1\".").arg(name);
    return result;
  }
  QByteArray buffer(64 * 1024, Qt::Uninitialized);
  for (;;) {
    const zip_int64_t n = zip_fread(file, buffer.data(), buffer.size());
    if (n < 0) {
      result.ErrS = QStringLiteral("Cannot read the package part \"%1\": %2")
                        .arg(name, ZipErrorText(zip_file_get_error(file)));
      break;
    }
    // Zero bytes mark the end of the entry. Both this and a refusal by the chunk function leave
    // the loop without an error, and the file is closed below.
    if (n == 0 || !chunk(buffer.constData(), n)) break;
  }
  zip_fclose(file);
  return result;
}

}  // namespace kp
