/*
 * Lays out the controls that describe a sheet of labels, keeps their numbers consistent with each
 * other and draws a delayed preview. A user's change runs through the reactions wired in
 * Connect(): automatic arrangement is switched off where needed, label size or gaps are worked out
 * again, then AfterEdit() starts the preview timer and calls the Edited hook. Once the reactions
 * are wired, the page's own writes to the boxes hold a THandlersOff, so that they do not count as
 * edits. The boxes hold lengths in the current unit, and dividing by unit_.Factor gives
 * millimetres.
 */
#include "gui/labelproperties/SheetLayoutPage.h"

#include "foundation/LangConst.h"
#include "gui/datawindows/frmItemSelection.h"
#include "gui/shell/WindowRoutines.h"
#include "model/settings/PageFormat.h"
#include "model/settings/UnitOfLength.h"
#include "print/settings/PrintSettings.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <utility>
#include <vector>

namespace kp {

// Copies the numbers as they are, without converting units, so the preview gets them in whatever
// unit the print settings hold.
TStockLayoutPreviewData SheetPreviewDataOf(const TPrintSettings& s) {
  TStockLayoutPreviewData data;
  data.PageSize = QPointF(s.PageSize.X, s.PageSize.Y);
  data.MarginLeft = s.PageMargins.Left;
  data.MarginTop = s.PageMargins.Top;
  data.MarginRight = s.PageMargins.Right;
  data.MarginBottom = s.PageMargins.Bottom;
  data.LabelSize = QPointF(s.LabelSizeX, s.LabelSizeY);
  data.LabelRadius = QPointF(s.LabelRadius.X, s.LabelRadius.Y);
  data.Gaps = QPointF(s.Layout_Gap.X, s.Layout_Gap.Y);
  data.LabelCountX = s.Layout_Count.X;
  data.LabelCountY = s.Layout_Count.Y;
  data.AutoPlacement = s.Layout_AutoPlacement;
  return data;
}

namespace {

// The same number bounds the boxes in each unit, because SetUnit() changes the decimals and the
// step but not the range.
constexpr double kLengthLimit = 99999;
// Counted from the last edit, since each edit starts the timer again.
constexpr int kPreviewDelayMs = 100;
// The three channels are equal, so the byte order of TColor does not matter here, and the grey
// matches the one that paintEvent() fills with.
constexpr TColor kPreviewBackground = 0xF0F0F0;
// The program-wide notice that the unit of length changed.
constexpr int kUnitOfLengthChangedCode = 13;

// The decimals that a display format such as "0.00000 in" shows.
int DecimalsOf(const QString& displayFormat) {
  // Counts the unbroken run of zeros after the dot: "0.00000 in" gives 5, and a format without a
  // dot gives 0. Another character ends the count.
  const qsizetype dot = displayFormat.indexOf(u'.');
  if (dot < 0) return 0;
  int count = 0;
  for (qsizetype i = dot + 1; i < displayFormat.size() && displayFormat[i] == u'0'; ++i) ++count;
  return count;
}

// The minimum of 1 means that Values() cannot report a sheet without a column or a row.
QSpinBox* NewCountBox(const char* name, QWidget* parent) {
  auto* box = new QSpinBox(parent);
  box->setObjectName(QString::fromLatin1(name));
  box->setRange(1, 999999);
  box->setValue(1);
  return box;
}

}  // namespace

// Length box.

TSheetLengthBox::TSheetLengthBox(QWidget* parent) : QDoubleSpinBox(parent) {
  // The range reaches below zero, so the box itself accepts negative lengths.
  setRange(-kLengthLimit, kLengthLimit);
  setDecimals(6);
  // Without tracking, valueChanged waits until the entry is finished, so the sheet is not worked
  // out again from a half-typed number.
  setKeyboardTracking(false);
}

// Changes how the number is shown and stepped, but does not convert it. setDecimals() rounds the
// held value to the new unit's decimals, so a caller that converts must read the value first. The
// blocker keeps that rounding from being reported as an edit.
void TSheetLengthBox::SetUnit(const TUnitOfLengthClass& unit) {
  const QSignalBlocker blocker(this);
  setDecimals(unit.Decimal);
  setSingleStep(unit.Increment);
  shownDecimals_ = DecimalsOf(unit.DisplayFormat);
  setSuffix(u' ' + unit.Name);
  setValue(value());
}

// Leaves the box alone when the new value differs by no more than one part in 100000, so that a
// value that went through a conversion and back does not disturb it. With 210 as the new value, an
// old 210.001 is kept (off by about 0.000005), while 210.01 is replaced (about 0.00005).
void TSheetLengthBox::SetValueTolerant(double newValue) {
  const double old = value();
  // Zero is handled apart because the ratio below divides by the new value.
  if (newValue == 0) {
    if (old != 0) setValue(0);
    return;
  }
  // An old value of 0 gives the ratio 0, which is 1 away from equal, so the new value is written.
  // The second test catches ratios that overflow or are not a number.
  if (std::fabs(old / newValue - 1) > 0.00001 || !std::isfinite(old / newValue)) setValue(newValue);
}

// The unit's display format; the value itself keeps the unit's decimals.
QString TSheetLengthBox::textFromValue(double v) const {
  return locale().toString(v, 'f', shownDecimals_);
}

// The text arrives with the suffix, which has to go before parsing. The locale's reading wins;
// only when it fails are commas taken as decimal points. Under an English locale 1,234 is
// therefore one thousand two hundred and thirty-four, not 1.234. Unreadable text gives the present
// value back.
double TSheetLengthBox::valueFromText(const QString& text) const {
  QString number = text;
  if (!suffix().isEmpty() && number.endsWith(suffix())) number.chop(suffix().size());
  bool ok = false;
  double v = locale().toDouble(number.trimmed(), &ok);
  if (!ok) v = number.trimmed().replace(u',', u'.').toDouble(&ok);
  return ok ? v : value();
}

// Parses in the same two steps as valueFromText(), so what is accepted here can also be read
// there; keep the two in step. The range is not tested.
QValidator::State TSheetLengthBox::validate(QString& text, int& pos) const {
  Q_UNUSED(pos);
  QString number = text;
  if (!suffix().isEmpty() && number.endsWith(suffix())) number.chop(suffix().size());
  number = number.trimmed();
  // An empty box or a lone minus sign is a stage on the way to a number. Rejecting it would keep
  // the user from clearing the box or starting a negative value.
  if (number.isEmpty() || number == u'-') return QValidator::Intermediate;
  bool ok = false;
  locale().toDouble(number, &ok);
  if (!ok) number.replace(u',', u'.').toDouble(&ok);
  return ok ? QValidator::Acceptable : QValidator::Invalid;
}

// Preview.

TSheetPreview::TSheetPreview(QWidget* parent) : QWidget(parent) {
  setMinimumSize(220, 260);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

// Keeps its own copy of the data, because painting happens later, whenever Qt asks for it.
void TSheetPreview::SetData(const TStockLayoutPreviewData& data, bool visible) {
  data_ = data;
  hasData_ = visible;
  update();
}

// Shows plain grey until SetData() has been called with visible set. The painter lives only inside
// that branch, so none is open on this widget when DrawStockLayoutPreview() is handed the widget
// to draw on.
void TSheetPreview::paintEvent(QPaintEvent*) {
  if (!hasData_) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0xF0, 0xF0, 0xF0));
    return;
  }
  DrawStockLayoutPreview(*this, QSizeF(width(), height()), kPreviewBackground, data_);
}

