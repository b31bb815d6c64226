#include "printdata/PrintDataBatches.h"

#include "foundation/CodePages.h"
#include "foundation/Exceptions.h"
#include "foundation/JsonHelpers.h"
#include "model/data/AllFieldsMain.h"
#include "model/data/DataRecords.h"
#include "model/data/FieldProps.h"

#include <QSet>

#include <algorithm>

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
TPrintDataBatches::~TPrintDataBatches() = default;

void TPrintDataBatches::Rewind() {
  file_.seek(0);
  block_.clear();
  blockPos_ = 0;
  ended_ = false;
}

bool TPrintDataBatches::NextByte(char& c) {
  if (blockPos_ >= block_.size()) {
    block_ = file_.read(kBlockBytes);
    blockPos_ = 0;
    if (block_.isEmpty()) return false;
  }
  c = block_[blockPos_++];
  return true;
}

QString TPrintDataBatches::Open(const QString& path) {
  file_.setFileName(path);
  if (!file_.open(QIODevice::ReadOnly)) return file_.errorString();
  // The array opens after an optional UTF-8 byte-order mark and white space.
  char c = 0;
  bool opened = false;
  int markBytes = 0;
  while (NextByte(c)) {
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
  const qint64 start = file_.pos() - (block_.size() - blockPos_);

  // Each batch is read once now, so that data that does not read prints nothing.
  const QSet<const TFieldProps*> builtIn = BuiltInFields();
  const TFieldProps* quantity = AllFieldsMain() ? AllFieldsMain()->PrintQuantity : nullptr;
  total_ = 0;
  for (;;) {
    QByteArray array;
    int taken = 0;
    QString error;
    if (!TakeElements(batchRecords_, array, taken, error)) return error;
    if (taken == 0) break;
    TDataRecords records;
    error = ReadArray(array, records);
    if (!error.isEmpty()) return error;
    for (const auto& record : records.Items)
      if (!HoldsOnlyDataFields(*record, builtIn, quantity))
        return QStringLiteral("a record names a built-in field");
    total_ += taken;
    if (ended_) break;
  }
  if (total_ == 0) return QStringLiteral("no records");
  while (NextByte(c))
    if (!IsJsonSpace(c)) return QStringLiteral("text after the array");
  Rewind();
  file_.seek(start);
  read_ = 0;
  return {};
}

bool TPrintDataBatches::TakeElements(int count, QByteArray& array, int& taken, QString& error) {
  array = "[";
  taken = 0;
  while (taken < count && !ended_) {
    QByteArray element;
    int depth = 0;
    for (;;) {
      char c = 0;
      if (!NextByte(c)) {
        error = QStringLiteral("the array does not end");
        return false;
      }
      if (depth == 0 && (c == ',' || c == ']')) {
        ended_ = c == ']';
        break;
      }
      element += c;
      if (c == '"') {
        if (!TakeString(element)) {
          error = QStringLiteral("a text does not end");
          return false;
        }
      } else if (c == '{' || c == '[') {
        ++depth;
      } else if ((c == '}' || c == ']') && --depth < 0) {
        error = QStringLiteral("unbalanced brackets");
        return false;
      }
    }
    const QByteArray trimmed = element.trimmed();
    // "[]" holds nothing; any other empty element is no JSON.
    if (trimmed.isEmpty() && ended_ && taken == 0 && total_ == 0 && read_ == 0) break;
    if (!trimmed.startsWith('{')) {
      error = QStringLiteral("an element is not an object");
      return false;
    }
    if (taken > 0) array += ',';
    array += trimmed;
    ++taken;
  }
  array += ']';
  return true;
}

bool TPrintDataBatches::TakeString(QByteArray& element) {
  char c = 0;
  while (NextByte(c)) {
    element += c;
    if (c == '"') return true;
    // An escaped character, a quote among them, is taken as it is.
    if (c == '\\') {
      if (!NextByte(c)) return false;
      element += c;
    }
  }
  return false;
}

QString TPrintDataBatches::ReadArray(const QByteArray& array, TDataRecords& records) const {
  Json value;
  QString reason;
  if (!ParseJSONTextWithReason(CodePageToUnicode(array, kUtf8), value, reason)) return reason;
  try {
    return records.FromJSON(value, {}, false, nullptr);
  } catch (...) {
    return CurrentExceptionMessage();
  }
}

QString TPrintDataBatches::ReadNext(TDataRecords& records) {
  if (AtEnd()) return {};
  QByteArray array;
  int taken = 0;
  QString error;
  if (!TakeElements(std::min(batchRecords_, total_ - read_), array, taken, error)) return error;
  TDataRecords batch;
  error = ReadArray(array, batch);
  if (!error.isEmpty()) return error;
  read_ += taken;
  auto keeper = std::make_unique<TDataRec>();
  if (!batch.Items.empty()) keeper->Assign(batch.Items.front().get());
  for (auto& record : batch.Items) records.Items.push_back(std::move(record));
  keeper_ = std::move(keeper);
  return {};
}

}  // namespace kp
