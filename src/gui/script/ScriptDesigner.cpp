// The script designer window and its test run.
#include "gui/script/ScriptDesigner.h"

#include "foundation/ContentType.h"
#include "foundation/Exceptions.h"
#include "foundation/LangConst.h"
#include "foundation/LangFormat.h"
#include "foundation/LogSaver.h"
#include "foundation/TextUtils.h"
#include "foundation/UserInteraction.h"
#include "gui/formula/FormulaDesigner.h"
#include "gui/formula/FormulaDisplayFormat.h"
#include "gui/formula/FormulaEditorsContext.h"
#include "gui/formula/FormulaTextPane.h"
#include "gui/formula/FunctionSelect.h"
#include "gui/formula/SynQXSyn.h"
#include "gui/script/PaintedWidget.h"
#include "gui/script/ScriptEditKeys.h"
#include "gui/script/ScriptHighlighter.h"
#include "gui/shell/DialogParent.h"
#include "gui/shell/WindowRoutines.h"
#include "jsengine/JavaScriptCatalogue.h"
#include "model/data/AllFieldsMain.h"
#include "model/data/DataRec.h"
#include "model/data/DataRecords.h"
#include "model/data/FieldProps.h"
#include "pascalengine/PascalScript.h"
#include "printdata/ImportContext.h"
#include "render/VisualDesign.h"
#include "render/VisualLabelElement.h"
#include "scripthost/Script.h"
#include "scripthost/ScriptHostContext.h"
#include "scripthost/ScriptRunState.h"
#include "scripthost/ScriptTemplate.h"
#include "scripting/content/ContentEvaluation.h"
#include "scripting/content/TextAndFormulas.h"
#include "template/LabelElement.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitter>
#include <QTableWidget>
#include <QTextBlock>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace kp {

namespace {

// Runs a modal editor for one script, which may be Pascal, JavaScript, plain text or text with
// formulas, and test-runs it without closing the window. The constructor builds all widgets, reads
// the kind from the marker at the start of the text and edits the text without it; ScriptText puts
// the marker back when Apply or Execute hands the result to the callback. The kind in contentType_
// decides the colouring, the visible buttons, the inserted patterns and the way a test runs. For
// text with formulas a delayed parse of the caret's line feeds every question about the formula at
// the caret. RunScript works on a copy of the data record filled from the value table, and while
// it runs the window refuses to close.
const QString kMiddleDot = QStringLiteral(" \u00B7 ");

// The parent owns the button; the layout only places it, in the order of the calls. An empty hint
// sets no tool tip.
QToolButton* ToolButton(QWidget* parent, QHBoxLayout* layout, const QString& name,
                        const QString& text, const QString& hint) {
  auto* button = new QToolButton(parent);
  button->setObjectName(name);
  button->setText(text);
  button->setToolButtonStyle(Qt::ToolButtonTextOnly);
  if (!hint.isEmpty()) button->setToolTip(hint);
  layout->addWidget(button);
  return button;
}

}  // namespace

// The order matters: the widgets must exist before anything is filled in, and the kind must be
// read from the marker before the marker is stripped. The kind is also set before the text,
// because the text change starts the parse timer only for text with formulas.
TScriptDesigner::TScriptDesigner(const QString& script, TScriptDesignerCallbackProc callback,
                                 const TScriptDesignerObject& relObject, TDataRec* dataRec,
                                 bool useExternalScript, const QString& scriptLocation,
                                 TImportDataSource* importSettings, QWidget* parent)
    : TFormulaDialog(QStringLiteral("ScriptDesigner"), QStringLiteral("scriptDesigner"),
                     FormulaDialogParent(parent)),
      callback_(std::move(callback)),
      relObject_(relObject),
      dataRec_(dataRec),
      importDataSource_(importSettings),
      textAndFormulasAtCurrentLine_(std::make_unique<TTextAndFormulas>()) {
  setObjectName(QStringLiteral("ScriptDesigner"));
  initCaption_ = QStringLiteral("Editor");
  setWindowTitle(initCaption_);
  BuildWindow();
  contentType_ = GetContentTypeOfText(script);
  UpdateHighlighter();
  UpdateCaption();
  Editor()->setPlainText(StripContentTypeMarker(script));
  // Filling the editor is no edit by the user, so the document starts unmodified and Save stays
  // disabled until something is typed.
  Editor()->document()->setModified(false);
  chbUseExternalScript_->setChecked(useExternalScript);
  edScriptLocation_->setText(scriptLocation);
  // Without a callback there is nobody to take an intermediate result, so only OK and Close
  // remain.
  btnApply_->setVisible(static_cast<bool>(callback_));
  UpdateAddFormulaButton();
  UpdateControls();
  Editor()->setFocus();
}

// Defined here, where the classes held by unique_ptr are complete types, as their deletion
// requires.
TScriptDesigner::~TScriptDesigner() = default;

QPlainTextEdit* TScriptDesigner::Editor() const { return pane_->Editor(); }