// Page.

TSheetLayoutPage::TSheetLayoutPage(TSheetLayoutWindow window, TUnitOfLengthClass& unit,
                                   QWidget* parent)
    : QWidget(parent), window_(window), unit_(unit) {
  // The order matters: the controls must exist before they are formatted, and the unit is shown
  // before Connect(), so that filling the page does not run the edit reactions. The last call
  // brings the enabled boxes and the orientation picture in line with the starting ticks.
  setObjectName(QStringLiteral("SheetLayoutPage"));
  BuildControls();
  ApplyLengthFormat();
  ShowUnitOfLength();
  Connect();
  UpdateLayoutEnabling();
}

// Creates the controls first and arranges them afterwards, since the rows, the captions and the
// tab order refer to boxes that must already exist.
void TSheetLayoutPage::BuildControls() {
  const auto length = [this](const char* name) {
    auto* box = new TSheetLengthBox(this);
    box->setObjectName(QString::fromLatin1(name));
    return box;
  };
  const auto check = [this](const char* name, const QString& caption) {
    auto* box = new QCheckBox(caption, this);
    box->setObjectName(QString::fromLatin1(name));
    return box;
  };
  const auto pair = [this](QWidget* a, QWidget* b, QWidget* c = nullptr) {
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(a, 1);
    layout->addWidget(new QLabel(QStringLiteral("×"), row));
    layout->addWidget(b, 1);
    if (c) layout->addWidget(c);
    row->setFocusProxy(a);  // the row's caption focuses its first box
    return row;
  };

  cboxUnitOfLength = new QComboBox(this);
  cboxUnitOfLength->setObjectName(QStringLiteral("cboxUnitOfLength"));
  // The position in this list is the unit's ordinal: ShowUnitOfLength() and
  // ConvertLengthControls() cast between the two, so the entries must keep the order of the unit
  // type.
  cboxUnitOfLength->addItems({QStringLiteral("mm"), QStringLiteral("inch"), QStringLiteral("cm")});
  cboxUnitOfLength->setToolTip(QStringLiteral("Unit of length"));
  cboxLayout_PaperOrientation = new QComboBox(this);
  cboxLayout_PaperOrientation->setObjectName(QStringLiteral("cboxLayout_PaperOrientation"));
  // Index 1 means landscape; Landscape() and SetLandscape() rely on it.
  cboxLayout_PaperOrientation->addItems({QStringLiteral("Portrait"), QStringLiteral("Landscape")});
  imgPageOrientationPortrait = new QLabel(QStringLiteral("▯"), this);
  imgPageOrientationPortrait->setObjectName(QStringLiteral("imgPageOrientationPortrait"));
  imgPageOrientationLandscape = new QLabel(QStringLiteral("▭"), this);
  imgPageOrientationLandscape->setObjectName(QStringLiteral("imgPageOrientationLandscape"));
  for (QLabel* picture : {imgPageOrientationPortrait, imgPageOrientationLandscape}) {
    picture->setStyleSheet(QStringLiteral("font-size: 20px; color: #4E729A;"));
    // Both stay hidden until UpdateLayoutEnabling() shows the one that fits the orientation.
    picture->hide();
  }
  sedLayout_PaperSize_Width = length("sedLayout_PaperSize_Width");
  sedLayout_PaperSize_Height = length("sedLayout_PaperSize_Height");
  edLayout_PaperSize = new QLineEdit(this);
  edLayout_PaperSize->setObjectName(QStringLiteral("edLayout_PaperSize"));
  // The text is only ever the name of a preset or the message for a size without one. Sizes are
  // typed into the width and height boxes.
  edLayout_PaperSize->setReadOnly(true);
  edLayout_PaperSize->setToolTip(
      QStringLiteral("Choose a preset size, or enter Width and Height to use a custom size."));
  // The arrow is a button of its own inside the line edit, so its clicks do not reach the event
  // filter installed below and it needs its own connection.
  QAction* pick = edLayout_PaperSize->addAction(style()->standardIcon(QStyle::SP_ArrowDown),
                                                QLineEdit::TrailingPosition);
  connect(pick, &QAction::triggered, this, [this] { ShowPageFormatList(); });
  edLayout_PaperSize->installEventFilter(this);

  sedLabelLayout_HCount = NewCountBox("sedLabelLayout_HCount", this);
  sedLabelLayout_VCount = NewCountBox("sedLabelLayout_VCount", this);
  sedLabelLayout_HGap = length("sedLabelLayout_HGap");
  sedLabelLayout_VGap = length("sedLabelLayout_VGap");
  chbSetLayoutGapManually = check("chbSetLayoutGapManually", QStringLiteral("Set &manually"));
  sedTemplateSizeX = length("sedTemplateSizeX");
  sedTemplateSizeY = length("sedTemplateSizeY");
  chbSetLabelSizeManually = check("chbSetLabelSizeManually", QStringLiteral("Set ma&nually"));
  sedLabelLayout_Margins_Left = length("sedLabelLayout_Margins_Left");
  sedLabelLayout_Margins_Right = length("sedLabelLayout_Margins_Right");
  sedLabelLayout_Margins_Top = length("sedLabelLayout_Margins_Top");
  sedLabelLayout_Margins_Bottom = length("sedLabelLayout_Margins_Bottom");
  sedLabelLayout_HRadius = length("sedLabelLayout_HRadius");
  sedLabelLayout_VRadius = length("sedLabelLayout_VRadius");
  // Matches the ticked "Equal rounding" below; the height then follows the width.
  sedLabelLayout_VRadius->setEnabled(false);
  chbEqualRounding = check("chbEqualRounding", QStringLiteral("Equal rounding"));
  chbEqualRounding->setChecked(true);
  // These two controls exist only in the label properties window, which is why the rest of the
  // page tests the pointers before using them.
  if (window_ == slwLabelProperties) {
    chboxLabelLayout_Auto =
        check("chboxLabelLayout_Auto",
              QStringLiteral("Automatic label arrangement and margins during printing"));
    cboxPrintDirection = new QComboBox(this);
    cboxPrintDirection->setObjectName(QStringLiteral("cboxPrintDirection"));
    cboxPrintDirection->addItems({QStringLiteral("From left to right and from top to bottom"),
                                  QStringLiteral("Top to bottom and left to right")});
  }
  panPreview = new QFrame(this);
  panPreview->setObjectName(QStringLiteral("panPreview"));
  panPreview->setFrameShape(QFrame::StyledPanel);
  pboxPreview = new TSheetPreview(panPreview);
  pboxPreview->setObjectName(QStringLiteral("pboxPreview"));
  auto* previewLayout = new QVBoxLayout(panPreview);
  previewLayout->setContentsMargins(4, 4, 4, 4);
  previewLayout->addWidget(pboxPreview);
  timerShowLayoutPreview = new QTimer(this);
  timerShowLayoutPreview->setObjectName(QStringLiteral("timerShowLayoutPreview"));
  timerShowLayoutPreview->setSingleShot(true);
  timerShowLayoutPreview->setInterval(kPreviewDelayMs);

  auto* paper = new QGroupBox(QStringLiteral("Paper"), this);
  auto* paperForm = new QFormLayout(paper);
  auto* orientationRow = new QWidget(paper);
  auto* orientationLayout = new QHBoxLayout(orientationRow);
  orientationLayout->setContentsMargins(0, 0, 0, 0);
  orientationLayout->addWidget(cboxLayout_PaperOrientation, 1);
  orientationLayout->addWidget(imgPageOrientationPortrait);
  orientationLayout->addWidget(imgPageOrientationLandscape);
  paperForm->addRow(QStringLiteral("Orientation:"), orientationRow);
  paperForm->addRow(QStringLiteral("Si&ze (width × height):"),
                    pair(sedLayout_PaperSize_Width, sedLayout_PaperSize_Height));
  paperForm->addRow(QStringLiteral("Preset:"), edLayout_PaperSize);

  auto* labels = new QGroupBox(QStringLiteral("Labels"), this);
  auto* labelsForm = new QFormLayout(labels);
  labelsForm->addRow(QStringLiteral("Count (&across × down):"),
                     pair(sedLabelLayout_HCount, sedLabelLayout_VCount));
  labelsForm->addRow(QStringLiteral("&Gap (across × down):"),
                     pair(sedLabelLayout_HGap, sedLabelLayout_VGap, chbSetLayoutGapManually));
  labelsForm->addRow(QStringLiteral("&Width:"), sedTemplateSizeX);
  auto* heightRow = new QWidget(labels);
  auto* heightLayout = new QHBoxLayout(heightRow);
  heightLayout->setContentsMargins(0, 0, 0, 0);
  heightLayout->addWidget(sedTemplateSizeY, 1);
  heightLayout->addWidget(chbSetLabelSizeManually);
  heightRow->setFocusProxy(sedTemplateSizeY);
  labelsForm->addRow(QStringLiteral("&Height:"), heightRow);
  if (cboxPrintDirection)
    labelsForm->addRow(QStringLiteral("Print direction:"), cboxPrintDirection);
  if (chboxLabelLayout_Auto) labelsForm->addRow(chboxLabelLayout_Auto);

  auto* margins = new QGroupBox(QStringLiteral("Margins"), this);
  auto* marginsGrid = new QGridLayout(margins);
  const auto buddy = [margins](const QString& text, QWidget* box) {
    auto* caption = new QLabel(text, margins);
    caption->setBuddy(box);
    return caption;
  };
  marginsGrid->addWidget(buddy(QStringLiteral("&Left:"), sedLabelLayout_Margins_Left), 0, 0);
  marginsGrid->addWidget(sedLabelLayout_Margins_Left, 0, 1);
  marginsGrid->addWidget(buddy(QStringLiteral("&Right:"), sedLabelLayout_Margins_Right), 0, 2);
  marginsGrid->addWidget(sedLabelLayout_Margins_Right, 0, 3);
  marginsGrid->addWidget(buddy(QStringLiteral("&Top:"), sedLabelLayout_Margins_Top), 1, 0);
  marginsGrid->addWidget(sedLabelLayout_Margins_Top, 1, 1);
  marginsGrid->addWidget(buddy(QStringLiteral("&Bottom:"), sedLabelLayout_Margins_Bottom), 1, 2);
  marginsGrid->addWidget(sedLabelLayout_Margins_Bottom, 1, 3);

  auto* rounding = new QGroupBox(QStringLiteral("Corner rounding"), this);
  auto* roundingGrid = new QGridLayout(rounding);
  roundingGrid->addWidget(new QLabel(QStringLiteral("Width:"), rounding), 0, 0);
  roundingGrid->addWidget(sedLabelLayout_HRadius, 0, 1);
  roundingGrid->addWidget(new QLabel(QStringLiteral("Height:"), rounding), 0, 2);
  roundingGrid->addWidget(sedLabelLayout_VRadius, 0, 3);
  roundingGrid->addWidget(chbEqualRounding, 1, 1, 1, 3);

  auto* column = new QVBoxLayout;
  if (window_ == slwLabelProperties) {
    auto* unitRow = new QHBoxLayout;
    unitRow->addWidget(new QLabel(QStringLiteral("Unit:"), this));
    unitRow->addWidget(cboxUnitOfLength);
    unitRow->addStretch(1);
    column->addLayout(unitRow);
  }
  column->addWidget(paper);
  column->addWidget(labels);
  column->addWidget(margins);
  column->addWidget(rounding);
  column->addStretch(1);
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(column, 3);
  layout->addWidget(panPreview, 2);

  // Tab goes down the page in reading order.
  std::vector<QWidget*> order = {cboxUnitOfLength,          cboxLayout_PaperOrientation,
                                 sedLayout_PaperSize_Width, sedLayout_PaperSize_Height,
                                 edLayout_PaperSize,        sedLabelLayout_HCount,
                                 sedLabelLayout_VCount,     sedLabelLayout_HGap,
                                 sedLabelLayout_VGap,       chbSetLayoutGapManually,
                                 sedTemplateSizeX,          sedTemplateSizeY,
                                 chbSetLabelSizeManually};
  // One test covers both controls, because they are created together.
  if (cboxPrintDirection) order.insert(order.end(), {cboxPrintDirection, chboxLabelLayout_Auto});
  order.insert(order.end(), {sedLabelLayout_Margins_Left, sedLabelLayout_Margins_Right,
                             sedLabelLayout_Margins_Top, sedLabelLayout_Margins_Bottom,
                             sedLabelLayout_HRadius, sedLabelLayout_VRadius, chbEqualRounding});
  // Each call places the second widget straight after the first, so the pairs have to be set from
  // front to back.
  for (size_t i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
}

// The lengths that carry a unit; the two counts are left out because they have none.
// ConvertLengthControls() matches saved values to boxes by position, so the order must be the same
// on each call. A length box missing here would get neither the unit's format nor the conversion.
std::vector<TSheetLengthBox*> TSheetLayoutPage::LengthBoxes() const {
  return {sedTemplateSizeX,
          sedTemplateSizeY,
          sedLabelLayout_HRadius,
          sedLabelLayout_VRadius,
          sedLabelLayout_HGap,
          sedLabelLayout_VGap,
          sedLabelLayout_Margins_Left,
          sedLabelLayout_Margins_Right,
          sedLabelLayout_Margins_Top,
          sedLabelLayout_Margins_Bottom,
          sedLayout_PaperSize_Width,
          sedLayout_PaperSize_Height};
}

// The helper gives each number box the same frame: do nothing while handlers are off, run the
// box's own reaction, then AfterEdit(). The reaction is captured by value because it has to
// outlive this function.
void TSheetLayoutPage::Connect() {
  const auto onValue = [this](QAbstractSpinBox* box, std::function<void()> reaction) {
    const auto run = [this, reaction] {
      if (HandlersOff()) return;
      reaction();
      AfterEdit();
    };
    // The two kinds of box have separate valueChanged signals, so the actual class decides which
    // one is connected.
    if (auto* length = qobject_cast<QDoubleSpinBox*>(box))
      connect(length, &QDoubleSpinBox::valueChanged, this, run);
    else if (auto* count = qobject_cast<QSpinBox*>(box))
      connect(count, &QSpinBox::valueChanged, this, run);
  };
  for (QSpinBox* count : {sedLabelLayout_HCount, sedLabelLayout_VCount})
    onValue(count, [this] {
      // Must come before the calculation: CalcLabelSizeFromSheet() returns at once while automatic
      // arrangement is ticked, and the new count would then leave the label size as it was.
      BeforeArrangementEdit();
      RecalcLayout();
    });
  for (TSheetLengthBox* gap : {sedLabelLayout_HGap, sedLabelLayout_VGap})
    onValue(gap, [this] {
      BeforeArrangementEdit();
      // A new gap changes the label size, unless the size is set by hand; then both stand as
      // typed.
      if (!chbSetLabelSizeManually->isChecked()) CalcLabelSizeFromSheet();
    });
  for (TSheetLengthBox* size : {sedTemplateSizeX, sedTemplateSizeY})
    onValue(size, [this] {
      BeforeArrangementEdit();
      // The mirror case: a new label size changes the gaps, unless they are set by hand.
      if (!chbSetLayoutGapManually->isChecked()) CalcGapsFromSheet();
    });
  for (TSheetLengthBox* margin : {sedLabelLayout_Margins_Left, sedLabelLayout_Margins_Right,
                                  sedLabelLayout_Margins_Top, sedLabelLayout_Margins_Bottom})
    onValue(margin, [this] {
      BeforeArrangementEdit();
      RecalcLayout();
    });
  for (TSheetLengthBox* paper : {sedLayout_PaperSize_Width, sedLayout_PaperSize_Height})
    onValue(paper, [this] {
      BeforeArrangementEdit();
      RecalcLayout();
      // Only the name is looked up. Applying the preset here would write to the paper boxes that
      // the user is editing.
      SyncPageFormatName();
    });
  // While rounding is equal, the height copies the width. Handlers are off for the copy, so the
  // one edit does not run AfterEdit() twice.
  onValue(sedLabelLayout_HRadius, [this] {
    if (chbEqualRounding->isChecked()) {
      const THandlersOff off(*this);
      sedLabelLayout_VRadius->setValue(sedLabelLayout_HRadius->value());
    }
  });
  // Nothing else depends on this height, but the empty reaction still brings the preview and the
  // Edited call.
  onValue(sedLabelLayout_VRadius, [] {});
  // Unticking hands the value back to the calculation, so the layout is worked out again straight
  // away. Unlike the number boxes, these ticks do not switch automatic arrangement off.
  for (QCheckBox* manual : {chbSetLayoutGapManually, chbSetLabelSizeManually})
    connect(manual, &QCheckBox::toggled, this, [this] {
      if (HandlersOff()) return;
      UpdateLayoutEnabling();
      RecalcLayout();
      AfterEdit();
    });
  connect(chbEqualRounding, &QCheckBox::toggled, this, [this](bool on) {
    if (HandlersOff()) return;
    sedLabelLayout_VRadius->setEnabled(!on);
    // In the label properties window the height takes over the width as soon as the box is ticked.
    // Elsewhere it keeps its value until the width is next edited.
    if (on && window_ == slwLabelProperties) {
      const THandlersOff off(*this);
      sedLabelLayout_VRadius->setValue(sedLabelLayout_HRadius->value());
    }
    AfterEdit();
  });
  connect(cboxUnitOfLength, &QComboBox::currentIndexChanged, this, [this] {
    if (HandlersOff()) return;
    ConvertLengthControls();
    AfterEdit();
  });
  connect(cboxLayout_PaperOrientation, &QComboBox::currentIndexChanged, this, [this] {
    if (HandlersOff()) return;
    RotateSheetLayout();
    AfterEdit();
  });
  if (cboxPrintDirection)
    connect(cboxPrintDirection, &QComboBox::currentIndexChanged, this, [this] {
      if (!HandlersOff()) AfterEdit();
    });
  connect(timerShowLayoutPreview, &QTimer::timeout, this, [this] {
    timerShowLayoutPreview->stop();
    DrawLayoutPreview();
  });
}

// An arrangement edited by hand cannot stay automatic, so the tick is removed and the owner is
// told through UntickAuto. Handlers stay off until the hook returns, so boxes that it writes to do
// not start reactions of their own. Without the tick box, or with it unticked, nothing happens.
void TSheetLayoutPage::BeforeArrangementEdit() {
  if (chboxLabelLayout_Auto && chboxLabelLayout_Auto->isChecked()) {
    const THandlersOff off(*this);
    chboxLabelLayout_Auto->setChecked(false);
    if (UntickAuto) UntickAuto();
  }
}

void TSheetLayoutPage::AfterEdit() {
  RestartPreviewTimer();
  if (Edited) Edited();
}

// The lengths are in the unit now shown, not in millimetres; a caller that needs millimetres
// divides by unit_.Factor, as CalcGapsFromSheet() does.
TSheetValues TSheetLayoutPage::Values() const {
  TSheetValues v;
  v.PaperWidth = sedLayout_PaperSize_Width->value();
  v.PaperHeight = sedLayout_PaperSize_Height->value();
  v.CountX = sedLabelLayout_HCount->value();
  v.CountY = sedLabelLayout_VCount->value();
  v.GapX = sedLabelLayout_HGap->value();
  v.GapY = sedLabelLayout_VGap->value();
  v.LabelWidth = sedTemplateSizeX->value();
  v.LabelHeight = sedTemplateSizeY->value();
  v.RadiusX = sedLabelLayout_HRadius->value();
  v.RadiusY = sedLabelLayout_VRadius->value();
  v.MarginLeft = sedLabelLayout_Margins_Left->value();
  v.MarginRight = sedLabelLayout_Margins_Right->value();
  v.MarginTop = sedLabelLayout_Margins_Top->value();
  v.MarginBottom = sedLabelLayout_Margins_Bottom->value();
  return v;
}

// Expects lengths in the unit now shown. Counts below 1 are raised to 1. Nothing is worked out
// from the new values and no preview is started, so stored sizes and gaps go in as they are; the
// caller sees to the rest.
void TSheetLayoutPage::SetValues(const TSheetValues& v) {
  const THandlersOff off(*this);
  sedLayout_PaperSize_Width->SetValueTolerant(v.PaperWidth);
  sedLayout_PaperSize_Height->SetValueTolerant(v.PaperHeight);
  sedLabelLayout_HCount->setValue(std::max(1, v.CountX));
  sedLabelLayout_VCount->setValue(std::max(1, v.CountY));
  sedLabelLayout_HGap->SetValueTolerant(v.GapX);
  sedLabelLayout_VGap->SetValueTolerant(v.GapY);
  sedTemplateSizeX->SetValueTolerant(v.LabelWidth);
  sedTemplateSizeY->SetValueTolerant(v.LabelHeight);
  sedLabelLayout_HRadius->SetValueTolerant(v.RadiusX);
  sedLabelLayout_VRadius->SetValueTolerant(v.RadiusY);
  sedLabelLayout_Margins_Left->SetValueTolerant(v.MarginLeft);
  sedLabelLayout_Margins_Right->SetValueTolerant(v.MarginRight);
  sedLabelLayout_Margins_Top->SetValueTolerant(v.MarginTop);
  sedLabelLayout_Margins_Bottom->SetValueTolerant(v.MarginBottom);
}

bool TSheetLayoutPage::Landscape() const {
  return cboxLayout_PaperOrientation->currentIndex() == 1;
}

// Sets the choice without turning the sheet: with handlers off, RotateSheetLayout() does not run
// as it does when the user picks an orientation. The pictures are therefore refreshed here.
void TSheetLayoutPage::SetLandscape(bool landscape) {
  const THandlersOff off(*this);
  cboxLayout_PaperOrientation->setCurrentIndex(landscape ? 1 : 0);
  UpdateLayoutEnabling();
}

// Changes the format only. When the unit itself changes, the numbers need ConvertLengthControls()
// as well.
void TSheetLayoutPage::ApplyLengthFormat() {
  for (TSheetLengthBox* box : LengthBoxes()) box->SetUnit(unit_);
}

void TSheetLayoutPage::ShowUnitOfLength() {
  const THandlersOff off(*this);
  cboxUnitOfLength->setCurrentIndex(static_cast<int>(unit_.UnitOfLength()));
}

// Switches the unit first, because that supplies both the previous and the new factor, and then
// carries the lengths over.
void TSheetLayoutPage::ConvertLengthControls() {
  unit_.SetUnitOfLength(UnitOfLengthFromOrdinal(cboxUnitOfLength->currentIndex()));
  const THandlersOff off(*this);
  std::vector<double> values;
  // Read before the new format is applied, which would round the old numbers to the new unit's
  // decimals.
  for (TSheetLengthBox* box : LengthBoxes()) values.push_back(box->value());
  ApplyLengthFormat();
  // A factor is the number of units in one millimetre, so the value goes through millimetres: from
  // mm (1) to cm (0.1), 210 becomes 210 / 1 * 0.1 = 21. A previous factor that is not positive
  // counts as 1, which avoids a division by zero.
  const double previous = unit_.PrevFactor > 0 ? unit_.PrevFactor : 1;
  size_t i = 0;
  for (TSheetLengthBox* box : LengthBoxes()) box->setValue(values[i++] / previous * unit_.Factor);
  // The hook and the program-wide notice come last, when the boxes already show the converted
  // numbers. Handlers are still off while both run.
  if (UnitChanged) UnitChanged();
  BroadcastMessageToForms(kUnitOfLengthChangedCode, -1, window(), false);
}

void TSheetLayoutPage::RotateSheetLayout() {
  {
    // With handlers on, the first paper box written would start a calculation from a half-turned
    // sheet. The values are read together, turned, and written back together.
    const THandlersOff off(*this);
    TSheetValues v = Values();
    RotateSheet(v);
    sedLayout_PaperSize_Width->setValue(v.PaperWidth);
    sedLayout_PaperSize_Height->setValue(v.PaperHeight);
    sedLabelLayout_HCount->setValue(v.CountX);
    sedLabelLayout_VCount->setValue(v.CountY);
    sedLabelLayout_HGap->setValue(v.GapX);
    sedLabelLayout_VGap->setValue(v.GapY);
    sedTemplateSizeX->setValue(v.LabelWidth);
    sedTemplateSizeY->setValue(v.LabelHeight);
    sedLabelLayout_HRadius->setValue(v.RadiusX);
    sedLabelLayout_VRadius->setValue(v.RadiusY);
    sedLabelLayout_Margins_Left->setValue(v.MarginLeft);
    sedLabelLayout_Margins_Right->setValue(v.MarginRight);
    sedLabelLayout_Margins_Top->setValue(v.MarginTop);
    sedLabelLayout_Margins_Bottom->setValue(v.MarginBottom);
  }
  UpdateLayoutEnabling();
  RestartPreviewTimer();
}

// Works out the label size from the paper, margins, counts and gaps. Under automatic arrangement
// it leaves the boxes untouched.
void TSheetLayoutPage::CalcLabelSizeFromSheet() {
  if (chboxLabelLayout_Auto && chboxLabelLayout_Auto->isChecked()) return;
  const THandlersOff off(*this);
  // Gaps that are not set by hand give way to the labels. They must be zero before Values() is
  // read, because the calculation takes them from there.
  if (!chbSetLayoutGapManually->isChecked()) {
    sedLabelLayout_HGap->setValue(0);
    sedLabelLayout_VGap->setValue(0);
  }
  TSheetValues v = Values();
  // The kp:: prefix picks the free function; without it the name would mean this method.
  kp::CalcLabelSizeFromSheet(v);
  sedTemplateSizeX->setValue(v.LabelWidth);
  sedTemplateSizeY->setValue(v.LabelHeight);
}

void TSheetLayoutPage::CalcGapsFromSheet() {
  // The stock layout editor keeps the gaps its boxes hold.
  if (!ComputeGaps) return;
  // ComputeGaps works in millimetres, so the lengths are converted on the way in and the two gaps
  // on the way out. In centimetres (factor 0.1) a label width of 5 goes in as 50, and a resulting
  // gap of 3 is written as 0.3. The other boxes are not written back.
  const THandlersOff off(*this);
  const double factor = unit_.Factor > 0 ? unit_.Factor : 1;
  TSheetValues v = Values();
  TSheetValues mm = v;
  for (double* length :
       {&mm.PaperWidth, &mm.PaperHeight, &mm.GapX, &mm.GapY, &mm.LabelWidth, &mm.LabelHeight,
        &mm.RadiusX, &mm.RadiusY, &mm.MarginLeft, &mm.MarginRight, &mm.MarginTop, &mm.MarginBottom})
    *length /= factor;
  ComputeGaps(mm);
  sedLabelLayout_HGap->setValue(mm.GapX * factor);
  sedLabelLayout_VGap->setValue(mm.GapY * factor);
}

// The label size has priority: if it is not set by hand, it is the one worked out, whatever the
// gap tick says. The gaps are worked out only when the size is manual and they are not. With both
// manual, nothing moves.
void TSheetLayoutPage::RecalcLayout() {
  if (!chbSetLabelSizeManually->isChecked())
    CalcLabelSizeFromSheet();
  else if (!chbSetLayoutGapManually->isChecked())
    CalcGapsFromSheet();
}

// The position in the list of the preset with this paper size and orientation, or -1 when there is
// no list or no match. The size is looked up in millimetres, so 21 cm is searched as 21 / 0.1 =
// 210. The lookup returns a pointer, which the loop turns into an index.
int TSheetLayoutPage::FindCurrentPageFormat() const {
  if (!pageFormats_) return -1;
  const double factor = unit_.Factor > 0 ? unit_.Factor : 1;
  const TPageFormat* found =
      pageFormats_->FindPageFormatBySize(QPointF(sedLayout_PaperSize_Width->value() / factor,
                                                 sedLayout_PaperSize_Height->value() / factor),
                                         Landscape(), true);
  if (!found) return -1;
  for (size_t i = 0; i < pageFormats_->Items.size(); ++i)
    if (pageFormats_->Items[i].get() == found) return static_cast<int>(i);
  return -1;
}

// Writes the preset's size into the paper boxes and works the layout out again. An index outside
// the list only shows the message for a size without a preset and leaves the boxes alone. It does
// not call Edited, so callers acting for the user do that themselves.
void TSheetLayoutPage::ApplyPageFormat(int index) {
  if (!pageFormats_ || index < 0 || index >= static_cast<int>(pageFormats_->Items.size())) {
    edLayout_PaperSize->setText(LangConst("cMsg205"));
    return;
  }
  const TPageFormat& format = *pageFormats_->Items[static_cast<size_t>(index)];
  edLayout_PaperSize->setText(format.Caption.isEmpty() ? format.Name : format.Caption);
  // The hook, when set, decides the orientation in place of the combo box.
  const bool landscape = PresetLandscape ? PresetLandscape() : Landscape();
  {
    const THandlersOff off(*this);
    // Presets are stored in millimetres, and landscape swaps the sides: 210 by 297 in centimetres
    // becomes 29.7 wide and 21 high.
    const double w = (landscape ? format.SizeMMY : format.SizeMMX) * unit_.Factor;
    const double h = (landscape ? format.SizeMMX : format.SizeMMY) * unit_.Factor;
    sedLayout_PaperSize_Width->SetValueTolerant(w);
    sedLayout_PaperSize_Height->SetValueTolerant(h);
  }
  // The paper boxes were written with handlers off, so their usual calculation and preview have to
  // be started here.
  RecalcLayout();
  RestartPreviewTimer();
}

// The paper boxes already hold the preset's size: only its name changes, so that loading a
// label keeps its stored label size and automatic arrangement.
void TSheetLayoutPage::SyncPageFormatName() {
  // An index of 0 or more also means that pageFormats_ is set, so the list is only used on that
  // branch.
  const int index = FindCurrentPageFormat();
  edLayout_PaperSize->setText(
      index < 0 ? LangConst("cMsg205")
                : (pageFormats_->Items[static_cast<size_t>(index)]->Caption.isEmpty()
                       ? pageFormats_->Items[static_cast<size_t>(index)]->Name
                       : pageFormats_->Items[static_cast<size_t>(index)]->Caption));
}

void TSheetLayoutPage::ShowPageFormatList() {
  if (!pageFormats_ || pageFormats_->Items.empty()) return;
  QMenu menu(this);
  menu.setObjectName(QStringLiteral("PageFormatList"));
  const int current = FindCurrentPageFormat();
  for (size_t i = 0; i < pageFormats_->Items.size(); ++i) {
    const TPageFormat& format = *pageFormats_->Items[i];
    QAction* item = menu.addAction(format.Caption.isEmpty() ? format.Name : format.Caption);
    // The action carries the list index, which is what ApplyPageFormat() takes; captions need not
    // be unique.
    item->setData(static_cast<int>(i));
    item->setCheckable(true);
    item->setChecked(static_cast<int>(i) == current);
    if (static_cast<int>(i) == current) menu.setActiveAction(item);
  }
  QAction* chosen =
      menu.exec(edLayout_PaperSize->mapToGlobal(QPoint(0, edLayout_PaperSize->height())));
  // A menu closed without a choice changes nothing, not even the automatic arrangement.
  if (!chosen) return;
  // Has to precede ApplyPageFormat(), whose calculation of the label size is skipped while
  // automatic arrangement is ticked.
  BeforeArrangementEdit();
  ApplyPageFormat(chosen->data().toInt());
  // ApplyPageFormat() has already started the preview timer, so only the Edited half of
  // AfterEdit() is left to do.
  if (Edited) Edited();
}

// Moves to the neighbouring preset without opening the list. A custom size has no place in the
// list, so there is nothing to step from, and the ends do not wrap round: stepping up from index 0
// does nothing.
void TSheetLayoutPage::StepPageFormat(bool up) {
  const int current = FindCurrentPageFormat();
  if (current < 0 || !pageFormats_) return;
  const int next = up ? current - 1 : current + 1;
  if (next < 0 || next >= static_cast<int>(pageFormats_->Items.size())) return;
  BeforeArrangementEdit();
  ApplyPageFormat(next);
  if (Edited) Edited();
}

// Makes the read-only line edit act as a drop-down list. Returning true keeps the event from the
// line edit; Taken does so without any action, while Pass and other events go on to the usual
// handling.
bool TSheetLayoutPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edLayout_PaperSize) {
    if (event->type() == QEvent::MouseButtonRelease) {
      ShowPageFormatList();
      return true;
    }
    if (event->type() == QEvent::KeyPress) {
      switch (PickListKeyOf(*static_cast<QKeyEvent*>(event))) {
        case TPickListKey::Open:
          ShowPageFormatList();
          return true;
        case TPickListKey::Previous:
          StepPageFormat(true);
          return true;
        case TPickListKey::Next:
          StepPageFormat(false);
          return true;
        case TPickListKey::Taken:
          return true;
        case TPickListKey::Pass:
          break;
      }
    }
  }
  return QWidget::eventFilter(watched, event);
}

