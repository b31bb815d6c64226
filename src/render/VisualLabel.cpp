// Preparation and drawing come after the label's designs, handlers and records: content,
// geometry, pictures and detail copies once per change, then the elements, scaled onto targets.
#include "render/VisualLabel.h"

#include "foundation/Conversions.h"
#include "foundation/Exceptions.h"
#include "foundation/LangConst.h"
#include "foundation/LogSaver.h"
#include "foundation/UserInteraction.h"
#include "model/data/AllFieldsMain.h"
#include "model/data/DataFieldList.h"
#include "model/data/DataPrintHelpers.h"
#include "model/data/DataRec.h"
#include "model/data/UnboundTemplateVars.h"
#include "model/settings/AppSettings.h"
#include "model/settings/FolderMacros.h"
#include "render/GraphicsHelpers.h"
#include "render/RecordDetailsElements.h"
#include "render/RenderContext.h"
#include "template/Design.h"
#include "template/Designs.h"
#include "template/LabelElement.h"
#include "template/LabelFileReader.h"
#include "template/LabelLayer.h"
#include "template/TemplateServices.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace kp {

// Without an installed counter in the render context the count is 0, so callers need not check for
// the hook themselves.
int ImportSettingsDataSourceCount(const ILabelImportSettings& settings) {
  const TImportSettingsDataSourceCounter& counter = RenderContext().ImportSettingsDataSourceCounter;
  return counter ? counter(settings) : 0;
}

// Everything happens inside one update and with an empty handler list, so no handler hears of the
// construction. The visual designs must exist before Clear, which resets the view of each of them.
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
  printSettingsForPrint_ = CreatePrintTargetSettings(this);
  PrinterNameSpecifiedInDataRecord.clear();
  OutputFileSpecifiedInDataRecord.clear();
  Clear();
  // A given name turns the copy into a new document with its own GUID, version, dates and file
  // name; "Box" becomes the location "Box.ktpl". With an empty name the identity taken from the
  // template stays.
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
  onChangeHandlers_.clear();
  SetModified(false);
  EndUpdate();
}

TVisualLabel::~TVisualLabel() {
  // The base destructor runs after this class's members are gone, so the callback that captures
  // this object is removed first.
  SetOnChange({});
  onChangeHandlers_.clear();
  // The visual designs refer to the template's designs, which the base frees.
  VisualDesigns.reset();
}

std::unique_ptr<TVisualLabel> TVisualLabel::CreateFromLocation(const QString& location,
                                                               const QString& newLabelName) {
  const QString resolved = ResolveTemplateLocation(location, lkLabelTemplate, QString(), true);
  // A location that leads to no file gives an empty label under the new name instead of an error.
  // A file that exists but cannot be loaded ends in an exception with the loader's text.
  if (resolved.isEmpty() || !QFileInfo(resolved).isFile())
    return std::make_unique<TVisualLabel>(nullptr, newLabelName);
  TLabelTemplate loaded;
  loaded.SetLocation(resolved);
  const QString error = loaded.LoadFromLocation(resolved);
  if (!error.isEmpty()) throw TException(error);
  return std::make_unique<TVisualLabel>(&loaded, newLabelName);
}

// Copies the template, the print settings and the view state. The source's data record is not
// copied: Clear drops this label's own record, and a caller that needs one sets it afterwards.
// Null or the label itself changes nothing.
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

  // Written directly, without the range check and report of SetDesignIndex. GetDesign corrects an
  // index that does not fit.
  designIndex_ = source->designIndex_;
  // The getter gives the effective value, so a source that has no record and is no print job
  // passes on false even when its flag is set. GetAllFieldsUsedInLabel therefore has to switch the
  // flag on after its Assign.
  showDynamicData_ = source->ShowDynamicData();
  DrawLabelBorder = source->DrawLabelBorder;
  DrawEmpty = source->DrawEmpty;
  IsTransparentDrawEmpty = source->IsTransparentDrawEmpty;
  DrawBackgroundColor = source->DrawBackgroundColor;
  BackgroundColor = source->BackgroundColor;
  PrintDesignIndexes = source->PrintDesignIndexes;
  ActualDesignIndexesToPrint = source->ActualDesignIndexesToPrint;
  printSettingsForPrint_->Assign(*source->printSettingsForPrint_);
  PrinterNameSpecifiedInDataRecord = source->PrinterNameSpecifiedInDataRecord;
  OutputFileSpecifiedInDataRecord = source->OutputFileSpecifiedInDataRecord;
  IsPrintJob = source->IsPrintJob;
  // Designs and elements are paired by position, which works because the template was just copied
  // from the same source. What was copied before an exception stays in place.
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

// Puts the view and drawing options back to their defaults and leaves the template's content and
// the handlers alone. Several setters used here report, so the constructor and Assign call it
// inside an update.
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

// The visual designs go before the load, because they point into the designs that it replaces.
// They are built again even when the load returns an error, since many methods use VisualDesigns
// without a null check.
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
  // The old visual designs are destroyed before the new ones are built; the assignment alone would
  // keep both alive for a moment. Selection, zoom and print quantities of the old ones are lost,
  // and pointers obtained from GetDesign become invalid.
  VisualDesigns.reset();
  VisualDesigns = std::make_unique<TVisualDesigns>(&Designs(), this);
}

