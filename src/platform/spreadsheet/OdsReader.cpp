/*
 * Streams content.xml of an OpenDocument spreadsheet into the workbook of a TReadContext. In
 * virtual mode a first pass gathers the sheet names and the context chooses its sheets before the
 * cell pass; otherwise one pass adds sheets as it meets them. The content handler works as a state
 * machine on element depths: a cell is built from its attributes and paragraphs, held until its
 * row ends, and then written out once for each repeated column and row. Images are only noted
 * while parsing and are read from the zip afterwards, followed by the active sheet from
 * settings.xml.
 */
#include "platform/spreadsheet/OdsReader.h"

#include "foundation/Conversions.h"
#include "foundation/ZipReader.h"
#include "platform/spreadsheet/CellReference.h"
#include "platform/spreadsheet/ReadContext.h"
#include "platform/spreadsheet/XmlPushParser.h"

#include <QDateTime>
#include <QRegularExpression>

#include <charconv>
#include <cstdlib>
#include <cstring>

namespace kp {

namespace {

constexpr std::string_view kOfficeNs = "urn:oasis:names:tc:opendocument:xmlns:office:1.0";
constexpr std::string_view kTableNs = "urn:oasis:names:tc:opendocument:xmlns:table:1.0";
constexpr std::string_view kTextNs = "urn:oasis:names:tc:opendocument:xmlns:text:1.0";
constexpr std::string_view kDrawNs = "urn:oasis:names:tc:opendocument:xmlns:drawing:1.0";
constexpr std::string_view kXlinkNs = "http://www.w3.org/1999/xlink";
constexpr std::string_view kSvgNs = "urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0";
constexpr std::string_view kCalcExtNs =
    "urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0";
constexpr std::string_view kConfigNs = "urn:oasis:names:tc:opendocument:xmlns:config:1.0";

// A missing attribute comes in as null and becomes an empty string, so callers need no check of
// their own.
QString Utf8Text(const char* text) { return text ? QString::fromUtf8(text) : QString(); }

// Reads a repeat or span count. Missing, unreadable, zero and negative counts become 1, so
// positions still move forward; the cap is applied before narrowing to int.
int Count(const char* text) {
  if (!text) return 1;
  const long long n = std::strtoll(text, nullptr, 10);
  return n < 1 ? 1 : static_cast<int>(std::min<long long>(n, kMaxSheetRows));
}

// Converts a length with a unit to EMU, 914400 to the inch: "1.5in" gives 1371600 and "10mm" gives
// 360000. A missing text, an unknown unit or a number without a unit gives 0.
qint64 LengthToEmu(const char* text) {
  if (!text) return 0;
  static const QRegularExpression form(QStringLiteral("^\\s*(-?[0-9.]+)\\s*([a-z]*)\\s*$"));
  const QRegularExpressionMatch m = form.match(QString::fromUtf8(text));
  if (!m.hasMatch()) return 0;
  const double value = m.captured(1).toDouble();
  const QString unit = m.captured(2);
  const double perUnit = unit == "in"   ? 914400
                         : unit == "cm" ? 360000
                         : unit == "mm" ? 36000
                         : unit == "pt" ? 12700
                         : unit == "pc" ? 152400
                         : unit == "px" ? 9525
                                        : 0;
  qint64 emu = 0;
  return TryFloatToInt64(value * perUnit, emu) ? emu : 0;
}

// Tries the full ISO form first, then the first ten characters as a date at midnight, and gives 0
// when neither parses. Milliseconds go into the seconds as a fraction, so 30 s and 250 ms become
// 30.25.
TDateTime OdsDateToDateTime(const QString& text) {
  QDateTime dt = QDateTime::fromString(text, Qt::ISODateWithMs);
  if (!dt.isValid()) dt = QDateTime(QDate::fromString(text.left(10), Qt::ISODate), QTime(0, 0));
  if (!dt.isValid()) return 0;
  const QTime t = dt.time();
  return DateTimeFromParts(dt.date().year(), dt.date().month(), dt.date().day(), t.hour(),
                           t.minute(), t.second() + t.msec() / 1000.0);
}

// "PT13H45M00S" (optionally with days) to the fraction of a day.
double DurationToDays(const QString& text) {
  static const QRegularExpression form(
      QStringLiteral("^(-)?P(?:([0-9.]+)D)?(?:T(?:([0-9.]+)H)?(?:([0-9.]+)M)?(?:([0-9.]+)S)?)?$"));
  const QRegularExpressionMatch m = form.match(text.trimmed());
  if (!m.hasMatch()) return 0;
  // Parts missing from the text are empty captures and count as 0. Hours may exceed a day: "PT36H"
  // gives 1.5, and "PT13H45M00S" gives 13/24 + 45/1440, about 0.5729.
  const double days = m.captured(2).toDouble() + m.captured(3).toDouble() / 24 +
                      m.captured(4).toDouble() / 1440 + m.captured(5).toDouble() / 86400;
  return m.captured(1).isEmpty() ? days : -days;
}

bool IsTable(std::string_view ns, std::string_view local, std::string_view name) {
  return ns == kTableNs && local == name;
}

// Collects the sheet names in a first pass (virtual mode needs them before any cell).
class TNamesHandler : public TXmlHandler {
 public:
  QStringList names;
  void StartElement(std::string_view ns, std::string_view local, const char** a) override {
    ++depth_;
    if (ns == kOfficeNs && local == "spreadsheet") spreadsheetDepth_ = depth_;
    // Only direct children of the spreadsheet element are sheets; tables nested in cells are not.
    // TContentHandler uses the same test, and must, because its sheet numbers index the list built
    // from these names.
    if (spreadsheetDepth_ > 0 && depth_ == spreadsheetDepth_ + 1 && IsTable(ns, local, "table"))
      names << Utf8Text(Attribute(a, "name", kTableNs));
  }
  void EndElement(std::string_view, std::string_view) override { --depth_; }

