// The "Size and position" page of the element property dialog.
#include "gui/designer/propertydialog/SizeAndPositionPage.h"

#include "gui/designer/propertydialog/ElementProperties.h"
#include "gui/designer/propertydialog/LengthSpinEdit.h"
#include "print/settings/PrintLimits.h"
#include "render/VisualDesign.h"
#include "render/VisualLabelElement.h"
#include "render/VisualLabelElements.h"
#include "template/Design.h"
#include "template/LabelElement.h"
#include "template/LabelLayer.h"
#include "template/LabelLayers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

namespace kp {

namespace {

// Flip items by their rotate-flip values.
const int kFlipValues[] = {0, 4, 6, 2};
// Anchor kinds by item, for the left and right and for the top and bottom rows.
const TObjectAnchorType kHorizontalKinds[] = {oatNone, oatFixed, oatObjectLeft, oatObjectRight};
// The position in each table is the item index of the anchor boxes, so the order must match the
// caption lists in the constructor: item 2 of a top or bottom row is "To element top border:" and
// stands for oatObjectTop.
const TObjectAnchorType kVerticalKinds[] = {oatNone, oatFixed, oatObjectTop, oatObjectBottom};

// The way back from a stored type to its item, used when loading. A type that is not in the table,
// such as a top anchor looked up in the horizontal kinds, gives item 0, "None". The array
// reference accepts tables of exactly four entries, which the loop relies on.
int KindItem(TObjectAnchorType type, const TObjectAnchorType (&kinds)[4]) {
  for (int i = 0; i < 4; ++i)
    if (kinds[i] == type) return i;
  return 0;
}

// These four helpers give the anchor accessors of the element a side parameter, so that LoadFrom
// and ApplyTo can loop over the sides. The default branch serves the bottom side, and any other
// number would end there too.
TObjectAnchorType Kind(const TLabelElement& e, int side) {
  switch (side) {
    case TSizeAndPositionPage::sideLeft:
      return e.AnchorLeftType();
    case TSizeAndPositionPage::sideTop:
      return e.AnchorTopType();
    case TSizeAndPositionPage::sideRight:
      return e.AnchorRightType();
    default:
      return e.AnchorBottomType();
  }
}

// A negative result is treated by LoadFrom as no linked element.
int ObjectID(const TLabelElement& e, int side) {
  switch (side) {
    case TSizeAndPositionPage::sideLeft:
      return e.AnchorLeftObjectID();
    case TSizeAndPositionPage::sideTop:
      return e.AnchorTopObjectID();
    case TSizeAndPositionPage::sideRight:
      return e.AnchorRightObjectID();
    default:
      return e.AnchorBottomObjectID();
  }
}

void SetKind(TLabelElement& e, int side, TObjectAnchorType type) {
  switch (side) {
    case TSizeAndPositionPage::sideLeft:
      e.SetAnchorLeftType(type);
      break;
    case TSizeAndPositionPage::sideTop:
      e.SetAnchorTopType(type);
      break;
    case TSizeAndPositionPage::sideRight:
      e.SetAnchorRightType(type);
      break;
    default:
      e.SetAnchorBottomType(type);
      break;
  }
}

// ApplyTo passes -1 when the chosen item carries no usable ID.
void SetObjectID(TLabelElement& e, int side, int id) {
  switch (side) {
    case TSizeAndPositionPage::sideLeft:
      e.SetAnchorLeftObjectID(id);
      break;
    case TSizeAndPositionPage::sideTop:
      e.SetAnchorTopObjectID(id);
      break;
    case TSizeAndPositionPage::sideRight:
      e.SetAnchorRightObjectID(id);
      break;
    default:
      e.SetAnchorBottomObjectID(id);
      break;
  }
}

}  // namespace

TSizeAndPositionPage::TSizeAndPositionPage(TElementProperties* dialog, QWidget* parent)
    : TElementPropertyPage(dialog, parent) {
  // The dialog is used here without a test, so it must not be null, although Changed in the base
  // class would accept that.
  const TUnitOfLengthClass& unit = dialog->UnitOfLength();
  // The lambda holds the unit by reference, which is enough because it is called only while the
  // constructor runs. The unit is set before the signal is connected, so setting up a field does
  // not report a change.
  auto length = [this, &unit](const char* name) {
    auto* edit = new TLengthSpinEdit(this);
    edit->setObjectName(QLatin1String(name));
    // At least three decimals are shown, even when the unit's display format has fewer.
    edit->SetUnit(unit, 3);
    connect(edit, &QDoubleSpinBox::valueChanged, this, [this] { Changed(); });
    return edit;
  };
  auto* layout = new QVBoxLayout(this);
  auto* place = new QGroupBox(QStringLiteral("Position and size"), this);
  auto* grid = new QGridLayout(place);
  fAngle = new QDoubleSpinBox(this);
  fAngle->setObjectName(QStringLiteral("sedObjectAngle"));
  fAngle->setDecimals(1);
  // With one decimal 359.9 is the largest angle below a full turn; 360 would be the same as 0.
  fAngle->setRange(0, 359.9);
  fAngle->setSuffix(QStringLiteral(" °"));
  connect(fAngle, &QDoubleSpinBox::valueChanged, this, [this] { Changed(); });
  fLeft = length("sedSizeAndPos_Left");
  fTop = length("sedSizeAndPos_Top");
  fWidth = length("sedSizeAndPos_Width");
  fHeight = length("sedSizeAndPos_Height");
  // Any size typed reaches the apply, which refuses one that cannot be printed.
  for (TLengthSpinEdit* size : {fWidth, fHeight}) size->setRange(-1e9, 1e9);
  fHeightLabel = new QLabel(QStringLiteral("Height:"), this);
  grid->addWidget(new QLabel(QStringLiteral("Rotation angle:"), this), 0, 0);
  grid->addWidget(fAngle, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("Left:"), this), 1, 0);
  grid->addWidget(fLeft, 1, 1);
  grid->addWidget(new QLabel(QStringLiteral("Top:"), this), 1, 2);
  grid->addWidget(fTop, 1, 3);
  grid->addWidget(new QLabel(QStringLiteral("Width:"), this), 2, 0);
  grid->addWidget(fWidth, 2, 1);
  grid->addWidget(fHeightLabel, 2, 2);
  grid->addWidget(fHeight, 2, 3);
  fFlipType = new QComboBox(this);
  fFlipType->setObjectName(QStringLiteral("cboxFlipType"));
  // The order of the items must follow kFlipValues, as the item index is the index into that
  // table. The items are added before connecting, because the first one added changes the current
  // index from -1 to 0.
  fFlipType->addItems({QStringLiteral("None"), QStringLiteral("Flip horizontal"),
                       QStringLiteral("Flip vertical"),
                       QStringLiteral("Flip horizontal and vertical")});
  connect(fFlipType, &QComboBox::currentIndexChanged, this, [this] { Changed(); });
  grid->addWidget(new QLabel(QStringLiteral("Flip:"), this), 3, 0);
  grid->addWidget(fFlipType, 3, 1);
  fFitToTextSize = new QCheckBox(QStringLiteral("Fit size to displayed text"), this);
  fFitToTextSize->setObjectName(QStringLiteral("chboxFitToTextSize"));
  fLocked = new QCheckBox(QStringLiteral("Lock size and position"), this);
  fLocked->setObjectName(QStringLiteral("chbLocked"));
  for (QCheckBox* box : {fFitToTextSize, fLocked})
    connect(box, &QCheckBox::toggled, this, [this] { Changed(); });
  grid->addWidget(fFitToTextSize, 4, 0, 1, 2);
  grid->addWidget(fLocked, 4, 2, 1, 2);
  layout->addWidget(place);

