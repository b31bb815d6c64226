/*
 * Lists the elements of the current design, topmost first, narrowed by a layer box and a search
 * text. Changes of the label start one of two short timers: one rebuilds the rows, the other just
 * copies the selection from the elements to the rows. The opposite way, a selection made in the
 * list is written to the elements, and fSelectingItems keeps the two directions from triggering
 * each other. Commands go through ChangeSelected, which wraps them in one label update and asks
 * for a refill. Keys and drops arrive through the event filter and are passed to the owner's
 * callbacks or handled here.
 */
#include "gui/designer/panels/ElementList.h"

#include "foundation/ContentType.h"
#include "foundation/Exceptions.h"
#include "foundation/LangConst.h"
#include "foundation/LogSaver.h"
#include "foundation/UserInteraction.h"
#include "gui/designer/kinds/ElementKindsGui.h"
#include "gui/designer/panels/DesignerPanelHost.h"
#include "gui/designer/panels/LayerBox.h"
#include "gui/designer/surface/LabelDesigner.h"
#include "render/VisualLabel.h"
#include "template/Design.h"
#include "template/LabelElement.h"
#include "template/LabelElementReader.h"
#include "template/LabelImage.h"
#include "template/LabelLayers.h"

#include <QComboBox>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace kp {
namespace {

// A row stores the element's ID and not a pointer, because elements can be rebuilt or deleted
// while the row waits for the next delayed refill.
constexpr int kElementIdRole = Qt::UserRole;
constexpr int kPictureRole = Qt::UserRole + 1;

// A stand-in picture per kind: a short mark on a tinted square, both from the GUI kind table.
QIcon PictureIcon(const QString& name) {
  // One icon per picture name is drawn and then kept for the whole run, so a refill with many rows
  // paints no picture twice. QPixmap ties this to the GUI thread.
  static QHash<QString, QIcon> cache;
  const auto found = cache.constFind(name);
  if (found != cache.constEnd()) return *found;
  const TListPictureLook look = ListPictureLook(name);
  QPixmap pixmap(18, 18);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(look.Tint);
  painter.drawRoundedRect(QRectF(0.5, 0.5, 17, 17), 3, 3);
  painter.setPen(QColor(0x20, 0x40, 0x70));
  QFont font = painter.font();
  font.setPixelSize(10);
  font.setBold(true);
  painter.setFont(font);
  painter.drawText(QRect(0, 0, 18, 18), Qt::AlignCenter, look.Mark);
  // Ends the painting before the icon takes the pixmap.
  painter.end();
  return cache.insert(name, QIcon(pixmap)).value();
}

// The line break keeps a match within one column. With the ID 12 and the name 3, the search text
// 123 finds nothing, though it would if the texts were simply joined.
QString JoinedSubItems(const QTreeWidgetItem& item) {
  QStringList texts;
  for (int column = TElementList::colID; column <= TElementList::colFields; ++column)
    texts << item.text(column);
  return texts.join(u'\n');
}

}  // namespace

// Picture is called without a null check, so each row of the kind table must set it, eltUnknown's
// included, as that row serves ordinals past the table.
QString ElementPictureName(const TVisualLabelElement& element) {
  const TLabelElement& e = *element.Source();
  return ElementKindGuiOf(e.ElementType()).Picture(e);
}

