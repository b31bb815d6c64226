/*
 * Reads a shop's product catalogue over HTTP into print data records. Load checks the field list,
 * the token and the base address, then runs a TEposNowLoad made for that one load. Run asks for
 * the product count, reads the products page by page into new records, and then fetches the
 * objects those records refer to by identifier. Both steps store through ReadField and Store,
 * which write into the record that current_ points to, so current_ must be set before ReadField is
 * called. Failures come back as text, and records added before one are not removed here.
 */
#include "printdata/EposNowSourceLoader.h"

#include "foundation/Exceptions.h"
#include "foundation/JsonHelpers.h"
#include "foundation/LangConst.h"
#include "foundation/Result.h"
#include "foundation/UserInteraction.h"
#include "model/data/AllFieldsMain.h"
#include "model/settings/AppSettings.h"
#include "printdata/ImportContext.h"
#include "printdata/ImportDataSource.h"
#include "printdata/ImportSettingsType.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace kp {

namespace {

QString InvalidDataFormat() { return GetLangConst(QStringLiteral("cMsg155")); }

// The member under the name; a dotted name walks into nested objects. None when missing.
const Json* MemberAt(const Json& object, const QString& name) {
  // The name "a.b" finds "a" in the object and then "b" inside that; a name without a dot is a
  // single lookup.
  const Json* at = &object;
  for (const QString& part : name.split(u'.')) {
    at = JSONMember(*at, part.toStdString());
    if (!at) return nullptr;
  }
  return at;
}

// A value's text as the service wrote it: a string's content, "null", or the JSON literal.
QString AnswerValueText(const Json& value) {
  // dump() would put a string in quotes and escape it, so its content is taken directly.
  if (value.is_string()) return QString::fromStdString(value.get_ref<const std::string&>());
  return QString::fromStdString(value.dump());
}

// Whether a value can stand in a request header: no line breaks or other control characters.
bool IsHeaderSafe(const QString& text) {
  // Spaces (0x20) pass, and so does an empty text.
  return std::none_of(text.begin(), text.end(),
                      [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
}

qint64 AnswerInteger(const Json& value) {
  // Whole numbers are taken directly, 2.6 rounds to 3, true becomes 1, and a number sent as a
  // string is parsed from its text.
  if (value.is_number_integer() || value.is_number_unsigned()) return value.get<qint64>();
  if (value.is_number_float()) return qRound64(value.get<double>());
  if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
  return StrToInt64Lenient(AnswerValueText(value));
}

double AnswerFloat(const Json& value) {
  if (value.is_number()) return value.get<double>();
  if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
  return StrToFloatLenient(AnswerValueText(value));
}

// The identifier a record refers to through the field; -1 for none (missing, blank, not a
// number, negative).
qint64 ReferencedId(const TDataRec& record, const TFieldProps* field) {
  // A negative number in the record is returned as it stands, so callers test for id >= 0 and not
  // for -1 alone.
  if (!field || !record.IsValueExists(field)) return -1;
  qint64 id = -1;
  if (!TryStrToInt64(VariantToText(record.GetValue(field)).trimmed(), id)) return -1;
  return id;
}

// The state of one load. It keeps references to the context, the source and the kind, which must
// outlive it.
class TEposNowLoad {
 public:
  TEposNowLoad(TImportContext& context, TImportDataSource& source, const TImportSettingsType& kind,
               int retryPauseMs, int readTimeoutMs)
      : context_(context),
        source_(source),
        kind_(kind),
        retryPauseMs_(retryPauseMs),
        readTimeoutMs_(readTimeoutMs) {}

  QString Run(const QString& baseAddress, const QString& token) {
    base_ = baseAddress;
    firstCaption_ = Progress::GetCaption();
    Progress::SetCaption(firstCaption_ + u'\n' + QStringLiteral("Product stats"));
    QString error = SetUpWebSourceClient(client_, readTimeoutMs_);
    if (!error.isEmpty()) return error;
    // The token follows "Basic " exactly as given; no encoding is applied here.
    client_.Headers = {QStringLiteral("Authorization: Basic ") + token};

    // The first field's UrlPath names the product collection, and ReadProducts recognises the
    // other product fields by the same path. The list must not be empty, which Load checks.
    const QString productPath = kind_.Fields.front()->UrlPath;
    Json stats;
    error = GetJSON(productPath + QStringLiteral("/Stats"), stats, nullptr);
    if (!error.isEmpty()) return error;
    qint64 total = 0;
    const Json* count = stats.is_object() ? JSONMember(stats, "TotalProducts") : nullptr;
    if (!count || !TryStrToInt64(JSONValueText(*count), total)) return InvalidDataFormat();
    // Rounds up to whole pages: with 200 to a page, 401 products give 600 / 200 = 3 pages and 400
    // give 599 / 200 = 2.
    const qint64 pages =
        total > 0 ? (total + kEposNowProductsPerPage - 1) / kEposNowProductsPerPage : 0;
    // The maximum is the last product's index. The clamp keeps an empty catalogue from giving -1
    // and a huge count from overflowing the int.
    Progress::SetMaxMinPos(static_cast<int>(std::clamp<qint64>(total - 1, 0, INT_MAX)), 0, true);
    Progress::SetCaption(firstCaption_ + u'\n' + QStringLiteral("Products") + u'\n' + base_ + u'/' +
                         productPath);

    // Records that were in the print data before this load lie below this index, and the lookups
    // leave them alone.
    const size_t first = context_.PrintData->Items.size();
    bool fieldsOnlyDone = false;
    error = ReadProducts(productPath, pages, fieldsOnlyDone);
    if (!error.isEmpty() || fieldsOnlyDone) return error;
    return ReadLookedUpObjects(first);
  }

 private:
  // GETs base/path; empty when the answer is exactly "[]" and isEmptyArray is given. Error text.
  QString GetJSON(const QString& path, Json& value, bool* isEmptyArray) {
    const QString url = base_ + u'/' + path;
    THttpAnswer answer;
    const QString error = WebSourceGet(client_, url, kWebSourceRetries, retryPauseMs_, answer);
    if (!error.isEmpty()) return error;
    // The value is not filled for "[]", so callers look at the flag first. The Stats request
    // passes no flag; there "[]" is parsed and then fails the is_object test.
    if (isEmptyArray) {
      *isEmptyArray = answer.Body.trimmed() == "[]";
      if (*isEmptyArray) return {};
    }
    QString reason;
    if (!ParseJSONTextWithReason(QString::fromUtf8(answer.Body), value, reason))
      return InvalidDataFormat();
    return {};
  }

  QString ReadProducts(const QString& productPath, qint64 pages, bool& fieldsOnlyDone) {
    // The bounds count products from 1 across all pages, and a bound of 0 or less is open. First 3
    // and last 5 take products 3, 4 and 5; first 5 and last 3 take none.
    const int firstRow = source_.DataFirstRow;
    const int lastRow = source_.DataLastRow;
    const bool noneInRange = firstRow > 0 && lastRow > 0 && lastRow < firstRow;
    qint64 number = 0;
    for (qint64 page = 1; page <= pages; ++page) {
      if (ProgressCancelRequested()) return kOperationCanceledByUser;
      Json products;
      bool empty = false;
      const QString error =
          GetJSON(productPath + QStringLiteral("?page=") + QString::number(page), products, &empty);
      if (!error.isEmpty()) return error;
      // The page count is only an upper limit: an empty page ends the reading without an error.
      if (empty) break;
      if (!products.is_array()) return InvalidDataFormat();
      for (const Json& product : products) {
        if (ProgressCancelRequested()) return kOperationCanceledByUser;
        ++number;
        if (noneInRange || (lastRow > 0 && number > lastRow) || number < firstRow) continue;
        // Add later takes over this same object, so the raw pointers current_ and layout_ stay
        // valid once the record is in the print data.
        auto record = std::make_unique<TDataRec>();
        current_ = record.get();
        if (!layout_) layout_ = current_;
        for (const auto& field : kind_.Fields)
          if (!field->ParentField && field->UrlPath == productPath) ReadField(*field, product);
        // Store has listed the product's fields in the source by now. Both pointers are cleared
        // because the record is destroyed on return.
        if (source_.IsRetriveingDataFieldsFromSourceMode) {
          // The first product gave the field list; the record is not kept.
          layout_ = current_ = nullptr;
          fieldsOnlyDone = true;
          return {};
        }
        context_.PrintData->Add(std::move(record));
        Progress::IncPos(1);
      }
    }
    return {};
  }

  // Fetches each object that the loaded records refer to, once, and stores its values into
  // every record that refers to it.
  QString ReadLookedUpObjects(size_t first) {
    auto& items = context_.PrintData->Items;
    for (const auto& field : kind_.Fields) {
      if (!field->ParentField) continue;
      // A parent that the catalogue does not know gives null. ReferencedId then returns -1 for
      // every record, ids stays empty and the field is skipped.
      const TFieldProps* parent =
          AllFieldsMain()->GetFieldByTemplateVarName(field->ParentField->Name);
      std::vector<qint64> ids;
      // Collects identifiers in order of first appearance: records referring to 7, 3 and 7 give 7
      // and 3, hence two requests.
      for (size_t i = first; i < items.size(); ++i) {
        const qint64 id = ReferencedId(*items[i], parent);
        if (id >= 0 && std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
      }
      if (ids.empty()) continue;
      Progress::SetMaxMinPos(static_cast<int>(ids.size()) - 1, 0, true);
      Progress::SetCaption(firstCaption_ + u'\n' + field->Name + u'\n' + base_ + u'/' +
                           field->UrlPath);
      for (const qint64 id : ids) {
        Json object;
        bool empty = false;
        const QString error = GetJSON(field->UrlPath + u'/' + QString::number(id), object, &empty);
        if (!error.isEmpty()) return error;
        // An empty answer leaves the records with just the identifier and the load goes on; any
        // other answer that is not an object ends it.
        if (!empty) {
          if (!object.is_object()) return InvalidDataFormat();
          for (size_t i = first; i < items.size(); ++i) {
            if (ReferencedId(*items[i], parent) != id) continue;
            current_ = items[i].get();
            ReadField(*field, object);
          }
        }
        Progress::IncPos(1);
      }
    }
    return {};
  }

  // The values of one field of the kind found in a product or a looked-up object.
  void ReadField(const TImportSettingsTypeField& field, const Json& object) {
    // Members are stored under a joined name, "field.sub". With IsObjectWithoutName the object
    // itself holds the members, and the field's name serves only as the prefix.
    if (field.ParamType == ptJSONObject) {
      const Json* value = field.IsObjectWithoutName ? &object : MemberAt(object, field.Name);
      if (!value || value->is_null()) return;
      for (const auto& sub : field.Fields)
        Store(MemberAt(*value, sub->Name), field.Name + u'.' + sub->Name, sub->ParamType);
    } else if (field.ParamType == ptJSONArray) {
      // Every element stores under the same names, always as text, because Store joins strings
      // where it would overwrite numbers. Elements named A and B become "A,B".
      const Json* array = MemberAt(object, field.Name);
      if (!array || !array->is_array()) return;
      for (const Json& element : *array) {
        if (!element.is_object()) continue;
        for (const auto& sub : field.Fields)
          Store(MemberAt(element, sub->Name), field.Name + u'.' + sub->Name, ptString);
      }
    } else {
      Store(MemberAt(object, field.Name), field.Name, field.ParamType);
    }
  }

  // A missing member does nothing, while a null one still lists the field and creates its value in
  // the record, without filling it.
  void Store(const Json* value, const QString& name, TFieldDataType type) {
    if (!value) return;
    TFieldProps* field = AllFieldsMain()->GetOrAddField(name, name, type, fptCatalogField);
    auto& loaded = source_.DataFieldsLoadedFromSource;
    // Listed before the filter below, so the source also learns of fields that its own selection
    // leaves out.
    if (std::find(loaded.begin(), loaded.end(), field) == loaded.end()) loaded.push_back(field);
    // Once the source has data fields of its own, only those reach the record. An identifier
    // dropped here is not found by ReferencedId either, so it causes no lookup.
    if (!source_.IsRetriveingDataFieldsFromSourceMode && !source_.DataFields.empty() &&
        !source_.GetDataFieldByTemplateVarName(name, true))
      return;
    // The first record lists every field met in any product.
    if (layout_ && layout_ != current_) layout_->CreateValueIfNotExists(field);
    TFieldValue& held = *current_->CreateValueIfNotExists(field);
    // Returning here keeps text joined so far: A, null and B give "A,B".
    if (value->is_null()) return;
    switch (type) {
      case ptFloat:
        held.Value = AnswerFloat(*value);
        break;
      case ptInteger:
        held.Value = AnswerInteger(*value);
        break;
      case ptBoolean:
        // Kept as the text "true" or "false", not as a number.
        held.Value = AnswerValueText(*value);
        break;
      case ptString: {
        const QString old = VariantToText(held.Value);
        held.Value = old.isEmpty() ? AnswerValueText(*value) : old + u',' + AnswerValueText(*value);
        break;
      }
      default:
        break;
    }
  }

  TImportContext& context_;
  TImportDataSource& source_;
  const TImportSettingsType& kind_;
  const int retryPauseMs_;
  const int readTimeoutMs_;
  THttpClient client_;
  // Without a trailing slash, since GetJSON puts one before the path.
  QString base_;
  QString firstCaption_;
  TDataRec* layout_ = nullptr;   // the first record of this load
  TDataRec* current_ = nullptr;  // the record that values are stored into
};

}  // namespace

QString TEposNowSourceLoader::Load(TImportContext& context, TImportDataSource& source) const {
  // Store appends to the loaded fields, so entries of an earlier load would otherwise remain.
  source.DataFieldsLoadedFromSource.clear();
  source.FieldIndexesToSkip.clear();
  const TImportSettingsType* kind = source.ImportSettingsType();
  if (!kind || kind->Fields.empty()) return QStringLiteral("The data source has no field list.");
  // Store uses the catalogue without testing it for null.
  if (!AllFieldsMain()) return QStringLiteral("The field catalogue is missing.");

  bool tokenEntered = false;
  // The print server asks for nothing: it sends the token as configured, and the web service
  // refuses an empty one.
  if (source.UserName.isEmpty() && UserInteraction().MayAsk()) {
    if (!context.EnableUI)
      return QStringLiteral(
          "The data source has no authorization token, and none can be asked for when enableUI "
          "is not TRUE.");
    QString token;
    if (ShowInputQuestion(ProgramTitle(), token, GetLangConst(QStringLiteral("cMsg125")) + u':',
                          dbYesCancel, 0, 0, dtAuto, {}, true) != mrOk ||
        token.trimmed().isEmpty())
      return kOperationCanceledByUser;
    // Kept in the source, from which the token is both sent and saved after the load.
    source.UserName = token.trimmed();
    tokenEntered = true;
  }
  if (!IsHeaderSafe(source.UserName))
    return QStringLiteral("The authorization token holds characters that cannot be sent.");

  // Missing settings count as an empty address. Trailing slashes go because one is added before
  // each path.
  QString base = AppSettings() ? AppSettings()->EposNowAddress.trimmed() : QString();
  while (base.endsWith(u'/')) base.chop(1);
  if (base.isEmpty())
    return QStringLiteral(
        "The address of the Epos Now web service is not set (network.eposNowAddress in the "
        "settings).");

  QString error;
  // Exceptions thrown during the load become error text, like the failures that Run returns.
  try {
    error = TEposNowLoad(context, source, *kind, retryPauseMs_, readTimeoutMs_).Run(base, source.UserName);
  } catch (...) {
    error = CurrentExceptionMessage();
  }
  // Saving waits for success, so a token that the service refused is not stored.
  if (error.isEmpty() && tokenEntered) SaveEnteredAccessData(source);
  return error;
}

}  // namespace kp
