#include "gui/printing/dialog/frmPreview.h"

#include "foundation/Conversions.h"
#include "foundation/Exceptions.h"
#include "foundation/FoundationContext.h"
#include "foundation/Images.h"
#include "foundation/LangConst.h"
#include "foundation/LangFormat.h"
#include "foundation/LogSaver.h"
#include "foundation/ProgramCriticalSection.h"
#include "model/ModelContext.h"
#include "model/data/FieldProps.h"
#include "model/settings/AppSettings.h"
#include "model/settings/UsageInfo.h"
#include "model/settings/UserSettings.h"
#include "model/users/User.h"
#include "print/job/PrintHelper.h"
#include "print/job/PrintObject.h"
#include "print/job/PrintPool.h"
#include "print/job/PrintWindows.h"
#include "print/job/TemplateCache.h"
#include "print/settings/CupsQueue.h"
#include "print/settings/DrawParamsCache.h"
#include "printdata/ImportSettings.h"
#include "printdata/TemplateImportSettings.h"
#include "gui/printing/dialog/PreviewPageBox.h"
#include "render/VisualLabel.h"
#include "scripting/content/ContentEvaluation.h"
#include "gui/shell/ProgramForms.h"
#include "template/Design.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace kp {

namespace {

constexpr TColor kWhite = 0xFFFFFF;
const QString kInvalidPageRange = QStringLiteral("Invalid page range.");

bool UserHasRole(TUserRole role) {
  const TUser* user = CurrentUser();
  return user == nullptr || user->HasRole(role);
}

bool UserMayChangePrintSettings() {
  return UserHasRole(urAllRights) || UserHasRole(urPrintSettings);
}

double UnitFactor() {
  const TUserSettings* user = CurrentUserSettings();
  return user && user->UnitOfLengthClass.Factor > 0 ? user->UnitOfLengthClass.Factor : 1.0;
}

QDoubleSpinBox* NewLength(QWidget* parent) {
  auto* box = new QDoubleSpinBox(parent);
  box->setRange(-100000, 100000);
  box->setDecimals(2);
  box->setKeyboardTracking(true);
  box->setMaximumWidth(100);
  return box;
}

QSpinBox* NewWhole(QWidget* parent, int minimum, int maximum) {
  auto* box = new QSpinBox(parent);
  box->setRange(minimum, maximum);
  box->setMaximumWidth(100);
  return box;
}

QToolButton* NewMark(QWidget* parent, QStyle::StandardPixmap picture) {
  auto* mark = new QToolButton(parent);
  mark->setIcon(parent->style()->standardIcon(picture));
  mark->setAutoRaise(true);
  mark->hide();
  return mark;
}

// One message alone; several numbered, one a line.
QString HintOf(const QStringList& messages) {
  if (messages.size() == 1) return messages.front();
  QStringList lines;
  for (int i = 0; i < messages.size(); ++i)
    lines << QString::number(i + 1) + QStringLiteral(". ") + messages[i];
  return lines.join(QStringLiteral("\r\n"));
}

double ScreenPpi(const QWidget* widget) {
  const QScreen* screen = widget->screen();
  const double ppi = screen ? screen->logicalDotsPerInchX() : 96;
  return ppi > 0 ? ppi : 96;
}

// The caption's program part outside the interactive main window mode.
QString CaptionPrefix() {
  const QWidget* main = ProgramForm(pfMain);
  if (main && main->isVisible()) return QString();
  return QStringLiteral("Kestrelpad ");
}

}  // namespace

TfrmPreview::TfrmPreview(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmPreview"));
  setWindowFlag(Qt::WindowMaximizeButtonHint);
  setMinimumSize(1100, 800);
  SetProgramForm(pfPreview, this);
  timerApplyChanges = new QTimer(this);
  timerApplyChanges->setSingleShot(true);
  timerApplyChanges->setInterval(500);
  timerShowCurrentPage = new QTimer(this);
  timerShowCurrentPage->setSingleShot(true);
  timerShowCurrentPage->setInterval(50);
  timerPrinterChange = new QTimer(this);
  timerPrinterChange->setSingleShot(true);
  timerPrinterChange->setInterval(50);
  BuildControls();
  ConnectHandlers();
}

TfrmPreview::~TfrmPreview() {
  timerApplyChanges->stop();
  timerShowCurrentPage->stop();
  ClearProgramForm(pfPreview, this);
  const TProgramLock lock(ProgramCriticalSection());
  fPrintObject.reset();
}

TfrmPreview* TfrmPreview::Instance() {
  if (auto* form = dynamic_cast<TfrmPreview*>(ProgramForm(pfPreview))) return form;
  return new TfrmPreview();
}

// ---- building the window ----

void TfrmPreview::BuildControls() {
  auto* root = new QVBoxLayout(this);
  auto* body = new QHBoxLayout();
  root->addLayout(body, 1);
  body->addWidget(BuildPreviewArea(), 1);

  pcMain = new QTabWidget(this);
  pcMain->setFixedWidth(470);
  tsGeneral = BuildGeneralTab();
  tsPaper = BuildPaperTab();
  tsParameters = BuildParametersTab();
  pcMain->addTab(tsGeneral, QStringLiteral("General"));
  pcMain->addTab(tsPaper, QStringLiteral("Print settings"));
  pcMain->addTab(tsParameters, QStringLiteral("Other"));
  body->addWidget(pcMain);

  auto* bar = new QHBoxLayout();
  bar->addStretch(1);
  btnActions = new QToolButton(this);
  btnActions->setText(QStringLiteral("Actions"));
  btnActions->setPopupMode(QToolButton::InstantPopup);
  auto* menu = new QMenu(btnActions);
  actSaveAsPrintJob = menu->addAction(QStringLiteral("Save as Kestrelpad print job"));
  actSimulatePrint = menu->addAction(QStringLiteral("Simulate print (nothing sent to printer)"));
  actSimulatePrint->setCheckable(true);
  btnActions->setMenu(menu);
  btnApply = new QPushButton(QStringLiteral("Apply"), this);
  btnCancel = new QPushButton(QStringLiteral("Close"), this);
  btnPrint = new QPushButton(QStringLiteral("Print"), this);
  btnPrint->setDefault(true);
  bar->addWidget(btnActions);
  bar->addWidget(btnApply);
  bar->addWidget(btnCancel);
  bar->setSpacing(6);
  bar->addSpacing(1);
  bar->addWidget(btnPrint);
  root->addLayout(bar);
}

QWidget* TfrmPreview::BuildGeneralTab() {
  auto* tab = new QWidget(this);
  auto* layout = new QVBoxLayout(tab);

  gbLabel = new QGroupBox(QStringLiteral("Label"), tab);
  auto* label = new QVBoxLayout(gbLabel);
  cboxTemplate = new QComboBox(gbLabel);
  chbIsPrintDifferentTemplatesOnDifferentPrinters =
      new QCheckBox(QStringLiteral("Print each label to its own printer"), gbLabel);
  label->addWidget(cboxTemplate);
  label->addWidget(chbIsPrintDifferentTemplatesOnDifferentPrinters);
  layout->addWidget(gbLabel);

  gbPrinter = new QGroupBox(QStringLiteral("Printer"), tab);
  auto* printer = new QVBoxLayout(gbPrinter);
  cboxPrinter = new QComboBox(gbPrinter);
  cboxPrinter->setEditable(true);
  cboxPrinter->setInsertPolicy(QComboBox::NoInsert);
  chbPDFPagesAsImages = new QCheckBox(QStringLiteral("Generate pages as images"), gbPrinter);
  chbPDFPagesAsImages->setToolTip(
      QStringLiteral("Use this option if page generation with the vector method causes problems."));
  chbPrintToPrnFile = new QCheckBox(QStringLiteral("Print to .PRN file"), gbPrinter);
  chbPrintToPrnFile->setToolTip(QStringLiteral(
      "Save the raw print data to a .PRN file instead of sending it to the printer."));
  printer->addWidget(cboxPrinter);
  printer->addWidget(chbPDFPagesAsImages);
  printer->addWidget(chbPrintToPrnFile);
  layout->addWidget(gbPrinter);

  auto* range = new QGroupBox(QStringLiteral("Range"), tab);
  auto* rangeLayout = new QGridLayout(range);
  rbPrintAll = new QRadioButton(QStringLiteral("All pages"), range);
  rbPrintPages = new QRadioButton(QStringLiteral("Pages"), range);
  sedFirstPage = NewWhole(range, 1, 9999);
  sedLastPage = NewWhole(range, 1, 9999);
  btnRange_Error = NewMark(range, QStyle::SP_MessageBoxCritical);
  rangeLayout->addWidget(rbPrintAll, 0, 0, 1, 4);
  rangeLayout->addWidget(rbPrintPages, 1, 0);
  rangeLayout->addWidget(sedFirstPage, 1, 1);
  rangeLayout->addWidget(new QLabel(QStringLiteral("-"), range), 1, 2);
  rangeLayout->addWidget(sedLastPage, 1, 3);
  rangeLayout->addWidget(btnRange_Error, 1, 4);
  layout->addWidget(range);

  auto* copies = new QGroupBox(QStringLiteral("Copies"), tab);
  auto* copiesLayout = new QFormLayout(copies);
  sedCopies = NewWhole(copies, 1, 9999);
  chboxCollate = new QCheckBox(QStringLiteral("Collate"), copies);
  chbApplyCopiesPerLabel = new QCheckBox(QStringLiteral("Apply copies per label"), copies);
  chbApplyCopiesPerLabel->setToolTip(
      QStringLiteral("When enabled, each label is printed multiple times before moving to the "
                     "next one.\nWhen disabled, the entire label set is reprinted for each copy."));
  copiesLayout->addRow(QStringLiteral("Copies"), sedCopies);
  copiesLayout->addRow(chboxCollate);
  copiesLayout->addRow(chbApplyCopiesPerLabel);
  layout->addWidget(copies);
  layout->addStretch(1);
  return tab;
}

