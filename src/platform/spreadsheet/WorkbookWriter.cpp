/*
 * Collects a sheet's rows in a map by row number and, on saving, hands the whole object to the
 * .xlsx or .ods writer under a temporary name that WriteFileSafely supplies. AddRow checks and
 * adjusts the cells before it stores them, so saving works on rows already within the sheet's
 * limits. The text conversions ask the system region for its formats at each call, and writing and
 * reading dates share the same two patterns so that one can read the other.
 */
#include "platform/spreadsheet/WorkbookWriter.h"

#include "foundation/FormatSettings.h"
#include "foundation/SafeFile.h"
#include "platform/spreadsheet/CellReference.h"
#include "platform/spreadsheet/OdsWriter.h"
#include "platform/spreadsheet/XlsxWriter.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>

#include <cmath>

namespace kp {

namespace {

// Integers beyond 2^53 lose digits as spreadsheet numbers.
constexpr qint64 kMaxExactInteger = 9007199254740992;

// A pattern with a two-digit year is widened, so dd.MM.yy becomes dd.MM.yyyy. The check comes
// first because replacing yy inside yyyy would double it to eight letters.
QString ShortDateFormat() {
  QString format = QLocale::system().dateFormat(QLocale::ShortFormat);
  if (!format.contains(QLatin1String("yyyy")))
    format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
  return format;
}

// Dropping each t takes the time zone out of the pattern, and trimming removes the blank left
// behind in a form such as HH:mm:ss t.
QString LongTimeFormat() {
  QString format = QLocale::system().timeFormat(QLocale::LongFormat);
  format.remove('t');
  return format.trimmed();
}

QDateTime ToQDateTime(TDateTime value) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0;
  double second = 0;
  if (!DateTimeToParts(value, year, month, day, hour, minute, second)) return {};
  const int wholeSeconds = static_cast<int>(second);
  return QDateTime(QDate(year, month, day),
                   QTime(hour, minute, wholeSeconds,
                         static_cast<int>(std::lround((second - wholeSeconds) * 1000)) % 1000));
}

TDateTime FromQDateTime(const QDateTime& dt) {
  const QTime t = dt.time();
  return DateTimeFromParts(dt.date().year(), dt.date().month(), dt.date().day(), t.hour(),
                           t.minute(), t.second() + t.msec() / 1000.0);
}

}  // namespace

TWriteCell TWriteCell::Text(QString value) {
  TWriteCell cell;
  cell.text = std::move(value);
  return cell;
}

TWriteCell TWriteCell::Number(double value) {
  TWriteCell cell;
  cell.type = TWriteCellType::wtNumber;
  cell.number = value;
  return cell;
}

TWriteCell TWriteCell::Date(TDateTime value) {
  TWriteCell cell;
  cell.type = TWriteCellType::wtDate;
  cell.number = value;
  return cell;
}

// The double keeps every digit only up to 2^53 either way. CellFromText checks that before it
// calls this; a direct caller has to do so itself.
TWriteCell TWriteCell::Integer(qint64 value) {
  TWriteCell cell;
  cell.type = TWriteCellType::wtInteger;
  cell.number = static_cast<double>(value);
  return cell;
}

TWorkbookWriter::TWorkbookWriter(QString sheetName) : sheetName_(std::move(sheetName)) {}

// The checks that can refuse the row come before anything is stored, so after an error an earlier
// row of the same number is still there.
TResult TWorkbookWriter::AddRow(int row, std::vector<TWriteCell> cells, const QByteArray& image) {
  TResult result;
  if (row < 0 || row >= kMaxSheetRows) {
    result.ErrS = QStringLiteral("Row %1 is outside the sheet.").arg(row);
    return result;
  }
  // A row of exactly kMaxSheetColumns cells is refused too, which leaves a column for the picture
  // after the last cell.
  if (static_cast<int>(cells.size()) >= kMaxSheetColumns) {
    result.ErrS = QStringLiteral("A row has at most %1 cells.").arg(kMaxSheetColumns - 1);
    return result;
  }
  if (!image.isEmpty() && ImageFormat(image).isEmpty()) {
    result.ErrS =
        QStringLiteral("The picture of row %1 is no PNG, JPEG, GIF or BMP image.").arg(row);
    return result;
  }
  for (TWriteCell& cell : cells) {
    if (cell.type == TWriteCellType::wtText && cell.text.size() > kMaxCellTextLength)
      cell.text.truncate(kMaxCellTextLength);
    // NaN and infinity become an empty text cell rather than an error; the cell stays in the list
    // so that those after it keep their columns.
    if (cell.type != TWriteCellType::wtText && !std::isfinite(cell.number))
      cell = TWriteCell::Text(QString());
  }
  rows_[row] = TWriteRow{std::move(cells), image};
  return result;
}

