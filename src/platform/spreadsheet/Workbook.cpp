/*
 * Opens a workbook by its requested format and first bytes and hands the data to the matching
 * reader, which works through a read context. Opening from a file or from bytes, stored or
 * virtual, goes through the one private Read. Cells hold indexes of styles and rich texts, and
 * styles hold indexes of number formats and fonts, so the shown text and the HTML are put together
 * through these lists when asked for.
 */
#include "platform/spreadsheet/Workbook.h"

#include "foundation/ZipReader.h"
#include "platform/spreadsheet/DelimitedTextReader.h"
#include "platform/spreadsheet/OdsReader.h"
#include "platform/spreadsheet/ReadContext.h"
#include "platform/spreadsheet/XlsReader.h"
#include "platform/spreadsheet/XlsxReader.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

namespace kp {

namespace {

const QByteArray kZipMagic("PK\x03\x04", 4);
const QByteArray kOle2Magic("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);

// Returns sfDetect when the package has none of these entries, and Read then reports an error
// instead of calling a reader.
TSpreadsheetFormat FormatOfPackage(const TZipReader& zip) {
  if (zip.Contains(QStringLiteral("xl/workbook.xml")) ||
      zip.Contains(QStringLiteral("[Content_Types].xml")))
    return TSpreadsheetFormat::sfXlsx;
  if (zip.Contains(QStringLiteral("content.xml"))) return TSpreadsheetFormat::sfOds;
  return TSpreadsheetFormat::sfDetect;
}

QString UnknownFormatText(const QString& path) {
  return path.isEmpty()
             ? QStringLiteral("The data is no workbook in a format this program reads.")
             : QStringLiteral("The file \"%1\" is no workbook in a format this program reads.")
                   .arg(path);
}

// Style, Font and NumberFormat return references to these for an index out of range, so they have
// to outlive the calls.
const TCellStyle kDefaultStyle;
const TCellFont kDefaultFont;
const TNumberFormat kGeneralFormat;

}  // namespace

TWorkbook::TWorkbook() { Clear(); }

void TWorkbook::Clear() {
  sheets_.clear();
  activeSheet_ = 0;
  date1904_ = false;
  // Format 0 is there from the start, so a default TCellStyle finds its format and the first
  // AddNumberFormat returns 1. Fonts and styles start empty, so their first index is 0.
  formats_.assign(1, TNumberFormat());
  fonts_.clear();
  styles_.clear();
  richTexts_.clear();
}

TResult TWorkbook::Open(const QString& path, const TOpenOptions& options) {
  return Read(path, nullptr, options, nullptr);
}

TResult TWorkbook::OpenData(const QByteArray& data, const TOpenOptions& options) {
  return Read(QString(), &data, options, nullptr);
}

TResult TWorkbook::ReadVirtual(const QString& path, const TOpenOptions& options,
                               const TVirtualModeHandler& handler) {
  // This workbook lives only for the call. The callbacks may use the reference they are given
  // while they run, but must not keep it.
  TWorkbook book;
  return book.Read(path, nullptr, options, &handler);
}

TResult TWorkbook::ReadVirtualData(const QByteArray& data, const TOpenOptions& options,
                                   const TVirtualModeHandler& handler) {
  TWorkbook book;
  return book.Read(QString(), &data, options, &handler);
}

// Data that is not null is read in place of the path. The workbook is cleared before anything is
// opened, so its earlier content is gone even when the file cannot be opened.
TResult TWorkbook::Read(const QString& path, const QByteArray* data, const TOpenOptions& options,
                        const TVirtualModeHandler* handler) {
  Clear();
  TResult result;
  TReadContext context(*this, handler);
  TSpreadsheetFormat format = options.format;

  if (format == TSpreadsheetFormat::sfDelimitedText) {
    if (data) {
      result = TDelimitedTextReader::Read(*data, QStringLiteral("Sheet1"), options.text, context);
    } else {
      // Read from the file piece by piece: a large file is never held whole.
      QFile file(path);
      if (!file.open(QIODevice::ReadOnly)) {
        result.ErrS = QStringLiteral("Cannot open \"%1\": %2").arg(path, file.errorString());
        return result;
      }
      result = TDelimitedTextReader::Read(file, QFileInfo(path).completeBaseName(), options.text,
                                          context);
    }
  } else {
    QByteArray head;
    if (data) {
      // Eight bytes cover the longer of the two signatures; shorter input simply fails to match
      // it.
      head = data->left(8);
    } else {
      // This handle closes at the end of the block, before a reader opens the same path again.
      QFile file(path);
      if (!file.open(QIODevice::ReadOnly)) {
        result.ErrS = QStringLiteral("Cannot open \"%1\": %2").arg(path, file.errorString());
        return result;
      }
      head = file.read(8);
    }
    // A zip package asked for as .xls skips this branch and, as its first bytes do not match the
    // other signature either, ends as an unknown format.
    if (head.startsWith(kZipMagic) && format != TSpreadsheetFormat::sfXls) {
      TZipReader zip(TZipReader::TNames::IgnoreCase);
      result = data ? zip.OpenData(*data) : zip.Open(path);
      if (!result.IsOk()) return result;
      // Only an open choice is detected. A format the caller named is kept, so a package opened as
      // sfOds goes to the .ods reader whatever entries it has.
      if (format == TSpreadsheetFormat::sfDetect) format = FormatOfPackage(zip);
      if (format == TSpreadsheetFormat::sfXlsx) {
        result = TXlsxReader::Read(zip, context);
      } else if (format == TSpreadsheetFormat::sfOds) {
        result = TOdsReader::Read(zip, context);
      } else if (zip.Contains(QStringLiteral("xl/workbook.bin"))) {
        result.ErrS = QStringLiteral("Binary Excel workbooks (.xlsb) are not supported.");
      } else {
        result.ErrS = UnknownFormatText(path);
      }
    } else if (head.startsWith(kOle2Magic) &&
               (format == TSpreadsheetFormat::sfDetect || format == TSpreadsheetFormat::sfXls)) {
      if (data) {
        // freexl reads files only.
        QTemporaryFile file;
        // The flush hands the buffered bytes to the system before the reader opens the file by
        // name. The temporary file is deleted when it leaves this block, so the read has to finish
        // inside it.
        if (!file.open() || file.write(*data) != data->size() || !file.flush()) {
          result.ErrS = QStringLiteral("Cannot write a temporary file: ") + file.errorString();
          return result;
        }
        result = TXlsReader::Read(file.fileName(), context);
      } else {
        result = TXlsReader::Read(path, context);
      }
    } else {
      result.ErrS = UnknownFormatText(path);
    }
  }
  // An error of the reader itself keeps its own message; the callback's message is used only when
  // the reader reports success.
  if (result.IsOk() && !context.CallbackError().isEmpty()) result.ErrS = context.CallbackError();
  // A failed open leaves an empty workbook and not the sheets read so far. With a handler, the
  // workbook is a local of the virtual-mode methods and is dropped anyway.
  if (!result.IsOk() && !handler) Clear();
  if (activeSheet_ >= SheetCount()) activeSheet_ = 0;
  return result;
}

QString TWorkbook::SheetName(int index) const {
  return index >= 0 && index < SheetCount() ? sheets_[index].Name() : QString();
}

QStringList TWorkbook::SheetNames() const {
  QStringList names;
  for (const TSheet& sheet : sheets_) names << sheet.Name();
  return names;
}

int TWorkbook::SheetIndexByName(const QString& name) const {
  for (int i = 0; i < SheetCount(); ++i)
    if (sheets_[i].Name().compare(name, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

void TWorkbook::SetActiveSheet(int index) {
  // Checked against the sheets present now, so a sheet has to be added before it can be made
  // active; other indexes leave the choice as it was.
  if (index >= 0 && index < SheetCount()) activeSheet_ = index;
}

// Checks the sheet index for the methods below: once it returns a cell, they can index sheets_
// directly.
const TCell* TWorkbook::FindCell(int sheet, int row, int col) const {
  if (sheet < 0 || sheet >= SheetCount()) return nullptr;
  return sheets_[sheet].FindCell(row, col);
}

TCellValue TWorkbook::CellValue(int sheet, int row, int col) const {
  const TCell* cell = FindCell(sheet, row, col);
  return cell ? cell->value : TCellValue();
}

QString TWorkbook::DisplayText(int sheet, int row, int col) const {
  const TCell* cell = FindCell(sheet, row, col);
  if (!cell) return {};
  // A text given by the file wins over the number format; an empty one counts as not given.
  const QString shown = sheets_[sheet].ShownText(row, col);
  if (!shown.isEmpty()) return shown;
  return FormatValue(cell->value, cell->styleIndex);
}

THorizontalAlignment TWorkbook::HorizontalAlignment(int sheet, int row, int col) const {
  const TCell* cell = FindCell(sheet, row, col);
  return cell ? Style(cell->styleIndex).alignment : THorizontalAlignment::haGeneral;
}

const TRichText* TWorkbook::RichText(int sheet, int row, int col) const {
  const TCell* cell = FindCell(sheet, row, col);
  if (!cell || cell->richTextIndex < 0 ||
      cell->richTextIndex >= static_cast<int>(richTexts_.size()))
    return nullptr;
  // Points into the vector, so it holds only until the next AddRichText or Clear.
  return &richTexts_[cell->richTextIndex];
}

QString TWorkbook::HtmlSimple(int sheet, int row, int col) const {
  const TCell* cell = FindCell(sheet, row, col);
  if (!cell) return {};
  const TRichText* rich = RichText(sheet, row, col);
  if (rich) return rich->ToHtmlSimple();
  const QString text = DisplayText(sheet, row, col);
  // One run without a font over the whole text sends a plain cell through the same escaping as
  // rich text, with no tags added.
  return TRichText(text, {{0, static_cast<int>(text.size()), std::nullopt}}).ToHtmlSimple();
}

QString TWorkbook::HtmlFull(int sheet, int row, int col) const {
  const TCell* cell = FindCell(sheet, row, col);
  if (!cell) return {};
  const TRichText* rich = RichText(sheet, row, col);
  // Goes from cell to style to font; a bad index at either step gives the default, whose empty
  // fields add no CSS.
  const TCellFont& font = Font(Style(cell->styleIndex).fontIndex);
  if (rich) return rich->ToHtmlFull(font);
  const QString text = DisplayText(sheet, row, col);
  // Here the run takes the cell's font, so a plain cell too gets a span as soon as that font sets
  // a name, size, colour or other attribute.
  return TRichText(text, {{0, static_cast<int>(text.size()), std::nullopt}}).ToHtmlFull(font);
}

QString TWorkbook::FormatValue(const TCellValue& value, int styleIndex) const {
  // An unknown style index gives the default style, whose format index 0 leads to the first entry
  // of formats_.
  return NumberFormat(Style(styleIndex).formatIndex).Format(value);
}

const TCellStyle& TWorkbook::Style(int index) const {
  return index >= 0 && index < static_cast<int>(styles_.size()) ? styles_[index] : kDefaultStyle;
}

const TCellFont& TWorkbook::Font(int index) const {
  return index >= 0 && index < static_cast<int>(fonts_.size()) ? fonts_[index] : kDefaultFont;
}

const TNumberFormat& TWorkbook::NumberFormat(int index) const {
  return index >= 0 && index < static_cast<int>(formats_.size()) ? formats_[index] : kGeneralFormat;
}

// The reference holds until the next AddSheet, which may move the sheets to new storage.
TSheet& TWorkbook::AddSheet(const QString& name) {
  sheets_.emplace_back(name);
  return sheets_.back();
}

// Returns the index to put into a TCellStyle. Codes are not compared, so adding the same one twice
// gives two entries.
int TWorkbook::AddNumberFormat(const QString& code) {
  formats_.emplace_back(code);
  return static_cast<int>(formats_.size()) - 1;
}

int TWorkbook::AddFont(const TCellFont& font) {
  fonts_.push_back(font);
  return static_cast<int>(fonts_.size()) - 1;
}

int TWorkbook::AddStyle(const TCellStyle& style) {
  styles_.push_back(style);
  return static_cast<int>(styles_.size()) - 1;
}

// The returned index belongs in the cell's richTextIndex, which is how RichText finds the text
// again.
int TWorkbook::AddRichText(TRichText text) {
  richTexts_.push_back(std::move(text));
  return static_cast<int>(richTexts_.size()) - 1;
}

}  // namespace kp
