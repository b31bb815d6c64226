#include "printdata/PrintDataBatches.h"

#include "foundation/CodePages.h"
#include "foundation/Exceptions.h"
#include "foundation/JsonHelpers.h"
#include "model/data/AllFieldsMain.h"
#include "model/data/DataRecords.h"
#include "model/data/FieldProps.h"

#include <QSet>

#include <condition_variable>
#include <deque>
#include <functional>
#include <iterator>
#include <mutex>
#include <thread>
#include <vector>

#include <algorithm>
#include <utility>

namespace kp {

namespace {

// A batch the check read and keeps for the print.
struct TPrintDataBatchesKept {
  std::unique_ptr<TDataRecords> Records;
  int Count = 0;
};

constexpr qint64 kBlockBytes = 1 << 16;
constexpr int kUtf8 = 65001;

bool IsJsonSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

// Whether the record names only fields of the data and its print quantity: a value of another
// built-in field (the label, the printer, the output file) or record details change how the
// whole print is laid out, which needs every record at once.
bool HoldsOnlyDataFields(const TDataRec& record, const QSet<const TFieldProps*>& builtIn,
                         const TFieldProps* quantity) {
  if (record.RecordDetails.Count() > 0) return false;
  for (const TFieldValue& value : record.FieldsValues) {
    const TFieldProps* field = value.Field;
    if (field != nullptr && field == quantity) continue;
    if (field == nullptr || builtIn.contains(field) || field->TemplateVarType != tvtDataField ||
        field->IsRecordDetails)
      return false;
  }
  return true;
}

// The catalogue's built-in fields, the first of its list.
QSet<const TFieldProps*> BuiltInFields() {
  QSet<const TFieldProps*> fields;
  if (const TAllFieldsMain* catalogue = AllFieldsMain()) {
    const std::vector<TFieldProps*> items = catalogue->Items();
    const std::size_t count =
        std::min(items.size(), static_cast<std::size_t>(TAllFieldsMain::kBuiltInFieldCount));
    for (std::size_t i = 0; i < count; ++i) fields.insert(items[i]);
  }
  return fields;
}

// The check of the batches cut from the file, read on threads of their own (started as the
// batches come, a few at most) while the file is cut further: the errors are taken in file
// order, as one read after the other gives them, and the batches to keep stay in order.
class TBatchChecks {
 public:
  using TRead = std::function<QString(const QByteArray&, TDataRecords&)>;

  TBatchChecks(TRead read, const QSet<const TFieldProps*>& builtIn, const TFieldProps* quantity)
      : read_(std::move(read)),
        builtIn_(builtIn),
        quantity_(quantity),
        maxThreads_(static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1U, 8U))) {}
  ~TBatchChecks() {
    {
      const std::lock_guard lock(lock_);
      stop_ = true;
    }
    changed_.notify_all();
    for (std::thread& thread : threads_) thread.join();
  }
  TBatchChecks(const TBatchChecks&) = delete;
  TBatchChecks& operator=(const TBatchChecks&) = delete;

  // Queues the next batch of the file; waits while many are queued.
  void Add(QByteArray array, int count, bool keep) {
    std::unique_lock lock(lock_);
    changed_.wait(lock, [this] { return std::ssize(queue_) < 2 * maxThreads_; });
    queue_.push_back({static_cast<int>(results_.size()), std::move(array), keep});
    results_.push_back({nullptr, count, {}, keep});
    if (std::ssize(threads_) < maxThreads_ && idle_ == 0) threads_.emplace_back([this] { Work(); });
    lock.unlock();
    changed_.notify_all();
  }
  // Whether a batch failed already: no more need be cut.
  bool Failed() {
    const std::lock_guard lock(lock_);
    return firstFailed_ >= 0;
  }
  // Waits for every batch queued. The first failed batch's error and its place (else -1); the
  // batches to keep, in order.
  QString Finish(int& failedBatch, std::deque<TPrintDataBatchesKept>& kept) {
    std::unique_lock lock(lock_);
    changed_.wait(lock, [this] { return queue_.empty() && busy_ == 0; });
    failedBatch = firstFailed_;
    if (firstFailed_ >= 0) return results_[static_cast<std::size_t>(firstFailed_)].Error;
    for (TResult& result : results_)
      if (result.Keep) kept.push_back({std::move(result.Records), result.Count});
    return {};
  }

 private:
  struct TResult {
    std::unique_ptr<TDataRecords> Records;
    int Count = 0;
    QString Error;
    bool Keep = false;
  };
  struct TJob {
    int Index = 0;
    QByteArray Array;
    bool Keep = false;
  };