void TVisualLabel::BeginUpdate() {
  // Only the outermost update starts with an empty set, so changes gathered before a nested update
  // are kept.
  if (UpdateCount() == 0) changeType_ = {};
  TLabelTemplate::BeginUpdate();
}

// The base lowers the count first; with the count at 0, DoOnVisualChange reports instead of
// gathering. After two BeginUpdate calls the first EndUpdate is silent and the second reports
// everything gathered, once. It reports even if nothing was gathered, and that drops the prepared
// state.
void TVisualLabel::EndUpdate() {
  TLabelTemplate::EndUpdate();
  if (UpdateCount() == 0) DoOnVisualChange(changeType_);
}

// Skips the visual report. When this closes the outermost update, the gathered changes stay in
// changeType_ unreported until the next outermost BeginUpdate empties it.
void TVisualLabel::EndUpdateWithoutCallOnChange() {
  SetModified(false);
  TLabelTemplate::EndUpdate();
}

// During an update the change is only noted, and the label still counts as prepared until the
// update ends. Outside one, the layout becomes outdated and lctVisual is added to whatever the
// caller passed, so an empty set is still a visual report.
void TVisualLabel::DoOnVisualChange(TLabelChangeTypes changeType) {
  if (UpdateCount() > 0) {
    changeType_ |= changeType;
    return;
  }
  IsPreparedForRender = false;
  CallHandlers(changeType | lctVisual);
}

// Receives the template's own changes through the callback set in the constructor and passes them
// on as they are, without adding lctVisual.
void TVisualLabel::DoOnLabelChange(TLabelTemplate*, TLabelChangeTypes changeType) {
  IsPreparedForRender = false;
  CallHandlers(changeType);
}

// Since a copy is walked, a handler removed by an earlier one in the same round is still called
// once; the object behind it must live until the round ends.
void TVisualLabel::CallHandlers(TLabelChangeTypes changeType) {
  // A handler may add or remove handlers while it runs.
  const std::vector<THandler> handlers = onChangeHandlers_;
  for (const THandler& handler : handlers) handler.call(this, changeType);
}

// Object and method name together identify a handler. A second registration of the same pair is
// ignored and the first callable stays, even if the new one differs.
void TVisualLabel::AddHandler(const void* object, const QByteArray& method,
                              TLabelChangeEvent call) {
  for (const THandler& handler : onChangeHandlers_)
    if (handler.object == object && handler.method == method) return;
  onChangeHandlers_.push_back({object, method, std::move(call)});
}

// AddHandler keeps each pair unique, so the search can stop at the first match; it must stop
// there, because erase invalidates the iterator. An unknown pair changes nothing.
void TVisualLabel::RemoveHandler(const void* object, const QByteArray& method) {
  for (auto it = onChangeHandlers_.begin(); it != onChangeHandlers_.end(); ++it) {
    if (it->object == object && it->method == method) {
      onChangeHandlers_.erase(it);
      return;
    }
  }
}

// An index outside the designs becomes 0: with three designs, both 3 and -1 select the first. The
// early return compares only with the stored index, so a stored index that no longer fits is not
// noticed here but in GetDesign.
void TVisualLabel::SetDesignIndex(int value) {
  if (value == designIndex_) return;
  const int count = VisualDesigns ? VisualDesigns->Count() : 0;
  designIndex_ = (value < 0 || value >= count) ? 0 : value;
  DoOnVisualChange(lctVisual_DesignIndex);
}

TVisualDesign* TVisualLabel::GetDesign() {
  if (!VisualDesigns || VisualDesigns->IsEmpty()) return nullptr;
  // The index can be too high after a load brought fewer designs. Correcting it goes through the
  // setter, so a call to GetDesign may report a change and drop the prepared state.
  if (designIndex_ < 0 || designIndex_ >= VisualDesigns->Count()) SetDesignIndex(0);
  // The report above runs handlers, which may change the index or the designs, so the range is
  // checked once more, this time silently.
  if (designIndex_ < 0 || designIndex_ >= VisualDesigns->Count()) designIndex_ = 0;
  return VisualDesigns->Items(designIndex_);
}

// The comparison ignores case, and the first design with the name wins. Null means that none has
// it.
TVisualDesign* TVisualLabel::GetDesignByName(const QString& designName) const {
  for (TVisualDesign* design : *VisualDesigns)
    if (design->Source->Name().compare(designName, Qt::CaseInsensitive) == 0) return design;
  return nullptr;
}

// An empty name asks for the first design of type dtForm. A given name is matched against all
// designs, whatever their type.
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
  // An unknown form gives -1, which SetDesignIndex turns into the first design.
  SetDesignIndex(form ? VisualDesigns->IndexOf(form) : -1);
}

int TVisualLabel::GetPrintableDesignCount() const {
  int count = 0;
  for (const TVisualDesign* design : *VisualDesigns)
    if (design->Source->DesignType() == dtLabel) ++count;
  return count;
}

// Adds the designs chosen for printing only where the choice says something: in a normal template
// with more than one printable design. A label "Box" with two chosen designs reads "Box (Front,
// Back)". Indexes that do not fit the present designs are left out.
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

