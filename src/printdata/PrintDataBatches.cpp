#include "printdata/PrintDataBatches.h"

#include "foundation/CodePages.h"
#include "foundation/Exceptions.h"
#include "foundation/JsonHelpers.h"
#include "model/data/AllFieldsMain.h"
#include "model/data/DataRecords.h"
#include "model/data/FieldProps.h"

#include <QSet>

#include <algorithm>
#include <utility>

namespace kp {

namespace {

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

  // Each batch is read once now, so that data that does not read prints nothing. The first
  // batches are kept for the print, read in file order as a whole read reads them.
  const QSet<const TFieldProps*> builtIn = BuiltInFields();
  const TFieldProps* quantity = AllFieldsMain() ? AllFieldsMain()->PrintQuantity : nullptr;
  std::deque<TBatch> kept;
  int keptRecords = 0;
  qint64 resume = -1;  // where the first batch not kept begins
  total_ = 0;
  read_ = 0;
  for (;;) {
    if (kept.size() == static_cast<std::size_t>(kBatchesKept) && resume < 0)
      resume = FilePosition();
    QByteArray array;
    int taken = 0;
    QString error;
    if (!TakeElements(batchRecords_, total_ == 0, array, taken, error)) return error;
    if (taken == 0) break;
    auto records = std::make_unique<TDataRecords>();
    error = ReadArray(array, *records);
    if (!error.isEmpty()) return error;
    for (const auto& record : records->Items)
      if (!HoldsOnlyDataFields(*record, builtIn, quantity))
        return QStringLiteral("a record names a built-in field");
    total_ += taken;
    if (resume < 0) {
      kept.push_back({std::move(records), taken, {}});
      keptRecords += taken;
    }
    if (ended_) break;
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
