/*
 * Runs the edit commands of a designer window: clipboard, deletion, order, alignment, size,
 * linking, repeating and properties. The constructor makes an action for each command, adds it to
 * the window under its object name and puts some of them on a tool bar. A timer then calls
 * UpdateActions, which enables the actions according to the edit mode, the selection and the
 * focus. The handlers fetch the current design or surface when they run and return when it is
 * missing, so they hold no pointer to a label that was closed meanwhile.
 */
#include "gui/designer/commands/ElementEditCommands.h"

#include "foundation/Exceptions.h"
#include "foundation/LangConst.h"
#include "foundation/LogSaver.h"
#include "foundation/UserInteraction.h"
#include "gui/designer/commands/CommandIcons.h"
#include "gui/designer/commands/LabelBatch.h"
#include "gui/designer/fieldtree/DesignerDataFieldTree.h"
#include "gui/designer/panels/ElementList.h"
#include "gui/designer/surface/LabelDesigner.h"
#include "gui/designer/tools/AlignDialog.h"
#include "gui/designer/tools/Sizes.h"
#include "gui/designer/window/DesignerPanels.h"
#include "gui/designer/window/frmLabelDesigner.h"
#include "render/VisualLabel.h"
#include "render/VisualLabelElement.h"
#include "template/Design.h"
#include "template/LabelElement.h"
#include "template/LabelElements.h"
#include "template/LabelPrintSettings.h"

#include <QAction>
#include <QApplication>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

#include <algorithm>

namespace kp {

namespace {

// These four change the place in the element list, which rebuilds the visual elements, so
// ApplyToSelectedElements handles them apart from the rest.
bool IsOrderOperation(int operation) {
  return operation == eoSendToBack || operation == eoBringToFront || operation == eoSendBackward ||
         operation == eoBringForward;
}

// The align and resize dialogs, positions turned into the design's options.
bool DefaultAlignment(TLabelHorizontalAlignOption& hor, TLabelVerticalAlignOption& ver) {
  int h = 0;
  int v = 0;
  if (!TAlignDialog::Execute(h, v, QApplication::activeWindow())) return false;
  // The dialog's positions are cast directly, so its choices must stay in the order of the enum.
  // On cancel the caller's values are left untouched.
  hor = static_cast<TLabelHorizontalAlignOption>(h);
  ver = static_cast<TLabelVerticalAlignOption>(v);
  return true;
}

bool DefaultSizes(TLabelResizeOption& hor, TLabelResizeOption& ver) {
  int h = 0;
  int v = 0;
  if (!TSizes::Execute(h, v, QApplication::activeWindow())) return false;
  // Width and height share one enum here, so both position lists of the dialog must follow the
  // same order.
  hor = static_cast<TLabelResizeOption>(h);
  ver = static_cast<TLabelResizeOption>(v);
  return true;
}

}  // namespace

TElementEditCommands::TElementEditCommands(TfrmLabelDesigner& window)
    : QObject(&window), fWindow(window) {
  // EditCommandsOf finds the object by this name.
  setObjectName(QStringLiteral("ElementEditCommands"));
  // The two dialogs sit behind replaceable functions, so the commands can also run with choices
  // that come from elsewhere.
  SelectAlignment = DefaultAlignment;
  SelectSizes = DefaultSizes;
  fToolBar = new QToolBar(&window);
  fToolBar->setObjectName(QStringLiteral("acttoolbarTools"));
  fToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
  fToolBar->setIconSize(QSize(20, 20));

  // Looks the design up at each trigger instead of keeping the one present at construction.
  const auto design = [this] { return fWindow.CurrentDesign(); };
  NewAction("EditCut", "Cut", QKeySequence(Qt::CTRL | Qt::Key_X), [this] {
    TLabelDesigner* surface = fWindow.Surface();
    TVisualDesign* d = fWindow.CurrentDesign();
    if (!surface || !d) return;
    surface->LockDesigner();
    // The copy must come before the deletion, which removes the very selection it reads.
    d->CopySelectedToClipboard();
    d->DeleteSelection();
    surface->UnlockDesigner();
  });
  NewAction("EditCopy", "Copy", QKeySequence(Qt::CTRL | Qt::Key_C), [design] {
    if (TVisualDesign* d = design()) d->CopySelectedToClipboard();
  });
  NewAction("EditPaste", "Paste", QKeySequence(Qt::CTRL | Qt::Key_V), [this] {
    if (fWindow.Surface()) fWindow.Surface()->PasteFromClipboard();
  });
  NewAction("EditDelete", "Delete", {}, [this] { Delete(); });
  // False reaches the unselected elements too, without which selecting all or inverting would have
  // nothing to add.
  NewAction("EditSelectAll", "Select all", QKeySequence(Qt::CTRL | Qt::Key_A),
            [this] { ApplyToSelectedElements(eoSelect, false); });
  NewAction("EditInvertSelection", "Invert selection",
            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A),
            [this] { ApplyToSelectedElements(eoInvertSelection, false); });
  NewAction("EditBringToFront", "Bring to front", {},
            [this] { ApplyToSelectedElements(eoBringToFront, true); });
  NewAction("EditSendToBack", "Send to back", {},
            [this] { ApplyToSelectedElements(eoSendToBack, true); });
  NewAction("EditMoveUp", "Bring forward", {},
            [this] { ApplyToSelectedElements(eoBringForward, true); });
  NewAction("EditMoveDown", "Send backward", {},
            [this] { ApplyToSelectedElements(eoSendBackward, true); });
  NewAction("EditAlign", "Align...", {}, [this] { Align(); });
  NewAction("EditSize", "Size...", {}, [this] { Size(); });
  QAction* toLabel = NewAction("actAlignToLabel", "Align to label", {}, [this] { AlignToLabel(); });
  toLabel->setToolTip(QStringLiteral("Align to label"));
  NewAction("actRepeatElementMultipleTimes", "Repeat element multiple times...", {},
            [this] { RepeatElementMultipleTimes(); });
  NewAction("actBindElements", "Link elements", {}, [this] { BindElements(true); });
  NewAction("actUnbindElements", "Unlink elements", {}, [this] { BindElements(false); });
  NewAction("EditProperties", "Element properties", QKeySequence(Qt::Key_F4),
            [this] { ShowElementProperties(nullptr, essUnknown); });
  NewAction("actCopyText", "Copy text", {}, [this] { CopyText(); });

