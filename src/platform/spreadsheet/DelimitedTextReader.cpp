#include "platform/spreadsheet/DelimitedTextReader.h"

#include "foundation/CodePages.h"
#include "platform/spreadsheet/CellReference.h"
#include "platform/spreadsheet/ReadContext.h"

#include <QStringDecoder>

namespace kp {

namespace {

constexpr int kUtf8 = 65001;
constexpr int kUtf16LE = 1200;
constexpr int kUtf16BE = 1201;

// The encoding a byte-order mark stands for and its length; 0 when there is none.
int ByteOrderMark(const QByteArray& bytes, int& length) {
  length = 0;
  if (bytes.startsWith("\xEF\xBB\xBF")) {
    length = 3;
    return kUtf8;
  }
  if (bytes.startsWith("\xFF\xFE")) {
    length = 2;
    return kUtf16LE;
  }
  if (bytes.startsWith("\xFE\xFF")) {
    length = 2;
    return kUtf16BE;
  }
  return 0;
}

}  // namespace

TResult TDelimitedTextReader::Decode(const QByteArray& bytes, const TDelimitedTextOptions& options,
                                     QString& text) {
  TResult result;
  int codePage = options.codePage <= 0 ? kUtf8 : options.codePage;
  int markLength = 0;
  const int marked = ByteOrderMark(bytes, markLength);
  if (marked != 0 && (options.detectByteOrderMark || marked == codePage)) {
    codePage = marked;
  } else {
    markLength = 0;
  }
  const QByteArray body = bytes.mid(markLength);
  switch (codePage) {
    case kUtf8:
      text = QString::fromUtf8(body);
      break;
    case kUtf16LE:
    case kUtf16BE: {
      QStringDecoder decoder(codePage == kUtf16LE ? QStringConverter::Utf16LE
                                                  : QStringConverter::Utf16BE);
      text = decoder.decode(body);
      break;
    }
    default:
      if (CodePageName(codePage).isEmpty()) {
        result.ErrS = QStringLiteral("The encoding %1 is not known.").arg(codePage);
        return result;
      }
      text = CodePageToUnicode(body, codePage);
      break;
  }
  return result;
}

TResult TDelimitedTextReader::Read(const QByteArray& bytes, const QString& sheetName,
                                   const TDelimitedTextOptions& options, TReadContext& context) {
  QString text;
  TResult result = Decode(bytes, options, text);
  if (!result.IsOk()) return result;
  context.Book().AddSheet(sheetName);
  if (!context.ChooseSheets()) return result;

  const QChar delimiter = options.delimiter;
  const QChar quote = options.quote;
  const bool quoting = !quote.isNull();
  const bool splitting = !delimiter.isNull();
  int row = 0;
  int col = 0;
  QString field;
  bool quoted = false;     // inside a quoted part
  bool fieldStart = true;  // nothing of the field read yet
  auto flush = [&]() {
    if (!field.isEmpty() && col < kMaxSheetColumns) {
      if (!context.AddCell(0, row, col, TCellValue::Text(field))) return false;
    }
    field.clear();
    ++col;
    fieldStart = true;
    return true;
  };
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = text.at(i);
    if (quoted) {
      if (c == quote) {
        if (i + 1 < n && text.at(i + 1) == quote) {
          field.append(quote);
          ++i;
        } else {
          quoted = false;
        }
      } else {
        field.append(c);
      }
      continue;
    }
    if (quoting && c == quote && fieldStart) {
      quoted = true;
      fieldStart = false;
    } else if (splitting && c == delimiter) {
      if (!flush()) return result;
    } else if (c == '\r' || c == '\n') {
      if (!flush()) return result;
      if (c == '\r' && i + 1 < n && text.at(i + 1) == '\n') ++i;
      if (++row >= kMaxSheetRows) return result;
      col = 0;
    } else {
      field.append(c);
      fieldStart = false;
    }
  }
  if (!field.isEmpty() || col > 0) flush();
  return result;
}

}  // namespace kp
