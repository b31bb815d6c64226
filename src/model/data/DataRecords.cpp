#include "model/data/DataRecords.h"

#include "foundation/Conversions.h"
#include "foundation/Exceptions.h"
#include "foundation/JsonBuilder.h"
#include "foundation/TextUtils.h"
#include "foundation/UserInteraction.h"
#include "model/data/AllFieldsMain.h"
#include "model/data/FieldTypes.h"
#include "model/data/RecordDetailsSettings.h"
#include "model/data/TextPool.h"

#include <QHash>

#include <algorithm>
#include <limits>
#include <unordered_set>
#include <utility>

namespace kp {

namespace {

// Containers at this nesting level or deeper (the record object is level 0) are ignored.
constexpr int kMaxContainerLevel = 8;
// Detail records inside detail records: arrays nested deeper are ignored, so that crafted
// input cannot exhaust the stack.
constexpr int kMaxDetailNesting = 32;

const QString kRecordDetailsKey = QStringLiteral("recordDetails");

std::string Utf8(const QString& text) { return text.toStdString(); }

QVariant JsonNumber(const Json& value) {
  if (value.is_number_integer() && !value.is_number_unsigned())
    return QVariant::fromValue(value.get<qint64>());
  if (value.is_number_unsigned()) {
    const auto unsignedValue = value.get<quint64>();
    if (unsignedValue <= quint64(std::numeric_limits<qint64>::max()))
      return QVariant::fromValue(qint64(unsignedValue));
    return QVariant::fromValue(unsignedValue);
  }
  return value.get<double>();
}

// The text of a scalar as stored: a string's content, a number's literal, "true"/"false", and
// "null" for null.
QString ScalarText(const Json& value) {
  if (value.is_null()) return QStringLiteral("null");
  return JSONValueText(value);
}

// A text read for a numeric or Boolean field keeps its characters: it becomes a number (or a
// Boolean) only when that writes back as the very same text.
QVariant TypedText(const QString& text, TFieldDataType type) {
  switch (type) {
    case ptFloat: {
      double d = 0;
      if (TryStrToFloat(text, '.', d) && FloatToShortestText(d) == text) return d;
      break;
    }
    case ptInteger: {
      qint64 n = 0;
      if (TryStrToInt64(text, n) && QString::number(n) == text) return n;
      break;
    }
    case ptBoolean:
      if (text == QLatin1String("true")) return true;
      if (text == QLatin1String("false")) return false;
      break;
    default:
      break;
  }
  return text;
}

Json NumberJson(const QVariant& value) {
  switch (VariantNumberKind(value)) {
    case vnFloat:
      return value.toDouble();
    case vnUnsigned:
      return value.toULongLong();
    default:
      return value.toLongLong();
  }
}

// Numbers and Booleans as themselves, anything else as its text.
Json ScalarJson(const QVariant& value) {
  if (value.typeId() == QMetaType::Bool) return value.toBool();
  if (VariantIsNumber(value)) return NumberJson(value);
  return Utf8(VariantToText(value));
}

// The JSON of a value by its field's type; null (and nothing written) for types not written.
// A number or Boolean is written as such only when that loses nothing of the value.
Json ValueJson(const QVariant& value, TFieldDataType type) {
  switch (type) {
    case ptFloat:
    case ptInteger:
    case ptBoolean: {
      if (value.typeId() == QMetaType::QString) {
        const QVariant typed = TypedText(value.toString(), type);
        if (typed.typeId() != QMetaType::QString) return ScalarJson(typed);
      }
      return ScalarJson(value);
    }
    case ptString:
    case ptDate:
      return Utf8(VariantToText(value));
    default:
      return Json();
  }
}

QString Base64Lines(const QByteArray& bytes) {
  const QByteArray encoded = bytes.toBase64();
  QString text;
  text.reserve(encoded.size() + encoded.size() / 76 * 2);
  for (qsizetype i = 0; i < encoded.size(); i += 76) {
    if (i > 0) text += QStringLiteral("\r\n");
    text += QString::fromLatin1(encoded.mid(i, 76));
  }
  return text;
}

// One FromJSON run: the details array name and the data source hold for the whole read.
class TRecordsReader {
 public:
  TRecordsReader(QString detailsArrayName, bool checkCancel, IImportDataSource* source)
      : detailsArrayName_(std::move(detailsArrayName)),
        checkCancel_(checkCancel),
        source_(source),
        catalogue_(AllFieldsMain()),
        // Print data without a data source (a request's, a data file's) brings its own names:
        // those the catalogue does not know live as long as the records read here.
        scope_(catalogue_ && !source ? catalogue_->NewFieldScope() : nullptr) {}

