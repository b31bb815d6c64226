/*
 * Edits the border of a label element and, for kinds that have them, the visibility and endpoints
 * of its sides. LoadFrom fills the controls, ApplyTo writes them back, and UpdateControls shows
 * those that the chosen border type uses. Sides and points live in the dialog's working copies: an
 * endpoint is stored there as soon as its box changes, while the check marks wait for ApplyTo. One
 * list row stands for the side and the point of the same index, so both collections have to change
 * together. fLoading marks a running load, during which the type and endpoint handlers do nothing.
 */
#include "gui/designer/propertypages/BorderPage.h"

#include "foundation/LangConst.h"
#include "gui/designer/propertydialog/ElementProperties.h"
#include "gui/designer/propertydialog/LengthSpinEdit.h"
#include "gui/designer/propertypages/ColorSwatch.h"
#include "render/VisualLabelElement.h"
#include "template/LabelElement.h"
#include "template/LabelElementProperties.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace kp {

namespace {

constexpr double kMaxBorderWidth = 999999;
// The thickness a border gets when it is switched on without one: a new element's.
constexpr double kFirstBorderWidthMm = 0.5;

// A rectangle's sides by name, in the order its outline runs (left, top, right, bottom); the
// sides of any other shape by number.
QString SideCaption(const TLabelElement& e, int index) {
  static const char* const kBoxSides[] = {"Left", "Top", "Right", "Bottom"};
  // Only a rectangle polygon with exactly four sides uses the names. Index 2 gives "Right" there,
  // but a caption ending in 3 for a triangle.
  if (e.ElementType() == eltPolygon && e.PolygonType() == posRect && e.Sides().Count() == 4)
    return QString::fromLatin1(kBoxSides[index]);
  return LangConst("cMsg180") + u' ' + QString::number(index + 1);
}

}  // namespace

