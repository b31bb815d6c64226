// The pieces of PDF syntax that the PDF writers share: numbers, text strings, the document
// information dictionary, cross-reference entries and Flate streams.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstddef>

namespace kp {

struct TPdfDocumentInfo {
  QString Author;
  QString Creator;
  QDateTime CreationDate;
};

// A number with at most four decimals, without trailing zeros.
QByteArray PdfNumber(double value);
// Appends a number with at most three decimals: the content streams' coordinates.
void AppendPdfNumber(QByteArray& out, double value);
// The room WritePdfNumber needs.
constexpr int kPdfNumberChars = 32;
// Writes the number as AppendPdfNumber does from at, which has room for kPdfNumberChars; the end.
char* WritePdfNumber(char* at, double value);
// A PDF text string: literal for printable ASCII, else UTF-16BE with its byte-order mark.
QByteArray PdfTextString(const QString& text);
QByteArray PdfInfoDictionary(const TPdfDocumentInfo& info);
// One line of a cross-reference table: the offset of an object in use.
QByteArray PdfXrefEntry(qint64 offset);
// The entry appended to the table: a document of many pages writes tens of thousands.
void AppendPdfXrefEntry(QByteArray& table, qint64 offset);
// zlib data for a FlateDecode stream, of the level (1 fastest, 12 smallest); empty when it
// cannot be made.
QByteArray PdfDeflate(const QByteArray& data, int level = 9);
QByteArray PdfDeflate(const char* data, std::size_t size, int level);

}  // namespace kp
