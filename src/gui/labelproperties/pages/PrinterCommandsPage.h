// The label properties page "Printer commands": the text a printer-commands label sends to the
// printer, its kind (formula, mixed text, JavaScript, Pascal script) and its editor.
#pragma once

#include "foundation/ContentType.h"

#include <QString>
#include <QWidget>

class QComboBox;
class QPushButton;
class QToolButton;

namespace kp {

struct TLabelPageContext;

class TPrinterCommandsPage : public QWidget {
 public:
  TPrinterCommandsPage(const TLabelPageContext& context, QWidget* parent = nullptr);

  // The design's text into the page's copy; its kind into the type box.
  void Load();
  // The box's content type for an index, and the index that shows a type.
  static TContentType TypeOfIndex(int index);
  static int IndexOfType(TContentType type);
  void ChangeType();
  void EditText();

  QComboBox* cboxPrinterLanguageScriptType = nullptr;
  QPushButton* btnPrinterLanguageFormula = nullptr;
  QToolButton* btnPrinterLanguageScriptType_Help = nullptr;
  // The design's printer-commands text as the dialog edits it.
  QString PrinterScript;
  TContentType oldTemplateScriptContentType = ctFormula;

 private:
  void UpdateButton();

  const TLabelPageContext& context_;
  bool loading_ = false;
};

}  // namespace kp