TResult TWorkbookWriter::SaveToFile(const QString& fileName, TSpreadsheetFormat format) const {
  TResult result;
  if (format == TSpreadsheetFormat::sfXls) {
    result.ErrS = QStringLiteral(
        "The Excel 97-2003 format (.xls) cannot be written. Save the file as .xlsx instead.");
    return result;
  }
  if (format != TSpreadsheetFormat::sfXlsx && format != TSpreadsheetFormat::sfOds) {
    result.ErrS = QStringLiteral("Workbooks are written as .xlsx or .ods only.");
    return result;
  }
  // The file replaces a link at the name rather than what it points to; a new file gets 0644.
  TSafeFileOptions options;
  options.noFollow = true;
  if (!QFileInfo::exists(fileName)) options.mode = 0644;
  const QString error = WriteFileSafely(
      fileName,
      [&](const QString& temporaryFileName) {
        result = format == TSpreadsheetFormat::sfXlsx ? TXlsxWriter::Write(*this, temporaryFileName)
                                                      : TOdsWriter::Write(*this, temporaryFileName);
        return result.ErrS;
      },
      options);
  // The writer's own error takes precedence. Otherwise the text from WriteFileSafely is passed on,
  // which also covers failures outside the callback.
  if (result.IsOk()) result.ErrS = error;
  return result;
}

// A conversion that fails leaves the switch and ends at the last line, which keeps the text
// untrimmed, as it came.
TWriteCell TWorkbookWriter::CellFromText(const QString& text, int typeCode) {
  switch (typeCode) {
    case 1: {
      double value = 0;
      if (TryStrToFloat(text.trimmed(), FormatSettings().decimalSeparator, value) &&
          std::isfinite(value))
        return TWriteCell::Number(value);
      break;
    }
    case 2: {
      TDateTime value = 0;
      if (ParseDateTimeText(text, value)) return TWriteCell::Date(value);
      break;
    }
    case 3: {
      qint64 value = 0;
      // 9007199254740992 still becomes an integer cell, 9007199254740993 stays text.
      if (TryStrToInt64(text.trimmed(), value) && value <= kMaxExactInteger &&
          value >= -kMaxExactInteger)
        return TWriteCell::Integer(value);
      break;
    }
    default:
      break;
  }
  return TWriteCell::Text(text);
}

QString TWorkbookWriter::DateTimeText(TDateTime value) {
  const QDateTime dt = ToQDateTime(value);
  if (!dt.isValid()) return {};
  const QLocale locale = QLocale::system();
  QString text = locale.toString(dt.date(), ShortDateFormat());
  if (dt.time() != QTime(0, 0)) text += ' ' + locale.toString(dt.time(), LongTimeFormat());
  return text;
}

// Tries the region's forms first, then the ISO ones, and takes the first that gives a valid date;
// value changes only on success.
bool TWorkbookWriter::ParseDateTimeText(const QString& text, TDateTime& value) {
  const QString s = text.trimmed();
  if (s.isEmpty()) return false;
  const QLocale locale = QLocale::system();
  QDateTime dt = locale.toDateTime(s, ShortDateFormat() + ' ' + LongTimeFormat());
  // DateTimeText leaves out the time at midnight, so a date alone is read as 00:00. An invalid
  // date makes the QDateTime invalid too, and the next form is tried.
  if (!dt.isValid()) dt = QDateTime(locale.toDate(s, ShortDateFormat()), QTime(0, 0));
  if (!dt.isValid()) dt = QDateTime::fromString(s, Qt::ISODateWithMs);
  if (!dt.isValid()) dt = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  if (!dt.isValid()) dt = QDateTime(QDate::fromString(s, Qt::ISODate), QTime(0, 0));
  if (!dt.isValid()) return false;
  value = FromQDateTime(dt);
  return true;
}

QString TWorkbookWriter::ImageFormat(const QByteArray& data) {
  if (data.startsWith("\x89PNG\r\n\x1a\n")) return QStringLiteral("png");
  if (data.startsWith("\xFF\xD8\xFF")) return QStringLiteral("jpeg");
  if (data.startsWith("GIF87a") || data.startsWith("GIF89a")) return QStringLiteral("gif");
  if (data.startsWith("BM") && data.size() > 54) return QStringLiteral("bmp");
  return {};
}

}  // namespace kp