// Creates the widgets from top to bottom and connects them last. Nothing here depends on the kind
// of script; UpdateControls shows and hides the parts that do.
void TScriptDesigner::BuildWindow() {
  setMinimumSize(1000, 550);
  resize(1000, 600);
  setWindowFlag(Qt::WindowMaximizeButtonHint, true);
  auto* layout = new QVBoxLayout(this);

  editorArea_ = new QWidget(this);
  auto* editorLayout = new QVBoxLayout(editorArea_);
  editorLayout->setContentsMargins(0, 0, 0, 0);
  panScriptToolBar_ = new QWidget(editorArea_);
  panScriptToolBar_->setObjectName(QStringLiteral("panScriptToolBar"));
  auto* tools = new QHBoxLayout(panScriptToolBar_);
  tools->setContentsMargins(0, 0, 0, 0);
  btnScriptSave_ = ToolButton(panScriptToolBar_, tools, QStringLiteral("btnScriptSave"),
                              QStringLiteral("Save"), QStringLiteral("Save"));
  btnScriptSave_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
  btnAddDataField_ = ToolButton(panScriptToolBar_, tools, QStringLiteral("btnAddDataField"),
                                QStringLiteral("Data field"), QStringLiteral("Insert data field"));
  btnAddFormula_ = ToolButton(panScriptToolBar_, tools, QStringLiteral("btnAddFormula"),
                              QStringLiteral("Insert formula in text"), {});
  btnAddCodeTemplate_ = ToolButton(panScriptToolBar_, tools, QStringLiteral("btnAddCodeTemplate"),
                                   QStringLiteral("Function"),
                                   QStringLiteral("Insert a function template into the text"));
  btnAddCurrency_ =
      ToolButton(panScriptToolBar_, tools, QStringLiteral("btnAddCurrency"),
                 QStringLiteral("Currency symbol"), QStringLiteral("Insert currency symbol"));
  btnOpenSymbolsTable_ = ToolButton(panScriptToolBar_, tools, QStringLiteral("btnOpenSymbolsTable"),
                                    QStringLiteral("Character Map"), {});
  auto* separator = new QFrame(panScriptToolBar_);
  separator->setFrameShape(QFrame::VLine);
  tools->addWidget(separator);
  btnChangeScriptLanguage_ = ToolButton(panScriptToolBar_, tools, QStringLiteral("ToolButton4"),
                                        QStringLiteral("Change script type"), {});
  tools->addStretch();
  editorLayout->addWidget(panScriptToolBar_);

  auto* editorRow = new QHBoxLayout;
  editorRow->setSpacing(0);
  pane_ = new TFormulaTextPane(editorArea_);
  pane_->ShowHeader(false);
  pane_->ShowDirectEditing(true, false);
  // Detaches the pane's own highlighter from the document. Two highlighters on one document would
  // overwrite each other's formats, and UpdateHighlighter attaches the one for the script
  // language.
  pane_->Highlighter()->setDocument(nullptr);
  QPlainTextEdit* editor = pane_->Editor();
  editor->setObjectName(QStringLiteral("edScript"));
  editor->setLineWrapMode(QPlainTextEdit::NoWrap);
  QFont font(QStringLiteral("Consolas"));
  font.setStyleHint(QFont::TypeWriter);
  font.setPixelSize(15);
  editor->setFont(font);
  // A tab is as wide as four blanks of this font, the same 4 that is given to TScriptEditKeys
  // below.
  editor->setTabStopDistance(QFontMetricsF(font).horizontalAdvance(u' ') * 4);
  gutter_ = new TPaintedWidget(editorArea_, [this](QWidget& w) { PaintLineNumbers(w); });
  gutter_->setObjectName(QStringLiteral("edScriptGutter"));
  // Room for four digits plus 8 pixels; PaintLineNumbers keeps 4 of these free at the right.
  gutter_->setFixedWidth(QFontMetrics(font).horizontalAdvance(QStringLiteral("0000")) + 8);
  editorRow->addWidget(gutter_);
  editorRow->addWidget(pane_, 1);
  editorLayout->addLayout(editorRow, 1);
  // The badges lie on a child of the viewport, so they share its coordinates and need no offset
  // when painted.
  badges_ = new TPaintedWidget(editor->viewport(), [this](QWidget& w) { PaintBadges(w); });
  // Mouse events pass through the overlay to the viewport; otherwise clicks could not place the
  // caret and the double click that opens a formula would not reach eventFilter.
  badges_->setAttribute(Qt::WA_TransparentForMouseEvents);
  // Qt sends resizing and mouse events of the text area to the viewport but key presses to the
  // editor itself, so both are watched. pane_ and badges_ must be set by now, since eventFilter
  // uses them.
  editor->viewport()->installEventFilter(this);
  editor->installEventFilter(this);
  TScriptEditKeys::Attach(editor, 4);
  // The gutter and the overlay are separate widgets and do not follow the editor by themselves;
  // each scroll or text update has to repaint them.
  const auto repaint = [this] {
    gutter_->update();
    badges_->update();
  };
  connect(editor, &QPlainTextEdit::updateRequest, this, repaint);
  connect(editor->verticalScrollBar(), &QScrollBar::valueChanged, this, repaint);
  connect(editor->horizontalScrollBar(), &QScrollBar::valueChanged, this, repaint);

  panBottom_ = new QWidget(this);
  panBottom_->setObjectName(QStringLiteral("panBottom"));
  auto* bottom = new QVBoxLayout(panBottom_);
  bottom->setContentsMargins(0, 0, 0, 0);
  auto* run = new QHBoxLayout;
  btnScriptRun_ = ToolButton(panBottom_, run, QStringLiteral("btnScriptRun"),
                             QStringLiteral("Test run"), QStringLiteral("Test run (F5)"));
  btnScriptRun_->setShortcut(QKeySequence(Qt::Key_F5));
  btnScriptStop_ = ToolButton(panBottom_, run, QStringLiteral("btnScriptStop"),
                              QStringLiteral("Stop"), QStringLiteral("Stop (Shift+F5)"));
  btnScriptStop_->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F5));
  // Shown only by SetRunning. Qt does not fire the shortcut of a hidden button, so Shift+F5 acts
  // during a run only.
  btnScriptStop_->setVisible(false);
  auto* limitLabel = new QLabel(QStringLiteral("Time limit:"), panBottom_);
  run->addWidget(limitLabel);
  timeLimit_ = new QSpinBox(panBottom_);
  timeLimit_->setObjectName(QStringLiteral("edTestRunTimeLimit"));
  // Zero is the minimum and therefore the value shown as "none"; RunScript passes it on as a limit
  // of 0 ms.
  timeLimit_->setRange(0, 3600);
  timeLimit_->setSuffix(QStringLiteral(" s"));
  timeLimit_->setSpecialValueText(QStringLiteral("none"));
  timeLimit_->setValue(30);
  timeLimit_->setToolTip(QStringLiteral(
      "The test run stops after this many seconds; Stop or Shift+F5 stop it at once."));
  run->addWidget(timeLimit_);
  runTime_ = new QLabel(panBottom_);
  runTime_->setObjectName(QStringLiteral("lblRunTime"));
  run->addWidget(runTime_);
  run->addSpacing(12);
  chbUseExternalScript_ = new QCheckBox(QStringLiteral("Use script from a file"), panBottom_);
  chbUseExternalScript_->setObjectName(QStringLiteral("chbUseExternalScript"));
  run->addWidget(chbUseExternalScript_);
  edScriptLocation_ = new QLineEdit(panBottom_);
  edScriptLocation_->setObjectName(QStringLiteral("edScriptLocation"));
  run->addWidget(edScriptLocation_, 1);
  btnScriptLocation_ = ToolButton(panBottom_, run, QStringLiteral("btnScriptLocation"),
                                  QStringLiteral("..."), QStringLiteral("Choose the script file"));
  run->addStretch();
  bottom->addLayout(run);
  auto* logRow = new QHBoxLayout;
  memoLog_ = new QPlainTextEdit(panBottom_);
  memoLog_->setObjectName(QStringLiteral("memoLog"));
  memoLog_->setReadOnly(true);
  memoLog_->setLineWrapMode(QPlainTextEdit::NoWrap);
  memoLog_->setStyleSheet(
      QStringLiteral("QPlainTextEdit { background: #363636; color: #EAEAEA; }"));
  logRow->addWidget(memoLog_, 1);
  vleRunValues_ = new QTableWidget(0, 2, panBottom_);
  vleRunValues_->setObjectName(QStringLiteral("vleRunValues"));
  vleRunValues_->setHorizontalHeaderLabels({QStringLiteral("Data field"), QStringLiteral("Value")});
  vleRunValues_->horizontalHeader()->setStretchLastSection(true);
  vleRunValues_->verticalHeader()->setVisible(false);
  vleRunValues_->setFixedWidth(306);
  vleRunValues_->setContextMenuPolicy(Qt::ActionsContextMenu);
  auto* addRow = new QAction(QStringLiteral("Add row"), vleRunValues_);
  connect(addRow, &QAction::triggered, this,
          [this] { vleRunValues_->insertRow(vleRunValues_->rowCount()); });
  auto* deleteRow = new QAction(QStringLiteral("Delete row"), vleRunValues_);
  connect(deleteRow, &QAction::triggered, this, [this] {
    // The current row is -1 when no cell is current, for example in an empty table.
    if (vleRunValues_->currentRow() >= 0) vleRunValues_->removeRow(vleRunValues_->currentRow());
  });
  vleRunValues_->addActions({addRow, deleteRow});
  logRow->addWidget(vleRunValues_);
  bottom->addLayout(logRow, 1);

  splitter_ = new QSplitter(Qt::Vertical, this);
  splitter_->setObjectName(QStringLiteral("splitterBottom"));
  // Neither half can be dragged down to nothing.
  splitter_->setChildrenCollapsible(false);
  splitter_->addWidget(editorArea_);
  splitter_->addWidget(panBottom_);
  editorArea_->setMinimumHeight(200);
  // Extra height goes to the editor when the window grows; the lower part has the stretch factor
  // 0.
  splitter_->setStretchFactor(0, 1);
  layout->addWidget(splitter_, 1);

  auto* buttons = new QHBoxLayout;
  btnUserGuide_ = new QPushButton(QStringLiteral("User guide"), this);
  btnUserGuide_->setObjectName(QStringLiteral("btnUserGuide"));
  buttons->addWidget(btnUserGuide_);
  buttons->addStretch();
  btnOK_ = new QPushButton(QStringLiteral("OK"), this);
  btnOK_->setObjectName(QStringLiteral("btnOK"));
  btnApply_ = new QPushButton(QStringLiteral("Apply"), this);
  btnApply_->setObjectName(QStringLiteral("btnApply"));
  btnApply_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return));
  btnCancel_ = new QPushButton(QStringLiteral("Close"), this);
  btnCancel_->setObjectName(QStringLiteral("btnCancel"));
  // Buttons of a dialog are auto-default in Qt, so Enter in the script path or the time limit
  // would press one of them and could close the window.
  btnUserGuide_->setAutoDefault(false);
  for (QPushButton* b : {btnOK_, btnApply_, btnCancel_}) {
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  layout->addLayout(buttons);

  // Delays the parse until typing or caret movement pauses for 300 ms. Keys at 0, 100 and 200 ms
  // restart it each time and lead to a single UpdateAtCaret at about 500 ms.
  timerOnTextAndFormulasChanged_ = new QTimer(this);
  timerOnTextAndFormulasChanged_->setSingleShot(true);
  timerOnTextAndFormulasChanged_->setInterval(300);
  connect(timerOnTextAndFormulasChanged_, &QTimer::timeout, this, [this] { UpdateAtCaret(); });
  const auto restartTimer = [this] {
    // Only text with formulas has formulas to find at the caret, so the other kinds skip the
    // parse.
    if (contentType_ != ctTextWithFormulas) return;
    timerOnTextAndFormulasChanged_->stop();
    timerOnTextAndFormulasChanged_->start();
  };
  connect(editor, &QPlainTextEdit::textChanged, this, restartTimer);
  connect(editor, &QPlainTextEdit::cursorPositionChanged, this, restartTimer);
  // Save follows the document's modified flag: the first edit enables it, and the reset in Apply
  // disables it again.
  connect(editor->document(), &QTextDocument::modificationChanged, btnScriptSave_,
          &QToolButton::setEnabled);
  // The signal comes only when the flag changes, so the first state has to be set by hand.
  btnScriptSave_->setEnabled(false);

  connect(btnScriptSave_, &QToolButton::clicked, this, [this] { Apply(); });
  connect(btnApply_, &QPushButton::clicked, this, [this] { Apply(); });
  connect(btnAddDataField_, &QToolButton::clicked, this, [this] { AddDataField(); });
  connect(btnAddFormula_, &QToolButton::clicked, this, [this] { AddFormula(); });
  connect(btnAddCodeTemplate_, &QToolButton::clicked, this, [this] { AddFunctionTemplate(); });
  connect(btnAddCurrency_, &QToolButton::clicked, this, [this] { AddCurrencySymbol(); });
  connect(btnOpenSymbolsTable_, &QToolButton::clicked, this, [this] { OpenCharacterMap(this); });
  connect(btnChangeScriptLanguage_, &QToolButton::clicked, this,
          [this] { ChangeScriptLanguage(); });
  // The error text can be dropped here because RunScript has already written it to the log; the
  // parameter serves callers that want it.
  connect(btnScriptRun_, &QToolButton::clicked, this, [this] {
    QString error;
    RunScript(error);
  });
  connect(btnScriptStop_, &QToolButton::clicked, this, [this] { Stop(); });
  connect(chbUseExternalScript_, &QCheckBox::toggled, this, [this] { UpdateControls(); });
  connect(btnScriptLocation_, &QToolButton::clicked, this, [this] { ChooseScriptFile(); });
  connect(btnUserGuide_, &QPushButton::clicked, this, [this] {
    // The guide covers the two script languages; for the other kinds the click does nothing.
    if (contentType_ == ctPascal || contentType_ == ctJavaScript)
      OpenUserGuide(HandleOfWindow(this), QStringLiteral("script-guide"));
  });
  connect(btnOK_, &QPushButton::clicked, this, [this] { accept(); });
  connect(btnCancel_, &QPushButton::clicked, this, [this] { reject(); });
}