 private:
  int depth_ = 0;
  int spreadsheetDepth_ = 0;
};

// A cell waiting for the end of its row. It stands for repeat neighbouring columns starting at
// col; shownText stays empty unless the file's text differs from the value's plain text.
struct TPendingCell {
  int col = 0;
  int repeat = 1;
  TCellValue value;
  QString shownText;
};

// An image met while parsing. href is the name of its zip entry, whose bytes TOdsReader::Read()
// loads after the parse.
struct TPendingOdsImage {
  int sheet = 0;
  QString name;
  QString href;
  TImageAnchor anchor;
};

// Handles each event by the first state that applies: inside a skipped element, inside a cell,
// then the sheet and row structure. depth_ is updated before any of these checks, so it stays
// right in skipped parts too.
class TContentHandler : public TXmlHandler {
 public:
  TContentHandler(TReadContext& context, bool sheetsKnown)
      : context_(context), book_(context.Book()), sheetsKnown_(sheetsKnown) {}
  std::vector<TPendingOdsImage> images;

  void StartElement(std::string_view ns, std::string_view local, const char** a) override {
    ++depth_;
    // skipDepth_ starts at 1 on the element to ignore and follows the nesting below it, so it
    // returns to 0 exactly at that element's own end tag.
    if (skipDepth_ > 0) {
      ++skipDepth_;
      return;
    }
    if (inCell_) {
      StartInCell(ns, local, a);
      return;
    }
    if (ns == kOfficeNs && local == "spreadsheet") {
      spreadsheetDepth_ = depth_;
    } else if (spreadsheetDepth_ > 0 && depth_ == spreadsheetDepth_ + 1 &&
               IsTable(ns, local, "table")) {
      // Counts unwanted sheets as well, which keeps the number equal to the sheet's index in the
      // workbook.
      ++sheet_;
      if (!sheetsKnown_) book_.AddSheet(Utf8Text(Attribute(a, "name", kTableNs)));
      inTable_ = context_.WantsSheet(sheet_);
      row_ = 0;
    } else if (!inTable_) {
      return;
    } else if (IsTable(ns, local, "table-row")) {
      // Only remembered here; EndRow() applies it once the row's cells are known.
      rowRepeat_ = Count(Attribute(a, "number-rows-repeated", kTableNs));
      col_ = 0;
      cells_.clear();
    } else if (IsTable(ns, local, "table-cell") || IsTable(ns, local, "covered-table-cell")) {
      StartCell(local == "covered-table-cell", a);
    } else if (ns == kOfficeNs && local == "annotation") {
      skipDepth_ = 1;
    }
  }