  // Cut and Size are left off the tool bar: they keep their shortcuts and menu places.
  for (const char* name :
       {"EditProperties", "EditCopy", "EditPaste", "EditDelete", "EditBringToFront",
        "EditSendToBack", "EditMoveUp", "EditMoveDown", "EditAlign", "actAlignToLabel"})
    fToolBar->addAction(Action(QString::fromLatin1(name)));

  // Set only when the list has no handler yet; the null element makes the dialog take the whole
  // selection.
  if (TDesignerPanels* panels = window.Panels())
    if (TElementList* list = panels->ElementList(); list && !list->OnEditProperties)
      list->OnEditProperties = [this] { ShowElementProperties(nullptr, essUnknown); };

  auto* timer = new QTimer(this);
  // Polling about seven times a second lets the actions follow selection, focus and edit mode
  // without a signal from each of them.
  timer->setInterval(150);
  connect(timer, &QTimer::timeout, this, &TElementEditCommands::UpdateActions);
  timer->start();
  // Sets the first state at once instead of leaving the actions enabled until the timer fires.
  UpdateActions();
}

QAction* TElementEditCommands::NewAction(const char* name, const char* caption,
                                         const QKeySequence& shortcut,
                                         std::function<void()> handler) {
  // The name serves as the key of the icon, as the object name and as the key for Action, so
  // renaming a command touches all three.
  auto* action =
      new QAction(CommandIcon(QString::fromLatin1(name)), QString::fromLatin1(caption), &fWindow);
  action->setObjectName(QString::fromLatin1(name));
  action->setShortcut(shortcut);
  // The shortcut works wherever the focus is in the window, which is why UpdateActions disables
  // the clipboard commands while the focus is elsewhere.
  action->setShortcutContext(Qt::WindowShortcut);
  // Action returns only actions that carry this category.
  action->setProperty("kpCategory", QStringLiteral("Edit"));
  fWindow.addAction(action);
  fWindow.ActionListEditor().Add(action);
  // With this object as context, the connection ends when the object is destroyed.
  connect(action, &QAction::triggered, this, [handler = std::move(handler)] { handler(); });
  return action;
}