// Shows the window modally and returns true when it is closed with OK. The window gets a copy of
// the callback, so the local one is still valid afterwards and delivers the final text; Close
// calls nothing, but what Apply delivered before stays delivered. An exception is logged here and
// does not reach the caller.
bool TScriptDesigner::Execute(const QString& script, TScriptDesignerCallbackProc callback,
                              const TScriptDesignerObject& relObject, TDataRec* dataRec,
                              bool useExternalScript, const QString& scriptLocation,
                              TImportDataSource* importSettings) {
  bool result = false;
  try {
    TScriptDesigner window(script, callback, relObject, dataRec, useExternalScript, scriptLocation,
                           importSettings);
    if (window.exec() == QDialog::Accepted) {
      result = true;
      if (callback)
        callback(window.ScriptText(), window.chbUseExternalScript_->isChecked(),
                 window.edScriptLocation_->text().trimmed());
    }
  } catch (...) {
    AddToLog(QStringLiteral("The script designer failed: ") + CurrentExceptionMessage(), lmtError);
  }
  return result;
}

// The text as it is handed out: without blanks and empty lines at both ends, and led by the marker
// of its kind. Plain text gets no marker. The editor itself never shows the marker, so a text must
// be taken from here and not from the editor when it is to be stored.
QString TScriptDesigner::ScriptText() const {
  QString text = Editor()->toPlainText();
  text = text.trimmed();
  if (contentType_ == ctText) return text;
  return SetContentTypeMarker(text, contentType_, true);
}