TBorderPage::TBorderPage(TElementProperties* dialog, QWidget* parent)
    : TPropertyPageBase(dialog, parent) {
  // In the order of TElementBrushType.
  fType = NewComboBox("cboxBorderType",
                      {QStringLiteral("None"), QStringLiteral("Color"), QStringLiteral("Hatching"),
                       QStringLiteral("Linear gradient"), QStringLiteral("Radial gradient")});
  Watch(fType, &QComboBox::currentIndexChanged, true);
  fColorLabel = NewLabel("lblBorderColor", QStringLiteral("Color:"));
  fColor1 = NewSwatch("shBorderColor1");
  fColor2 = NewSwatch("shBorderColor2");
  fOpacityLabel = NewLabel("lblBorderOpacity", QStringLiteral("Opacity (%):"));
  fOpacity1 = NewSpinBox("udBorderOpacity", 0, 100);
  fOpacity2 = NewSpinBox("udBorderOpacity2", 0, 100);
  NameSecondColor(fColorLabel, fColor1, fColor2, fOpacityLabel, fOpacity1, fOpacity2,
                  QStringLiteral("End color of the gradient"));
  fWidthLabel = NewLabel("lblBorderWidth", QStringLiteral("Thickness:"));
  fWidth = NewLengthBox("sedBorderWidth");
  // A border switched on with no thickness would draw nothing.
  connect(fType, &QComboBox::currentIndexChanged, this, [this](int type) {
    // Switching from None to Color with a thickness of 0 gives 0.5 mm, while 0.2 mm is kept. A
    // load sets the type before the thickness, so the box would still hold the previous element's
    // value and must not be judged then.
    if (!fLoading && type != ebtClear && fWidth->Mm() <= 0) fWidth->SetMm(kFirstBorderWidthMm);
  });
  // Dash styles from DashStyleDash on: the item is the style less one.
  fDashStyleLabel = NewLabel("lblBorderDashStyle", QStringLiteral("Dash style:"));
  fDashStyle = NewComboBox("cboxBorderDashStyle",
                           {QStringLiteral("Dash"), QStringLiteral("Dot"),
                            QStringLiteral("Dash-dot"), QStringLiteral("Dash-dot-dot")});
  Watch(fDashStyle, &QComboBox::currentIndexChanged);
  fGradientAngleLabel = NewLabel("lblBorderGradientAngle", QStringLiteral("Gradient angle:"));
  fGradientAngle = NewSpinBox("sedBorderGradientAngle", 0, 359, QStringLiteral(" °"));
  fDotWidthLabel = NewLabel("lblBorderDotWidth", QStringLiteral("Dot width (%)"));
  fDotWidth = new QDoubleSpinBox(this);
  fDotWidth->setObjectName(QStringLiteral("sedBorderDotWidth"));
  fDotWidth->setRange(0, 100000);
  fDotWidth->setDecimals(3);
  fDotWidth->setSingleStep(0.1);
  Watch(fDotWidth, &QDoubleSpinBox::valueChanged);

  auto* colors = new QHBoxLayout;
  colors->addWidget(fColor1);
  colors->addWidget(fColor2);
  colors->addStretch(1);
  auto* opacities = new QHBoxLayout;
  opacities->addWidget(fOpacity1);
  opacities->addWidget(fOpacity2);
  opacities->addStretch(1);
  auto* grid = new QGridLayout;
  AddRow(grid, NewLabel("lblBorderType", QStringLiteral("Type:")), fType);
  const int colorRow = grid->rowCount();
  grid->addWidget(fColorLabel, colorRow, 0);
  grid->addLayout(colors, colorRow, 1);
  const int opacityRow = grid->rowCount();
  grid->addWidget(fOpacityLabel, opacityRow, 0);
  grid->addLayout(opacities, opacityRow, 1);
  AddRow(grid, fWidthLabel, fWidth);
  AddRow(grid, fDashStyleLabel, fDashStyle);
  AddRow(grid, fGradientAngleLabel, fGradientAngle);
  AddRow(grid, fDotWidthLabel, fDotWidth);
  grid->setColumnStretch(2, 1);
  for (QWidget* narrow :
       std::initializer_list<QWidget*>{fType, fWidth, fDashStyle, fGradientAngle, fDotWidth})
    narrow->setMinimumWidth(180);

  fSidesGroup = new QGroupBox(QStringLiteral("Side visibility and endpoint position"), this);
  fSidesGroup->setObjectName(QStringLiteral("gboxSidesVisible"));
  fSides = new QListWidget(fSidesGroup);
  fSides->setObjectName(QStringLiteral("chboxSides"));
  fSides->setFixedHeight(160);
  fSides->setMinimumWidth(200);
  // A check mark only reports an edit here; ApplyTo carries it into the sides.
  connect(fSides, &QListWidget::itemChanged, this, [this] { Edited(false); });
  connect(fSides, &QListWidget::currentRowChanged, this, [this] { ShowSelectedEndpoint(); });
  fPointsGroup = new QGroupBox(QStringLiteral("Selected side endpoint position:"), fSidesGroup);
  fPointsGroup->setObjectName(QStringLiteral("gboxPointsLocation"));
  auto* points = new QGridLayout(fPointsGroup);
  fLocationX = new QDoubleSpinBox(fPointsGroup);
  fLocationX->setObjectName(QStringLiteral("sedLocationX"));
  fLocationY = new QDoubleSpinBox(fPointsGroup);
  fLocationY->setObjectName(QStringLiteral("sedLocationY"));
  for (QDoubleSpinBox* box : {fLocationX, fLocationY}) {
    box->setDecimals(3);
    box->setRange(-10000, 10000);
    box->setMinimumWidth(120);
    // Both boxes share one handler, which writes both coordinates whichever of them changed.
    connect(box, &QDoubleSpinBox::valueChanged, this, [this] { StoreEndpoint(); });
  }
  AddRow(points, NewLabel("lblLocationX", QStringLiteral("Left (%):")), fLocationX);
  AddRow(points, NewLabel("lblLocationY", QStringLiteral("Top (%):")), fLocationY);
  fSidesButtons = new QWidget(fSidesGroup);
  fSidesButtons->setObjectName(QStringLiteral("panSides"));
  auto* buttons = new QHBoxLayout(fSidesButtons);
  buttons->setContentsMargins(0, 0, 0, 0);
  auto* add = new QPushButton(QStringLiteral("Add side"), fSidesButtons);
  add->setObjectName(QStringLiteral("btnAddSide"));
  auto* remove = new QPushButton(QStringLiteral("Remove side"), fSidesButtons);
  remove->setObjectName(QStringLiteral("btnDelSide"));
  connect(add, &QPushButton::clicked, this, [this] { AddSide(); });
  connect(remove, &QPushButton::clicked, this, [this] { RemoveSide(); });
  buttons->addWidget(add);
  buttons->addWidget(remove);
  buttons->addStretch(1);
  auto* sidesLayout = new QGridLayout(fSidesGroup);
  // The list spans both rows, so the endpoint group and the buttons stack beside it.
  sidesLayout->addWidget(fSides, 0, 0, 2, 1);
  sidesLayout->addWidget(fPointsGroup, 0, 1);
  sidesLayout->addWidget(fSidesButtons, 1, 1, Qt::AlignTop);
  sidesLayout->setColumnStretch(2, 1);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(fSidesGroup);
  layout->addStretch(1);
}

