/*
 * Keeps the settings of one data source together with what an import found out about it, and turns
 * them into JSON and back. FromJSON resets the settings, finds the kind in the shared catalogue
 * and only then reads the other members, as defaults such as the encoding depend on the kind; the
 * version in the file decides how older forms are understood. ToJSON writes the running program's
 * version for the next read. Passwords and tokens pass through ReadSecret and WriteSecret, whose
 * memos let a value be written back even where it could not be read. TRecordsSource shows the
 * source through the IImportDataSource interface.
 */
#include "printdata/ImportDataSource.h"

#include "foundation/CodePages.h"
#include "foundation/Conversions.h"
#include "foundation/Exceptions.h"
#include "foundation/LangConst.h"
#include "foundation/LogSaver.h"
#include "model/data/AllFieldsMain.h"
#include "model/data/DataFieldHelpers.h"
#include "model/data/DataPrintHelpers.h"
#include "model/settings/AppSettings.h"
#include "model/settings/CatalogItem.h"
#include "model/settings/JsonFile.h"
#include "model/settings/MachineDataProtection.h"
#include "printdata/AllImportSettingsTypesMain.h"
#include "printdata/ImportSettings.h"

#include <algorithm>

namespace kp {

namespace {

constexpr int kLastVersionWithOlderKindNames = 2627;
// Up to 2618 a field's convertRichTextToHTML is a yes or no, from 2619 on a number;
// ReadFieldSettings picks the reading by this limit.
constexpr int kLastVersionWithRichTextFlag = 2618;
// The first letter is U+0441 CYRILLIC SMALL LETTER ES, as files have always spelt the key.
constexpr const char* kConvertRelativePathKey = "\xD1\x81onvertRelativePathToAbsolute";
const QString kJavaScriptMarker = QStringLiteral("#javascript#");

const TAllImportSettingsTypes* Kinds() { return AllImportSettingsTypesMain(); }

QString MachineKeyFileName() {
  const TAppSettings* settings = AppSettings();
  return settings ? settings->GetMachineKeyFileName() : QString();
}

// Anything but the two exact texts gives 2, so the third choice also takes in unknown and
// differently capitalised words: for the action after printing, "delete" gives 0 and "Delete"
// gives 2.
std::uint8_t ChoiceOfText(const QString& text, const char* first, const char* second) {
  if (text == QLatin1String(first)) return 0;
  if (text == QLatin1String(second)) return 1;
  return 2;
}

// Lays a JSON element over a field that may already have settings: a missing text member such as
// alias leaves the field's value alone. ReadDataFields relies on this when it starts from a copy
// of the label field. The name is not read here, as the caller needs it first to find the field.
void ReadFieldSettings(const Json& element, TFieldProps& field, int version) {
  QString text;
  if (LenientJSONText(element, "valueDelimiters", text)) field.ValueDelimiters = text;
  if (LenientJSONText(element, "alias", text)) field.SetTemplateVarAlias(text);
  LenientJSONBool(element, "aliasIsTheName", field.TemplateVarAliasIsTheName, jvrTyped);
  if (LenientJSONText(element, "formulaToGetValue", text)) field.FormulaToGetFieldValue = text;
  // Use the constant on both the reading and the writing side: the same word typed with a Latin c
  // is a different key and would not be found.
  LenientJSONBool(element, kConvertRelativePathKey, field.ConvertRelativePathToAbsolute, jvrTyped);
  LenientJSONBool(element, "useAsSourceForPrintQuantity", field.UseAsSourceForPrintQuantity,
                  jvrTyped);
  LenientJSONBool(element, "groupPrintedPagesByThisField", field.GroupPrintedPagesByThisField,
                  jvrTyped);
  LenientJSONBool(element, "isBarcodeField", field.IsBarcodeField, jvrTyped);
  if (const Json* richText = JSONMember(element, "convertRichTextToHTML")) {
    if (version > kLastVersionWithRichTextFlag) {
      // A text that is no number raises: the source cannot be read. A number out of range is
      // no known value.
      int number = crtNone;
      if (!richText->is_number())
        number = StrToIntLenient(JSONValueText(*richText), true);
      else if (!JSONNumberToInt(*richText, number))
        number = crtNone;
      field.ConvertRichTextToHTML = number >= crtNone && number <= crtFull
                                        ? static_cast<TConvertRichTextToHTML>(number)
                                        : crtNone;
    } else {
      bool simple = false;
      LenientJSONBool(element, "convertRichTextToHTML", simple, jvrTyped);
      field.ConvertRichTextToHTML = simple ? crtSimple : crtNone;
    }
  }
  // Unlike the texts above, an address missing from the element ends up empty instead of keeping
  // its old value.
  field.CellAddress.clear();
  LenientJSONText(element, "cellAddress", field.CellAddress);
  LenientJSONBool(element, "isDefaultSearchField", field.IsQuickSearchField, jvrTyped);
  // A type that is present but unusable becomes ptString, while a missing one leaves the field's
  // type alone.
  if (JSONMember(element, "type")) {
    int type = ptString;
    if (!LenientJSONInt(element, "type", type, jvrTyped) || type < ptString ||
        type > ptFuncNamedParam)
      type = ptString;
    field.SetFieldDataType(static_cast<TFieldDataType>(type));
  }
  int varType = 0;
  if (LenientJSONInt(element, "templateVarType", varType, jvrTyped) && varType >= tvtDateTime &&
      varType <= tvtElementProperty)
    field.TemplateVarType = static_cast<TTemplateVarType>(varType);
}

// Counterpart of ReadFieldSettings, with the name added. It writes the stored name, because
// ReadDataFields looks fields up by that one. The rich text choice goes out as a number, which is
// read back as one only if the version written by ToJSON is above 2618.
Json FieldToJSON(const TFieldProps& field) {
  Json obj = Json::object();
  obj["name"] = field.StoredTemplateVarName().toStdString();
  obj["alias"] = field.StoredTemplateVarAlias().toStdString();
  obj["aliasIsTheName"] = field.TemplateVarAliasIsTheName;
  obj["formulaToGetValue"] = field.FormulaToGetFieldValue.toStdString();
  obj[kConvertRelativePathKey] = field.ConvertRelativePathToAbsolute;
  obj["useAsSourceForPrintQuantity"] = field.UseAsSourceForPrintQuantity;
  obj["groupPrintedPagesByThisField"] = field.GroupPrintedPagesByThisField;
  obj["isBarcodeField"] = field.IsBarcodeField;
  obj["convertRichTextToHTML"] = static_cast<int>(field.ConvertRichTextToHTML);
  obj["cellAddress"] = field.CellAddress.toStdString();
  obj["isDefaultSearchField"] = field.IsQuickSearchField;
  obj["type"] = static_cast<int>(field.FieldDataType());
  obj["templateVarType"] = static_cast<int>(field.TemplateVarType.load());
  obj["valueDelimiters"] = field.ValueDelimiters.toStdString();
  return obj;
}

}  // namespace

// Shows a source through the interface without copying: its answers are read from the source at
// the time of the call. The source owns its adapter, so the reference stays valid as long as the
// adapter exists.
class TImportDataSource::TRecordsSource : public IImportDataSource {
 public:
  explicit TRecordsSource(TImportDataSource& source) : source_(source) {}

