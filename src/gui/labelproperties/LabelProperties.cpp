/*
 * Runs the modal dialog for the properties of a label and its current design. The first showing
 * loads the pages from the design, and applying writes them back in one update of the label.
 * Lengths in the controls are in the user's unit while the settings hold millimetres, so values
 * are multiplied by the unit's factor on loading and divided by it on storing. PrintSettings is a
 * working copy for calculating the sheet and asking the printer; the label's own settings are
 * separate. Code that fills controls holds THandlersOff, which the change handlers test before
 * they react.
 */
#include "gui/labelproperties/LabelProperties.h"

#include "gui/labelproperties/SheetLayoutPage.h"
#include "gui/labelproperties/pages/LabelBackgroundPage.h"
#include "gui/labelproperties/pages/LabelDetailsPage.h"
#include "gui/labelproperties/pages/LabelEventsPage.h"
#include "gui/labelproperties/pages/LayersPage.h"
#include "gui/labelproperties/pages/MetaLabelRulesPage.h"
#include "gui/labelproperties/pages/PageAndPrinterPage.h"
#include "gui/labelproperties/pages/PrintDataPage.h"
#include "gui/labelproperties/pages/PrinterCommandsPage.h"

#include "foundation/Exceptions.h"
#include "foundation/LangConst.h"
#include "foundation/UserInteraction.h"
#include "gui/shell/FormPlacement.h"
#include "model/ModelContext.h"
#include "model/settings/AppSettings.h"
#include "model/settings/FolderMacros.h"
#include "model/settings/StockLayout.h"
#include "model/settings/UsageInfo.h"
#include "model/users/User.h"
#include "print/settings/CupsQueue.h"
#include "print/settings/PrintSettings.h"
#include "print/settings/PrintSettingsDevice.h"
#include "print/settings/PrintSettingsLayout.h"
#include "render/VisualDesign.h"
#include "render/VisualLabel.h"
#include "template/Design.h"
#include "template/Designs.h"
#include "template/LabelElement.h"
#include "template/MetaLabelStructure.h"

#include <QAction>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

#include <algorithm>
#include <cmath>

namespace kp {

namespace {

const char* const kFormName = "LabelProperties";
// A label width of at most this was never sized.
constexpr float kNeverSizedMm = 1;
// Takes the place of a width or height that is zero or negative when the dialog is applied.
constexpr float kSmallestSizeMm = 5;

// The order has to match the values 0 to 2 of TTemplateType, because ChosenType casts the index of
// the chosen text.
QStringList TypeTexts() {
  return {LangConst("cTemplateType_normal"), LangConst("cTemplateType_printerLanguage"),
          LangConst("cTemplateType_meta")};
}

// Converts millimetres to the user's unit by multiplication and back by division. With a factor of
// 0.1, 50 mm is shown as 5, and 5 / 0.1 gives 50 mm again. A factor of zero or less counts as 1,
// so the division is defined.
double Factor(const TUnitOfLengthClass& unit) { return unit.Factor > 0 ? unit.Factor : 1; }

// Clicks on the Details page's type text.
class TClickFilter : public QObject {
 public:
  TClickFilter(QObject* parent, std::function<void()> onClick)
      : QObject(parent), onClick_(std::move(onClick)) {}