// Hands over the current state and keeps the window open. Save and Apply both end here; clearing
// the modified flag is what disables Save.
void TScriptDesigner::Apply() {
  if (!callback_) return;
  callback_(ScriptText(), chbUseExternalScript_->isChecked(), edScriptLocation_->text().trimmed());
  Editor()->document()->setModified(false);
}

void TScriptDesigner::UpdateHighlighter() {
  TScriptLanguage language;
  if (contentType_ == ctPascal)
    language = TScriptLanguage::Pascal;
  else if (contentType_ == ctJavaScript)
    language = TScriptLanguage::JavaScript;
  else
    return;  // the other kinds keep the colouring they have
  // The old highlighter has to go first. A plain assignment would build the new one while the old
  // one is still attached, and the old one's removal would then clear formats on the shared
  // document.
  highlighter_.reset();
  highlighter_ = std::make_unique<TScriptHighlighter>(language, Editor()->document());
}

// Builds the title from the fixed start each time, so kinds do not pile up: "Editor · Pascal"
// becomes "Editor · JavaScript". Plain text shows "Editor" alone.
void TScriptDesigner::UpdateCaption() {
  QString caption = initCaption_;
  if (contentType_ == ctPascal)
    caption += kMiddleDot + QStringLiteral("Pascal");
  else if (contentType_ == ctJavaScript)
    caption += kMiddleDot + QStringLiteral("JavaScript");
  else if (contentType_ == ctTextWithFormulas)
    caption += kMiddleDot + GetLangConst(QStringLiteral("cMsg619"));
  setWindowTitle(caption);
}

// Sets visibility and enabling from the kind, the external-file box and the formula at the caret.
// The caret's part rests on the last parse, so after a move or an edit UpdateAtCaret has to run
// first.
void TScriptDesigner::UpdateControls() {
  const bool mixed = contentType_ == ctTextWithFormulas;
  chbUseExternalScript_->setVisible(!mixed);
  btnAddCodeTemplate_->setVisible(!mixed);
  // With the caret inside a formula these buttons would insert a field or symbol into the middle
  // of it, so they are disabled there.
  const bool onFormula = mixed && IsCaretOnFormula();
  for (QToolButton* b : {btnAddDataField_, btnAddCurrency_, btnOpenSymbolsTable_})
    b->setEnabled(!onFormula);
  btnAddFormula_->setVisible(mixed);
  // Text with formulas is never taken from a file: the box is hidden for it and its state is
  // ignored, though it stays as set for a change back to a script language.
  const bool external = chbUseExternalScript_->isChecked() && !mixed;
  edScriptLocation_->setVisible(external);
  btnScriptLocation_->setVisible(external);
  editorArea_->setVisible(!external);
  if (!external) {
    const int dpi = screen() ? int(screen()->logicalDotsPerInch()) : 96;
    // The lower part gets 200 pixels at 96 dpi, scaled with the screen: at 144 dpi 200 * 144 / 96
    // = 300. The editor takes the rest, if the splitter is high enough to leave any.
    const int bottomHeight = 200 * dpi / 96;
    const int total = splitter_->height();
    if (total > bottomHeight) splitter_->setSizes({total - bottomHeight, bottomHeight});
  }
}

// Gives the editor back its 200 pixels when a smaller window has squeezed it. Sizes of 150 and 350
// become 200 and 300. A hidden editor is left alone, because its place belongs to the lower part.
void TScriptDesigner::resizeEvent(QResizeEvent* event) {
  TFormulaDialog::resizeEvent(event);
  const QList<int> sizes = splitter_->sizes();
  if (sizes.size() == 2 && editorArea_->isVisible() && sizes[0] < 200) {
    const int total = sizes[0] + sizes[1];
    splitter_->setSizes({200, std::max(0, total - 200)});
  }
}

// OK and Close, and the window's own close button through reject, all end in done. It is refused
// during a run, because RunScript is still on the stack and goes on using the widgets after the
// script returns.
void TScriptDesigner::done(int result) {
  if (running_) return;
  TFormulaDialog::done(result);
}

// Changes how the text is treated, not the text itself: nothing is translated between the kinds.
// The new kind reaches the stored script through the marker that ScriptText writes.
void TScriptDesigner::SetContentType(TContentType type) {
  if (type == contentType_) return;
  contentType_ = type;
  UpdateHighlighter();
  UpdateAddFormulaButton();
  UpdateControls();
  UpdateCaption();
}

