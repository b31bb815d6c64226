#include "printdata/JSONPrintDataReader.h"

#include "foundation/ByteOrderMark.h"
#include "foundation/CodePages.h"
#include "foundation/Exceptions.h"
#include "foundation/JsonHelpers.h"
#include "foundation/LangConst.h"
#include "model/data/DataRecords.h"
#include "model/requests/APIParams.h"
#include "printdata/AfterImportProcessing.h"
#include "printdata/ImportDataSource.h"

#include <QFile>

#include <istream>
#include <streambuf>

namespace kp {

namespace {

// Reading bytes held in memory as a stream, without copying them; it can be rewound.
class TBytesStreamBuffer : public std::streambuf {
 public:
  explicit TBytesStreamBuffer(const QByteArray& bytes) : bytes_(bytes) { seekpos(0, std::ios::in); }

 protected:
  pos_type seekpos(pos_type position, std::ios::openmode) override {
    char* begin = const_cast<char*>(bytes_.constData());  // only ever read
    const auto offset = static_cast<qsizetype>(position);
    if (offset < 0 || offset > bytes_.size()) return pos_type(off_type(-1));
    setg(begin, begin + offset, begin + bytes_.size());
    return position;
  }

 private:
  const QByteArray& bytes_;
};

// Reading an open file as a stream from its current position, a block at a time; it can be
// rewound to that position.
class TFileStreamBuffer : public std::streambuf {
 public:
  explicit TFileStreamBuffer(QFile& file) : file_(file), start_(file.pos()) {}

 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    const qint64 read = file_.read(block_, sizeof block_);
    if (read <= 0) return traits_type::eof();
    setg(block_, block_, block_ + read);
    return traits_type::to_int_type(*gptr());
  }
  pos_type seekpos(pos_type position, std::ios::openmode) override {
    if (!file_.seek(start_ + static_cast<qint64>(position))) return pos_type(off_type(-1));
    setg(block_, block_, block_);
    return position;
  }

 private:
  QFile& file_;
  const qint64 start_;
  char block_[1 << 16];
};

// Whether the first character of the text that is no JSON blank opens an array.
bool OpensAnArray(std::istream& input) {
  char c = 0;
  while (input.get(c))
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return c == '[';
  return false;
}

bool Rewind(std::istream& input) {
  input.clear();
  input.seekg(0);
  return !input.fail();
}

// Reads the records of a UTF-8 text that is one valid JSON array element by element, so that
// the document is never held whole. False, with nothing read, for any other text: the caller
// then reads it whole (an object, or bytes that only the lenient decoding makes JSON).
bool ReadArrayPieceByPiece(std::streambuf& text, TDataRecords& records, IImportDataSource* link,
                           QString& error) {
  std::istream input(&text);
  if (!OpensAnArray(input) || !Rewind(input) || !Json::accept(input) || !Rewind(input))
    return false;
  try {
    TDataRecords read;
    error = read.FromJSONArray(input, false, link, kValuesAddedAfterImport);
    for (auto& record : read.Items) records.Add(std::move(record));
  } catch (...) {
    error = QStringLiteral("Error reading JSON: ") + CurrentExceptionMessage();
  }
  return true;
}

// Starts a load from the source: it forgets the fields of the last one.
IImportDataSource* StartLoad(TImportDataSource* source) {
  if (!source) return nullptr;
  source->DataFieldsLoadedFromSource.clear();
  source->FieldIndexesToSkip.clear();
  return &source->RecordsSource();
}

}  // namespace

QString ReadPrintDataFromJSONText(TDataRecords& records, TImportDataSource* source,
                                  const QString& text, bool checkCancel) {
  IImportDataSource* link = StartLoad(source);
  QString error;
  {
    // A leading byte-order mark is no part of the JSON text.
    const QByteArray utf8 = WithoutByteOrderMark(text).toUtf8();
    TBytesStreamBuffer buffer(utf8);
    if (ReadArrayPieceByPiece(buffer, records, link, error)) return error;
  }
  Json value;
  if (!ParseJSONText(text, value, error)) return QStringLiteral("Error parsing JSON");
  try {
    TDataRecords read;
    const QString arrayName = source ? source->PrintDataArrayName.trimmed() : QString();
    const Json* named = !value.is_array() && !arrayName.isEmpty()
                            ? FindJSONValueByName(value, arrayName, jnsAnyValue)
                            : nullptr;
    if (value.is_array()) {
      error = read.FromJSON(value, {}, false, link);
    } else if (named) {
      error = read.FromJSON(*named, {}, false, link);
    } else {
      TAPIParams request;
      request.APIVersion = 0;  // the body tells which form it has
      request.EnableUI = checkCancel;
      error = request.FromJSON(value, {}, link);
      if (request.PrintData) read.Items.swap(request.PrintData->Items);
    }
    for (auto& record : read.Items) records.Add(std::move(record));
    return error;
  } catch (...) {
    return QStringLiteral("Error reading JSON: ") + CurrentExceptionMessage();
  }
}

QString ReadPrintDataFromJSONFile(TDataRecords& records, TImportDataSource* source,
                                  const QString& path, int codePage) {
  const QString name = path.trimmed();
  QFile file(name);
  if (!file.exists()) return GetLangConst(QStringLiteral("cMsg255"));
  try {
    if (!file.open(QIODevice::ReadOnly))
      return GetLangConst(QStringLiteral("cMsg253")) + u' ' + file.errorString();
    if (codePage == 65001) {
      if (file.peek(3) == Utf8ByteOrderMark()) file.read(3);
      TFileStreamBuffer buffer(file);
      QString error;
      if (ReadArrayPieceByPiece(buffer, records, StartLoad(source), error)) return error;
      if (!file.seek(0)) return GetLangConst(QStringLiteral("cMsg253")) + u' ' + file.errorString();
    }
    QByteArray bytes = file.readAll();
    if (codePage == 65001) StripUtf8ByteOrderMark(bytes);
    return ReadPrintDataFromJSONText(records, source, CodePageToUnicode(bytes, codePage), false);
  } catch (...) {
    return GetLangConst(QStringLiteral("cMsg253")) + u' ' + CurrentExceptionMessage();
  }
}

}  // namespace kp