QWidget* TfrmPreview::BuildPaperTab() {
  auto* tab = new QWidget(this);
  auto* layout = new QVBoxLayout(tab);
  pcPrintOpt = new QTabWidget(tab);
  layout->addWidget(pcPrintOpt, 1);

  auto* page = new QWidget(pcPrintOpt);
  auto* pageLayout = new QVBoxLayout(page);
  auto* orientation = new QGroupBox(QStringLiteral("Page orientation"), page);
  cboxLayout_PaperOrientation = new QComboBox(orientation);
  cboxLayout_PaperOrientation->addItems({QStringLiteral("Portrait"), QStringLiteral("Landscape")});
  (new QVBoxLayout(orientation))->addWidget(cboxLayout_PaperOrientation);
  pageLayout->addWidget(orientation);

  auto* size = new QGroupBox(QStringLiteral("Page size"), page);
  auto* sizeLayout = new QGridLayout(size);
  edLayout_PaperSize = new QComboBox(size);
  edLayout_PaperSize->setToolTip(
      QStringLiteral("Choose a preset size, or enter Width and Height to use a custom size."));
  btnPageSize_Error = NewMark(size, QStyle::SP_MessageBoxWarning);
  sedLayout_PaperSize_Width = NewLength(size);
  sedLayout_PaperSize_Height = NewLength(size);
  sedLayout_PaperSize_Width->setDecimals(3);
  sedLayout_PaperSize_Height->setDecimals(3);
  sizeLayout->addWidget(edLayout_PaperSize, 0, 0, 1, 4);
  sizeLayout->addWidget(btnPageSize_Error, 0, 4);
  sizeLayout->addWidget(new QLabel(QStringLiteral("Width:"), size), 1, 0);
  sizeLayout->addWidget(sedLayout_PaperSize_Width, 1, 1);
  sizeLayout->addWidget(new QLabel(QStringLiteral("Height:"), size), 1, 2);
  sizeLayout->addWidget(sedLayout_PaperSize_Height, 1, 3);
  pageLayout->addWidget(size);

  auto* source = new QGroupBox(QStringLiteral("Paper source"), page);
  cboxPaperSource = new QComboBox(source);
  cboxPaperSource->setEditable(true);
  cboxPaperSource->setToolTip(
      QStringLiteral("Select a paper source from the list, or enter its numeric ID. Select "
                     "Default to use the printer\u2019s default paper source."));
  (new QVBoxLayout(source))->addWidget(cboxPaperSource);
  pageLayout->addWidget(source);

  auto* duplex = new QGroupBox(QStringLiteral("Duplex printing"), page);
  cboxLayout_Duplex = new QComboBox(duplex);
  cboxLayout_Duplex->addItems({QStringLiteral("Simplex (one-sided)"),
                               QStringLiteral("Duplex (long edge)"),
                               QStringLiteral("Duplex (short edge)")});
  (new QVBoxLayout(duplex))->addWidget(cboxLayout_Duplex);
  duplex->setObjectName(QStringLiteral("gbDuplex"));
  pageLayout->addWidget(duplex);
  chbPrintBlackAndWhite = new QCheckBox(QStringLiteral("Print in black and white"), page);
  pageLayout->addWidget(chbPrintBlackAndWhite);

  auto* margins = new QGroupBox(QStringLiteral("Margins"), page);
  auto* marginsLayout = new QGridLayout(margins);
  sedLabelLayout_Margins_Left = NewLength(margins);
  sedLabelLayout_Margins_Right = NewLength(margins);
  sedLabelLayout_Margins_Top = NewLength(margins);
  sedLabelLayout_Margins_Bottom = NewLength(margins);
  chboxAutoPageMargins = new QCheckBox(QStringLiteral("Auto"), margins);
  btnMargins_Error = NewMark(margins, QStyle::SP_MessageBoxCritical);
  marginsLayout->addWidget(new QLabel(QStringLiteral("Left:"), margins), 0, 0);
  marginsLayout->addWidget(sedLabelLayout_Margins_Left, 0, 1);
  marginsLayout->addWidget(new QLabel(QStringLiteral("Right:"), margins), 0, 2);
  marginsLayout->addWidget(sedLabelLayout_Margins_Right, 0, 3);
  marginsLayout->addWidget(new QLabel(QStringLiteral("Top:"), margins), 1, 0);
  marginsLayout->addWidget(sedLabelLayout_Margins_Top, 1, 1);
  marginsLayout->addWidget(new QLabel(QStringLiteral("Bottom:"), margins), 1, 2);
  marginsLayout->addWidget(sedLabelLayout_Margins_Bottom, 1, 3);
  marginsLayout->addWidget(chboxAutoPageMargins, 2, 0, 1, 2);
  marginsLayout->addWidget(btnMargins_Error, 2, 3);
  pageLayout->addWidget(margins);
  pageLayout->addStretch(1);
  pcPrintOpt->addTab(page, QStringLiteral("Page"));

  auto* arrangement = new QWidget(pcPrintOpt);
  auto* arrangementLayout = new QVBoxLayout(arrangement);
  auto* grid = new QGroupBox(QStringLiteral("Label arrangement"), arrangement);
  auto* gridLayout = new QGridLayout(grid);
  chboxLabelLayout_Auto = new QCheckBox(QStringLiteral("Auto"), grid);
  sedLabelLayout_HCount = NewWhole(grid, 1, TPrintSettings::kMaxLayoutCount);
  sedLabelLayout_VCount = NewWhole(grid, 1, TPrintSettings::kMaxLayoutCount);
  btnLabelCount_Error = NewMark(grid, QStyle::SP_MessageBoxCritical);
  sedLabelLayout_HGap = NewLength(grid);
  sedLabelLayout_VGap = NewLength(grid);
  cboxPrintDirection = new QComboBox(grid);
  cboxPrintDirection->addItems({QStringLiteral("From left to right and from top to bottom"),
                                QStringLiteral("Top to bottom and left to right")});
  sedLabelLayout_StartPrintingWith_Row = NewWhole(grid, 1, 999);
  sedLabelLayout_StartPrintingWith_Column = NewWhole(grid, 1, 999);
  chbRotate180 = new QCheckBox(QStringLiteral("Rotate label 180\u00b0"), grid);
  gridLayout->addWidget(chboxLabelLayout_Auto, 0, 0, 1, 3);
  gridLayout->addWidget(new QLabel(QStringLiteral("Count (across \u00d7 down):"), grid), 1, 0);
  gridLayout->addWidget(sedLabelLayout_HCount, 1, 1);
  gridLayout->addWidget(sedLabelLayout_VCount, 1, 2);
  gridLayout->addWidget(btnLabelCount_Error, 1, 3);
  gridLayout->addWidget(new QLabel(QStringLiteral("Gap (across \u00d7 down):"), grid), 2, 0);
  gridLayout->addWidget(sedLabelLayout_HGap, 2, 1);
  gridLayout->addWidget(sedLabelLayout_VGap, 2, 2);
  gridLayout->addWidget(new QLabel(QStringLiteral("Print direction:"), grid), 3, 0, 1, 4);
  gridLayout->addWidget(cboxPrintDirection, 4, 0, 1, 4);
  gridLayout->addWidget(new QLabel(QStringLiteral("Start printing from row and column:"), grid), 5,
                        0, 1, 4);
  gridLayout->addWidget(sedLabelLayout_StartPrintingWith_Row, 6, 1);
  gridLayout->addWidget(sedLabelLayout_StartPrintingWith_Column, 6, 2);
  gridLayout->addWidget(chbRotate180, 7, 0, 1, 4);
  gridLayout->setColumnStretch(0, 1);
  arrangementLayout->addWidget(grid);

  auto* offset = new QGroupBox(QStringLiteral("Label offset"), arrangement);
  auto* offsetLayout = new QHBoxLayout(offset);
  sedPrintOffsetLeft = NewLength(offset);
  sedPrintOffsetTop = NewLength(offset);
  offsetLayout->addWidget(new QLabel(QStringLiteral("Left:"), offset));
  offsetLayout->addWidget(sedPrintOffsetLeft);
  offsetLayout->addWidget(new QLabel(QStringLiteral("Top:"), offset));
  offsetLayout->addWidget(sedPrintOffsetTop);
  arrangementLayout->addWidget(offset);

  auto* labelSize = new QGroupBox(QStringLiteral("Label size"), arrangement);
  auto* labelSizeLayout = new QHBoxLayout(labelSize);
  sedTemplateSizeX = NewLength(labelSize);
  sedTemplateSizeY = NewLength(labelSize);
  btnLabelSize_Warning = NewMark(labelSize, QStyle::SP_MessageBoxWarning);
  labelSizeLayout->addWidget(new QLabel(QStringLiteral("Width:"), labelSize));
  labelSizeLayout->addWidget(sedTemplateSizeX);
  labelSizeLayout->addWidget(new QLabel(QStringLiteral("Height:"), labelSize));
  labelSizeLayout->addWidget(sedTemplateSizeY);
  labelSizeLayout->addWidget(btnLabelSize_Warning);
  arrangementLayout->addWidget(labelSize);

  auto* rounding = new QGroupBox(QStringLiteral("Corner rounding"), arrangement);
  auto* roundingLayout = new QHBoxLayout(rounding);
  sedLabelLayout_HRadius = NewLength(rounding);
  sedLabelLayout_VRadius = NewLength(rounding);
  chbEqualRounding = new QCheckBox(QStringLiteral("Equal rounding"), rounding);
  chbEqualRounding->setChecked(true);
  sedLabelLayout_VRadius->setEnabled(false);
  roundingLayout->addWidget(sedLabelLayout_HRadius);
  roundingLayout->addWidget(sedLabelLayout_VRadius);
  roundingLayout->addWidget(chbEqualRounding);
  arrangementLayout->addWidget(rounding);
  arrangementLayout->addStretch(1);
  pcPrintOpt->addTab(arrangement, QStringLiteral("Label arrangement"));

  auto* bleed = new QWidget(pcPrintOpt);
  auto* bleedLayout = new QVBoxLayout(bleed);
  auto* offsets = new QGroupBox(QStringLiteral("Offsets"), bleed);
  auto* offsetsLayout = new QFormLayout(offsets);
  sedLabelLayout_Bleed_Left = NewLength(offsets);
  sedLabelLayout_Bleed_Right = NewLength(offsets);
  sedLabelLayout_Bleed_Top = NewLength(offsets);
  sedLabelLayout_Bleed_Bottom = NewLength(offsets);
  chbBleed_SameOnAllSides = new QCheckBox(QStringLiteral("Same on all sides"), offsets);
  chbBleed_SameOnAllSides->setChecked(true);
  for (QDoubleSpinBox* side :
       {sedLabelLayout_Bleed_Right, sedLabelLayout_Bleed_Top, sedLabelLayout_Bleed_Bottom})
    side->setEnabled(false);
  offsetsLayout->addRow(QStringLiteral("Left:"), sedLabelLayout_Bleed_Left);
  offsetsLayout->addRow(QStringLiteral("Right:"), sedLabelLayout_Bleed_Right);
  offsetsLayout->addRow(QStringLiteral("Top:"), sedLabelLayout_Bleed_Top);
  offsetsLayout->addRow(QStringLiteral("Bottom:"), sedLabelLayout_Bleed_Bottom);
  offsetsLayout->addRow(chbBleed_SameOnAllSides);
  bleedLayout->addWidget(offsets);
  bleedLayout->addStretch(1);
  pcPrintOpt->addTab(bleed, QStringLiteral("Bleed"));

  toggleswitchUseLabelsLayoutFromTemplate =
      new QCheckBox(QStringLiteral("Use label print settings"), tab);
  toggleswitchUseLabelsLayoutFromTemplate->setToolTip(
      QStringLiteral("Label print settings are defined in Label properties."));
  toggleswitchUseLabelsLayoutFromTemplate->setChecked(true);
  layout->addWidget(toggleswitchUseLabelsLayoutFromTemplate);
  return tab;
}

QWidget* TfrmPreview::BuildParametersTab() {
  auto* tab = new QWidget(this);
  auto* layout = new QVBoxLayout(tab);
  panFileNameFormula = new QWidget(tab);
  auto* formula = new QVBoxLayout(panFileNameFormula);
  formula->setContentsMargins(0, 0, 0, 0);
  auto* formulaText = new QLabel(LangConst("cMsg243"), panFileNameFormula);
  formulaText->setWordWrap(true);
  edFileNameFormula = new QLineEdit(panFileNameFormula);
  formula->addWidget(formulaText);
  formula->addWidget(edFileNameFormula);
  layout->addWidget(panFileNameFormula);

  auto* dpi = new QHBoxLayout();
  dpi->addWidget(new QLabel(QStringLiteral("DPI:"), tab));
  sedSaveAsImages_DPI = NewWhole(tab, 1, 9999);
  chboxSaveAsImages_DPI_Auto = new QCheckBox(QStringLiteral("Auto"), tab);
  dpi->addWidget(sedSaveAsImages_DPI);
  dpi->addWidget(chboxSaveAsImages_DPI_Auto);
  dpi->addStretch(1);
  layout->addLayout(dpi);

  panSaveAsImages = new QWidget(tab);
  auto* images = new QFormLayout(panSaveAsImages);
  images->setContentsMargins(0, 0, 0, 0);
  cboxSaveAsImages_Format = new QComboBox(panSaveAsImages);
  cboxSaveAsImages_Format->addItems({QStringLiteral("PNG"), QStringLiteral("JPEG"),
                                     QStringLiteral("BMP"), QStringLiteral("EMF")});
  chboxSaveAsImages_EachLabelInASeparateImage =
      new QCheckBox(QStringLiteral("Save each label in a separate image"), panSaveAsImages);
  images->addRow(QStringLiteral("Format:"), cboxSaveAsImages_Format);
  images->addRow(chboxSaveAsImages_EachLabelInASeparateImage);
  layout->addWidget(panSaveAsImages);
  layout->addStretch(1);
  return tab;
}