// A slash separates quantities for alternating printing, a comma for printing one after another;
// if both occur, the slash decides and the text is split there only.
void TVisualLabel::SetDesignsPrintQuantity(const QString& source) {
  IsAlternatingPrint = source.contains(u'/');
  if (IsAlternatingPrint || source.contains(u',')) {
    const QStringList parts = source.split(IsAlternatingPrint ? u'/' : u',');
    int k = 0;
    for (TVisualDesign* design : *VisualDesigns) {
      // Parts are dealt out to designs of type dtLabel only. With the designs label, form, label,
      // the text "3,5" gives 3 to the first and 5 to the last, and the form keeps its old
      // quantity. Label designs without a part get 0, and surplus parts are ignored.
      if (design->Source->DesignType() != dtLabel) continue;
      design->PrintQuantity = k < parts.size() ? StrToIntLenient(parts[k].trimmed()) : 0;
      ++k;
    }
    return;
  }
  // A single number applies to each design, whatever its type.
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

// The label keeps its own copy, so the caller's record may change or go away afterwards. Passing
// the label's own record returns at once, without refilling the common values or reporting; null
// drops the record.
void TVisualLabel::SetDynamicData(const TDataRec* value) {
  if (value == dynamicData_.get() || (value == nullptr && !dynamicData_)) return;
  if (value != nullptr) {
    if (!dynamicData_) dynamicData_ = std::make_unique<TDataRec>();
    dynamicData_->Assign(value);
    // The common values go in after the copy, so they describe this label and its current design
    // rather than whatever the source record carried.
    FillDynamicDataWithCommonValues();
  } else {
    dynamicData_.reset();
  }
  DoOnVisualChange({});
}

void TVisualLabel::FillDynamicDataWithCommonValues() {
  if (dynamicData_) FillCommonDynamicValuesOf(*dynamicData_, DesignIndex());
}

// Writes into the given record and leaves the label unchanged. An index that fits no design is
// allowed and gives an empty design name.
void TVisualLabel::FillCommonDynamicValuesOf(TDataRec& record, int designIndex) const {
  const TVisualDesign* design = designIndex >= 0 && designIndex < VisualDesigns->Count()
                                    ? VisualDesigns->Items(designIndex)
                                    : nullptr;
  const TLabelDynamicFacts facts = DynamicFacts(design);
  FillCommonDynamicValues(&record, &facts, AppSettings());
}

TLabelDynamicFacts TVisualLabel::DynamicFacts(const TVisualDesign* design) const {
  TLabelDynamicFacts facts;
  facts.PrinterName =
      printSettingsForPrint_ ? printSettingsForPrint_->PrinterNameForShow() : QString();
  facts.Location = Location();
  facts.DesignName = design ? design->Source->Name() : QString();
  facts.CreateDate = CreateDate();
  return facts;
}

// Hands the record over without a report, so a prepared layout stays valid. The label is left
// without a record, and ShowDynamicData is then false outside a print job.
std::unique_ptr<TDataRec> TVisualLabel::TakeDynamicData() { return std::move(dynamicData_); }

// Takes ownership of the record as it is. Unlike SetDynamicData it neither copies it nor fills in
// the common values, so a record from TakeDynamicData comes back unaltered.
void TVisualLabel::AdoptDynamicData(std::unique_ptr<TDataRec> record) {
  dynamicData_ = std::move(record);
  DoOnVisualChange({});
}

// The flag alone is not enough: without a record there is nothing to show, except in a print job.
// The setter below compares and stores the bare flag, not this result.
bool TVisualLabel::ShowDynamicData() const {
  return showDynamicData_ && (dynamicData_ != nullptr || IsPrintJob);
}

void TVisualLabel::SetShowDynamicData(bool value) {
  if (value == showDynamicData_) return;
  showDynamicData_ = value;
  DoOnVisualChange({});
}

void TVisualLabel::SetShowHiddenElements(bool value) {
  if (value == showHiddenElements_) return;
  showHiddenElements_ = value;
  DoOnVisualChange({});
}

// Makes a new list each time, so pointers into the former one become invalid. Without a provider
// the list is empty, not null. In edit mode every PrepareForRender comes through here.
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
  // The list is emptied first so that the copied design is the only one, and
  // PasteDesignFromClipboard finds it with First.
  clipboardLabel.Designs().Clear(true);
  auto copy = std::make_unique<TDesign>(&clipboardLabel);
  copy->Assign(*design->Source);
  clipboardLabel.Designs().Add(std::move(copy));
  UserInteraction().SetClipboardText(clipboardLabel.ToJSON_Formatted());
}