  void Work() {
    std::unique_lock lock(lock_);
    for (;;) {
      ++idle_;
      changed_.wait(lock, [this] { return stop_ || !queue_.empty(); });
      --idle_;
      if (stop_) return;
      TJob job = std::move(queue_.front());
      queue_.pop_front();
      // A batch after one that failed is not read: its error would not count.
      const bool wanted = firstFailed_ < 0 || job.Index < firstFailed_;
      ++busy_;
      lock.unlock();
      changed_.notify_all();
      auto records = std::make_unique<TDataRecords>();
      QString error;
      if (wanted) {
        error = read_(job.Array, *records);
        if (error.isEmpty())
          for (const auto& record : records->Items)
            if (!HoldsOnlyDataFields(*record, builtIn_, quantity_)) {
              error = QStringLiteral("a record names a built-in field");
              break;
            }
      }
      job.Array = {};
      if (!job.Keep || !error.isEmpty()) records.reset();
      lock.lock();
      --busy_;
      TResult& result = results_[static_cast<std::size_t>(job.Index)];
      if (!error.isEmpty()) {
        result.Error = error;
        if (firstFailed_ < 0 || job.Index < firstFailed_) firstFailed_ = job.Index;
      }
      result.Records = std::move(records);
      changed_.notify_all();
    }
  }

  const TRead read_;
  const QSet<const TFieldProps*>& builtIn_;
  const TFieldProps* quantity_;
  const int maxThreads_;
  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<TJob> queue_;
  std::deque<TResult> results_;  // of each batch queued, in file order
  int firstFailed_ = -1;
  int busy_ = 0;
  int idle_ = 0;
  bool stop_ = false;
  std::vector<std::thread> threads_;  // last: they go first
};

}  // namespace

TPrintDataBatches::TPrintDataBatches(int batchRecords) : batchRecords_(std::max(batchRecords, 1)) {}

TPrintDataBatches::~TPrintDataBatches() { StopReader(); }

void TPrintDataBatches::StopReader() {
  {
    const std::lock_guard lock(lock_);
    stop_ = true;
  }
  changed_.notify_all();
  if (reader_.joinable()) reader_.join();
  stop_ = false;
}

bool TPrintDataBatches::FillBlock() {
  if (blockPos_ < block_.size()) return true;
  block_ = file_.read(kBlockBytes);
  blockPos_ = 0;
  return !block_.isEmpty();
}

qint64 TPrintDataBatches::FilePosition() const { return file_.pos() - (block_.size() - blockPos_); }

QString TPrintDataBatches::Open(const QString& path) {
  StopReader();
  ready_.clear();
  file_.close();
  file_.setFileName(path);
  block_.clear();
  blockPos_ = 0;
  ended_ = false;
  if (!file_.open(QIODevice::ReadOnly)) return file_.errorString();
  // The array opens after an optional UTF-8 byte-order mark and white space.
  bool opened = false;
  int markBytes = 0;
  while (FillBlock()) {
    const char c = block_[blockPos_++];
    if (markBytes < 3 && c == "\xEF\xBB\xBF"[markBytes]) {
      ++markBytes;
      continue;
    }
    markBytes = 3;
    if (IsJsonSpace(c)) continue;
    opened = c == '[';
    break;
  }
  if (!opened) return QStringLiteral("not a bare array of records");

  // Each batch is read once now, so that data that does not read prints nothing: cut here in
  // file order and read on threads. The first batches are kept for the print, read in file
  // order as a whole read reads them.
  const QSet<const TFieldProps*> builtIn = BuiltInFields();
  const TFieldProps* quantity = AllFieldsMain() ? AllFieldsMain()->PrintQuantity : nullptr;
  std::deque<TBatch> kept;
  int keptRecords = 0;
  qint64 resume = -1;  // where the first batch not kept begins
  total_ = 0;
  read_ = 0;
  QString cutError;
  int cutErrorBatch = -1;
  {
    TBatchChecks checks(&TPrintDataBatches::ReadArray, builtIn, quantity);
    for (int batch = 0; !checks.Failed(); ++batch) {
      if (batch == kBatchesKept && resume < 0) resume = FilePosition();
      QByteArray array;
      int taken = 0;
      if (!TakeElements(batchRecords_, total_ == 0, array, taken, cutError)) {
        cutErrorBatch = batch;
        break;
      }
      if (taken == 0) break;
      total_ += taken;
      const bool keep = resume < 0;
      if (keep) keptRecords += taken;
      checks.Add(std::move(array), taken, keep);
      if (ended_) break;
    }
    int failedBatch = -1;
    std::deque<TPrintDataBatchesKept> checked;
    const QString error = checks.Finish(failedBatch, checked);
    if (failedBatch >= 0 && (cutErrorBatch < 0 || failedBatch < cutErrorBatch)) return error;
    if (cutErrorBatch >= 0) return cutError;
    for (TPrintDataBatchesKept& batch : checked)
      kept.push_back({std::move(batch.Records), batch.Count, {}});
  }
  if (total_ == 0) return QStringLiteral("no records");
  while (FillBlock())
    if (!IsJsonSpace(block_[blockPos_++])) return QStringLiteral("text after the array");

  ready_ = std::move(kept);
  readerLeft_ = total_ - keptRecords;
  if (readerLeft_ <= 0) {
    file_.close();
    return {};
  }
  file_.seek(resume);
  block_.clear();
  blockPos_ = 0;
  ended_ = false;
  reader_ = std::thread([this] { ReadAhead(); });
  return {};
}

