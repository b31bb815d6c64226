/*
 * Owns the parts of a label, collects their changes, and moves the whole model to and from its
 * file. Parts report to DoOnChange, which either adds to the open batch or stamps the date and
 * fires the event; the last EndUpdate sends a batch on. Clearing and copying also report, so code
 * that wants an unmodified label wraps them in an update and resets the modified flag before
 * closing it. Loading works this way, and it also sets the two flags that make saving refuse.
 */
#include "template/LabelTemplate.h"

#include "foundation/ByteOrderMark.h"
#include "foundation/ContentType.h"
#include "foundation/Crypto.h"
#include "foundation/Exceptions.h"
#include "foundation/FileUtils.h"
#include "foundation/LangConst.h"
#include "foundation/LogSaver.h"
#include "foundation/SafeFile.h"
#include "foundation/TextUtils.h"
#include "model/settings/FolderMacros.h"
#include "template/LabelFileReader.h"
#include "template/LabelFileValues.h"
#include "template/TemplateServices.h"

#include <QFileInfo>

namespace kp {

namespace {

// Indexed by TDataSourceUsage, so the order must follow that enumeration.
const char* const kUsageTexts[] = {"auto", "force", "deny"};

const char* UsageText(TDataSourceUsage usage) {
  // A value above dsuDeny is written as "auto" instead of reading past the table.
  return usage <= dsuDeny ? kUsageTexts[usage] : kUsageTexts[dsuAuto];
}

QString DumpCompact(const Json& obj) {
  // An indent of -1 gives a single line. Invalid UTF-8 is replaced rather than raised as an error,
  // so one bad text does not stop the label from being written.
  return QString::fromStdString(obj.dump(-1, ' ', false, Json::error_handler_t::replace));
}

}  // namespace

TLabelTemplate::TLabelTemplate() {
  // The base operations: a derived label is not built yet.
  TLabelTemplate::BeginUpdate();
  // The parts may report while they are being built; the open update only collects that. All of
  // them must exist before Clear, which uses them without a null test.
  fCommonPrintSettings = std::make_unique<TLabelPrintSettings>(this);
  fDesigns = std::make_unique<TDesigns>(this);
  fMetaLabelStructure = std::make_unique<TMetaLabelStructure>(this);
  fImportSettings = TemplateServices().CreateImportSettings(this);
  // The service may supply no import settings; this stand-by keeps the pointer usable for Clear,
  // Assign and ToJSON.
  if (!fImportSettings) fImportSettings = std::make_unique<TStoredImportSettings>(this);
  fPrintDataEntrySettings = std::make_unique<TPrintDataEntrySettings>(this);
  fRecordsMapping = std::make_unique<TRecordsMapping>(this);
  // The import settings are new, and clear: a label copy for every printed label makes them.
  Clear(true, false);
  // Clear has just marked the label modified. Without this reset EndUpdate would stamp
  // ModifiedDate on a new label.
  fModified = false;
  TLabelTemplate::EndUpdate();
}

TLabelTemplate::~TLabelTemplate() {
  // Makes the Clear below skip its final report; detaching the parts silences theirs.
  fIsDestroying = true;
  fCommonPrintSettings->SetOwner(nullptr);
  fDesigns->SetOwner(nullptr);
  fImportSettings->SetOwner(nullptr);
  fMetaLabelStructure->SetOwner(nullptr);
  fPrintDataEntrySettings->SetOwner(nullptr);
  fRecordsMapping->SetOwner(nullptr);
  // The import settings go with the label: clearing them first would only cost time.
  Clear(true, false);
}

void TLabelTemplate::BeginUpdate() {
  // Only the outermost call empties the collected set; a nested one would otherwise lose the
  // changes gathered so far.
  if (fUpdateCount == 0) fChangeType = {};
  ++fUpdateCount;
}

void TLabelTemplate::EndUpdate() {
  --fUpdateCount;
  // The modified flag decides, not the collected set, because many setters report an empty set. A
  // label that was modified before the batch therefore reports at its end even if nothing changed
  // inside.
  if (fUpdateCount == 0 && fModified) DoOnChange(fChangeType);
}

QString TLabelTemplate::Name() const { return ExtractFileNameOnly(fLocation); }

void TLabelTemplate::SetStorePrintDataInLabel(bool value) {
  if (fStorePrintDataInLabel == value) return;
  fStorePrintDataInLabel = value;
  if (!value) fPrintData.clear();
  DoOnChange({});
}

void TLabelTemplate::DoOnChange(TLabelChangeTypes changeType) {
  // Set before the batch test, since EndUpdate relies on it. Two setters inside one update each
  // merge their set and return; when the count drops from 1 to 0, EndUpdate calls here again and
  // the event fires once.
  fModified = true;
  if (fUpdateCount != 0) {
    fChangeType |= changeType;
    return;
  }
  // The old date must be saved before the new stamp overwrites it.
  fPrevModifiedDate = fModifiedDate;
  fModifiedDate = NowDateTime();
  fNoDesignInFile = false;
  changeType |= lctData;
  if (fOnChange) fOnChange(this, changeType);
}

void TLabelTemplate::Clear(bool excludeImportSettings, bool clearCompletely) {
  fVersion = 0;
  fLocation.clear();
  fGuid.clear();
  fTemplateType = ttNormal;
  fCreateDate = 0;
  fModifiedDate = 0;
  fCommonPrintSettings->Clear();
  fDesigns->Clear(clearCompletely);
  if (!excludeImportSettings) fImportSettings->Clear();
  fMetaLabelStructure->Clear();
  fPrintDataEntrySettings->Clear();
  fRecordsMapping->Clear();
  // Clearing the parts can report and set this flag, so it is reset after them.
  fModified = false;
  fIsNew = false;
  fPrevModifiedDate = fModifiedDate;
  fIsLabelMissing = false;
  fIsLabelNewerThanProgram = false;
  fOldPrintJobFormat_PrintData.clear();
  fStorePrintDataInLabel = false;
  fPrintData.clear();
  fOnPrintPrepareScript = SetContentTypeMarker(QString(), ctJavaScript, true);
  fEmbeddedPrintDataUsage = dsuAuto;
  fImportDataUsage = dsuAuto;
  fDataEntryUsage = dsuAuto;
  fVersionOnLoad = 0;
  fLocationOnLoad.clear();
  fNoDesignInFile = false;
  // Outside an update this marks the label modified again and replaces the zero ModifiedDate with
  // the current time.
  if (!fIsDestroying) DoOnChange(lctData);
}

void TLabelTemplate::Assign(const TLabelTemplate* source) {
  // The event handler, the update count and the upgraded flag are not copied; they remain this
  // label's own.
  if (source == nullptr || source == this) return;
  fVersion = source->fVersion;
  fLocation = source->fLocation;
  fGuid = source->fGuid;
  fTemplateType = source->fTemplateType;
  fCreateDate = source->fCreateDate;
  fModifiedDate = source->fModifiedDate;
  fCommonPrintSettings->Assign(*source->fCommonPrintSettings);
  fDesigns->Assign(*source->fDesigns);
  fImportSettings->Assign(*source->fImportSettings);
  fMetaLabelStructure->Assign(*source->fMetaLabelStructure);
  fPrintDataEntrySettings->Assign(*source->fPrintDataEntrySettings);
  fRecordsMapping->Assign(*source->fRecordsMapping);
  // Copied after the parts, whose Assign calls can report. The final DoOnChange still sets it to
  // true, even for an unmodified source.
  fModified = source->fModified;
  fIsNew = source->fIsNew;
  fPrevModifiedDate = source->fPrevModifiedDate;
  fIsLabelMissing = source->fIsLabelMissing;
  fIsLabelNewerThanProgram = source->fIsLabelNewerThanProgram;
  fOldPrintJobFormat_PrintData = source->fOldPrintJobFormat_PrintData;
  fStorePrintDataInLabel = source->fStorePrintDataInLabel;
  fPrintData = source->fPrintData;
  fOnPrintPrepareScript = source->fOnPrintPrepareScript;
  fEmbeddedPrintDataUsage = source->fEmbeddedPrintDataUsage;
  fImportDataUsage = source->fImportDataUsage;
  fDataEntryUsage = source->fDataEntryUsage;
  fVersionOnLoad = source->fVersionOnLoad;
  fLocationOnLoad = source->fLocationOnLoad;
  DoOnChange(lctData);
  // The copy's report is no change of the label's own.
  fNoDesignInFile = source->fNoDesignInFile;
}

void TLabelTemplate::CreateGuid() {
  try {
    fGuid = NewGUIDText();
  } catch (...) {
    AddToLog(QStringLiteral("Error to create GUID: ") + CurrentExceptionMessage(), lmtError);
  }
}

QString TLabelTemplate::GetGuidOrHashOfNameIfNoGuid() const {
  // Without a GUID the key follows the file name: the same name in two folders gives one key, and
  // renaming the file changes it.
  return fGuid.isEmpty() ? MD5Hex(Name()) : fGuid;
}

// The pointers are good only while the designs keep these elements, so gather them anew after an
// edit.
std::vector<TLabelElement*> TLabelTemplate::GetAllElements() const {
  std::vector<TLabelElement*> elements;
  for (const TDesign* design : *fDesigns)
    for (TLabelElement* element : design->Elements()) elements.push_back(element);
  return elements;
}

std::vector<TLabelLayer*> TLabelTemplate::GetAllLayers() const {
  std::vector<TLabelLayer*> layers;
  for (const TDesign* design : *fDesigns)
    for (TLabelLayer* layer : design->Layers()) layers.push_back(layer);
  return layers;
}

QString TLabelTemplate::ToJSON(Json& obj) const {
  obj["Kestrelpad"] = "Label";
  // The writing program's version, not the one read.
  obj["version"] = ProgramVersionNumber();
  obj["createDate"] = DateTimeToJSON(fCreateDate);
  obj["modifiedDate"] = DateTimeToJSON(fModifiedDate);
  obj["guid"] = TextToJSON(fGuid);
  // The stored location as it stands; SaveToLocation overwrites this entry with the path it writes
  // to.
  obj["location"] = TextToJSON(fLocation);
  obj["labelType"] = static_cast<int>(fTemplateType);
  obj["storePrintDataInLabel"] = fStorePrintDataInLabel;
  Json printSettings = Json::object();
  fCommonPrintSettings->ToJSON(printSettings);
  obj["commonPrintSettings"] = std::move(printSettings);
  Json designs = Json::array();
  fDesigns->ToJSON(designs);
  obj["designs"] = std::move(designs);
  Json meta = Json::object();
  fMetaLabelStructure->ToJSON(meta);
  obj["metaStructure"] = std::move(meta);
  Json importSettings = Json::object();
  fImportSettings->ToJSON(importSettings);
  obj["importSettings"] = std::move(importSettings);
  Json dataEntry = Json::object();
  fPrintDataEntrySettings->ToJSON(dataEntry);
  obj["printDataEntrySettings"] = std::move(dataEntry);
  Json mapping = Json::object();
  fRecordsMapping->ToJSON(mapping);
  obj["recordsMapping"] = std::move(mapping);
  Json usage = Json::object();
  // The usages are written as words, so unlike labelType they do not depend on enumeration
  // numbers.
  usage["embeddedPrintData"] = UsageText(fEmbeddedPrintDataUsage);
  usage["importData"] = UsageText(fImportDataUsage);
  usage["dataEntryWindow"] = UsageText(fDataEntryUsage);
  obj["printDataSourcesUsage"] = std::move(usage);
  obj["printData"] = TextToJSON(fPrintData);
  obj["onPrintPrepareScript"] = TextToJSON(fOnPrintPrepareScript);
  return {};
}

QString TLabelTemplate::ToJSON() const {
  Json obj = Json::object();
  ToJSON(obj);
  return DumpCompact(obj);
}

QString TLabelTemplate::ToJSON_Formatted() const {
  Json obj = Json::object();
  ToJSON(obj);
  // Only the formatting is guarded; an exception from building the object above still reaches the
  // caller.
  try {
    return QString::fromStdString(obj.dump(4, ' ', false, Json::error_handler_t::replace));
  } catch (...) {
    AddToLog(QStringLiteral("Error formatting the label's JSON: ") + CurrentExceptionMessage(),
             lmtError);
    return DumpCompact(obj);
  }
}

QString TLabelTemplate::SaveToLocation(const QString& location) const {
  const QString target = location.isEmpty() ? fLocation : location;
  // Both refusals come before the disk is touched. After a failed load the model may hold little
  // more than a default design, and saving it would replace the real file's content.
  if (fIsLabelMissing)
    return FormatLangConst(QStringLiteral("cMsg725"),
                           {QStringLiteral("\r\n") + ExpandFolderMacros(target)});
  if (fIsLabelNewerThanProgram)
    return FormatLangConst(QStringLiteral("cMsg743"), {VersionToText(ProgramVersionNumber(), true),
                                                       VersionToText(fVersionOnLoad, true)});
  try {
    const QString folder = QFileInfo(target).absolutePath();
    if (!QFileInfo(folder).isDir()) {
      const QString error = ForceFolder(folder);
      if (!error.isEmpty()) return error;
    }
    Json obj = Json::object();
    ToJSON(obj);
    // The file holds its own path, with the data folders as folder macros.
    obj["location"] = TextToJSON(CollapseFolderMacros(target));
    // The whole content is built in memory first, so an element that raises leaves the existing
    // file untouched and its message becomes the returned error text.
    const QByteArray content =
        Utf8ByteOrderMark() + DumpCompact(obj).toUtf8() + QByteArrayLiteral("\r\n");
    return WriteFileSafely(target, content);
  } catch (...) {
    return CurrentExceptionMessage();
  }
}

QString TLabelTemplate::LoadFromLocation(const QString& location) {
  BeginUpdate();
  // Taken as a copy before Clear, which empties fLocation.
  const QString used = location.isEmpty() ? fLocation : location;
  // A complete clear leaves no default design, so designs read from the file are not added behind
  // one.
  Clear(false, true);
  const QString error = LoadLabelTemplateFromFile(used, *this);
  fIsLabelMissing = !error.isEmpty();
  // Clear set the loaded version to 0, so a read that fails before setting it does not count as
  // newer. An equal version does not either.
  fIsLabelNewerThanProgram = fVersionOnLoad > ProgramVersionNumber();
  fLocation = used;
  if (fDesigns->IsEmpty()) fDesigns->CreateDefaultDesign();
  // Must precede EndUpdate: with the flag off, the batch closes without an event, the date from
  // the file survives, and NoDesignInFile is not cleared.
  fModified = false;
  EndUpdate();
  return error;
}

std::unique_ptr<TLabelTemplate> TLabelTemplate::CreateFromLocation(const QString& location) {
  const QString resolved = ResolveTemplateLocation(location, lkLabelTemplate, QString(), true);
  if (resolved.isEmpty() || !QFileInfo(resolved).isFile()) return nullptr;
  auto label = std::make_unique<TLabelTemplate>();
  label->SetLocation(resolved);
  // The error text is dropped here; what remains of a failure is the missing flag on the returned
  // label.
  label->LoadFromLocation(resolved);
  return label;
}

// Stops at the first match; a label without elements gives false.
bool TLabelTemplate::IsLabelDisplaysDynamicImage() const {
  for (const TDesign* design : *fDesigns)
    for (const TLabelElement* element : design->Elements())
      if (element->BackgroundImage_LoadDynamicImage()) return true;
  return false;
}

}  // namespace kp
