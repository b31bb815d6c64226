// The "Text properties" page of the element property dialog, with its inner pages "Font" (font,
// colours, text brush, opacity, autosize) and "Layout" (alignment, spacings, indent, arc, wrap
// characters, margins).
#pragma once

#include "gui/designer/propertypages/PropertyPageBase.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLineEdit;
class QSpinBox;
class QTabWidget;
class QToolButton;

namespace kp {

class TColorSwatch;
class TLengthSpinEdit;

class TTextStylePage : public TPropertyPageBase {
 public:
  explicit TTextStylePage(TElementProperties* dialog, QWidget* parent = nullptr);

  QString Caption() const override;
  void LoadFrom(const TVisualLabelElement& element) override;
  QString ApplyTo(TVisualLabelElement& element) override;
  void UpdateControls() override;

  QTabWidget* InnerPages() const { return fInnerPages; }

 private:
  QWidget* BuildFontPage();
  QWidget* BuildLayoutPage();
  // The "Fit size to displayed text" box of the size and position page, when the dialog has it.
  QCheckBox* FitToTextBox() const;

  QTabWidget* fInnerPages = nullptr;
  bool fAutoSizeLoaded = false;
  bool fFitLoaded = false;
  // Font.
  TColorSwatch* fFontColor1 = nullptr;
  TColorSwatch* fFontColor2 = nullptr;
  QComboBox* fTextBrushType = nullptr;
  QWidget* fTextGradientAngleLabel = nullptr;
  QSpinBox* fTextGradientAngle = nullptr;
  QComboBox* fFontName = nullptr;
  QDoubleSpinBox* fFontSize = nullptr;
  QToolButton* fBold = nullptr;
  QToolButton* fItalic = nullptr;
  QToolButton* fUnderline = nullptr;
  QToolButton* fStrikethrough = nullptr;
  QSpinBox* fOpacity = nullptr;
  QCheckBox* fAutoFontSize = nullptr;
  QGroupBox* fAutoFontSizeGroup = nullptr;
  QComboBox* fAutoFontSizeType = nullptr;
  QSpinBox* fAutoFontSizeMin = nullptr;
  QWidget* fAutoFontSizeMaxLabel = nullptr;
  QSpinBox* fAutoFontSizeMax = nullptr;
  // Layout.
  QComboBox* fAlignment = nullptr;
  QComboBox* fVerticalAlignment = nullptr;
  QDoubleSpinBox* fLineSpacing = nullptr;
  QDoubleSpinBox* fParagraphSpacing = nullptr;
  TLengthSpinEdit* fParagraphIndent = nullptr;
  QDoubleSpinBox* fCharSpacing = nullptr;
  QDoubleSpinBox* fArcAngle = nullptr;
  QCheckBox* fFaceTextInward = nullptr;
  QCheckBox* fVerticalText = nullptr;
  QLineEdit* fWrapCharacters = nullptr;
  QSpinBox* fMarginLeft = nullptr;
  QSpinBox* fMarginTop = nullptr;
  QSpinBox* fMarginRight = nullptr;
  QSpinBox* fMarginBottom = nullptr;
};

}  // namespace kp