bool TPrintDataBatches::TakeElements(int count, bool allowEmpty, QByteArray& array, int& taken,
                                     QString& error) {
  array = "[";
  taken = 0;
  while (taken < count && !ended_) {
    const qsizetype start = array.size() + (taken > 0 ? 1 : 0);
    if (taken > 0) array += ',';
    // The element's bytes go to the array a block's span at a time, up to the comma or the
    // closing bracket at its own level.
    int depth = 0;
    bool inText = false;
    bool escaped = false;
    bool done = false;
    while (!done) {
      if (!FillBlock()) {
        error = inText ? QStringLiteral("a text does not end")
                       : QStringLiteral("the array does not end");
        return false;
      }
      const char* data = block_.constData();
      const qsizetype size = block_.size();
      qsizetype i = blockPos_;
      for (; i < size; ++i) {
        const char c = data[i];
        if (inText) {
          // An escaped character, a quote among them, is taken as it is.
          if (escaped)
            escaped = false;
          else if (c == '\\')
            escaped = true;
          else if (c == '"')
            inText = false;
          continue;
        }
        if (c == '"') {
          inText = true;
        } else if (c == '{' || c == '[') {
          ++depth;
        } else if (c == '}' || c == ']') {
          if (depth == 0 && c == ']') {
            ended_ = true;
            done = true;
            break;
          }
          if (--depth < 0) {
            error = QStringLiteral("unbalanced brackets");
            return false;
          }
        } else if (c == ',' && depth == 0) {
          done = true;
          break;
        }
      }
      array.append(data + blockPos_, i - blockPos_);
      blockPos_ = done ? i + 1 : i;
    }
    // The element without the white space around it.
    qsizetype first = start;
    qsizetype last = array.size();
    while (first < last && IsJsonSpace(array[first])) ++first;
    while (last > first && IsJsonSpace(array[last - 1])) --last;
    // "[]" holds nothing; any other empty element is no JSON.
    if (first == last && ended_ && taken == 0 && allowEmpty) {
      array.truncate(1);
      break;
    }
    if (first == last || array[first] != '{') {
      error = QStringLiteral("an element is not an object");
      return false;
    }
    array.remove(last, array.size() - last);
    array.remove(start, first - start);
    ++taken;
  }
  array += ']';
  return true;
}

QString TPrintDataBatches::ReadArray(const QByteArray& array, TDataRecords& records) {
  Json value;
  QString reason;
  try {
    if (!ParseJSONTextWithReason(CodePageToUnicode(array, kUtf8), value, reason)) return reason;
    return records.FromJSON(value, {}, false, nullptr);
  } catch (...) {
    return CurrentExceptionMessage();
  }
}

void TPrintDataBatches::ReadAhead() {
  for (;;) {
    {
      std::unique_lock lock(lock_);
      changed_.wait(lock,
                    [this] { return stop_ || static_cast<int>(ready_.size()) < kBatchesAhead; });
      if (stop_) return;
    }
    TBatch batch;
    QByteArray array;
    if (TakeElements(std::min(batchRecords_, readerLeft_), false, array, batch.Count,
                     batch.Error)) {
      batch.Records = std::make_unique<TDataRecords>();
      batch.Error = ReadArray(array, *batch.Records);
    }
    // A file changed since its check may read no more.
    if (batch.Error.isEmpty() && batch.Count == 0)
      batch.Error = QStringLiteral("the print data file has fewer records than it had");
    const bool last = !batch.Error.isEmpty() || (readerLeft_ -= batch.Count) <= 0;
    {
      const std::lock_guard lock(lock_);
      ready_.push_back(std::move(batch));
    }
    changed_.notify_all();
    if (last) return;
  }
}

QString TPrintDataBatches::ReadNext(TDataRecords& records) {
  if (AtEnd()) return {};
  if (!failed_.isEmpty()) return failed_;
  TBatch batch;
  {
    std::unique_lock lock(lock_);
    changed_.wait(lock, [this] { return !ready_.empty(); });
    batch = std::move(ready_.front());
    ready_.pop_front();
  }
  changed_.notify_all();
  if (!batch.Error.isEmpty()) {
    failed_ = batch.Error;
    return failed_;
  }
  read_ += batch.Count;
  auto keeper = std::make_unique<TDataRec>();
  if (!batch.Records->Items.empty()) keeper->Assign(batch.Records->Items.front().get());
  records.Items.reserve(records.Items.size() + batch.Records->Items.size());
  for (auto& record : batch.Records->Items) records.Items.push_back(std::move(record));
  keeper_ = std::move(keeper);
  return {};
}

}  // namespace kp
