/*
 * Turns data records into a spreadsheet or a JSON file and returns an error text that is empty on
 * success. The spreadsheet path checks its input, opens a workbook and the progress window,
 * converts each field value to a text with a type code, adds the rows one by one and saves last.
 * The JSON path builds and encodes the whole text before it writes the file. Both clear the shared
 * cancel request before they show the progress window.
 */
#include "printdata/PrintDataExport.h"

#include "foundation/ByteOrderMark.h"
#include "foundation/CodePages.h"
#include "foundation/Conversions.h"
#include "foundation/FormatSettings.h"
#include "foundation/LangConst.h"
#include "foundation/SafeFile.h"
#include "foundation/UserInteraction.h"
#include "model/data/DataRecords.h"
#include "model/data/FieldProps.h"
#include "platform/spreadsheet/FunctionsLibrary.h"
#include "platform/spreadsheet/WorkbookWriter.h"

#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <exception>

namespace kp {

namespace {

// One cell's text and type code: 0 text, 1 number, 2 date, 3 integer, else the type's ordinal.
std::pair<QString, int> ExportCell(const TDataRec& record, const TFieldProps* field) {
  const QVariant value = record.GetValue(field);
  const QString text = VariantToText(value);
  const TFieldDataType type = field->FieldDataType();
  switch (type) {
    case ptFloat: {
      bool ok = false;
      const double number = value.toDouble(&ok);
      const bool isNumber =
          ok && (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float ||
                 value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong);
      if (!isNumber) return {text, 0};
      // Fifteen significant digits drop binary rounding noise, so 0.1 + 0.2 gives 0.3. The point
      // then becomes the configured decimal separator.
      return {QString::number(number, 'g', 15).replace(u'.', FormatSettings().decimalSeparator), 1};
    }
    case ptDate: {
      const QVariant formatted =
          TDataRec::GetValueFormatedByFieldType(value, field, false, false, false);
      if (formatted.typeId() == QMetaType::QDateTime)
        return {TWorkbookWriter::DateTimeText(QDateTimeToDateTime(formatted.toDateTime())), 2};
      return {VariantToText(formatted), 2};
    }
    case ptInteger: {
      const bool isInteger =
          value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong ||
          value.typeId() == QMetaType::UInt || value.typeId() == QMetaType::ULongLong;
      return isInteger ? std::pair<QString, int>{QString::number(value.toLongLong()), 3}
                       : std::pair<QString, int>{text, 0};
    }
    case ptBoolean:
      if (value.typeId() == QMetaType::Bool)
        return {value.toBool() ? QStringLiteral("true") : QStringLiteral("false"), 0};
      return {text, 0};
    default: {
      QString flat = text;
      // WriteWorkbook joins the cells of a row with line feeds, so a break inside a value would
      // start another cell. CR LF is replaced first; otherwise "A\r\nB" would get two markers
      // instead of one.
      flat.replace(QStringLiteral("\r\n"), QStringLiteral("|||"))
          .replace(u'\r', QStringLiteral("|||"))
          .replace(u'\n', QStringLiteral("|||"));
      return {flat, static_cast<int>(type)};
    }
  }
}

int FormatOfExtension(const QString& fileName) {
  const QString suffix = QFileInfo(fileName).suffix().toLower();
  if (suffix == u"xlsx") return TFunctionsLibrary::kFormatXlsx;
  if (suffix == u"ods") return TFunctionsLibrary::kFormatOds;
  if (suffix == u"xls") return TFunctionsLibrary::kFormatXls;
  // Zero stands for an unsupported extension; ExportToSpreadsheet refuses such a name before it
  // opens the workbook.
  return 0;
}

// Writes the rows; the workbook is open and closed by the caller.
QString WriteWorkbook(TFunctionsLibrary& book, const TDataRecords& records, const QString& fileName,
                      const std::vector<TFieldProps*>& tableFields) {
  std::vector<const TFieldProps*> columns;
  // The first record alone fixes the columns, so the list must not be empty, which
  // ExportToSpreadsheet checks. A field found only in later records gets no column, and a repeated
  // field gets one.
  for (const TFieldValue& value : records.Items.front()->FieldsValues) {
    const TFieldProps* field = value.Field;
    if (!field || std::find(columns.begin(), columns.end(), field) != columns.end()) continue;
    if (field->FieldPurposeType == fptTemplateVar || tableFields.empty() ||
        std::find(tableFields.begin(), tableFields.end(), field) != tableFields.end())
      columns.push_back(field);
  }
  const auto addRow = [&book](int row, const QStringList& texts, const QStringList& types) {
    QString cells = texts.join(u'\n');
    book.AddRow(cells, types.join(u'\n'), row, QByteArray());  // a single row's error is ignored
  };
  QStringList texts;
  QStringList types;
  for (const TFieldProps* field : columns) {
    texts << field->GetCaptionOrTemplateVarName();
    types << QStringLiteral("0");
  }
  addRow(0, texts, types);
  Progress::SetMaxMinPos(records.Count() - 1, 0, true);
  for (int i = 0; i < records.Count(); ++i) {
    // Leaving here skips SaveToFile, so the rows added so far are dropped with the workbook.
    if (ProgressCancelRequested()) return ExportCancelledText();
    texts.clear();
    types.clear();
    for (const TFieldProps* field : columns) {
      const auto [text, type] = ExportCell(*records.Items[i], field);
      texts << text;
      types << QString::number(type);
    }
    addRow(i + 1, texts, types);
    if (i % 256 == 0) Progress::SetPos(i);
  }
  // Row numbers start at 0 with the header: three records take rows 1 to 3 and the footer row 4.
  addRow(records.Count() + 1, {ExportFooterText()}, {QStringLiteral("0")});
  QString target = fileName;
  // On failure SaveToFile leaves its error text in target, which is why it gets a copy of the
  // name.
  if (!book.SaveToFile(target, FormatOfExtension(fileName))) return target;
  return {};
}

}  // namespace

QString ExportFooterText() {
  return LangConst("cMsg014") + u' ' + TWorkbookWriter::DateTimeText(NowDateTime());
}

QString ExportCancelledText() {
  return LangConst("cMsg238") + QStringLiteral(" (") + LangConst("cMsg013") + QStringLiteral(").");
}

QString ExportToSpreadsheet(const TDataRecords& records, const QString& fileName,
                            const std::vector<TFieldProps*>& tableFields) {
  if (records.Count() == 0) return LangConst("cMsg425");
  // The save dialog offers these three; any other name is refused rather than left unsaved.
  if (FormatOfExtension(fileName) == 0)
    return QStringLiteral("The file name must end with .xlsx, .xls or .ods: ") + fileName;
  TFunctionsLibrary book;
  QString text;
  if (!book.OpenFile(text, TFunctionsLibrary::kKindWorkbook, QString(), QString(), QString()))
    return text;
  // A cancel left over from an earlier run would otherwise stop this one at its first record.
  ClearProgressCancel();
  Progress::Execute(LangConst("cMsg013"), fileName, true, -1);
  QString error;
  // Exceptions become the returned text here, so the progress window and the workbook are closed
  // after a failure too.
  try {
    error = WriteWorkbook(book, records, fileName, tableFields);
  } catch (const std::exception& e) {
    error = QString::fromUtf8(e.what());
  }
  Progress::CloseForm();
  QString closing;
  book.CloseFile(closing);
  return error;
}

QString ExportToJSON(const TDataRecords& records, const QString& fileName, int codePage) {
  ClearProgressCancel();
  Progress::Execute(LangConst("cMsg013") + QStringLiteral(" JSON:"),
                    LangConst("cMsg013") + u'\n' + fileName, true, -1);
  Json array = Json::array();
  QString error = records.ToJSON(array, false);
  if (error.isEmpty()) {
    const QString text = QString::fromStdString(array.dump()) + QStringLiteral("\r\n");
    const QByteArray bytes = UnicodeToCodePage(text, codePage == 0 ? 65001 : codePage);
    // The text holds at least the brackets and CR LF, so an empty result can only mean that the
    // conversion failed.
    if (bytes.isEmpty()) error = QStringLiteral("Unknown code page: ") + QString::number(codePage);
    if (error.isEmpty()) error = WriteFileSafely(fileName, ByteOrderMarkFor(codePage) + bytes);
  }
  Progress::CloseForm();
  return error;
}

}  // namespace kp
