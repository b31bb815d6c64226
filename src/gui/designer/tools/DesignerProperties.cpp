/*
 * Edits a design surface's settings through a modal dialog: the constructor copies the surface's
 * values into the boxes, and nothing flows back until Apply reads the boxes again. OK runs Apply
 * through accept and closes; the Apply button runs it and leaves the dialog open. The cell size is
 * in the user's unit only inside its box, while the surface and the settings hold millimetres.
 */
#include "gui/designer/tools/DesignerProperties.h"

#include "gui/designer/commands/UserUnit.h"
#include "gui/designer/propertypages/ColorSwatch.h"
#include "gui/designer/surface/LabelDesigner.h"
#include "model/settings/AppSettings.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace kp {

namespace {

// Null while the program has no settings object; the dialog then works on the surface alone.
TUserSettings* User() {
  TAppSettings* settings = AppSettings();
  return settings ? &settings->UserSettings : nullptr;
}

TColorSwatch* NewSwatch(const QString& name, TColor color, QWidget* parent) {
  auto* swatch = new TColorSwatch(parent);
  swatch->setObjectName(name);
  swatch->SetColor(color);
  swatch->setMinimumWidth(60);
  return swatch;
}

}  // namespace

TDesignerProperties::TDesignerProperties(TLabelDesigner& surface, QWidget* parent)
    : QDialog(parent), fSurface(surface) {
  setObjectName(QStringLiteral("DesignerProperties"));
  setWindowTitle(QStringLiteral("Label designer settings"));
  auto* layout = new QVBoxLayout(this);

  auto* grid = new QGroupBox(QStringLiteral("Grid"), this);
  auto* gridLayout = new QFormLayout(grid);
  ShowGrid = new QCheckBox(QStringLiteral("Show grid"), grid);
  ShowGrid->setObjectName(QStringLiteral("ShowGrid"));
  SnapToGrid = new QCheckBox(QStringLiteral("Snap to grid"), grid);
  SnapToGrid->setObjectName(QStringLiteral("SnapToGrid"));
  GridSize = new QDoubleSpinBox(grid);
  GridSize->setObjectName(QStringLiteral("GridSize"));
  GridSize->setDecimals(3);
  // Follows setDecimals because the spin box rounds its range to its decimals: at Qt's default of
  // two, 0.001 would become 0. The lower limit keeps the cell size above zero.
  GridSize->setRange(0.001, 10000);
  if (const TUserSettings* user = User())
    GridSize->setSuffix(u' ' + user->UnitOfLengthClass.EnglishName());
  gridLayout->addRow(ShowGrid);
  gridLayout->addRow(SnapToGrid);
  gridLayout->addRow(QStringLiteral("Cell size:"), GridSize);
  layout->addWidget(grid);

  auto* colours = new QGroupBox(QStringLiteral("Colors"), this);
  auto* colourLayout = new QFormLayout(colours);
  BackgroundColor =
      NewSwatch(QStringLiteral("BackgroundColor"), surface.BackgroundColor(), colours);
  MarkerColor = NewSwatch(QStringLiteral("MarkerColor"), surface.MarkerColor(), colours);
  GridColor = NewSwatch(QStringLiteral("GridColor"), surface.GridColor(), colours);
  colourLayout->addRow(QStringLiteral("Background:"), BackgroundColor);
  colourLayout->addRow(QStringLiteral("Markers:"), MarkerColor);
  colourLayout->addRow(QStringLiteral("Grid:"), GridColor);
  layout->addWidget(colours);

  chboxConfirmDeletion = new QCheckBox(QStringLiteral("Confirm delete"), this);
  chboxConfirmDeletion->setObjectName(QStringLiteral("chboxConfirmDeletion"));
  layout->addWidget(chboxConfirmDeletion);

  ShowGrid->setChecked(surface.ShowGrid());
  SnapToGrid->setChecked(surface.SnapToGrid());
  // The factor is units per millimetre: with a factor of 0.1, a 5 mm grid shows as 0.5, and Apply
  // divides 0.5 by 0.1 to get 5 mm back.
  GridSize->setValue(surface.GridSize() * UserUnitFactor());
  chboxConfirmDeletion->setChecked(surface.ConfirmDeletion());

  auto* buttons = new QDialogButtonBox(
      QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // The box raises neither accepted nor rejected for its Apply button, so the click is connected
  // by itself.
  connect(buttons->button(QDialogButtonBox::Apply), &QPushButton::clicked, this,
          [this] { Apply(); });
  layout->addWidget(buttons);
}

bool TDesignerProperties::Execute(TLabelDesigner& surface, QWidget* parent) {
  TDesignerProperties dialog(surface, parent);
  return dialog.exec() == QDialog::Accepted;
}

void TDesignerProperties::accept() {
  Apply();
  QDialog::accept();
}

void TDesignerProperties::Apply() {
  const float gridMm = static_cast<float>(GridSize->value() / UserUnitFactor());
  // All setters run between the lock and the unlock at the end; a return added in between would
  // leave the surface locked.
  fSurface.LockDesigner();
  fSurface.SetSnapToGrid(SnapToGrid->isChecked());
  fSurface.SetShowGrid(ShowGrid->isChecked());
  fSurface.SetGridSize(gridMm);
  fSurface.SetBackgroundColor(BackgroundColor->Color());
  fSurface.SetMarkerColor(MarkerColor->Color());
  fSurface.SetGridColor(GridColor->Color());
  fSurface.SetConfirmDeletion(chboxConfirmDeletion->isChecked());
  if (TUserSettings* user = User()) {
    user->Designer_ShowGrid = ShowGrid->isChecked();
    // Stored in millimetres, so the saved size keeps its meaning when the user changes the unit.
    user->Designer_GridSize = gridMm;
    user->Designer_GridColor = GridColor->Color();
    user->Designer_ConfirmDeletion = chboxConfirmDeletion->isChecked();
    user->Designer_SnapToGrid = SnapToGrid->isChecked();
  }
  fSurface.UnlockDesigner();
}

}  // namespace kp