void TScriptDesigner::ChangeScriptLanguage() {
  const QStringList items{QStringLiteral("JavaScript"), QStringLiteral("Pascal"),
                          GetLangConst(QStringLiteral("cMsg619"))};
  // The indexes follow the order of the list above and of kinds below, so all three must be
  // changed together. Plain text is not on offer and gives -1, which preselects nothing.
  int selected = contentType_ == ctJavaScript         ? 0
                 : contentType_ == ctPascal           ? 1
                 : contentType_ == ctTextWithFormulas ? 2
                                                      : -1;
  if (ShowSelectQuestion(QString(), QString(), items, selected, dbYesCancel, 0, 0, dtNoIcon) !=
          mrOk ||
      selected < 0)
    return;
  const TContentType kinds[] = {ctJavaScript, ctPascal, ctTextWithFormulas};
  if (selected < 3) SetContentType(kinds[selected]);
}

// Inserts text as a column: every further line goes into the next existing line at the column
// where the first one began. With the caret after the first letter of "ab" above "cd", inserting
// "X" and "Y" gives "aXb" and "cYd". Lines missing at the end of the document are added, and short
// lines are padded with blanks.
void TScriptDesigner::InsertBlock(const QString& text) {
  QPlainTextEdit* editor = Editor();
  QTextCursor cursor = editor->textCursor();
  // Taken before the insertion, which moves the cursor to the end of the inserted text.
  const int column = cursor.positionInBlock();
  const QStringList lines =
      QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")).split(u'\n');
  // Groups all insertions and paddings into one undo step.
  cursor.beginEditBlock();
  cursor.insertText(lines.first());
  QTextCursor end = cursor;
  for (int i = 1; i < lines.size(); ++i) {
    QTextBlock block = cursor.block().next();
    if (!block.isValid()) {
      cursor.movePosition(QTextCursor::End);
      cursor.insertBlock();
      block = cursor.block();
    }
    cursor.setPosition(block.position());
    // The length of a Qt text block counts its paragraph separator, hence the minus one.
    const int length = block.length() - 1;
    if (length < column) {
      cursor.movePosition(QTextCursor::EndOfBlock);
      // Pads up to the column: a line of 2 characters gets 2 blanks for column 4.
      cursor.insertText(QString(column - length, u' '));
    } else {
      cursor.setPosition(block.position() + column);
    }
    cursor.insertText(lines[i]);
    end = cursor;
  }
  cursor.endEditBlock();
  // textCursor() returned a copy, so the editor's caret moves only when the cursor is set back. It
  // lands after the last inserted line.
  editor->setTextCursor(end);
  editor->setFocus();
}

// Gives an empty Pascal script its begin and end and puts the caret on the empty line between
// them, where the caller's insertion then goes. A script with any text in it is left as it is.
void TScriptDesigner::InsertPascalFrame() {
  if (!Editor()->toPlainText().trimmed().isEmpty()) return;
  // The text may still hold blanks or empty lines; selecting it all lets the frame replace them.
  Editor()->selectAll();
  InsertBlock(QStringLiteral("begin\r\n\r\nend."));
  QTextCursor cursor(Editor()->document()->findBlockByNumber(1));
  Editor()->setTextCursor(cursor);
}

// Inserts the reading of a chosen field in the notation of the current kind. A field named Price
// becomes GetFieldValue('Price') in Pascal and {[Price]} in text with formulas. Plain text has no
// such notation, so nothing is inserted.
void TScriptDesigner::AddDataField() {
  if (contentType_ == ctPascal) InsertPascalFrame();
  TVisualDesign* design = relObject_.Design;
  // A script of an element may come without a design; the element's owner then supplies it.
  if (!design && relObject_.Caller.Element) design = relObject_.Caller.Element->Owner;
  QString name;
  if (!PickFormulaDataField(name, design, this) || name.isEmpty()) return;
  QString pattern;
  if (contentType_ == ctPascal)
    pattern = QStringLiteral("GetFieldValue('%1')");
  else if (contentType_ == ctJavaScript)
    pattern = QStringLiteral("kestrelpad.getFieldValue('%1')");
  else if (contentType_ == ctTextWithFormulas)
    pattern = QStringLiteral("{[%1]}");
  if (!pattern.isEmpty()) InsertBlock(pattern.arg(name));
}

// Offers the function templates that fit the place the script belongs to and inserts the chosen
// one. The catalogue is filled from the engine of the current language, then completed with
// descriptions from a JSON file.
void TScriptDesigner::AddFunctionTemplate() {
  if (contentType_ != ctPascal && contentType_ != ctJavaScript) return;
  // A script of a form control gets the common, element and extended functions, any other element
  // only the first two. A data source without an element gets common, import and extended. With
  // neither caller nor design the set stays empty.
  TScriptTemplateScopeSet scopes;
  const TScriptCaller& caller = relObject_.Caller;
  if (!caller.IsNone() || relObject_.Design) {
    scopes.insert(stsCommon);
    if (caller.DataSource)
      scopes.insert(stsImportOnly);
    else if (caller.Element)
      scopes.insert(stsElementOnly);
    if (!caller.Element || caller.Element->Source()->ElementType() == eltFormControl)
      scopes.insert(stsExtended);
  }
  std::vector<std::unique_ptr<TScriptTemplate>> catalogue;
  const bool pascal = contentType_ == ctPascal;
  if (pascal) {
    TPascalScript host(false);
    host.AddAllFunctions(true);
    // Moved out because the host, needed only to list its functions, is destroyed at the end of
    // this block.
    catalogue = std::move(host.ScriptTemplateList);
  } else {
    FillJavaScriptCatalogue(catalogue, true);
  }
  try {
    FillDescriptions(catalogue, pascal ? QStringLiteral("functions-pascal.json")
                                       : QStringLiteral("functions-javascript.json"));
  } catch (...) {
    // Missing descriptions are reported but do not stop the choice; the functions can still be
    // inserted.
    ShowQuestion(QString(), CurrentExceptionMessage(), QString(), dbYes, 0, 0, dtError);
  }
  // Plain pointers into catalogue, which keeps the ownership and therefore has to live until the
  // text has been inserted.
  std::vector<TScriptTemplate*> entries;
  for (const auto& entry : catalogue) entries.push_back(entry.get());
  const int chosen = TFunctionSelect::Execute(nullptr, &entries, scopes);
  if (chosen < 0) return;
  // The result is the Index of an entry, not its position in the list, so the entry has to be
  // looked up.
  const auto found =
      std::find_if(entries.begin(), entries.end(),
                   [chosen](const TScriptTemplate* e) { return e->Index == chosen; });
  if (found == entries.end()) return;
  const TScriptTemplate& entry = **found;
  if (pascal) InsertPascalFrame();
  QString text = entry.DefinitionForInsert;
  // For a function with "format" in its name, in any case, the format is asked for at once and
  // replaces the first formatString placeholder of the definition.
  if (entry.Name.toLower().contains(QLatin1String("format"))) {
    QString format = SetFormulaDisplayFormat(QString(), nullptr, false, this);
    format = StripContentTypeMarker(format);
    const qsizetype at = text.indexOf(QLatin1String("formatString"), 0, Qt::CaseInsensitive);
    if (at >= 0) text.replace(at, qsizetype(qstrlen("formatString")), format);
  }
  InsertBlock(NormalizeLineBreaks(text));
}