  auto* constraints = new QGroupBox(QStringLiteral("Constraints"), this);
  auto* constraintGrid = new QGridLayout(constraints);
  fWidthMin = length("sedWidthMin");
  fWidthMax = length("sedWidthMax");
  fHeightMin = length("sedHeightMin");
  fHeightMax = length("sedHeightMax");
  constraintGrid->addWidget(new QLabel(QStringLiteral("Min. width:"), this), 0, 0);
  constraintGrid->addWidget(fWidthMin, 0, 1);
  constraintGrid->addWidget(new QLabel(QStringLiteral("Max. width:"), this), 0, 2);
  constraintGrid->addWidget(fWidthMax, 0, 3);
  constraintGrid->addWidget(new QLabel(QStringLiteral("Min. height:"), this), 1, 0);
  constraintGrid->addWidget(fHeightMin, 1, 1);
  constraintGrid->addWidget(new QLabel(QStringLiteral("Max. height:"), this), 1, 2);
  constraintGrid->addWidget(fHeightMax, 1, 3);
  layout->addWidget(constraints);

  auto* layerBox = new QGroupBox(QStringLiteral("Layer:"), this);
  auto* layerLayout = new QVBoxLayout(layerBox);
  fLayer = new QComboBox(this);
  fLayer->setObjectName(QStringLiteral("cboxLayerNumber"));
  connect(fLayer, &QComboBox::currentIndexChanged, this, [this] {
    Changed();
    Dialog()->UpdateControls();
  });
  layerLayout->addWidget(fLayer);
  layout->addWidget(layerBox);