QWidget* TfrmPreview::BuildPreviewArea() {
  auto* area = new QWidget(this);
  auto* layout = new QVBoxLayout(area);
  layout->setContentsMargins(0, 0, 0, 0);

  auto* boxRow = new QGridLayout();
  panPreviewBox = new QWidget(area);
  panPreviewBox->setObjectName(QStringLiteral("panPreviewBox"));
  panPreviewBox->setAutoFillBackground(true);
  QPalette palette = panPreviewBox->palette();
  palette.setColor(QPalette::Window, QColor(160, 160, 160));
  panPreviewBox->setPalette(palette);
  panPreviewBox->installEventFilter(this);
  pboxPreview = new TPreviewPageBox(panPreviewBox);
  pboxPreview->installEventFilter(this);
  pboxPreview->OnPaint = [this] { timerShowCurrentPage->start(); };
  memoTemplatePreview = new QPlainTextEdit(area);
  memoTemplatePreview->setReadOnly(true);
  memoTemplatePreview->setFont(QFont(QStringLiteral("Monospace")));
  memoTemplatePreview->hide();
  sbScrollPreviewHor = new QScrollBar(Qt::Horizontal, area);
  sbScrollPreviewVer = new QScrollBar(Qt::Vertical, area);
  for (QScrollBar* bar : {sbScrollPreviewHor, sbScrollPreviewVer}) {
    bar->setRange(0, 100);
    bar->setValue(50);
    bar->hide();
  }
  boxRow->addWidget(panPreviewBox, 0, 0);
  boxRow->addWidget(memoTemplatePreview, 0, 0);
  boxRow->addWidget(sbScrollPreviewVer, 0, 1);
  boxRow->addWidget(sbScrollPreviewHor, 1, 0);
  layout->addLayout(boxRow, 1);

  auto* info = new QHBoxLayout();
  lblGroupingField = new QLabel(area);
  lblPathToFile = new QLabel(area);
  lblPathToFile->setTextInteractionFlags(Qt::TextSelectableByMouse);
  info->addWidget(lblGroupingField);
  info->addWidget(lblPathToFile, 1);
  layout->addLayout(info);

  auto* bar = new QHBoxLayout();
  btnPreviousPage = new QToolButton(area);
  btnPreviousPage->setArrowType(Qt::LeftArrow);
  btnPreviousPage->setToolTip(QStringLiteral("Previous page"));
  edNowPage = new QLineEdit(area);
  edNowPage->setFixedWidth(60);
  edNowPage->setToolTip(QStringLiteral("Current page"));
  lblNowPage = new QLabel(area);
  btnNextPage = new QToolButton(area);
  btnNextPage->setArrowType(Qt::RightArrow);
  btnNextPage->setToolTip(QStringLiteral("Next page"));
  bar->addWidget(btnPreviousPage);
  bar->addWidget(edNowPage);
  bar->addWidget(lblNowPage);
  bar->addWidget(btnNextPage);
  bar->addSpacing(20);

  panLegend = new QWidget(area);
  auto* legend = new QHBoxLayout(panLegend);
  legend->setContentsMargins(0, 0, 0, 0);
  chbLegendNonPrintable = new QCheckBox(QStringLiteral("Non-printable margins"), panLegend);
  chbLegendNonPrintable->setChecked(true);
  chbLegendNonPrintable->setStyleSheet(QStringLiteral("QCheckBox { color: rgb(100, 149, 237); }"));
  chbLegendMargins = new QCheckBox(QStringLiteral("Margins"), panLegend);
  chbLegendMargins->setStyleSheet(QStringLiteral("QCheckBox { color: rgb(128, 128, 128); }"));
  legend->addWidget(chbLegendMargins);
  legend->addWidget(chbLegendNonPrintable);
  bar->addWidget(panLegend);
  bar->addStretch(1);

  panZoom = new QWidget(area);
  auto* zoom = new QHBoxLayout(panZoom);
  zoom->setContentsMargins(0, 0, 0, 0);
  btnZoomOut = new QToolButton(panZoom);
  btnZoomOut->setText(QStringLiteral("\u2212"));
  btnZoomOut->setToolTip(QStringLiteral("Zoom out"));
  btnZoomFit = new QToolButton(panZoom);
  btnZoomFit->setText(QStringLiteral("Fit"));
  btnZoomFit->setCheckable(true);
  btnZoomIn = new QToolButton(panZoom);
  btnZoomIn->setText(QStringLiteral("+"));
  btnZoomIn->setToolTip(QStringLiteral("Zoom in"));
  lblZoom = new QToolButton(panZoom);
  lblZoom->setAutoRaise(true);
  lblZoom->setToolTip(QStringLiteral("Current zoom"));
  zoom->addWidget(btnZoomOut);
  zoom->addWidget(btnZoomFit);
  zoom->addWidget(btnZoomIn);
  zoom->addWidget(lblZoom);
  bar->addWidget(panZoom);
  layout->addLayout(bar);
  return area;
}

void TfrmPreview::ConnectHandlers() {
  using Spin = void (QSpinBox::*)(int);
  using Real = void (QDoubleSpinBox::*)(double);
  const auto spin = [this](QSpinBox* box, auto handler) {
    connect(box, static_cast<Spin>(&QSpinBox::valueChanged), this, handler);
  };
  const auto real = [this](QDoubleSpinBox* box, auto handler) {
    connect(box, static_cast<Real>(&QDoubleSpinBox::valueChanged), this, handler);
  };
  const auto toggled = [this](QAbstractButton* box, auto handler) {
    connect(box, &QAbstractButton::toggled, this, handler);
  };
  const auto chosen = [this](QComboBox* box, auto handler) {
    connect(box, &QComboBox::currentIndexChanged, this, handler);
  };
  // Every handler below is skipped while the dialog writes its own controls.
  const auto guarded = [this](auto handler) {
    return [this, handler](auto&&...) {
      if (fSuspended == 0) handler();
    };
  };
  const auto toggleOff = guarded([this] { ToggleOffAndSchedule(); });
  const auto pageSize = guarded([this] { ToggleOffAndSchedule(wchPageSize); });

  chosen(cboxTemplate, guarded([this] { TemplateChanged(); }));
  chosen(cboxPrinter, guarded([this] { timerPrinterChange->start(); }));
  connect(cboxPrinter->lineEdit(), &QLineEdit::editingFinished, this,
          guarded([this] { timerPrinterChange->start(); }));
  connect(timerPrinterChange, &QTimer::timeout, this, [this] { PrinterChanged(); });
  connect(timerApplyChanges, &QTimer::timeout, this, [this] {
    timerApplyChanges->stop();
    UpdateControlStates();
    ApplyChanges();
  });
  connect(timerShowCurrentPage, &QTimer::timeout, this, [this] { DrawCurrentPage(); });

  chosen(cboxLayout_PaperOrientation, guarded([this] {
           TPrintSettings* s = GetTemplatePrintSettings();
           toggleswitchUseLabelsLayoutFromTemplate->blockSignals(true);
           toggleswitchUseLabelsLayoutFromTemplate->setChecked(false);
           toggleswitchUseLabelsLayoutFromTemplate->blockSignals(false);
           const bool landscape = cboxLayout_PaperOrientation->currentIndex() == 1;
           const TVisualLabel* label = CurrentTemplate();
           const TDesign* design = label ? label->Designs().First() : nullptr;
           SuspendControlEvents();
           if (design && design->ActualPrintSettings().LandscapeOrientation() == landscape) {
             toggleswitchUseLabelsLayoutFromTemplate->setChecked(true);
           } else if (s && !s->OrientationIsLandscape()) {
             const double w = sedTemplateSizeX->value();
             sedTemplateSizeX->setValue(sedTemplateSizeY->value());
             sedTemplateSizeY->setValue(w);
             const double r = sedLabelLayout_HRadius->value();
             sedLabelLayout_HRadius->setValue(sedLabelLayout_VRadius->value());
             sedLabelLayout_VRadius->setValue(r);
           }
           ResumeControlEvents();
           ScheduleApplyChanges();
         }));
  real(sedLayout_PaperSize_Width, pageSize);
  real(sedLayout_PaperSize_Height, pageSize);
  chosen(edLayout_PaperSize, guarded([this] {
           const int index = edLayout_PaperSize->currentIndex();
           if (index >= 0 && index < static_cast<int>(PageFormats.Items.size())) {
             const TPageFormat& format = *PageFormats.Items[std::size_t(index)];
             SuspendControlEvents();
             toggleswitchUseLabelsLayoutFromTemplate->setChecked(false);
             SetLength(sedLayout_PaperSize_Width, format.SizeMMX);
             SetLength(sedLayout_PaperSize_Height, format.SizeMMY);
             ResumeControlEvents();
           }
           WhatChanged |= wchPageSize;
           ScheduleApplyChanges();
         }));
  chosen(cboxPaperSource, toggleOff);
  chosen(cboxLayout_Duplex, guarded([this] { ScheduleApplyChanges(); }));
  toggled(chbPrintBlackAndWhite, guarded([this] { ScheduleApplyChanges(); }));
  toggled(chboxAutoPageMargins, toggleOff);
  for (QDoubleSpinBox* margin : {sedLabelLayout_Margins_Left, sedLabelLayout_Margins_Right,
                                 sedLabelLayout_Margins_Top, sedLabelLayout_Margins_Bottom})
    real(margin, guarded([this] {
           chboxAutoPageMargins->blockSignals(true);
           chboxAutoPageMargins->setChecked(false);
           chboxAutoPageMargins->blockSignals(false);
           ToggleOffAndSchedule();
         }));
  toggled(chboxLabelLayout_Auto, toggleOff);
  for (QSpinBox* count : {sedLabelLayout_HCount, sedLabelLayout_VCount})
    spin(count, guarded([this] {
           chboxLabelLayout_Auto->blockSignals(true);
           chboxLabelLayout_Auto->setChecked(false);
           chboxLabelLayout_Auto->blockSignals(false);
           ToggleOffAndSchedule();
         }));
  real(sedLabelLayout_HGap, toggleOff);
  real(sedLabelLayout_VGap, toggleOff);
  chosen(cboxPrintDirection, toggleOff);
  const auto startCell = guarded([this] {
    SuspendControlEvents();
    sedLabelLayout_StartPrintingWith_Column->setValue(
        std::min(sedLabelLayout_StartPrintingWith_Column->value(), sedLabelLayout_HCount->value()));
    sedLabelLayout_StartPrintingWith_Row->setValue(
        std::min(sedLabelLayout_StartPrintingWith_Row->value(), sedLabelLayout_VCount->value()));
    ResumeControlEvents();
    ScheduleApplyChanges();
  });
  spin(sedLabelLayout_StartPrintingWith_Row, startCell);
  spin(sedLabelLayout_StartPrintingWith_Column, startCell);
  const auto labelSize = [this](bool widthChanged) {
    const TVisualLabel* label = CurrentTemplate();
    const TDesign* design = label ? label->Designs().First() : nullptr;
    if (design && !(QApplication::keyboardModifiers() & Qt::ShiftModifier)) {
      const double w = design->ActualPrintSettings().Width();
      const double h = design->ActualPrintSettings().Height();
      if (w > 0 && h > 0) {
        SuspendControlEvents();
        if (widthChanged)
          sedTemplateSizeY->setValue(sedTemplateSizeX->value() * h / w);
        else
          sedTemplateSizeX->setValue(sedTemplateSizeY->value() * w / h);
        ResumeControlEvents();
      }
    }
    ToggleOffAndSchedule();
  };
  real(sedTemplateSizeX, guarded([labelSize] { labelSize(true); }));
  real(sedTemplateSizeY, guarded([labelSize] { labelSize(false); }));
  const auto radius = guarded([this] {
    if (chbEqualRounding->isChecked()) {
      SuspendControlEvents();
      sedLabelLayout_VRadius->setValue(sedLabelLayout_HRadius->value());
      ResumeControlEvents();
    }
    ToggleOffAndSchedule();
  });
  real(sedLabelLayout_HRadius, radius);
  real(sedLabelLayout_VRadius, radius);
  toggled(chbEqualRounding, [this](bool on) { sedLabelLayout_VRadius->setEnabled(!on); });
  toggled(chbRotate180, toggleOff);
  const auto savedJobCopies = guarded([this] {
    if (fPrintObject && fPrintObject->IsPrintJob) ControlsToSettings();
    ScheduleApplyChanges();
  });
  real(sedPrintOffsetLeft, savedJobCopies);
  real(sedPrintOffsetTop, savedJobCopies);
  real(sedLabelLayout_Bleed_Left, guarded([this] {
         if (chbBleed_SameOnAllSides->isChecked()) {
           SuspendControlEvents();
           for (QDoubleSpinBox* side :
                {sedLabelLayout_Bleed_Right, sedLabelLayout_Bleed_Top, sedLabelLayout_Bleed_Bottom})
             side->setValue(sedLabelLayout_Bleed_Left->value());
           ResumeControlEvents();
         }
         if (fPrintObject && fPrintObject->IsPrintJob) ControlsToSettings();
         ScheduleApplyChanges();
       }));
  for (QDoubleSpinBox* side :
       {sedLabelLayout_Bleed_Right, sedLabelLayout_Bleed_Top, sedLabelLayout_Bleed_Bottom})
    real(side, savedJobCopies);
  toggled(chbBleed_SameOnAllSides, [this](bool on) {
    SuspendControlEvents();
    for (QDoubleSpinBox* side :
         {sedLabelLayout_Bleed_Right, sedLabelLayout_Bleed_Top, sedLabelLayout_Bleed_Bottom}) {
      side->setEnabled(!on);
      if (on) side->setValue(sedLabelLayout_Bleed_Left->value());
    }
    ResumeControlEvents();
  });
  toggled(toggleswitchUseLabelsLayoutFromTemplate, guarded([this] {
            if (TPrintSettings* s = GetTemplatePrintSettings())
              s->UsePrintOptionsFromTemplate = toggleswitchUseLabelsLayoutFromTemplate->isChecked();
            WhatChanged |= wchUseLabelsLayoutFromTemplate;
            ScheduleApplyChanges();
          }));

  // Output options.
  chosen(cboxSaveAsImages_Format, savedJobCopies);
  toggled(chboxSaveAsImages_DPI_Auto, savedJobCopies);
  toggled(chbPDFPagesAsImages, savedJobCopies);
  spin(sedSaveAsImages_DPI, guarded([this] {
         chboxSaveAsImages_DPI_Auto->blockSignals(true);
         chboxSaveAsImages_DPI_Auto->setChecked(false);
         chboxSaveAsImages_DPI_Auto->blockSignals(false);
         if (fPrintObject && fPrintObject->IsPrintJob) ControlsToSettings();
         ScheduleApplyChanges();
       }));
  toggled(chboxSaveAsImages_EachLabelInASeparateImage, guarded([this] {
            WhatChanged |= wchSaveAsImages_EachLabelInASeparateImage;
            ScheduleApplyChanges();
          }));
  toggled(chbPrintToPrnFile, guarded([this] {
            if (TPrintSettings* s = GetTemplatePrintSettings())
              s->PrintToPrnFile = chbPrintToPrnFile->isChecked();
            ScheduleApplyChanges();
          }));
  toggled(chbIsPrintDifferentTemplatesOnDifferentPrinters, guarded([this] {
            if (TUserSettings* user = CurrentUserSettings())
              user->IsPrintDifferentTemplatesOnDifferentPrinters =
                  chbIsPrintDifferentTemplatesOnDifferentPrinters->isChecked();
            if (!chbIsPrintDifferentTemplatesOnDifferentPrinters->isChecked())
              timerPrinterChange->start();
          }));
  connect(edFileNameFormula, &QLineEdit::textEdited, this, [this](const QString& text) {
    FileNameFormula = text;
    ScheduleApplyChanges();
  });

  // Range and copies change the job directly.
  toggled(rbPrintPages, guarded([this] {
            if (!fPrintObject) return;
            fPrintObject->IsPrintingOfPagesRange = rbPrintPages->isChecked();
            UpdateRangeAndCopies();
          }));
  spin(sedFirstPage, guarded([this] {
         if (!fPrintObject) return;
         fPrintObject->IsPrintingOfPagesRange = true;
         fPrintObject->FirstPage = sedFirstPage->value();
         UpdateRangeAndCopies();
       }));
  spin(sedLastPage, guarded([this] {
         if (!fPrintObject) return;
         fPrintObject->IsPrintingOfPagesRange = true;
         fPrintObject->LastPage = sedLastPage->value();
         UpdateRangeAndCopies();
       }));
  spin(sedCopies, guarded([this] {
         if (!fPrintObject) return;
         fPrintObject->Copies = sedCopies->value();
         UpdateRangeAndCopies();
         if (fPrintObject->ApplyCopiesPerLabel) ApplyCopiesPerLabelChanged();
       }));
  toggled(chboxCollate, guarded([this] {
            if (!fPrintObject) return;
            fPrintObject->Collate = chboxCollate->isChecked();
            UpdateRangeAndCopies();
          }));
  toggled(chbApplyCopiesPerLabel, guarded([this] { ApplyCopiesPerLabelChanged(); }));
  connect(actSimulatePrint, &QAction::toggled, this, [this](bool on) {
    if (fPrintObject) fPrintObject->SimulatePrint = on;
  });
  connect(actSaveAsPrintJob, &QAction::triggered, this, [this] { SaveAsPrintJob(); });
  connect(btnPrint, &QPushButton::clicked, this, [this] { PrintFromDialog(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] {
    PrintResult.NonPrintJobError = kOperationCanceledByUser;
    reject();
  });
  connect(btnApply, &QPushButton::clicked, this, [this] { UpdateControlStates(); });

  // Marks.
  connect(btnRange_Error, &QToolButton::clicked, this,
          [this] { ShowMarkHint(btnRange_Error, dtError); });
  connect(btnLabelCount_Error, &QToolButton::clicked, this,
          [this] { ShowMarkHint(btnLabelCount_Error, dtError); });
  connect(btnMargins_Error, &QToolButton::clicked, this,
          [this] { ShowMarkHint(btnMargins_Error, dtError); });
  connect(btnPageSize_Error, &QToolButton::clicked, this,
          [this] { ShowMarkHint(btnPageSize_Error, dtWarn); });
  connect(btnLabelSize_Warning, &QToolButton::clicked, this,
          [this] { ShowMarkHint(btnLabelSize_Warning, dtWarn); });

  // Preview.
  connect(btnNextPage, &QToolButton::clicked, this, [this] { NextPage(); });
  connect(btnPreviousPage, &QToolButton::clicked, this, [this] { PreviousPage(); });
  connect(edNowPage, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (text.trimmed().isEmpty()) return;
    CurrentPage = std::clamp(StrToIntLenient(text) - 1, 0, std::max(PageCount() - 1, 0));
    ShowCurrentPage();
  });
  connect(btnZoomIn, &QToolButton::clicked, this, [this] { SetZoom(EffectiveZoom() * 1.2); });
  connect(btnZoomOut, &QToolButton::clicked, this, [this] { SetZoom(EffectiveZoom() / 1.2); });
  connect(btnZoomFit, &QToolButton::clicked, this, [this] {
    fPreviewPageOffset = {};
    SetZoom(-1);
    btnZoomFit->setChecked(true);
  });
  connect(lblZoom, &QToolButton::clicked, this, [this] {
    QString answer = QString::number(std::lround(EffectiveZoom() * 100));
    if (ShowInputQuestion(QString(), answer, QString(), dbYesCancel, 0, 0, dtNoIcon) == mrOk &&
        !answer.trimmed().isEmpty())
      SetZoom(StrToIntLenient(answer) / 100.0);
  });
  connect(sbScrollPreviewHor, &QScrollBar::valueChanged, this, [this] { ScrollPreview(); });
  connect(sbScrollPreviewVer, &QScrollBar::valueChanged, this, [this] { ScrollPreview(); });
  connect(chbLegendNonPrintable, &QCheckBox::toggled, this, [this] { DrawCurrentPage(); });
  connect(chbLegendMargins, &QCheckBox::toggled, this, [this] { DrawCurrentPage(); });
}

