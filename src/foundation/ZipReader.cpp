/*
 * Reads parts of a ZIP archive by name through libzip, from a file or from bytes in memory. Open
 * or OpenData must succeed first; each drops the previous archive. Locate finds a part, Stream
 * delivers it in chunks, and ReadAll collects those chunks up to a limit. Failures come back as
 * text in TResult.
 */
#include "foundation/ZipReader.h"

#include <zip.h>

#include <QFile>
#include <QFileInfo>

namespace kp {

namespace {

QString ZipErrorText(zip_error_t* error) { return QString::fromUtf8(zip_error_strerror(error)); }

QString ZipErrorText(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  // Copied before zip_error_fini, which releases the error's own text.
  const QString text = ZipErrorText(&error);
  zip_error_fini(&error);
  return text;
}

}  // namespace

// zip_discard closes the archive without writing anything back.
void TZipReader::TCloser::operator()(struct zip* archive) const { zip_discard(archive); }

TZipReader::TZipReader(TNames names) : names_(names) {}
TZipReader::~TZipReader() = default;

TResult TZipReader::Open(const QString& path) {
  TResult result;
  // The archive goes before data_, because one opened by OpenData still reads from those bytes.
  zip_.reset();
  data_.clear();
  notAZip_ = false;
  const QFileInfo info(path);
  int code = 0;
  zip_t* archive = nullptr;
  // A zero-byte file counts as no ZIP without asking libzip; a missing one goes on to zip_open for
  // its error code.
  if (info.isFile() && info.size() == 0)
    code = ZIP_ER_NOZIP;
  else
    archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
  if (!archive) {
    notAZip_ = code == ZIP_ER_NOZIP;
    result.ErrS = QStringLiteral("Cannot open \"%1\": %2").arg(path, ZipErrorText(code));
    return result;
  }
  zip_.reset(archive);
  return result;
}

TResult TZipReader::OpenData(const QByteArray& data) {
  TResult result;
  zip_.reset();
  data_ = data;
  notAZip_ = false;
  zip_error_t error;
  zip_error_init(&error);
  zip_t* archive = nullptr;
  if (data_.isEmpty()) {
    zip_error_set(&error, ZIP_ER_NOZIP, 0);
  } else {
    // The 0 means libzip neither copies nor frees the buffer, so data_ must stay unchanged while
    // the archive is open.
    zip_source_t* source = zip_source_buffer_create(data_.constData(), data_.size(), 0, &error);
    archive = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    // zip_open_from_source takes over the source only on success.
    if (!archive && source) zip_source_free(source);
  }
  if (!archive) {
    notAZip_ = zip_error_code_zip(&error) == ZIP_ER_NOZIP;
    result.ErrS = QStringLiteral("Cannot open the package: ") + ZipErrorText(&error);
    zip_error_fini(&error);
    data_.clear();
    return result;
  }
  zip_error_fini(&error);
  zip_.reset(archive);
  return result;
}

// Gives -1 for an unknown name and also when no archive is open.
qint64 TZipReader::Locate(const QString& name) const {
  const zip_flags_t flags = names_ == TNames::IgnoreCase ? ZIP_FL_NOCASE : 0;
  return zip_ ? zip_name_locate(zip_.get(), name.toUtf8().constData(), flags) : -1;
}

bool TZipReader::Contains(const QString& name) const { return Locate(name) >= 0; }

TResult TZipReader::ReadAll(const QString& name, QByteArray& data, qint64 maxBytes) const {
  data.clear();
  bool tooLarge = false;
  TResult result = Stream(name, [&](const char* bytes, qint64 size) {
    // Checked before appending: with a limit of 100000, a first chunk of 65536 fits and a second
    // would make 131072, so reading stops.
    tooLarge = data.size() + size > maxBytes;
    if (!tooLarge) data.append(bytes, size);
    return !tooLarge;
  });
  // Stream treats a stop by the callback as success, so the error is set here.
  if (result.IsOk() && tooLarge)
    result.ErrS = QStringLiteral("The package part \"%1\" is too large.").arg(name);
  if (!result.IsOk()) data.clear();
  return result;
}

TResult TZipReader::Stream(const QString& name,
                           const std::function<bool(const char*, qint64)>& chunk) const {
  TResult result;
  if (!zip_) {
    result.ErrS = QStringLiteral("No package is open.");
    return result;
  }
  const qint64 index = Locate(name);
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
    // Leaves by break so that zip_fclose still runs.
    if (n == 0 || !chunk(buffer.constData(), n)) break;
  }
  zip_fclose(file);
  return result;
}

}  // namespace kp