// Each call pushes the drawing back by the full delay. Edits at 0, 60 and 120 ms therefore give
// one drawing at about 220 ms.
void TSheetLayoutPage::RestartPreviewTimer() {
  timerShowLayoutPreview->stop();
  timerShowLayoutPreview->start();
}

// With no PreviewWanted hook the preview counts as wanted, but without CopyToModel there is no
// data to draw. A drawing skipped here is not made up for later; it takes another start of the
// timer.
void TSheetLayoutPage::DrawLayoutPreview() {
  const bool wanted = !PreviewWanted || PreviewWanted();
  if (!wanted || !CopyToModel) return;
  pboxPreview->SetData(CopyToModel(), true);
}

// Derives the state from the ticks and the orientation alone, so it can be called at any time. It
// must be called after either is changed with handlers off, since no reaction does it then. A box
// that the page works out itself is disabled, and one of the two orientation pictures is shown.
void TSheetLayoutPage::UpdateLayoutEnabling() {
  sedTemplateSizeX->setEnabled(chbSetLabelSizeManually->isChecked());
  sedTemplateSizeY->setEnabled(chbSetLabelSizeManually->isChecked());
  sedLabelLayout_HGap->setEnabled(chbSetLayoutGapManually->isChecked());
  sedLabelLayout_VGap->setEnabled(chbSetLayoutGapManually->isChecked());
  sedLabelLayout_VRadius->setEnabled(!chbEqualRounding->isChecked());
  imgPageOrientationPortrait->setVisible(!Landscape());
  imgPageOrientationLandscape->setVisible(Landscape());
}

}  // namespace kp