QString TBorderPage::Caption() const { return QStringLiteral("Border"); }

void TBorderPage::LoadFrom(const TVisualLabelElement& element) {
  const TLabelElement& e = *element.Source();
  fLoading = true;
  // Kept in a member, like fHasSides and fUserPolygon below, because UpdateControls gets no
  // element to ask.
  fColorsDrawSymbol = e.Kind().ColorsDrawItsSymbol;
  fType->setCurrentIndex(static_cast<int>(e.BorderType()));
  fColor1->SetColor(e.BorderColor1());
  fColor2->SetColor(e.BorderColor2());
  SetOpacity(fOpacity1, e.BorderOpacity1());
  SetOpacity(fOpacity2, e.BorderOpacity2());
  fWidth->SetUnit(Unit());
  fWidth->setRange(0, kMaxBorderWidth);
  fWidth->setSingleStep(fWidth->singleStep() / 10);
  fWidth->SetMm(e.BorderWidth());
  // A solid line has no item: none is selected, and the write gives solid again.
  fDashStyle->setCurrentIndex(static_cast<int>(e.BorderDashStyle()) - 1);
  fGradientAngle->setValue(e.BorderGradientAngle());
  // The element holds a fraction and the box shows percent: 0.125 appears as 12.5.
  fDotWidth->setValue(static_cast<double>(e.BorderDotWidth()) * 100);

  fHasSides = e.Kind().HasSides;
  fUserPolygon = e.ElementType() == eltPolygon && e.PolygonType() == posUser;
  // The list shows the dialog's working copies (the element's own sides without a dialog).
  const TLabelElementSides& sides = Dialog() ? Dialog()->ASides() : e.Sides();
  // Read before the list is cleared, since clearing loses the current row. If the last of five
  // sides was removed, row 4 is clamped to 3 below.
  const int selected = fSides->currentRow();
  {
    // Clearing and selecting would report row changes while the list is half filled. With the
    // signals blocked, ShowSelectedEndpoint has to be called by hand afterwards.
    const QSignalBlocker block(fSides);
    fSides->clear();
    int index = 0;
    for (const TLabelElementSide* side : sides) {
      auto* item = new QListWidgetItem(SideCaption(e, index++));
      item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
      item->setCheckState(side->Visible() ? Qt::Checked : Qt::Unchecked);
      fSides->addItem(item);
    }
    // An empty list is left without a current row; std::clamp must not be called with an upper
    // bound of -1.
    if (fSides->count() > 0) fSides->setCurrentRow(std::clamp(selected, 0, fSides->count() - 1));
  }
  ShowSelectedEndpoint();
  fLoading = false;
  // Comes last because visibility depends on the loaded type and on the flags set above.
  UpdateControls();
}

// Writes the values of hidden controls too, so the second color of a gradient survives a change to
// a plain color and back. This page never refuses an apply: the result is always empty.
QString TBorderPage::ApplyTo(TVisualLabelElement& element) {
  TLabelElement& e = *element.Source();
  // Without a selected type the index is -1, which is no brush type, so the element keeps its own.
  if (fType->currentIndex() >= 0)
    e.SetBorderType(static_cast<TElementBrushType>(fType->currentIndex()));
  e.SetBorderColor1(fColor1->Color());
  e.SetBorderColor2(fColor2->Color());
  e.SetBorderOpacity1(fOpacity1->value());
  e.SetBorderOpacity2(fOpacity2->value());
  e.SetBorderWidth(static_cast<float>(fWidth->Mm()));
  // The reverse of the load: no selection gives -1 + 1 = 0, solid, and Dash-dot, item 2, gives 3.
  e.SetBorderDashStyle(static_cast<TIGPDashStyle>(fDashStyle->currentIndex() + 1));
  e.SetBorderGradientAngle(fGradientAngle->value());
  e.SetBorderDotWidth(static_cast<float>(fDotWidth->value() / 100));
  // Into the working copies, which the dialog writes into the element at the end of the apply.
  TLabelElementSides& sides = Dialog() ? Dialog()->ASides() : e.Sides();
  // Bounded by both counts, so a list and a collection of different lengths are not read past
  // their ends.
  for (int i = 0; i < sides.Count() && i < fSides->count(); ++i)
    sides.Items(i)->SetVisible(fSides->item(i)->checkState() == Qt::Checked);
  return {};
}