// The picker is optional and may be unset. It also reports a font, which is not used because a
// script is plain text.
void TScriptDesigner::AddCurrencySymbol() {
  const auto& pick = FormulaEditorsContext().PickCurrencySymbol;
  QString font;
  QString symbol;
  if (pick && pick(font, symbol) && !symbol.isEmpty()) InsertBlock(symbol);
}

// Looks the caret's column up in the line that UpdateAtCaret parsed last, so the answer is only as
// fresh as that parse. An empty line is answered without asking, since the stored parse may still
// be of another line.
TFormula* TScriptDesigner::FormulaAtCaret() const {
  const QTextCursor cursor = Editor()->textCursor();
  if (cursor.block().text().isEmpty()) return nullptr;
  return textAndFormulasAtCurrentLine_->GetFormulaAtPos(cursor.positionInBlock());
}

bool TScriptDesigner::IsCaretOnFormula() const { return FormulaAtCaret() != nullptr; }

// Parses the caret's line now and brings the buttons up to date. Only this one line is parsed, so
// positions in the result count from the start of the line, not of the document. Stopping the
// timer saves a second parse of the same state.
void TScriptDesigner::UpdateAtCaret() {
  timerOnTextAndFormulasChanged_->stop();
  const QString line = Editor()->textCursor().block().text();
  textAndFormulasAtCurrentLine_->SetSourceStr(line);
  textAndFormulasAtCurrentLine_->Parse(true, false);
  UpdateAddFormulaButton();
  UpdateControls();
}

void TScriptDesigner::UpdateAddFormulaButton() {
  btnAddFormula_->setText(IsCaretOnFormula() ? GetLangConst(QStringLiteral("cMsg172"))
                                             : GetLangConst(QStringLiteral("cMsg171")));
}

// Edits the formula at the caret, or inserts a new one when there is none.
void TScriptDesigner::AddFormula() {
  TVisualLabelElement* element = relObject_.Caller.Element;
  if (!element && relObject_.Design) element = TVisualDesign::GetFirstElement(relObject_.Design);
  // The button can be pressed before the 300 ms have passed, so the line is parsed first. This
  // also stops the timer, which could otherwise parse again while the designer is open and the
  // formula is still in use.
  UpdateAtCaret();
  if (TFormula* formula = FormulaAtCaret()) {
    QString text = formula->SourceStr();
    if (!TFormulaDesigner::Execute(text, dataRec_, element)) return;
    QTextCursor cursor = Editor()->textCursor();
    // The formula's index counts within the line, so the start of the block is added: index 5 in a
    // block that starts at 100 is document position 105.
    const int start = cursor.block().position() + formula->FirstIndexInTheText;
    cursor.setPosition(start);
    cursor.setPosition(cursor.block().position() + formula->LastIndexInTheText - 1,
                       QTextCursor::KeepAnchor);
    cursor.insertText(StripContentTypeMarker(text));
    Editor()->setTextCursor(cursor);
  } else {
    QString text;
    if (!TFormulaDesigner::Execute(text, dataRec_, nullptr)) return;
    // A new formula gets its braces here, because the designer's text comes without them.
    InsertBlock(u'{' + StripContentTypeMarker(text) + u'}');
  }
  // The line has changed, so the button text and the enabled buttons are worked out again.
  UpdateAtCaret();
}

// Offers the files of the current language first, then all files. The dialog starts in the folder
// of the path entered so far, and a cancelled choice leaves that path unchanged.
void TScriptDesigner::ChooseScriptFile() {
  QString filter;
  if (contentType_ == ctPascal) filter = QStringLiteral("Pascal files|*.pas|");
  if (contentType_ == ctJavaScript) filter = QStringLiteral("JavaScript files|*.js|");
  filter += GetLangConst(QStringLiteral("cMsg291")) + QStringLiteral("|*.*");
  QString chosen;
  const QString current = edScriptLocation_->text().trimmed();
  if (UserInteraction().SelectFileToOpen(QFileInfo(current).absolutePath(), QString(), filter,
                                         HandleOfWindow(this), chosen))
    edScriptLocation_->setText(QFileInfo(chosen).absoluteFilePath());
}

void TScriptDesigner::SetRunning(bool running) {
  running_ = running;
  btnScriptStop_->setVisible(running);
  btnScriptRun_->setEnabled(!running);
  // Lets the changed buttons be painted before the script occupies the thread. running_ is set and
  // the run button disabled by then, so an event handled here can neither close the window nor
  // start a second run.
  QCoreApplication::processEvents();
}

// Only raises the request to cancel; the running code has to notice it. RunScript clears the
// request before each run, so an earlier press does not stop a later one.
void TScriptDesigner::Stop() { RequestProgressCancel(); }