// Asks for a name and appends the first design of the clipboard's label under it. A text that is
// no label, a label without designs, a cancelled question or a blank name pastes nothing.
void TVisualLabel::PasteDesignFromClipboard() {
  if (!UserInteraction().HasClipboard()) return;
  BeginUpdate();
  try {
    TLabelTemplate clipboardLabel;
    // The reader returns an error text, so an empty result means success.
    if (LabelTemplateFromJSONText(UserInteraction().GetClipboardText(), clipboardLabel).isEmpty() &&
        !clipboardLabel.Designs().IsEmpty()) {
      const TDesign& pasted = *clipboardLabel.Designs().First();
      QString name = pasted.Name();
      const QString question = GetLangConst(QStringLiteral("cMsg166"));
      if (ShowInputQuestion(question, name, question) == mrOk && !name.trimmed().isEmpty()) {
        // The clipboard label dies at the end of this block, so the design is copied into a new
        // one that belongs to this label.
        auto design = std::make_unique<TDesign>(this);
        design->Assign(pasted);
        // A design of its own: counters named after the design must not meet the original's.
        design->CreateGuid();
        design->SetName(name);
        Designs().Add(std::move(design));
        // The visual designs mirror the template's list one to one and must be rebuilt after the
        // addition. The new design is the last one, which the next line makes current.
        CreateVisualDesigns();
        SetDesignIndex(VisualDesigns->Count() - 1);
      }
    }
  } catch (...) {
    // A failed paste leaves the label as it was before the failing step.
    AddToLog(QStringLiteral("PasteDesignFromClipboard error. ") + CurrentExceptionMessage(),
             lmtError);
  }
  // Stands after the catch so that the update is closed on failure too; otherwise the label would
  // stop reporting.
  EndUpdate();
}

namespace {

constexpr TColor kFormBackground = 0xFF00001E;  // the system colour of menu bars
constexpr TColor kFormOutline = 0xFF000010;     // the system colour of button shadows
// The colour holds blue in its high byte: 0x9A724E is red 4E, green 72 and blue 9A.
constexpr TColor kLabelOutline = 0x9A724E;      // #4E729A
constexpr TColor kEmptyLabelColor = 0xC0C0C0;

TDpi DeviceDpi(const QPainter& graphics) {
  const QPaintDevice* device = graphics.device();
  // A painter without a device has no resolution to ask for, so 96 dpi is used.
  if (device == nullptr) return TDpi(96, 96);
  return TDpi(device->logicalDpiX(), device->logicalDpiY());
}

bool IsOnHiddenLayer(const TVisualDesign& design, const TLabelElement& element) {
  if (!design.VisualLayers) return false;
  const int index = element.LayerIndex();
  // An index that fits no layer counts as visible, so such an element is still drawn.
  return index >= 0 && index < design.VisualLayers->Count() &&
         !design.VisualLayers->Items(index)->Visible;
}

QPainterPath LabelShape(const QRectF& rect, double radiusX, double radiusY) {
  QPainterPath path;
  if (radiusX > 0 && radiusY > 0)
    path.addRoundedRect(rect, radiusX, radiusY);
  else
    path.addRect(rect);
  return path;
}

// The design's print settings changed for one call without reports, restored by the
// destructor.
class TTemporaryDesignSize {
 public:
  explicit TTemporaryDesignSize(TLabelPrintSettings& settings)
      : settings_(settings),
        owner_(settings.Owner()),
        width_(settings.Width()),
        height_(settings.Height()),
        radiusX_(settings.HorizontalRadius()),
        radiusY_(settings.VerticalRadius()) {
    // Without an owner the setters have no label to notify, so the temporary size neither reaches
    // the handlers nor clears the prepared state. Print has to clear that state itself for this
    // reason.
    settings_.SetOwner(nullptr);
  }
  ~TTemporaryDesignSize() {
    settings_.SetWidth(width_);
    settings_.SetHeight(height_);
    settings_.SetHorizontalRadius(radiusX_);
    settings_.SetVerticalRadius(radiusY_);
    // The owner returns last, so that writing the four old values back is silent as well.
    settings_.SetOwner(owner_);
  }
  // Exact comparison is right here, as values that nobody set are still identical to the saved
  // ones.
  bool Changed() const {
    return settings_.Width() != width_ || settings_.Height() != height_ ||
           settings_.HorizontalRadius() != radiusX_ || settings_.VerticalRadius() != radiusY_;
  }
  TTemporaryDesignSize(const TTemporaryDesignSize&) = delete;
  TTemporaryDesignSize& operator=(const TTemporaryDesignSize&) = delete;

 private:
  TLabelPrintSettings& settings_;
  TLabelTemplate* owner_;
  float width_, height_, radiusX_, radiusY_;
};

double Round3(double value) { return std::round(value * 1000) / 1000; }

}  // namespace