TElementList::TElementList(IDesignerPanelHost* host, QWidget* parent)
    : QWidget(parent), fHost(host) {
  setObjectName(QStringLiteral("panElementList"));

  fSearch = new QLineEdit(this);
  fSearch->setObjectName(QStringLiteral("bedLabelElementsSearch"));
  fSearch->setClearButtonEnabled(true);
  fSearch->setPlaceholderText(QStringLiteral("Search"));
  fLayerFilter = new QComboBox(this);
  fLayerFilter->setObjectName(QStringLiteral("cboxTemplateLayerNumber"));
  fLayerFilter->setSizeAdjustPolicy(QComboBox::AdjustToContents);

  fList = new QTreeWidget(this);
  fList->setObjectName(QStringLiteral("lvLabelElements"));
  fList->setColumnCount(5);
  fList->setHeaderLabels({QStringLiteral("Type"), QStringLiteral("ID"), QStringLiteral("Name"),
                          QStringLiteral("Content"), QStringLiteral("Fields")});
  fList->setRootIsDecorated(false);
  fList->setUniformRowHeights(true);
  fList->setSelectionMode(QAbstractItemView::ExtendedSelection);
  fList->setSelectionBehavior(QAbstractItemView::SelectRows);
  fList->setEditTriggers(QAbstractItemView::NoEditTriggers);
  fList->setContextMenuPolicy(Qt::CustomContextMenu);
  fList->setAcceptDrops(true);
  fList->viewport()->setAcceptDrops(true);
  fList->setDragDropMode(QAbstractItemView::DropOnly);
  // Drag and drop events go to the viewport but key presses go to the tree itself, so the filter
  // is installed on both.
  fList->viewport()->installEventFilter(this);
  fList->installEventFilter(this);
  // Unfocused, the selection keeps the focused colours.
  QPalette palette = fList->palette();
  palette.setColor(QPalette::Inactive, QPalette::Highlight,
                   palette.color(QPalette::Active, QPalette::Highlight));
  palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                   palette.color(QPalette::Active, QPalette::HighlightedText));
  fList->setPalette(palette);
  fList->header()->setStretchLastSection(true);
  fList->setColumnWidth(colType, 40);
  fList->setColumnWidth(colID, 35);
  fList->setColumnWidth(colContent, 100);
  fList->setColumnWidth(colFields, 100);

  auto* top = new QHBoxLayout;
  top->setContentsMargins(0, 0, 0, 0);
  top->addWidget(fSearch, 1);
  top->addWidget(fLayerFilter);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  layout->addLayout(top);
  layout->addWidget(fList, 1);

  // Starting a running timer begins its wait again, so a burst of label changes or typed letters
  // ends in one fill after the last of them.
  fFillTimer = new QTimer(this);
  fFillTimer->setObjectName(QStringLiteral("timerFillLabelElementList"));
  fFillTimer->setSingleShot(true);
  fFillTimer->setInterval(kFillDelayMs);
  fSelectTimer = new QTimer(this);
  fSelectTimer->setObjectName(QStringLiteral("timerSelectObjectsInList"));
  fSelectTimer->setSingleShot(true);
  fSelectTimer->setInterval(kFillDelayMs);
  connect(fFillTimer, &QTimer::timeout, this, [this] { FillLabelElementList(); });
  connect(fSelectTimer, &QTimer::timeout, this, [this] { SelectListItemsOfSelectedElements(); });
  connect(fSearch, &QLineEdit::textChanged, this,
          [this](const QString& text) { SetLabelElementListFilter(text); });
  // Filling the box also changes its index; the flag keeps those changes from being taken for a
  // user's choice.
  connect(fLayerFilter, &QComboBox::currentIndexChanged, this, [this] {
    if (!fFillingLayers) LayerFilterChanged();
  });
  connect(fList, &QTreeWidget::itemSelectionChanged, this, [this] { ListSelectionChanged(); });
  connect(fList, &QTreeWidget::itemDoubleClicked, this, [this] {
    if (OnEditProperties) OnEditProperties();
  });
  // An owner that sets OnPopupMenu replaces the built-in menu entirely. The position is in
  // viewport coordinates and is mapped from there.
  connect(fList, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    const QPoint global = fList->viewport()->mapToGlobal(at);
    if (OnPopupMenu)
      OnPopupMenu(global);
    else
      ShowBuiltInMenu(global);
  });
}

TVisualLabel* TElementList::Label() const { return fHost ? fHost->CurrentLabel() : nullptr; }

TVisualDesign* TElementList::Design() const {
  TVisualLabel* label = Label();
  return label ? label->GetDesign() : nullptr;
}

// True also means that the host, the label and its current design exist, so callers use them
// without checking again.
bool TElementList::CanChange() const { return Design() != nullptr && fHost->CanDesign(); }

// Changed data, elements or design index rebuild the rows; any other change just brings the
// selection up to date. The layer choice survives unless the design index changed, since another
// design has layers of its own.
void TElementList::LabelChanged(TLabelChangeTypes changes) {
  const bool elements = changes.testFlag(lctData) || changes.testFlag(lctVisual_Elements) ||
                        changes.testFlag(lctVisual_DesignIndex);
  if (elements) {
    FillLayerBoxes(!changes.testFlag(lctVisual_DesignIndex));
    RequestElementListFill();
  } else {
    RequestElementListSelection();
  }
}

// A layer index of the old label means nothing in the new one, so both boxes go back to their
// first entry.
void TElementList::LabelReplaced() {
  FillLayerBoxes(false);
  RequestElementListFill();
}

void TElementList::RequestElementListFill() { fFillTimer->start(); }

void TElementList::RequestElementListSelection() { fSelectTimer->start(); }

void TElementList::SetLabelElementListFilter(const QString& filter) {
  fFilter = filter;
  // The text already matches when the user typed it. When code sets the filter, the blocker stops
  // textChanged from calling this method a second time.
  if (fSearch->text() != filter) {
    const QSignalBlocker blocker(fSearch);
    fSearch->setText(filter);
  }
  RequestElementListFill();
}