 protected:
  // Acts on the release of the mouse button and consumes that event; other events go the usual
  // way.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonRelease) {
      onClick_();
      return true;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> onClick_;
};

}  // namespace

// Returns false when there is no label or design to edit, and otherwise true just for OK. What
// Apply changes while the dialog is open is told through the change event, not through this
// result.
bool TLabelProperties::Execute(TVisualLabel* VisualLabel, bool IsThisANewlyCreatedBlankTemplate,
                               TDataRec* aDynamicData, TLabelChangeEvent aLabelChangeEvent,
                               QWidget* parent) {
  if (!VisualLabel || !VisualLabel->GetDesign()) return false;
  TLabelProperties dialog(VisualLabel, IsThisANewlyCreatedBlankTemplate, aDynamicData,
                          std::move(aLabelChangeEvent), parent);
  return dialog.exec() == QDialog::Accepted;
}

// Fills the shared context before BuildControls, because the pages are constructed with it and
// with MetaLabelStructure. No data is loaded here; that waits for the first showing.
TLabelProperties::TLabelProperties(TVisualLabel* label, bool isNewBlank, TDataRec* dynamicData,
                                   TLabelChangeEvent changeEvent, QWidget* parent)
    : QDialog(parent),
      VisualLabel(label),
      DynamicData(dynamicData),
      IsThisANewlyCreatedBlankTemplate(isNewBlank),
      LabelChangeEvent(std::move(changeEvent)),
      PrintSettings(std::make_unique<TPrintSettings>()),
      MetaLabelStructure(std::make_unique<TMetaLabelStructure>(nullptr)) {
  setObjectName(QStringLiteral("LabelProperties"));
  context_.Label = label;
  context_.VisualDesign = label ? label->GetDesign() : nullptr;
  context_.Design = context_.VisualDesign ? context_.VisualDesign->Source : nullptr;
  context_.DynamicData = dynamicData;
  context_.ApplyToLabel = [this] { ApplyAndReport(); };
  TPrintSettingsDevice(*PrintSettings).FillStandartPageFormats();
  BuildControls();
  setMinimumSize(1100, 800);
  RestoreFormPlacement(*this, QString::fromLatin1(kFormName));
}

// Defined here, where TPrintSettings and TMetaLabelStructure are complete types, as the unique_ptr
// members need for their deletion.
TLabelProperties::~TLabelProperties() = default;

// The unit of the user settings is shared by reference, so a unit chosen on the sheet page is seen
// here at once. Without application settings the dialog falls back on a unit of its own.
TUnitOfLengthClass& TLabelProperties::Unit() const {
  TAppSettings* settings = AppSettings();
  return settings ? settings->UserSettings.UnitOfLengthClass : ownUnit_;
}

TDesign* TLabelProperties::Design() const { return context_.Design; }

bool TLabelProperties::IsFormDesign() const { return Design() && Design()->DesignType() == dtForm; }

// The type as chosen in the dialog, which may differ from the label's until it is applied. An
// empty choice has index -1 and counts as ttNormal.
TTemplateType TLabelProperties::ChosenType() const {
  const int index = cboxTemplateType->currentIndex();
  return index >= 0 && index <= 2 ? static_cast<TTemplateType>(index) : ttNormal;
}

// Creates the pages with their parents, places them in the tabs and then connects them. The
// handlers reach across pages, so they are connected after the last page exists.
void TLabelProperties::BuildControls() {
  panTop = new QWidget(this);
  panTop->setObjectName(QStringLiteral("panTop"));
  grpLabelType = new QGroupBox(QStringLiteral("Label type"), panTop);
  grpLabelType->setObjectName(QStringLiteral("grpLabelType"));
  cboxTemplateType = new QComboBox(grpLabelType);
  cboxTemplateType->setObjectName(QStringLiteral("cboxTemplateType"));
  auto* typeLayout = new QVBoxLayout(grpLabelType);
  typeLayout->addWidget(cboxTemplateType);
  grpDesign = new QGroupBox(QStringLiteral("Editing item"), panTop);
  grpDesign->setObjectName(QStringLiteral("grpDesign"));
  cboxDesign = new QComboBox(grpDesign);
  cboxDesign->setObjectName(QStringLiteral("cboxDesign"));
  auto* designLayout = new QVBoxLayout(grpDesign);
  designLayout->addWidget(cboxDesign);
  grpDesign->hide();
  auto* topLayout = new QHBoxLayout(panTop);
  topLayout->setContentsMargins(0, 0, 0, 0);
  topLayout->addWidget(grpLabelType);
  topLayout->addWidget(grpDesign);
  topLayout->addStretch(1);

  pctrlMain = new QTabWidget(this);
  pctrlMain->setObjectName(QStringLiteral("pctrlMain"));

  tsSize = new QWidget(pctrlMain);
  tsSize->setObjectName(QStringLiteral("tsSize"));
  chbUseCommonPrintSettings =
      new QCheckBox(QStringLiteral("Use label-level print settings"), tsSize);
  chbUseCommonPrintSettings->setObjectName(QStringLiteral("chbUseCommonPrintSettings"));
  chbUseCommonPrintSettings->setToolTip(
      QStringLiteral("When checked, this design uses the label’s shared print settings.\n"
                     "When unchecked, it has its own independent print settings."));
  pctrlSize = new QTabWidget(tsSize);
  pctrlSize->setObjectName(QStringLiteral("pctrlSize"));
  PageAndPrinter = new TPageAndPrinterPage(pctrlSize);
  SheetLayout = new TSheetLayoutPage(slwLabelProperties, Unit(), pctrlSize);
  SheetLayout->setObjectName(QStringLiteral("tsSizesAndArrangement"));
  pctrlSize->addTab(PageAndPrinter, QStringLiteral("&Page and printer"));
  pctrlSize->addTab(SheetLayout, QStringLiteral("&Size and arrangement"));
  auto* sizeLayout = new QVBoxLayout(tsSize);
  sizeLayout->addWidget(chbUseCommonPrintSettings);
  sizeLayout->addWidget(pctrlSize, 1);
  pctrlMain->addTab(tsSize, QStringLiteral("Size and print settings"));

  Background = new TLabelBackgroundPage(context_, pctrlMain);
  pctrlMain->addTab(Background, QStringLiteral("Background"));
  Layers = new TLayersPage(context_, pctrlMain);
  pctrlMain->addTab(Layers, QStringLiteral("Layers"));
  MetaRules = new TMetaLabelRulesPage(context_, *MetaLabelStructure, pctrlMain);
  pctrlMain->addTab(MetaRules, QStringLiteral("Meta label rules"));
  PrinterCommands = new TPrinterCommandsPage(context_, pctrlMain);
  pctrlMain->addTab(PrinterCommands, QStringLiteral("Printer commands"));
  PrintData = new TPrintDataPage(context_, pctrlMain);
  pctrlMain->addTab(PrintData, QStringLiteral("Print data setup"));

  tsFormSize = new QWidget(pctrlMain);
  tsFormSize->setObjectName(QStringLiteral("tsFormSize"));
  auto* formSize = new QGroupBox(QStringLiteral("Form size"), tsFormSize);
  sedFormWidth = new TSheetLengthBox(formSize);
  sedFormWidth->setObjectName(QStringLiteral("sedFormWidth"));
  sedFormHeight = new TSheetLengthBox(formSize);
  sedFormHeight->setObjectName(QStringLiteral("sedFormHeight"));
  auto* formSizeForm = new QFormLayout(formSize);
  formSizeForm->addRow(QStringLiteral("Width:"), sedFormWidth);
  formSizeForm->addRow(QStringLiteral("Height:"), sedFormHeight);
  auto* formSizeLayout = new QVBoxLayout(tsFormSize);
  formSizeLayout->addWidget(formSize);
  formSizeLayout->addStretch(1);
  pctrlMain->addTab(tsFormSize, QStringLiteral("Form size and settings"));

  Events = new TLabelEventsPage(context_, pctrlMain);
  pctrlMain->addTab(Events, QStringLiteral("Events"));
  Details = new TLabelDetailsPage(context_, pctrlMain);
  pctrlMain->addTab(Details, QStringLiteral("Details"));

  btnOK = new QPushButton(QStringLiteral("&OK"), this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnOK->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("Close"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  actApply = new QAction(QStringLiteral("Apply"), this);
  actApply->setObjectName(QStringLiteral("actApply"));
  // Return on the main keys and Enter on the number pad are different keys in Qt, so both need a
  // shortcut.
  actApply->setShortcuts(
      {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
  // The action sits in no menu or tool bar; adding it to the dialog is what makes its shortcuts
  // work.
  addAction(actApply);
  btnApply = new QPushButton(QStringLiteral("Apply"), this);
  btnApply->setObjectName(QStringLiteral("btnApply"));
  btnApply->setToolTip(QStringLiteral("Apply (Ctrl+Enter)"));
  auto* panBottom = new QHBoxLayout;
  panBottom->addStretch(1);
  panBottom->addWidget(btnOK);
  panBottom->addWidget(btnCancel);
  panBottom->addWidget(btnApply);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(panTop);
  layout->addWidget(pctrlMain, 1);
  layout->addLayout(panBottom);

  // OK closes the dialog just when applying succeeded. After a refusal it stays open with the
  // entered values.
  connect(btnOK, &QPushButton::clicked, this, [this] {
    if (ApplyAndReport()) accept();
  });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnApply, &QPushButton::clicked, actApply, &QAction::trigger);
  connect(actApply, &QAction::triggered, this, [this] { ApplyAndReport(); });

  // The sheet page's rules in this dialog.
  SheetLayout->CopyToModel = [this] {
    // The preview data is taken from the working copy, which therefore has to be brought up to
    // date with the controls first.
    ControlsToPrintSettings();
    TStockLayoutPreviewData data = SheetPreviewDataOf(*PrintSettings);
    // The counts and the automatic placement as the page shows them while they are edited.
    data.LabelCountX = SheetLayout->sedLabelLayout_HCount->value();
    data.LabelCountY = SheetLayout->sedLabelLayout_VCount->value();
    data.AutoPlacement = SheetLayout->chboxLabelLayout_Auto->isChecked();
    return data;
  };
  SheetLayout->ComputeGaps = [this](TSheetValues& mm) {
    // This call writes the label size and counts too, so it has to come before the values of mm
    // are set. The automatic layout then works out the gaps for exactly those sizes and counts,
    // and mm returns them in millimetres.
    ControlsToPrintSettings();
    PrintSettings->LabelSizeX = static_cast<float>(mm.LabelWidth);
    PrintSettings->LabelSizeY = static_cast<float>(mm.LabelHeight);
    PrintSettings->Layout_Count = {mm.CountX, mm.CountY};
    TPrintSettingsLayout(*PrintSettings).SetAutoLabelLayout(true);
    mm.GapX = PrintSettings->Layout_Gap.X;
    mm.GapY = PrintSettings->Layout_Gap.Y;
  };
  SheetLayout->PreviewWanted = [this] {
    return pctrlMain->currentWidget() == tsSize && isVisible();
  };
  SheetLayout->UnitChanged = [this] {
    const TSheetLayoutPage::THandlersOff off(*SheetLayout);
    for (TSheetLengthBox* box : {sedFormWidth, sedFormHeight}) {
      // The number is read in the old unit before the box is switched, then converted by way of
      // millimetres. Going from factor 1 to 0.1, 100 becomes 100 / 1 * 0.1 = 10.
      const double value = box->value();
      box->SetUnit(Unit());
      box->setValue(value / (Unit().PrevFactor > 0 ? Unit().PrevFactor : 1) * Unit().Factor);
    }
  };
  // Switching the automatic placement on calculates the counts at once; switching it off keeps the
  // numbers that are shown. The test of HandlersOff leaves out changes made by loading code.
  connect(SheetLayout->chboxLabelLayout_Auto, &QCheckBox::toggled, this, [this](bool on) {
    if (SheetLayout->HandlersOff()) return;
    if (on) CalcArrangementFromSheet();
    SheetLayout->RestartPreviewTimer();
    UpdatePageVisibility();
  });
  connect(pctrlMain, &QTabWidget::currentChanged, this,
          [this] { SheetLayout->RestartPreviewTimer(); });
  connect(pctrlSize, &QTabWidget::currentChanged, this,
          [this] { SheetLayout->RestartPreviewTimer(); });

  // The controls are updated first, so that the printer list is shown or hidden, and then the
  // formats and paper sources of the printer now in effect are fetched.
  connect(PageAndPrinter->cbPrinterSelectMethod, &QComboBox::currentIndexChanged, this, [this] {
    if (SheetLayout->HandlersOff()) return;
    UpdateControls();
    RefreshPrinterCapabilities();
  });
  connect(PageAndPrinter->cbSelectedPrinter, &QComboBox::currentTextChanged, this, [this] {
    if (!SheetLayout->HandlersOff()) RefreshPrinterCapabilities();
  });
  connect(PageAndPrinter->btnSetParametersForPrintingOnARollOfLabels, &QPushButton::clicked, this,
          [this] { SetUpRollLabels(); });
  connect(PageAndPrinter->btnSetSizesFromLayoutCatalog, &QPushButton::clicked, this,
          [this] { SetUpSheetLabels(); });
  // Connected to clicked and not to toggled, so that setChecked in LoadControls does not switch
  // the design's settings.
  connect(chbUseCommonPrintSettings, &QCheckBox::clicked, this,
          [this] { UseCommonPrintSettingsClicked(); });
  connect(cboxTemplateType, &QComboBox::currentIndexChanged, this, [this] {
    if (SheetLayout->HandlersOff()) return;
    UpdatePageVisibility();
    UpdateControls();
    ShowActivePageOfType();
  });
  // The filter is a child of the dialog and lives as long as it does; the label text has no click
  // signal of its own.
  Details->lblLabelType->installEventFilter(new TClickFilter(this, [this] { ChooseLabelType(); }));
  PrintData->Changed = [this] { UpdateControls(); };
  // The dialog is applied after a script edit, and then the background and layers pages are loaded
  // again from the label.
  Events->AfterScriptEdit = [this] {
    ApplyAndReport();
    Background->Load();
    Layers->Load();
  };
}

void TLabelProperties::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  Activate();
  SheetLayout->RestartPreviewTimer();
}

// Both accept and reject end here, so the placement is saved whichever way the dialog closes.
void TLabelProperties::done(int result) {
  SaveFormPlacement(*this, QString::fromLatin1(kFormName));
  RegisterUsage(QStringLiteral("templatePropertiesForm::close"));
  QDialog::done(result);
}

// Does its work on the first showing alone; FirstActivate is cleared before anything else, so
// later show events return at once. The lists are filled before LoadDesign, because LoadControls
// selects entries in them.
void TLabelProperties::Activate() {
  if (!FirstActivate) return;
  FirstActivate = false;
  if (!VisualLabel || !Design()) return;
  RegisterUsage(QStringLiteral("templatePropertiesForm::show"));
  {
    // Clearing and filling the combo boxes changes their index, which would otherwise run the type
    // handler before the design is loaded.
    const TSheetLayoutPage::THandlersOff off(*SheetLayout);
    SheetLayout->ShowUnitOfLength();
    SheetLayout->ApplyLengthFormat();
    sedFormWidth->SetUnit(Unit());
    sedFormHeight->SetUnit(Unit());
    cboxTemplateType->clear();
    cboxTemplateType->addItems(TypeTexts());
    cboxDesign->clear();
    for (const TDesign* design : VisualLabel->Designs())
      cboxDesign->addItem(design->Name() +
                          QStringLiteral(" (%1)").arg(
                              LangConst(design->DesignType() == dtForm ? "cMsg723" : "cMsg722")));
    cboxDesign->setCurrentIndex(VisualLabel->DesignIndex());
  }
  // The rules page edits this copy. The label's structure is replaced by it in ApplyToLabel, so
  // closing without applying drops the edits.
  MetaLabelStructure->Assign(VisualLabel->MetaLabelStructure());
  MetaRules->FillMetaStructureTree(nullptr);
  PageAndPrinter->FillPrinterList();
  LoadDesign();
  UpdateTitle();
  UpdatePageVisibility();
  UpdateControls();
  ShowActivePageOfType();
  pctrlSize->setCurrentWidget(PageAndPrinter);
  PrintData->pctrlPrintData->setCurrentIndex(0);
  // The panels shown or hidden above take their places before the first paint.
  layout()->activate();
  // A new blank template takes over the shown values right away. ApplyToLabel is called directly,
  // so a refusal brings up no message while the dialog is just opening.
  if (IsThisANewlyCreatedBlankTemplate) ApplyToLabel();
}

// The design's name is added just for a normal label with more than one printable design, where
// the label's name alone would not tell which one is being edited.
void TLabelProperties::UpdateTitle() {
  QString title = LangConst("cMsg708") + QStringLiteral(" · ") + VisualLabel->Name();
  if (VisualLabel->TemplateType() == ttNormal && VisualLabel->GetPrintableDesignCount() > 1)
    title += QStringLiteral(" (") + Design()->Name() + u')';
  title += QStringLiteral("  · \"") + CollapseFolderMacros(VisualLabel->Location()) + u'"';
  setWindowTitle(title);
}

// Brings the page that matters most for the chosen type to the front. It is called after
// UpdatePageVisibility, so that the tab is already visible.
void TLabelProperties::ShowActivePageOfType() {
  switch (ChosenType()) {
    case ttPrinterLanguage:
      pctrlMain->setCurrentWidget(PrinterCommands);
      break;
    case ttMeta:
      pctrlMain->setCurrentWidget(MetaRules);
      break;
    default:
      pctrlMain->setCurrentWidget(IsFormDesign() ? tsFormSize : tsSize);
  }
}

void TLabelProperties::SetTab(QWidget* page, bool visible) {
  pctrlMain->setTabVisible(pctrlMain->indexOf(page), visible);
}

// Follows the type chosen in the dialog, not the stored one, so that the right pages show before
// applying. A form design keeps its size, events and details; other designs get the print data
// page plus the pages of their type.
void TLabelProperties::UpdatePageVisibility() {
  const bool form = IsFormDesign();
  const TTemplateType type = ChosenType();
  SetTab(tsFormSize, form);
  SetTab(Details, true);
  SetTab(Events, true);
  SetTab(PrintData, !form);
  SetTab(tsSize, !form && type == ttNormal);
  SetTab(Background, !form && type == ttNormal);
  SetTab(Layers, !form && type == ttNormal);
  SetTab(PrinterCommands, !form && type == ttPrinterLanguage);
  SetTab(MetaRules, !form && type == ttMeta);
  if (!form) Layers->UpdateControls();
}

// The type box at the top shows for a new blank template. For other labels it is hidden but still
// holds the choice, which ChooseLabelType changes and the Details page shows as text.
void TLabelProperties::UpdateControls() {
  grpLabelType->setVisible(IsThisANewlyCreatedBlankTemplate);
  grpDesign->setVisible(false);
  panTop->setVisible(IsThisANewlyCreatedBlankTemplate);
  const int type = cboxTemplateType->currentIndex();
  Details->lblLabelType->setText(type >= 0 && type <= 2 ? TypeTexts()[type] : QStringLiteral("?"));
  PageAndPrinter->cbSelectedPrinter->setVisible(
      PageAndPrinter->cbPrinterSelectMethod->currentIndex() == psmSelected);
  SheetLayout->UpdateLayoutEnabling();
  PrintData->UpdateControls();
  Events->ShowFor(IsFormDesign());
}

void TLabelProperties::ChooseLabelType() {
  int selected = cboxTemplateType->currentIndex();
  if (ShowSelectQuestion(QString(), QString(), TypeTexts(), selected) != mrOk) return;
  // A different index raises the box's change signal, and that handler updates pages and controls;
  // nothing more is needed here.
  if (selected >= 0 && selected <= 2) cboxTemplateType->setCurrentIndex(selected);
}

// Loading.

void TLabelProperties::DeriveManualFlags() {
  const TSheetLayoutPage::THandlersOff off(*SheetLayout);
  // Checked unless the sheet holds exactly one label. Counts of 1 and 1 uncheck it, while 3 and 8
  // check it.
  SheetLayout->chbSetLabelSizeManually->setChecked(
      !(SheetLayout->sedLabelLayout_HCount->value() == 1 &&
        SheetLayout->sedLabelLayout_VCount->value() == 1));
  SheetLayout->chbSetLayoutGapManually->setChecked(true);
}

// Loads the pages from the current design, then adapts the sheet to the printer and the counts. It
// runs on the first showing and again when the design switches between common and own print
// settings; loadedOnce_ marks what belongs to the first run.
void TLabelProperties::LoadDesign() {
  if (!Design()) return;
  const TLabelPrintSettings& settings = Design()->ActualPrintSettings();
  if (!loadedOnce_ && settings.Width() > kNeverSizedMm) DeriveManualFlags();
  Background->Load();
  Layers->Load();
  Events->Load();
  LoadControls();
  // Taken from the design on the first load alone, so that a reload does not replace a stock
  // layout chosen in the dialog since then.
  if (!loadedOnce_) SourceLayoutLocation = settings.SourceLayoutLocation();
  // Has to follow LoadControls, because it reads the printer method and name from the controls.
  RefreshPrinterCapabilities();
  // A label that was never sized, with a width of 1 mm or less, gets its size calculated from the
  // sheet instead of showing the stored one.
  if (settings.Width() <= kNeverSizedMm) {
    SheetLayout->CalcLabelSizeFromSheet();
  } else {
    // The flags follow the counts just loaded.
    DeriveManualFlags();
  }
  if (SheetLayout->chboxLabelLayout_Auto->isChecked()) CalcArrangementFromSheet();
  SheetLayout->UpdateLayoutEnabling();
  loadedOnce_ = true;
}

void TLabelProperties::LoadSheetLayout(const TLabelPrintSettings& s) {
  // Lengths are multiplied into the user's unit; the two counts are plain numbers and are copied
  // unchanged.
  const double f = Factor(Unit());
  TSheetValues v;
  v.PaperWidth = s.PaperWidth() * f;
  v.PaperHeight = s.PaperHeight() * f;
  v.CountX = s.HorizontalCount();
  v.CountY = s.VerticalCount();
  v.GapX = s.HorizontalGap() * f;
  v.GapY = s.VerticalGap() * f;
  v.LabelWidth = s.Width() * f;
  v.LabelHeight = s.Height() * f;
  v.RadiusX = s.HorizontalRadius() * f;
  v.RadiusY = s.VerticalRadius() * f;
  v.MarginLeft = s.MarginsLeft() * f;
  v.MarginRight = s.MarginsRight() * f;
  v.MarginTop = s.MarginsTop() * f;
  v.MarginBottom = s.MarginsBottom() * f;
  SheetLayout->SetValues(v);
}

// Shows the stored settings in the controls without running their handlers. LoadDesign uses it to
// load, and ApplyToLabel calls it at the end so that the controls show what was really stored.
void TLabelProperties::LoadControls() {
  TDesign* design = Design();
  if (!design) return;
  const TSheetLayoutPage::THandlersOff off(*SheetLayout);
  const TLabelPrintSettings& s = design->ActualPrintSettings();
  const double f = Factor(Unit());
  SheetLayout->SetLandscape(s.LandscapeOrientation());
  LoadSheetLayout(s);
  SheetLayout->chboxLabelLayout_Auto->setChecked(s.AutoPlacement());
  SheetLayout->cboxPrintDirection->setCurrentIndex(
      s.PrintDirection() == pdTopToBottomAndLeftToRight ? 1 : 0);
  sedFormWidth->SetValueTolerant(s.Width() * f);
  sedFormHeight->SetValueTolerant(s.Height() * f);
  const int method = s.PrinterSelectionMethod();
  // A stored number outside 0 to 2 selects the first method, since the box has no entry for it.
  PageAndPrinter->cbPrinterSelectMethod->setCurrentIndex(method >= 0 && method <= 2 ? method : 0);
  // With no printer stored, the one already shown in the list stays.
  if (!s.SelectedPrinter().isEmpty())
    PageAndPrinter->cbSelectedPrinter->setCurrentText(
        TPrintSettings::GetPrinterNameForShowFromName(s.SelectedPrinter()));
  chbUseCommonPrintSettings->setChecked(design->UseCommonPrintSettings());
  const int type = VisualLabel->TemplateType();
  cboxTemplateType->setCurrentIndex(type >= 0 && type <= 2 ? type : 0);
  PrinterCommands->Load();
  PrintData->Load();
  // Comes after LoadSheetLayout, as the format name has to fit the paper size shown by then.
  SheetLayout->SyncPageFormatName();
  Details->Load();
}

// Printer.

void TLabelProperties::RefreshPrinterCapabilities() {
  // Just the method psmSelected uses the printer from the list; for the others the default printer
  // supplies the formats and paper sources.
  const bool selected = PageAndPrinter->cbPrinterSelectMethod->currentIndex() == psmSelected;
  const QString shown = selected ? PageAndPrinter->cbSelectedPrinter->currentText().trimmed()
                                 : TPrintSettings::GetDefaultPrinterName();
  // The list shows display names, so the text is turned back into the printer's name. The name
  // must be set before the formats and paper sources are requested, as both are read for that
  // printer.
  PrintSettings->SetPrinterName(TPrintSettings::GetPrinterNameFromNameForShow(shown));
  PrintSettings->GetPageFormats(PageFormats);
  SheetLayout->SetPageFormats(&PageFormats);
  SheetLayout->SyncPageFormatName();
  PrintSettings->GetPaperSources(PaperSources);
  // The selected paper source comes from the design's stored settings, so refreshing the list does
  // not keep a choice that has not been applied.
  const int source = Design() ? Design()->ActualPrintSettings().PrinterDefaultSource() : 0;
  PageAndPrinter->FillPaperSources(PaperSources, source);
}

// Switches the label itself at once, without waiting for Apply, and reloads the dialog from the
// settings now in effect. Sheet values not yet applied are replaced by that reload.
void TLabelProperties::UseCommonPrintSettingsClicked() {
  TDesign* design = Design();
  if (!design) return;
  const bool common = chbUseCommonPrintSettings->isChecked();
  if (common == design->UseCommonPrintSettings()) return;
  VisualLabel->BeginUpdate();
  design->SetUseCommonPrintSettings(common);
  // A design that leaves the common settings starts with a copy of them, so its sheet stays the
  // same until it is edited.
  if (!common) design->PrintSettings().Assign(VisualLabel->CommonPrintSettings());
  VisualLabel->EndUpdate();
  LoadDesign();
  UpdatePageVisibility();
  UpdateControls();
}

// Copies the sheet page into the working copy, converted to millimetres. With a factor of 0.1 a
// paper width of 21 becomes 210. The label and its design are not touched, so this can run for a
// preview or a calculation.
void TLabelProperties::ControlsToPrintSettings() {
  const double f = Factor(Unit());
  const TSheetValues v = SheetLayout->Values();
  TPrintSettings& s = *PrintSettings;
  const bool automatic = SheetLayout->chboxLabelLayout_Auto->isChecked();
  s.SetOrientationIsLandscape(SheetLayout->Landscape());
  s.Layout_AutoPlacement = automatic;
  s.AutoPageMargins = automatic;
  s.Layout_Gap = {static_cast<float>(v.GapX / f), static_cast<float>(v.GapY / f)};
  // The braces fill the margins in the order left, top, right, bottom. Swapping two of them would
  // compile and misplace the labels.
  s.PageMargins = {static_cast<float>(v.MarginLeft / f), static_cast<float>(v.MarginTop / f),
                   static_cast<float>(v.MarginRight / f), static_cast<float>(v.MarginBottom / f)};
  s.PageSize = {static_cast<float>(v.PaperWidth / f), static_cast<float>(v.PaperHeight / f)};
  s.LabelSizeX = static_cast<float>(v.LabelWidth / f);
  s.LabelSizeY = static_cast<float>(v.LabelHeight / f);
  s.LabelRadius = {static_cast<float>(v.RadiusX / f), static_cast<float>(v.RadiusY / f)};
  s.Layout_Count = {v.CountX, v.CountY};
}

// Lets the layout work out how many labels fit the shown sheet and puts the counts into the boxes.
// It passes false, where ComputeGaps passes true to get gaps for given counts.
void TLabelProperties::CalcArrangementFromSheet() {
  ControlsToPrintSettings();
  TPrintSettingsLayout(*PrintSettings).SetAutoLabelLayout(false);
  const TSheetLayoutPage::THandlersOff off(*SheetLayout);
  // A sheet too small for one label could give a count of 0; the boxes then show 1.
  SheetLayout->sedLabelLayout_HCount->setValue(std::max(1, PrintSettings->Layout_Count.X));
  SheetLayout->sedLabelLayout_VCount->setValue(std::max(1, PrintSettings->Layout_Count.Y));
}

// The reverse of ControlsToPrintSettings, used after a stock layout has been put into the working
// copy.
void TLabelProperties::ShowSheetFromPrintSettings(bool labelSizeToo) {
  const double f = Factor(Unit());
  const TPrintSettings& s = *PrintSettings;
  const TSheetLayoutPage::THandlersOff off(*SheetLayout);
  // Automatic placement is switched off, so that the counts and gaps taken over here are not
  // calculated anew.
  SheetLayout->chboxLabelLayout_Auto->setChecked(false);
  SheetLayout->SetLandscape(s.OrientationIsLandscape());
  // Starts from the values shown, so that label size and radius stay as they are when labelSizeToo
  // is false.
  TSheetValues v = SheetLayout->Values();
  v.CountX = s.Layout_Count.X;
  v.CountY = s.Layout_Count.Y;
  v.GapX = s.Layout_Gap.X * f;
  v.GapY = s.Layout_Gap.Y * f;
  v.MarginLeft = s.PageMargins.Left * f;
  v.MarginTop = s.PageMargins.Top * f;
  v.MarginRight = s.PageMargins.Right * f;
  v.MarginBottom = s.PageMargins.Bottom * f;
  v.PaperWidth = s.PageSize.X * f;
  v.PaperHeight = s.PageSize.Y * f;
  if (labelSizeToo) {
    v.LabelWidth = s.LabelSizeX * f;
    v.LabelHeight = s.LabelSizeY * f;
    v.RadiusX = s.LabelRadius.X * f;
    v.RadiusY = s.LabelRadius.Y * f;
  }
  SheetLayout->SetValues(v);
}

// Sets the sheet up for one label per page, with no gaps or margins. The paper either takes the
// label's size or paper and label both take a format of a chosen printer. The controls are changed
// after the last question, so cancelling leaves them as they were.
void TLabelProperties::SetUpRollLabels() {
  int choice = 0;
  if (ShowSelectQuestion(QString(), QString(), {LangConst("cMsg634"), LangConst("cMsg635")},
                         choice) != mrOk)
    return;
  const TSheetLayoutPage::THandlersOff off(*SheetLayout);
  TSheetValues v = SheetLayout->Values();
  if (choice == 1) {
    // A label of 60 by 40 gives paper of 60 by 40. Both are already in the user's unit, so nothing
    // is converted.
    v.PaperWidth = v.LabelWidth;
    v.PaperHeight = v.LabelHeight;
  } else {
    const QStringList printers = CupsPrinterNames();
    if (printers.isEmpty()) return;
    // indexOf gives -1 when the default printer is not in the list; the first printer is then
    // preselected.
    int printer =
        std::max(0, static_cast<int>(printers.indexOf(TPrintSettings::GetDefaultPrinterName())));
    if (ShowSelectQuestion(LangConst("cMsg636"), QString(), printers, printer) != mrOk ||
        printer < 0 || printer >= printers.size())
      return;
    // A separate object asks the printer for its formats, so that the dialog's working copy keeps
    // its own printer.
    TPrintSettings temporary;
    TPrintSettingsDevice(temporary).FillStandartPageFormats();
    temporary.SetPrinterName(printers[printer]);
    TPageFormats formats;
    temporary.GetPageFormats(formats);
    if (formats.Items.empty()) return;
    const QStringList names = formats.DisplayNames();
    int chosen = 0;
    if (ShowSelectQuestion(LangConst("cMsg637"), QString(), names, chosen) != mrOk || chosen < 0 ||
        chosen >= names.size())
      return;
    const double f = Factor(Unit());
    // The index chosen among the display names is used for Items, so both lists have to be in the
    // same order.
    const TPageFormat& format = *formats.Items[static_cast<size_t>(chosen)];
    v.PaperWidth = v.LabelWidth = format.SizeMMX * f;
    v.PaperHeight = v.LabelHeight = format.SizeMMY * f;
  }
  // The sheet no longer comes from a stock layout, so the remembered file is dropped and will not
  // be stored with the label.
  SourceLayoutLocation.clear();
  SheetLayout->chboxLabelLayout_Auto->setChecked(false);
  SheetLayout->SetLandscape(false);
  v.CountX = v.CountY = 1;
  v.GapX = v.GapY = 0;
  v.MarginLeft = v.MarginRight = v.MarginTop = v.MarginBottom = 0;
  SheetLayout->SetValues(v);
  SheetLayout->chbSetLabelSizeManually->setChecked(false);
  UpdatePageVisibility();
  UpdateControls();
  SheetLayout->SyncPageFormatName();
  SheetLayout->RestartPreviewTimer();
}

// Lets the user choose a stock layout file and applies it to the sheet. A user without the right
// to override print settings gets a message instead; with no current user there is no such limit.
void TLabelProperties::SetUpSheetLabels() {
  const TUser* user = CurrentUser();
  if (user && !user->AllowUserToOverrideLabelPrintSettings) {
    ShowQuestion(QString(), LangConst("cMsg032"), QString(), dbYes, 0, 0, dtWarn);
    return;
  }
  const TAppSettings* settings = AppSettings();
  const QString folder = settings ? settings->Locations.Folders.StockLayouts : QString();
  const QString last = ExpandFolderMacros(SourceLayoutLocation);
  // The last file is preselected just while it still exists.
  const QString initial = !last.isEmpty() && QFileInfo::exists(last) ? last : QString();
  const bool inFolder = SourceLayoutLocation.isEmpty() ||
                        (!folder.isEmpty() && QFileInfo(last).absolutePath().startsWith(folder));
  QString chosen;
  // The stock layouts folder is the root unless the last layout came from elsewhere.
  const QString start = !initial.isEmpty() ? QFileInfo(initial).absolutePath()
                        : inFolder         ? folder
                                           : QString();
  if (!UserInteraction().SelectFileToOpen(
          start, initial.isEmpty() ? QString() : QFileInfo(initial).fileName(),
          QStringLiteral("Stock layouts|*.json"), 0, chosen))
    return;
  if (!chosen.isEmpty()) ApplyStockLayoutFile(chosen);
}

void TLabelProperties::ApplyStockLayoutFile(const QString& location) {
  // A layout that cannot be read changes nothing.
  TStockLayout check;
  const QString error = check.LoadFromFile(location);
  if (!error.isEmpty()) {
    ShowQuestion(QString(), error, QString(), dbYes, 0, 0, dtError);
    return;
  }
  PrintSettings->LayoutLocation = location;
  ApplyStockLayout(location, *PrintSettings);
  // The location is kept with folder macros, while the working copy above gets the full path.
  // ApplyToLabel writes the collapsed form into the design's settings.
  SourceLayoutLocation = CollapseFolderMacros(location);
  ShowSheetFromPrintSettings(true);
  UpdatePageVisibility();
  UpdateControls();
  SheetLayout->SyncPageFormatName();
  SheetLayout->RestartPreviewTimer();
}

// Writing back.

void TLabelProperties::ScaleDesignElements(TDesign& design, float factor) {
  // One factor serves both directions, so the elements keep their proportions and their positions
  // relative to each other.
  for (TLabelElement* element : design.Elements()) {
    element->SetLeft(element->Left() * factor);
    element->SetTop(element->Top() * factor);
    element->SetWidth(element->Width() * factor);
    element->SetHeight(element->Height() * factor);
    // The font size of a barcode element is left as it is, although its position, size and border
    // are scaled.
    if (element->ElementType() != eltBarcode) element->SetFontSize(element->FontSize() * factor);
    element->SetBorderWidth(element->BorderWidth() * factor);
  }
}

// Applies the dialog and reports a failure. The message is followed by a switch to the size and
// arrangement page, where a refused sheet can be corrected.
bool TLabelProperties::ApplyAndReport() {
  const QString error = ApplyToLabel();
  if (error.isEmpty()) return true;
  ShowQuestion(QString(), error, QString(), dbYes, 0, 0, dtError);
  pctrlMain->setCurrentWidget(tsSize);
  pctrlSize->setCurrentWidget(SheetLayout);
  return false;
}

// Checks the sheet, then writes all pages into the label within one update. The result is empty on
// success, and otherwise holds the message to show. Without a label or design it does nothing and
// also returns an empty text.
QString TLabelProperties::ApplyToLabel() {
  TDesign* design = Design();
  if (!VisualLabel || !design) return {};
  const bool form = IsFormDesign();
  const double f = Factor(Unit());
  const TSheetValues shown = SheetLayout->Values();
  // A sheet that cannot be printed is refused before anything is written.
  if (!form && ChosenType() == ttNormal) {
    TSheetValues mm = shown;
    // CheckSheet expects millimetres, so a copy is converted and the shown values stay in the
    // user's unit for the steps below.
    for (double* length : {&mm.PaperWidth, &mm.PaperHeight, &mm.GapX, &mm.GapY, &mm.LabelWidth,
                           &mm.LabelHeight, &mm.RadiusX, &mm.RadiusY, &mm.MarginLeft,
                           &mm.MarginRight, &mm.MarginTop, &mm.MarginBottom})
      *length /= f;
    const QString refusal =
        CheckSheet(mm, Unit(), !SheetLayout->chboxLabelLayout_Auto->isChecked());
    if (!refusal.isEmpty()) return refusal;
  }
  const TSheetLayoutPage::THandlersOff off(*SheetLayout);
  VisualLabel->BeginUpdate();
  try {
    // Has to precede ActualPrintSettings, which returns the common or the design's own settings
    // according to this flag.
    design->SetUseCommonPrintSettings(chbUseCommonPrintSettings->isChecked());
    TLabelPrintSettings& s = design->ActualPrintSettings();
    float width = static_cast<float>((form ? sedFormWidth->value() : shown.LabelWidth) / f);
    float height = static_cast<float>((form ? sedFormHeight->value() : shown.LabelHeight) / f);
    if (width <= 0) width = kSmallestSizeMm;
    if (height <= 0) height = kSmallestSizeMm;
    // The elements are scaled before the new size is stored, because the factor needs the old one.
    // From 50 x 30 to 100 x 45 the ratios are 2 and 1.5, and the smaller one is taken so that the
    // content fits both ways. Forms are resized without scaling.
    if (!form && (width != s.Width() || height != s.Height()) && s.Width() > 0 && s.Height() > 0) {
      const float factor = std::min(width / s.Width(), height / s.Height());
      if (design->UseCommonPrintSettings()) {
        // The new size applies to each design that shares the common settings, so their elements
        // are scaled together with the edited one.
        for (TDesign* each : VisualLabel->Designs())
          if (each->UseCommonPrintSettings()) ScaleDesignElements(*each, factor);
      } else {
        ScaleDesignElements(*design, factor);
      }
    }
    s.SetWidth(width);
    s.SetHeight(height);
    if (!form) {
      s.SetHorizontalRadius(static_cast<float>(shown.RadiusX / f));
      s.SetVerticalRadius(static_cast<float>(shown.RadiusY / f));
      s.SetAutoPlacement(SheetLayout->chboxLabelLayout_Auto->isChecked());
      s.SetPrintDirection(SheetLayout->cboxPrintDirection->currentIndex() == 1
                              ? pdTopToBottomAndLeftToRight
                              : pdLeftToRightAndTopToBottom);
      s.SetLandscapeOrientation(SheetLayout->Landscape());
      s.SetHorizontalCount(std::max(1, shown.CountX));
      s.SetVerticalCount(std::max(1, shown.CountY));
      s.SetHorizontalGap(static_cast<float>(shown.GapX / f));
      s.SetVerticalGap(static_cast<float>(shown.GapY / f));
      s.SetMarginsLeft(static_cast<float>(shown.MarginLeft / f));
      s.SetMarginsRight(static_cast<float>(shown.MarginRight / f));
      s.SetMarginsTop(static_cast<float>(shown.MarginTop / f));
      s.SetMarginsBottom(static_cast<float>(shown.MarginBottom / f));
      s.SetPaperWidth(static_cast<float>(shown.PaperWidth / f));
      s.SetPaperHeight(static_cast<float>(shown.PaperHeight / f));
      s.SetSourceLayoutLocation(SourceLayoutLocation);
      const int method = PageAndPrinter->cbPrinterSelectMethod->currentIndex();
      // An index outside 0 to 2, such as -1 for an empty box, is stored as psmLastUsed.
      s.SetPrinterSelectionMethod(
          method >= 0 && method <= 2 ? static_cast<TPrinterSelectMethod>(method) : psmLastUsed);
      s.SetSelectedPrinter(TPrintSettings::GetPrinterNameFromNameForShow(
          PageAndPrinter->cbSelectedPrinter->currentText().trimmed()));
      s.SetPrinterDefaultSource(static_cast<qint16>(PageAndPrinter->PaperSourceId()));
    }
    VisualLabel->SetTemplateType(ChosenType());
    design->SetPrinterScript(PrinterCommands->PrinterScript);
    VisualLabel->SetStorePrintDataInLabel(PrintData->chbStorePrintDataInLabel->isChecked());
    design->SetDescription(Details->memoDescription->toPlainText().trimmed());
    VisualLabel->MetaLabelStructure().Assign(*MetaLabelStructure);
    // Done after the edited rules have been assigned, so that the locations are resolved for the
    // new structure.
    if (ChosenType() == ttMeta) VisualLabel->MetaLabelStructure().ResolveAllElementLocations();
    PrintData->Store();
    LoadControls();
  } catch (...) {
    // The label's update ends also then; nobody hears of a half-written dialog.
    VisualLabel->EndUpdate();
    return CurrentExceptionMessage();
  }
  VisualLabel->EndUpdate();
  // Told after EndUpdate, so that the listener meets a label whose update is finished. Neither a
  // refused sheet nor an exception reaches this line.
  if (LabelChangeEvent) LabelChangeEvent(VisualLabel, TLabelChangeTypes(lctData));
  return {};
}

}  // namespace kp