// Lays out the current design for one resolution. Each step runs over all elements before the next
// begins, since the later steps build on the results of the earlier ones.
void TVisualLabel::PrepareForRender(bool isPrinting, const TDpi& dpi) {
  // Any preparation ends the special state left by PrepareForPrint, which sets the flag again
  // after this call.
  preparedForPrint_ = false;
  TVisualDesign* design = GetDesign();
  if (design == nullptr) return;
  BackgroundColor = design->Source->DesignType() == dtForm ? kFormBackground : 0xFFFFFF;
  Dpi = dpi;
  const TLabelPrintSettings& settings = design->Source->ActualPrintSettings();
  // The size in pixels at the given resolution: 100 mm at 203 dpi is 100 / 25.4 * 203, about 799.
  // PrintPrepared derives its scale from it.
  bounds_ = QRectF(0, 0, MmToPixelsX(settings.Width(), dpi), MmToPixelsY(settings.Height(), dpi));

  TVisualLabelElements& elements = *design->VisualElements;
  // What an earlier evaluation decided about visibility, background and wrapping is undone first,
  // so nothing carries over from one record to the next.
  for (TVisualLabelElement* element : elements) {
    design->Source->CorrectLayerIndex(*element->Source());
    element->Visible = true;
    element->BackgroundColor = clNone;
    element->BackgroundVisible = true;
    element->SetWrapCharacters(QString());
  }
  if (EditMode) FillImportSettingsFields();
  // Layers come before the elements, because their visibility decides below which elements are
  // evaluated.
  if (design->VisualLayers)
    for (TVisualLabelLayer* layer : *design->VisualLayers) layer->EvaluateDynamicData();
  for (TVisualLabelElement* element : elements) {
    element->ClearErrors();
    // Only the evaluation is skipped for elements on a hidden layer; they still pass through the
    // later steps. Their errors are already cleared, so no old ones remain.
    if (!ShowHiddenElements() && IsOnHiddenLayer(*design, *element->Source())) continue;
    element->EvaluateDynamicData(isPrinting);
  }
  for (TVisualLabelElement* element : elements) element->PrepareForRender();
  for (TVisualLabelElement* element : elements) element->ChangeSizeAndPositionByFitToText();
  if (ShowDynamicData())
    for (TVisualLabelElement* element : elements) element->GetDynamicImage();
  // Detail copies are made last, when the element they repeat has its final content, size and
  // picture.
  for (TVisualLabelElement* element : elements)
    if (element->Source()->RecordDetailsSettings().Enabled())
      element->FillRecordDetailsElements(isPrinting);
  IsPreparedForRender = true;
}

// setLeft and setTop move one edge and keep the opposite one, while setWidth and setHeight keep
// the moved edge, so the sides add up. A width of 0 to 100 with 20 pixels of bleed on both sides
// becomes -20 to 120.
QRectF TVisualLabel::AddBleed(const QRectF& rect) const {
  QRectF result = rect;
  const TRectF bleed = PrintSettingsForPrint().BleedOffset;
  // All four sides convert at the horizontal resolution.
  if (bleed.Left != 0) result.setLeft(result.left() - MmToPixelsX(bleed.Left, Dpi));
  if (bleed.Top != 0) result.setTop(result.top() - MmToPixelsX(bleed.Top, Dpi));
  if (bleed.Right != 0) result.setWidth(result.width() + MmToPixelsX(bleed.Right, Dpi));
  if (bleed.Bottom != 0) result.setHeight(result.height() + MmToPixelsX(bleed.Bottom, Dpi));
  return result;
}

// Draws in the label's own pixels; PrintPrepared has set the painter's shift and scale before. The
// returned text is empty, as failures leave as exceptions that the Print methods turn into text.
QString TVisualLabel::Render(QPainter& graphics, const QPointF& startPoint,
                             const QPointF& elementsOffset,
                             const TLabelRotateData& elementsRotateData) {
  StartPoint = startPoint;
  ElementsOffset = elementsOffset;
  ElementsRotateData = elementsRotateData;
  // This must come before the sizes are computed, because it sets Dpi.
  if (!IsPreparedForRender) PrepareForRender(!EditMode, DeviceDpi(graphics));
  TVisualDesign* design = GetDesign();
  if (design == nullptr) return QString();
  const TDesign& source = *design->Source;
  const TLabelPrintSettings& settings = source.ActualPrintSettings();
  const double width = MmToPixelsX(settings.Width(), Dpi);
  const double height = MmToPixelsY(settings.Height(), Dpi);
  const double radiusX = MmToPixelsX(settings.HorizontalRadius(), Dpi);
  const double radiusY = MmToPixelsY(settings.VerticalRadius(), Dpi);
  const QRectF labelRect(StartPoint, QSizeF(width, height));

  if (DrawLabelBorder || DrawEmpty || DrawBackgroundColor) {
    const TColor fill = DrawEmpty && !IsTransparentDrawEmpty ? kEmptyLabelColor : BackgroundColor;
    graphics.fillPath(LabelShape(labelRect, radiusX, radiusY), MakeColor(255, fill));
  }

  if (!DrawEmpty) {
    // The design's own brush is painted over the plain background and reaches into the bleed area,
    // which the background does not.
    if (source.BrushType() != ebtClear) {
      const QRectF bleedRect = AddBleed(labelRect);
      graphics.fillPath(LabelShape(bleedRect, radiusX, radiusY),
                        MakeColor(OpacityToAlpha(source.BrushOpacity1()), source.BrushColor1()));
    }
    // Elements are drawn in list order, so later ones cover earlier ones.
    for (TVisualLabelElement* element : *design->VisualElements) {
      const TLabelElement& s = *element->Source();
      if (s.Kind().DrawnAsControl) continue;
      if (!ShowHiddenElements() && IsOnHiddenLayer(*design, s)) continue;
      if (design->LayerIndex >= 0 && s.LayerIndex() != design->LayerIndex) continue;
      // An element with record details is not drawn itself, only its copies; if none were made,
      // nothing appears for it.
      if (s.RecordDetailsSettings().Enabled()) {
        if (element->RecordDetailsElements)
          for (int i = 0; i < element->RecordDetailsElements->Count(); ++i)
            element->RecordDetailsElements->Items(i)->Render(graphics, StartPoint, ElementsOffset,
                                                             ElementsRotateData);
        continue;
      }
      element->Render(graphics, StartPoint, ElementsOffset, ElementsRotateData);
    }
  }

  if (DrawLabelBorder) {
    // The outline is drawn 1.5 target pixels inside the right and bottom edges. The painter is
    // already scaled, so the amount is divided by the scale: at 0.5 it is 3 label pixels. Scales
    // up to 0.01 use plain 1.5 to keep the division from exploding.
    const double f = ScaleFactorForImages > 0.01 ? 1.5 / ScaleFactorForImages : 1.5;
    QPen pen(MakeColor(255, source.DesignType() == dtForm ? kFormOutline : kLabelOutline), 0.2);
    graphics.save();
    graphics.setBrush(Qt::NoBrush);
    graphics.setPen(pen);
    graphics.drawPath(
        LabelShape(QRectF(StartPoint, QSizeF(width - f, height - f)), radiusX, radiusY));
    graphics.restore();
  }
  return QString();
}