// Searches by ID on each call and returns null when the element no longer exists, which can happen
// between a change and the delayed refill. Callers must expect null even for a visible row.
TVisualLabelElement* TElementList::ElementOfItem(const QTreeWidgetItem* item) const {
  const TVisualDesign* design = Design();
  if (item == nullptr || design == nullptr) return nullptr;
  const quint32 id = item->data(colType, kElementIdRole).toUInt();
  for (TVisualLabelElement* element : *design->VisualElements)
    if (element->Source()->ID() == id) return element;
  return nullptr;
}

void TElementList::FillLabelElementList() {
  const TVisualDesign* design = Design();
  if (design == nullptr) {
    fList->clear();
    return;
  }
  // A fill that was still waiting would repeat this one, so it is dropped.
  fFillTimer->stop();
  // Clearing the tree can report a changed selection, and ListSelectionChanged would then deselect
  // the elements in the label.
  fSelectingItems = true;
  fList->setUpdatesEnabled(false);
  try {
    fList->clear();
    const QString filter = fFilter.trimmed();
    QList<QTreeWidgetItem*> items;
    const TVisualLabelElements& elements = *design->VisualElements;
    // The topmost element first.
    for (int i = elements.Count() - 1; i >= 0; --i) {
      const TVisualLabelElement* element = elements.Items(i);
      const TLabelElement& source = *element->Source();
      // A negative LayerIndex means all layers; otherwise just the elements of that one layer get
      // a row.
      if (design->LayerIndex >= 0 && source.LayerIndex() != design->LayerIndex) continue;
      // Held by a unique_ptr until the row has passed the search, so a row that is filtered out is
      // freed by the continue.
      auto item = std::make_unique<QTreeWidgetItem>();
      const QString picture = ElementPictureName(*element);
      item->setIcon(colType, PictureIcon(picture));
      item->setData(colType, kPictureRole, picture);
      item->setData(colType, kElementIdRole, source.ID());
      item->setText(colID, QString::number(source.ID()));
      item->setText(colName, source.Name());
      item->setText(colContent, element->GetDisplayContent(kDisplayTextLength));
      item->setText(colFields, element->GetDisplayDataFields(kDisplayTextLength));
      // Searches the texts of the row, ignoring case, so content that the display text leaves out
      // isn't found.
      if (!filter.isEmpty() && !JoinedSubItems(*item).contains(filter, Qt::CaseInsensitive))
        continue;
      // Named elements can be used as data fields.
      RegisterElementField(source.Name());
      // Ownership leaves the unique_ptr here and passes to the tree with addTopLevelItems.
      items << item.release();
    }
    fList->addTopLevelItems(items);
    // The content column is left out and keeps its width, so long contents don't push the fields
    // out of view.
    for (int column : {colType, colID, colName, colFields}) fList->resizeColumnToContents(column);
  } catch (...) {
    AddToLog(QStringLiteral("FillLabelElementList error. ") + CurrentExceptionMessage(), lmtError);
  }
  // Reached after an error as well; otherwise the tree would stay frozen and ignore the user's
  // selections.
  fList->setUpdatesEnabled(true);
  fSelectingItems = false;
  // The new rows start unselected, so the selection is read back from the elements.
  SelectListItemsOfSelectedElements();
}

// Copies the selection from the elements to the rows and never back: the flag makes
// ListSelectionChanged return. A selected element without a row, hidden by a filter, is passed
// over and stays selected.
void TElementList::SelectListItemsOfSelectedElements() {
  fSelectTimer->stop();
  const TVisualDesign* design = Design();
  fSelectingItems = true;
  fList->clearSelection();
  QTreeWidgetItem* first = nullptr;
  if (design) {
    for (int i = 0; i < fList->topLevelItemCount(); ++i) {
      QTreeWidgetItem* item = fList->topLevelItem(i);
      const TVisualLabelElement* element = ElementOfItem(item);
      if (element && element->Selected()) {
        item->setSelected(true);
        if (first == nullptr) first = item;
      }
    }
  }
  if (first) {
    // The current row is set for keyboard use. Without NoUpdate this would also select it alone
    // and undo the multiple selection just made.
    fList->setCurrentItem(first, 0, QItemSelectionModel::NoUpdate);
    fList->scrollToItem(first, QAbstractItemView::PositionAtCenter);
  }
  fSelectingItems = false;
}