  bool CancelRequested() const { return checkCancel_ && ProgressCancelRequested(); }
  // A record of the read: it keeps the read's fields.
  std::unique_ptr<TDataRec> NewRecord() const {
    auto record = std::make_unique<TDataRec>();
    if (scope_) record->UseFieldScope(scope_);
    return record;
  }

  void ReadRecord(const Json& obj, int level, const QString& prefix, TDataRec& record) {
    if (level >= kMaxContainerLevel) return;
    for (auto it = obj.begin(); it != obj.end(); ++it) {
      const QString key = QString::fromStdString(it.key());
      QString path = prefix + key;
      if (detailsArrayName_.isEmpty() && key == kRecordDetailsKey)
        detailsArrayName_ = kRecordDetailsKey;
      path = RenamedPath(path);
      const Json& value = it.value();
      if (value.is_object() || value.is_array())
        ReadNested(value, level + 1, path, key, record);
      else
        StoreScalar(path, value, record);
    }
  }

 private:
  QString RenamedPath(const QString& path) const {
    if (!catalogue_) return path;
    if (path == QLatin1String("NumberOfLabelsToPrint") ||
        path == QLatin1String("ProductLabelCount"))
      return catalogue_->PrintQuantity->TemplateVarName();
    if (path == QLatin1String("LabelLocation")) return catalogue_->label->TemplateVarName();
    return path;
  }

  void ReadNested(const Json& value, int level, const QString& path, const QString& key,
                  TDataRec& record) {
    if (level >= kMaxContainerLevel) return;
    const QString prefix = path + '.';
    if (value.is_object()) {
      const Json* source = JSONMember(value, "source");
      const Json* content = source ? JSONMember(value, "data") : nullptr;
      if (!content && source && JSONMember(value, "sourceType")) content = source;
      if (content)
        StoreBinary(path, *content, record);
      else
        ReadRecord(value, level, prefix, record);
      return;
    }
    if (!detailsArrayName_.isEmpty() && SameNameAscii(key, detailsArrayName_)) {
      ReadDetails(value, record);
      return;
    }
    int number = 0;
    for (const Json& element : value) {
      const QString elementPath = prefix + QString::number(++number);
      if (element.is_object() || element.is_array())
        ReadNested(element, level + 1, elementPath, QString(), record);
      else
        StoreScalar(elementPath, element, record);
    }
  }

  void ReadDetails(const Json& array, TDataRec& record) {
    if (detailNesting_ >= kMaxDetailNesting) return;
    ++detailNesting_;
    for (const Json& element : array) {
      if (CancelRequested()) break;
      std::unique_ptr<TDataRec> detail = NewRecord();
      if (element.is_object()) ReadRecord(element, 0, QString(), *detail);
      record.RecordDetails.Add(std::move(detail));
    }
    --detailNesting_;
  }

  // What a read knows of a path: its field, and the texts its values share.
  struct TPath {
    TFieldProps* field = nullptr;  // none: the data source does not take the path
    TTextPool texts;
  };

  // The catalogue's field for the path (added as a text template variable when new), or none
  // when the data source does not take it. The answer for a path is kept for the rest of the
  // read: records repeat the same paths, and the catalogue's lookup walks all its fields. The
  // entry is valid until the next call.
  TPath* PathFor(const QString& path) {
    if (path.isEmpty() || !catalogue_) return nullptr;
    if (const auto known = paths_.find(path); known != paths_.end()) return &known.value();
    TFieldProps* field = nullptr;
    if (scope_) {
      field = catalogue_->GetOrAddDataField(path, ptString, *scope_);
    } else {
      field = catalogue_->GetFieldByTemplateVarName(path);
      if (!field) field = catalogue_->GetOrAddField(path, QString(), ptString, fptTemplateVar);
    }
    if (source_) {
      source_->AddDataFieldLoadedFromSource(field);
      if (!source_->IsRetriveingDataFieldsFromSourceMode() && source_->HasDataFields() &&
          !source_->GetDataFieldByTemplateVarName(path, true))
        field = nullptr;
    }
    TPath& known = paths_[path];
    known.field = field;
    return &known;
  }

  void StoreBinary(const QString& path, const Json& content, TDataRec& record) {
    const TPath* known = PathFor(path);
    TFieldProps* field = known ? known->field : nullptr;
    if (!field) return;
    const QString text = StripDataURIPrefix(JSONValueText(content));
    TFieldValue* value = record.CreateValueIfNotExists(field);
    value->Clear();
    value->SetBinary(QByteArray::fromBase64(text.toLatin1()));
  }