// Works in two passes. First every field the text uses gets a row, with its value from the record;
// rows that exist keep what the user typed. Then all rows, including those added by hand, are
// written into the record that the run reads.
void TScriptDesigner::FillRunValues(const QString& text, TDataRec& record) {
  TAllFieldsMain* fields = AllFieldsMain();
  TOwnedFieldList used;
  ExtractFieldNamesFromText(text, &used, contentType_, nullptr, false, false);
  // Finds the first row with exactly this name, case included. Cells of a row just added by hand
  // may have no item yet and are passed over.
  const auto rowOf = [this](const QString& key) {
    for (int row = 0; row < vleRunValues_->rowCount(); ++row)
      if (const QTableWidgetItem* item = vleRunValues_->item(row, 0); item && item->text() == key)
        return row;
    return -1;
  };
  for (const auto& field : used) {
    const QString name = field->TemplateVarName();
    if (name.isEmpty() || rowOf(name) >= 0) continue;
    const TFieldProps* known = fields ? fields->GetFieldByTemplateVarName(name) : nullptr;
    const int row = vleRunValues_->rowCount();
    vleRunValues_->insertRow(row);
    vleRunValues_->setItem(row, 0, new QTableWidgetItem(name));
    // A field not in the list has no value to show, so its row starts empty for the user to fill
    // in.
    vleRunValues_->setItem(
        row, 1, new QTableWidgetItem(known ? record.GetValue(known).toString() : QString()));
  }
  if (!fields) return;
  // Of two rows both named Price with 1 and 2, both write 1. A row written with a leading blank
  // counts as another name here but is trimmed to the same field, so its value, coming later,
  // replaces the earlier one.
  for (int row = 0; row < vleRunValues_->rowCount(); ++row) {
    const QTableWidgetItem* keyItem = vleRunValues_->item(row, 0);
    const QString written = keyItem ? keyItem->text() : QString();
    const QString key = written.trimmed();
    if (key.isEmpty()) continue;
    // The value of the first row of the key as written.
    const int first = rowOf(written);
    const QTableWidgetItem* valueItem = vleRunValues_->item(first >= 0 ? first : row, 1);
    // A name unknown so far is added as a text field, so that a value typed for it can be stored
    // in the record.
    TFieldProps* field = fields->GetOrAddField(key, QString(), ptString, fptTemplateVar);
    if (field) record.SetValue(field, valueItem ? valueItem->text() : QString());
  }
}

// Runs the text as it stands in the editor, saved or not. Text with formulas is evaluated here and
// its result shown; scripts go to TScript::Evaluate and their log is shown. Errors come back in
// errorText and also appear in the log, whether they were returned or thrown.
void TScriptDesigner::RunScript(QString& errorText) {
  errorText.clear();
  memoLog_->clear();
  runTime_->clear();
  pane_->ClearErrorMark();
  QCoreApplication::processEvents();
  // A request left from earlier would cancel this run at its start.
  ClearProgressCancel();
  const QString text = Editor()->toPlainText();
  QElapsedTimer timer;

  if (contentType_ == ctTextWithFormulas) {
    TTextAndFormulas formulas;
    TDataRec record;
    // The run gets a copy, so the values from the table do not change the caller's record.
    if (dataRec_) record.Assign(dataRec_);
    SetRunning(true);
    try {
      FillRunValues(text, record);
      formulas.SetSourceStr(text);
      formulas.Parse(false, false);
      formulas.Element = relObject_.Caller.Element;
      for (const auto& formula : formulas.Formulas) formula->IsTest = true;
      timer.start();
      QString output = formulas.GetOutStr(&record);
      // Breaks are first reduced to a bare line feed, then all turned into pairs. Replacing at
      // once would turn an existing pair into two carriage returns and a line feed.
      output.replace(QLatin1String("\r\n"), QLatin1String("\n"));
      memoLog_->setPlainText(output.replace(u'\n', QLatin1String("\r\n")));
    } catch (...) {
      errorText = CurrentExceptionMessage();
      memoLog_->appendPlainText(errorText);
    }
    runTime_->setText(QStringLiteral("Run time: %1 ms").arg(timer.elapsed()));
    SetRunning(false);
    return;
  }

  const QString location = edScriptLocation_->text();
  // Checked before anything is set to running. A folder fails too, because the path must name a
  // file.
  if (chbUseExternalScript_->isChecked() &&
      (location.trimmed().isEmpty() || !QFileInfo(location.trimmed()).isFile())) {
    errorText = FormatLangText(GetLangConst(QStringLiteral("cMsg514")), {location.trimmed()});
    memoLog_->setPlainText(errorText);
    return;
  }
  if (contentType_ != ctPascal && contentType_ != ctJavaScript) return;

  TDataRec record;
  if (dataRec_) record.Assign(dataRec_);
  SetRunning(true);
  TDataRecords printData;
  QString log;
  QString write;
  try {
    // Inside the try, so that a failure while reading the fields or values is reported like an
    // error of the script.
    FillRunValues(text, record);
    // During an import the script sees a copy of the records being printed; otherwise it gets an
    // empty set.
    if (TImportContext* import = ScriptProgramImportContext(); import && import->PrintData)
      printData.Assign(*import->PrintData);
    TScriptContext context = TScriptContext::New();
    context.Caller = relObject_.Caller;
    // The context receives the addresses of the local record and printData, which therefore have
    // to outlive the evaluation.
    context = context.SetDataRecord(&record).SetPrintData(&printData);
    // Seconds become milliseconds: 30 gives 30000. The limit is not tied to this window, so it is
    // set back to 0 after the evaluation and also in the catch branch; otherwise it would apply to
    // later runs.
    SetTestRunTimeLimitMs(qint64(timeLimit_->value()) * 1000);
    timer.start();
    errorText = TScript::Evaluate(contentType_, text, chbUseExternalScript_->isChecked(), location,
                                  write, log, true, context);
    SetTestRunTimeLimitMs(0);
  } catch (...) {
    SetTestRunTimeLimitMs(0);
    errorText = CurrentExceptionMessage();
  }
  runTime_->setText(QStringLiteral("Run time: %1 ms").arg(timer.elapsed()));
  memoLog_->setPlainText(log);
  if (!errorText.isEmpty()) {
    // Remembers where the log ends before the error is added. With the log "ab" the caret goes to
    // position 2, right before the error's line, so a long error is shown from its beginning.
    const int end = int(memoLog_->toPlainText().size());
    memoLog_->appendPlainText(errorText);
    QTextCursor caret(memoLog_->document());
    caret.setPosition(end);
    memoLog_->setTextCursor(caret);
    memoLog_->ensureCursorVisible();
    // The position in an error of an external file refers to that file, not to the text in the
    // editor.
    if (!chbUseExternalScript_->isChecked()) MarkError(errorText);
  }
  // A Stop pressed near the end of the run must not cancel whatever checks the request next.
  ClearProgressCancel();
  SetRunning(false);
}

