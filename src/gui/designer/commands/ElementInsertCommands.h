// The designer window's tool bar of element kinds: the Select command, then the insert commands
// of the GUI kind rows (ElementKindsGui.h) in their places. A command fills the surface's
// insertion parameters and switches it to insert mode; the next click on the surface makes the
// element, which the window's handlers complete with the tool bar's format and its kind's
// defaults.
#pragma once

#include "foundation/Alignment.h"
#include "foundation/Conversions.h"
#include "gui/designer/kinds/ElementKindsGui.h"
#include "gui/designer/surface/InsertElementParams.h"
#include "template/ElementTypes.h"

#include <QObject>
#include <QString>

#include <functional>
#include <vector>

class QAction;
class QToolBar;
class QToolButton;

namespace kp {

class TElementEditCommands;
class TLabelElement;
class TVisualLabelElement;
class TfrmLabelDesigner;

// The format new elements receive: what the quick-property controls show. Lengths of the box
// values are in the user's unit of length, as the boxes show them.
struct TToolbarFormat {
  QString FontName;  // empty: the program's default font
  QString FontSize = QStringLiteral("10");
  // "Off", "Reduce if needed" or "Fit to the element".
  QString FontAutoSize = QStringLiteral("Off");
  TColor FontColor = 0;
  TColor BorderColor = 0;
  TColor BrushColor = clNone;
  double BorderWidth = 0;
  float TextTopMargin = 0;
  TFontStyles FontStyle;
  TAlignment TextAlignment = taCenter;
  bool Justify = false;
  TVerticalAlignment TextVerticalAlignment = taVerticalCenter;
  int LayerIndex = -1;  // below 0: the layer the design shows, at least 0
};

// What the insert-icon dialog chose: the text (an icon character, a clipart's SVG text or a
// currency symbol), its type ("icon_type_font", "icon_type_clipart",
// "icon_type_currency_symbol") and the third value (a font icon's colour, a symbol's font).
struct TIconChoice {
  QString Text;
  QString Type;
  QString Third;
};

// One per designer window, a child of it; main thread only.
class TElementInsertCommands : public QObject {
 public:
  TElementInsertCommands(TfrmLabelDesigner& window, TElementEditCommands* edits);

  // A command by its name ("ObjectsRectangle", "actShapeSelect"); none for an unknown name.
  QAction* Action(const QString& name) const;
  QToolBar* ShapesToolBar() const { return toolBar_; }

  // The window's handlers of every insertion.
  void BeforeCreateElementEvent(TInsertElementParams& params, QString& err);
  void AfterCreateElementEvent(TVisualLabelElement* element, TInsertElementParams& params,
                               QString& err);
  // Clears the selection and sets the colours to black font and border and no fill.
  void PrepareInsertion();
  // Errors are ignored: a value that does not convert leaves the element's own.
  void ApplyToolbarFormat(TLabelElement& element) const;
  // The enabled and checked state of every command, from the surface's mode and parameters.
  void UpdateActions();
  // A picture file dropped on the edit area: the next click on the surface places it.
  void InsertDroppedFiles(const QStringList& files);
  // Takes file drops on the surface before the surface's other drop handlers.
  void HookFileDrops();

  TToolbarFormat Format;
  // After PrepareInsertion reset the colours of Format: the controls that show it follow.
  std::function<void()> OnFormatReset;
  // Asks the picture's source; the error text ("OperationCanceledByUser" when cancelled) or
  // empty with the source as "LoadImage_FromFile" and the file, "LoadImage_FromClipboard",
  // "LoadImage_ByLink" and the link, or "LoadImage_DynamicLoading" and the path or field. The
  // default is the image source choice (ImageSourceChoice.h).
  std::function<QString(QString& source)> SelectImageSource;
  // The insert-icon dialog for essIcon or essCurrencySymbol; false when cancelled. The default
  // is TIconsForm; unset, the icon and currency-symbol commands stay hidden.
  std::function<bool(TElementSubStyle style, TIconChoice& choice)> SelectIcon;

 private:
  void Select();
  void Execute(const TInsertCommand& command);
  void AddSelector(QAction* selector, QToolButton*& button, TCommandMenu menu);
  void RunSelector(TCommandMenu menu);
  void UpdateSelectorImage(TCommandMenu menu);
  int& SelectorTag(TCommandMenu menu);
  QAction* SelectorFallback(TCommandMenu menu) const;
  void CompleteImage(TLabelElement& element, const TInsertElementParams& params, QString& err);

  TfrmLabelDesigner& window_;
  TElementEditCommands* edits_ = nullptr;  // not owned; may be none
  QToolBar* toolBar_ = nullptr;
  QAction* actSelect_ = nullptr;
  std::vector<std::pair<const TInsertCommand*, QAction*>> commands_;
  QAction* actShapeSelect_ = nullptr;
  QAction* actFormControlSelect_ = nullptr;
  QToolButton* shapeButton_ = nullptr;
  QToolButton* formControlButton_ = nullptr;
  // Index in the editor action list of the command each selector used last; -1 at start.
  int shapeTag_ = -1;
  int formControlTag_ = -1;
};

}  // namespace kp