  void EndElement(std::string_view ns, std::string_view local) override {
    --depth_;
    if (skipDepth_ > 0) {
      --skipDepth_;
      return;
    }
    if (inCell_) {
      // depth_ is already lowered, so depth_ + 1 is the depth of the element that ends. Comparing
      // depths keeps a nested element from closing the cell.
      if (depth_ + 1 == cellDepth_) {
        EndCell();
      } else if (ns == kTextNs && local == "p") {
        --paragraphDepth_;
      }
      return;
    }
    if (!inTable_) return;
    if (IsTable(ns, local, "table-row")) {
      EndRow();
    } else if (IsTable(ns, local, "table") && depth_ == spreadsheetDepth_) {
      inTable_ = false;
      // A virtual read stops after the first wanted sheet, leaving the rest of content.xml
      // unparsed.
      if (context_.IsVirtual()) RequestStop();
    }
  }

  void Characters(std::string_view text) override {
    // Text outside paragraphs, such as indentation between elements, is no cell text.
    if (inCell_ && skipDepth_ == 0 && paragraphDepth_ > 0) text_.append(text);
  }

 private:
  // Resets everything kept per cell, since the same members serve one cell after another, and then
  // reads the attributes. EndCell() interprets them, because the text is complete only there.
  void StartCell(bool covered, const char** a) {
    inCell_ = true;
    cellDepth_ = depth_;
    covered_ = covered;
    paragraphs_ = 0;
    paragraphDepth_ = 0;
    text_.clear();
    cell_ = TPendingCell();
    cell_.col = col_;
    valueType_.clear();
    valueAttr_.clear();
    dateAttr_.clear();
    timeAttr_.clear();
    boolAttr_.clear();
    stringAttr_.reset();
    isFormula_ = false;
    int colSpan = 1;
    int rowSpan = 1;
    bool error = false;
    // One pass over the attributes: cells are by far the most frequent element.
    for (const char** at = a; *at; at += 2) {
      // Names arrive as namespace and local name joined by \x01; a name without a namespace has no
      // separator and is passed over.
      const std::string_view name(at[0]);
      const size_t split = name.rfind('\x01');
      if (split == std::string_view::npos) continue;
      const std::string_view ns = name.substr(0, split);
      const std::string_view local = name.substr(split + 1);
      const char* value = at[1];
      if (ns == kOfficeNs) {
        if (local == "value-type")
          valueType_ = value;
        else if (local == "value")
          valueAttr_ = value;
        else if (local == "date-value")
          dateAttr_ = value;
        else if (local == "time-value")
          timeAttr_ = value;
        else if (local == "boolean-value")
          boolAttr_ = value;
        else if (local == "string-value")
          stringAttr_ = Utf8Text(value);
      } else if (ns == kTableNs) {
        // Count() limits to the number of rows, so columns need this tighter limit.
        if (local == "number-columns-repeated")
          cell_.repeat = std::min(Count(value), kMaxSheetColumns);
        else if (local == "number-columns-spanned")
          colSpan = Count(value);
        else if (local == "number-rows-spanned")
          rowSpan = Count(value);
        else if (local == "formula")
          isFormula_ = true;
      } else if (ns == kCalcExtNs && local == "value-type") {
        error = std::strcmp(value, "error") == 0;
      }
    }
    // Applied after the loop because attributes come in any order, and a later office value-type
    // would otherwise overwrite the error.
    if (error) valueType_ = "error";
    // The range includes both ends: a cell at row 4, column 2 spanning 2 rows and 3 columns gives
    // {4, 2, 5, 4}. It is recorded even if the cell turns out empty.
    if (!covered && (colSpan > 1 || rowSpan > 1) && !context_.IsVirtual())
      book_.MutableSheet(sheet_).AddMergedRange(
          {row_, col_, row_ + rowSpan - 1, col_ + colSpan - 1});
  }