  auto* anchors = new QGroupBox(QStringLiteral("Anchors and links:"), this);
  auto* anchorGrid = new QGridLayout(anchors);
  const QStringList horizontal = {QStringLiteral("None"), QStringLiteral("Fixed border"),
                                  QStringLiteral("To element left border:"),
                                  QStringLiteral("To element right border:")};
  const QStringList vertical = {QStringLiteral("None"), QStringLiteral("Fixed border"),
                                QStringLiteral("To element top border:"),
                                QStringLiteral("To element bottom border:")};
  fAnchors[sideLeft] = MakeAnchorRow(horizontal);
  fAnchors[sideTop] = MakeAnchorRow(vertical);
  // The right and bottom rows get a fifth, empty item that has no entry in the kind tables.
  // LoadFrom does not select it, ApplyTo leaves the stored anchor type alone for it, and
  // UpdateControls treats it as having no linked element.
  fAnchors[sideRight] = MakeAnchorRow(horizontal + QStringList{QString()});
  fAnchors[sideBottom] = MakeAnchorRow(vertical + QStringList{QString()});
  // Both arrays are indexed by side, so their order must be that of the side constants. The names
  // go into the object names: side 0 gives cboxAnchorLeftType, cboxAnchorLeftObjectID and
  // sedAnchorMargins_Left.
  const char* const sideNames[] = {"Left", "Top", "Right", "Bottom"};
  const char* const sideCaptions[] = {"Left:", "Top:", "Right:", "Bottom:"};
  for (int side = 0; side < 4; ++side) {
    TAnchorRow& row = fAnchors[side];
    const QString name = QLatin1String(sideNames[side]);
    row.Kind->setObjectName(QStringLiteral("cboxAnchor%1Type").arg(name));
    row.Element->setObjectName(QStringLiteral("cboxAnchor%1ObjectID").arg(name));
    row.Offset->setObjectName(QStringLiteral("sedAnchorMargins_%1").arg(name));
    anchorGrid->addWidget(new QLabel(QLatin1String(sideCaptions[side]), this), side, 0);
    anchorGrid->addWidget(row.Kind, side, 1);
    anchorGrid->addWidget(row.Element, side, 2);
    anchorGrid->addWidget(row.OffsetLabel, side, 3);
    anchorGrid->addWidget(row.Offset, side, 4);
  }
  anchorGrid->setColumnStretch(2, 1);
  layout->addWidget(anchors);
  layout->addStretch();
}

// Makes the widgets of one side but does not place them; the constructor names them and puts them
// into the grid. The returned struct only holds pointers, while the widgets belong to the page
// through their parent.
TSizeAndPositionPage::TAnchorRow TSizeAndPositionPage::MakeAnchorRow(const QStringList& kinds) {
  TAnchorRow row;
  row.Kind = new QComboBox(this);
  row.Kind->addItems(kinds);
  row.Element = new QComboBox(this);
  row.Element->setMinimumWidth(250);
  row.OffsetLabel = new QLabel(QStringLiteral("Offset:"), this);
  row.Offset = new TLengthSpinEdit(this);
  row.Offset->SetUnit(Dialog()->UnitOfLength(), 3);
  // Connected after the items are in, so that filling the box does not ask the dialog for an
  // update while the page is still being built. A new kind decides whether the element box and the
  // offset are shown, hence the request.
  connect(row.Kind, &QComboBox::currentIndexChanged, this, [this] {
    Changed();
    Dialog()->UpdateControls();
  });
  connect(row.Element, &QComboBox::currentIndexChanged, this, [this] { Changed(); });
  connect(row.Offset, &QDoubleSpinBox::valueChanged, this, [this] { Changed(); });
  return row;
}