// Fits the design to the print target, draws it and restores the size. No exception leaves this
// method: it returns the error text after logging it, and an empty text means success.
QString TVisualLabel::Print(QPainter& graphics, const QRectF& rect, const QPointF& templateOffset,
                            const TDataRec* DR, bool isPreview, const QPointF& pageOffset,
                            const TLabelRotateData& labelRotateData) {
  TVisualDesign* design = GetDesign();
  if (design == nullptr) return QString();
  TLabelPrintSettings& settings = design->Source->ActualPrintSettings();
  // A label prepared for print was laid out at the fitted size already and stays prepared.
  const bool keepPrepared = preparedForPrint_ && IsPreparedForRender;
  // Declared outside the try block, so that both the normal end and the catch can drop a layout
  // made at the temporary size.
  bool resized = false;
  try {
    QString result;
    {
      // The inner block puts the old size back before the code after it runs; on an exception,
      // unwinding does so before the catch.
      const TTemporaryDesignSize restore(settings);
      if (FitDesignToPrintTarget(settings)) {
        // A label prepared at another size is laid out again, and again after the restore.
        resized = restore.Changed() && !keepPrepared;
        if (resized) IsPreparedForRender = false;
      }
      result =
          PrintPrepared(graphics, rect, templateOffset, DR, isPreview, pageOffset, labelRotateData);
    }
    if (resized) IsPreparedForRender = false;
    return result;
  } catch (...) {
    if (resized) IsPreparedForRender = false;
    const QString error = QStringLiteral("Print error: ") + CurrentExceptionMessage();
    AddToLog(error, lmtError);
    return error;
  }
}

// Lays the label out ahead of a later Print, at the size fitted to the print target. The design's
// size is restored on return while the layout keeps the fitted one, and preparedForPrint_ tells
// Print about that difference.
QString TVisualLabel::PrepareForPrint(const TDpi& dpi, const TDataRec* DR) {
  TVisualDesign* design = GetDesign();
  if (design == nullptr) return QString();
  try {
    const TTemporaryDesignSize restore(design->Source->ActualPrintSettings());
    FitDesignToPrintTarget(design->Source->ActualPrintSettings());
    // Setting the record may drop the prepared state, so it has to come before the preparation.
    SetDynamicData(DR);
    PrepareForRender(!EditMode, dpi);
    // Has to follow PrepareForRender, which clears it. A later change drops only
    // IsPreparedForRender, so Print checks both flags.
    preparedForPrint_ = true;
    return QString();
  } catch (...) {
    IsPreparedForRender = false;
    const QString error = QStringLiteral("Print error: ") + CurrentExceptionMessage();
    AddToLog(error, lmtError);
    return error;
  }
}

// Gives the design the proportions of the print target. False means the target has no usable size
// or resolution and nothing was touched; true is returned even when only the radii were set.
bool TVisualLabel::FitDesignToPrintTarget(TLabelPrintSettings& settings) const {
  const TDrawParams& target = PrintSettingsForPrint().DrawParams;
  if (!(target.LabelSizePx.X > 0 && target.LabelSizePx.Y > 0 && target.DpiX != 0 &&
        target.DpiY != 0))
    return false;
  // Converts the target's corner radius from pixels to millimetres: 8 pixels at 203 dpi are about
  // 1 mm.
  settings.SetHorizontalRadius(target.LabelRadiusPx.X / target.DpiX * 25.4f);
  settings.SetVerticalRadius(target.LabelRadiusPx.Y / target.DpiY * 25.4f);
  // Sizes within 0.2 percent count as equal: 100 against 100.1 mm passes, 100 against 101 mm does
  // not. The zero check keeps the division valid.
  const auto same = [](double a, double b) {
    return (a == 0 && b == 0) || (b != 0 && std::abs(a / b - 1) < 0.002);
  };
  if (same(PrintSettingsForPrint().GetLabelSizeX(), settings.Width()) &&
      same(PrintSettingsForPrint().GetLabelSizeY(), settings.Height()))
    return true;
  // Only the proportions matter, because PrintPrepared scales the result onto the target. Three
  // decimals keep rounding noise from counting as a difference.
  const double designRatio = Round3(settings.Height() / settings.Width());
  const double targetRatio = Round3(target.LabelSizePx.Y / target.LabelSizePx.X);
  double factor = 1;
  // The design only grows, so its elements keep their room. A design of 100 x 50 mm has the ratio
  // 0.5; for a target of 800 x 320 pixels (0.4) the width becomes 50 * 800 / 320 = 125 mm, factor
  // 1.25. For 800 x 600 (0.75) the height becomes 75 mm, factor 1.5.
  if (designRatio > targetRatio) {
    const float newWidth = settings.Height() * (target.LabelSizePx.X / target.LabelSizePx.Y);
    factor = newWidth / settings.Width();
    settings.SetWidth(newWidth);
  } else if (designRatio < targetRatio) {
    const float newHeight = settings.Width() * (target.LabelSizePx.Y / target.LabelSizePx.X);
    factor = newHeight / settings.Height();
    settings.SetHeight(newHeight);
  }
  settings.SetHorizontalRadius(static_cast<float>(settings.HorizontalRadius() * factor));
  settings.SetVerticalRadius(static_cast<float>(settings.VerticalRadius() * factor));
  return true;
}

