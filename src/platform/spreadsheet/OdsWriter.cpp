/*
 * Writes the rows of a TWorkbookWriter as an OpenDocument spreadsheet with a single table.
 * TOdsWriter::Write() packs the mimetype, content, styles, pictures and manifest into a zip, while
 * ContentXml() builds the table, giving filled cells a typed value for programs and a text for
 * display. Pictures are tied to their zip entries only by names made from a running number, which
 * ContentXml() and Write() each count for themselves. Both must therefore visit the rows in the
 * same order and pass over the same ones.
 */
#include "platform/spreadsheet/OdsWriter.h"

#include "platform/spreadsheet/NumberFormat.h"
#include "platform/spreadsheet/WorkbookWriter.h"
#include "platform/spreadsheet/ZipWriter.h"

#include <QBuffer>
#include <QImageReader>
#include <QXmlStreamWriter>

#include <cmath>

namespace kp {

namespace {

const QString kOffice = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:office:1.0");
const QString kStyle = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:style:1.0");
const QString kText = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:text:1.0");
const QString kTable = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:table:1.0");
const QString kDraw = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:drawing:1.0");
const QString kFo = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0");
const QString kXlink = QStringLiteral("http://www.w3.org/1999/xlink");
const QString kNumber = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0");
const QString kSvg = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0");
const QString kManifest = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:manifest:1.0");
const QByteArray kMimeType("application/vnd.oasis.opendocument.spreadsheet");

// Call this after writeStartDocument() and before the root element: the namespaces are then
// declared on the root with these prefixes, where QXmlStreamWriter would otherwise make up
// prefixes of its own.
void DeclareNamespaces(QXmlStreamWriter& xml) {
  xml.writeNamespace(kOffice, QStringLiteral("office"));
  xml.writeNamespace(kStyle, QStringLiteral("style"));
  xml.writeNamespace(kText, QStringLiteral("text"));
  xml.writeNamespace(kTable, QStringLiteral("table"));
  xml.writeNamespace(kDraw, QStringLiteral("draw"));
  xml.writeNamespace(kFo, QStringLiteral("fo"));
  xml.writeNamespace(kXlink, QStringLiteral("xlink"));
  xml.writeNamespace(kNumber, QStringLiteral("number"));
  xml.writeNamespace(kSvg, QStringLiteral("svg"));
}

// Characters XML 1.0 cannot carry are left out.
bool IsXmlChar(QChar c) {
  const char16_t u = c.unicode();
  // Tests single UTF-16 units. Surrogate halves pass, so characters above U+FFFF come through as
  // whole pairs.
  return u == 0x9 || u == 0xA || u == 0xD || (u >= 0x20 && u != 0xFFFE && u != 0xFFFF);
}

// One <text:p> per line. OpenDocument collapses blanks, so runs of them, and blanks at either
// end of a line, are written as <text:s>; tabs as <text:tab>.
void WriteParagraphs(QXmlStreamWriter& xml, const QString& text) {
  // "\r\n" has to be replaced before the single '\r', or one line break would turn into two. An
  // empty text still gives one line and so one empty paragraph.
  const QStringList lines = QString(text)
                                .replace(QLatin1String("\r\n"), QLatin1String("\n"))
                                .replace('\r', '\n')
                                .split('\n');
  for (const QString& line : lines) {
    xml.writeStartElement(kText, QStringLiteral("p"));
    QString pending;
    // Ordinary characters are gathered in pending and must be written before any element, or the
    // blanks and tabs would end up ahead of the text they follow.
    auto flush = [&]() {
      if (!pending.isEmpty()) xml.writeCharacters(pending);
      pending.clear();
    };
    for (qsizetype i = 0; i < line.size();) {
      const QChar c = line.at(i);
      if (c == ' ') {
        qsizetype run = 0;
        while (i + run < line.size() && line.at(i + run) == ' ') ++run;
        // Inside a line the first blank of a run stays a plain character and the rest go into the
        // element: "a   b" gives one blank and a count of 2. At an edge the whole run goes into
        // the element.
        const bool atEdge = i == 0 || i + run == line.size();
        qsizetype spaces = run;
        if (!atEdge) {
          pending += ' ';
          --spaces;
        }
        if (spaces > 0) {
          flush();
          xml.writeEmptyElement(kText, QStringLiteral("s"));
          // A missing count means one blank, which is also how TContentHandler reads it.
          if (spaces > 1) xml.writeAttribute(kText, QStringLiteral("c"), QString::number(spaces));
        }
        i += run;
        continue;
      }
      if (c == '\t') {
        flush();
        xml.writeEmptyElement(kText, QStringLiteral("tab"));
      } else if (IsXmlChar(c)) {
        pending += c;
      }
      ++i;
    }
    flush();
    xml.writeEndElement();
  }
}

// Gives a form such as "2024-03-05T09:07:02", with seconds cut to whole ones, so 2.8 becomes 02.
// The date is the first ten characters, which ContentXml() relies on. A value that cannot be split
// into parts gives an empty text.
QString IsoDateTime(double value) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0;
  double second = 0;
  if (!DateTimeToParts(value, year, month, day, hour, minute, second)) return {};
  return QStringLiteral("%1-%2-%3T%4:%5:%6")
      .arg(year, 4, 10, QChar('0'))
      .arg(month, 2, 10, QChar('0'))
      .arg(day, 2, 10, QChar('0'))
      .arg(hour, 2, 10, QChar('0'))
      .arg(minute, 2, 10, QChar('0'))
      .arg(static_cast<int>(second), 2, 10, QChar('0'));
}

// The extension follows from the image bytes, with "jpeg" shortened to "jpg". ManifestXml() turns
// it back into the media type, so the two must change together.
QString PictureName(int index, const QByteArray& image) {
  const QString format = TWorkbookWriter::ImageFormat(image);
  return QStringLiteral("Pictures/image%1.%2").arg(index).arg(format == "jpeg" ? "jpg" : format);
}

// Describes year-month-day, with the time if asked for, in the same layout as the text
// ContentXml() writes into date cells. The long style stands for a four-digit year and two-digit
// other parts.
void WriteDateStyle(QXmlStreamWriter& xml, const QString& name, bool withTime) {
  xml.writeStartElement(kNumber, QStringLiteral("date-style"));
  xml.writeAttribute(kStyle, QStringLiteral("name"), name);
  auto part = [&](const char* element) {
    // writeEmptyElement() leaves the tag open until something else is written, so attributes can
    // still be added after it.
    xml.writeEmptyElement(kNumber, QLatin1String(element));
    xml.writeAttribute(kNumber, QStringLiteral("style"), QStringLiteral("long"));
  };
  auto literal = [&](const char* text) {
    xml.writeTextElement(kNumber, QStringLiteral("text"), QLatin1String(text));
  };
  part("year");
  literal("-");
  part("month");
  literal("-");
  part("day");
  if (withTime) {
    literal(" ");
    part("hours");
    literal(":");
    part("minutes");
    literal(":");
    part("seconds");
  }
  xml.writeEndElement();
}

// dataStyle must name one of the number or date styles written in the same automatic-styles block;
// the link is by name only.
void WriteCellStyle(QXmlStreamWriter& xml, const QString& name, const QString& dataStyle) {
  xml.writeEmptyElement(kStyle, QStringLiteral("style"));
  xml.writeAttribute(kStyle, QStringLiteral("name"), name);
  xml.writeAttribute(kStyle, QStringLiteral("family"), QStringLiteral("table-cell"));
  xml.writeAttribute(kStyle, QStringLiteral("data-style-name"), dataStyle);
}

QByteArray ManifestXml(const std::vector<QString>& pictures) {
  QByteArray bytes;
  QXmlStreamWriter xml(&bytes);
  xml.writeStartDocument();
  xml.writeNamespace(kManifest, QStringLiteral("manifest"));
  xml.writeStartElement(kManifest, QStringLiteral("manifest"));
  xml.writeAttribute(kManifest, QStringLiteral("version"), QStringLiteral("1.2"));
  auto entry = [&](const QString& path, const QString& type) {
    xml.writeEmptyElement(kManifest, QStringLiteral("file-entry"));
    xml.writeAttribute(kManifest, QStringLiteral("full-path"), path);
    xml.writeAttribute(kManifest, QStringLiteral("media-type"), type);
  };
  entry(QStringLiteral("/"), QString::fromLatin1(kMimeType));
  // Lands on the "/" entry, whose tag is still open, so it has to stay directly after that call.
  xml.writeAttribute(kManifest, QStringLiteral("version"), QStringLiteral("1.2"));
  entry(QStringLiteral("content.xml"), QStringLiteral("text/xml"));
  entry(QStringLiteral("styles.xml"), QStringLiteral("text/xml"));
  for (const QString& picture : pictures) {
    // Takes the type from the name given by PictureName(): "Pictures/image1.jpg" becomes
    // image/jpeg, while other extensions are used as they are.
    const QString extension = picture.mid(picture.lastIndexOf('.') + 1);
    entry(picture,
          QStringLiteral("image/") + (extension == "jpg" ? QStringLiteral("jpeg") : extension));
  }
  xml.writeEndElement();
  xml.writeEndDocument();
  return bytes;
}

// Holds an empty styles element, since the cell styles in use are automatic ones inside
// content.xml.
QByteArray StylesXml() {
  QByteArray bytes;
  QXmlStreamWriter xml(&bytes);
  xml.writeStartDocument();
  DeclareNamespaces(xml);
  xml.writeStartElement(kOffice, QStringLiteral("document-styles"));
  xml.writeAttribute(kOffice, QStringLiteral("version"), QStringLiteral("1.2"));
  xml.writeEmptyElement(kOffice, QStringLiteral("styles"));
  xml.writeEndElement();
  xml.writeEndDocument();
  return bytes;
}

}  // namespace

