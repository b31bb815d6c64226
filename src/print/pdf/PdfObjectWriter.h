// Writes a PDF object by object onto a device: the header at once, the objects numbered as they
// are begun (or reserved first and written later), and at the end the catalogue, the page tree,
// the document information, the cross-reference table and the trailer. Of what is written only
// the objects' offsets and the pages' numbers are kept, those of a long document in temporary
// files, so that its memory stays that of a short one.
#pragma once

#include "print/pdf/PdfSyntax.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <map>
#include <memory>

class QIODevice;

namespace kp {

class TPdfObjectWriter {
 public:
  // The page tree's number, which every page names as its parent.
  static constexpr int kPagesObject = 2;

  // Offsets and page numbers kept in memory before the older ones go to temporary files.
  static constexpr int kKeptEntries = 1 << 16;

  // Writes the file header at once; the device must stay open until Finish. keptEntries is for
  // tests.
  explicit TPdfObjectWriter(QIODevice& device, int keptEntries = kKeptEntries);
  ~TPdfObjectWriter();

  // A number for an object written later.
  int NewObject();
  // Begins the object of the number, or of a new number; gives the number.
  int BeginObject(int number = 0);
  void Write(const QByteArray& bytes);
  // The rest of an object begun: the stream's dictionary entries and its data.
  void WriteStream(const QByteArray& dictionary, const QByteArray& data);
  void AddPage(int object);
  int PageCount() const { return pageCount_; }
  // Writes the catalogue, the page tree, the information and the tables. Error text.
  QString Finish(const TPdfDocumentInfo& info);
  // The failure of a write so far, empty when none failed.
  QString Failure() const;

  static QByteArray Reference(int object);

 private:
  struct TSpill;

  qint64& OffsetOf(int number);
  bool OpenSpill();
  void SpillOffsets();
  bool CopySpilled(QIODevice& file);
  void Fail(const QIODevice& file);

  QIODevice& device_;
  const int keptEntries_;
  qint64 offset_ = 0;
  int objectCount_ = 0;
  int spilledObjects_ = 0;             // objects 1 .. spilledObjects_ are in the entries file
  QList<qint64> objectOffsets_;        // of object n at n - spilledObjects_ - 1; 0 when not begun
  std::map<int, qint64> lateOffsets_;  // of spilled objects begun after their spill
  QByteArray kids_;                    // the page tree's kids not spilled yet
  int pageCount_ = 0;
  std::unique_ptr<TSpill> spill_;
  bool failed_ = false;
  QString spillError_;
};

}  // namespace kp
