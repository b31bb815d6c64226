#include "print/pdf/PdfObjectWriter.h"

#include <QCryptographicHash>
#include <QIODevice>
#include <QUuid>

#include <utility>

namespace kp {

namespace {

constexpr int kCatalogObject = 1;
// Long tables are written in pieces of about this size.
constexpr qsizetype kPiece = 1 << 16;

}  // namespace

TPdfObjectWriter::TPdfObjectWriter(QIODevice& device) : device_(device) {
  // The comment of high bytes marks the file as binary.
  Write("%PDF-1.5\n%\xE2\xE3\xCF\xD3\n");
  objectOffsets_ = {0, 0};  // the catalogue and the page tree, written at the end
}

QByteArray TPdfObjectWriter::Reference(int object) { return QByteArray::number(object) + " 0 R"; }

void TPdfObjectWriter::Write(const QByteArray& bytes) {
  if (failed_) return;
  if (device_.write(bytes) != bytes.size()) failed_ = true;
  offset_ += bytes.size();
}

int TPdfObjectWriter::NewObject() {
  objectOffsets_.append(0);
  return static_cast<int>(objectOffsets_.size());
}

int TPdfObjectWriter::BeginObject(int number) {
  if (number == 0) number = NewObject();
  objectOffsets_[number - 1] = offset_;
  Write(QByteArray::number(number) + " 0 obj\n");
  return number;
}

void TPdfObjectWriter::WriteStream(const QByteArray& dictionary, const QByteArray& data) {
  Write("<< " + dictionary + " /Length " + QByteArray::number(data.size()) + " >>\nstream\n");
  Write(data);
  Write("\nendstream\nendobj\n");
}

QString TPdfObjectWriter::Failure() const {
  return failed_ ? QStringLiteral("The PDF could not be written: ") + device_.errorString()
                 : QString();
}

QString TPdfObjectWriter::Finish(const TPdfDocumentInfo& info) {
  BeginObject(kCatalogObject);
  Write("<< /Type /Catalog /Pages " + Reference(kPagesObject) + " >>\nendobj\n");
  BeginObject(kPagesObject);
  Write("<< /Type /Pages /Kids [");
  QByteArray kids;
  for (qsizetype k = 0; k < pages_.size(); ++k) {
    kids += (k > 0 ? " " : "") + Reference(pages_[k]);
    if (kids.size() > kPiece) Write(std::exchange(kids, {}));
  }
  Write(kids + "] /Count " + QByteArray::number(pages_.size()) + " >>\nendobj\n");
  const int infoObject = BeginObject();
  Write(PdfInfoDictionary(info) + "\nendobj\n");

  const qint64 xref = offset_;
  const int size = static_cast<int>(objectOffsets_.size()) + 1;
  QByteArray table = "xref\n0 " + QByteArray::number(size) + "\n0000000000 65535 f \n";
  for (const qint64 offset : objectOffsets_) {
    table += PdfXrefEntry(offset);
    if (table.size() > kPiece) Write(std::exchange(table, {}));
  }
  Write(table);
  const QByteArray id =
      QCryptographicHash::hash(QUuid::createUuid().toByteArray(), QCryptographicHash::Md5).toHex();
  Write("trailer\n<< /Size " + QByteArray::number(size) + " /Root " + Reference(kCatalogObject) +
        " /Info " + Reference(infoObject) + " /ID [<" + id + "> <" + id + ">] >>\nstartxref\n" +
        QByteArray::number(xref) + "\n%%EOF\n");
  return Failure();
}

}  // namespace kp
