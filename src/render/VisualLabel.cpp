#include "render/VisualLabel.h"

#include "foundation/Conversions.h"
#include "foundation/Exceptions.h"
#include "foundation/LangConst.h"
#include "foundation/LogSaver.h"
#include "foundation/UserInteraction.h"
#include "model/data/DataFieldList.h"
#include "model/data/DataPrintHelpers.h"
#include "model/data/DataRec.h"
#include "model/settings/AppSettings.h"
#include "model/settings/FolderMacros.h"
#include "render/RenderContext.h"
#include "template/Design.h"
#include "template/Designs.h"
#include "template/LabelFileReader.h"
#include "template/TemplateServices.h"

#include <QFileInfo>

namespace kp {

int ImportSettingsDataSourceCount(const ILabelImportSettings& settings) {
  const TImportSettingsDataSourceCounter& counter = RenderContext().ImportSettingsDataSourceCounter;
  return counter ? counter(settings) : 0;
}

TVisualLabel::TVisualLabel(const TLabelTemplate* labelTemplate, const QString& newLabelName) {
  BeginUpdate();
  TLabelTemplate::Assign(labelTemplate);
  CreateVisualDesigns();
  SetDynamicData(nullptr);
  ImportSettingsFields.reset();
  PrintDesignIndexes.clear();
  ActualDesignIndexesToPrint.clear();
  IsLabelUsedForPrint = false;
  DynamicDataSourceIndexInPrintData = -1;
  LabelTemplateSource = nullptr;
  fPrintSettingsForPrint = CreatePrintTargetSettings(this);
  PrinterNameSpecifiedInDataRecord.clear();
  OutputFileSpecifiedInDataRecord.clear();
  Clear();
  if (!newLabelName.isEmpty()) {
    SetIsNew(true);
    SetVersion(ProgramVersionNumber());
    CreateGuid();
    SetCreateDate(NowDateTime());
    SetModifiedDate(CreateDate());
    SetLocation(newLabelName + QStringLiteral(".ktpl"));
  }
  SetOnChange([this](TLabelTemplate* sender, TLabelChangeTypes changes) {
    DoOnLabelChange(sender, changes);
  });
  fOnChangeHandlers.clear();
  SetModified(false);
  EndUpdate();
}

TVisualLabel::~TVisualLabel() {
  SetOnChange({});
  fOnChangeHandlers.clear();
  // The visual designs refer to the template's designs, which the base frees.
  VisualDesigns.reset();
}

std::unique_ptr<TVisualLabel> TVisualLabel::CreateFromLocation(const QString& location,
                                                               const QString& newLabelName) {
  const QString resolved = ResolveTemplateLocation(location, lkLabelTemplate, QString(), true);
  if (resolved.isEmpty() || !QFileInfo(resolved).isFile())
    return std::make_unique<TVisualLabel>(nullptr, newLabelName);
  TLabelTemplate loaded;
  loaded.SetLocation(resolved);
  const QString error = loaded.LoadFromLocation(resolved);
  if (!error.isEmpty()) throw TException(error);
  return std::make_unique<TVisualLabel>(&loaded, newLabelName);
}

void TVisualLabel::Assign(const TVisualLabel* source) {
  if (source == nullptr || source == this) return;
  BeginUpdate();
  // The visual designs refer to the designs that the template's copy replaces.
  VisualDesigns.reset();
  TLabelTemplate::Clear(false, false);
  TLabelTemplate::Assign(source);
  CreateVisualDesigns();
  Clear();
  SetModified(false);
  EndUpdate();

  fDesignIndex = source->fDesignIndex;
  fShowDynamicData = source->ShowDynamicData();
  DrawLabelBorder = source->DrawLabelBorder;
  DrawEmpty = source->DrawEmpty;
  IsTransparentDrawEmpty = source->IsTransparentDrawEmpty;
  DrawBackgroundColor = source->DrawBackgroundColor;
  BackgroundColor = source->BackgroundColor;
  PrintDesignIndexes = source->PrintDesignIndexes;
  ActualDesignIndexesToPrint = source->ActualDesignIndexesToPrint;
  fPrintSettingsForPrint->Assign(*source->fPrintSettingsForPrint);
  PrinterNameSpecifiedInDataRecord = source->PrinterNameSpecifiedInDataRecord;
  OutputFileSpecifiedInDataRecord = source->OutputFileSpecifiedInDataRecord;
  IsPrintJob = source->IsPrintJob;
  try {
    for (int i = 0; i < VisualDesigns->Count(); ++i) {
      TVisualDesign* design = VisualDesigns->Items(i);
      const TVisualDesign* from = source->VisualDesigns->Items(i);
      design->ClearSelection();
      design->SetZoom(from->Zoom());
      design->SetViewPointOffset(from->ViewPointOffset());
      design->LayerIndex = from->LayerIndex;
      for (int j = 0; j < design->VisualElements->Count(); ++j)
        design->VisualElements->Items(j)->SetSelected(from->VisualElements->Items(j)->Selected());
    }
  } catch (...) {
    // A source whose designs do not match ends the copy of the view state.
    AddToLog(QStringLiteral("VisualLabel.Assign error. ") + CurrentExceptionMessage(), lmtError);
  }
}

void TVisualLabel::Clear() {
  SetDesignIndex(0);
  SetDynamicData(nullptr);
  DrawLabelBorder = true;
  DrawEmpty = false;
  DrawBackgroundColor = false;
  IsTransparentDrawEmpty = false;
  BackgroundColor = 0xFFFFFF;
  EditMode = false;
  ScaleFactorForImages = 1;
  IsDrawImagesAsGDI = false;
  FontAutosizeAccuracy = 0.01;
  FontAutosizeAccuracy2 = 0.01;
  IsPreview = true;
  PrinterDPI = 203;
  DontCheckBarcodeWidth = false;
  SetShowHiddenElements(false);
  IsPreparedForRender = false;
  SetShowDynamicData(true);
  if (VisualDesigns)
    for (TVisualDesign* design : *VisualDesigns) design->ResetView();
  PrintDesignIndexes.clear();
  ActualDesignIndexesToPrint.clear();
  IsPrintJob = false;
}

QString TVisualLabel::LoadFromLocation(const QString& location) {
  BeginUpdate();
  VisualDesigns.reset();
  const QString error = TLabelTemplate::LoadFromLocation(location);
  IsPreparedForRender = false;
  CreateVisualDesigns();
  EndUpdate();
  return error;
}

void TVisualLabel::CreateVisualDesigns() {
  VisualDesigns.reset();
  VisualDesigns = std::make_unique<TVisualDesigns>(&Designs(), this);
}

void TVisualLabel::BeginUpdate() {
  if (UpdateCount() == 0) fChangeType = {};
  TLabelTemplate::BeginUpdate();
}

void TVisualLabel::EndUpdate() {
  TLabelTemplate::EndUpdate();
  if (UpdateCount() == 0) DoOnVisualChange(fChangeType);
}

void TVisualLabel::EndUpdateWithoutCallOnChange() {
  SetModified(false);
  TLabelTemplate::EndUpdate();
}

void TVisualLabel::DoOnVisualChange(TLabelChangeTypes changeType) {
  if (UpdateCount() > 0) {
    fChangeType |= changeType;
    return;
  }
  IsPreparedForRender = false;
  CallHandlers(changeType | lctVisual);
}

void TVisualLabel::DoOnLabelChange(TLabelTemplate*, TLabelChangeTypes changeType) {
  IsPreparedForRender = false;
  CallHandlers(changeType);
}

void TVisualLabel::CallHandlers(TLabelChangeTypes changeType) {
  // A handler may add or remove handlers while it runs.
  const std::vector<THandler> handlers = fOnChangeHandlers;
  for (const THandler& handler : handlers) handler.call(this, changeType);
}

void TVisualLabel::AddHandler(const void* object, const QByteArray& method,
                              TLabelChangeEvent call) {
  for (const THandler& handler : fOnChangeHandlers)
    if (handler.object == object && handler.method == method) return;
  fOnChangeHandlers.push_back({object, method, std::move(call)});
}

void TVisualLabel::RemoveHandler(const void* object, const QByteArray& method) {
  for (auto it = fOnChangeHandlers.begin(); it != fOnChangeHandlers.end(); ++it) {
    if (it->object == object && it->method == method) {
      fOnChangeHandlers.erase(it);
      return;
    }
  }
}

void TVisualLabel::SetDesignIndex(int value) {
  if (value == fDesignIndex) return;
  const int count = VisualDesigns ? VisualDesigns->Count() : 0;
  fDesignIndex = (value < 0 || value >= count) ? 0 : value;
  DoOnVisualChange(lctVisual_DesignIndex);
}

TVisualDesign* TVisualLabel::GetDesign() {
  if (!VisualDesigns || VisualDesigns->IsEmpty()) return nullptr;
  if (fDesignIndex < 0 || fDesignIndex >= VisualDesigns->Count()) SetDesignIndex(0);
  if (fDesignIndex < 0 || fDesignIndex >= VisualDesigns->Count()) fDesignIndex = 0;
  return VisualDesigns->Items(fDesignIndex);
}

TVisualDesign* TVisualLabel::GetDesignByName(const QString& designName) const {
  for (TVisualDesign* design : *VisualDesigns)
    if (design->Source->Name().compare(designName, Qt::CaseInsensitive) == 0) return design;
  return nullptr;
}

TVisualDesign* TVisualLabel::GetForm(const QString& formName) const {
  for (TVisualDesign* design : *VisualDesigns) {
    if (formName.isEmpty() ? design->Source->DesignType() == dtForm
                           : design->Source->Name().compare(formName, Qt::CaseInsensitive) == 0)
      return design;
  }
  return nullptr;
}

void TVisualLabel::SetDesignIndexByForm(const QString& formName) {
  const TVisualDesign* form = GetForm(formName);
  SetDesignIndex(form ? VisualDesigns->IndexOf(form) : -1);
}

int TVisualLabel::GetPrintableDesignCount() const {
  int count = 0;
  for (const TVisualDesign* design : *VisualDesigns)
    if (design->Source->DesignType() == dtLabel) ++count;
  return count;
}

QString TVisualLabel::GetName() const {
  QString name = Name();
  if (TemplateType() != ttNormal || GetPrintableDesignCount() <= 1 ||
      ActualDesignIndexesToPrint.empty())
    return name;
  QStringList designs;
  for (const int index : ActualDesignIndexesToPrint)
    if (index >= 0 && index < VisualDesigns->Count())
      designs << VisualDesigns->Items(index)->Source->Name();
  return name + QStringLiteral(" (") + designs.join(QStringLiteral(", ")) + QStringLiteral(")");
}

void TVisualLabel::SetDesignsPrintQuantity(const QString& source) {
  IsAlternatingPrint = source.contains(u'/');
  if (IsAlternatingPrint || source.contains(u',')) {
    const QStringList parts = source.split(IsAlternatingPrint ? u'/' : u',');
    int k = 0;
    for (TVisualDesign* design : *VisualDesigns) {
      if (design->Source->DesignType() != dtLabel) continue;
      design->PrintQuantity = k < parts.size() ? StrToIntLenient(parts[k].trimmed()) : 0;
      ++k;
    }
    return;
  }
  const int quantity = StrToIntLenient(source.trimmed());
  for (TVisualDesign* design : *VisualDesigns) design->PrintQuantity = quantity;
}

int TVisualLabel::GetTotalDesignsPrintQuantity() const {
  int total = 0;
  for (const TVisualDesign* design : *VisualDesigns) total += design->PrintQuantity;
  return total;
}

bool TVisualLabel::IsThereElementForCopiesPerSerialNumberFeature() const {
  for (const TVisualDesign* design : *VisualDesigns)
    if (design->GetElementForCopiesPerSerialNumberFeature()) return true;
  return false;
}

void TVisualLabel::SetDynamicData(const TDataRec* value) {
  if (value == fDynamicData.get() || (value == nullptr && !fDynamicData)) return;
  if (value != nullptr) {
    if (!fDynamicData) fDynamicData = std::make_unique<TDataRec>();
    fDynamicData->Assign(value);
    FillDynamicDataWithCommonValues();
  } else {
    fDynamicData.reset();
  }
  DoOnVisualChange({});
}

void TVisualLabel::FillDynamicDataWithCommonValues() {
  if (fDynamicData) FillCommonDynamicValuesOf(*fDynamicData, DesignIndex());
}

void TVisualLabel::FillCommonDynamicValuesOf(TDataRec& record, int designIndex) const {
  TLabelDynamicFacts facts;
  facts.PrinterName =
      fPrintSettingsForPrint ? fPrintSettingsForPrint->PrinterNameForShow() : QString();
  facts.Location = Location();
  const TVisualDesign* design = designIndex >= 0 && designIndex < VisualDesigns->Count()
                                    ? VisualDesigns->Items(designIndex)
                                    : nullptr;
  facts.DesignName = design ? design->Source->Name() : QString();
  facts.CreateDate = CreateDate();
  FillCommonDynamicValues(&record, &facts, AppSettings());
}

void TVisualLabel::AdoptDynamicData(std::unique_ptr<TDataRec> record) {
  fDynamicData = std::move(record);
  DoOnVisualChange({});
}

bool TVisualLabel::ShowDynamicData() const {
  return fShowDynamicData && (fDynamicData != nullptr || IsPrintJob);
}

void TVisualLabel::SetShowDynamicData(bool value) {
  if (value == fShowDynamicData) return;
  fShowDynamicData = value;
  DoOnVisualChange({});
}

void TVisualLabel::SetShowHiddenElements(bool value) {
  if (value == fShowHiddenElements) return;
  fShowHiddenElements = value;
  DoOnVisualChange({});
}

void TVisualLabel::FillImportSettingsFields() {
  ImportSettingsFields = std::make_unique<TDataFieldList>();
  if (const TImportSettingsFieldsProvider& provider = RenderContext().ImportSettingsFieldsProvider)
    provider(ImportSettings(), *ImportSettingsFields);
}

void TVisualLabel::CopySelectedDesignToClipboard() {
  if (!UserInteraction().HasClipboard()) return;
  const TVisualDesign* design = GetDesign();
  if (design == nullptr) return;
  TLabelTemplate clipboardLabel;
  clipboardLabel.Designs().Clear(true);
  auto copy = std::make_unique<TDesign>(&clipboardLabel);
  copy->Assign(*design->Source);
  clipboardLabel.Designs().Add(std::move(copy));
  UserInteraction().SetClipboardText(clipboardLabel.ToJSON_Formatted());
}

void TVisualLabel::PasteDesignFromClipboard() {
  if (!UserInteraction().HasClipboard()) return;
  BeginUpdate();
  try {
    TLabelTemplate clipboardLabel;
    if (LabelTemplateFromJSONText(UserInteraction().GetClipboardText(), clipboardLabel).isEmpty() &&
        !clipboardLabel.Designs().IsEmpty()) {
      const TDesign& pasted = *clipboardLabel.Designs().First();
      QString name = pasted.Name();
      const QString question = GetLangConst(QStringLiteral("cMsg166"));
      if (ShowInputQuestion(question, name, question) == mrOk && !name.trimmed().isEmpty()) {
        auto design = std::make_unique<TDesign>(this);
        design->Assign(pasted);
        // A design of its own: counters named after the design must not meet the original's.
        design->CreateGuid();
        design->SetName(name);
        Designs().Add(std::move(design));
        CreateVisualDesigns();
        SetDesignIndex(VisualDesigns->Count() - 1);
      }
    }
  } catch (...) {
    // A failed paste leaves the label as it was before the failing step.
    AddToLog(QStringLiteral("PasteDesignFromClipboard error. ") + CurrentExceptionMessage(),
             lmtError);
  }
  EndUpdate();
}

}  // namespace kp
