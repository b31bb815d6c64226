// The designer window's view commands: zoom, fit in window, grid, dynamic data, elements hidden
// by conditions, re-centring, the rulers with their unit choice; and the label as a picture
// (copy, export), clearing the image cache and the event log of the current design.
#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QAction;
class QToolBar;
class QToolButton;

namespace kp {

class TDesignerRuler;
class TQuickProperties;
class TfrmLabelDesigner;

// The label's picture at dpi in the file's format by its extension (".pdf", ".svg", else PNG);
// error text, empty on success.
QString ExportLabelImage(TfrmLabelDesigner& window, const QString& fileName, float dpi);

// One per designer window, its child; main thread only.
class TDesignerViewCommands : public QObject {
 public:
  explicit TDesignerViewCommands(TfrmLabelDesigner& window);

  QAction* Action(const QString& name) const;
  QToolBar* ZoomToolBar() const { return fZoomBar; }
  TDesignerRuler* HorizontalRuler() const { return fXRuler; }
  TDesignerRuler* VerticalRuler() const { return fYRuler; }
  // The quick properties that follow a unit change; none: only the rulers and tabs follow.
  TQuickProperties* QuickProperties = nullptr;

  // The zoom of the current design (a scale; below 0 fits the label in the window).
  void SetZoom(double zoom);
  void ZoomIn();
  void ZoomOut();
  void AskCurrentZoom();
  void ToggleFit();
  void AlignToCenter();
  void ToggleDynamicData();
  void ToggleHiddenElements();
  // "%d %%" of the actual zoom, rounded half to even.
  QString ZoomCaption() const;
  void UpdateZoomCaption();
  void UpdateRulers();
  // The unit choice of the ruler corner.
  void ChooseUnit();
  void ApplyUnitOfLength();

  void CopyAsImage();
  void SaveAsImage();
  void ClearImageCache();
  void ShowEventLog();
  void ShowDesignerSettings();
  // Checked and enabled states.
  void UpdateActions();

  // The resolution the export asks for; the default asks with the selection question and
  // proposes 600 dots per inch. 0 cancels.
  std::function<float()> AskExportResolution;

 protected:
  // Ctrl with a keypad key in the window: the zoom command of that key. X11 sessions match no
  // shortcut that names the keypad, so its keys are taken here before the shortcuts.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QAction* NewAction(const char* name, const char* caption, const QKeySequence& shortcut,
                     std::function<void()> handler, bool checkable = false);
  void BuildRulers();
  // After showing dynamic data or hidden elements: the notice, the view and the commands.
  void ShowViewChange();
  void AddToLabelActionsMenu();

  TfrmLabelDesigner& fWindow;
  QToolBar* fZoomBar = nullptr;
  TDesignerRuler* fXRuler = nullptr;
  TDesignerRuler* fYRuler = nullptr;
  QToolButton* fRulerCorner = nullptr;
  // The unit the rulers and boxes show; a change from elsewhere (the settings window) is
  // followed at the next update.
  int fShownUnit = -1;
};

}  // namespace kp