// The window's actions can include those of other command groups, so both name and category must
// match. Null when there is none.
QAction* TElementEditCommands::Action(const QString& name) const {
  for (QAction* action : fWindow.actions())
    if (action->objectName() == name && action->property("kpCategory") == QLatin1String("Edit"))
      return action;
  return nullptr;
}

bool TElementEditCommands::SurfaceOrListFocused() const {
  // This is the window's own focus child, which stays known while another window is active.
  const QWidget* focused = fWindow.focusWidget();
  if (!focused) return false;
  const QWidget* surface = fWindow.Surface();
  const TDesignerPanels* panels = fWindow.Panels();
  const QWidget* list = panels && panels->ElementList() ? panels->ElementList()->List() : nullptr;
  // Walks up the parents, so focus in an inner widget of the surface or the list counts as well.
  for (const QWidget* w = focused; w; w = w->parentWidget())
    if (w == surface || (list && w == list)) return true;
  return false;
}

void TElementEditCommands::UpdateActions() {
  // Without a label the design counts as missing, which makes edit false and turns every action
  // below off.
  const TVisualDesign* design = fWindow.CurrentLabel() ? fWindow.CurrentDesign() : nullptr;
  const bool edit = design != nullptr && fWindow.IsEditMode();
  // Shown only after it has been moved out of the window itself into a tool bar row; as a direct
  // child it would float over the window's content.
  fToolBar->setVisible(edit && fToolBar->parentWidget() != &fWindow);
  const int selected = design ? static_cast<int>(design->SelectedElements().size()) : 0;
  const int count = design && design->VisualElements ? design->VisualElements->Count() : 0;
  // Keeps keys such as Ctrl+C and Ctrl+V for a text field that has the focus: a disabled action
  // does not take its shortcut.
  const bool focused = SurfaceOrListFocused();
  // With 2 of 5 elements selected in edit mode, aligning, sizing, linking and Select all are on,
  // while the properties, which want exactly one element, are off.
  const auto set = [this](const char* name, bool enabled) {
    if (QAction* action = Action(QString::fromLatin1(name))) action->setEnabled(enabled);
  };
  set("EditCut", edit && selected > 0 && focused);
  set("EditCopy", edit && selected > 0 && focused);
  set("EditPaste", edit && focused);
  set("EditDelete", edit && selected > 0 && focused);
  set("EditSelectAll", edit && selected < count);
  set("EditInvertSelection", edit && count > 0);
  // These need a selection but no focus on the surface or the list, unlike the clipboard commands.
  for (const char* name : {"EditBringToFront", "EditSendToBack", "EditMoveUp", "EditMoveDown",
                           "actAlignToLabel", "actCopyText"})
    set(name, edit && selected > 0);
  set("EditAlign", edit && selected > 1);
  set("EditSize", edit && selected > 1);
  set("actRepeatElementMultipleTimes", edit);
  set("actBindElements", edit && selected == 2);
  set("actUnbindElements", edit && selected == 2);
  set("EditProperties", edit && selected == 1);
}