// ---- the job and its templates ----

void TfrmPreview::SetPrintObject(std::unique_ptr<TPrintObject> job) {
  timerApplyChanges->stop();
  timerShowCurrentPage->stop();
  {
    const TProgramLock lock(ProgramCriticalSection());
    fPrintObject = std::move(job);
  }
  FirstActivate = true;
  PreviewLastCursor = {-1, -1};
  fPreviewPageOffset = {};
  WhatChanged = 0;
}

TPrintSettings* TfrmPreview::GetTemplatePrintSettings(int index) const {
  if (!fPrintObject) return nullptr;
  if (index < 0) index = cboxTemplate->currentIndex();
  const TProgramLock lock(ProgramCriticalSection());
  if (index < 0 || index >= static_cast<int>(fPrintObject->PrintTemplates.size())) return nullptr;
  try {
    return &GetPrintSettingsForPrint(*fPrintObject->PrintTemplates[std::size_t(index)]);
  } catch (...) {
    return nullptr;
  }
}

TVisualLabel* TfrmPreview::CurrentTemplate() const {
  const int index = cboxTemplate->currentIndex();
  if (!fPrintObject || index < 0 || index >= static_cast<int>(fPrintObject->PrintTemplates.size()))
    return nullptr;
  return fPrintObject->PrintTemplates[std::size_t(index)].get();
}

int TfrmPreview::PageCount() const {
  return fPrintObject ? static_cast<int>(fPrintObject->PrintPages.size()) : 0;
}

TVisualLabel* TfrmPreview::PageTemplate(int page) const {
  if (page < 0 || page >= PageCount()) return nullptr;
  const TPrintPage& p = *fPrintObject->PrintPages[std::size_t(page)];
  if (p.Labels.empty()) return nullptr;
  TVisualLabel* source = p.Labels.front().Source();
  return source ? source : p.Labels.front().get();
}

TTemplateType TfrmPreview::PageTemplateType(int page) const {
  const TVisualLabel* label = PageTemplate(page);
  return label ? label->TemplateType() : ttNormal;
}

const TDrawParams* TfrmPreview::PageDrawParams(int page) const {
  TVisualLabel* label = PageTemplate(page);
  if (label == nullptr) return nullptr;
  try {
    const TDrawParams& params = GetPrintSettingsForPrint(*label).DrawParams;
    return params.DpiX > 0 && params.PageWidth > 0 ? &params : nullptr;
  } catch (...) {
    return nullptr;
  }
}

void TfrmPreview::SuspendControlEvents() { ++fSuspended; }

void TfrmPreview::ResumeControlEvents() {
  if (fSuspended > 0) --fSuspended;
}

void TfrmPreview::ProcessFirstActivate() {
  if (!FirstActivate || !fPrintObject) return;
  struct TClear {
    bool& flag;
    ~TClear() { flag = false; }
  } clear{FirstActivate};
  PrintResult.Clear();
  TemplateType = PageTemplateType(0);
  panPreviewBox->setVisible(TemplateType == ttNormal);
  memoTemplatePreview->setVisible(TemplateType != ttNormal);
  pboxPreview->resize(1, 1);
  PageFormats.Clear();
  PaperSources.Clear();
  CurrentPage = 0;
  const TUserSettings* user = CurrentUserSettings();
  const int decimals = user ? std::min<int>(user->UnitOfLengthClass.Decimal, 3) : 2;
  const double step =
      user && user->UnitOfLengthClass.Increment > 0 ? user->UnitOfLengthClass.Increment : 1.0;
  for (QDoubleSpinBox* box : findChildren<QDoubleSpinBox*>()) {
    if (box == sedLayout_PaperSize_Width || box == sedLayout_PaperSize_Height) continue;
    box->setDecimals(decimals);
    box->setSingleStep(step);
  }
  FillTemplateList();
  pcMain->setCurrentWidget(tsGeneral);
  pcPrintOpt->setCurrentIndex(0);
  CurrentPage = 0;
  // The template list's change handler fills the printers and shows the page.
  TemplateChanged();
  if (TPrintSettings* s = GetTemplatePrintSettings()) {
    const TErrorUnitStorage& problems = s->ErrorUnitStorage;
    bool pageProblem = false, layoutProblem = false;
    for (int i = 0; i < problems.Count(); ++i) {
      const int group = problems.Items(i).GetGroup();
      pageProblem |= group == 3;
      layoutProblem |= group >= 0 && group <= 2;
    }
    if (pageProblem || layoutProblem) {
      pcMain->setCurrentWidget(tsPaper);
      pcPrintOpt->setCurrentIndex(pageProblem ? 0 : 1);
    }
  }
  btnPrint->setFocus();
  if (TemplateType == ttPrinterLanguage) timerShowCurrentPage->start();
}