// Attributes have to follow their start tag before any text or child is written, which fixes the
// order of the calls within each cell.
QByteArray TOdsWriter::ContentXml(const TWorkbookWriter& book) {
  QByteArray bytes;
  QXmlStreamWriter xml(&bytes);
  xml.writeStartDocument();
  DeclareNamespaces(xml);
  xml.writeStartElement(kOffice, QStringLiteral("document-content"));
  xml.writeAttribute(kOffice, QStringLiteral("version"), QStringLiteral("1.2"));

  xml.writeStartElement(kOffice, QStringLiteral("automatic-styles"));
  // N1, N2 and N3 are the data styles that the three cell styles below refer to, for date with
  // time, date alone and whole numbers.
  WriteDateStyle(xml, QStringLiteral("N1"), true);
  WriteDateStyle(xml, QStringLiteral("N2"), false);
  xml.writeStartElement(kNumber, QStringLiteral("number-style"));
  xml.writeAttribute(kStyle, QStringLiteral("name"), QStringLiteral("N3"));
  xml.writeEmptyElement(kNumber, QStringLiteral("number"));
  xml.writeAttribute(kNumber, QStringLiteral("decimal-places"), QStringLiteral("0"));
  // At least one digit, so that zero shows as 0 and not as nothing.
  xml.writeAttribute(kNumber, QStringLiteral("min-integer-digits"), QStringLiteral("1"));
  xml.writeEndElement();
  WriteCellStyle(xml, QStringLiteral("ceDateTime"), QStringLiteral("N1"));
  WriteCellStyle(xml, QStringLiteral("ceDate"), QStringLiteral("N2"));
  WriteCellStyle(xml, QStringLiteral("ceInteger"), QStringLiteral("N3"));
  xml.writeEndElement();

  xml.writeStartElement(kOffice, QStringLiteral("body"));
  xml.writeStartElement(kOffice, QStringLiteral("spreadsheet"));
  xml.writeStartElement(kTable, QStringLiteral("table"));
  xml.writeAttribute(kTable, QStringLiteral("name"), book.SheetName());
  // Starts at 1 so a table without rows still declares a column. A picture takes one more column
  // after the cells: three cells and a picture make 4.
  int columns = 1;
  for (const auto& [index, row] : book.Rows())
    columns = std::max(columns, static_cast<int>(row.cells.size()) + (row.image.isEmpty() ? 0 : 1));
  xml.writeEmptyElement(kTable, QStringLiteral("table-column"));
  xml.writeAttribute(kTable, QStringLiteral("number-columns-repeated"), QString::number(columns));

  // The first row index not yet written. It depends on Rows() delivering the indexes in ascending
  // order.
  int nextRow = 0;
  int pictureIndex = 0;
  for (const auto& [index, row] : book.Rows()) {
    // A gap becomes one repeated blank row: with rows 0 and 4 in use, nextRow is 1 at row 4, and
    // the filler stands for the 3 rows between.
    if (index > nextRow) {
      xml.writeStartElement(kTable, QStringLiteral("table-row"));
      xml.writeAttribute(kTable, QStringLiteral("number-rows-repeated"),
                         QString::number(index - nextRow));
      xml.writeEmptyElement(kTable, QStringLiteral("table-cell"));
      xml.writeEndElement();
    }
    nextRow = index + 1;
    xml.writeStartElement(kTable, QStringLiteral("table-row"));
    for (const TWriteCell& cell : row.cells) {
      xml.writeStartElement(kTable, QStringLiteral("table-cell"));
      switch (cell.type) {
        case TWriteCellType::wtText:
          // An empty text still leaves a bare cell, which keeps the following cells in their
          // columns.
          if (!cell.text.isEmpty()) {
            xml.writeAttribute(kOffice, QStringLiteral("value-type"), QStringLiteral("string"));
            WriteParagraphs(xml, cell.text);
          }
          break;
        case TWriteCellType::wtNumber:
        case TWriteCellType::wtInteger:
          // OpenDocument has no integer value type, so whole numbers are floats too and differ
          // only by their style.
          if (cell.type == TWriteCellType::wtInteger)
            xml.writeAttribute(kTable, QStringLiteral("style-name"), QStringLiteral("ceInteger"));
          xml.writeAttribute(kOffice, QStringLiteral("value-type"), QStringLiteral("float"));
          // 17 significant digits bring a double back unchanged when read; the shorter General
          // form below is only the visible text.
          xml.writeAttribute(kOffice, QStringLiteral("value"),
                             QString::number(cell.number, 'g', 17));
          WriteParagraphs(xml, TNumberFormat::General(cell.number));
          break;
        case TWriteCellType::wtDate: {
          // A value without a fraction falls on midnight and is written as a date alone: 45000
          // takes the date form, 45000.25 the form with a time.
          const bool dayOnly = cell.number == std::floor(cell.number);
          const QString iso = IsoDateTime(cell.number);
          xml.writeAttribute(kTable, QStringLiteral("style-name"),
                             dayOnly ? QStringLiteral("ceDate") : QStringLiteral("ceDateTime"));
          xml.writeAttribute(kOffice, QStringLiteral("value-type"), QStringLiteral("date"));
          xml.writeAttribute(kOffice, QStringLiteral("date-value"), dayOnly ? iso.left(10) : iso);
          // The visible text has a blank in place of the T, as in style N1; the attribute keeps
          // the ISO form.
          WriteParagraphs(xml, dayOnly ? iso.left(10) : QString(iso).replace('T', ' '));
          break;
        }
      }
      xml.writeEndElement();
    }
    // The picture gets a cell of its own right after the row's last cell.
    if (!row.image.isEmpty()) {
      QBuffer buffer;
      buffer.setData(row.image);
      QImageReader reader(&buffer);
      QSize size = reader.size();
      // When the size cannot be found from the data, the picture is shown as a square of one inch.
      if (!size.isValid()) size = QSize(96, 96);
      xml.writeStartElement(kTable, QStringLiteral("table-cell"));
      xml.writeStartElement(kDraw, QStringLiteral("frame"));
      xml.writeAttribute(kDraw, QStringLiteral("z-index"), QString::number(pictureIndex));
      xml.writeAttribute(kDraw, QStringLiteral("name"),
                         QStringLiteral("Image %1").arg(pictureIndex + 1));
      // Pixels shown at 96 per inch.
      xml.writeAttribute(kSvg, QStringLiteral("width"),
                         QString::number(size.width() / 96.0, 'f', 4) + QStringLiteral("in"));
      xml.writeAttribute(kSvg, QStringLiteral("height"),
                         QString::number(size.height() / 96.0, 'f', 4) + QStringLiteral("in"));
      xml.writeAttribute(kSvg, QStringLiteral("x"), QStringLiteral("0in"));
      xml.writeAttribute(kSvg, QStringLiteral("y"), QStringLiteral("0in"));
      xml.writeEmptyElement(kDraw, QStringLiteral("image"));
      // Raises the index before use, so the first picture has z-index 0, the name "Image 1" and
      // the file number 1. The uses above count on the old value and must stay ahead of this line.
      xml.writeAttribute(kXlink, QStringLiteral("href"), PictureName(++pictureIndex, row.image));
      xml.writeAttribute(kXlink, QStringLiteral("type"), QStringLiteral("simple"));
      xml.writeAttribute(kXlink, QStringLiteral("show"), QStringLiteral("embed"));
      xml.writeAttribute(kXlink, QStringLiteral("actuate"), QStringLiteral("onLoad"));
      xml.writeEndElement();
      xml.writeEndElement();
    }
    // A table row needs at least one cell, so a row with neither cells nor a picture gets a blank
    // one.
    if (row.cells.empty() && row.image.isEmpty())
      xml.writeEmptyElement(kTable, QStringLiteral("table-cell"));
    xml.writeEndElement();
  }
  // Likewise a table needs at least one row, even when the book has none.
  if (book.Rows().empty()) {
    xml.writeStartElement(kTable, QStringLiteral("table-row"));
    xml.writeEmptyElement(kTable, QStringLiteral("table-cell"));
    xml.writeEndElement();
  }
  xml.writeEndElement();  // table
  xml.writeEndElement();  // spreadsheet
  xml.writeEndElement();  // body
  xml.writeEndElement();  // document-content
  xml.writeEndDocument();
  return bytes;
}

TResult TOdsWriter::Write(const TWorkbookWriter& book, const QString& path) {
  TZipWriter zip;
  // The mimetype entry comes first and uncompressed, so the type can be read at a fixed place.
  zip.Add(QStringLiteral("mimetype"), kMimeType, true);
  zip.Add(QStringLiteral("content.xml"), ContentXml(book));
  zip.Add(QStringLiteral("styles.xml"), StylesXml());
  std::vector<QString> pictures;
  int pictureIndex = 0;
  for (const auto& [index, row] : book.Rows()) {
    // Rows without a picture do not advance the number, just as in ContentXml(); counting them
    // here would make the links point to other entries.
    if (row.image.isEmpty()) continue;
    pictures.push_back(PictureName(++pictureIndex, row.image));
    zip.Add(pictures.back(), row.image, true);
  }
  // Added after the loop because it lists every picture name gathered there.
  zip.Add(QStringLiteral("META-INF/manifest.xml"), ManifestXml(pictures));
  return zip.WriteTo(path);
}

}  // namespace kp
