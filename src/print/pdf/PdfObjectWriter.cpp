/*
 * Streams a PDF to a device front to back, noting where each object begins, because the
 * cross-reference table at the end needs those positions. A caller begins an object, writes its
 * body and goes on to the next; AddPage collects the page references, and Finish, called once and
 * last, writes the two objects reserved at the start and then the tables. When many offsets or
 * references gather, the older ones move to two temporary files, which Finish copies back in
 * order. The first failure sets failed_, after which Write does nothing, so the error can be asked
 * for at the end.
 */
#include "print/pdf/PdfObjectWriter.h"

#include <QCryptographicHash>
#include <QIODevice>
#include <QTemporaryFile>
#include <QUuid>

#include <algorithm>
#include <utility>

namespace kp {

namespace {

constexpr int kCatalogObject = 1;
// Long tables are written in pieces of about this size.
constexpr qsizetype kPiece = 1 << 16;
// The length of a cross-reference entry.
constexpr qint64 kEntrySize = 20;

}  // namespace

// The cross-reference entries of the oldest objects, in number order, and the page tree's kids
// of the first pages, in page order.
struct TPdfObjectWriter::TSpill {
  QTemporaryFile entries;
  QTemporaryFile kids;
};

TPdfObjectWriter::TPdfObjectWriter(QIODevice& device, int keptEntries)
    : device_(device), keptEntries_(std::max(keptEntries, 1)) {
  // The comment of high bytes marks the file as binary.
  Write("%PDF-1.5\n%\xE2\xE3\xCF\xD3\n");
  objectOffsets_ = {0, 0};  // the catalogue and the page tree, written at the end
  objectCount_ = 2;
}

TPdfObjectWriter::~TPdfObjectWriter() = default;

QByteArray TPdfObjectWriter::Reference(int object) { return QByteArray::number(object) + " 0 R"; }

void TPdfObjectWriter::Write(const QByteArray& bytes) {
  if (failed_) return;
  if (device_.write(bytes) != bytes.size()) failed_ = true;
  // Counted here, not asked of the device, so offsets run from the header's first byte wherever
  // the device stood.
  offset_ += bytes.size();
}

int TPdfObjectWriter::NewObject() {
  objectOffsets_.append(0);
  ++objectCount_;
  // Spilling waits for twice keptEntries_, so the newer half stays in memory and its objects can
  // still get their offsets directly.
  if (objectOffsets_.size() >= 2 * static_cast<qsizetype>(keptEntries_)) SpillOffsets();
  return objectCount_;
}

qint64& TPdfObjectWriter::OffsetOf(int number) {
  // With 65536 objects spilled, object 65537 is at index 0; a lower number goes to lateOffsets_,
  // which Finish patches into the file.
  if (number > spilledObjects_) return objectOffsets_[number - spilledObjects_ - 1];
  return lateOffsets_[number];
}

int TPdfObjectWriter::BeginObject(int number) {
  if (number == 0) number = NewObject();
  OffsetOf(number) = offset_;
  Write(QByteArray::number(number) + " 0 obj\n");
  return number;
}

// The oldest kept offsets go to the entries file; an object not begun yet gets its entry there
// when the table is written.
void TPdfObjectWriter::Fail(const QIODevice& file) {
  // Only the first failure keeps its text: when the device failed before, spillError_ stays empty
  // and Failure asks the device instead.
  if (!failed_) spillError_ = file.errorString();
  failed_ = true;
}

bool TPdfObjectWriter::OpenSpill() {
  if (failed_) return false;
  if (spill_) return true;
  spill_ = std::make_unique<TSpill>();
  for (QTemporaryFile* file : {&spill_->entries, &spill_->kids})
    if (!file->open()) {
      Fail(*file);
      return false;
    }
  return true;
}

void TPdfObjectWriter::SpillOffsets() {
  if (!OpenSpill()) return;
  QByteArray table;
  table.reserve(keptEntries_ * kEntrySize);
  for (qsizetype k = 0; k < keptEntries_; ++k) AppendPdfXrefEntry(table, objectOffsets_[k]);
  if (spill_->entries.write(table) != table.size()) return Fail(spill_->entries);
  objectOffsets_.remove(0, keptEntries_);
  spilledObjects_ += keptEntries_;
}

void TPdfObjectWriter::AddPage(int object) {
  if (pageCount_ > 0) kids_ += ' ';
  kids_ += Reference(object);
  ++pageCount_;
  // A spill empties kids_, but the space before the next reference depends on pageCount_, so the
  // pieces still join correctly.
  if (kids_.size() < static_cast<qsizetype>(keptEntries_) * 8 || !OpenSpill()) return;
  if (spill_->kids.write(kids_) != kids_.size()) return Fail(spill_->kids);
  kids_.clear();
}

bool TPdfObjectWriter::CopySpilled(QIODevice& file) {
  if (!file.seek(0)) return false;
  while (!failed_ && !file.atEnd()) {
    const QByteArray piece = file.read(kPiece);
    // Nothing read before the end is a read error; without this return the loop would not end.
    if (piece.isEmpty()) return false;
    Write(piece);
  }
  return !failed_;
}

void TPdfObjectWriter::WriteStream(const QByteArray& dictionary, const QByteArray& data) {
  Write("<< " + dictionary + " /Length " + QByteArray::number(data.size()) + " >>\nstream\n");
  Write(data);
  Write("\nendstream\nendobj\n");
}

QString TPdfObjectWriter::Failure() const {
  return failed_ ? QStringLiteral("The PDF could not be written: ") +
                       (spillError_.isEmpty() ? device_.errorString() : spillError_)
                 : QString();
}

QString TPdfObjectWriter::Finish(const TPdfDocumentInfo& info) {
  BeginObject(kCatalogObject);
  Write("<< /Type /Catalog /Pages " + Reference(kPagesObject) + " >>\nendobj\n");
  BeginObject(kPagesObject);
  Write("<< /Type /Pages /Kids [");
  if (spill_ && !failed_ && !CopySpilled(spill_->kids)) Fail(spill_->kids);
  Write(std::exchange(kids_, {}) + "] /Count " + QByteArray::number(pageCount_) + " >>\nendobj\n");
  const int infoObject = BeginObject();
  Write(PdfInfoDictionary(info) + "\nendobj\n");

  const qint64 xref = offset_;
  // Object 0, the head of the free list, counts too: 5 objects give a size of 6.
  const int size = objectCount_ + 1;
  Write("xref\n0 " + QByteArray::number(size) + "\n0000000000 65535 f \n");
  if (spill_ && !failed_) {
    for (const auto& [number, offset] : lateOffsets_) {
      const QByteArray entry = PdfXrefEntry(offset);
      // Entries have a fixed length, so that of object 3 is at byte 40 and is overwritten in
      // place; object 0 is not in this file.
      if (!spill_->entries.seek((number - 1) * kEntrySize) ||
          spill_->entries.write(entry) != entry.size()) {
        Fail(spill_->entries);
        break;
      }
    }
    if (!failed_ && !CopySpilled(spill_->entries)) Fail(spill_->entries);
  }
  QByteArray table;
  table.reserve(std::min<qsizetype>(objectOffsets_.size(), kPiece / kEntrySize + 1) * kEntrySize);
  for (const qint64 offset : objectOffsets_) {
    AppendPdfXrefEntry(table, offset);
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
