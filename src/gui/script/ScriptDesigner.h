// The script designer: the modal editor of a Pascal Script, a JavaScript or a mixed text that
// belongs to a label element, a design, a data source, a task or nothing, with insertion aids,
// a script kept in a file, and a test run whose log, run values, time and time limit it shows.
#pragma once

#include "foundation/ContentType.h"
#include "gui/formula/FormulaDialog.h"
#include "scripthost/ScriptContext.h"

#include <QString>

#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QSplitter;
class QTableWidget;
class QTimer;
class QToolBar;
class QToolButton;
class QWidget;

namespace kp {

class TDataRec;
class TFormulaTextPane;
class TImportDataSource;
class TScriptHighlighter;
class TTextAndFormulas;
class TVisualDesign;
class TFormula;

using TScriptDesignerCallbackProc = std::function<void(
    const QString& scriptText, bool useExternalScript, const QString& scriptLocation)>;

// What the edited text belongs to: the caller of its runs, and the design whose fields the
// data field picker offers (the element's own when the caller is an element).
struct TScriptDesignerObject {
  TScriptCaller Caller;
  TVisualDesign* Design = nullptr;
};

class TScriptDesigner : public TFormulaDialog {
 public:
  TScriptDesigner(const QString& script, TScriptDesignerCallbackProc callback,
                  const TScriptDesignerObject& relObject, TDataRec* dataRec, bool useExternalScript,
                  const QString& scriptLocation, TImportDataSource* importSettings,
                  QWidget* parent = nullptr);
  ~TScriptDesigner() override;

  // True when closed with OK (the callback, when there is one, then has the text).
  static bool Execute(const QString& script, TScriptDesignerCallbackProc callback,
                      const TScriptDesignerObject& relObject, TDataRec* dataRec,
                      bool useExternalScript, const QString& scriptLocation,
                      TImportDataSource* importSettings);

  // One test run of the text; its error text (empty when none) also ends the log.
  void RunScript(QString& errorText);
  void Stop();
  void Apply();
  void SetContentType(TContentType type);
  void ChangeScriptLanguage();
  void AddDataField();
  void AddFunctionTemplate();
  void AddFormula();
  void AddCurrencySymbol();
  // Inserts at the caret as a column block (further lines at the caret's column).
  void InsertBlock(const QString& text);
  // Marks the position of an error text of the host ("(row:col)", " at row.col", "(:line)").
  void MarkError(const QString& errorText);
  // The text as handed out: trimmed and marked with the window's kind.
  QString ScriptText() const;

  TContentType ContentType() const { return contentType_; }
  TFormulaTextPane* TextPane() const { return pane_; }
  QPlainTextEdit* Editor() const;
  QPlainTextEdit* Log() const { return memoLog_; }
  QTableWidget* RunValues() const { return vleRunValues_; }
  QSpinBox* TimeLimitBox() const { return timeLimit_; }
  QLabel* RunTimeLabel() const { return runTime_; }
  QToolButton* RunButton() const { return btnScriptRun_; }
  QToolButton* StopButton() const { return btnScriptStop_; }
  QToolButton* SaveButton() const { return btnScriptSave_; }
  QToolButton* DataFieldButton() const { return btnAddDataField_; }
  QToolButton* FormulaButton() const { return btnAddFormula_; }
  QToolButton* FunctionButton() const { return btnAddCodeTemplate_; }
  QToolButton* CurrencyButton() const { return btnAddCurrency_; }
  QToolButton* CharacterMapButton() const { return btnOpenSymbolsTable_; }
  QCheckBox* UseExternalScriptBox() const { return chbUseExternalScript_; }
  QLineEdit* ScriptLocationEdit() const { return edScriptLocation_; }
  QPushButton* OkButton() const { return btnOK_; }
  QPushButton* ApplyButton() const { return btnApply_; }
  bool IsRunning() const { return running_; }
  // The formula at the caret of mixed text (after the 300 ms parse, or UpdateAtCaret).
  bool IsCaretOnFormula() const;
  void UpdateAtCaret();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  // The window stays while a test run goes on (Esc and the close box included).
  void done(int result) override;

 private:
  void BuildWindow();
  void UpdateHighlighter();
  void UpdateCaption();
  void UpdateControls();
  void UpdateAddFormulaButton();
  void InsertPascalFrame();
  void FillRunValues(const QString& text, TDataRec& record);
  void SetRunning(bool running);
  void ChooseScriptFile();
  TFormula* FormulaAtCaret() const;
  void PaintBadges(QWidget& overlay);
  void PaintLineNumbers(QWidget& gutter);

  TScriptDesignerCallbackProc callback_;
  TScriptDesignerObject relObject_;
  TDataRec* dataRec_ = nullptr;
  TImportDataSource* importDataSource_ = nullptr;
  TContentType contentType_ = ctUnknown;
  QString initCaption_;
  std::unique_ptr<TTextAndFormulas> textAndFormulasAtCurrentLine_;
  std::unique_ptr<TScriptHighlighter> highlighter_;
  bool running_ = false;

  TFormulaTextPane* pane_ = nullptr;
  QWidget* gutter_ = nullptr;
  QWidget* badges_ = nullptr;
  QWidget* panScriptToolBar_ = nullptr;
  QWidget* editorArea_ = nullptr;
  QSplitter* splitter_ = nullptr;
  QWidget* panBottom_ = nullptr;
  QToolButton* btnScriptSave_ = nullptr;
  QToolButton* btnAddDataField_ = nullptr;
  QToolButton* btnAddFormula_ = nullptr;
  QToolButton* btnAddCodeTemplate_ = nullptr;
  QToolButton* btnAddCurrency_ = nullptr;
  QToolButton* btnOpenSymbolsTable_ = nullptr;
  QToolButton* btnChangeScriptLanguage_ = nullptr;
  QToolButton* btnScriptRun_ = nullptr;
  QToolButton* btnScriptStop_ = nullptr;
  QCheckBox* chbUseExternalScript_ = nullptr;
  QLineEdit* edScriptLocation_ = nullptr;
  QToolButton* btnScriptLocation_ = nullptr;
  QSpinBox* timeLimit_ = nullptr;
  QLabel* runTime_ = nullptr;
  QPlainTextEdit* memoLog_ = nullptr;
  QTableWidget* vleRunValues_ = nullptr;
  QPushButton* btnUserGuide_ = nullptr;
  QPushButton* btnOK_ = nullptr;
  QPushButton* btnApply_ = nullptr;
  QPushButton* btnCancel_ = nullptr;
  QTimer* timerOnTextAndFormulasChanged_ = nullptr;
};

}  // namespace kp
