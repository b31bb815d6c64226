/*
 * Writes rows of typed cells, each row with an optional picture, to a one-sheet .xlsx file through
 * libxlsxwriter. Cell errors do not stop the loop: the first is remembered, the workbook is closed
 * in any case, and only then is the error text chosen.
 */
#include "platform/spreadsheet/XlsxWriter.h"

#include "platform/spreadsheet/WorkbookWriter.h"

#include <xlsxwriter.h>

#include <QFile>

#include <cmath>

namespace kp {

// Excel forbids these seven characters and names over 31 characters. "Q1/Q2" becomes "Q1_Q2"; a
// blank name becomes "Sheet1".
QString TXlsxWriter::ValidSheetName(const QString& name) {
  QString valid = name;
  for (QChar& c : valid)
    if (QStringLiteral("[]:*?/\\").contains(c)) c = '_';
  valid = valid.left(31);
  return valid.trimmed().isEmpty() ? QStringLiteral("Sheet1") : valid;
}

TResult TXlsxWriter::Write(const TWorkbookWriter& book, const QString& path) {
  TResult result;
  const QByteArray fileName = QFile::encodeName(path);
  lxw_workbook_options options = {};
  options.use_zip64 = LXW_TRUE;
  lxw_workbook* workbook = workbook_new_opt(fileName.constData(), &options);
  if (!workbook) {
    result.ErrS = QStringLiteral("Cannot create the workbook \"%1\".").arg(path);
    return result;
  }
  const QByteArray sheetName = ValidSheetName(book.SheetName()).toUtf8();
  lxw_worksheet* sheet = workbook_add_worksheet(workbook, sheetName.constData());
  // The library can still refuse a name, for example one that begins with an apostrophe; null lets
  // it pick its own.
  if (!sheet) sheet = workbook_add_worksheet(workbook, nullptr);
  lxw_format* dateTimeFormat = workbook_add_format(workbook);
  format_set_num_format(dateTimeFormat, "yyyy-mm-dd hh:mm:ss");
  lxw_format* dateFormat = workbook_add_format(workbook);
  format_set_num_format(dateFormat, "yyyy-mm-dd");
  lxw_format* integerFormat = workbook_add_format(workbook);
  format_set_num_format(integerFormat, "0");

  lxw_error firstError = LXW_NO_ERROR;
  // Later errors are often mere consequences, so the first one is reported.
  auto keep = [&](lxw_error error) {
    if (error != LXW_NO_ERROR && firstError == LXW_NO_ERROR) firstError = error;
  };
  for (const auto& [rowIndex, row] : book.Rows()) {
    const auto r = static_cast<lxw_row_t>(rowIndex);
    lxw_col_t c = 0;
    for (const TWriteCell& cell : row.cells) {
      switch (cell.type) {
        case TWriteCellType::wtText:
          if (!cell.text.isEmpty())
            keep(worksheet_write_string(sheet, r, c, cell.text.toUtf8().constData(), nullptr));
          break;
        case TWriteCellType::wtNumber:
          keep(worksheet_write_number(sheet, r, c, cell.number, nullptr));
          break;
        case TWriteCellType::wtInteger:
          keep(worksheet_write_number(sheet, r, c, cell.number, integerFormat));
          break;
        case TWriteCellType::wtDate: {
          // A date without a fraction is a whole day: 45000 shows the date alone, 45000.5 also
          // 12:00:00.
          const bool dayOnly = cell.number == std::floor(cell.number);
          keep(worksheet_write_number(sheet, r, c, cell.number,
                                      dayOnly ? dateFormat : dateTimeFormat));
          break;
        }
      }
      // Advances for empty texts too, so later cells keep their column. After three cells c is 3,
      // and the picture goes into column D.
      ++c;
    }
    if (!row.image.isEmpty()) {
      keep(worksheet_insert_image_buffer(
          sheet, r, c, reinterpret_cast<const unsigned char*>(row.image.constData()),
          static_cast<size_t>(row.image.size())));
    }
  }
  // Closing writes the file and frees the workbook, so it must run even after an error, and the
  // sheet and formats must not be used afterwards.
  const lxw_error closed = workbook_close(workbook);
  if (firstError != LXW_NO_ERROR) {
    result.ErrS =
        QStringLiteral("Cannot write the workbook: ") + QString::fromUtf8(lxw_strerror(firstError));
  } else if (closed != LXW_NO_ERROR) {
    result.ErrS = QStringLiteral("Cannot write the workbook \"%1\": %2")
                      .arg(path, QString::fromUtf8(lxw_strerror(closed)));
  }
  return result;
}

}  // namespace kp