  void StartInCell(std::string_view ns, std::string_view local, const char** a) {
    if (ns == kTextNs && local == "p") {
      // The break goes before each paragraph but the first, so two paragraphs "a" and "b" give
      // "a\nb" with no break at the end.
      if (paragraphs_++ > 0) text_.push_back('\n');
      ++paragraphDepth_;
    } else if (paragraphDepth_ > 0 && ns == kTextNs && local == "s") {
      // A missing count means one blank. The limit of 1000 keeps a huge count from blowing up the
      // text.
      text_.append(static_cast<size_t>(std::min(Count(Attribute(a, "c", kTextNs)), 1000)), ' ');
    } else if (paragraphDepth_ > 0 && ns == kTextNs && local == "tab") {
      text_.push_back('\t');
    } else if (paragraphDepth_ > 0 && ns == kTextNs && local == "line-break") {
      text_.push_back('\n');
    } else if (ns == kOfficeNs && local == "annotation") {
      skipDepth_ = 1;
    } else if (ns == kDrawNs && local == "frame") {
      frame_ = TPendingOdsImage();
      frame_.sheet = sheet_;
      frame_.name = Utf8Text(Attribute(a, "name", kDrawNs));
      frame_.anchor.fromRow = row_;
      frame_.anchor.fromCol = col_;
      frame_.anchor.fromColOffsetEmu = LengthToEmu(Attribute(a, "x", kSvgNs));
      frame_.anchor.fromRowOffsetEmu = LengthToEmu(Attribute(a, "y", kSvgNs));
      if (const char* end = Attribute(a, "end-cell-address", kTableNs)) {
        const QString address = Utf8Text(end);
        // Keeps what follows the last dot and drops the dollar signs, so "Sheet1.$D$9" is parsed
        // as "D9".
        ParseCellReference(address.mid(address.lastIndexOf('.') + 1).remove('$'),
                           frame_.anchor.toRow, frame_.anchor.toCol);
      }
      inFrame_ = true;
    } else if (inFrame_ && ns == kDrawNs && local == "image") {
      const QString href = Utf8Text(Attribute(a, "href", kXlinkNs));
      if (!href.isEmpty() && !context_.IsVirtual() && !covered_) {
        frame_.href = href.startsWith(QLatin1String("./")) ? href.mid(2) : href;
        images.push_back(frame_);
      }
      // Only the first image of a frame is taken; later ones in the same frame are alternatives.
      inFrame_ = false;
      skipDepth_ = 1;  // the image's own paragraphs are no cell text
    } else if (paragraphDepth_ == 0) {
      // This test has to come after the frame and image branches, as frames may also stand outside
      // a paragraph.
      skipDepth_ = 1;  // shapes, sub-tables and the like hold no cell text
    }
  }

  void EndCell() {
    inCell_ = false;
    inFrame_ = false;
    const QString text = QString::fromUtf8(text_.data(), static_cast<qsizetype>(text_.size()));
    TCellValue value;
    if (valueType_ == "float" || valueType_ == "percentage" || valueType_ == "currency") {
      // Stays 0 when the attribute is missing or unreadable. from_chars ignores the locale but
      // accepts no leading plus, which is therefore stepped over.
      double number = 0;
      const char* begin = valueAttr_.data();
      std::from_chars(begin + (valueAttr_.starts_with('+') ? 1 : 0), begin + valueAttr_.size(),
                      number);
      value = TCellValue::Number(number);
    } else if (valueType_ == "date") {
      value = TCellValue::Number(OdsDateToDateTime(QString::fromStdString(dateAttr_)), true);
    } else if (valueType_ == "time") {
      value = TCellValue::Number(DurationToDays(QString::fromStdString(timeAttr_)), true);
    } else if (valueType_ == "boolean") {
      value = TCellValue::Boolean(boolAttr_ == "true" || boolAttr_ == "1");
    } else if (valueType_ == "error") {
      value = TCellValue::Error(text);
    } else if (valueType_ == "string") {
      // A string-value attribute wins over the paragraphs even when it is empty; only its absence
      // brings in the text.
      value = TCellValue::Text(stringAttr_ ? *stringAttr_ : text);
    } else if (paragraphs_ > 0 && !text.isEmpty()) {
      value = TCellValue::Text(text);
    }
    // A formula without a result stays an empty cell and is dropped below.
    value.isFormula = isFormula_ && !value.IsEmpty();
    const int repeat = cell_.repeat;
    // Covered and empty cells are not stored, but they still move the column on.
    if (!covered_ && !value.IsEmpty()) {
      cell_.value = std::move(value);
      // The file carries the text as its producer showed it; kept where it differs.
      if (cell_.value.type != TCellType::ctText && text != cell_.value.PlainText())
        cell_.shownText = text;
      cells_.push_back(std::move(cell_));
    }
    col_ = std::min(col_ + repeat, kMaxSheetColumns);
  }