// Runs one operation on the selected elements, or on all of them when onlySelected is false. Order
// operations take the first branch and return; the others change each element in place. An
// exception is logged and not passed on, so a caller cannot tell that it failed.
void TElementEditCommands::ApplyToSelectedElements(int operation, bool onlySelected) {
  TVisualLabel* label = fWindow.CurrentLabel();
  TVisualDesign* design = fWindow.CurrentDesign();
  if (!label || !design || !design->VisualElements || !design->Source) return;
  const TLabelPrintSettings& size = design->Source->ActualPrintSettings();
  // Declared outside the try, so it spans both branches and ends on every way out, after the
  // logging too.
  TLabelBatch batch(label, fWindow.Surface());
  try {
    if (IsOrderOperation(operation)) {
      // The elements to move in drawing order, moved one by one in the order that keeps their
      // own order: to the front and backward from the first, to the back and forward from the
      // last. The visual elements are rebuilt after each move, so they follow the new order.
      std::vector<TLabelElement*> moving;
      // Collects the source elements rather than the visual ones, which the rebuild after each
      // move replaces.
      for (TVisualLabelElement* visual : *design->VisualElements)
        if (!onlySelected || visual->Selected()) moving.push_back(visual->Source());
      // With A B C D and B, C selected, sending to the back moves C first and then B, giving B C A
      // D; the other order would end as C B A D.
      if (operation == eoSendToBack || operation == eoBringForward)
        std::reverse(moving.begin(), moving.end());
      // A one-place move stops at the end of the list and at a moving element stopped there.
      std::vector<const TLabelElement*> stopped;
      const TLabelElements& list = design->Source->Elements();
      // Positions are looked up in the live list on each pass, because earlier moves have shifted
      // them.
      for (TLabelElement* element : moving) {
        if (operation == eoSendBackward || operation == eoBringForward) {
          // Example: in A B C with A and B sent backward, A at 0 would go to -1 and stops; B at 1
          // would go to 0, where the stopped A stands, so B stays too. Otherwise the two would
          // swap places.
          const int next = list.IndexOf(element) + (operation == eoBringForward ? 1 : -1);
          if (next < 0 || next >= list.Count() ||
              std::find(stopped.begin(), stopped.end(), list.Items(next)) != stopped.end()) {
            stopped.push_back(element);
            continue;
          }
        }
        switch (operation) {
          case eoSendToBack:
            element->SendToBack();
            break;
          case eoBringToFront:
            element->BringToFront();
            break;
          case eoSendBackward:
            element->MoveDown();
            break;
          default:
            element->MoveUp();
            break;
        }
        design->CreateVisualElements();
      }
      return;
    }
    // The loop below runs over a copy, so it does not depend on the design's own list staying
    // unchanged while elements are modified.
    std::vector<TVisualLabelElement*> elements;
    for (TVisualLabelElement* visual : *design->VisualElements) elements.push_back(visual);
    for (TVisualLabelElement* visual : elements) {
      if (onlySelected && !visual->Selected()) continue;
      TLabelElement& element = *visual->Source();
      switch (operation) {
        case eoSelect:
          visual->SetSelected(true);
          break;
        case eoInvertSelection:
          visual->SetSelected(!visual->Selected());
          break;
        case eoFitToLabel:
          element.SetLeft(0);
          element.SetTop(0);
          element.SetWidth(size.Width());
          element.SetHeight(size.Height());
          break;
        case eoCenterHorizontally:
          // An element 40 wide on a label 100 wide gets left 30; one 120 wide gets -10 and sticks
          // out equally on both sides.
          element.SetLeft((size.Width() - element.Width()) / 2);
          break;
        case eoCenterVertically:
          element.SetTop((size.Height() - element.Height()) / 2);
          break;
        // An operation without a case leaves the elements as they are.
        default:
          break;
      }
    }
  } catch (...) {
    // Elements handled before the exception keep their changes.
    AddToLog(QStringLiteral("ApplyToSelectedElements error. ") + CurrentExceptionMessage(),
             lmtError);
  }
}

void TElementEditCommands::Delete() {
  TLabelDesigner* surface = fWindow.Surface();
  TVisualDesign* design = fWindow.CurrentDesign();
  if (!surface || !design || design->SelectedElements().empty()) return;
  // The question appears only if the surface asks for confirmation, and any answer but OK keeps
  // the elements. It comes before the lock, so the surface is not locked while the user decides.
  if (surface->ConfirmDeletion() &&
      ShowQuestion(QString(), LangConst("cMsg300"), {}, dbYesCancel, 60, 0) != mrOk)
    return;
  surface->LockDesigner();
  design->DeleteSelection();
  surface->UnlockDesigner();
}