  // Numbers and Booleans keep their JSON type and texts their characters, whatever type an
  // earlier record gave the field; a text field meeting a number or Boolean takes that type.
  void StoreScalar(const QString& path, const Json& json, TDataRec& record) {
    TPath* known = PathFor(path);
    TFieldProps* field = known ? known->field : nullptr;
    if (!field) return;
    QVariant value;
    const TFieldDataType type = field->FieldDataType();
    switch (type) {
      case ptString:
        if (json.is_number()) {
          field->SetFieldDataType(ptFloat);
          value = JsonNumber(json);
        } else if (json.is_boolean()) {
          field->SetFieldDataType(ptBoolean);
          value = json.get<bool>();
        } else {
          value = known->texts.Shared(ScalarText(json));
        }
        break;
      case ptFloat:
      case ptInteger:
      case ptBoolean:
        if (json.is_number())
          value = JsonNumber(json);
        else if (json.is_boolean())
          value = json.get<bool>();
        else
          value = TypedText(ScalarText(json), type);
        break;
      case ptDate:
        value = ScalarText(json);
        break;
      default:
        return;
    }
    record.SetValue(field, value);
  }

  QString detailsArrayName_;
  const bool checkCancel_;
  IImportDataSource* const source_;
  TAllFieldsMain* const catalogue_;
  int detailNesting_ = 0;
  QHash<QString, TPath> paths_;
  const std::shared_ptr<TFieldScope> scope_;
};

// The reading of the elements of one array of records into a list, one element at a time.
class TRecordsLoad {
 public:
  enum TStep { Added, Skipped, Stop };

  // Frees the list's records.
  TRecordsLoad(TDataRecords& records, bool checkCancel, IImportDataSource* source,
               int spareValues = 0)
      : records_(records),
        reader_(DetailsArrayName(source), checkCancel, source),
        firstRow_(source ? source->DataFirstRow() : 0),
        lastRow_(source ? source->DataLastRow() : 0),
        spareValues_(std::max(spareValues, 0)) {
    records_.Items.clear();
  }

  bool ReadsNothing() const { return firstRow_ > 0 && lastRow_ > 0 && lastRow_ < firstRow_; }

  // The element at the 0-based position. Stop comes with kOperationCanceledByUser as the
  // error, or with none past the last row. Raises EConvertError for an element that is no
  // object.
  TStep Read(int position, const Json& element, QString& error) {
    if (reader_.CancelRequested()) {
      error = kOperationCanceledByUser;
      return Stop;
    }
    const int number = position + 1;
    if (lastRow_ > 0 && number > lastRow_) return Stop;
    if (firstRow_ > 0 && number < firstRow_) return Skipped;
    if (!element.is_object())
      throw EConvertError(QStringLiteral("A print-data record is not an object."));
    std::unique_ptr<TDataRec> record = reader_.NewRecord();
    record->FieldsValues.reserve(element.size() + static_cast<size_t>(spareValues_));
    reader_.ReadRecord(element, 0, QString(), *record);
    records_.Items.push_back(std::move(record));
    return Added;
  }

 private:
  static QString DetailsArrayName(IImportDataSource* source) {
    if (!source) return {};
    const TRecordDetailsSettings* details = source->OwnerRecordDetailsSettings();
    if (details && details->Enabled() && details->GenerationMethod() == dgmNestedRecords)
      return details->DetailsArrayName().trimmed();
    return {};
  }