void TBorderPage::UpdateControls() {
  const int type = fType->currentIndex();
  // With type None the color and opacity stay visible for kinds whose symbol is drawn in these
  // colors.
  const bool colored = type != ebtClear || fColorsDrawSymbol;
  for (QWidget* widget :
       std::initializer_list<QWidget*>{fColorLabel, fColor1, fOpacityLabel, fOpacity1})
    widget->setVisible(colored);
  // Both gradients use the second color and opacity, but only the linear one has an angle.
  const bool gradient = type == ebtGradientLinear || type == ebtGradientRadial;
  fColor2->setVisible(gradient);
  fOpacity2->setVisible(gradient);
  fGradientAngleLabel->setVisible(type == ebtGradientLinear);
  fGradientAngle->setVisible(type == ebtGradientLinear);
  fWidthLabel->setVisible(type != ebtClear);
  fWidth->setVisible(type != ebtClear);
  for (QWidget* widget :
       std::initializer_list<QWidget*>{fDashStyleLabel, fDashStyle, fDotWidthLabel, fDotWidth})
    widget->setVisible(type == ebtHatch);
  fSidesGroup->setVisible(fHasSides);
  // Without a dialog there are no working points to edit, so the endpoint boxes are hidden.
  fPointsGroup->setVisible(Dialog() && !Dialog()->APoints().IsEmpty());
  fSidesButtons->setVisible(fUserPolygon);
}

void TBorderPage::ShowSelectedEndpoint() {
  if (Dialog() == nullptr) return;
  const TLabelElementPoints& points = Dialog()->APoints();
  const int row = fSides->currentRow();
  // A row without a point leaves the boxes as they are; StoreEndpoint makes the same check, so
  // their old values are not written anywhere.
  if (row < 0 || row >= points.Count()) return;
  // Unblocked, setting X would run StoreEndpoint, which writes both boxes: the previous row's Y
  // would overwrite this point's Y before it is read below.
  const QSignalBlocker blockX(fLocationX);
  const QSignalBlocker blockY(fLocationY);
  fLocationX->setValue(static_cast<double>(points.Items(row)->LocationX()) * 100);
  fLocationY->setValue(static_cast<double>(points.Items(row)->LocationY()) * 100);
}

// Writes straight into the dialog's working point of the current row, as fractions: 12.5 in the
// box is stored as 0.125. Nothing is stored during a load or when the row has no point.
void TBorderPage::StoreEndpoint() {
  if (fLoading || Dialog() == nullptr) return;
  TLabelElementPoints& points = Dialog()->APoints();
  const int row = fSides->currentRow();
  if (row < 0 || row >= points.Count()) return;
  points.Items(row)->SetLocationX(static_cast<float>(fLocationX->value() / 100));
  points.Items(row)->SetLocationY(static_cast<float>(fLocationY->value() / 100));
  Changed();
}

void TBorderPage::AddSide() {
  if (Dialog() == nullptr) return;
  // The side and its point are added as a pair, which keeps their indexes equal. The new side
  // starts visible.
  Dialog()->ASides().AddNew()->SetVisible(true);
  Dialog()->APoints().AddNew();
  // The collections do not update the list themselves, so the dialog is loaded again after both
  // have grown.
  Dialog()->LoadFromElement(false);
  Changed();
}

void TBorderPage::RemoveSide() {
  if (Dialog() == nullptr) return;
  TLabelElementSides& sides = Dialog()->ASides();
  TLabelElementPoints& points = Dialog()->APoints();
  const int row = fSides->currentRow();
  // A side can go only while there are at least four, so a polygon never drops below a triangle by
  // this button. The row test covers a list with nothing selected.
  if (sides.Count() < 4 || row < 0 || row >= sides.Count()) return;
  sides.Delete(row);
  // The points may be fewer than the sides, so the matching point is deleted only if it exists.
  // Leaving it behind would shift every later endpoint to the wrong side.
  if (row < points.Count()) points.Delete(row);
  Dialog()->LoadFromElement(false);
  Changed();
}

}  // namespace kp
