// The "Data source" page: the kind of content, the text format and the content itself; formulas
// and scripts are edited in the formula editor and only summarised here.
#pragma once

#include "foundation/ContentType.h"
#include "gui/designer/propertydialog/ElementPropertyPage.h"
#include "template/ElementTypes.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;

namespace kp {

class TRichTextToolBar;

class TDataSourcePage : public TElementPropertyPage {
 public:
  explicit TDataSourcePage(TElementProperties* dialog, QWidget* parent = nullptr);

  QString Caption() const override;
  void LoadFrom(const TVisualLabelElement& element) override;
  QString ApplyTo(TVisualLabelElement& element) override;
  void UpdateControls() override;

  // The editor's text as the element stores it for the type: lines joined with CRLF, one
  // trailing CRLF removed, trailing NULs removed, the type's marker set.
  static QString StoredText(const QString& editorText, TContentType type, bool isCounter);

  TContentType ChosenContentType() const;
  // "Remove display format" is offered: the formula's last function is "Format".
  bool HasDisplayFormat() const;
  // The picker of the data field a formula shows; applies unless cancelled.
  void ChooseDataField();
  void ChangeFormula();
  void RemoveDisplayFormat();
  void CustomizeDisplayFormat();

  QComboBox* ScriptType() const { return fScriptType; }
  QComboBox* TextFormatBox() const { return fTextFormat; }
  QTextEdit* TextEditor() const { return fEditor; }
  TRichTextToolBar* RichTextToolBar() const { return fRichToolBar; }
  QWidget* RichTextToolBarPanel() const { return fRichToolBarPanel; }
  QWidget* TextEditPanel() const { return fTextEditPanel; }
  QWidget* FormulaChangePanel() const { return fFormulaChangePanel; }
  QWidget* DataFieldPanel() const { return fDataFieldPanel; }
  QWidget* DataFieldFormatPanel() const { return fDataFieldFormatPanel; }
  QPushButton* ChangeFormulaButton() const { return fChangeFormula; }
  QPushButton* AddDataFieldButton() const { return fAddDataField; }
  QPushButton* AddFormulaButton() const { return fAddFormula; }
  QPushButton* RemoveFormatButton() const { return fRemoveFormat; }
  QLineEdit* DataFieldEdit() const { return fDataField; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ScriptTypeChanged();
  void TextFormatChanged();
  void UpdateDataFieldSummary();
  void UpdateFormulaButtonCaption();
  // Puts a sub-editor's result into the editor and applies when it differs (trimmed).
  void TakeEditorResult(const QString& text);
  void InsertDataField();
  void InsertFormula();
  QString EditorText() const;
  void SetEditorText(const QString& text);
  bool IsCounter() const;

  TContentType fOldContentType = ctText;
  bool fIsCounter = false;
  QComboBox* fScriptType = nullptr;
  QComboBox* fTextFormat = nullptr;
  QTextEdit* fEditor = nullptr;
  QWidget* fRichToolBarPanel = nullptr;
  TRichTextToolBar* fRichToolBar = nullptr;
  QWidget* fTextEditPanel = nullptr;
  QWidget* fTextToolBar = nullptr;
  QPushButton* fAddDataField = nullptr;
  QPushButton* fAddFormula = nullptr;
  QWidget* fFormulaChangePanel = nullptr;
  QLabel* fChangeFormulaLabel = nullptr;
  QPushButton* fChangeFormula = nullptr;
  QWidget* fDataFieldFormatPanel = nullptr;
  QPushButton* fCustomizeFormat = nullptr;
  QPushButton* fRemoveFormat = nullptr;
  QWidget* fDataFieldPanel = nullptr;
  QLineEdit* fDataField = nullptr;
};

}  // namespace kp
