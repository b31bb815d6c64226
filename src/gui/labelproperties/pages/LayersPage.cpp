/*
 * Lists the design's layers and lets the user add, rename and delete them or tie their visibility
 * to a formula. A list row doubles as the index of its layer in the design, so the two must change
 * together. Load fills the list and passes on to SelectLayer, which copies a layer's state into
 * the controls; user input goes back through ApplyLayerVisibility. Load, SelectLayer and
 * DeleteLayer raise loading_ while they change widgets, so that the resulting signals aren't taken
 * for user input. Layer 0 can be neither renamed nor deleted here.
 */
#include "gui/labelproperties/pages/LayersPage.h"

#include "gui/labelproperties/pages/LabelPageContext.h"

#include "foundation/LangConst.h"
#include "foundation/UserInteraction.h"
#include "gui/importsettings/pages/PageWidgets.h"
#include "render/VisualDesign.h"
#include "render/VisualLabel.h"
#include "template/Design.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>
#include <QVBoxLayout>

#include <memory>

namespace kp {

// The context is kept by reference, so it must outlive the page. The list stays empty until Load
// is called.
TLayersPage::TLayersPage(const TLabelPageContext& context, QWidget* parent)
    : QWidget(parent), context_(context) {
  setObjectName(QStringLiteral("tsLayers"));
  auto* bar = new QToolBar(this);
  addLayer = bar->addAction(QStringLiteral("Add"));
  addLayer->setObjectName(QStringLiteral("addLayer"));
  addLayer->setToolTip(QStringLiteral("Add a layer"));
  actChangeLayerName = bar->addAction(QStringLiteral("Rename"));
  actChangeLayerName->setObjectName(QStringLiteral("actChangeLayerName"));
  actChangeLayerName->setToolTip(QStringLiteral("Change the layer name"));
  actDeleteLayer = bar->addAction(QStringLiteral("Delete"));
  actDeleteLayer->setObjectName(QStringLiteral("actDeleteLayer"));
  actDeleteLayer->setToolTip(QStringLiteral("Delete the layer"));
  lbLayers = new QListWidget(this);
  lbLayers->setObjectName(QStringLiteral("lbLayers"));
  rgrpVisible = new QGroupBox(QStringLiteral("Visibility"), this);
  rgrpVisible->setObjectName(QStringLiteral("rgrpVisible"));
  rbVisibleAlways = new QRadioButton(QStringLiteral("Always"), rgrpVisible);
  rbVisibleOnCondition = new QRadioButton(QStringLiteral("On condition"), rgrpVisible);
  panConditions = new QWidget(rgrpVisible);
  panConditions->setObjectName(QStringLiteral("panConditions"));
  btnChangeConditionalVisibilityFormula = new QPushButton(panConditions);
  btnChangeConditionalVisibilityFormula->setObjectName(
      QStringLiteral("btnChangeConditionalVisibilityFormula"));
  auto* conditions = new QVBoxLayout(panConditions);
  conditions->setContentsMargins(0, 0, 0, 0);
  conditions->addWidget(btnChangeConditionalVisibilityFormula, 0, Qt::AlignLeft);
  conditions->addWidget(NewNote(
      QStringLiteral("The layer is visible if the formula returns 1 or true."), panConditions));
  auto* visible = new QVBoxLayout(rgrpVisible);
  visible->addWidget(rbVisibleAlways);
  visible->addWidget(rbVisibleOnCondition);
  visible->addWidget(panConditions);
  visible->addStretch(1);
  auto* columns = new QHBoxLayout;
  columns->addWidget(lbLayers, 1);
  columns->addWidget(rgrpVisible, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(bar);
  layout->addLayout(columns, 1);

  connect(addLayer, &QAction::triggered, this, [this] { AddLayer(); });
  connect(actChangeLayerName, &QAction::triggered, this, [this] { RenameLayer(); });
  connect(actDeleteLayer, &QAction::triggered, this, [this] { DeleteLayer(); });
  connect(lbLayers, &QListWidget::currentRowChanged, this, [this](int row) {
    if (!loading_) SelectLayer(row);
  });
  // One connection covers both radio buttons: they share a parent and are exclusive, so choosing
  // "Always" also toggles this one, to off.
  connect(rbVisibleOnCondition, &QRadioButton::toggled, this, [this] {
    if (loading_) return;
    ApplyLayerVisibility();
    UpdateControls();
  });
  connect(btnChangeConditionalVisibilityFormula, &QPushButton::clicked, this,
          [this] { EditVisibilityFormula(); });
}

void TLayersPage::Load() {
  if (!context_.Design) return;
  // Clearing a list that has a current row emits currentRowChanged; the flag keeps that from
  // reaching SelectLayer while the list is half built.
  loading_ = true;
  lbLayers->clear();
  for (const TLabelLayer* layer : context_.Design->Layers()) lbLayers->addItem(layer->Name());
  loading_ = false;
  // Row -1 stands for "no layer" and makes SelectLayer reset the controls.
  SelectLayer(lbLayers->count() > 0 ? 0 : -1);
}

void TLayersPage::SelectLayer(int index) {
  loading_ = true;
  // When the call comes from a click, the row is already current; when it comes from code,
  // setCurrentRow emits the signal that loading_ holds back, which prevents a nested call.
  if (lbLayers->currentRow() != index) lbLayers->setCurrentRow(index);
  const TLabelLayers* layers = context_.Design ? &context_.Design->Layers() : nullptr;
  const TLabelLayer* layer =
      layers && index >= 0 && index < layers->Count() ? layers->Items(index) : nullptr;
  const bool onCondition = layer && layer->ConditionalVisibility();
  // Both calls are needed: Qt ignores unchecking the checked button of an exclusive pair, so going
  // back to "Always" takes effect through the second call, which unchecks the first button.
  rbVisibleOnCondition->setChecked(onCondition);
  rbVisibleAlways->setChecked(!onCondition);
  ConditionalVisibilityFormula = layer ? layer->ConditionalVisibilityFormula() : QString();
  UpdateContentButton(*btnChangeConditionalVisibilityFormula, ConditionalVisibilityFormula,
                      ctFormula);
  loading_ = false;
  UpdateControls();
}

void TLayersPage::UpdateControls() {
  const int row = lbLayers->currentRow();
  // Layer 0 is the fixed one that takes over objects from deleted layers, hence > 0 here but >= 0
  // for visibility, which can be set for it too.
  actDeleteLayer->setEnabled(row > 0);
  actChangeLayerName->setEnabled(row > 0);
  rgrpVisible->setEnabled(row >= 0);
  panConditions->setVisible(rbVisibleOnCondition->isChecked());
}

void TLayersPage::RebuildVisualLayers() {
  if (context_.VisualDesign) context_.VisualDesign->CreateVisualLayers();
}

void TLayersPage::AddLayer() {
  if (!context_.Design) return;
  QString name;
  if (ShowInputQuestion(QString(), name, LangConst("cMsg504")) != mrOk || name.trimmed().isEmpty())
    return;
  context_.Label->BeginUpdate();
  // The design takes ownership of the layer. The visual layers are then rebuilt from the changed
  // design before the update bracket closes.
  auto layer = std::make_unique<TLabelLayer>(context_.Design);
  layer->SetName(name);
  context_.Design->Layers().Add(std::move(layer));
  RebuildVisualLayers();
  context_.Label->EndUpdate();
  lbLayers->addItem(name);
  SelectLayer(lbLayers->count() - 1);
}

void TLayersPage::RenameLayer() {
  const int row = lbLayers->currentRow();
  // Repeats the rule of UpdateControls, since this public method can also be called without the
  // action, and guards the index into the design.
  if (!context_.Design || row <= 0 || row >= context_.Design->Layers().Count()) return;
  TLabelLayer* layer = context_.Design->Layers().Items(row);
  QString name = layer->Name();
  if (ShowInputQuestion(QString(), name, LangConst("cMsg504")) != mrOk || name.trimmed().isEmpty())
    return;
  context_.Label->BeginUpdate();
  layer->SetName(name);
  context_.Label->EndUpdate();
  lbLayers->item(row)->setText(name);
}

void TLayersPage::DeleteLayer() {
  const int row = lbLayers->currentRow();
  if (!context_.Design || row <= 0 || row >= context_.Design->Layers().Count()) return;
  TLabelLayers& layers = context_.Design->Layers();
  // A layer that still holds objects is refused with a warning, and nothing is changed.
  if (!layers.IsLayerEmpty(row)) {
    ShowQuestion(QString(), LangConst("cMsg561"), QString(), dbYes, 0, 0, dtWarn);
    return;
  }
  context_.Label->BeginUpdate();
  layers.DeleteLayerAndMoveObjectsToAnotherLayer(row, 0);
  RebuildVisualLayers();
  context_.Label->EndUpdate();
  // Removing the current row makes the list choose another and emit a signal; SelectLayer is
  // called below instead, once the rows match the layers again.
  loading_ = true;
  delete lbLayers->takeItem(row);
  loading_ = false;
  // Selects the layer that moved up into the gap, or the new last one: deleting row 1 of 4 selects
  // row 1, deleting row 3 of 4 gives min(3, 2) = 2.
  SelectLayer(std::min(row, lbLayers->count() - 1));
}

void TLayersPage::ApplyLayerVisibility() {
  const int row = lbLayers->currentRow();
  if (!context_.Design || row < 0 || row >= context_.Design->Layers().Count()) return;
  TLabelLayer* layer = context_.Design->Layers().Items(row);
  context_.Label->BeginUpdate();
  layer->SetConditionalVisibility(rbVisibleOnCondition->isChecked());
  // The formula is written even when "Always" is chosen, so switching back to "On condition" finds
  // it again.
  layer->SetConditionalVisibilityFormula(ConditionalVisibilityFormula);
  context_.Label->EndUpdate();
}

void TLayersPage::EditVisibilityFormula() {
  QString text = ConditionalVisibilityFormula;
  if (!EditFormula(text, context_.DynamicData, this)) return;
  // A change in outer blanks alone doesn't count as an edit and leaves the design untouched.
  if (text.trimmed() == ConditionalVisibilityFormula.trimmed()) return;
  // Must be set before ApplyLayerVisibility, which reads the formula from this field and not from
  // a parameter.
  ConditionalVisibilityFormula = text.trimmed();
  UpdateContentButton(*btnChangeConditionalVisibilityFormula, ConditionalVisibilityFormula,
                      ctFormula);
  ApplyLayerVisibility();
}

}  // namespace kp
