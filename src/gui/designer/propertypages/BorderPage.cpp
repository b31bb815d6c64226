#include "gui/designer/propertypages/BorderPage.h"

#include "foundation/LangConst.h"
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

  fSidesGroup = new QGroupBox(QStringLiteral("Side visibility"), this);
  fSidesGroup->setObjectName(QStringLiteral("gboxSidesVisible"));
  fSides = new QListWidget(fSidesGroup);
  fSides->setObjectName(QStringLiteral("chboxSides"));
  fSides->setFixedHeight(160);
  fSidesGroup->setMaximumWidth(280);
  connect(fSides, &QListWidget::itemChanged, this, [this] { Edited(false); });
  auto* sidesLayout = new QVBoxLayout(fSidesGroup);
  sidesLayout->addWidget(fSides);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(fSidesGroup);
  layout->addStretch(1);
}

QString TBorderPage::Caption() const { return QStringLiteral("Border"); }

void TBorderPage::LoadFrom(const TVisualLabelElement& element) {
  const TLabelElement& e = *element.Source();
  fLoading = true;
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
  fDotWidth->setValue(static_cast<double>(e.BorderDotWidth()) * 100);

  fHasSides = e.Kind().HasSides;
  const int selected = fSides->currentRow();
  fSides->clear();
  int index = 0;
  for (const TLabelElementSide* side : e.Sides()) {
    auto* item = new QListWidgetItem(SideCaption(e, index++));
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(side->Visible() ? Qt::Checked : Qt::Unchecked);
    fSides->addItem(item);
  }
  if (fSides->count() > 0) fSides->setCurrentRow(std::clamp(selected, 0, fSides->count() - 1));
  fLoading = false;
  UpdateControls();
}

QString TBorderPage::ApplyTo(TVisualLabelElement& element) {
  TLabelElement& e = *element.Source();
  if (fType->currentIndex() >= 0)
    e.SetBorderType(static_cast<TElementBrushType>(fType->currentIndex()));
  e.SetBorderColor1(fColor1->Color());
  e.SetBorderColor2(fColor2->Color());
  e.SetBorderOpacity1(fOpacity1->value());
  e.SetBorderOpacity2(fOpacity2->value());
  e.SetBorderWidth(static_cast<float>(fWidth->Mm()));
  e.SetBorderDashStyle(static_cast<TIGPDashStyle>(fDashStyle->currentIndex() + 1));
  e.SetBorderGradientAngle(fGradientAngle->value());
  e.SetBorderDotWidth(static_cast<float>(fDotWidth->value() / 100));
  // The list has one item per side as loaded; a shape whose sides changed since keeps them.
  TLabelElementSides& sides = e.Sides();
  if (sides.Count() == fSides->count())
    for (int i = 0; i < sides.Count(); ++i)
      sides.Items(i)->SetVisible(fSides->item(i)->checkState() == Qt::Checked);
  return {};
}

void TBorderPage::UpdateControls() {
  const int type = fType->currentIndex();
  const bool colored = type != ebtClear || fColorsDrawSymbol;
  for (QWidget* widget :
       std::initializer_list<QWidget*>{fColorLabel, fColor1, fOpacityLabel, fOpacity1})
    widget->setVisible(colored);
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
}

}  // namespace kp