  const TRecordDetailsSettings* OwnerRecordDetailsSettings() const override {
    return source_.Owner ? &source_.Owner->PrintDataSettings->RecordDetailsSettings : nullptr;
  }
  int DataFirstRow() const override { return source_.DataFirstRow; }
  int DataLastRow() const override { return source_.DataLastRow; }
  bool IsRetriveingDataFieldsFromSourceMode() const override {
    return source_.IsRetriveingDataFieldsFromSourceMode;
  }
  bool HasDataFields() const override { return !source_.DataFields.empty(); }
  const TFieldProps* GetDataFieldByTemplateVarName(const QString& name,
                                                   bool useOriginalName) const override {
    return source_.GetDataFieldByTemplateVarName(name, useOriginalName);
  }
  void AddDataFieldLoadedFromSource(TFieldProps* field) override {
    auto& list = source_.DataFieldsLoadedFromSource;
    if (field && std::find(list.begin(), list.end(), field) == list.end()) list.push_back(field);
  }
  QString PrintDataArrayName() const override { return source_.PrintDataArrayName.trimmed(); }

 private:
  TImportDataSource& source_;
};

// The adapter and the batch settings both keep this object's address, so it has to stay where it
// was created. A new source has no fields yet, hence Clear without the field list.
TImportDataSource::TImportDataSource(TImportSettings* owner)
    : Owner(owner), fRecordsSource(std::make_unique<TRecordsSource>(*this)) {
  BatchPrintingSettings.DataSource = this;
  Clear(false);
}

// Defined here because the unique_ptr can only delete TRecordsSource where that class is complete.
TImportDataSource::~TImportDataSource() = default;

IImportDataSource& TImportDataSource::RecordsSource() { return *fRecordsSource; }

// Sets defaults but does not touch the kind, Name, DataFields, the batch settings or the lists
// loaded from the source. The kind must be settled before the call, since the default encoding
// depends on it.
void TImportDataSource::Init() {
  ConnStr.clear();
  SQLStr.clear();
  FieldsDelimiter = QStringLiteral(",");
  FieldsQuoteChar = QStringLiteral("\"");
  UserName.clear();
  Password.clear();
  fStoredPassword = {};
  fStoredUserName = {};
  Script = kJavaScriptMarker;
  ScriptLocation.clear();
  UseExternalScript = false;
  InitEncodingID();
  DataFirstRow = 0;
  DataLastRow = 0;
  HeadersRow = 1;
  SheetNumber = 0;
  SheetName.clear();
  DoNotUseExcelFormatting = false;
  AutoDetectLastRowBasedOnEmptyFields = true;
  LoginOption01 = false;
  IsInline = false;
  StringTriming = true;
  LoadFilterFormula.clear();
  OnAfterImportScript = kJavaScriptMarker;
  PrintDataArrayName.clear();
  Recognition_BarcodeType = 0;
  SaveLoadPathAndSheetNumberAfterLoad = true;
  IsRetriveingDataFieldsFromSourceMode = false;
  IsRetriveingSheetNamesFromSourceMode = false;
  LoadPath.clear();
  SheetCount = 0;
  SelectedSheetNumber = 0;
  ImportedDataRange = QPoint(-1, -1);
}

// FromJSON calls this a second time once the kind is known, because Init ran while there was none
// and therefore set 65001 even for a PDF source.
void TImportDataSource::InitEncodingID() {
  const TAllImportSettingsTypes* kinds = Kinds();
  EncodingID = kinds && IsKind(kinds->edtPDF) ? kAnsiCodePage : 65001;
}

void TImportDataSource::Clear(bool doClearDataFieldList) {
  fImportSettingsType = nullptr;
  if (doClearDataFieldList) ClearDataFieldList();
  Init();
}

void TImportDataSource::Assign(const TImportDataSource* source) {
  // Without the test for itself, Clear would empty the very object that is about to be copied.
  if (!source || source == this) return;
  Clear(true);
  Name = source->Name;
  ConnStr = source->ConnStr;
  SQLStr = source->SQLStr;
  FieldsDelimiter = source->FieldsDelimiter;
  FieldsQuoteChar = source->FieldsQuoteChar;
  UserName = source->UserName;
  Password = source->Password;
  // The memos travel with the values, so the copy can be saved without protecting again, and a
  // secret that could not be read is still written back.
  fStoredPassword = source->fStoredPassword;
  fStoredUserName = source->fStoredUserName;
  Script = source->Script;
  ScriptLocation = source->ScriptLocation;
  UseExternalScript = source->UseExternalScript;
  EncodingID = source->EncodingID;
  DataFirstRow = source->DataFirstRow;
  DataLastRow = source->DataLastRow;
  HeadersRow = source->HeadersRow;
  SheetNumber = source->SheetNumber;
  SheetName = source->SheetName;
  DoNotUseExcelFormatting = source->DoNotUseExcelFormatting;
  AutoDetectLastRowBasedOnEmptyFields = source->AutoDetectLastRowBasedOnEmptyFields;
  LoginOption01 = source->LoginOption01;
  IsInline = source->IsInline;
  for (const auto& field : source->DataFields) {
    auto copy = std::make_unique<TFieldProps>();
    copy->Assign(*field);
    DataFields.push_back(std::move(copy));
  }
  StringTriming = source->StringTriming;
  LoadFilterFormula = source->LoadFilterFormula;
  OnAfterImportScript = source->OnAfterImportScript;
  PrintDataArrayName = source->PrintDataArrayName;
  Recognition_BarcodeType = source->Recognition_BarcodeType;
  fImportSettingsType = source->fImportSettingsType;
  SaveLoadPathAndSheetNumberAfterLoad = source->SaveLoadPathAndSheetNumberAfterLoad;
  BatchPrintingSettings.Assign(source->BatchPrintingSettings);
  // Points back at this object, whatever the assignment above brought along from the other source.
  BatchPrintingSettings.DataSource = this;
  DataFieldsLoadedFromSource = source->DataFieldsLoadedFromSource;
  SheetNamesLoadedFromSource = source->SheetNamesLoadedFromSource;
  IsRetriveingDataFieldsFromSourceMode = source->IsRetriveingDataFieldsFromSourceMode;
  IsRetriveingSheetNamesFromSourceMode = source->IsRetriveingSheetNamesFromSourceMode;
  FieldIndexesToSkip = source->FieldIndexesToSkip;
  LoadPath = source->LoadPath;
  SheetCount = source->SheetCount;
  SelectedSheetNumber = source->SelectedSheetNumber;
  ImportedDataRange = source->ImportedDataRange;
}

QString TImportDataSource::FromDataTypeToStr(const TImportSettingsType* kind) {
  const TAllImportSettingsTypes* kinds = Kinds();
  if (!kind || !kinds || !kinds->Contains(kind)) return QStringLiteral("unknown");
  return kind->JSONName;
}

// Works by exclusion: a kind not listed here counts as a file. IsInline matters only for the four
// kinds named below, so an edtCSV source with the flag set is no file, while an edtPDF source with
// it still is one.
bool TImportDataSource::IsAFile() const {
  const TAllImportSettingsTypes* kinds = Kinds();
  if (!fImportSettingsType || !kinds) return false;
  const TImportSettingsType* k = fImportSettingsType;
  if (k == kinds->edtScript || k == kinds->edtGoogleSheet || k == kinds->edtODBC ||
      k == kinds->edtClipboard || k == kinds->edtEposNow)
    return false;
  const bool canBeInline =
      k == kinds->edtJSON || k == kinds->edtXML || k == kinds->edtLoftwareXML || k == kinds->edtCSV;
  return !(canBeInline && IsInline);
}

bool TImportDataSource::IsNeedSetEncoding() const {
  const TAllImportSettingsTypes* kinds = Kinds();
  if (!fImportSettingsType || !kinds) return false;
  const TImportSettingsType* k = fImportSettingsType;
  if (k == kinds->edtSQLite || k == kinds->edtPDF) return true;
  const bool canBeInline =
      k == kinds->edtJSON || k == kinds->edtXML || k == kinds->edtLoftwareXML || k == kinds->edtCSV;
  return canBeInline && !IsInline;
}

// An empty argument means the source's own SheetName. The result counts from 0, whereas
// SelectedSheetNumber counts from 1, so the two must not be mixed; -1 means that no loaded sheet
// has the name.
int TImportDataSource::GetSheetIndexByName(const QString& sheetName) const {
  const QString name = sheetName.isEmpty() ? SheetName : sheetName;
  for (int i = 0; i < SheetNamesLoadedFromSource.size(); ++i)
    if (SheetNamesLoadedFromSource[i].compare(name, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

// The first match wins. The field belongs to DataFields, so the pointer is lost when that list is
// cleared. With useOriginalName the stored name is compared, the one that is written to JSON.
TFieldProps* TImportDataSource::GetDataFieldByTemplateVarName(const QString& name,
                                                              bool useOriginalName) const {
  if (name.isEmpty()) return nullptr;
  for (const auto& field : DataFields) {
    const QString own = useOriginalName ? field->StoredTemplateVarName() : field->TemplateVarName();
    if (SameNameAscii(own, name)) return field.get();
  }
  return nullptr;
}

// Gives all matches, where GetDataFieldByTemplateVarName stops at the first. The indexes belong to
// the list that was searched and must be used with that one.
void TImportDataSource::GetDataFieldIndexesByTemplateVarName(
    const QString& name, std::vector<int>& indexList,
    bool searchInDataFieldsLoadedFromSource) const {
  indexList.clear();
  if (name.isEmpty()) return;
  if (searchInDataFieldsLoadedFromSource) {
    for (size_t i = 0; i < DataFieldsLoadedFromSource.size(); ++i)
      if (SameNameAscii(DataFieldsLoadedFromSource[i]->TemplateVarName(), name))
        indexList.push_back(static_cast<int>(i));
  } else {
    for (size_t i = 0; i < DataFields.size(); ++i)
      if (SameNameAscii(DataFields[i]->TemplateVarName(), name))
        indexList.push_back(static_cast<int>(i));
  }
}

// Two passes, so that a field with the flag beats one that is only taken for a barcode by its
// name, even if the latter comes earlier in the list.
TFieldProps* TImportDataSource::GetField_BarcodeField() const {
  for (const auto& field : DataFields)
    if (field->IsBarcodeField) return field.get();
  for (const auto& field : DataFields)
    if (IsBarcodeFieldByName(*field)) return field.get();
  return nullptr;
}

TFieldProps* TImportDataSource::GetField_GroupPrintedPagesByThisField() const {
  for (const auto& field : DataFields)
    if (field->GroupPrintedPagesByThisField) return field.get();
  return nullptr;
}

TFieldProps* TImportDataSource::GetField_UseAsSourceForPrintQuantity() const {
  for (const auto& field : DataFields)
    if (field->UseAsSourceForPrintQuantity) return field.get();
  return nullptr;
}

// Carries the source's fields and their settings over to the shared catalogue. When two fields
// lead to the same catalogue entry, the later one's settings are applied last. The list is added
// to, not cleared, and holds no entry twice through this method, so one list can collect the
// fields of several sources.
void TImportDataSource::SetAllFieldsSettingsFromDataFields(
    std::vector<TFieldProps*>* fieldListToAddFields) const {
  TAllFieldsMain* catalogue = AllFieldsMain();
  if (!catalogue) return;
  for (const auto& field : DataFields) {
    TFieldProps* global = catalogue->GetOrAddField(field->TemplateVarName(), field->FieldName,
                                                   field->FieldDataType(), field->FieldPurposeType);
    if (!global) continue;
    global->TemplateVarType = field->TemplateVarType.load();
    if (global != field.get()) catalogue->SetFieldSettingsFromAnotherField(*global, *field);
    global->IsRecordDetails = false;
    if (fieldListToAddFields &&
        std::find(fieldListToAddFields->begin(), fieldListToAddFields->end(), global) ==
            fieldListToAddFields->end())
      fieldListToAddFields->push_back(global);
  }
}

// Runs on the stored source and takes over what the import settled in the loaded working copy. A
// path or sheet already set is not overwritten, and true tells the caller that the stored source
// has changed.
bool TImportDataSource::SaveLoadPathAndSheetNumberIfNeeded(const TImportDataSource& loaded) {
  if (!fImportSettingsType || !IsAFile() || !SaveLoadPathAndSheetNumberAfterLoad) return false;
  bool changed = false;
  // The sheet is kept by name, and only if neither name nor number was set and the file has at
  // least two sheets. SelectedSheetNumber counts from 1, so 2 takes the name at index 1.
  if (SheetName.isEmpty() && loaded.SelectedSheetNumber > 0 && loaded.SheetCount >= 2 &&
      SheetNumber == 0 && loaded.SelectedSheetNumber <= loaded.SheetNamesLoadedFromSource.size()) {
    SheetName = loaded.SheetNamesLoadedFromSource[loaded.SelectedSheetNumber - 1];
    changed = true;
  }
  if (!ConnStr.trimmed().isEmpty()) return changed;
  if (!loaded.ConnStr.trimmed().isEmpty() &&
      !loaded.ConnStr.contains(QLatin1String("[PredefinedSamples]"))) {
    ConnStr = loaded.ConnStr;
    changed = true;
  }
  return changed;
}

// Turns the stored text into the plain value and notes in the memo how to save it again. Text that
// is not in protected form is returned as it stands with an empty memo, so WriteSecret will
// protect it. If unprotecting fails, the value is empty, but the memo keeps the protected text,
// marked unreadable, to be written back.
QString TImportDataSource::ReadSecret(const QString& stored, TStoredSecret& memo,
                                      const char* what) {
  memo = {};
  if (!TMachineDataProtection::IsProtectedForm(stored)) return stored;  // an older file
  QString plain;
  const QString error = TMachineDataProtection(MachineKeyFileName()).Unprotect(stored, plain);
  if (error.isEmpty()) {
    memo.plain = plain;
    memo.protectedText = stored;
    return plain;
  }
  memo.protectedText = stored;
  memo.unreadable = true;
  AddToLog(QStringLiteral("The %1 of the data source \"%2\" cannot be read on this computer: %3")
               .arg(QLatin1String(what), Name, error),
           lmtWarn);
  return {};
}

// An empty value is stored as empty, unless it could not be read: then the old protected text goes
// back in. An unchanged value reuses its protected text. Anything else is protected anew and
// remembered. The memo changes although the method is const, so that a second save finds the value
// unchanged.
QString TImportDataSource::WriteSecret(const QString& plain, TStoredSecret& memo,
                                       QString& stored) const {
  if (plain.isEmpty()) {
    stored = memo.unreadable ? memo.protectedText : QString();
    return {};
  }
  if (!memo.unreadable && plain == memo.plain && !memo.protectedText.isEmpty()) {
    stored = memo.protectedText;
    return {};
  }
  const QString error = TMachineDataProtection(MachineKeyFileName()).Protect(plain, stored);
  if (!error.isEmpty()) {
    stored.clear();
    return error;
  }
  memo.plain = plain;
  memo.protectedText = stored;
  memo.unreadable = false;
  return {};
}

// The secrets come first, before obj is touched, so a failed protection leaves it as it was. A
// later exception becomes the returned text, and obj may then be half filled; use it only if the
// result is empty.
QString TImportDataSource::ToJSON(Json& obj) const {
  try {
    const TAllImportSettingsTypes* kinds = Kinds();
    const bool tokenIsSecret = kinds && IsKind(kinds->edtEposNow);
    QString userName = UserName;
    if (tokenIsSecret) {
      const QString error = WriteSecret(UserName, fStoredUserName, userName);
      if (!error.isEmpty())
        return QStringLiteral("The token of the data source cannot be protected: ") + error;
    }
    QString password;
    const QString error = WriteSecret(Password, fStoredPassword, password);
    if (!error.isEmpty())
      return QStringLiteral("The password of the data source cannot be protected: ") + error;

    obj["version"] = RunningProgramVersion();
    obj["source"] = FromDataTypeToStr(fImportSettingsType).toStdString();
    obj["name"] = Name.toStdString();
    obj["connectionString"] = ConnStr.toStdString();
    obj["sqlString"] = SQLStr.toStdString();
    obj["script"] = Script.toStdString();
    obj["scriptUseFromFile"] = UseExternalScript;
    obj["scriptFilePath"] = ScriptLocation.toStdString();
    obj["encoding"] = EncodingToStr(EncodingID, false).toStdString();
    obj["delimiter"] = FieldsDelimiter.toStdString();
    obj["quoteChar"] = FieldsQuoteChar.toStdString();
    obj["dataFirstRow"] = DataFirstRow;
    obj["dataLastRow"] = DataLastRow;
    obj["headersRow"] = HeadersRow;
    obj["userName"] = userName.toStdString();
    obj["password"] = password.toStdString();
    obj["stringTriming"] = StringTriming;
    obj["recognitionBarcodeType"] = Recognition_BarcodeType;
    obj["sheetNumber"] = SheetNumber;
    obj["sheetName"] = SheetName.toStdString();
    obj["doNotUseExcelFormatting"] = DoNotUseExcelFormatting;
    obj["autoDetectLastRowBasedOnEmptyFields"] = AutoDetectLastRowBasedOnEmptyFields;
    obj["importFilterFormula"] = LoadFilterFormula.toStdString();
    obj["saveLoadPathAndSheetNumberAfterLoad"] = SaveLoadPathAndSheetNumberAfterLoad;
    obj["loginOption01"] = LoginOption01;
    obj["inline"] = IsInline;
    obj["onAfterImportScript"] = OnAfterImportScript.toStdString();
    obj["printDataArrayName"] = PrintDataArrayName.toStdString();
    Json fields = Json::array();
    for (const auto& field : DataFields) fields.push_back(FieldToJSON(*field));
    obj["dataFields"] = std::move(fields);
    Json batch = Json::object();
    BatchPrintingSettings.ToJSON(batch);
    obj["batchPrintingSettings"] = std::move(batch);
  } catch (...) {
    return CurrentExceptionMessage();
  }
  return {};
}

// An empty result means failure and the reason is lost; a caller that wants to report it needs the
// other overload.
QString TImportDataSource::ToJSON() const {
  Json obj = Json::object();
  const QString error = ToJSON(obj);
  return error.isEmpty() ? JSONCompactText(obj) : QString();
}

// Older files keep the merge rules in the data source, while the target here is the owner's
// settings. Only the first source's rules are used: while it is read, the list is still empty or
// has this source at its front. For a second source the front is another object, so its rules are
// ignored.
void TImportDataSource::ReadOlderMergeRules(const Json& obj) {
  if (!Owner) return;
  const auto& siblings = Owner->Items;
  if (!siblings.empty() && siblings.front().get() != this) return;
  const Json* rules = JSONObjectMember(obj, "printDataMergeRules");
  if (!rules) return;
  TImportPrintDataSettings& target = *Owner->PrintDataSettings;
  int number = 0;
  if (LenientJSONInt(*rules, "type", number, jvrTyped))
    target.PrintDataMergeRules = TImportPrintDataSettings::MergeRuleOfNumber(number);
  bool dontMark = false;
  LenientJSONBool(*rules, "dontSetPrintCheckboxes", dontMark, jvrTyped);
  if (dontMark) {
    target.MarkForPrintingSettings.AddedRecordsAction = TMarkForPrintingAction::Unmark;
    target.MarkForPrintingSettings.UpdatedRecordsAction = TMarkForPrintingAction::Unmark;
  }
  QString quantity;
  if (LenientJSONText(*rules, "defaultPrintQuantity", quantity))
    target.DefaultPrintQuantity = quantity.trimmed();
  LenientJSONTrimmedList(*rules, "synchroFields", target.SynchroFields);
  LenientJSONTrimmedList(*rules, "mutableFields", target.MutableFields);
}

void TImportDataSource::ReadDataFields(const Json& array, int version) {
  for (const Json& element : array) {
    if (!element.is_object()) continue;
    QString name;
    LenientJSONText(element, "name", name);
    name = name.trimmed();
    if (name.isEmpty()) continue;
    if (version <= kLastVersionWithLabelLocationField &&
        name.compare(QLatin1String("LabelLocation"), Qt::CaseInsensitive) == 0) {
      // Files of that age named the label's location this way: it configures the built-in field.
      if (TAllFieldsMain* catalogue = AllFieldsMain()) {
        // Starts from the label's current settings, so that texts the element leaves out stay in
        // force when all is copied back.
        TFieldProps settings;
        settings.Assign(*catalogue->label);
        ReadFieldSettings(element, settings, version);
        catalogue->SetFieldSettingsFromAnotherField(*catalogue->label, settings);
      }
      continue;
    }
    // FromJSON does not empty DataFields, so a field that is already there is updated in place.
    // The same holds for a name that occurs twice in the array: the second element is laid over
    // the first.
    TFieldProps* field = GetDataFieldByTemplateVarName(name, true);
    if (!field) {
      DataFields.push_back(CreateDataFieldProps(name, QString(), ptString, fptTemplateVar));
      field = DataFields.back().get();
    }
    ReadFieldSettings(element, *field, version);
  }
}

// Catches its own exceptions, so faulty batch settings do not make the whole source unreadable.
// Values read before the exception stay in effect.
void TImportDataSource::ReadBatchPrintingSettings(const Json& obj) {
  try {
    TBatchPrintingSettings& b = BatchPrintingSettings;
    QString text;
    if (LenientJSONText(obj, "trackingType", text))
      b.TrackingType = ChoiceOfText(text, "currentFile", "folder");
    if (LenientJSONText(obj, "changeDetectionType", text))
      b.ChangeDetectionType = ChoiceOfText(text, "byModifiedDateTime", "bySize");
    if (LenientJSONText(obj, "fileActionAfterPrinting", text))
      b.FileActionAfterPrinting = ChoiceOfText(text, "delete", "changeName");
    LenientJSONInt(obj, "pollingInterval", b.PollingInterval, jvrTyped);
    LenientJSONText(obj, "folderPath", b.FolderPath);
    LenientJSONBool(obj, "showBatchPrintConfirmationDialog", b.ShowBatchPrintConfirmationDialog,
                    jvrTyped);
  } catch (...) {
    // Not reported to the caller: the defaults stay.
    AddToLog(QStringLiteral("Error reading TBatchPrintingSettings: ") + CurrentExceptionMessage(),
             lmtError);
  }
}

// Returns an empty text on success. The version and a known kind are required, whereas the other
// members may be missing. After an error the source may be partly filled, so the caller has to go
// by the returned text.
QString TImportDataSource::FromJSON(const Json& obj) {
  fImportSettingsType = nullptr;
  Init();
  try {
    if (!JSONMember(obj, "version")) return GetLangConst(QStringLiteral("cMsg250"));
    int version = 0;
    // A version that cannot be read as a number counts as 0, so the file is read by the rules for
    // the oldest ones.
    if (!LenientJSONInt(obj, "version", version, jvrTyped)) version = 0;

    QString sourceName;
    if (!LenientJSONText(obj, "source", sourceName)) return QStringLiteral("Data type not found.");
    sourceName = sourceName.trimmed();
    const TAllImportSettingsTypes* kinds = Kinds();
    bool inlineByName = false;
    const TImportSettingsType* kind =
        kinds ? kinds->FindByJSONName(sourceName, version <= kLastVersionWithOlderKindNames,
                                      &inlineByName)
              : nullptr;
    if (!kind) return QStringLiteral("Unknown data type \"") + sourceName + u'"';
    fImportSettingsType = kind;
    // An older name can itself say that the data is inline; the inline member further down has the
    // last word if it is present.
    IsInline = inlineByName;

    InitEncodingID();
    QString text;
    LenientJSONText(obj, "name", Name);
    LenientJSONText(obj, "connectionString", ConnStr);
    LenientJSONText(obj, "script", Script);
    LenientJSONBool(obj, "scriptUseFromFile", UseExternalScript, jvrTyped);
    LenientJSONText(obj, "scriptFilePath", ScriptLocation);
    LenientJSONText(obj, "sqlString", SQLStr);
    if (LenientJSONText(obj, "encoding", text)) {
      EncodingID = StrToEncoding(text.trimmed());
      // A PDF source does not take 65001 from the file, in line with its default in
      // InitEncodingID.
      if (kind == kinds->edtPDF && EncodingID == 65001) EncodingID = kAnsiCodePage;
    }
    LenientJSONText(obj, "delimiter", FieldsDelimiter);
    LenientJSONText(obj, "quoteChar", FieldsQuoteChar);
    LenientJSONInt(obj, "dataFirstRow", DataFirstRow, jvrTyped);
    LenientJSONInt(obj, "dataLastRow", DataLastRow, jvrTyped);
    LenientJSONInt(obj, "headersRow", HeadersRow, jvrTyped);
    // Data cannot start on or above the header row. With the defaults HeadersRow 1 and
    // DataFirstRow 0 the first data row becomes 2; a larger stored value such as 5 stays.
    if (kind->IsCanHaveHeadersRow && HeadersRow > 0 && DataFirstRow < HeadersRow + 1)
      DataFirstRow = HeadersRow + 1;

    // This is done for every kind, since a user name that is not in protected form comes back
    // unchanged. Name has to be read before, as the warning about an unreadable secret mentions
    // it.
    if (LenientJSONText(obj, "userName", text))
      UserName = ReadSecret(text, fStoredUserName, "token");
    if (LenientJSONText(obj, "password", text))
      Password = ReadSecret(text, fStoredPassword, "password");
    LenientJSONBool(obj, "stringTriming", StringTriming, jvrTyped);
    if (JSONMember(obj, "recognitionBarcodeType") &&
        !LenientJSONInt(obj, "recognitionBarcodeType", Recognition_BarcodeType, jvrTyped))
      Recognition_BarcodeType = 0;

    if (version < kFirstVersionWithPrintDataSettings) ReadOlderMergeRules(obj);

    LenientJSONInt(obj, "sheetNumber", SheetNumber, jvrTyped);
    if (LenientJSONText(obj, "sheetName", text))
      SheetName = text.trimmed().isEmpty() ? QString() : text;
    LenientJSONBool(obj, "doNotUseExcelFormatting", DoNotUseExcelFormatting, jvrTyped);
    LenientJSONBool(obj, "autoDetectLastRowBasedOnEmptyFields", AutoDetectLastRowBasedOnEmptyFields,
                    jvrTyped);
    LenientJSONText(obj, "importFilterFormula", LoadFilterFormula);
    LenientJSONBool(obj, "saveLoadPathAndSheetNumberAfterLoad", SaveLoadPathAndSheetNumberAfterLoad,
                    jvrTyped);
    LenientJSONBool(obj, "loginOption01", LoginOption01, jvrTyped);
    LenientJSONBool(obj, "inline", IsInline, jvrTyped);
    LenientJSONText(obj, "onAfterImportScript", OnAfterImportScript);
    if (LenientJSONText(obj, "printDataArrayName", text)) PrintDataArrayName = text.trimmed();

    if (const Json* fields = JSONArrayMember(obj, "dataFields")) ReadDataFields(*fields, version);
    if (const Json* batch = JSONObjectMember(obj, "batchPrintingSettings"))
      ReadBatchPrintingSettings(*batch);
  } catch (...) {
    return GetLangConst(QStringLiteral("cMsg253")) + u' ' + CurrentExceptionMessage();
  }
  return {};
}

// Clears the connection, query and kind first, because FromJSON is not reached when the text is no
// valid JSON object; the source is then left without a kind instead of with its old one.
QString ImportDataSourceFromJSONText(const QString& text, TImportDataSource& source) {
  source.ConnStr.clear();
  source.SQLStr.clear();
  source.SetImportSettingsType(nullptr);
  try {
    Json value;
    QString error;
    if (!ParseJSONText(text, value, error) || !value.is_object())
      return QStringLiteral("Error parsing JSON");
    return source.FromJSON(value);
  } catch (...) {
    return GetLangConst(QStringLiteral("cMsg253")) + u' ' + CurrentExceptionMessage();
  }
}

}  // namespace kp