  // Writes the held cells out for each repeated row. At row 10 with 3 repeats, a cell at column 2
  // repeated twice fills rows 10 to 12 in columns 2 and 3, six AddCell() calls. A row without
  // cells skips the loop, so long blank stretches cost nothing.
  void EndRow() {
    const int repeat = std::min(rowRepeat_, kMaxSheetRows - row_);
    for (int r = 0; r < repeat && !cells_.empty(); ++r) {
      for (const TPendingCell& c : cells_) {
        for (int k = 0; k < c.repeat && c.col + k < kMaxSheetColumns; ++k) {
          // A false result ends the whole parse, not just this row.
          if (!context_.AddCell(sheet_, row_ + r, c.col + k, c.value)) {
            RequestStop();
            return;
          }
          if (!c.shownText.isEmpty() && !context_.IsVirtual())
            book_.MutableSheet(sheet_).SetShownText(row_ + r, c.col + k, c.shownText);
        }
      }
    }
    row_ = std::min(row_ + rowRepeat_, kMaxSheetRows);
    cells_.clear();
  }

  TReadContext& context_;
  TWorkbook& book_;
  const bool sheetsKnown_;
  int depth_ = 0;
  int skipDepth_ = 0;
  int spreadsheetDepth_ = 0;
  // Starts at -1 so that the first table becomes sheet 0.
  int sheet_ = -1;
  bool inTable_ = false;
  int row_ = 0;
  int rowRepeat_ = 1;
  int col_ = 0;
  std::vector<TPendingCell> cells_;
  bool inCell_ = false;
  bool covered_ = false;
  int cellDepth_ = 0;
  int paragraphs_ = 0;
  // Above 0 while inside a paragraph; only then do characters, blanks and tabs count as cell text.
  int paragraphDepth_ = 0;
  bool inFrame_ = false;
  TPendingOdsImage frame_;
  std::string text_;
  TPendingCell cell_;
  std::string valueType_;
  std::string valueAttr_;
  std::string dateAttr_;
  std::string timeAttr_;
  std::string boolAttr_;
  std::optional<QString> stringAttr_;
  bool isFormula_ = false;
};

// The sheet shown when the file was saved: config item "ActiveTable" in settings.xml.
class TSettingsHandler : public TXmlHandler {
 public:
  QString activeTable;
  void StartElement(std::string_view ns, std::string_view local, const char** a) override {
    const char* name = Attribute(a, "name", kConfigNs);
    // Worked out anew at each start tag, so only text directly in the wanted item is collected.
    inActive_ =
        ns == kConfigNs && local == "config-item" && name && std::strcmp(name, "ActiveTable") == 0;
    text_.clear();
  }
  void EndElement(std::string_view, std::string_view) override {
    if (!inActive_) return;
    activeTable = QString::fromUtf8(text_.data(), static_cast<qsizetype>(text_.size()));
    inActive_ = false;
    RequestStop();
  }
  void Characters(std::string_view text) override {
    if (inActive_) text_.append(text);
  }

 private:
  bool inActive_ = false;
  std::string text_;
};

}  // namespace

TResult TOdsReader::Read(const TZipReader& zip, TReadContext& context) {
  TResult result;
  const QString content = QStringLiteral("content.xml");
  if (!zip.Contains(content)) {
    result.ErrS = QStringLiteral("The file is no OpenDocument spreadsheet.");
    return result;
  }
  TWorkbook& book = context.Book();
  if (context.IsVirtual()) {
    TNamesHandler names;
    result = TXmlPushParser::ParseEntry(zip, content, names);
    if (!result.IsOk()) return result;
    for (const QString& name : names.names) book.AddSheet(name);
    // The result is still that of the successful names pass, so choosing no sheet is not reported
    // as an error here.
    if (!context.ChooseSheets()) return result;
  }
  TContentHandler handler(context, context.IsVirtual());
  result = TXmlPushParser::ParseEntry(zip, content, handler);
  // Images and the active sheet are set only in a full read.
  if (!result.IsOk() || context.IsVirtual()) return result;

  for (TPendingOdsImage& pending : handler.images) {
    TSheetImage image;
    image.name = pending.name;
    image.fileName = pending.href;
    image.anchor = pending.anchor;
    // An image that is missing or unreadable is left out, and the others are still loaded.
    if (!zip.Contains(pending.href) || !zip.ReadAll(pending.href, image.data).IsOk()) continue;
    book.MutableSheet(pending.sheet).AddImage(std::move(image));
  }
  if (zip.Contains(QStringLiteral("settings.xml"))) {
    TSettingsHandler settings;
    if (TXmlPushParser::ParseEntry(zip, QStringLiteral("settings.xml"), settings).IsOk()) {
      const int active = book.SheetNames().indexOf(settings.activeTable);
      // A name that matches no sheet leaves the workbook's active sheet as it was.
      if (active >= 0) book.SetActiveSheet(active);
    }
  }
  return result;
}

}  // namespace kp