void TElementEditCommands::Align() {
  TVisualDesign* design = fWindow.CurrentDesign();
  // Aligning relates elements to each other, so it needs at least two.
  if (!design || design->SelectedElements().size() < 2 || !SelectAlignment) return;
  // Starting from no change means that a chooser which sets one direction leaves the other alone.
  TLabelHorizontalAlignOption hor = haNoChange;
  TLabelVerticalAlignOption ver = vaNoChange;
  if (SelectAlignment(hor, ver)) design->AlignSelection(hor, ver);
}

void TElementEditCommands::Size() {
  TVisualDesign* design = fWindow.CurrentDesign();
  if (!design || design->SelectedElements().size() < 2 || !SelectSizes) return;
  TLabelResizeOption hor = roNoChange;
  TLabelResizeOption ver = roNoChange;
  // Runs only when the chooser confirms; a cancelled dialog leaves every size as it was.
  if (SelectSizes(hor, ver)) design->ResizeSelection(hor, ver);
}

void TElementEditCommands::AlignToLabel() {
  int chosen = 0;
  if (ShowSelectQuestion(QString(), QString(),
                         {LangConst("cMsg643"), LangConst("cMsg644"), LangConst("cMsg645")},
                         chosen) != mrOk)
    return;
  // The answer's position picks the operation, so this array must keep the order of the three
  // texts above.
  const int operations[] = {eoFitToLabel, eoCenterHorizontally, eoCenterVertically};
  // The range check guards the array access; the true limits the operation to the selection.
  if (chosen >= 0 && chosen < 3) ApplyToSelectedElements(operations[chosen], true);
}

void TElementEditCommands::RepeatElementMultipleTimes() {
  TVisualDesign* design = fWindow.CurrentDesign();
  TLabelDesigner* surface = fWindow.Surface();
  if (!design || !surface) return;
  // Starts at -1, so a confirmation without a choice is caught by the range check below. The
  // position is later cast to the enum, so the four texts must follow its order, with lerdLeft
  // last.
  int direction = -1;
  if (ShowSelectQuestion(
          QString(), QString(),
          {LangConst("cMsg710"), LangConst("cMsg711"), LangConst("cMsg712"), LangConst("cMsg713")},
          direction) != mrOk ||
      direction < 0 || direction > lerdLeft)
    return;
  QString count = QStringLiteral("1");
  // A blank count ends the command just as cancelling does.
  if (ShowInputQuestion(QString(), count, LangConst("cMsg209")) != mrOk ||
      count.trimmed().isEmpty())
    return;
  surface->LockDesigner();
  QString error;
  // The exception is held back as text so that the surface is unlocked in any case; the message is
  // shown only after that.
  try {
    design->RepeatElement(static_cast<TLabelElementRepeatDirection>(direction),
                          StrToIntLenient(count.trimmed(), true));
  } catch (...) {
    error = CurrentExceptionMessage();
  }
  surface->UnlockDesigner();
  if (!error.isEmpty()) ShowQuestion(QString(), error, {}, dbYes, 0, 0, dtError);
}

// Gives the two selected elements by position, whatever order they were selected in. Any other
// number of elements returns false and leaves both pointers as they were.
bool TElementEditCommands::LeftAndRight(TVisualLabelElement*& left,
                                        TVisualLabelElement*& right) const {
  const TVisualDesign* design = fWindow.CurrentDesign();
  if (!design || design->SelectedElements().size() != 2) return false;
  left = design->SelectedElements()[0];
  right = design->SelectedElements()[1];
  // Selected with lefts 50 and 20, the two are swapped; with equal lefts the selection order
  // stands.
  if (right->Source()->Left() < left->Source()->Left()) std::swap(left, right);
  return true;
}

