/*
 * Opens a zip archive through libzip and reads single entries into memory. Open must succeed
 * before Read, which works on the archive held in fZip. Both return an empty string on success and
 * an error text otherwise.
 */
#include "template/LabelZipReader.h"

#include <zip.h>

#include <QFile>
#include <QFileInfo>

namespace kp {

namespace {

const QString kNotAZip = QStringLiteral("Invalid template (not a zip)");

QString ErrorText(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  const QString text = QString::fromUtf8(zip_error_strerror(&error));
  zip_error_fini(&error);
  return text;
}

}  // namespace

// Discarding closes the archive without writing anything back, which fits the read-only open
// below.
void TLabelZipReader::TCloser::operator()(struct zip* archive) const { zip_discard(archive); }

TLabelZipReader::TLabelZipReader() = default;
TLabelZipReader::~TLabelZipReader() = default;

QString TLabelZipReader::Open(const QString& fileName) {
  // Drops the former archive first, so a failed Open leaves none open and Read then answers with
  // its error.
  fZip.reset();
  // libzip opens an empty file as an empty archive; an empty label file is no zip.
  const QFileInfo info(fileName);
  if (info.isFile() && info.size() == 0) return kNotAZip;
  int code = 0;
  zip_t* archive = zip_open(QFile::encodeName(fileName).constData(), ZIP_RDONLY, &code);
  if (!archive) return code == ZIP_ER_NOZIP ? kNotAZip : ErrorText(code);
  fZip.reset(archive);
  return {};
}

QString TLabelZipReader::Read(const QString& name, QByteArray& data) const {
  data.clear();
  if (!fZip) return QStringLiteral("No archive is open.");
  zip_file_t* file = zip_fopen(fZip.get(), name.toUtf8().constData(), 0);
  if (!file) return QString::fromUtf8(zip_strerror(fZip.get())) + QStringLiteral(": ") + name;
  QString error;
  char buffer[64 * 1024];
  for (;;) {
    const zip_int64_t count = zip_fread(file, buffer, sizeof buffer);
    if (count < 0) {
      error = QString::fromUtf8(zip_error_strerror(zip_file_get_error(file)));
      break;
    }
    if (count == 0) break;
    // Checked before the append, so data never grows past the limit; an entry of exactly 268435456
    // bytes still passes.
    if (data.size() + count > kMaxEntryBytes) {
      error = QStringLiteral("The archive entry \"%1\" is too large.").arg(name);
      break;
    }
    data.append(buffer, static_cast<qsizetype>(count));
  }
  zip_fclose(file);
  // A failed read must not hand back the part read so far.
  if (!error.isEmpty()) data.clear();
  return error;
}

}  // namespace kp