QString TVisualLabel::PrintPrepared(QPainter& graphics, const QRectF& rect,
                                    const QPointF& templateOffset, const TDataRec* DR,
                                    bool isPreview, const QPointF& pageOffset,
                                    const TLabelRotateData& labelRotateData) {
  // The record is used only when the label must be prepared. A prepared label is drawn with the
  // data it was prepared with, and DR is ignored.
  if (!IsPreparedForRender) {
    SetDynamicData(DR);
    PrepareForRender(!EditMode, DeviceDpi(graphics));
  }
  // An empty label would lead to a division by zero in the scales below.
  if (Bounds().isEmpty()) return QString();

  SetupGraphicsQuality(graphics, isPreview);
  BoundsOnCanvas = rect.translated(pageOffset);
  graphics.save();
  // The shift comes before the scale, so it counts in target pixels; templateOffset, used inside
  // Render, counts in label pixels.
  graphics.translate(BoundsOnCanvas.topLeft());
  SetupGraphicsQuality(graphics, isPreview);
  // The layout is fitted to the target by scaling the painter: 800 label pixels onto a rectangle
  // 400 wide give 0.5. Both directions are scaled separately.
  const double scaleX = BoundsOnCanvas.width() / Bounds().width();
  const double scaleY = BoundsOnCanvas.height() / Bounds().height();
  graphics.scale(scaleX, scaleY);
  ScaleFactorForImages = static_cast<float>(scaleX);
  IsPreview = isPreview;
  try {
    Render(graphics, templateOffset, QPointF(0, 0), labelRotateData);
  } catch (...) {
    // The painter belongs to the caller and gets its state back before the exception goes on to
    // Print.
    graphics.restore();
    throw;
  }
  graphics.restore();
  return QString();
}

QString TVisualLabel::Print(QPaintDevice& device, const QRectF& rect, const QPointF& templateOffset,
                            const TDataRec* DR, bool isPreview, const QPointF& pageOffset,
                            const TLabelRotateData& labelRotateData, TColor canvasBackgroundColor) {
  try {
    QPainter graphics(&device);
    // Source mode replaces the old pixels instead of blending with them; normal blending must
    // return before the label is drawn.
    graphics.setCompositionMode(QPainter::CompositionMode_Source);
    graphics.fillRect(QRect(0, 0, device.width(), device.height()),
                      MakeColor(255, canvasBackgroundColor));
    graphics.setCompositionMode(QPainter::CompositionMode_SourceOver);
    return Print(graphics, rect, templateOffset, DR, isPreview, pageOffset, labelRotateData);
  } catch (...) {
    const QString error = QStringLiteral("Print error (HDC): ") + CurrentExceptionMessage();
    AddToLog(error, lmtError);
    return error;
  }
}

QString TVisualLabel::Print(QImage& image, const QRectF& rect, const QPointF& templateOffset,
                            const TDataRec* DR, bool isPreview, const QPointF& pageOffset,
                            const TLabelRotateData& labelRotateData) {
  try {
    // Unlike the device overload, this one does not fill the target first, so the image's existing
    // pixels stay around and behind the label.
    if (image.isNull()) throw TException(QStringLiteral("The image is empty."));
    QPainter graphics(&image);
    return Print(graphics, rect, templateOffset, DR, isPreview, pageOffset, labelRotateData);
  } catch (...) {
    const QString error = QStringLiteral("Print error (Image): ") + CurrentExceptionMessage();
    AddToLog(error, lmtError);
    return error;
  }
}

