#include "print/outputs/ImagesPdfWriter.h"

#include "foundation/ByteOrderMark.h"

#include <QCryptographicHash>
#include <QIODevice>
#include <QPageLayout>
#include <QPageSize>
#include <QRegularExpression>
#include <QUuid>

#include <cstdlib>

namespace kp {

namespace {

// The catalogue and the page tree have fixed numbers; the page tree is written last, when its
// pages are known.
constexpr int kCatalogObject = 1;
constexpr int kPagesObject = 2;

QByteArray PdfNumber(double value) {
  QByteArray text = QByteArray::number(value, 'f', 4);
  while (text.endsWith('0')) text.chop(1);
  if (text.endsWith('.')) text.chop(1);
  return text == "-0" ? QByteArray("0") : text;
}

// A PDF text string: literal for printable ASCII, else UTF-16BE with its byte-order mark.
QByteArray TextString(const QString& text) {
  bool ascii = true;
  for (const QChar c : text) ascii = ascii && c.unicode() >= 0x20 && c.unicode() < 0x7F;
  if (ascii) {
    QByteArray literal = "(";
    for (const QChar c : text) {
      if (c == u'(' || c == u')' || c == u'\\') literal += '\\';
      literal += static_cast<char>(c.unicode());
    }
    return literal + ')';
  }
  QByteArray utf16 = ByteOrderMarkFor(1201);
  for (const QChar c : text) {
    utf16 += static_cast<char>(c.unicode() >> 8);
    utf16 += static_cast<char>(c.unicode() & 0xFF);
  }
  return '<' + utf16.toHex().toUpper() + '>';
}

// "D:YYYYMMDDHHmmSS" with the offset from UTC as +HH'mm'.
QByteArray DateString(const QDateTime& when) {
  const QDateTime local = when.isValid() ? when : QDateTime::currentDateTime();
  const int offset = local.offsetFromUtc();
  const int minutes = std::abs(offset) / 60;
  return "(D:" + local.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() +
         (offset < 0 ? '-' : '+') + QByteArray::number(minutes / 60).rightJustified(2, '0') + '\'' +
         QByteArray::number(minutes % 60).rightJustified(2, '0') + "')";
}

QByteArray InfoDictionary(const TPdfDocumentInfo& info) {
  return "<< /Producer " + TextString(QStringLiteral("Kestrelpad")) + " /Creator " +
         TextString(info.Creator) + " /Author " + TextString(info.Author) + " /CreationDate " +
         DateString(info.CreationDate) + " >>";
}

// zlib data for a FlateDecode stream (qCompress puts the length in front of it).
QByteArray Deflate(const QByteArray& data) { return qCompress(data, 9).mid(4); }

QByteArray XrefEntry(qint64 offset) {
  return QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
}

}  // namespace

TImagesPdfWriter::TImagesPdfWriter(QIODevice& device, const TPdfDocumentInfo& info)
    : fDevice(device), fInfo(info) {
  // The comment of high bytes marks the file as binary.
  Write("%PDF-1.5\n%\xE2\xE3\xCF\xD3\n");
  fObjectOffsets = {0, 0};  // the catalogue and the page tree, written at the end
}

void TImagesPdfWriter::Write(const QByteArray& bytes) {
  if (fFailed) return;
  if (fDevice.write(bytes) != bytes.size()) fFailed = true;
  fOffset += bytes.size();
}

int TImagesPdfWriter::BeginObject() {
  fObjectOffsets.append(fOffset);
  const int number = static_cast<int>(fObjectOffsets.size());
  Write(QByteArray::number(number) + " 0 obj\n");
  return number;
}

QString TImagesPdfWriter::AddPage(double widthPt, double heightPt, const QByteArray& jpeg,
                                  const QSize& pixels, const QRectF& placement) {
  if (jpeg.isEmpty() || pixels.isEmpty()) return QStringLiteral("The page picture is empty.");
  const int image = BeginObject();
  Write("<< /Type /XObject /Subtype /Image /Width " + QByteArray::number(pixels.width()) +
        " /Height " + QByteArray::number(pixels.height()) +
        " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode /Length " +
        QByteArray::number(jpeg.size()) + " >>\nstream\n");
  Write(jpeg);
  Write("\nendstream\nendobj\n");

  const QByteArray drawing = "q\n" + PdfNumber(placement.width()) + " 0 0 " +
                             PdfNumber(placement.height()) + ' ' + PdfNumber(placement.left()) +
                             ' ' + PdfNumber(placement.top()) + " cm\n/Im1 Do\nQ\n";
  const QByteArray packed = Deflate(drawing);
  const int contents = BeginObject();
  Write("<< /Length " + QByteArray::number(packed.size()) + " /Filter /FlateDecode >>\nstream\n");
  Write(packed);
  Write("\nendstream\nendobj\n");

  const int page = BeginObject();
  Write("<< /Type /Page /Parent " + QByteArray::number(kPagesObject) + " 0 R /MediaBox [0 0 " +
        PdfNumber(widthPt) + ' ' + PdfNumber(heightPt) + "] /Resources << /XObject << /Im1 " +
        QByteArray::number(image) + " 0 R >> /ProcSet [/PDF /ImageC] >> /Contents " +
        QByteArray::number(contents) + " 0 R >>\nendobj\n");
  fPages.append(page);
  return fFailed ? QStringLiteral("The PDF could not be written: ") + fDevice.errorString()
                 : QString();
}

QString TImagesPdfWriter::Finish() {
  fObjectOffsets[kCatalogObject - 1] = fOffset;
  Write(QByteArray::number(kCatalogObject) + " 0 obj\n<< /Type /Catalog /Pages " +
        QByteArray::number(kPagesObject) + " 0 R >>\nendobj\n");
  fObjectOffsets[kPagesObject - 1] = fOffset;
  QByteArray kids;
  for (const int page : fPages) kids += QByteArray::number(page) + " 0 R ";
  Write(QByteArray::number(kPagesObject) + " 0 obj\n<< /Type /Pages /Kids [" + kids.trimmed() +
        "] /Count " + QByteArray::number(fPages.size()) + " >>\nendobj\n");
  const int info = BeginObject();
  Write(InfoDictionary(fInfo) + "\nendobj\n");

  const qint64 xref = fOffset;
  const int size = static_cast<int>(fObjectOffsets.size()) + 1;
  QByteArray table = "xref\n0 " + QByteArray::number(size) + "\n0000000000 65535 f \n";
  for (const qint64 offset : fObjectOffsets) table += XrefEntry(offset);
  Write(table);
  const QByteArray id =
      QCryptographicHash::hash(QUuid::createUuid().toByteArray(), QCryptographicHash::Md5).toHex();
  Write("trailer\n<< /Size " + QByteArray::number(size) + " /Root " +
        QByteArray::number(kCatalogObject) + " 0 R /Info " + QByteArray::number(info) +
        " 0 R /ID [<" + id + "> <" + id + ">] >>\nstartxref\n" + QByteArray::number(xref) +
        "\n%%EOF\n");
  return fFailed ? QStringLiteral("The PDF could not be written: ") + fDevice.errorString()
                 : QString();
}

namespace {

// What an update appended to a PDF takes over from the last trailer.
struct TTrailer {
  int size = 0;
  QByteArray root;      // "n g R"
  QByteArray info;      // "n g R", or empty
  QByteArray previous;  // the offset of the last cross-reference section
};

// Error text.
QString ReadTrailer(const QByteArray& pdf, TTrailer& trailer) {
  const qsizetype startxref = pdf.lastIndexOf("startxref");
  const qsizetype at = pdf.lastIndexOf("trailer");
  if (startxref < 0 || at < 0 || at > startxref)
    return QStringLiteral("The PDF has no cross-reference table to add to.");
  const QString tail = QString::fromLatin1(pdf.mid(at, startxref - at));
  const QString last = QString::fromLatin1(pdf.mid(startxref + 9, 32)).trimmed();
  const QRegularExpressionMatch size =
      QRegularExpression(QStringLiteral("/Size\\s+(\\d+)")).match(tail);
  const QRegularExpressionMatch root =
      QRegularExpression(QStringLiteral("/Root\\s+(\\d+\\s+\\d+\\s+R)")).match(tail);
  const QRegularExpressionMatch info =
      QRegularExpression(QStringLiteral("/Info\\s+(\\d+\\s+\\d+\\s+R)")).match(tail);
  const QRegularExpressionMatch previous =
      QRegularExpression(QStringLiteral("^(\\d+)")).match(last);
  if (!size.hasMatch() || !root.hasMatch() || !previous.hasMatch())
    return QStringLiteral("The PDF's trailer cannot be read.");
  trailer.size = size.captured(1).toInt();
  trailer.root = root.captured(1).toLatin1();
  trailer.info = info.hasMatch() ? info.captured(1).toLatin1() : QByteArray();
  trailer.previous = previous.captured(1).toLatin1();
  return {};
}

// The body of object n of generation 0 (between "obj" and "endobj"), the last one written; empty
// when there is none.
QByteArray ObjectBody(const QByteArray& pdf, int n) {
  const QByteArray head = QByteArray::number(n) + " 0 obj";
  qsizetype at = pdf.size();
  while ((at = pdf.lastIndexOf(head, at - 1)) >= 0)
    if (at == 0 || pdf[at - 1] == '\n' || pdf[at - 1] == '\r') break;
  if (at < 0) return {};
  const qsizetype begin = at + head.size();
  const qsizetype end = pdf.indexOf("endobj", begin);
  return end < 0 ? QByteArray() : pdf.mid(begin, end - begin);
}

}  // namespace

QString AddPdfDocumentInfo(QByteArray& pdf, const TPdfDocumentInfo& info) {
  TTrailer trailer;
  const QString error = ReadTrailer(pdf, trailer);
  if (!error.isEmpty()) return error;
  const QByteArray object = QByteArray::number(trailer.size);
  if (!pdf.endsWith('\n')) pdf += '\n';
  const qint64 offset = pdf.size();
  pdf += object + " 0 obj\n" + InfoDictionary(info) + "\nendobj\n";
  const qint64 xref = pdf.size();
  pdf += "xref\n" + object + " 1\n" + XrefEntry(offset) + "trailer\n<< /Size " +
         QByteArray::number(trailer.size + 1) + " /Root " + trailer.root + " /Info " + object +
         " 0 R /Prev " + trailer.previous + " >>\nstartxref\n" + QByteArray::number(xref) +
         "\n%%EOF\n";
  return {};
}

QString SetPdfPageSizes(QByteArray& pdf, const QList<QSizeF>& pageSizesPt) {
  TTrailer trailer;
  QString error = ReadTrailer(pdf, trailer);
  if (!error.isEmpty()) return error;
  // The catalogue names the page tree, whose kids are the pages in order.
  const QRegularExpression reference(QStringLiteral("(\\d+)\\s+0\\s+R"));
  const QString catalog = QString::fromLatin1(ObjectBody(pdf, trailer.root.split(' ')[0].toInt()));
  const QRegularExpressionMatch pages =
      QRegularExpression(QStringLiteral("/Pages\\s+(\\d+)\\s+0\\s+R")).match(catalog);
  if (!pages.hasMatch()) return QStringLiteral("The PDF has no page tree.");
  const QString tree = QString::fromLatin1(ObjectBody(pdf, pages.captured(1).toInt()));
  const QRegularExpressionMatch kids =
      QRegularExpression(QStringLiteral("/Kids\\s*\\[([^\\]]*)\\]")).match(tree);
  if (!kids.hasMatch()) return QStringLiteral("The PDF's page tree has no pages.");
  QList<int> pageObjects;
  for (auto it = reference.globalMatch(kids.captured(1)); it.hasNext();)
    pageObjects << it.next().captured(1).toInt();
  if (pageObjects.size() != pageSizesPt.size())
    return QStringLiteral("The PDF has %1 pages, not %2.")
        .arg(pageObjects.size())
        .arg(pageSizesPt.size());

  const QRegularExpression box(QStringLiteral(
      "/MediaBox\\s*\\[\\s*([-+.\\d]+)\\s+([-+.\\d]+)\\s+([-+.\\d]+)\\s+([-+.\\d]+)\\s*\\]"));
  QByteArray update;
  QByteArray table;
  if (!pdf.endsWith('\n')) pdf += '\n';
  for (qsizetype i = 0; i < pageObjects.size(); ++i) {
    QString body = QString::fromLatin1(ObjectBody(pdf, pageObjects[i]));
    const QRegularExpressionMatch m = box.match(body);
    if (!m.hasMatch()) return QStringLiteral("A page of the PDF has no media box.");
    const double left = m.captured(1).toDouble();
    const double top = m.captured(4).toDouble();
    const QSizeF& size = pageSizesPt[i];
    const QByteArray exact = "/MediaBox [" + PdfNumber(left) + ' ' +
                             PdfNumber(top - size.height()) + ' ' + PdfNumber(left + size.width()) +
                             ' ' + PdfNumber(top) + ']';
    body.replace(m.capturedStart(), m.capturedLength(), QString::fromLatin1(exact));
    const QByteArray n = QByteArray::number(pageObjects[i]);
    table += n + " 1\n" + XrefEntry(pdf.size() + update.size());
    update += n + " 0 obj" + body.toLatin1() + "endobj\n";
  }
  pdf += update;
  const qint64 xref = pdf.size();
  pdf += "xref\n" + table + "trailer\n<< /Size " + QByteArray::number(trailer.size) + " /Root " +
         trailer.root + (trailer.info.isEmpty() ? QByteArray() : " /Info " + trailer.info) +
         " /Prev " + trailer.previous + " >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
  return error;
}

QSizeF ExactPageSizePt(const QPageLayout& layout) {
  const QPageSize page = layout.pageSize();
  const QSizeF defined = page.definitionSize();
  double pointsPerUnit = 0;
  switch (page.definitionUnits()) {
    case QPageSize::Millimeter:
      pointsPerUnit = 72 / 25.4;
      break;
    case QPageSize::Inch:
      pointsPerUnit = 72;
      break;
    case QPageSize::Point:
      pointsPerUnit = 1;
      break;
    default:
      break;
  }
  if (pointsPerUnit == 0 || defined.isEmpty()) return layout.fullRect(QPageLayout::Point).size();
  const QSizeF size = defined * pointsPerUnit;
  return layout.orientation() == QPageLayout::Landscape ? size.transposed() : size;
}

}  // namespace kp
