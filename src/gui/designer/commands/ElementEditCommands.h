// The designer window's commands on the selected elements of the current design: selection,
// drawing order, alignment and size, placing on the label, repeating, linking, deleting, the
// element properties and copying the output texts. A command that changes elements changes the
// label in one batch, so it makes one undo step.
#pragma once

#include "gui/designer/surface/InsertElementParams.h"
#include "render/VisualDesign.h"

#include <QObject>
#include <QString>

#include <functional>

class QAction;
class QToolBar;

namespace kp {

class TVisualLabelElement;
class TfrmLabelDesigner;

// Operation codes of ApplyToSelectedElements.
enum TElementOperation : int {
  eoSelect = 1,
  eoInvertSelection = 2,
  eoSendToBack = 3,
  eoBringToFront = 4,
  eoSendBackward = 25,
  eoBringForward = 26,
  eoFitToLabel = 30,
  eoCenterHorizontally = 42,
  eoCenterVertically = 43,
};

// One per designer window, a child of it; main thread only.
class TElementEditCommands : public QObject {
 public:
  explicit TElementEditCommands(TfrmLabelDesigner& window);

  // A command by its name ("EditBringToFront"); none for an unknown name.
  QAction* Action(const QString& name) const;
  QToolBar* ToolsToolBar() const { return fToolBar; }

  // The operation on the current design's elements, all of them or only the selected ones,
  // inside one label update. Nothing without a current label.
  void ApplyToSelectedElements(int operation, bool onlySelected);
  // The element properties of the element (none: the selection); a just-created element's sub
  // style, essUnknown for an existing one.
  void ShowElementProperties(TVisualLabelElement* element, TElementSubStyle subStyle);
  // Enabled state of the commands from the selection and the focus.
  void UpdateActions();

  // The element properties dialog, with the elements, the current one and the sub style; set
  // by the window that owns the dialog. Unset, the command does nothing.
  std::function<void(const std::vector<TVisualLabelElement*>& elements,
                     TVisualLabelElement* current, TElementSubStyle subStyle)>
      OnElementProperties;
  // The align dialog; false when cancelled. The default is the "Align" dialog.
  std::function<bool(TLabelHorizontalAlignOption& hor, TLabelVerticalAlignOption& ver)>
      SelectAlignment;
  // The resize dialog; false when cancelled. The default is the "Resize" dialog.
  std::function<bool(TLabelResizeOption& hor, TLabelResizeOption& ver)> SelectSizes;

  // The commands themselves, for the menus and the tests.
  void Delete();
  void Align();
  void Size();
  void AlignToLabel();
  void RepeatElementMultipleTimes();
  void BindElements(bool bind);
  void CopyText();

 private:
  QAction* NewAction(const char* name, const char* caption, const QKeySequence& shortcut,
                     std::function<void()> handler);
  bool SurfaceOrListFocused() const;
  // The two selected elements as left and right; false unless exactly two are selected.
  bool LeftAndRight(TVisualLabelElement*& left, TVisualLabelElement*& right) const;

  TfrmLabelDesigner& fWindow;
  QToolBar* fToolBar = nullptr;
};

}  // namespace kp