void TfrmPreview::FillTemplateList() {
  SuspendControlEvents();
  cboxTemplate->clear();
  QHash<QString, int> seen;
  for (const auto& label : fPrintObject->PrintTemplates) {
    QString name = label->GetName();
    const TVisualLabel& l = *label;
    if (l.ActualDesignIndexesToPrint.size() > 1 || l.Designs().Count() > 1) {
      QStringList designs;
      for (int index : l.ActualDesignIndexesToPrint)
        if (index >= 0 && index < l.Designs().Count()) designs << l.Designs().Items(index)->Name();
      if (!designs.isEmpty())
        name += QStringLiteral(" (") + designs.join(QStringLiteral(", ")) + u')';
    }
    const int count = ++seen[name];
    cboxTemplate->addItem(count > 1 ? QStringLiteral("%1 [%2]").arg(name).arg(count) : name);
  }
  if (cboxTemplate->count() > 0) cboxTemplate->setCurrentIndex(0);
  ResumeControlEvents();
}

void TfrmPreview::FillPrinterList() {
  SuspendControlEvents();
  cboxPrinter->clear();
  const TAppSettings* app = AppSettings();
  const auto allowed = [app](const QString& name) {
    return app == nullptr || app->IsPrinterAllowed(name);
  };
  for (const QString& shown : TPrintSettings::GetBuiltInPrintersForShow())
    if (allowed(TPrintSettings::GetPrinterNameFromNameForShow(shown))) cboxPrinter->addItem(shown);
  for (const QString& queue : CupsPrinterNames())
    if (allowed(queue)) cboxPrinter->addItem(queue);
  if (const TPrintSettings* s = GetTemplatePrintSettings()) {
    const QString shown = TPrintSettings::GetPrinterNameForShowFromName(s->PrinterName());
    const int index = cboxPrinter->findText(shown, Qt::MatchFixedString);
    cboxPrinter->setCurrentIndex(index);
    if (index < 0) cboxPrinter->setEditText(shown);
  }
  ResumeControlEvents();
}

void TfrmPreview::TemplateChanged() {
  FillPrinterList();
  ApplyPrinterSelection(true);
  FollowSelectedTemplate();
  ShowCurrentPage();
}

void TfrmPreview::PrinterChanged() {
  timerPrinterChange->stop();
  TPrintSettings* s = GetTemplatePrintSettings();
  if (s == nullptr) return;
  if (s->PrinterSelectMethod == psmAlwaysDefault || s->PrinterSelectMethod == psmSelected) return;
  if (fPrintObject) fPrintObject->APIPrinter.clear();
  const QString text = cboxPrinter->currentText();
  if (cboxPrinter->findText(text, Qt::MatchFixedString) < 0) {
    SuspendControlEvents();
    QString answer = text;
    if (ShowInputQuestion(QString(), answer, QString(), dbYesCancel, 0, 0, dtNoIcon) == mrOk &&
        !answer.trimmed().isEmpty())
      cboxPrinter->setEditText(answer);
    else
      cboxPrinter->setEditText(OldPrinterName);
    ResumeControlEvents();
  }
  ApplyPrinterSelection(false);
}

void TfrmPreview::ApplyPrinterSelection(bool dontMarkPrinterChange) {
  TPrintSettings* s = GetTemplatePrintSettings();
  TVisualLabel* label = CurrentTemplate();
  const QString shown = cboxPrinter->currentText().trimmed();
  const QString printer = TPrintSettings::GetPrinterNameFromNameForShow(shown);
  try {
    if (s && label) {
      if (fPrintObject->IsPrintJob) {
        s->SetPrinterName(printer);
      } else if (fPrintObject->APIPrintOptions) {
        fPrintObject->APIPrinter = printer;
        s->SetPrinterName(printer);
        s->GetPaperSources(s->PaperSources);
      } else {
        TPrintSettings* cached = nullptr;
        {
          const TProgramLock lock(ProgramCriticalSection());
          if (TTemplateCache* cache = TemplateCache()) {
            try {
              const TDesign* design = label->Designs().First();
              cached = cache->GetPrintSettings(label->Location(),
                                               design ? design->Name() : QString(), printer);
            } catch (...) {
              cached = nullptr;
            }
          }
        }
        if (cached && cached != s) {
          s->Assign(cached, false);
          s->GetPageFormats(s->PageFormats);
          s->GetPaperSources(s->PaperSources);
        } else if (s->PrinterName() != printer && !printer.isEmpty()) {
          s->SetPrinterName(printer);
        }
        QApplication::setOverrideCursor(Qt::WaitCursor);
        setEnabled(false);
        try {
          s->FillDrawParams();
        } catch (...) {
          AddToLog(CurrentExceptionMessage(), lmtError);
        }
        setEnabled(true);
        QApplication::restoreOverrideCursor();
      }
      if (!PrintersOffline.contains(printer)) {
        const TProgramLock lock(ProgramCriticalSection());
        if (TDrawParamsCache* cache = DrawParamsCache(); cache && cache->IsOffline(printer))
          PrintersOffline << printer;
      }
    }
  } catch (...) {
    AddToLog(CurrentExceptionMessage(), lmtError);
  }
  CurrentPrintType = s ? s->PrinterType : TPrintSettings::GetPrinterType(printer);
  SettingsToControls();
  if (fPrintObject && fPrintObject->IsPrintJob) {
    // A saved job is not laid out again: its templates only learn the printer's metrics.
    for (int i = 0; i < static_cast<int>(fPrintObject->PrintTemplates.size()); ++i) {
      TPrintSettings* t = GetTemplatePrintSettings(i);
      if (t == nullptr) continue;
      if (t->Layout_Count.X > 1 || t->Layout_Count.Y > 1)
        t->SaveAsImages_EachLabelInASeparateImage = false;
      try {
        t->FillDrawParams();
      } catch (...) {
        AddToLog(CurrentExceptionMessage(), lmtError);
      }
    }
    if (s) {
      s->GetPageFormats(s->PageFormats);
      s->GetPaperSources(s->PaperSources);
    }
    SettingsToControls();
  }
  if (!dontMarkPrinterChange) {
    WhatChanged |= wchPrinter;
    ScheduleApplyChanges();
  }
  OldPrinterName = cboxPrinter->currentText();
  UpdateCaption();
}

// ---- settings and controls ----

void TfrmPreview::SetLength(QDoubleSpinBox* box, double mm) {
  const double shown = mm * UnitFactor();
  const double now = box->value();
  if ((shown == 0 && now == 0) || (now != 0 && std::abs(shown - now) / std::abs(now) < 0.00001))
    return;
  box->setValue(shown);
}

double TfrmPreview::Length(const QDoubleSpinBox* box) const { return box->value() / UnitFactor(); }

void TfrmPreview::FillPaperSources(int bin) {
  SuspendControlEvents();
  const TPrintSettings* s = GetTemplatePrintSettings();
  if (bin == -1 && s) bin = s->Printer_DefaultSource;
  cboxPaperSource->clear();
  cboxPaperSource->addItem(LangConst("cMsg120"), 0);
  int selected = bin <= 0 ? 0 : -1;
  for (const auto& source : PaperSources.Items) {
    cboxPaperSource->addItem(QStringLiteral("%1 [%2]").arg(source->Name).arg(source->ID),
                             source->ID);
    if (source->ID == bin && bin > 0) selected = cboxPaperSource->count() - 1;
  }
  cboxPaperSource->setCurrentIndex(selected);
  if (selected < 0) cboxPaperSource->setEditText(QString::number(bin));
  ResumeControlEvents();
}

void TfrmPreview::SettingsToControls() {
  TPrintSettings* s = GetTemplatePrintSettings();
  if (s == nullptr || !fPrintObject) {
    UpdateControlStates();
    return;
  }
  SuspendControlEvents();
  cboxLayout_PaperOrientation->setCurrentIndex(s->OrientationIsLandscape() ? 1 : 0);
  chboxAutoPageMargins->setChecked(s->AutoPageMargins);
  SetLength(sedLabelLayout_Margins_Left, s->PageMargins.Left);
  SetLength(sedLabelLayout_Margins_Top, s->PageMargins.Top);
  SetLength(sedLabelLayout_Margins_Right, s->PageMargins.Right);
  SetLength(sedLabelLayout_Margins_Bottom, s->PageMargins.Bottom);
  SetLength(sedPrintOffsetLeft, s->PrintOffsetLeft);
  SetLength(sedPrintOffsetTop, s->PrintOffsetTop);
  toggleswitchUseLabelsLayoutFromTemplate->setChecked(s->UsePrintOptionsFromTemplate);
  chboxLabelLayout_Auto->setChecked(s->Layout_AutoPlacement);
  SetLength(sedTemplateSizeX, s->LabelSizeX);
  SetLength(sedTemplateSizeY, s->LabelSizeY);
  SetLength(sedLabelLayout_HRadius, s->LabelRadius.X);
  SetLength(sedLabelLayout_VRadius, s->LabelRadius.Y);
  // The layout the page filling used: the draw parameters' count once computed.
  const TPoint count = s->DrawParams.LabelCount.X > 0 && s->Layout_AutoPlacement
                           ? s->DrawParams.LabelCount
                           : s->Layout_Count;
  sedLabelLayout_HCount->setValue(std::max(count.X, 1));
  sedLabelLayout_VCount->setValue(std::max(count.Y, 1));
  SetLength(sedLabelLayout_HGap, s->Layout_Gap.X);
  SetLength(sedLabelLayout_VGap, s->Layout_Gap.Y);
  sedLabelLayout_StartPrintingWith_Column->setValue(s->Layout_StartPrintingWith.X);
  sedLabelLayout_StartPrintingWith_Row->setValue(s->Layout_StartPrintingWith.Y);
  cboxPrintDirection->setCurrentIndex(static_cast<int>(s->PrintDirection));
  cboxLayout_Duplex->setCurrentIndex(s->Printer_Duplex > 0 ? s->Printer_Duplex - 1 : -1);
  if (s->Printer_Color != 0) chbPrintBlackAndWhite->setChecked(s->Printer_Color == 1);
  if (s->PageFormats.Items.empty()) s->GetPageFormats(s->PageFormats);
  if (!PageFormats.IsTheSame(s->PageFormats)) PageFormats.Assign(s->PageFormats);
  edLayout_PaperSize->clear();
  for (const auto& format : PageFormats.Items)
    edLayout_PaperSize->addItem(format->Caption.isEmpty() ? format->Name : format->Caption);
  const TPageFormat* match =
      PageFormats.FindPageFormatBySize(QPointF(s->PageSize.X, s->PageSize.Y), false, true);
  int matchIndex = -1;
  for (std::size_t i = 0; i < PageFormats.Items.size(); ++i)
    if (PageFormats.Items[i].get() == match) matchIndex = static_cast<int>(i);
  if (matchIndex < 0) {
    edLayout_PaperSize->addItem(LangConst("cMsg205"));
    matchIndex = edLayout_PaperSize->count() - 1;
  }
  edLayout_PaperSize->setCurrentIndex(matchIndex);
  PaperSources.Assign(s->PaperSources);
  FillPaperSources(-1);
  chboxSaveAsImages_DPI_Auto->setChecked(s->SaveAsImages_DPI_Auto);
  sedSaveAsImages_DPI->setValue(s->SaveAsImages_DPI);
  cboxSaveAsImages_Format->setCurrentIndex(static_cast<int>(s->SaveAsImages_Format));
  chboxSaveAsImages_EachLabelInASeparateImage->setChecked(
      s->SaveAsImages_EachLabelInASeparateImage);
  FileNameFormula = s->PrintToFile_NameFormula;
  if (edFileNameFormula->text() != FileNameFormula) edFileNameFormula->setText(FileNameFormula);
  chbPDFPagesAsImages->setChecked(s->PDFPagesAsImages);
  if (s->PageSize.X != 0 || s->PageSize.Y != 0) {
    SetLength(sedLayout_PaperSize_Width, s->PageSize.X);
    SetLength(sedLayout_PaperSize_Height, s->PageSize.Y);
  }
  if (const TUserSettings* user = CurrentUserSettings())
    chbIsPrintDifferentTemplatesOnDifferentPrinters->setChecked(
        user->IsPrintDifferentTemplatesOnDifferentPrinters);
  chbPrintToPrnFile->setChecked(s->PrintToPrnFile);
  chbRotate180->setChecked(s->RotateLabel180);
  SetLength(sedLabelLayout_Bleed_Left, s->BleedOffset.Left);
  SetLength(sedLabelLayout_Bleed_Top, s->BleedOffset.Top);
  SetLength(sedLabelLayout_Bleed_Right, s->BleedOffset.Right);
  SetLength(sedLabelLayout_Bleed_Bottom, s->BleedOffset.Bottom);
  chbBleed_SameOnAllSides->blockSignals(true);
  chbBleed_SameOnAllSides->setChecked(s->BleedOffset.Left == s->BleedOffset.Right &&
                                      s->BleedOffset.Left == s->BleedOffset.Top &&
                                      s->BleedOffset.Left == s->BleedOffset.Bottom);
  chbBleed_SameOnAllSides->blockSignals(false);
  UpdateRangeAndCopies();
  QPalette palette = cboxPrinter->palette();
  const QString printer = s->PrinterName();
  palette.setColor(QPalette::Text, cboxPrinter->currentIndex() < 0 ? QColor(Qt::red)
                                   : PrintersOffline.contains(printer)
                                       ? QColor(Qt::gray)
                                       : QApplication::palette().color(QPalette::Text));
  cboxPrinter->setPalette(palette);
  actSimulatePrint->blockSignals(true);
  actSimulatePrint->setChecked(fPrintObject->SimulatePrint);
  actSimulatePrint->blockSignals(false);
  ResumeControlEvents();
  UpdateControlStates();
}

