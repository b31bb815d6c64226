// The "Quick properties" of the designer window: the format of the selected elements (font,
// size, automatic size, colours, border thickness, top text margin, character spacing, styles
// and alignment) shown and changed in place, each change one batch and one undo step on all
// selected elements. The same controls hold the format that new elements receive.
#pragma once

#include <QString>
#include <QWidget>

#include <cstdint>

class QAction;
class QComboBox;
class QDoubleSpinBox;
class QToolBar;

namespace kp {

class IDesignerWindow;
class TLabelElement;
class TQuickColorButton;
struct TToolbarFormat;

// Operation codes of the format changes.
enum TFormatOperation : int {
  foFontName = 6,
  foFontSize = 7,
  foAddBold = 8,
  foAddItalic = 9,
  foAddUnderline = 10,
  foRemoveBold = 11,
  foRemoveItalic = 12,
  foRemoveUnderline = 13,
  foAlignLeft = 14,
  foAlignCenter = 15,
  foAlignRight = 16,
  foAlignTop = 17,
  foAlignMiddle = 18,
  foAlignBottom = 19,
  foAddStrikeOut = 28,
  foRemoveStrikeOut = 29,
  foFontColor = 31,
  foBorderColor = 33,
  foBrushColor = 35,
  foJustify = 37,
  foBorderWidth = 38,
  foFontAutoSize = 39,
  foTextTopMargin = 41,
  foTextCharSpacing = 44,
};

// The font size as the size box reads it: either decimal separator, 2 decimals, 1 for a size
// of 0 or less or no number.
float FontSizeFromText(const QString& text);

// A child of the window's quick-properties panel; main thread only.
class TQuickProperties : public QWidget {
 public:
  // format: the insertion format kept in step with the controls (none: not kept).
  TQuickProperties(IDesignerWindow& window, TToolbarFormat* format, QWidget* parent);

  // The change of the code on every selected element of the current design, in one batch.
  void ApplyToSelectedElements(int operation);
  // The controls take the format of the first selected element, without writing it back.
  void ShowSelectionFormat();
  // The border box follows the user's unit of length.
  void ApplyUnitOfLength();
  // Shows the selection's format when the selection or the label changed since last time.
  void Refresh();
  // The colour buttons show the insertion format's colours.
  void ShowFormatColors();

  QAction* Action(const QString& name) const;

  QComboBox* cbxFontName = nullptr;
  QComboBox* cbxFontSize = nullptr;
  QComboBox* cboxFontAutoSize = nullptr;
  TQuickColorButton* colorbtnFontColor1 = nullptr;
  TQuickColorButton* colorbtnBorderColor1 = nullptr;
  TQuickColorButton* colorbtnBrushColor1 = nullptr;
  QToolBar* acttoolbarEdit = nullptr;
  QDoubleSpinBox* sedTextTopMargin = nullptr;
  QDoubleSpinBox* sedTextCharSpacing = nullptr;
  QDoubleSpinBox* sedBorderWidth = nullptr;

 private:
  void BuildFormatActions();
  void ApplyTo(TLabelElement& element, int operation) const;
  // The insertion format from the controls.
  void StoreFormat();
  void SetChecked(const char* name, bool checked);
  bool IsChecked(const char* name) const;
  // The format commands that toggle a style or pick an alignment.
  void ToggleStyle(const char* name, int add, int remove);
  void PickAlignment(const char* name);

  IDesignerWindow& fWindow;
  TToolbarFormat* fFormat;
  bool fShowing = false;
  const void* fShownElement = nullptr;
  double fShownModified = -1;
  std::size_t fShownCount = 0;
};

}  // namespace kp
