// The "Recognition" page of the PDF kind: the barcode symbology sought in the pages.
#pragma once

#include "gui/importsettings/pages/PageBase.h"

class QComboBox;

namespace kp {

class TRecognitionPage : public TPageBase {
 public:
  TRecognitionPage(TImportSettingsEditState& state, QWidget* parent = nullptr);

  void LoadControls() override;
  // Only the PDF kind stores the type: the selected entry's number, 0 without one.
  void StoreControls() override;

  QComboBox* cboxRecognition_BarcodeType = nullptr;
};

}  // namespace kp
