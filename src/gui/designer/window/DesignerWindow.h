// What the designer window's commands, panels and printing need of the window: the label
// document, the current label with its surface and print data, commands and tool bars, showing
// labels, refreshing after a change, and the widget that parents dialogs.
#pragma once

#include <QString>

#include <functional>
#include <memory>

class QAction;
class QKeySequence;
class QTabBar;
class QToolBar;
class QWidget;

namespace kp {

class TImportContext;
class TKestrelpadGrid;
class TLabelDesigner;
class TLabelDocument;
class TVisualDesign;
class TVisualLabel;

// Main thread only; the window outlives what it hands this interface to.
class IDesignerWindow {
 public:
  virtual ~IDesignerWindow() = default;

  // The open labels with their rules.
  virtual TLabelDocument& Document() const = 0;
  // The current label, its current design (which holds the selection) and its print data;
  // none without a label.
  virtual TVisualLabel* CurrentLabel() const = 0;
  virtual TVisualDesign* CurrentDesign() const = 0;
  virtual TImportContext* CurrentImportContext() const = 0;
  // The design surface that shows the current label, and the print-data grid below it.
  virtual TLabelDesigner* Surface() const = 0;
  virtual TKestrelpadGrid* PrintDataGrid() const = 0;
  virtual bool CanDesign() const = 0;
  virtual bool IsEditMode() const = 0;
  // True while the labels of the start open.
  virtual bool IsOpeningStartLabels() const = 0;

  // A location opens in a new tab (or its open tab is shown); the open label at the index is
  // shown; a label made by a command (new, copy) is shown in a new tab as the current one.
  virtual void OpenLabel(const QString& location) = 0;
  virtual void ShowLabel(int index) = 0;
  virtual void ShowNewLabel(std::unique_ptr<TVisualLabel> label) = 0;

  // A command by its name ("actUndo"); none for an unknown name.
  virtual QAction* Action(const QString& name) const = 0;
  // A new command of the editor area, hidden until it gets its handler; editModeOnly hides it
  // in view mode.
  virtual QAction* AddAction(const QString& name, const QString& caption,
                             const QKeySequence& shortcut, bool editModeOnly) = 0;
  // Gives the command its handler and shows it where the mode allows.
  virtual void SetActionHandler(const QString& name, std::function<void()> handler) = 0;
  // The label tool bar, whose parent panel takes further rows of buttons, and the label tabs.
  virtual QToolBar* LabelToolBar() const = 0;
  virtual QTabBar* LabelTabs() const = 0;
  // The print data's commands take the shortcuts.
  virtual void ActivatePrintDataActions() = 0;

  // After a change: tab captions, modified marks and command states; the layout of the label's
  // kind; the dynamic-data notice; the surface and panels after another design became current.
  virtual void RefreshAfterChange() = 0;
  virtual void UpdateLabelKindLayout() = 0;
  virtual void UpdateDynamicDataNotice() = 0;
  virtual void CurrentDesignChanged() = 0;

  // The window itself: the parent of dialogs, menus and actions.
  virtual QWidget* Widget() const = 0;
};

}  // namespace kp