// Copies the selection from the rows to the elements. ClearSelection covers the whole design, so
// elements hidden by a filter lose their selection too.
void TElementList::ListSelectionChanged() {
  TVisualLabel* label = Label();
  TVisualDesign* design = Design();
  if (fSelectingItems || design == nullptr) return;
  std::vector<TVisualLabelElement*> chosen;
  for (QTreeWidgetItem* item : fList->selectedItems())
    if (TVisualLabelElement* element = ElementOfItem(item)) chosen.push_back(element);
  // One update that reports nothing, then one visual change, so the surface repaints once.
  const bool modified = label->Modified();
  label->BeginUpdate();
  design->ClearSelection();
  for (TVisualLabelElement* element : chosen) element->SetSelected(true);
  label->EndUpdateWithoutCallOnChange();
  // Selecting isn't an edit, so the modified flag gets back the value it had before the update.
  label->SetModified(modified);
  label->DoOnVisualChange({});
}

// Rebuilds the layer filter and, if there is one, the layer box, either at their old indexes or at
// the first entry. Both indexes are read before clear(), which would lose them.
void TElementList::FillLayerBoxes(bool keepSelection) {
  int filterIndex = keepSelection ? fLayerFilter->currentIndex() : 0;
  int layerIndex = keepSelection && fLayerBox ? fLayerBox->Box()->currentIndex() : 0;
  fFillingLayers = true;
  fLayerFilter->clear();
  const TVisualDesign* design = Design();
  if (design) {
    // The entry for all layers comes first, so layer n stands at index n + 1. Being the first item
    // added, it is also the current one until an old index is restored: with two layers left, an
    // old index of 3 fails the check against a count of 3 and all layers are shown.
    fLayerFilter->addItem(LangConst("cMsg440"));
    for (const TLabelLayer* layer : design->Source->Layers()) fLayerFilter->addItem(layer->Name());
    // An index that no longer exists is ignored.
    if (filterIndex >= 0 && filterIndex < fLayerFilter->count())
      fLayerFilter->setCurrentIndex(filterIndex);
  }
  if (fLayerBox) fLayerBox->Fill(layerIndex);
  fFillingLayers = false;
  // The box's signal was ignored during the fill, so the result is applied by hand.
  LayerFilterChanged();
}

void TElementList::LayerFilterChanged() {
  TVisualDesign* design = Design();
  if (design == nullptr) return;
  // Index 0 gives -1 for all layers and index 3 gives layer 2. An empty box reports -1, which max
  // raises to 0, so it also means all layers.
  design->LayerIndex = std::max(fLayerFilter->currentIndex(), 0) - 1;
  // The surface has to hear of it too, because the layer index is stored in the design and not in
  // this list.
  if (TLabelDesigner* surface = fHost->Surface()) surface->DoOnExternalChanges();
  RequestElementListFill();
}

// Applies one change to each selected element inside a single label update. Callers that alter the
// order of the elements pass rebuildElements, so that the visual elements are created again from
// it.
void TElementList::ChangeSelected(const std::function<void(TVisualLabelElement*)>& change,
                                  bool reverseOrder, bool rebuildElements) {
  TVisualLabel* label = Label();
  TVisualDesign* design = Design();
  if (!CanChange() || design->SelectedElements().empty()) return;
  // A copy, because it may be reversed and because the change may alter the design's own list
  // during the loop.
  std::vector<TVisualLabelElement*> selected = design->SelectedElements();
  if (reverseOrder) std::reverse(selected.begin(), selected.end());
  label->BeginUpdate();
  try {
    for (TVisualLabelElement* element : selected) change(element);
    if (rebuildElements) {
      // Comes after the loop, since the pointers in selected may not outlive the rebuild. They
      // aren't used again below.
      design->CreateVisualElements();
      label->DoOnVisualChange(lctVisual_Elements);
    }
  } catch (...) {
    AddToLog(QStringLiteral("Element list command error. ") + CurrentExceptionMessage(), lmtError);
  }
  // Stands after the catch, so a command that fails halfway still closes its update.
  label->EndUpdate();
  RequestElementListFill();
}

void TElementList::RenameSelectedElement() {
  TVisualDesign* design = Design();
  if (!CanChange() || design->SelectedElements().size() != 1) return;
  TVisualLabelElement* element = design->SelectedElements().front();
  QString name = element->Source()->Name();
  if (ShowInputQuestion(QStringLiteral("Element name"), name, QStringLiteral("Name:")) != mrOk)
    return;
  // Unlike a design's name, an empty name is accepted here and clears the element's name.
  name = name.trimmed();
  ChangeSelected([&name](TVisualLabelElement* e) { e->Source()->SetName(name); });
}

