// Writes a PDF object by object onto a device: the header at once, the objects numbered as they
// are begun (or reserved first and written later), and at the end the catalogue, the page tree,
// the document information, the cross-reference table and the trailer. Of what is written only
// the objects' offsets and the pages' numbers are kept.
#pragma once

#include "print/pdf/PdfSyntax.h"

#include <QByteArray>
#include <QList>
#include <QString>

class QIODevice;

namespace kp {

class TPdfObjectWriter {
 public:
  // The page tree's number, which every page names as its parent.
  static constexpr int kPagesObject = 2;

  // Writes the file header at once; the device must stay open until Finish.
  explicit TPdfObjectWriter(QIODevice& device);

  // A number for an object written later.
  int NewObject();
  // Begins the object of the number, or of a new number; gives the number.
  int BeginObject(int number = 0);
  void Write(const QByteArray& bytes);
  // The rest of an object begun: the stream's dictionary entries and its data.
  void WriteStream(const QByteArray& dictionary, const QByteArray& data);
  void AddPage(int object) { pages_.append(object); }
  int PageCount() const { return static_cast<int>(pages_.size()); }
  // Writes the catalogue, the page tree, the information and the tables. Error text.
  QString Finish(const TPdfDocumentInfo& info);
  // The failure of a write so far, empty when none failed.
  QString Failure() const;

  static QByteArray Reference(int object);

 private:
  QIODevice& device_;
  qint64 offset_ = 0;
  QList<qint64> objectOffsets_;  // of object n at n - 1
  QList<int> pages_;             // object numbers of the pages
  bool failed_ = false;
};

}  // namespace kp
