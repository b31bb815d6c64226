/*
 * Lets the user choose an element's kind and polygon kind and edit the numbers that go with some
 * kinds. LoadFrom copies the element into the widgets and remembers its kind in fKind and
 * fPolygon; UpdateControls decides from those two which groups show. ApplyTo writes the widgets
 * back, and when the kind or polygon kind has changed it has the dialog load again before the
 * remaining fields are written. Kind and polygon kind can be changed only while one element is
 * selected.
 */
#include "gui/designer/propertypages/ShapePage.h"

#include "gui/designer/propertydialog/ElementProperties.h"
#include "render/VisualLabelElement.h"
#include "template/LabelElement.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace kp {

namespace {

// Kinds are cast to and from plain numbers starting at 0, so eltCounter must stay the highest kind
// offered here, and posUser the highest polygon kind.
constexpr int kKindCount = eltCounter + 1;
constexpr int kPolygonKindCount = posUser + 1;

// Hands the new grid back through the reference, so the constructor can reuse one pointer for
// group after group. Column 2 takes the spare width.
QGroupBox* Group(QWidget* parent, const char* name, const QString& title, QGridLayout*& grid) {
  auto* box = new QGroupBox(title, parent);
  box->setObjectName(QLatin1String(name));
  grid = new QGridLayout(box);
  grid->setColumnStretch(2, 1);
  return box;
}

}  // namespace

TShapePage::TShapePage(TElementProperties* dialog, QWidget* parent)
    : TPropertyPageBase(dialog, parent) {
  fShapeBox = new QGroupBox(QStringLiteral("Shape"), this);
  fShapeBox->setObjectName(QStringLiteral("ObjectShape"));
  fShape = new QButtonGroup(this);
  auto* kinds = new QGridLayout(fShapeBox);
  for (int kind = 0; kind < kKindCount; ++kind) {
    auto* button = new QRadioButton(
        TVisualLabelElement::GetElementTypeName(static_cast<TElementType>(kind), posRect),
        fShapeBox);
    fShape->addButton(button, kind);
    // Fills the grid column by column, five buttons in each: kind 7 lands in row 2, column 1.
    kinds->addWidget(button, kind % 5, kind / 5);
  }
  kinds->setColumnStretch(2, 1);
  // idClicked fires for user clicks but not for setChecked, so LoadFrom does not trigger this.
  connect(fShape, &QButtonGroup::idClicked, this, [this] { Edited(false); });
  QStringList polygons;
  for (int polygon = 0; polygon < kPolygonKindCount; ++polygon)
    polygons.append(
        TVisualLabelElement::GetElementTypeName(eltPolygon, static_cast<TPolygonType>(polygon)));
  fPolygonType = NewComboBox("cboxPolygonType", polygons);
  Watch(fPolygonType, &QComboBox::currentIndexChanged);
  fPolygonTypeLabel = NewLabel("lblPolygonType", QStringLiteral("Polygon type:"));
  fPolygonTypeLabel->setBuddy(fPolygonType);
  auto* polygonRow = new QHBoxLayout;
  polygonRow->addWidget(fPolygonTypeLabel);
  polygonRow->addWidget(fPolygonType);
  polygonRow->addStretch(1);
  fPolygonType->setMinimumWidth(200);

  QGridLayout* grid = nullptr;
  fAngles = Group(this, "gboxAngles", QStringLiteral("Angles:"), grid);
  fStartAngle = NewSpinBox("sedStartAngle", -180, 180, QStringLiteral(" °"));
  fSweepAngle = NewSpinBox("sedSweepAngle", 0, 359, QStringLiteral(" °"));
  AddRow(grid, NewLabel("lblStartAngle", QStringLiteral("Start:")), fStartAngle);
  AddRow(grid, NewLabel("lblSweepAngle", QStringLiteral("Sweep:")), fSweepAngle);
  fRounding = Group(this, "gboxRounding", QStringLiteral("Rounding:"), grid);
  fRoundingPercent = NewSpinBox("sedRoundingPercent", 0, 500, QStringLiteral(" %"));
  fRoundingRatio = NewSpinBox("sedRoundingRatioPercent", 0, 100, QStringLiteral(" %"));
  AddRow(grid, NewLabel("lblRoundingPercent", QStringLiteral("Rounding:")), fRoundingPercent);
  AddRow(grid, NewLabel("lblRoundingRatioPercent", QStringLiteral("Ratio:")), fRoundingRatio);
  fStar = Group(this, "gboxStarParams", QStringLiteral("Star options:"), grid);
  fStarPoints = NewSpinBox("sedStarPoints", 3, 100);
  fStarDepth = NewSpinBox("sedStarDepth", 0, 100, QStringLiteral(" %"));
  AddRow(grid, NewLabel("lblStarPoints", QStringLiteral("Number of points:")), fStarPoints);
  AddRow(grid, NewLabel("lblStarDepth", QStringLiteral("Depth:")), fStarDepth);
  for (QWidget* field : std::initializer_list<QWidget*>{fStartAngle, fSweepAngle, fRoundingPercent,
                                                        fRoundingRatio, fStarPoints, fStarDepth})
    field->setMinimumWidth(120);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(fShapeBox);
  layout->addLayout(polygonRow);
  // UpdateControls shows at most one of these three, since each belongs to different kinds.
  for (QGroupBox* box : {fAngles, fRounding, fStar}) {
    box->setMaximumWidth(420);
    layout->addWidget(box);
  }
  layout->addStretch(1);
}