void TElementList::SetSelectedLocked(bool locked) {
  ChangeSelected([locked](TVisualLabelElement* e) { e->Source()->SetLocked(locked); });
}

void TElementList::MoveSelected(TElementOrderMove move) {
  // The selection is in element order (back first). Bringing to front and sending backward take
  // the backmost selected element first, the other two moves the frontmost, so that the selected
  // elements keep their order among themselves.
  const bool reverse = move == eomSendToBack || move == eomBringForward;
  // With A B C D from back to front and A and B selected, bringing forward takes B first: A C B D,
  // then C A B D. Taking A first would give B A C D, and B's step would then undo it. The rebuild
  // is needed because the list reads its order from the visual elements.
  ChangeSelected(
      [move](TVisualLabelElement* e) {
        switch (move) {
          case eomBringToFront:
            e->Source()->BringToFront();
            break;
          case eomSendToBack:
            e->Source()->SendToBack();
            break;
          case eomBringForward:
            e->Source()->MoveUp();
            break;
          case eomSendBackward:
            e->Source()->MoveDown();
            break;
        }
      },
      reverse, true);
}

void TElementList::ShowBuiltInMenu(const QPoint& globalPos) {
  const TVisualDesign* design = Design();
  // When this is false the design may be null, so the conditions below test it first and rely on
  // short-circuit evaluation.
  const bool any = CanChange() && !design->SelectedElements().empty();
  QMenu menu(this);
  QAction* rename =
      menu.addAction(QStringLiteral("Rename..."), [this] { RenameSelectedElement(); });
  rename->setEnabled(any && design->SelectedElements().size() == 1);
  // The first selected element decides for all. If it is locked and the second isn't, the menu
  // offers Unlock, and both end up unlocked.
  const bool locked = any && design->SelectedElements().front()->Source()->Locked();
  QAction* lock = menu.addAction(locked ? QStringLiteral("Unlock") : QStringLiteral("Lock"),
                                 [this, locked] { SetSelectedLocked(!locked); });
  lock->setEnabled(any);
  menu.addSeparator();
  const std::pair<const char*, TElementOrderMove> moves[] = {{"Bring to front", eomBringToFront},
                                                             {"Send to back", eomSendToBack},
                                                             {"Bring forward", eomBringForward},
                                                             {"Send backward", eomSendBackward}};
  // The capture makes a copy under the same name, because lambdas can't capture a structured
  // binding directly before C++20.
  for (const auto& [caption, move] : moves)
    menu.addAction(QString::fromLatin1(caption), [this, move = move] { MoveSelected(move); })
        ->setEnabled(any);
  // Blocks until the menu closes, so the menu can live on the stack.
  menu.exec(globalPos);
}

bool TElementList::eventFilter(QObject* watched, QEvent* event) {
  if (watched == fList && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // A key is consumed when its callback is set; without one it goes on to the tree's own
    // handling.
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && OnEditProperties) {
      OnEditProperties();
      return true;
    }
    if (key->key() == Qt::Key_Delete && OnDeleteSelected) {
      OnDeleteSelected();
      return true;
    }
    if (key->key() == Qt::Key_F2) {
      RenameSelectedElement();
      return true;
    }
  }
  if (watched == fList->viewport()) {
    switch (event->type()) {
      case QEvent::DragEnter:
      case QEvent::DragMove: {
        // Drag enter and drag move events both derive from QDropEvent, so one cast serves the two.
        auto* drag = static_cast<QDropEvent*>(event);
        const bool accepted = OnCanDropDataField && OnCanDropDataField(drag->mimeData());
        drag->setDropAction(accepted ? Qt::CopyAction : Qt::IgnoreAction);
        if (accepted)
          drag->accept();
        else
          drag->ignore();
        // Keeps the event from the tree, whose own drop handling could overrule the answer given
        // here.
        return true;
      }
      case QEvent::Drop: {
        // The filter sees the viewport's events, so the position already has the coordinates that
        // itemAt expects.
        auto* drop = static_cast<QDropEvent*>(event);
        // A drop beside the items does nothing.
        TVisualLabelElement* target = ElementOfItem(fList->itemAt(drop->position().toPoint()));
        // The data is checked again at the drop, because the drag was accepted without looking at
        // the row under the pointer. Both callbacks must be set for a drop to take effect.
        if (target && OnDropDataField && OnCanDropDataField &&
            OnCanDropDataField(drop->mimeData())) {
          OnDropDataField(drop->mimeData(), target);
          drop->acceptProposedAction();
        } else {
          drop->ignore();
        }
        return true;
      }
      default:
        break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace kp
