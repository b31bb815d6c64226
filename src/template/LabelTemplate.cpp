#include "template/LabelTemplate.h"

#include "foundation/ContentType.h"
#include "foundation/Crypto.h"
#include "foundation/Exceptions.h"
#include "foundation/FileUtils.h"
#include "foundation/LogSaver.h"
#include "foundation/TextUtils.h"
#include "template/TemplateServices.h"

namespace kp {

TLabelTemplate::TLabelTemplate() {
  // The base operations: a derived label is not built yet.
  TLabelTemplate::BeginUpdate();
  fCommonPrintSettings = std::make_unique<TLabelPrintSettings>(this);
  fDesigns = std::make_unique<TDesigns>(this);
  fMetaLabelStructure = std::make_unique<TMetaLabelStructure>(this);
  fImportSettings = TemplateServices().CreateImportSettings(this);
  if (!fImportSettings) fImportSettings = std::make_unique<TStoredImportSettings>(this);
  fPrintDataEntrySettings = std::make_unique<TPrintDataEntrySettings>(this);
  fRecordsMapping = std::make_unique<TRecordsMapping>(this);
  Clear(false, false);
  fModified = false;
  TLabelTemplate::EndUpdate();
}

TLabelTemplate::~TLabelTemplate() {
  fIsDestroying = true;
  fCommonPrintSettings->SetOwner(nullptr);
  fDesigns->SetOwner(nullptr);
  fImportSettings->SetOwner(nullptr);
  fMetaLabelStructure->SetOwner(nullptr);
  fPrintDataEntrySettings->SetOwner(nullptr);
  fRecordsMapping->SetOwner(nullptr);
  Clear(false, false);
}

void TLabelTemplate::BeginUpdate() {
  if (fUpdateCount == 0) fChangeType = {};
  ++fUpdateCount;
}

void TLabelTemplate::EndUpdate() {
  --fUpdateCount;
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
  fModified = true;
  if (fUpdateCount != 0) {
    fChangeType |= changeType;
    return;
  }
  fPrevModifiedDate = fModifiedDate;
  fModifiedDate = NowDateTime();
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
  if (!fIsDestroying) DoOnChange(lctData);
}

void TLabelTemplate::Assign(const TLabelTemplate* source) {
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
}

void TLabelTemplate::CreateGuid() {
  try {
    fGuid = NewGUIDText();
  } catch (...) {
    AddToLog(QStringLiteral("Error to create GUID: ") + CurrentExceptionMessage(), lmtError);
  }
}

QString TLabelTemplate::GetGuidOrHashOfNameIfNoGuid() const {
  return fGuid.isEmpty() ? MD5Hex(Name()) : fGuid;
}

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

bool TLabelTemplate::IsLabelDisplaysDynamicImage() const {
  for (const TDesign* design : *fDesigns)
    for (const TLabelElement* element : design->Elements())
      if (element->BackgroundImage_LoadDynamicImage()) return true;
  return false;
}

}  // namespace kp