QString TShapePage::Caption() const { return QStringLiteral("Shape"); }

void TShapePage::LoadFrom(const TVisualLabelElement& element) {
  const TLabelElement& e = *element.Source();
  // Filling the widgets fires change signals; fLoading is set meanwhile to tell them from edits by
  // the user.
  fLoading = true;
  fKind = e.ElementType();
  fPolygon = e.PolygonType();
  // A spin box clamps what it is given to its range: 2 star points would load as 3.
  fRoundingPercent->setValue(e.RoundingPercent());
  fRoundingRatio->setValue(e.RoundingRatioPercent());
  fStartAngle->setValue(e.StartAngle());
  fSweepAngle->setValue(e.SweepAngle());
  fStarPoints->setValue(e.StarPoints());
  fStarDepth->setValue(e.StarDepth());
  const int kind = static_cast<int>(fKind);
  // A kind without a button checks button 0, while fKind keeps the element's own value.
  fShape->button(kind < kKindCount ? kind : 0)->setChecked(true);
  const int polygon = static_cast<int>(fPolygon);
  fPolygonType->setCurrentIndex(polygon < kPolygonKindCount ? polygon : 0);
  fLoading = false;
}

QString TShapePage::ApplyTo(TVisualLabelElement& element) {
  TLabelElement& e = *element.Source();
  // isVisibleTo asks whether the box is hidden within this page, so the test also holds while the
  // page itself is not on screen.
  if (fShapeBox->isVisibleTo(this)) {
    // checkedId and currentIndex return -1 when nothing is selected, which becomes 0 here.
    const auto kind = static_cast<TElementType>(std::max(0, fShape->checkedId()));
    const auto polygon = static_cast<TPolygonType>(std::max(0, fPolygonType->currentIndex()));
    if (kind != e.ElementType() || polygon != e.PolygonType()) {
      e.SetElementType(kind);
      e.SetPolygonType(polygon);
      // Must follow the two setters, so that the load reads the new kind. The fields below are
      // read after it.
      Dialog()->LoadFromElement(true);
    }
  }
  e.SetRoundingPercent(fRoundingPercent->value());
  e.SetRoundingRatioPercent(fRoundingRatio->value());
  e.SetStartAngle(fStartAngle->value());
  e.SetSweepAngle(fSweepAngle->value());
  // Compared before the setters below, which would make the values equal and hide the change.
  if (fStarPoints->value() != e.StarPoints() || fStarDepth->value() != e.StarDepth())
    Dialog()->SetStarChanged();
  e.SetStarPoints(fStarPoints->value());
  e.SetStarDepth(fStarDepth->value());
  return {};
}

void TShapePage::UpdateControls() {
  // Uses the kind from the last load, not the checked button, so a newly clicked kind changes the
  // groups only after LoadFrom has read it back.
  const bool polygon = fKind == eltPolygon;
  fAngles->setVisible(fKind == eltPie || fKind == eltArc);
  fRounding->setVisible(fKind == eltRoundRectangle);
  fStar->setVisible(polygon && fPolygon == posStar);
  // Without a dialog the page behaves as for one element. With several selected, the kind controls
  // hide but the angle, rounding and star groups can still show.
  const bool one = Dialog() == nullptr || Dialog()->LabelElements().size() == 1;
  fShapeBox->setVisible(one);
  fPolygonTypeLabel->setVisible(polygon && one);
  fPolygonType->setVisible(polygon && one);
}

}  // namespace kp