void TVisualLabel::RenderLabelPreviewOnCanvas(QPaintDevice& canvas, int width, int height,
                                              const TDataRec* previewData,
                                              TColor canvasBackgroundColor, bool showHiddenElements,
                                              bool center, float margins) {
  try {
    // Without preview data the design is shown as it stands, without dynamic content. The options
    // set here stay changed on this label after the call.
    SetShowDynamicData(previewData != nullptr);
    SetShowHiddenElements(showHiddenElements);
    DrawLabelBorder = false;
    DrawBackgroundColor = true;
    BackgroundColor = 0xFFFFFF;
    EditMode = false;
    // The setters above report nothing when their value is unchanged. Without this line an already
    // prepared label would be drawn with its old record instead of previewData.
    IsPreparedForRender = false;
    QSizeF box(width - 2 * margins, height - 2 * margins);
    // A canvas without a size gets a box of 400 x 400 without margins.
    if (width <= 0 || height <= 0) {
      box = QSizeF(400, 400);
      margins = 0;
    }
    const TVisualDesign* design = GetDesign();
    if (design == nullptr) return;
    const TLabelPrintSettings& settings = design->Source->ActualPrintSettings();
    // Only the ratio of the millimetre size counts. A 100 x 50 mm label in a 180 x 180 box is
    // drawn 180 x 90, and centring then adds 45 to the vertical offset.
    const QSizeF drawn = FitSizeKeepingAspect(QSizeF(settings.Width(), settings.Height()), box);
    QPointF offset(margins, margins);
    if (center)
      offset += QPointF((box.width() - drawn.width()) / 2, (box.height() - drawn.height()) / 2);
    Print(canvas, QRectF(QPointF(0, 0), drawn), QPointF(0, 0), previewData, true, offset,
          TLabelRotateData(), canvasBackgroundColor);
  } catch (...) {
    AddToLog(QStringLiteral("RenderLabelPreviewOnCanvas error. ") + CurrentExceptionMessage(),
             lmtError);
  }
}

QString TVisualLabel::SaveToFileOrCopyToClipboardAsImage(const QString& fileName, float savePPI,
                                                         const TDataRec* DR) {
  if (!UserInteraction().HasClipboard()) return QString();
  try {
    // A copy is drawn, so this label keeps its view, record and prepared state.
    TVisualLabel copy;
    copy.Assign(this);
    copy.Dpi = TDpi(savePPI, savePPI);
    const TVisualDesign* design = copy.GetDesign();
    if (design == nullptr) return QString();
    const TLabelPrintSettings& settings = design->Source->ActualPrintSettings();
    const double w = MmToPixels(settings.Width(), savePPI);
    const double h = MmToPixels(settings.Height(), savePPI);
    // Fractions of a pixel are cut off: 100 mm at 300 PPI are 1181.1, so the image is 1181 wide,
    // while the drawing below still uses the unrounded size.
    QImage image(ClampedTrunc(w), ClampedTrunc(h), QImage::Format_ARGB32);
    if (image.isNull()) throw TException(QStringLiteral("Cannot make an image of that size."));
    // A new QImage holds undefined pixels, so it is cleared before drawing.
    image.fill(Qt::transparent);
    // The image must carry its resolution before Print, because the layout takes its dpi from the
    // painter's device. 300 PPI are 300 / 0.0254, about 11811 dots per metre.
    const int dotsPerMeter = ClampedRound(savePPI / 0.0254);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    const QString error =
        copy.Print(image, QRectF(0, 0, w, h), QPointF(0, 0), DR, false, QPointF(0, 0), {});
    if (!error.isEmpty()) return error;
    // A file name sends the picture to that file, an empty one to the clipboard. The file is
    // written as PNG whatever its extension.
    if (!fileName.isEmpty()) {
      QImageWriter writer(fileName, "png");
      if (!writer.write(image)) throw TException(writer.errorString());
      return QString();
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) throw TException(QStringLiteral("PNG encoding failed."));
    if (!UserInteraction().SetClipboardImage(png))
      throw TException(QStringLiteral("The clipboard took no picture."));
    return QString();
  } catch (...) {
    const QString error =
        QStringLiteral("SaveToFileOrCopyToClipboardAsImage error. ") + CurrentExceptionMessage();
    AddToLog(error, lmtError);
    return error;
  }
}

// Finds the fields by evaluating all elements of a copy and collecting what their scripts asked
// for. The fields returned belong to the catalogue and stay valid after the copy is gone; without
// a catalogue the result is empty.
std::vector<TFieldProps*> TVisualLabel::GetAllFieldsUsedInLabel() const {
  std::vector<TFieldProps*> result;
  TAllFieldsMain* catalogue = AllFieldsMain();
  // Keeps each field once, in the order in which it was first met.
  const auto add = [&result](TFieldProps* field) {
    if (field && std::find(result.begin(), result.end(), field) == result.end())
      result.push_back(field);
  };
  TVisualLabel copy;
  copy.Assign(this);
  copy.EditMode = false;
  copy.SetShowDynamicData(true);
  TDataRec empty;
  // ShowDynamicData is true only with a record present, so an empty one is enough to have the
  // elements evaluated as with data.
  copy.SetDynamicData(&empty);
  for (int d = 0; d < copy.VisualDesigns->Count(); ++d) {
    copy.SetDesignIndex(d);
    for (TVisualLabelElement* element : *copy.GetDesign()->VisualElements) {
      element->ClearErrors();
      element->EvaluateDynamicData(false);
      QStringList names;
      // Fields are taken by name and looked up again, so known fields and unbound variables go the
      // same way.
      for (const TFieldProps* field : element->ScriptFieldList) names << field->TemplateVarName();
      if (element->ScriptUnboundTemplateVars) names << element->ScriptUnboundTemplateVars->Vars;
      for (const QString& name : names) {
        if (!catalogue || name.isEmpty()) continue;
        TFieldProps* field = catalogue->GetFieldByTemplateVarName(name);
        // A name that the catalogue does not know is added to it as a text template variable, so
        // this const method can enlarge the shared catalogue.
        if (!field) field = catalogue->GetOrAddField(name, QString(), ptString, fptTemplateVar);
        add(field);
      }
    }
  }
  return result;
}

}  // namespace kp
