#include "platform/spreadsheet/XlsReader.h"

#include "platform/spreadsheet/ReadContext.h"

#include <freexl.h>

#include <QDate>
#include <QFile>
#include <QTime>

#include <memory>

namespace kp {

namespace {

struct TFreeXLCloser {
  void operator()(const void* handle) const { freexl_close(handle); }
};
using TFreeXLHandle = std::unique_ptr<const void, TFreeXLCloser>;

// freexl gives dates as "YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS" or "HH:MM:SS".
TDateTime DateTextToDateTime(const QString& text) {
  TDateTime value = 0;
  QString timeText = text;
  if (text.size() >= 10 && text.at(4) == '-') {
    const QDate date = QDate::fromString(text.left(10), Qt::ISODate);
    if (date.isValid()) value = DateTimeFromParts(date.year(), date.month(), date.day());
    timeText = text.mid(11);
  }
  const QTime time = QTime::fromString(timeText, QStringLiteral("HH:mm:ss"));
  if (time.isValid()) value += time.msecsSinceStartOfDay() / 86400000.0;
  return value;
}

}  // namespace

TResult TXlsReader::Read(const QString& path, TReadContext& context) {
  TResult result;
  const void* raw = nullptr;
  const int opened = freexl_open(QFile::encodeName(path).constData(), &raw);
  TFreeXLHandle handle(raw);
  if (opened != FREEXL_OK) {
    result.ErrS = QStringLiteral("Cannot read the Excel 97-2003 workbook \"%1\" (FreeXL error %2).")
                      .arg(path)
                      .arg(opened);
    return result;
  }
  unsigned int info = 0;
  if (freexl_get_info(raw, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK &&
      info == FREEXL_BIFF_OBFUSCATED) {
    result.ErrS = QStringLiteral("The workbook \"%1\" is protected by a password.").arg(path);
    return result;
  }
  unsigned int sheetCount = 0;
  freexl_get_info(raw, FREEXL_BIFF_SHEET_COUNT, &sheetCount);
  TWorkbook& book = context.Book();
  for (unsigned int i = 0; i < sheetCount; ++i) {
    const char* name = nullptr;
    freexl_get_worksheet_name(raw, static_cast<unsigned short>(i), &name);
    book.AddSheet(name ? QString::fromUtf8(name) : QString());
  }
  if (!context.ChooseSheets()) return result;

  for (int sheet = 0; sheet < book.SheetCount() && !context.Stopped(); ++sheet) {
    if (!context.WantsSheet(sheet)) continue;
    if (freexl_select_active_worksheet(raw, static_cast<unsigned short>(sheet)) != FREEXL_OK)
      continue;
    unsigned int rows = 0;
    unsigned short cols = 0;
    if (freexl_worksheet_dimensions(raw, &rows, &cols) != FREEXL_OK) continue;
    // The dimensions are counts; cells past them answer with an error and are skipped.
    for (unsigned int r = 0; r < rows && !context.Stopped(); ++r) {
      for (unsigned int c = 0; c < cols; ++c) {
        FreeXL_CellValue cell;
        if (freexl_get_cell_value(raw, r, static_cast<unsigned short>(c), &cell) != FREEXL_OK)
          continue;
        TCellValue value;
        QString shown;
        switch (cell.type) {
          case FREEXL_CELL_INT:
            value = TCellValue::Number(cell.value.int_value);
            break;
          case FREEXL_CELL_DOUBLE:
            value = TCellValue::Number(cell.value.double_value);
            break;
          case FREEXL_CELL_TEXT:
          case FREEXL_CELL_SST_TEXT:
            value = TCellValue::Text(QString::fromUtf8(cell.value.text_value));
            break;
          case FREEXL_CELL_DATE:
          case FREEXL_CELL_DATETIME:
          case FREEXL_CELL_TIME:
            shown = QString::fromUtf8(cell.value.text_value);
            value = TCellValue::Number(DateTextToDateTime(shown), true);
            break;
          default:
            break;
        }
        if (value.IsEmpty()) continue;
        const int row = static_cast<int>(r);
        const int col = static_cast<int>(c);
        if (!context.AddCell(sheet, row, col, std::move(value))) break;
        if (!shown.isEmpty() && !context.IsVirtual())
          book.MutableSheet(sheet).SetShownText(row, col, shown);
      }
    }
  }
  return result;
}

}  // namespace kp