  TDataRecords& records_;
  TRecordsReader reader_;
  const int firstRow_;
  const int lastRow_;
  const int spareValues_;
};

}  // namespace

TDataRec* TDataRecords::Add(std::unique_ptr<TDataRec> record) {
  Items.push_back(std::move(record));
  return Items.back().get();
}

void TDataRecords::Assign(const TDataRecords& source, int firstInd, int lastInd) {
  if (&source == this) return;
  Items.clear();
  if (firstInd < 0) {
    firstInd = 0;
    lastInd = source.Count() - 1;
  }
  for (int i = firstInd; i <= lastInd; ++i) {
    if (i >= source.Count())
      throw TException(QStringLiteral("List index out of bounds (%1)").arg(i));
    auto copy = std::make_unique<TDataRec>();
    copy->Assign(source.Items[static_cast<size_t>(i)].get());
    Items.push_back(std::move(copy));
  }
}

std::unique_ptr<TDataRecords> TDataRecords::Clone() const {
  auto copy = std::make_unique<TDataRecords>();
  copy->Assign(*this);
  return copy;
}

TDataRec* TDataRecords::FindByRecordIndex(int recordIndex) const {
  for (const auto& record : Items)
    if (record->RecordIndex == recordIndex) return record.get();
  return nullptr;
}

void TDataRecords::ResetRecordIndexes() {
  int number = 0;
  for (const auto& record : Items) record->RecordIndex = ++number;
}

bool TDataRecords::IsIndexValid(int index, bool raiseException) const {
  const bool valid = !Items.empty() && index >= 0 && index < Count();
  if (!valid && raiseException)
    throw TException(QStringLiteral("The record index ") + QString::number(index) +
                     QStringLiteral(" is not valid."));
  return valid;
}

std::vector<TFieldProps*> TDataRecords::GetAllFields() const {
  std::vector<TFieldProps*> fields;
  std::unordered_set<const TFieldProps*> seen;
  const size_t recordCount = std::min<size_t>(Items.size(), 101);
  for (size_t i = 0; i < recordCount; ++i)
    for (const TFieldValue& value : Items[i]->FieldsValues)
      if (value.Field && seen.insert(value.Field).second) fields.push_back(value.Field);
  return fields;
}

QString TDataRecords::FromJSON(const Json& value, const TShowProcessCallback& showProcessCallback,
                               bool checkTheCancelProcess, IImportDataSource* importDataSource) {
  const Json* array = &value;
  if (value.is_object()) {
    array = JSONMember(value, "data");
    if (!array) array = JSONMember(value, "readyData");
    if (!array) return QStringLiteral("data is missing");
    if (!array->is_array()) throw EConvertError(QStringLiteral("The print data is not an array."));
  } else if (!value.is_array()) {
    return QStringLiteral("The print data must be a JSON array or object.");
  }
  TRecordsLoad load(*this, checkTheCancelProcess, importDataSource);
  const int count = static_cast<int>(array->size());
  if (showProcessCallback) showProcessCallback(count - 1, true);
  if (load.ReadsNothing()) return {};
  const int step = count < 10 ? 1 : count / 10;
  for (int position = 0; position < count; ++position) {
    QString error;
    const TRecordsLoad::TStep read =
        load.Read(position, (*array)[static_cast<size_t>(position)], error);
    if (read == TRecordsLoad::Stop) return error;
    if (read == TRecordsLoad::Added && showProcessCallback && position % step == 0)
      showProcessCallback(position, false);
  }
  return {};
}

QString TDataRecords::FromJSONArray(std::istream& input, bool checkTheCancelProcess,
                                    IImportDataSource* importDataSource, int spareValues) {
  TRecordsLoad load(*this, checkTheCancelProcess, importDataSource, spareValues);
  if (load.ReadsNothing()) return {};
  QString error;
  int position = 0;
  TJSONBuilder sax(kMaxGeneralJSONDepth, [&](Json& element) {
    return load.Read(position++, element, error) != TRecordsLoad::Stop;
  });
  Json::sax_parse(input, &sax);
  if (!sax.SawArray()) return QStringLiteral("The print data must be a JSON array or object.");
  return error;
}

QString TDataRecords::FromJSON(const QString& jsonData,
                               const TShowProcessCallback& showProcessCallback,
                               bool checkTheCancelProcess, IImportDataSource* importDataSource) {
  static const QString kTypeName = QStringLiteral("DataRecords");
  Json value;
  QString error;
  if (!ParseJSONText(jsonData, value, error)) return JSONReadingError(kTypeName, error);
  try {
    return FromJSON(value, showProcessCallback, checkTheCancelProcess, importDataSource);
  } catch (...) {
    return JSONReadingError(kTypeName, CurrentExceptionMessage());
  }
}

QString TDataRecords::ToJSON(Json& target, bool allFields) const {
  if (!target.is_array()) return {};
  try {
    for (const auto& record : Items) {
      Json obj = Json::object();
      for (const TFieldValue& value : record->FieldsValues) {
        const TFieldProps* field = value.Field;
        if (!field) continue;
        const QString name = field->TemplateVarName();
        if (name.isEmpty()) continue;
        if (field->TemplateVarType == tvtCounter && !allFields) continue;
        const bool hasBinary = !value.Binary().isEmpty();
        if (IsVariantEmpty(value.Value) && !hasBinary) continue;
        if (hasBinary) {
          obj[Utf8(name)] = {{"source", "base64"}, {"data", Utf8(Base64Lines(value.Binary()))}};
          continue;
        }
        Json json = ValueJson(value.Value, field->FieldDataType());
        if (!json.is_null()) obj[Utf8(name)] = std::move(json);
      }
      target.push_back(std::move(obj));
    }
  } catch (...) {
    return CurrentExceptionMessage();
  }
  return {};
}

QString TDataRecords::ToJSON() const {
  Json array = Json::array();
  ToJSON(array, false);
  return QString::fromStdString(array.dump());
}

}  // namespace kp