void TScriptDesigner::MarkError(const QString& errorText) {
  static const QRegularExpression compiler(QStringLiteral("\\((\\d+):(\\d+)\\)"));
  static const QRegularExpression runTime(QStringLiteral(" at (\\d+)\\.(\\d+)$"));
  static const QRegularExpression javaScript(QStringLiteral("^Error: .* \\(:(\\d+)\\)$"));
  int line = 0;
  int column = 1;
  const QString first = errorText.section(QLatin1String("\r\n"), 0, 0);
  if (const QRegularExpressionMatch m = compiler.match(first); m.hasMatch()) {
    line = m.captured(1).toInt();
    column = m.captured(2).toInt();
  } else if (const QRegularExpressionMatch r = runTime.match(first); r.hasMatch()) {
    line = r.captured(1).toInt();
    column = r.captured(2).toInt();
  } else if (const QRegularExpressionMatch j = javaScript.match(first); j.hasMatch()) {
    line = j.captured(1).toInt();
  }
  if (line <= 0) return;
  pane_->MarkErrorAt(line, column);
}

// Draws the numbers of the visible lines, beginning with the block at the top of the viewport and
// ending below the gutter's lower edge, so the cost does not grow with the script.
void TScriptDesigner::PaintLineNumbers(QWidget& gutter) {
  QPainter painter(&gutter);
  painter.fillRect(gutter.rect(), QColor(0xF0, 0xF0, 0xF0));
  painter.setPen(QColor(0x80, 0x80, 0x80));
  painter.setFont(Editor()->font());
  QPlainTextEdit* editor = Editor();
  // cursorRect counts from the top of the viewport, which may lie lower than the top of the
  // gutter. Both are mapped to their common ancestor, and the difference shifts each number level
  // with its line.
  const int offset = editor->viewport()->mapTo(gutter_->parentWidget(), QPoint(0, 0)).y() -
                     gutter.mapTo(gutter_->parentWidget(), QPoint(0, 0)).y();
  QTextBlock block = editor->cursorForPosition(QPoint(0, 0)).block();
  while (block.isValid()) {
    const QRect rect = editor->cursorRect(QTextCursor(block));
    const int top = rect.top() + offset;
    if (top > gutter.height()) break;
    painter.drawText(QRect(0, top, gutter.width() - 4, rect.height()),
                     Qt::AlignRight | Qt::AlignVCenter, QString::number(block.blockNumber() + 1));
    block = block.next();
  }
}

// Paints a blue badge over each stretch from an opening to the next closing brace, repeating its
// text in white. In "a {[x]} b" the braces are at 2 and 6, so the segment has 5 characters and the
// search goes on at 7. The rest of the overlay stays unpainted and the editor's text shows
// through.
void TScriptDesigner::PaintBadges(QWidget& overlay) {
  QPainter painter(&overlay);
  QPlainTextEdit* editor = Editor();
  const QFontMetrics metrics(editor->font());
  painter.setFont(editor->font());
  QTextBlock block = editor->cursorForPosition(QPoint(0, 0)).block();
  while (block.isValid()) {
    const QString line = block.text();
    const QRect lineRect = editor->cursorRect(QTextCursor(block));
    if (lineRect.top() > overlay.height()) break;
    qsizetype from = 0;
    for (;;) {
      const qsizetype open = line.indexOf(u'{', from);
      if (open < 0) break;
      const qsizetype close = line.indexOf(u'}', open);
      // A brace not closed on its own line gets no badge, and nothing after it can be closed
      // either.
      if (close < 0) break;
      QTextCursor start(block);
      start.setPosition(block.position() + int(open));
      const QRect at = editor->cursorRect(start);
      const QString segment = line.mid(open, close - open + 1);
      QRect badge(at.left(), at.top(), metrics.horizontalAdvance(segment), at.height());
      // Scrolled partly out at the left, the badge is cut at the edge while its right end stays:
      // left -20 and width 50 become left 0 and width 30. The text is aligned right, so its
      // visible end keeps its place. A badge scrolled out completely gets a negative width and is
      // skipped.
      if (badge.left() < 0) badge.setLeft(0);
      if (badge.width() > 0 && badge.height() > 0) {
        painter.fillRect(badge.adjusted(1, 2, -2, -1), QColor(0x03, 0x9B, 0xE5));
        painter.setPen(Qt::white);
        painter.drawText(badge, Qt::AlignRight | Qt::AlignVCenter, segment);
      }
      from = close + 1;
    }
    block = block.next();
  }
}

// Handles three things: Enter with auto indent, the overlay's size and the double click on a
// formula. Only Enter is consumed; the other events go on to the editor.
bool TScriptDesigner::eventFilter(QObject* watched, QEvent* event) {
  QPlainTextEdit* editor = Editor();
  if (watched == editor && event->type() == QEvent::KeyPress) {
    // Auto indent: a new line starts with the blanks the caret's line starts with.
    const auto* key = static_cast<QKeyEvent*>(event);
    // Enter on the number pad carries the keypad modifier, which is masked out. With Shift or Ctrl
    // the key is left alone, so Ctrl+Return still reaches Apply.
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
        (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
      QTextCursor cursor = editor->textCursor();
      const QString line = cursor.block().text();
      qsizetype blanks = 0;
      while (blanks < line.size() && (line[blanks] == u' ' || line[blanks] == u'\t')) ++blanks;
      // No more blanks than stand before the caret: at column 2 of a line indented by 4, the new
      // line starts with 2, and the 2 behind the caret move down with the text, which keeps its
      // indent of 4.
      cursor.insertText(u'\n' + line.left(std::min<qsizetype>(blanks, cursor.positionInBlock())));
      editor->setTextCursor(cursor);
      // Consumed, or the editor would add a second line break.
      return true;
    }
  }
  // No layout manages the overlay, so it takes the viewport's new size here.
  if (watched == editor->viewport() && event->type() == QEvent::Resize)
    badges_->resize(static_cast<QResizeEvent*>(event)->size());
  if (watched == editor->viewport() && event->type() == QEvent::MouseButtonDblClick &&
      contentType_ == ctTextWithFormulas) {
    // Delayed until the double click has been handled: the caret then stands where the user
    // clicked, and the modal formula designer does not open in the middle of a mouse event. Bound
    // to this window, the call is dropped if the window is destroyed first.
    QTimer::singleShot(0, this, [this] {
      UpdateAtCaret();
      if (IsCaretOnFormula()) AddFormula();
    });
  }
  return TFormulaDialog::eventFilter(watched, event);
}

}  // namespace kp
