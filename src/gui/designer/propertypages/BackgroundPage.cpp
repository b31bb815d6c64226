/*
 * Edits the fill of a label element: its kind, hatch style, two colors with their opacities,
 * gradient angle and the fit to the text. LoadFrom copies the element into the controls,
 * UpdateControls shows those that suit the chosen kind, and ApplyTo writes the controls back. The
 * kind and the hatch style travel as combo box indexes cast to and from their enums, so the item
 * order must match the enum order.
 */
#include "gui/designer/propertypages/BackgroundPage.h"

#include "gui/designer/propertypages/ColorSwatch.h"
#include "render/VisualLabelElement.h"
#include "template/LabelElement.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

namespace kp {

namespace {

// In the order of TIGPHatchStyle.
const char* const kHatchStyles[] = {
    "Horizontal",
    "Vertical",
    "Diagonal forward",
    "Diagonal backward",
    "Cross",
    "Cross diagonal",
    "05 percent",
    "10 percent",
    "20 percent",
    "25 percent",
    "30 percent",
    "40 percent",
    "50 percent",
    "60 percent",
    "70 percent",
    "75 percent",
    "80 percent",
    "90 percent",
    "Light downward diagonal",
    "Light upward diagonal",
    "Dark downward diagonal",
    "Dark upward diagonal",
    "Wide downward diagonal",
    "Wide upward diagonal",
    "Light vertical",
    "Light horizontal",
    "Narrow vertical",
    "Narrow horizontal",
    "Dark vertical",
    "Dark horizontal",
    "Dashed downward diagonal",
    "Dashed upward diagonal",
    "Dashed horizontal",
    "Dashed vertical",
    "Small confetti",
    "Large confetti",
    "Zig zag",
    "Wave",
    "Diagonal brick",
    "Horizontal brick",
    "Weave",
    "Plaid",
    "Divot",
    "Dotted grid",
    "Dotted diamond",
    "Shingle",
    "Trellis",
    "Sphere",
    "Small grid",
    "Small checker board",
    "Large checker board",
    "Outlined diamond",
    "Solid diamond",
};
// Stops the build when a name is added or lost: the 53 names need a last enum value of 52. Two
// swapped names still pass, so the order has to be checked by eye.
static_assert(std::size(kHatchStyles) == HatchStyleSolidDiamond + 1);

// The position in this list becomes the combo box index and so the enum value; for example, item 4
// is "Cross". Sorting or filtering the names would change what is stored.
QStringList HatchStyleNames() {
  QStringList names;
  for (const char* name : kHatchStyles) names.append(QString::fromLatin1(name));
  return names;
}

}  // namespace

// Creates the controls first and lays them out afterwards. Each color and its opacity are separate
// widgets, so that UpdateControls can hide the second pair alone.
TBackgroundPage::TBackgroundPage(TElementProperties* dialog, QWidget* parent)
    : TPropertyPageBase(dialog, parent) {
  // In the order of TElementBrushType.
  fType = NewComboBox("cboxBrushType",
                      {QStringLiteral("None"), QStringLiteral("Color"), QStringLiteral("Hatching"),
                       QStringLiteral("Linear gradient"), QStringLiteral("Radial gradient")});
  Watch(fType, &QComboBox::currentIndexChanged, true);
  fHatchStyleLabel = NewLabel("lblBrushHatchStyle", QStringLiteral("Hatch style:"));
  fHatchStyle = NewComboBox("cboxBrushHatchStyle", HatchStyleNames());
  Watch(fHatchStyle, &QComboBox::currentIndexChanged);
  fColorLabel = NewLabel("lblBrushColor", QStringLiteral("Color:"));
  fColor1 = NewSwatch("shBrushColor1");
  fColor2 = NewSwatch("shBrushColor2");
  fOpacityLabel = NewLabel("lblBrushOpacity", QStringLiteral("Opacity (%):"));
  fOpacity1 = NewSpinBox("udBrushOpacity", 0, 100);
  fOpacity2 = NewSpinBox("udBrushOpacity2", 0, 100);
  NameSecondColor(fColorLabel, fColor1, fColor2, fOpacityLabel, fOpacity1, fOpacity2,
                  QStringLiteral("Second color (hatching background, end of the gradient)"));
  fGradientAngleLabel = NewLabel("lblBrushGradientAngle", QStringLiteral("Gradient angle:"));
  fGradientAngle = NewSpinBox("sedBrushGradientAngle", 0, 359, QStringLiteral(" °"));
  fFitToText = new QCheckBox(QStringLiteral("Fit size to displayed text"), this);
  fFitToText->setObjectName(QStringLiteral("chboxAutoFitBackgroundByTextSize2"));
  Watch(fFitToText, &QCheckBox::toggled);

  auto* colors = new QHBoxLayout;
  colors->addWidget(fColor1);
  colors->addWidget(fColor2);
  colors->addStretch(1);
  auto* opacities = new QHBoxLayout;
  opacities->addWidget(fOpacity1);
  opacities->addWidget(fOpacity2);
  opacities->addStretch(1);
  auto* grid = new QGridLayout;
  AddRow(grid, NewLabel("lblBrushType", QStringLiteral("Type:")), fType);
  AddRow(grid, fHatchStyleLabel, fHatchStyle);
  // Taken after the rows above are added, so it is the next free row. A horizontal layout puts
  // both colors into a single grid cell.
  const int colorRow = grid->rowCount();
  grid->addWidget(fColorLabel, colorRow, 0);
  grid->addLayout(colors, colorRow, 1);
  // Asked again because the color row has made the grid one row longer.
  const int opacityRow = grid->rowCount();
  grid->addWidget(fOpacityLabel, opacityRow, 0);
  grid->addLayout(opacities, opacityRow, 1);
  AddRow(grid, fGradientAngleLabel, fGradientAngle);
  AddRow(grid, nullptr, fFitToText);
  // The empty third column takes the spare width, which keeps the fields from stretching across
  // the page.
  grid->setColumnStretch(2, 1);
  // The list type is spelled out because the pointers are of different widget classes and a plain
  // braced list would have no common type.
  for (QWidget* narrow : std::initializer_list<QWidget*>{fType, fHatchStyle, fGradientAngle})
    narrow->setMinimumWidth(180);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addStretch(1);
}

QString TBackgroundPage::Caption() const { return QStringLiteral("Background"); }

// Fills the controls with fLoading set, then calls UpdateControls itself once all values are in
// place.
void TBackgroundPage::LoadFrom(const TVisualLabelElement& element) {
  const TLabelElement& e = *element.Source();
  fLoading = true;
  // Needed before UpdateControls, which keeps the first color visible for such elements even when
  // the fill is "None".
  fColorsDrawSymbol = e.Kind().ColorsDrawItsSymbol;
  fType->setCurrentIndex(static_cast<int>(e.BrushType()));
  fHatchStyle->setCurrentIndex(static_cast<int>(e.BrushHatchStyle()));
  fColor1->SetColor(e.BrushColor1());
  fColor2->SetColor(e.BrushColor2());
  SetOpacity(fOpacity1, e.BrushOpacity1());
  SetOpacity(fOpacity2, e.BrushOpacity2());
  fGradientAngle->setValue(e.BrushGradientAngle());
  fFitToText->setChecked(e.FitBackgroundImageToTextSize());
  fLoading = false;
  UpdateControls();
}

// Writes hidden controls too, so the second color or the angle survives a change to a kind that
// does not use it. Nothing here can be refused, hence the empty result.
QString TBackgroundPage::ApplyTo(TVisualLabelElement& element) {
  TLabelElement& e = *element.Source();
  // An index of -1 means no item is chosen; the element then keeps its own type instead of
  // receiving an invalid enum value. The hatch style is guarded the same way.
  if (fType->currentIndex() >= 0)
    e.SetBrushType(static_cast<TElementBrushType>(fType->currentIndex()));
  if (fHatchStyle->currentIndex() >= 0)
    e.SetBrushHatchStyle(static_cast<TIGPHatchStyle>(fHatchStyle->currentIndex()));
  e.SetBrushColor1(fColor1->Color());
  e.SetBrushColor2(fColor2->Color());
  e.SetBrushOpacity1(fOpacity1->value());
  e.SetBrushOpacity2(fOpacity2->value());
  e.SetBrushGradientAngle(fGradientAngle->value());
  e.SetFitBackgroundImageToTextSize(fFitToText->isChecked());
  return {};
}

// Derives visibility from the chosen kind alone, apart from fColorsDrawSymbol. A linear gradient
// shows both colors, both opacities and the angle; a hatching shows both colors, both opacities
// and the style; a plain color shows one color and one opacity. The type box and the fit check box
// are not touched.
void TBackgroundPage::UpdateControls() {
  const int type = fType->currentIndex();
  const bool colored = type != ebtClear || fColorsDrawSymbol;
  for (QWidget* widget :
       std::initializer_list<QWidget*>{fColorLabel, fColor1, fOpacityLabel, fOpacity1})
    widget->setVisible(colored);
  const bool twoColors = type == ebtHatch || type == ebtGradientLinear || type == ebtGradientRadial;
  fColor2->setVisible(twoColors);
  fOpacity2->setVisible(twoColors);
  fHatchStyleLabel->setVisible(type == ebtHatch);
  fHatchStyle->setVisible(type == ebtHatch);
  fGradientAngleLabel->setVisible(type == ebtGradientLinear);
  fGradientAngle->setVisible(type == ebtGradientLinear);
}

}  // namespace kp