void TfrmPreview::ControlsToSettings() {
  TPrintSettings* s = GetTemplatePrintSettings();
  if (s == nullptr) return;
  const QString shown = cboxPrinter->currentText().trimmed();
  s->SetPrinterName(TPrintSettings::GetPrinterTypeByPrinterNameForShow(shown) != printPrinter
                        ? TPrintSettings::GetPrinterNameFromNameForShow(shown)
                        : shown);
  if (!CurrentUserMayOverrideLabelPrintSettings()) return;
  if (!fPrintObject->IsPrintJob) {
    s->SetOrientationIsLandscape(cboxLayout_PaperOrientation->currentIndex() == 1);
    s->PageMargins = {
        float(Length(sedLabelLayout_Margins_Left)), float(Length(sedLabelLayout_Margins_Top)),
        float(Length(sedLabelLayout_Margins_Right)), float(Length(sedLabelLayout_Margins_Bottom))};
    s->AutoPageMargins = chboxAutoPageMargins->isChecked();
    s->Layout_AutoPlacement = chboxLabelLayout_Auto->isChecked();
    s->Layout_Gap = {float(Length(sedLabelLayout_HGap)), float(Length(sedLabelLayout_VGap))};
    s->Layout_Count = {sedLabelLayout_HCount->value(), sedLabelLayout_VCount->value()};
    s->Layout_StartPrintingWith = {sedLabelLayout_StartPrintingWith_Column->value(),
                                   sedLabelLayout_StartPrintingWith_Row->value()};
    s->PrintDirection =
        static_cast<TPrintDirection>(std::max(cboxPrintDirection->currentIndex(), 0));
    s->UsePrintOptionsFromTemplate = toggleswitchUseLabelsLayoutFromTemplate->isChecked();
    if (!s->UsePrintOptionsFromTemplate) {
      s->LabelSizeX = float(Length(sedTemplateSizeX));
      s->LabelSizeY = float(Length(sedTemplateSizeY));
      s->LabelRadius = {float(Length(sedLabelLayout_HRadius)),
                        float(Length(sedLabelLayout_VRadius))};
    }
    s->PageSize = {float(Length(sedLayout_PaperSize_Width)),
                   float(Length(sedLayout_PaperSize_Height))};
    s->PrintToFile_NameFormula = FileNameFormula;
    s->SaveAsImages_EachLabelInASeparateImage =
        chboxSaveAsImages_EachLabelInASeparateImage->isChecked();
    s->RotateLabel180 = chbRotate180->isChecked();
  }
  s->PrintOffsetLeft = float(Length(sedPrintOffsetLeft));
  s->PrintOffsetTop = float(Length(sedPrintOffsetTop));
  if (s->Printer_Duplex != 0 && cboxLayout_Duplex->currentIndex() >= 0)
    s->Printer_Duplex = qint16(cboxLayout_Duplex->currentIndex() + 1);
  if (s->Printer_Color != 0) s->Printer_Color = chbPrintBlackAndWhite->isChecked() ? 1 : 2;
  s->SaveAsImages_DPI_Auto = chboxSaveAsImages_DPI_Auto->isChecked();
  s->SaveAsImages_DPI = sedSaveAsImages_DPI->value();
  s->SaveAsImages_Format =
      static_cast<TSaveAsImagesFormat>(std::max(cboxSaveAsImages_Format->currentIndex(), 0));
  s->PDFPagesAsImages = chbPDFPagesAsImages->isChecked();
  s->BleedOffset = {
      float(Length(sedLabelLayout_Bleed_Left)), float(Length(sedLabelLayout_Bleed_Top)),
      float(Length(sedLabelLayout_Bleed_Right)), float(Length(sedLabelLayout_Bleed_Bottom))};
  const int source = cboxPaperSource->currentIndex();
  if (source == 0)
    s->Printer_DefaultSource = 0;
  else if (source > 0 && cboxPaperSource->currentText() == cboxPaperSource->itemText(source))
    s->Printer_DefaultSource = qint16(cboxPaperSource->itemData(source).toInt());
  else
    s->Printer_DefaultSource = qint16(StrToIntLenient(cboxPaperSource->currentText().trimmed()));
}

void TfrmPreview::ToggleOffAndSchedule(TWhatChangedSet add) {
  toggleswitchUseLabelsLayoutFromTemplate->blockSignals(true);
  toggleswitchUseLabelsLayoutFromTemplate->setChecked(false);
  toggleswitchUseLabelsLayoutFromTemplate->blockSignals(false);
  WhatChanged |= add;
  ScheduleApplyChanges();
}

// ---- the change-and-apply cycle ----

void TfrmPreview::ScheduleApplyChanges() {
  timerApplyChanges->start();
  if (fPrintObject) fPrintObject->CancelFillingPrintPages = true;
  UpdateControlStates();
}

bool TfrmPreview::ApplyPending() const { return timerApplyChanges->isActive(); }

void TfrmPreview::ApplyChanges() {
  if (!fPrintObject) return;
  if (fPrintObject->IsPrintJob) {
    SettingsToControls();
    WhatChanged = 0;
    FollowSelectedTemplate();
    ShowCurrentPage();
    return;
  }
  TPrintSettings* s = GetTemplatePrintSettings();
  TVisualLabel* label = CurrentTemplate();
  if (s == nullptr || label == nullptr) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const TDesign* design = label->Designs().First();
  const QString designName = design ? design->Name() : QString();
  if (CurrentUserMayOverrideLabelPrintSettings() || WhatChanged == wchPrinter) {
    ControlsToSettings();
    if (WhatChanged & wchPrinter) {
      try {
        const TProgramLock lock(ProgramCriticalSection());
        if (TTemplateCache* cache = TemplateCache()) {
          const TUserSettings* user = CurrentUserSettings();
          if (user && user->IsPrintDifferentTemplatesOnDifferentPrinters) {
            cache->SetLastUsedPrinter(label->Location(), designName, s->PrinterName());
          } else {
            for (const auto& t : fPrintObject->PrintTemplates) {
              const TDesign* d = t->Designs().First();
              cache->SetLastUsedPrinter(t->Location(), d ? d->Name() : QString(), s->PrinterName());
            }
          }
        }
      } catch (...) {
        AddToLog(CurrentExceptionMessage(), lmtError);
      }
    }
    try {
      if ((WhatChanged & wchUseLabelsLayoutFromTemplate) && s->UsePrintOptionsFromTemplate)
        s->ReadParamsFromTemplate(designName);
      if (WhatChanged & wchSaveAsImages_EachLabelInASeparateImage)
        s->ReadParamsFromTemplate(designName);
      s->FillDrawParams();
    } catch (...) {
      AddToLog(CurrentExceptionMessage(), lmtError);
    }
    SaveCurrentPrintSettings();
    QString printerName;
    if (WhatChanged & wchPrinter) {
      printerName = s->PrinterName();
      const QString error = fPrintObject->FillPrintTemplates();
      if (!error.isEmpty()) AddToLog(error, lmtError);
    }
    fPrintObject->CancelFillingPrintPages = false;
    TResult filled;
    try {
      ++fPageLayoutRuns;
      filled = fPrintObject->FillPrintPages(
          (WhatChanged & wchPrinter) || fPrintObject->AnyPrintSettingsErrors(), false,
          fPrintObject->CopiesPerLabel(), nullptr, true, printerName, CurrentTemplate());
    } catch (...) {
      filled.ErrS = CurrentExceptionMessage();
    }
    if (!filled.ErrS.isEmpty()) ShowResultQuestion(QString(), filled);
    if (WhatChanged & wchPrinter) {
      if (TPrintSettings* now = GetTemplatePrintSettings()) now->SetPrinterName(printerName);
      PageFormats.Clear();
      PaperSources.Clear();
    }
    SettingsToControls();
    WhatChanged = 0;
    FollowSelectedTemplate();
    ShowCurrentPage();
  } else {
    SuspendControlEvents();
    toggleswitchUseLabelsLayoutFromTemplate->setChecked(true);
    ResumeControlEvents();
    s->UsePrintOptionsFromTemplate = true;
    SettingsToControls();
    ShowQuestion(QString(), LangConst("cMsg032"), QString(), dbYes, 0, 0, dtWarn);
    WhatChanged = 0;
  }
  QApplication::restoreOverrideCursor();
}

void TfrmPreview::SaveCurrentPrintSettings() {
  TPrintSettings* s = GetTemplatePrintSettings();
  TVisualLabel* label = CurrentTemplate();
  if (s == nullptr || label == nullptr) return;
  const TProgramLock lock(ProgramCriticalSection());
  const TDesign* design = label->Designs().First();
  const QString designName = design ? design->Name() : QString();
  if (TTemplateCache* cache = TemplateCache())
    cache->SavePrintSettings(label->Location(), designName, *s, s->PrinterName());
  const QString error = s->SaveToFile();
  if (!error.isEmpty()) AddToLog(error, lmtError);
}

void TfrmPreview::FollowSelectedTemplate() {
  const int pages = PageCount();
  if (pages == 0) return;
  CurrentPage = std::clamp(CurrentPage, 0, pages - 1);
  const TVisualLabel* selected = CurrentTemplate();
  if (selected == nullptr || PageTemplate(CurrentPage) == selected) return;
  for (int page = 0; page < pages; ++page)
    for (const TPlacedLabel& label : fPrintObject->PrintPages[std::size_t(page)]->Labels)
      if (label.Source() == selected) {
        CurrentPage = page;
        return;
      }
}

void TfrmPreview::UpdateRangeAndCopies() {
  if (!fPrintObject) return;
  SuspendControlEvents();
  TPrintObject& job = *fPrintObject;
  rbPrintAll->setChecked(!job.IsPrintingOfPagesRange);
  rbPrintPages->setChecked(job.IsPrintingOfPagesRange);
  if (!job.IsPrintingOfPagesRange) {
    job.FirstPage = 1;
    job.LastPage = std::max(PageCount(), 1);
  }
  sedFirstPage->setValue(job.FirstPage);
  sedLastPage->setValue(job.LastPage);
  sedCopies->setValue(job.Copies);
  chboxCollate->setChecked(job.Collate);
  chbApplyCopiesPerLabel->setChecked(job.ApplyCopiesPerLabel);
  chbApplyCopiesPerLabel->setEnabled(job.Copies > 1 && !job.IsPrintJob);
  chboxCollate->setEnabled(job.Copies >= 2 && !job.ApplyCopiesPerLabel);
  ResumeControlEvents();
  UpdateControlStates();
}

void TfrmPreview::ApplyCopiesPerLabelChanged() {
  if (!fPrintObject) return;
  fPrintObject->ApplyCopiesPerLabel = chbApplyCopiesPerLabel->isChecked();
  fPrintObject->Copies = sedCopies->value();
  TResult filled;
  try {
    ++fPageLayoutRuns;
    filled =
        fPrintObject->FillPrintPages(true, false, fPrintObject->CopiesPerLabel(), nullptr, true);
  } catch (...) {
    filled.ErrS = CurrentExceptionMessage();
  }
  if (!filled.ErrS.isEmpty()) ShowResultQuestion(QString(), filled);
  UpdateRangeAndCopies();
  ShowCurrentPage();
}