QString TSizeAndPositionPage::Caption() const { return QStringLiteral("Size and position"); }

void TSizeAndPositionPage::LoadFrom(const TVisualLabelElement& element) {
  TLabelElement& source = *element.Source();
  // The blockers live until the method returns. Without them clearing and filling the boxes would
  // report changes to the dialog and ask it for updates in the middle of loading. SetMm blocks its
  // own field as well, but its blocker restores the blocked state it found.
  std::vector<std::unique_ptr<QSignalBlocker>> blocks;
  // The search goes through all levels, which is needed because the layouts have moved the
  // controls into the group boxes.
  for (QObject* child : findChildren<QWidget*>())
    blocks.push_back(std::make_unique<QSignalBlocker>(child));
  // Kept for ApplyTo and UpdateControls, which both depend on it, so an element has to be loaded
  // before either is called.
  fIsLine = source.Kind().HeightIsBorderWidth;
  fAngle->setValue(source.Angle());
  fLeft->SetMm(source.Left());
  fTop->SetMm(source.Top());
  fWidth->SetMm(source.Width());
  // For a line the field takes the border width, with a negative width shown as 0.
  fHeight->SetMm(fIsLine ? std::max(0.0f, source.BorderWidth()) : source.Height());
  fHeightMax->SetMm(source.HeightMax());
  fHeightMin->SetMm(source.HeightMin());
  fWidthMin->SetMm(source.WidthMin());
  fWidthMax->SetMm(source.WidthMax());
  // The value's position in the table is the item to select: 6 is found at position 2, "Flip
  // vertical". A value that is not in the table selects "None".
  const auto flip = std::find(std::begin(kFlipValues), std::end(kFlipValues), source.FlipType());
  fFlipType->setCurrentIndex(
      flip == std::end(kFlipValues) ? 0 : static_cast<int>(flip - std::begin(kFlipValues)));
  fFitToTextSize->setChecked(source.FitToTextSize());
  fLocked->setChecked(source.Locked());

  // The page can be loaded more than once, so the old names go first. An element without a design
  // leaves the box empty with index -1, which ApplyTo turns into 0.
  fLayer->clear();
  if (const TDesign* design = source.Owner()) {
    for (const TLabelLayer* layer : design->Layers()) fLayer->addItem(layer->Name());
    // Loading can change the element here: a layer index past the end, such as 3 in a design with
    // two layers, is set to 0 so that the box has an item to select.
    if (source.LayerIndex() >= design->Layers().Count()) source.SetLayerIndex(0);
  }
  fLayer->setCurrentIndex(source.LayerIndex());

  for (int side = 0; side < 4; ++side) {
    TAnchorRow& row = fAnchors[side];
    const bool horizontal = side == sideLeft || side == sideRight;
    row.Kind->setCurrentIndex(
        KindItem(Kind(source, side), horizontal ? kHorizontalKinds : kVerticalKinds));
    row.Element->clear();
    // The element itself is left out, so it cannot be anchored to itself. Each item carries the
    // other element's ID as its data, because captions need not be unique. Without an owner the
    // list stays empty.
    if (element.Owner)
      for (const TVisualLabelElement* other : *element.Owner->VisualElements)
        if (other->Source()->ID() != source.ID())
          row.Element->addItem(other->GetDisplayCaption(50, false), other->Source()->ID());
    const int id = ObjectID(source, side);
    // The index has to be set even when there is no link, since adding to an empty box selects its
    // first item and ApplyTo would then store that element. findData also gives -1 when the linked
    // element is not in the list.
    row.Element->setCurrentIndex(id >= 0 ? row.Element->findData(static_cast<quint32>(id)) : -1);
  }
  const TRectF margins = source.AnchorMargins();
  fAnchors[sideLeft].Offset->SetMm(margins.Left);
  fAnchors[sideTop].Offset->SetMm(margins.Top);
  fAnchors[sideRight].Offset->SetMm(margins.Right);
  fAnchors[sideBottom].Offset->SetMm(margins.Bottom);
}

