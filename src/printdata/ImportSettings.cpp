/*
 * Manages the list of data sources of an import, the way several sources are combined, and the
 * print data settings. FromJSON picks a reader by the stored version; in the current form, the
 * sources from the first unreadable one on are kept as raw JSON, and ToJSON appends them after the
 * readable ones. The field queries walk the sources in order and return pointers the caller does
 * not own, either to a source's own fields or to the shared catalogue's. Some of these queries
 * also update the catalogue, so being const does not make them free of side effects.
 */
#include "printdata/ImportSettings.h"

#include "foundation/Exceptions.h"
#include "foundation/LangConst.h"
#include "foundation/LogSaver.h"
#include "model/data/AllFieldsMain.h"
#include "model/data/AllTablesMain.h"
#include "model/data/DataPrintHelpers.h"
#include "model/settings/AppSettings.h"
#include "model/settings/FolderMacros.h"
#include "model/settings/JsonFile.h"
#include "printdata/SnakeCaseImportSettings.h"

#include <QDateTime>

#include <algorithm>

namespace kp {

namespace {

// Stored versions below this go to the snake-case reader: 1500 is converted, 1501 is read
// directly.
constexpr int kFirstVersionOfCurrentForm = 1501;

// Compares pointers, not names, and keeps the order of first appearance. Two field objects with
// the same name both stay in the list.
void AddUnlessPresent(std::vector<TFieldProps*>& list, TFieldProps* field) {
  if (field && std::find(list.begin(), list.end(), field) == list.end()) list.push_back(field);
}

// Gives the shared catalogue field that stands for a source's own field, adding it when missing.
// Without a catalogue the field itself comes back, so callers may still hold a pointer into a data
// source.
TFieldProps* GlobalFieldFor(TFieldProps* field) {
  TAllFieldsMain* catalogue = AllFieldsMain();
  if (!field || !catalogue) return field;
  return catalogue->GetOrAddField(field->TemplateVarName(), field->FieldName,
                                  field->FieldDataType(), field->FieldPurposeType);
}

// Letter case is ignored: settings edited by hand say "All" as often as "all".
TMultiSourceMode MultiSourceModeOfText(const QString& text) {
  const QString name = text.trimmed();
  for (TMultiSourceMode mode : {ldfsmlLoadAll, ldfsmFilterByFirstSource, ldfsmSelectByUser})
    if (name.compare(TImportSettings::FromMultiSourceModeToString(mode), Qt::CaseInsensitive) == 0)
      return mode;
  // Empty text ends here too. The caller keeps the original text beside this value, so that ToJSON
  // can write it back.
  return ldfsmUnknown;
}

// Letter case matters here, unlike for the multi-source mode: "join" gives fifJoin, but "Join"
// gives fifFilter. An unknown type is not remembered and is later written as "filter".
TFilterByFirstSource_Type FilterTypeOfText(const QString& text) {
  if (text == QLatin1String("leftJoin")) return fifLeftJoin;
  if (text == QLatin1String("join")) return fifJoin;
  if (text == QLatin1String("rightJoin")) return fifRightJoin;
  return fifFilter;
}

}  // namespace

TImportSettings::TImportSettings(TLabelTemplate* owner)
    : TCatalogItem(owner), PrintDataSettings(std::make_unique<TImportPrintDataSettings>(this)) {
  // The qualified name makes plain that this class's own Clear runs, as virtual calls do not reach
  // a derived class from a constructor. PrintDataSettings must already exist, because Clear uses
  // it.
  TImportSettings::Clear();
}

TImportSettings::~TImportSettings() = default;

void TImportSettings::Clear() {
  TCatalogItem::Clear();
  LinkedImportSettingsLocation.clear();
  // Frees the data sources, so pointers to their own data fields become invalid here.
  Items.clear();
  MultiSourceMode = ldfsmlLoadAll;
  fUnknownMultiSourceModeText.clear();
  FilterByFirstSource_FilterField.clear();
  FilterByFirstSource_FilterField2.clear();
  FilterByFirstSource_Type = fifFilter;
  FilterByFirstSource_JoinIsOneToMany = false;
  ImportSettingsIndexSelectedByUser = -1;
  PrintDataSettings->Clear();
  ImportDataBeforePrinting = false;
  // Raw sources left from an earlier read would otherwise be written out by ToJSON as part of the
  // new settings.
  fUnreadDataSources.clear();
  fUnreadDataSourceError.clear();
}

void TImportSettings::Assign(const TCatalogItem& source) {
  const auto* other = dynamic_cast<const TImportSettings*>(&source);
  if (!other)
    throw TException(QStringLiteral("Import settings can only be assigned from import settings."));
  // Without this test, the loop below would append to the very list it is walking.
  if (other == this) return;
  TCatalogItem::Assign(source);
  LinkedImportSettingsLocation = other->LinkedImportSettingsLocation;
  MultiSourceMode = other->MultiSourceMode;
  fUnknownMultiSourceModeText = other->fUnknownMultiSourceModeText;
  FilterByFirstSource_FilterField = other->FilterByFirstSource_FilterField;
  FilterByFirstSource_FilterField2 = other->FilterByFirstSource_FilterField2;
  FilterByFirstSource_Type = other->FilterByFirstSource_Type;
  FilterByFirstSource_JoinIsOneToMany = other->FilterByFirstSource_JoinIsOneToMany;
  for (const auto& item : other->Items) {
    // Each copy is a separate object built with these settings as its owner, so the two lists
    // share no data source.
    auto copy = std::make_unique<TImportDataSource>(this);
    copy->Assign(item.get());
    Items.push_back(std::move(copy));
  }
  ImportSettingsIndexSelectedByUser = other->ImportSettingsIndexSelectedByUser;
  ImportDataBeforePrinting = other->ImportDataBeforePrinting;
  PrintDataSettings->Assign(*other->PrintDataSettings);
  // The raw sources go along with their error text, so saving the copy does not lose them.
  fUnreadDataSources = other->fUnreadDataSources;
  fUnreadDataSourceError = other->fUnreadDataSourceError;
}

// Stops at the first error and returns its text. The object may be partly filled by then, so the
// caller should not store it.
QString TImportSettings::ToJSON(Json& obj) const {
  const QString itemError = TCatalogItem::ToJSON(obj);
  if (!itemError.isEmpty()) return itemError;
  try {
    // A mode this version does not know is written back as it was read.
    const QString mode = MultiSourceMode == ldfsmUnknown
                             ? fUnknownMultiSourceModeText
                             : FromMultiSourceModeToString(MultiSourceMode);
    obj["multiSourceMode"] = mode.toStdString();
    obj["firstIsAFilter"] = {
        {"type", FromFilterByFirstSource_TypeToString(FilterByFirstSource_Type).toStdString()},
        {"filterField", FilterByFirstSource_FilterField.toStdString()},
        {"filterField2", FilterByFirstSource_FilterField2.toStdString()},
        {"joinIsOneToMany", FilterByFirstSource_JoinIsOneToMany}};
    // Folder macros are put back for storage; reading expands them again.
    obj["linkedSharedImportSettingsLocation"] =
        CollapseFolderMacros(LinkedImportSettingsLocation).toStdString();
    Json printData = Json::object();
    const QString printDataError = PrintDataSettings->ToJSON(printData);
    if (!printDataError.isEmpty()) return printDataError;
    obj["printDataSettings"] = std::move(printData);
    obj["loadDataBeforePrinting"] = ImportDataBeforePrinting;
    Json sources = Json::array();
    for (const auto& item : Items) {
      Json source = Json::object();
      const QString error = item->ToJSON(source);
      if (!error.isEmpty()) return error;
      sources.push_back(std::move(source));
    }
    // With sources A, B and C where B cannot be read, Items holds A and this list holds B and C,
    // so the stored order stays A, B, C. A source added since then is written before B.
    for (const Json& unread : fUnreadDataSources) sources.push_back(unread);
    obj["dataSources"] = std::move(sources);
  } catch (...) {
    return CurrentExceptionMessage();
  }
  return {};
}

// Returns text only for an unreadable data source in the current form. Other failures caught here
// are logged and the result is empty, so an empty result does not prove that each key was read.
QString TImportSettings::FromJSON(const Json& obj) {
  TCatalogItem::FromJSON(obj);  // a missing version leaves Version 0: the older form
  if (!obj.is_object() || obj.empty()) return {};
  // Version was set by the base class just above, so this test must stay after that call.
  if (Version < kFirstVersionOfCurrentForm) {
    // Converted while read; what was read before a failing source stays.
    const QString error = ReadSnakeCaseImportSettingsFromJSON(obj, *this);
    if (!error.isEmpty())
      AddToLog(QStringLiteral("Error reading import settings of version %1: ").arg(Version) + error,
               lmtWarn);
    return {};
  }
  try {
    ReadImportSettingsFromJSON(obj);
  } catch (...) {
    // What was read up to the failing key stays.
    AddToLog(QStringLiteral("Error reading import settings: ") + CurrentExceptionMessage(),
             lmtError);
  }
  if (fUnreadDataSourceError.isEmpty()) return {};
  // Reading stops at the first bad source, so the number follows from the count read: with two
  // sources in Items, the message names source 3. Entries that are not objects are not counted.
  const QString error = QStringLiteral("The data source %1 of the import settings cannot be read: ")
                            .arg(Items.size() + 1) +
                        fUnreadDataSourceError;
  AddToLog(error, lmtWarn);
  return error;
}

// Keys that are absent leave the current value. An exception leaves through FromJSON's handler,
// which keeps what was set before it.
void TImportSettings::ReadImportSettingsFromJSON(const Json& obj) {
  QString text;
  if (LenientJSONText(obj, "multiSourceMode", text)) {
    MultiSourceMode = MultiSourceModeOfText(text);
    // The text is emptied for a known mode, so nothing remains from an earlier unknown one.
    fUnknownMultiSourceModeText = MultiSourceMode == ldfsmUnknown ? text : QString();
  }
  if (const Json* filter = JSONObjectMember(obj, "firstIsAFilter")) {
    if (LenientJSONText(*filter, "type", text)) FilterByFirstSource_Type = FilterTypeOfText(text);
    LenientJSONText(*filter, "filterField", FilterByFirstSource_FilterField);
    LenientJSONText(*filter, "filterField2", FilterByFirstSource_FilterField2);
    LenientJSONBool(*filter, "joinIsOneToMany", FilterByFirstSource_JoinIsOneToMany, jvrTyped);
  }
  if (LenientJSONText(obj, "linkedSharedImportSettingsLocation", text))
    LinkedImportSettingsLocation = ExpandFolderMacros(text);
  LenientJSONBool(obj, "loadDataBeforePrinting", ImportDataBeforePrinting, jvrTyped);

  if (const Json* sources = JSONArrayMember(obj, "dataSources")) {
    // Uses iterators because the rest of the array, starting at the failing entry, is copied from
    // this position.
    for (auto it = sources->begin(); it != sources->end(); ++it) {
      if (!it->is_object()) continue;
      auto source = std::make_unique<TImportDataSource>(this);
      const QString error = source->FromJSON(*it);
      if (!error.isEmpty()) {
        // This source and the ones after it are written back as they were read.
        fUnreadDataSourceError = error;
        fUnreadDataSources.assign(it, sources->end());
        break;
      }
      // Added only after a successful read, so a half-read source never enters Items.
      Items.push_back(std::move(source));
    }
  }

  // Read also after an unreadable source, so that writing back keeps them.
  if (Version < kFirstVersionWithPrintDataSettings) {
    if (const Json* details = JSONObjectMember(obj, "recordDetailsSettings"))
      PrintDataSettings->RecordDetailsSettings.FromJSON(*details);
  } else if (const Json* printData = JSONObjectMember(obj, "printDataSettings")) {
    PrintDataSettings->FromJSON(*printData);
  }
}

std::vector<TFieldProps*> TImportSettings::GetAllFieldsWithoutRecordDetails() const {
  return GetAllFields(-1, nullptr, true);
}

// Decides whether the source at this index contributes fields. An explicit importSettingsIndex
// overrides the rules below: with two sources and the first only filtering, index 0 gives no
// fields when -1 is passed, but does when 0 is passed.
bool TImportSettings::GivesFields(int index, int importSettingsIndex) const {
  const int count = static_cast<int>(Items.size());
  if (index < 0 || index >= count) return false;
  if (importSettingsIndex != -1) return index == importSettingsIndex;
  // A source that only filters gives no fields.
  if (index == 0 && count >= 2 && MultiSourceMode == ldfsmFilterByFirstSource &&
      FilterByFirstSource_Type == fifFilter)
    return false;
  // The user's choice counts only when there are at least two sources; -1 means no choice, so the
  // source takes part.
  return count < 2 || ImportSettingsIndexSelectedByUser == -1 ||
         index == ImportSettingsIndexSelectedByUser;
}

// Collects the fields in source order, then the record details, then removes the excluded ones. It
// also writes data field settings into the catalogue, so calling it can change fields that other
// code sees.
std::vector<TFieldProps*> TImportSettings::GetAllFields(
    int importSettingsIndex, const std::vector<TFieldProps*>* excludeFieldList,
    bool dontUseRecordDetails) const {
  std::vector<TFieldProps*> list;
  const int count = static_cast<int>(Items.size());
  for (int i = 0; i < count; ++i) {
    if (!GivesFields(i, importSettingsIndex)) continue;
    const TImportDataSource& source = *Items[static_cast<size_t>(i)];
    // Configured data fields take precedence; the fields found by the last load serve only when a
    // source has none configured.
    if (!source.DataFields.empty()) {
      source.SetAllFieldsSettingsFromDataFields(&list);
    } else {
      for (TFieldProps* field : source.DataFieldsLoadedFromSource) {
        // Clears a mark that may remain on this shared field from earlier use.
        field->IsRecordDetails = false;
        AddUnlessPresent(list, field);
      }
    }
  }
  const TRecordDetailsSettings& details = PrintDataSettings->RecordDetailsSettings;
  // Must come before the exclusion below, which then applies to the record details as well.
  if (!dontUseRecordDetails && details.Enabled())
    for (TFieldProps* field : details.GetFieldSetAsAllFields()) AddUnlessPresent(list, field);
  if (excludeFieldList)
    std::erase_if(list, [excludeFieldList](TFieldProps* field) {
      return std::find(excludeFieldList->begin(), excludeFieldList->end(), field) !=
             excludeFieldList->end();
    });
  return list;
}

// The first source with a barcode field wins. If none has one, the table of data to print is
// searched, but only when templates do not each use their own print data; a field found there is
// returned as it is, whatever getTheAllField says.
TFieldProps* TImportSettings::GetField_BarcodeField(bool getTheAllField) const {
  for (const auto& item : Items) {
    if (TFieldProps* field = item->GetField_BarcodeField())
      return getTheAllField ? GlobalFieldFor(field) : field;
  }
  const TUserSettings* user = CurrentUserSettings();
  const TAllTablesMain* tables = AllTablesMain();
  if (user && !user->UseDifferentPrintDataForEachTemplate && tables && tables->DataToPrint) {
    for (TFieldProps* field : tables->DataToPrint->TableFields)
      if (field->IsBarcodeField || IsBarcodeFieldByName(*field)) return field;
  }
  return nullptr;
}

// Returns the source's own field, not the catalogue's, so it lives only as long as that source.
TFieldProps* TImportSettings::GetField_GroupPrintedPagesByThisField() const {
  for (const auto& item : Items)
    if (TFieldProps* field = item->GetField_GroupPrintedPagesByThisField()) return field;
  return nullptr;
}

std::vector<TFieldProps*> TImportSettings::GetField_QuickSearchFields(bool getTheAllField) const {
  std::vector<TFieldProps*> list;
  const auto take = [getTheAllField](TFieldProps* field) {
    return getTheAllField ? GlobalFieldFor(field) : field;
  };
  for (const auto& item : Items) {
    for (const auto& field : item->DataFields) {
      if (!field->IsQuickSearchField) continue;
      list.push_back(take(field.get()));
      if (list.size() > 10) break;
    }
  }
  // Fields marked for quick search are used alone. Without them the list is made up from ordinary
  // data fields plus the barcode field.
  if (!list.empty()) return list;
  for (const auto& item : Items) {
    for (const auto& field : item->DataFields) {
      if (field->TemplateVarType != tvtDataField) continue;
      // Two sources with the same field may map to one catalogue field, which is then listed once.
      // Their own field objects differ, so without getTheAllField both can appear.
      AddUnlessPresent(list, take(field.get()));
      if (list.size() > 5) break;
    }
  }
  AddUnlessPresent(list, GetField_BarcodeField(getTheAllField));
  return list;
}

// A location made only of spaces counts as no link.
bool TImportSettings::HasImportSources(bool includeLinkedImportSettingsLocation) const {
  if (!Items.empty()) return true;
  return includeLinkedImportSettingsLocation && !LinkedImportSettingsLocation.trimmed().isEmpty();
}

// Sources are paired by position, so the loaded copy must keep their order. With three sources
// here and two loaded, the third is left alone; an importSettingsIndex of -1 handles each pair.
bool TImportSettings::SaveLoadPathAndSheetNumberIfNeeded(const TImportSettings& loaded,
                                                         int importSettingsIndex) {
  bool changed = false;
  for (size_t i = 0; i < Items.size() && i < loaded.Items.size(); ++i) {
    if (importSettingsIndex != -1 && static_cast<int>(i) != importSettingsIndex) continue;
    if (Items[i]->SaveLoadPathAndSheetNumberIfNeeded(*loaded.Items[i])) changed = true;
  }
  return changed;
}

// Passing null for the list updates the catalogue without collecting the fields.
void TImportSettings::SetAllFieldsSettingsFromDataFields() const {
  for (const auto& item : Items) item->SetAllFieldsSettingsFromDataFields(nullptr);
}

void TImportSettings::ClearDataFieldsLoadedFromSource() {
  for (const auto& item : Items) item->DataFieldsLoadedFromSource.clear();
}

// The old results are dropped before the counts are compared, so lists of different length leave
// no loaded fields at all. Only pointers are copied; the fields stay in the catalogue.
void TImportSettings::AssignDataFieldsLoadedFromSource(const TImportSettings& source) {
  ClearDataFieldsLoadedFromSource();
  if (Items.empty() || Items.size() != source.Items.size()) return;
  for (size_t i = 0; i < Items.size(); ++i) {
    auto& target = Items[i]->DataFieldsLoadedFromSource;
    const auto& from = source.Items[i]->DataFieldsLoadedFromSource;
    target.insert(target.end(), from.begin(), from.end());
  }
}

// These names are the stored form, and MultiSourceModeOfText compares against them, so changing
// one affects both saving and reading. An unknown mode gives empty text, which ToJSON replaces
// with the text it read.
QString TImportSettings::FromMultiSourceModeToString(TMultiSourceMode mode) {
  switch (mode) {
    case ldfsmlLoadAll:
      return QStringLiteral("all");
    case ldfsmFilterByFirstSource:
      return QStringLiteral("firstIsAFilter");
    case ldfsmSelectByUser:
      return QStringLiteral("selectByUser");
    default:
      return {};
  }
}

QString TImportSettings::FromFilterByFirstSource_TypeToString(TFilterByFirstSource_Type type) {
  switch (type) {
    case fifLeftJoin:
      return QStringLiteral("leftJoin");
    case fifJoin:
      return QStringLiteral("join");
    case fifRightJoin:
      return QStringLiteral("rightJoin");
    default:
      return QStringLiteral("filter");
  }
}

void TImportSettings::SaveToHistory() const {
  try {
    const TAppSettings* settings = AppSettings();
    if (!settings) return;
    Json obj = Json::object();
    // Thrown so that failures of the conversion and of the file saving reach the one log entry
    // below.
    if (const QString error = ToJSON(obj); !error.isEmpty()) throw TException(error);
    // The time goes down to the second, so two saves of the same settings within one second get
    // the same file name.
    const QString fileName =
        IncludeTrailingDelimiter(settings->Locations.Folders.History) +
        QStringLiteral("SharedImportSettings/") + Guid + u'_' +
        QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_hhmmss")) +
        QStringLiteral(".json");
    const QString error = SaveJSONFile(fileName, obj, jffCompactLine);
    if (!error.isEmpty()) throw TException(error);
  } catch (...) {
    // A history copy is a convenience: it is logged, not reported.
    AddToLog(QStringLiteral("Error saving the import settings to the history: ") +
                 CurrentExceptionMessage(),
             lmtError);
  }
}

// Errors of parsing and of a value that is no object get the translated prefix. Text returned by
// FromJSON is passed on without it.
QString ImportSettingsFromJSONText(const QString& text, TImportSettings& settings) {
  const QString prefix = GetLangConst(QStringLiteral("cMsg253")) + u' ';
  try {
    Json value;
    QString error;
    if (!ParseJSONText(text, value, error)) return prefix + error;
    if (!value.is_object()) return prefix + QStringLiteral("The JSON value is not an object");
    return settings.FromJSON(value);
  } catch (...) {
    return prefix + CurrentExceptionMessage();
  }
}

void LoadLinkedImportSettings(TImportSettings& settings) {
  if (settings.LinkedImportSettingsLocation.isEmpty()) return;
  // Loaded into a separate object, so a file that fails to load leaves the given settings as they
  // were; its error text is dropped.
  TImportSettings linked;
  if (!linked.LoadFromFile(ExpandFolderMacros(settings.LinkedImportSettingsLocation)).isEmpty())
    return;
  // Assign overwrites the link with the one stored in the linked file, so it is saved first and
  // put back afterwards. The owner is kept across the call in the same way.
  const QString link = settings.LinkedImportSettingsLocation;
  void* owner = settings.Owner;
  settings.Assign(linked);
  settings.LinkedImportSettingsLocation = link;
  settings.Owner = owner;
}

}  // namespace kp
