/*
 * Builds the controls for placing labels on the page and passes clicks and states between them and
 * the print dialog model. The constructor makes each input through a helper of the base tab,
 * giving it its model field and object name, and then puts it into one of four group boxes. The
 * two size buttons call the model directly. ShowStates goes the other way: it takes the states the
 * model worked out and sets the marks and the one field that can be locked. The tab decides
 * nothing itself, so a rule about counts, sizes or radii belongs in the model.
 */
#include "gui/printing/dialog/PrintDialogArrangementTab.h"

#include "gui/printing/dialog/PrintDialogMarkButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace kp {

using F = TPrintDialogField;

TPrintDialogArrangementTab::TPrintDialogArrangementTab(TPrintDialogModel& model, QWidget* parent)
    : TPrintDialogTab(model, parent) {
  setObjectName(QStringLiteral("tsPrintOpt_LabelArrangement"));
  auto* arrangementLayout = new QVBoxLayout(this);
  auto* grid = new QGroupBox(QStringLiteral("Label arrangement"), this);
  auto* gridLayout = new QGridLayout(grid);
  // Qt's default keyboard order is the order of creation, so creating these inputs in another
  // order changes how Tab moves through the group even if the grid stays the same.
  chboxLabelLayout_Auto =
      NewFlag(QStringLiteral("Auto"), grid, F::AutoPlacement, "chboxLabelLayout_Auto");
  sedLabelLayout_HCount = NewWhole(grid, F::CountAcross, "sedLabelLayout_HCount");
  sedLabelLayout_VCount = NewWhole(grid, F::CountDown, "sedLabelLayout_VCount");
  btnLabelCount_Error = NewMark(grid, TPrintDialogMarkKind::Error, "btnLabelCount_Error");
  sedLabelLayout_HGap = NewLength(grid, F::GapAcross, "sedLabelLayout_HGap");
  sedLabelLayout_VGap = NewLength(grid, F::GapDown, "sedLabelLayout_VGap");
  cboxPrintDirection = NewChoice(grid, F::PrintDirection, "cboxPrintDirection");
  sedLabelLayout_StartPrintingWith_Row =
      NewWhole(grid, F::StartRow, "sedLabelLayout_StartPrintingWith_Row");
  sedLabelLayout_StartPrintingWith_Column =
      NewWhole(grid, F::StartColumn, "sedLabelLayout_StartPrintingWith_Column");
  chbRotate180 =
      NewFlag(QStringLiteral("Rotate label 180\u00b0"), grid, F::Rotate180, "chbRotate180");
  // The grid has four columns: caption, across, down and mark. This box spans the first three and
  // leaves the mark column free.
  gridLayout->addWidget(chboxLabelLayout_Auto, 0, 0, 1, 3);
  // The pair captions wrap rather than lose their ends where the length boxes take the width.
  const auto pairCaption = [grid](const QString& text) {
    auto* caption = new QLabel(text, grid);
    caption->setWordWrap(true);
    return caption;
  };
  gridLayout->addWidget(pairCaption(QStringLiteral("Count (across \u00d7 down):")), 1, 0);
  gridLayout->addWidget(sedLabelLayout_HCount, 1, 1);
  gridLayout->addWidget(sedLabelLayout_VCount, 1, 2);
  gridLayout->addWidget(btnLabelCount_Error, 1, 3);
  gridLayout->addWidget(pairCaption(QStringLiteral("Gap (across \u00d7 down):")), 2, 0);
  gridLayout->addWidget(sedLabelLayout_HGap, 2, 1);
  gridLayout->addWidget(sedLabelLayout_VGap, 2, 2);
  // The long caption spans all four columns; in column 0 alone it would widen that column for each
  // pair row above.
  gridLayout->addWidget(new QLabel(QStringLiteral("Print direction:"), grid), 3, 0, 1, 4);
  gridLayout->addWidget(cboxPrintDirection, 4, 0, 1, 4);
  gridLayout->addWidget(new QLabel(QStringLiteral("Start printing from row and column:"), grid), 5,
                        0, 1, 4);
  // Column 0 stays empty in this row, so row and column line up under the count and gap boxes.
  gridLayout->addWidget(sedLabelLayout_StartPrintingWith_Row, 6, 1);
  gridLayout->addWidget(sedLabelLayout_StartPrintingWith_Column, 6, 2);
  gridLayout->addWidget(chbRotate180, 7, 0, 1, 4);
  // Spare width goes to the captions, and the number boxes keep their own width.
  gridLayout->setColumnStretch(0, 1);
  arrangementLayout->addWidget(grid);

  auto* offset = new QGroupBox(QStringLiteral("Label offset"), this);
  auto* offsetLayout = new QHBoxLayout(offset);
  sedPrintOffsetLeft = NewLength(offset, F::OffsetLeft, "sedPrintOffsetLeft");
  sedPrintOffsetTop = NewLength(offset, F::OffsetTop, "sedPrintOffsetTop");
  offsetLayout->addWidget(new QLabel(QStringLiteral("Left:"), offset));
  offsetLayout->addWidget(sedPrintOffsetLeft);
  offsetLayout->addWidget(new QLabel(QStringLiteral("Top:"), offset));
  offsetLayout->addWidget(sedPrintOffsetTop);
  arrangementLayout->addWidget(offset);

  auto* labelSize = new QGroupBox(QStringLiteral("Label size"), this);
  auto* labelSizeColumn = new QVBoxLayout(labelSize);
  // Made without a parent on purpose of nesting: addLayout hands it to the group's column, which
  // owns it from then on.
  auto* labelSizeLayout = new QHBoxLayout();
  labelSizeColumn->addLayout(labelSizeLayout);
  sedTemplateSizeX = NewLength(labelSize, F::LabelWidth, "sedTemplateSizeX");
  sedTemplateSizeY = NewLength(labelSize, F::LabelHeight, "sedTemplateSizeY");
  btnLabelSize_Warning = NewMark(labelSize, TPrintDialogMarkKind::Warning, "btnLabelSize_Warning");
  labelSizeLayout->addWidget(new QLabel(QStringLiteral("Width:"), labelSize));
  labelSizeLayout->addWidget(sedTemplateSizeX);
  labelSizeLayout->addWidget(new QLabel(QStringLiteral("Height:"), labelSize));
  labelSizeLayout->addWidget(sedTemplateSizeY);
  labelSizeLayout->addWidget(btnLabelSize_Warning);
  auto* labelSizeButtons = new QHBoxLayout();
  btnApplyLabelSizeFromTemplate = new QPushButton(QStringLiteral("Apply from label"), labelSize);
  btnApplyLabelSizeFromTemplate->setObjectName(QStringLiteral("btnApplyLabelSizeFromTemplate"));
  btnApplyLabelSizeFromTemplate->setToolTip(
      QStringLiteral("Label size is defined in Label properties."));
  btnFitToPage = new QPushButton(QStringLiteral("Fit to page"), labelSize);
  btnFitToPage->setObjectName(QStringLiteral("btnFitToPage"));
  // Both buttons change the model's fields, and the model then reports the change through its
  // hook; nothing is written into the size boxes here.
  connect(btnApplyLabelSizeFromTemplate, &QPushButton::clicked, this,
          [this] { model_.ApplyLabelSizeFromLabel(); });
  connect(btnFitToPage, &QPushButton::clicked, this, [this] { model_.FitLabelSizeToPage(); });
  labelSizeButtons->addWidget(btnApplyLabelSizeFromTemplate);
  labelSizeButtons->addWidget(btnFitToPage);
  labelSizeButtons->addStretch(1);
  labelSizeColumn->addLayout(labelSizeButtons);
  arrangementLayout->addWidget(labelSize);

  auto* rounding = new QGroupBox(QStringLiteral("Corner rounding"), this);
  auto* roundingLayout = new QHBoxLayout(rounding);
  sedLabelLayout_HRadius = NewLength(rounding, F::RadiusAcross, "sedLabelLayout_HRadius");
  sedLabelLayout_VRadius = NewLength(rounding, F::RadiusDown, "sedLabelLayout_VRadius");
  chbEqualRounding =
      NewFlag(QStringLiteral("Equal rounding"), rounding, F::EqualRounding, "chbEqualRounding");
  // Equal rounding starts switched on in the model's field table, so the second radius starts
  // locked to agree with it until ShowStates runs.
  sedLabelLayout_VRadius->setEnabled(false);
  roundingLayout->addWidget(sedLabelLayout_HRadius);
  roundingLayout->addWidget(sedLabelLayout_VRadius);
  roundingLayout->addWidget(chbEqualRounding);
  arrangementLayout->addWidget(rounding);
  arrangementLayout->addStretch(1);
}

// Takes the marks and the lock as they are; a mark of kind None hides its button.
void TPrintDialogArrangementTab::ShowStates(const TPrintDialogStates& states) {
  btnLabelCount_Error->Show(states.countMark);
  btnLabelSize_Warning->Show(states.labelSizeMark);
  // While equal rounding is on, the model overwrites this radius with the first one at every
  // radius edit, so a value typed here would be lost.
  sedLabelLayout_VRadius->setEnabled(states.radiusDownEnabled);
}

}  // namespace kp