// Writes the fields straight into the element one after the other. A refused width or height skips
// only its own setter; everything else is still stored, so a returned text does not mean that the
// element is unchanged. Two refusals are joined by a line break.
QString TSizeAndPositionPage::ApplyTo(TVisualLabelElement& element) {
  TLabelElement& source = *element.Source();
  // An empty box has index -1, which must not be stored as a layer.
  source.SetLayerIndex(std::max(0, fLayer->currentIndex()));
  source.SetAngle(static_cast<float>(fAngle->value()));
  source.SetLeft(static_cast<float>(fLeft->Mm()));
  source.SetTop(static_cast<float>(fTop->Mm()));
  // A side that cannot be printed keeps its value; the refusal names the limits.
  QStringList refusals;
  const TUnitOfLengthClass& unit = Dialog()->UnitOfLength();
  // An empty text means that the length is accepted. The unit is passed along with the length in
  // millimetres.
  const QString width = PrintLengthRefusal(QStringLiteral("The width"), fWidth->Mm(), unit);
  if (width.isEmpty())
    source.SetWidth(static_cast<float>(fWidth->Mm()));
  else
    refusals << width;
  // A line's height field holds its border width, which no size limit concerns.
  const QString height =
      fIsLine ? QString() : PrintLengthRefusal(QStringLiteral("The height"), fHeight->Mm(), unit);
  if (height.isEmpty())
    source.SetHeight(static_cast<float>(fHeight->Mm()));
  else
    refusals << height;
  source.SetHeightMax(static_cast<float>(fHeightMax->Mm()));
  source.SetHeightMin(static_cast<float>(fHeightMin->Mm()));
  source.SetWidthMin(static_cast<float>(fWidthMin->Mm()));
  source.SetWidthMax(static_cast<float>(fWidthMax->Mm()));
  for (int side = 0; side < 4; ++side) {
    const TAnchorRow& row = fAnchors[side];
    const bool horizontal = side == sideLeft || side == sideRight;
    const int kind = row.Kind->currentIndex();
    // Leaves out -1, for no selection, and item 4, the empty one of the right and bottom rows;
    // both would index past the tables.
    if (kind >= 0 && kind < 4)
      SetKind(source, side, horizontal ? kHorizontalKinds[kind] : kVerticalKinds[kind]);
    // With nothing selected the stored ID is kept, so a link to an element that the list does not
    // show survives an apply.
    if (row.Element->currentIndex() >= 0) {
      bool ok = false;
      const int id = row.Element->currentData().toInt(&ok);
      SetObjectID(source, side, ok ? id : -1);
    }
  }
  // All four offsets are written, including those of rows that hide the field; an offset nobody
  // edited comes back from Mm as it was loaded. The order is left, top, right, bottom.
  source.SetAnchorMargins({static_cast<float>(fAnchors[sideLeft].Offset->Mm()),
                           static_cast<float>(fAnchors[sideTop].Offset->Mm()),
                           static_cast<float>(fAnchors[sideRight].Offset->Mm()),
                           static_cast<float>(fAnchors[sideBottom].Offset->Mm())});
  // The clamp keeps the index inside the table when the box has no selection: -1 becomes 0.
  source.SetFlipType(kFlipValues[std::clamp(fFlipType->currentIndex(), 0, 3)]);
  source.SetFitToTextSize(fFitToTextSize->isChecked());
  source.SetLocked(fLocked->isChecked());
  return refusals.join(u'\n');
}

// Only visibility changes here; the hidden controls keep their values, and ApplyTo still reads
// them.
void TSizeAndPositionPage::UpdateControls() {
  fHeight->setVisible(!fIsLine);
  fHeightLabel->setVisible(!fIsLine);
  for (const TAnchorRow& row : fAnchors) {
    // Items 0 and 1, "None" and "Fixed border", need neither an element nor an offset. The test
    // for an empty text excludes the fifth item of the right and bottom rows, whose index 4 would
    // pass the first test.
    const bool toElement = row.Kind->currentIndex() > 1 && !row.Kind->currentText().isEmpty();
    row.Element->setVisible(toElement);
    row.Offset->setVisible(toElement);
    row.OffsetLabel->setVisible(toElement);
  }
}

}  // namespace kp
