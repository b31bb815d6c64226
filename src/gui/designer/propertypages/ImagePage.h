// The "Image" page of the element property dialog: the static picture (raster or SVG, whose
// colours can be changed swatch by swatch) or a picture loaded at print time, its fill, flip,
// opacity and margins, and saving the static picture to a file.
#pragma once

#include "foundation/Conversions.h"
#include "gui/designer/propertypages/PropertyPageBase.h"

#include <QImage>
#include <QList>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QSpinBox;
class QTabWidget;
class QToolButton;

namespace kp {

class TColorSwatch;

class TImagePage : public TPropertyPageBase {
 public:
  explicit TImagePage(TElementProperties* dialog, QWidget* parent = nullptr);

  QString Caption() const override;
  void LoadFrom(const TVisualLabelElement& element) override;
  QString ApplyTo(TVisualLabelElement& element) override;
  void UpdateControls() override;

  // Asks for a picture's source and loads it into the page (nothing is applied); errors are
  // shown and logged, and the page keeps what it had.
  void AddPicture();
  void DeletePicture();
  // Saves the SVG text (on the "SVG" tab) or the picture as PNG to a file the user chooses.
  void SaveAs();
  void DrawPreview();
  // Replaces the colour of the swatch in the SVG text.
  void RecolorSwatch(int index, TColor newColor);

  // Asks the picture's source as "LoadImage_FromFile" and the file, "LoadImage_FromClipboard"
  // or "LoadImage_ByLink" and the link; an error text or "OperationCanceledByUser". The
  // default asks with the program's dialogs.
  std::function<QString(QString& source)> SelectSource;

  const QImage& BackgroundImage() const { return fImage; }
  QPlainTextEdit* SvgEdit() const { return fSvg; }
  QTabWidget* Tabs() const { return fTabs; }
  QLabel* PreviewLabel() const { return fPreview; }
  QLabel* PictureInfo() const { return fInfo; }
  QToolButton* SaveAsButton() const { return fSaveAs; }
  TColorSwatch* Swatch(int index) const { return fSwatches[index]; }
  QWidget* SwatchPanel() const { return fSwatchPanel; }
  QCheckBox* LoadDynamic() const { return fLoadDynamic; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SvgTextChanged();
  void FillSwatches();
  void UpdatePictureNote();
  QString FileBaseName() const;
  // The "Fit size to displayed text" box of the background page, mirrored by this page's.
  QCheckBox* BackgroundFitBox() const;

  QImage fImage;  // the raster picture being edited
  QList<TColor> fSvgColors;
  quint32 fElementId = 0;
  bool fPreviewShown = false;
  QToolButton* fAdd = nullptr;
  QToolButton* fDelete = nullptr;
  QToolButton* fSaveAs = nullptr;
  QTabWidget* fTabs = nullptr;
  QLabel* fPreview = nullptr;
  QLabel* fInfo = nullptr;
  QWidget* fSwatchPanel = nullptr;
  TColorSwatch* fSwatches[9] = {};
  QPlainTextEdit* fSvg = nullptr;
  QComboBox* fFillType = nullptr;
  QComboBox* fFlip = nullptr;
  QSpinBox* fOpacity = nullptr;
  QSpinBox* fMargins[4] = {};
  QCheckBox* fFitToText = nullptr;
  QCheckBox* fLoadDynamic = nullptr;
  QLabel* fDynamicNote = nullptr;
};

}  // namespace kp
