// The "Barcode" page of the element property dialog: the symbology from the program's
// catalogue, its options, and a live preview of a sample value drawn as the print draws it.
#pragma once

#include "gui/designer/propertypages/PropertyPageBase.h"

#include <QString>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QSortFilterProxyModel;
class QSpinBox;
class QStandardItemModel;
class QTableView;
class QTimer;

namespace kp {

class TBarcodePreview;
class TLabelElement;
struct TBarcode;

class TBarcodePage : public TPropertyPageBase {
 public:
  explicit TBarcodePage(TElementProperties* dialog, QWidget* parent = nullptr);

  QString Caption() const override;
  void LoadFrom(const TVisualLabelElement& element) override;
  // Refuses settings under which the sample does not encode: the element keeps its own.
  QString ApplyTo(TVisualLabelElement& element) override;
  void UpdateControls() override;

  // The catalogue entry of the focused row; without force none while the search hides it.
  const TBarcode* GetSelectedBarcode(bool force = false) const;
  // Focuses the row of the symbology number; false when the catalogue has none.
  bool SelectBarcodeType(int barcodeType);
  // The options of the selected symbology into the boxes (its defaults on a change of type).
  void LoadBarcodeOptions();
  // Draws the preview now, as the preview timer does.
  void DrawBarcodePreview();
  // The type timer's work, without waiting for it.
  void BarcodeTypeChosen();

  QLineEdit* SearchEdit() const { return fSearch; }
  QTableView* Grid() const { return fGrid; }
  QLineEdit* SampleEdit() const { return fSample; }
  TBarcodePreview* Preview() const { return fPreview; }
  QComboBox* OptionBox(int index) const { return fOptionBoxes[index]; }
  QWidget* OptionPanel(int index) const { return fOptionPanels[index]; }
  QSpinBox* Option3Spin() const { return fOption3Spin; }
  QCheckBox* GS1Mode() const { return fGS1Mode; }
  QComboBox* AINotation() const { return fAINotation; }
  QComboBox* EciBox() const { return fEci; }
  QCheckBox* ShowText() const { return fShowText; }
  QDoubleSpinBox* DotSize() const { return fDotSize; }
  QTimer* TypeTimer() const { return fTypeTimer; }
  QTimer* PreviewTimer() const { return fPreviewTimer; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FillGrid(int barcodeType);
  void FillEciList();
  void RestartTypeTimer();
  void RestartPreviewTimer();
  void RefreshSample();
  bool GS1Applies(const TBarcode& barcode) const;
  // The option's value chosen in its box; the default after a failure.
  int ChosenOption(const TBarcode& barcode, int index) const;
  // The page's settings written into the element for the symbology.
  void WriteSettings(const TBarcode& barcode, TLabelElement& e) const;
  QString SampleText() const;
  TLabelElement* Working() const;

  bool fOptionsLoading = false;
  bool fFiltering = false;
  bool fKeepControls = false;  // an apply was refused: the next load keeps what the user set
  int fFocusedRow = -1;        // catalogue row of the grid's focus, also while filtered out
  QLineEdit* fSearch = nullptr;
  QTableView* fGrid = nullptr;
  QStandardItemModel* fModel = nullptr;
  QSortFilterProxyModel* fFilter = nullptr;
  TBarcodePreview* fPreview = nullptr;
  QLineEdit* fSample = nullptr;
  QWidget* fOptionPanels[3] = {};
  QLabel* fOptionLabels[3] = {};
  QComboBox* fOptionBoxes[3] = {};
  QSpinBox* fOption3Spin = nullptr;
  QWidget* fDotSizePanel = nullptr;
  QDoubleSpinBox* fDotSize = nullptr;
  QWidget* f2DComponentPanel = nullptr;
  QComboBox* f2DComponent = nullptr;
  QWidget* fGS1Panel = nullptr;
  QCheckBox* fGS1Mode = nullptr;
  QWidget* fAINotationPanel = nullptr;
  QComboBox* fAINotation = nullptr;
  QCheckBox* fChecksum = nullptr;
  QCheckBox* fDontShowErrors = nullptr;
  QCheckBox* fShowText = nullptr;
  QWidget* fAutoInfo = nullptr;
  QWidget* fEciPanel = nullptr;
  QComboBox* fEci = nullptr;
  QCheckBox* fFastEncoding = nullptr;
  QCheckBox* fGSSeparator = nullptr;
  QTimer* fTypeTimer = nullptr;
  QTimer* fPreviewTimer = nullptr;
};

}  // namespace kp
