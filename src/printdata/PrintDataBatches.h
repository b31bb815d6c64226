// A print data file that is a bare JSON array of records, read a batch at a time while the
// pages print, so that a print of a million records holds only a batch of them.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <memory>

namespace kp {

class TDataRec;
class TDataRecords;

class TPrintDataBatches {
 public:
  // The records of a batch. Their labels hold copies of them, so a batch is let go once placed:
  // a tenth of the pages a print job holds keeps the records at hand few and their reading
  // cheap.
  static constexpr int kBatchRecords = 1000;

  explicit TPrintDataBatches(int batchRecords = kBatchRecords);
  ~TPrintDataBatches();
  TPrintDataBatches(const TPrintDataBatches&) = delete;
  TPrintDataBatches& operator=(const TPrintDataBatches&) = delete;

  // Reads the file through once: it opens with "[" (after a byte-order mark), each element is
  // an object that reads as a record and only data fields and the print quantity are named (no
  // label, printer or output file of a record). Empty when the file can be read in batches;
  // otherwise why not, and the caller reads it whole as before (that read names the error).
  QString Open(const QString& path);
  // The records of the file.
  int Total() const { return total_; }
  // How many were handed out by ReadNext.
  int Read() const { return read_; }
  bool AtEnd() const { return read_ >= total_; }
  // Appends the next batch of records to the list. Error text.
  QString ReadNext(TDataRecords& records);

 private:
  // The text of the next elements of the array, at most count, as an array of its own; taken
  // is how many. False when the file is no array of objects (why in error).
  bool TakeElements(int count, QByteArray& array, int& taken, QString& error);
  // Appends the rest of a JSON text whose opening quote was taken; false at the end of the file.
  bool TakeString(QByteArray& element);
  // The next byte; false at the end of the file.
  bool NextByte(char& c);
  void Rewind();
  // Reads one array's text into records. Error text.
  QString ReadArray(const QByteArray& array, TDataRecords& records) const;

  const int batchRecords_;
  QFile file_;
  QByteArray block_;
  qsizetype blockPos_ = 0;
  bool ended_ = false;  // the array's closing bracket was read
  int total_ = 0;
  int read_ = 0;
  // A record of the batch before, kept until the next batch is read: the fields that only the
  // file names stay the same fields from one batch to the next.
  std::unique_ptr<TDataRec> keeper_;
};

}  // namespace kp