bool TfrmPreview::IsRangeValid() const {
  if (!fPrintObject) return false;
  const TPrintObject& job = *fPrintObject;
  return job.FirstPage >= 1 && job.LastPage <= PageCount() && job.LastPage >= job.FirstPage;
}

void TfrmPreview::UpdateCaption() {
  QString text = LangConst("cMsg304");
  if (fPrintObject && fPrintObject->IsPrintJob)
    text += QStringLiteral(" (") + LangConst("cMsg106") + u')';
  text += QStringLiteral(" \u00b7 ") + cboxTemplate->currentText() + QStringLiteral(" \u00b7 ") +
          QString::number(CurrentPage + 1) + QStringLiteral(" / ") + QString::number(PageCount());
  fCaption = text;
  setWindowTitle(CaptionPrefix().isEmpty() ? text : QStringLiteral("Kestrelpad \u00b7 ") + text);
}

void TfrmPreview::UpdateControlStates() {
  const bool mayChange = UserMayChangePrintSettings();
  tsPaper->setEnabled(mayChange);
  tsParameters->setEnabled(mayChange);
  gbLabel->setEnabled(mayChange);
  gbPrinter->setEnabled(mayChange);

  const TPrintSettings* s = GetTemplatePrintSettings();
  const TAPIPrinterType kind = CurrentPrintType;
  const bool normal = TemplateType == ttNormal;
  panPreviewBox->setVisible(normal);
  memoTemplatePreview->setVisible(!normal);
  const bool paperShown =
      normal && !(kind == printImages && s && s->SaveAsImages_EachLabelInASeparateImage);
  pcMain->setTabVisible(pcMain->indexOf(tsPaper), paperShown);
  pcMain->setTabVisible(pcMain->indexOf(tsParameters), normal);

  const bool rangeValid = IsRangeValid();
  btnPrint->setEnabled(
      btnPrint->isVisible() || !isVisible() ? !timerApplyChanges->isActive() && rangeValid : false);
  btnRange_Error->setVisible(!rangeValid);
  btnRange_Error->setToolTip(kInvalidPageRange);

  const bool toFile = kind == printPDF || kind == printExcel || kind == printImages;
  panFileNameFormula->setVisible(toFile);
  panSaveAsImages->setVisible(kind == printImages);
  sedSaveAsImages_DPI->setEnabled(toFile);
  chboxSaveAsImages_DPI_Auto->setEnabled(toFile);
  chbPDFPagesAsImages->setVisible(kind == printPDF);
  chbIsPrintDifferentTemplatesOnDifferentPrinters->setVisible(
      fPrintObject && fPrintObject->PrintTemplates.size() > 1);
  chbPrintToPrnFile->setVisible(kind == printPrinter);

  chbLegendNonPrintable->setVisible(kind == printPrinter);
  chbLegendMargins->setVisible(kind == printPrinter || kind == printPDF || kind == printExcel);
  panLegend->setVisible(normal && (kind == printPrinter || toFile) && kind != printImages);
  lblPathToFile->setVisible(toFile);
  panZoom->setVisible(normal);

  if (kind != printImages && s) {
    TPrinterSelectMethod method = s->PrinterSelectMethod;
    cboxPrinter->setEnabled(method == psmLastUsed && mayChange);
  }

  // Error marks.
  const QStyle* st = style();
  const QIcon errorIcon = st->standardIcon(QStyle::SP_MessageBoxCritical);
  const QIcon warningIcon = st->standardIcon(QStyle::SP_MessageBoxWarning);
  QStringList groups[4];
  bool groupError[4] = {false, false, false, false};
  bool anyError = false;
  QString code4;
  if (s) {
    for (int i = 0; i < s->ErrorUnitStorage.Count(); ++i) {
      const TErrorUnit& unit = s->ErrorUnitStorage.Items(i);
      const int group = unit.GetGroup();
      const bool error = unit.GetSeverity() == esetError;
      anyError |= error;
      if (unit.Code == 4) code4 = unit.GetMessage();
      if (group < 0 || group > 3) continue;
      if (error || group == 3) groups[group] << unit.GetMessage();
      groupError[group] |= error;
    }
  }
  const bool anyProblem = s && s->ErrorUnitStorage.HasAny();
  const int paperIndex = pcMain->indexOf(tsPaper);
  pcMain->setTabIcon(paperIndex, !anyProblem ? QIcon() : anyError ? errorIcon : warningIcon);
  pcPrintOpt->setTabIcon(0, groups[3].isEmpty() ? QIcon() : warningIcon);
  const bool layoutProblem =
      !groups[0].isEmpty() || !groups[1].isEmpty() || !groups[2].isEmpty() || !code4.isEmpty();
  pcPrintOpt->setTabIcon(1, !layoutProblem                                      ? QIcon()
                            : (groupError[0] || groupError[1] || groupError[2]) ? errorIcon
                                                                                : warningIcon);
  btnLabelCount_Error->setVisible(!groups[0].isEmpty());
  btnLabelCount_Error->setToolTip(HintOf(groups[0]));
  btnMargins_Error->setVisible(!groups[2].isEmpty());
  btnMargins_Error->setToolTip(HintOf(groups[2]));
  if (groupError[1]) {
    btnLabelSize_Warning->setIcon(errorIcon);
    btnLabelSize_Warning->setToolTip(HintOf(groups[1]));
    btnLabelSize_Warning->setVisible(true);
  } else if (!code4.isEmpty()) {
    btnLabelSize_Warning->setIcon(warningIcon);
    btnLabelSize_Warning->setToolTip(code4);
    btnLabelSize_Warning->setVisible(true);
  } else {
    btnLabelSize_Warning->setVisible(false);
  }
  btnPageSize_Error->setVisible(!groups[3].isEmpty());
  btnPageSize_Error->setToolTip(HintOf(groups[3]));

  if (QWidget* duplex = findChild<QWidget*>(QStringLiteral("gbDuplex")))
    duplex->setVisible(s && s->Printer_Duplex != 0);
  chbPrintBlackAndWhite->setVisible(s && s->Printer_Color != 0);

  if (fPrintObject && fPrintObject->IsPrintJob) {
    toggleswitchUseLabelsLayoutFromTemplate->hide();
    chbIsPrintDifferentTemplatesOnDifferentPrinters->setEnabled(false);
    chbApplyCopiesPerLabel->setEnabled(false);
  } else {
    toggleswitchUseLabelsLayoutFromTemplate->show();
  }
}

void TfrmPreview::ShowMarkHint(QToolButton* mark, TDlgType type) {
  // The label size mark is an error only for a label size error, as its picture shows.
  if (mark == btnLabelSize_Warning && GetTemplatePrintSettings() &&
      GetTemplatePrintSettings()->ErrorUnitStorage.GetSeverity(1) == esetError)
    type = dtError;
  ShowQuestion(QString(), mark->toolTip(), QString(), dbYes, 0, 0, type);
}

QString TfrmPreview::ShowFillingPrintPagesErrors(bool DontShowMessage) {
  const QString errors = fPrintObject ? fPrintObject->GetFillingPrintPagesErrors() : QString();
  if (!DontShowMessage && !errors.isEmpty())
    ShowQuestion(QString(), errors, QString(), dbYes, 0, 0, dtError);
  return errors;
}

// ---- the preview ----

double TfrmPreview::EffectiveZoom() const {
  const TDrawParams* params = PageDrawParams(CurrentPage);
  if (params == nullptr || fPreviewPageSize.x() <= 0) return fZoom > 0 ? fZoom : 1;
  return params->DpiX / ScreenPpi(this) * fPreviewPageSize.x() / params->PageWidth;
}

void TfrmPreview::SetZoom(double value) {
  if (TemplateType != ttNormal || value == fZoom) return;
  if (value >= 0) value = std::clamp(value, 0.01, 100.0);
  if (value == fZoom) return;
  fZoom = value;
  if (TUserSettings* user = CurrentUserSettings()) user->LastPreviewZoom = fZoom;
  ShowCurrentPage();
}

void TfrmPreview::PlacePreviewPage() {
  const int pages = PageCount();
  if (pages == 0) return;
  CurrentPage = std::clamp(CurrentPage, 0, pages - 1);
  TemplateType = PageTemplateType(CurrentPage);
  if (TemplateType != ttNormal) return;
  const TDrawParams* params = PageDrawParams(CurrentPage);
  if (params == nullptr) return;
  const double w = params->PageWidth, h = params->PageHeight;
  const double bw = panPreviewBox->width(), bh = panPreviewBox->height();
  QRectF place;
  if (fZoom < 0) {
    fPreviewPageOffset = {};
    const QSizeF fitted = FitSizeKeepingAspect(QSizeF(w, h), QSizeF(bw - 30, bh - 30));
    place = QRectF((bw - fitted.width()) / 2, (bh - fitted.height()) / 2, fitted.width(),
                   fitted.height());
  } else {
    const double ppi = ScreenPpi(this);
    const double sw = ppi / params->DpiX * fZoom * w;
    const double sh = ppi / std::max(params->DpiY, 1) * fZoom * h;
    const auto axis = [](double size, double box, double offset, double maximum) {
      if (size <= box) return (box - size) / 2;
      const double s = (size - box + 100) / 2 * (-1 - 2 * offset / maximum);
      return s + 50;
    };
    place = QRectF(axis(sw, bw, fPreviewPageOffset.x(), sbScrollPreviewHor->maximum()),
                   axis(sh, bh, fPreviewPageOffset.y(), sbScrollPreviewVer->maximum()), sw, sh);
  }
  fPreviewPageSize = {place.width(), place.height()};
  pboxPreview->setGeometry(int(place.x()), int(place.y()), std::max(int(place.width()), 1),
                           std::max(int(place.height()), 1));
}

void TfrmPreview::ScrollPreview() {
  fPreviewPageOffset = {sbScrollPreviewHor->value() - sbScrollPreviewHor->maximum() / 2.0,
                        sbScrollPreviewVer->value() - sbScrollPreviewVer->maximum() / 2.0};
  PlacePreviewPage();
  timerShowCurrentPage->start();
}

void TfrmPreview::ShowCurrentPage() {
  if (!fPrintObject) return;
  timerShowCurrentPage->stop();
  lblNowPage->setText(QStringLiteral(" / ") + QString::number(PageCount()));
  PlacePreviewPage();
  if (TemplateType == ttNormal) {
    if (fZoom < 0) {
      for (QScrollBar* bar : {sbScrollPreviewHor, sbScrollPreviewVer}) {
        bar->blockSignals(true);
        bar->setValue(bar->maximum() / 2);
        bar->blockSignals(false);
        bar->hide();
      }
    } else {
      const QRect box = pboxPreview->geometry();
      sbScrollPreviewHor->setVisible(box.left() < 0 || box.right() > panPreviewBox->width());
      sbScrollPreviewVer->setVisible(box.top() < 0 || box.bottom() > panPreviewBox->height());
    }
    btnZoomFit->setChecked(fZoom < 0);
    lblZoom->setText(QString::number(std::lround(EffectiveZoom() * 100)) + QStringLiteral(" %"));
  } else {
    sbScrollPreviewHor->hide();
    sbScrollPreviewVer->hide();
  }
  edNowPage->blockSignals(true);
  edNowPage->setText(QString::number(CurrentPage + 1));
  edNowPage->blockSignals(false);
  UpdateCaption();
  timerShowCurrentPage->start();
}

