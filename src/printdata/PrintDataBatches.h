// A print data file that is a bare JSON array of records, read a batch at a time while the
// pages print, so that a print of a million records holds only a few batches of them.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace kp {

class TDataRec;
class TDataRecords;

class TPrintDataBatches {
 public:
  // The records of a batch. Their labels hold copies of them, so a batch is let go once placed:
  // a tenth of the pages a print job holds keeps the records at hand few and their reading
  // cheap.
  static constexpr int kBatchRecords = 1000;
  // The batches that the check of the file keeps for the print (about a job's pages' worth), so
  // that a file of that size is read once; the batches after them are read again.
  static constexpr int kBatchesKept = 10;
  // The batches a reader thread holds read ahead of the print at most.
  static constexpr int kBatchesAhead = 2;

  explicit TPrintDataBatches(int batchRecords = kBatchRecords);
  // Stops the reader thread.
  ~TPrintDataBatches();
  TPrintDataBatches(const TPrintDataBatches&) = delete;
  TPrintDataBatches& operator=(const TPrintDataBatches&) = delete;

  // Reads the file through once: it opens with "[" (after a byte-order mark), each element is
  // an object that reads as a record and only data fields and the print quantity are named (no
  // label, printer or output file of a record). Empty when the file can be read in batches;
  // otherwise why not, and the caller reads it whole as before (that read names the error).
  // The first batches stay read; a thread of its own reads the rest ahead of ReadNext.
  QString Open(const QString& path);
  // The records of the file.
  int Total() const { return total_; }
  // How many were handed out by ReadNext.
  int Read() const { return read_; }
  bool AtEnd() const { return read_ >= total_; }
  // Appends the next batch of records to the list. Error text. One thread at a time.
  QString ReadNext(TDataRecords& records);

 private:
  struct TBatch {
    std::unique_ptr<TDataRecords> Records;
    int Count = 0;
    QString Error;
  };
  // The text of the next elements of the array, at most count, as an array of its own; taken
  // is how many. False when the file is no array of objects (why in error). allowEmpty: "[]"
  // gives no element rather than an error.
  bool TakeElements(int count, bool allowEmpty, QByteArray& array, int& taken, QString& error);
  // Fills the block when it is used up; false at the end of the file.
  bool FillBlock();
  // Where the next byte lies in the file.
  qint64 FilePosition() const;
  // Reads one array's text into records. Error text.
  static QString ReadArray(const QByteArray& array, TDataRecords& records);
  // The batches after those the check kept, on the reader thread.
  void ReadAhead();
  void StopReader();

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

  // Batches read and not handed out yet, in file order; the reader thread adds to them.
  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<TBatch> ready_;
  int readerLeft_ = 0;  // records the reader thread has still to read; its own
  bool stop_ = false;
  QString failed_;  // the error of a batch the reader could not read: no batch comes after it
  std::thread reader_;
};

}  // namespace kp