// Linking lets the left element take the width of its text while the right one follows its right
// edge; unlinking releases the anchors of both.
void TElementEditCommands::BindElements(bool bind) {
  TVisualLabelElement* left = nullptr;
  TVisualLabelElement* right = nullptr;
  if (!LeftAndRight(left, right)) return;
  TLabelBatch batch(fWindow.CurrentLabel(), fWindow.Surface());
  TLabelElement& l = *left->Source();
  TLabelElement& r = *right->Source();
  if (bind) {
    l.SetFitToTextSize(true);
    l.SetAnchorLeftType(oatFixed);
    l.SetAnchorTopType(oatFixed);
    l.SetAnchorBottomType(oatFixed);
    // The right edge stays free, so the element can grow and shrink with its text while left, top
    // and bottom are fixed.
    l.SetAnchorRightType(oatNone);
    l.SetFontAutoSize(false);
    // The target is named before the anchor type that refers to it is switched on.
    r.SetAnchorLeftObjectID(static_cast<int>(l.ID()));
    r.SetAnchorLeftType(oatObjectRight);
  } else {
    l.SetFitToTextSize(false);
    l.SetAnchorLeftType(oatNone);
    l.SetAnchorTopType(oatNone);
    l.SetAnchorRightType(oatNone);
    l.SetAnchorBottomType(oatNone);
    // Changing the type is what ends the link; the stored object ID stays but is no longer
    // referred to by the type.
    r.SetAnchorLeftType(oatNone);
  }
}

void TElementEditCommands::CopyText() {
  const TVisualDesign* design = fWindow.CurrentDesign();
  if (!design) return;
  QStringList texts;
  // Blank texts are left out, so they add no empty lines; the others are copied untrimmed, in
  // selection order.
  for (const TVisualLabelElement* element : design->SelectedElements())
    if (!element->OutputText.trimmed().isEmpty()) texts << element->OutputText;
  UserInteraction().SetClipboardText(texts.join(QStringLiteral("\r\n")));
}

// With an element the dialog gets just that one; with null it gets the whole selection and a
// current element chosen from the list. In both cases an empty selection ends with a message
// instead.
void TElementEditCommands::ShowElementProperties(TVisualLabelElement* element,
                                                 TElementSubStyle subStyle) {
  TVisualDesign* design = fWindow.CurrentDesign();
  if (!design) return;
  if (design->SelectedElements().empty()) {
    ShowQuestion(QString(), LangConst("cMsg162"), {}, dbYes, 0, 0, dtAuto);
    return;
  }
  std::vector<TVisualLabelElement*> elements;
  TVisualLabelElement* current = element;
  if (element) {
    elements.push_back(element);
  } else {
    elements = design->SelectedElements();
    // A sub-style belongs to one given element, so it is dropped for a selection.
    subStyle = essUnknown;
    TElementList* list = fWindow.Panels() ? fWindow.Panels()->ElementList() : nullptr;
    if (list) {
      const QTreeWidgetItem* focused = list->List()->currentItem();
      // The current element is the list's focused row if that is selected, else the first selected
      // row that stands for an element.
      if (focused && focused->isSelected()) current = list->ElementOfItem(focused);
      if (!current)
        for (const QTreeWidgetItem* item : list->List()->selectedItems())
          if ((current = list->ElementOfItem(item))) break;
    }
    // Reached without a list or a matching row; the selection was checked above, so there is a
    // first element.
    if (!current) current = elements.front();
  }
  // The dialog comes in through this hook, which AddElementCommands sets; without it only the
  // refresh below happens.
  if (OnElementProperties) OnElementProperties(elements, current, subStyle);
  // Both lists are refilled afterwards, even after a cancel, because the hook does not report
  // whether anything changed.
  if (TDesignerPanels* panels = fWindow.Panels()) {
    if (panels->ElementList()) panels->ElementList()->RequestElementListFill();
    if (panels->FieldTree()) panels->FieldTree()->FillDataFieldList();
  }
}

}  // namespace kp