void TfrmPreview::DrawCurrentPage() {
  timerShowCurrentPage->stop();
  if (fIsShowingCurrentPage) {
    timerShowCurrentPage->start();
    return;
  }
  if (!fPrintObject) return;
  TPrintObject& job = *fPrintObject;
  // Only the part of the page box inside its panel is drawn: at a high zoom the box is many
  // times the size of the screen.
  const QRect visible = pboxPreview->VisiblePart();
  if (job.PrintPages.empty()) {
    QImage white(visible.size(), QImage::Format_RGB32);
    white.fill(Qt::white);
    pboxPreview->SetPicture(white, visible.topLeft());
    return;
  }
  if (job.NowPrinting) {
    ShowCurrentPage();
    return;
  }
  job.CurrentLabelLocationOld.clear();
  fIsShowingCurrentPage = true;
  struct TDone {
    bool& flag;
    ~TDone() { flag = false; }
  } done{fIsShowingCurrentPage};
  try {
    CurrentPage = std::clamp(CurrentPage, 0, PageCount() - 1);
    TVisualLabel* pageTemplate = PageTemplate(CurrentPage);
    const TPrintPage& page = *job.PrintPages[std::size_t(CurrentPage)];
    lblGroupingField->clear();
    const TFieldProps* groupingField = job.GroupingField.get();
    if (groupingField == nullptr && pageTemplate)
      if (const TImportSettings* import = ImportSettingsOf(*pageTemplate))
        groupingField = import->GetField_GroupPrintedPagesByThisField();
    if (groupingField)
      lblGroupingField->setText(FormatLangText(
          LangConst("cMsg566"), {groupingField->TemplateVarName(), page.GroupingFieldValue}));
    lblPathToFile->clear();
    if (!page.PrintToFilePath.isEmpty())
      lblPathToFile->setText(LangConst("cMsg423") + QStringLiteral(": ") + page.PrintToFilePath);

    const TVisualLabel* selected = CurrentTemplate();
    if (pageTemplate && selected != pageTemplate) {
      bool holdsSelected = false;
      if (!job.GroupByLabelTemplate && selected)
        for (const TPlacedLabel& label : page.Labels) holdsSelected |= label.Source() == selected;
      if (!holdsSelected) {
        for (std::size_t i = 0; i < job.PrintTemplates.size(); ++i)
          if (job.PrintTemplates[i].get() == pageTemplate) {
            SuspendControlEvents();
            cboxTemplate->setCurrentIndex(static_cast<int>(i));
            ResumeControlEvents();
            const int keep = CurrentPage;
            FillPrinterList();
            ApplyPrinterSelection(true);
            CurrentPage = keep;
            ShowCurrentPage();
            return;
          }
      }
    }
    TemplateType = PageTemplateType(CurrentPage);
    if (TemplateType == ttNormal) {
      const TDrawParams* params = PageDrawParams(CurrentPage);
      TColor back = kWhite;
      QColor backColor = Qt::white;
      if (!job.ExternalPdf && params && params->IsOneLabelPerPage()) {
        backColor = panPreviewBox->palette().color(QPalette::Window);
        back = TColor(backColor.red() | (backColor.green() << 8) | (backColor.blue() << 16));
      }
      QImage picture(visible.size(), QImage::Format_ARGB32_Premultiplied);
      picture.fill(backColor);
      if (params && !picture.isNull()) {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(-visible.topLeft());
        int printed = 0;
        const float scale = float(EffectiveZoom() * ScreenPpi(this) / params->DpiX);
        job.DrawPage(painter, true, CurrentPage, printed, scale, 0, 0, back, false,
                     chbLegendNonPrintable->isChecked(), chbLegendMargins->isChecked());
      }
      ++fPageDrawings;
      pboxPreview->SetPicture(std::move(picture), visible.topLeft());
    } else if (TemplateType == ttPrinterLanguage && !page.Labels.empty()) {
      const TPlacedLabel& first = page.Labels.front();
      const TVisualDesign* design = first.SourceDesign();
      const QString script = design ? design->Source->PrinterScript() : QString();
      TDataRec noRecord;
      TResult evaluation;
      EvaluateContent(script, first.Record() ? first.Record() : &noRecord, nullptr,
                      GetContentTypeOfText(script), nullptr, nullptr, evaluation);
      memoTemplatePreview->setPlainText(evaluation.IsOk() ? evaluation.Val.toString()
                                                          : evaluation.ErrS);
      ++fPageDrawings;
    }
    UpdateControlStates();
  } catch (...) {
    AddToLog(QStringLiteral("Drawing the preview page: ") + CurrentExceptionMessage(), lmtError);
  }
}

void TfrmPreview::GoToPage(int page) {
  CurrentPage = std::clamp(page, 0, std::max(PageCount() - 1, 0));
  UpdateCaption();
  ShowCurrentPage();
}

void TfrmPreview::NextPage() {
  if (CurrentPage < PageCount() - 1) ++CurrentPage;
  UpdateCaption();
  ShowCurrentPage();
}

void TfrmPreview::PreviousPage() {
  if (CurrentPage > 0) --CurrentPage;
  UpdateCaption();
  ShowCurrentPage();
}

// ---- printing and print job files ----

void TfrmPreview::PrintFromDialog() {
  if (!fPrintObject) return;
  TPrintObject& job = *fPrintObject;
  PrintResult.Clear();
  TPrintResult result;
  const QString errors = job.GetFillingPrintPagesErrors();
  if (!errors.isEmpty() && job.EnableUI) {
    if (ShowQuestion(QString(), errors, LangConst("cMsg064"), dbYesNo, 0, 0, dtError) != mrOk) {
      PrintResult.NonPrintJobError = errors;
      return;
    }
    job.IgnoreNonPrintJobError = true;
  }
  timerShowCurrentPage->stop();
  ClearProgramForm(pfPreview, this);
  {
    const TProgramLock lock(ProgramCriticalSection());
    if (TPrintPool* pool = PrintPool()) pool->List(&job);
  }
  const bool modal = isModal();
  if (!modal) hide();
  if (job.CounterPool.HasCounterWithSavedStartNumber()) {
    TResult filled;
    try {
      ++fPageLayoutRuns;
      filled = job.FillPrintPages(true, false, job.CopiesPerLabel(), nullptr, false);
    } catch (...) {
      filled.ErrS = CurrentExceptionMessage();
    }
    result.SetFromTResult(filled);
  }
  if (result.IsOK()) result = job.Print(TWindowHandle(winId()));
  if (!result.IsOK() && job.EnableUI) {
    if (result.ErrS() == kOperationCanceledByUser)
      ShowQuestion(QString(), LangConst("cMsg257"), QString(), dbYes, 0, 0, dtInfo);
    else
      ShowResultQuestion(QString(), result.GetTResult());
  }
  {
    const TProgramLock lock(ProgramCriticalSection());
    if (TPrintPool* pool = PrintPool()) pool->Remove(&job);
  }
  fIsCloseOnPrintButton = true;
  PrintResult = result;
  if (modal) {
    accept();
  } else {
    close();
    deleteLater();
  }
}

QString TfrmPreview::SavePrintJobTo(const QString& fileName) {
  if (!fPrintObject) return QStringLiteral("No print job.");
  try {
    for (const auto& page : fPrintObject->PrintPages)
      for (TPlacedLabel& placed : page->Labels) {
        TVisualLabel* label = placed.get();
        if (label == nullptr) continue;
        label->SetShowDynamicData(true);
        TDpi dpi(300, 300);
        try {
          const TDrawParams& params = GetPrintSettingsForPrint(*label).DrawParams;
          if (params.DpiX > 0) dpi = TDpi(params.DpiX, params.DpiY);
        } catch (...) {
          // A ready label of a print job file keeps its own resolution.
        }
        if (dpi.x() == 72) dpi *= 10;
        label->PrepareForRender(false, dpi);
      }
    return fPrintObject->SaveToFile(fileName);
  } catch (...) {
    return CurrentExceptionMessage();
  }
}

void TfrmPreview::SaveAsPrintJob() {
  if (!fPrintObject) return;
  QStringList names;
  for (int i = 0; i < cboxTemplate->count(); ++i) names << cboxTemplate->itemText(i);
  QString proposed = names.join(QStringLiteral("__"));
  proposed.replace(u'/', u'-').replace(u'\\', u'-');
  for (const QChar bad : QStringLiteral(":*?\"<>|")) proposed.remove(bad);
  QString chosen;
  const QString extension = QStringLiteral(".kpjb");
  if (UserInteraction().SelectFileToSave(
          QString(), proposed + extension, LangConst("cMsg106") + QStringLiteral("|*") + extension,
          extension, LangConst("cMsg276"), TWindowHandle(winId()), chosen) != mrOk ||
      chosen.isEmpty())
    return;
  const QString error = SavePrintJobTo(chosen);
  if (!error.isEmpty()) ShowQuestion(QString(), error, QString(), dbYes, 0, 0, dtNoIcon);
}

QString TfrmPreview::OpenPrintJob(const QString& Location, TWindowHandle HostWindowHandle) {
  try {
    auto job = std::make_unique<TPrintObject>(nullptr, nullptr);
    const QString loaded = job->LoadFromFile(Location);
    if (loaded == QLatin1String(TPrintObject::kOldPrintJobFormat)) {
      const TPrintResult result =
          TPrintHelper::RunPrintOperation(TPrintHelper::TPrintConfig::Init()
                                              .WithTemplateLocation(Location)
                                              .WithShowSettingsBeforePrint(true)
                                              .WithShowModal(true)
                                              .WithHostWindowHandle(HostWindowHandle));
      const QString error = result.ErrS();
      return error == kOperationCanceledByUser ? QString() : error;
    }
    if (!loaded.isEmpty()) return loaded;
    IPrintWindows* windows = PrintWindows();
    if (windows == nullptr)
      return QStringLiteral("The print settings and preview window cannot be shown here.");
    // A dialog that is showing keeps its job and only comes forward, as for any other job.
    if (windows->PreviewIsShowing()) {
      windows->PreviewBringToFront();
      return {};
    }
    TPrintObject* ready = job.get();
    windows->SetPreviewPrintObject(std::move(job));
    const TPrintResult result =
        TPrintHelper::RunPrintOperation(TPrintHelper::TPrintConfig::Init()
                                            .WithPrintObject(ready)
                                            .WithShowSettingsBeforePrint(true)
                                            .WithShowModal(true)
                                            .WithHostWindowHandle(HostWindowHandle));
    const QString error = result.ErrS();
    return error == kOperationCanceledByUser ? QString() : error;
  } catch (...) {
    return CurrentExceptionMessage();
  }
}

// ---- window events ----

void TfrmPreview::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  RegisterUsage(QStringLiteral("previewForm::show"));
  ProcessFirstActivate();
  ShowCurrentPage();
}

void TfrmPreview::closeEvent(QCloseEvent* event) {
  timerShowCurrentPage->stop();
  RegisterUsage(fIsCloseOnPrintButton ? QStringLiteral("previewForm::closeOnPrintButton")
                                      : QStringLiteral("previewForm::close"));
  PrintersOffline.clear();
  QDialog::closeEvent(event);
}

void TfrmPreview::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  ShowCurrentPage();
}

void TfrmPreview::keyPressEvent(QKeyEvent* event) {
  // The arrows stay with the fields that edit text; without a focused control they turn pages.
  const QWidget* focused = focusWidget();
  const bool editing =
      focused && (focused->inherits("QAbstractSpinBox") || focused->inherits("QLineEdit"));
  if (event->key() == Qt::Key_Left && !editing) {
    PreviousPage();
    return;
  }
  if (event->key() == Qt::Key_Right && !editing) {
    NextPage();
    return;
  }
  QDialog::keyPressEvent(event);
}

bool TfrmPreview::eventFilter(QObject* watched, QEvent* event) {
  if (watched == panPreviewBox && event->type() == QEvent::Resize) {
    ShowCurrentPage();
  } else if ((watched == panPreviewBox || watched == pboxPreview) &&
             event->type() == QEvent::Wheel) {
    const auto* wheel = static_cast<QWheelEvent*>(event);
    const bool forward = wheel->angleDelta().y() > 0;
    if ((wheel->modifiers() & Qt::ControlModifier) && TemplateType == ttNormal) {
      SetZoom(forward ? EffectiveZoom() * 1.2 : EffectiveZoom() / 1.2);
    } else if ((wheel->modifiers() & Qt::ShiftModifier) && sbScrollPreviewHor->isVisible()) {
      sbScrollPreviewHor->setValue(sbScrollPreviewHor->value() + (forward ? -1 : 1));
    } else if (sbScrollPreviewVer->isVisible()) {
      sbScrollPreviewVer->setValue(sbScrollPreviewVer->value() + (forward ? -1 : 1));
    } else if (forward) {
      PreviousPage();
    } else {
      NextPage();
    }
    return true;
  } else if (watched == pboxPreview && event->type() == QEvent::MouseButtonPress) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() == Qt::LeftButton) {
      PreviewLastCursor = mouse->globalPosition().toPoint();
      pboxPreview->setCursor(Qt::SizeAllCursor);
    }
  } else if (watched == pboxPreview && event->type() == QEvent::MouseButtonRelease) {
    PreviewLastCursor = {-1, -1};
    pboxPreview->unsetCursor();
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace kp
