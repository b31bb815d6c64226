// The formula designer window.
#include "gui/formula/FormulaDesigner.h"

#include "foundation/ContentType.h"
#include "foundation/Exceptions.h"
#include "foundation/LangConst.h"
#include "foundation/LogSaver.h"
#include "foundation/TextUtils.h"
#include "foundation/UserInteraction.h"
#include "gui/formula/FormulaDisplayFormat.h"
#include "gui/formula/FormulaEditorsContext.h"
#include "gui/formula/FormulaTestRun.h"
#include "gui/formula/FormulaValueSelect.h"
#include "gui/formula/FunctionSelect.h"
#include "gui/formula/SynQXSyn.h"
#include "gui/shell/DialogParent.h"
#include "render/VisualLabelElement.h"
#include "scripting/content/ContentEvaluation.h"
#include "scripting/formula/FormulaFunctionsMain.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kp {

// Runs the formula designer dialog, which shows one formula as a tree and as text and lets either
// be edited. The tree object holds the formula; commands change it there, and Refresh then
// rebuilds the tree view and the text from its nodes. In direct editing the text pane leads
// instead: the tree and OK are disabled until ApplyDirectEdit has parsed the text back into the
// tree. Test runs take the pane's text, while Apply and OK hand out the tree's formula. The static
// Execute functions parse the input if it is text, show the window modally and return the result.
TFormulaDesigner::TFormulaDesigner(std::unique_ptr<TFormula> formula,
                                   const QString& currencySymbolsFontName,
                                   TFormulaDesignerCallbackProc callback, TDataRec* dataRec,
                                   TVisualLabelElement* visualLabelElement, QWidget* parent)
    : TFormulaDialog(QStringLiteral("FormulaDesigner\\"), QStringLiteral("formulaDesigner"),
                     parent),
      tree_(std::move(formula)),
      currencySymbolsFontName_(currencySymbolsFontName),
      callback_(std::move(callback)),
      dataRec_(dataRec),
      visualLabelElement_(visualLabelElement) {
  setObjectName(QStringLiteral("FormulaDesigner"));
  setWindowTitle(QStringLiteral("Formula designer"));
  setMinimumSize(1000, 550);
  resize(1100, 760);
  // A label element already stored in the formula wins over the one passed in; only a formula
  // without one takes the parameter. If the stored element is of another class, the cast gives
  // null and Design() returns null as well.
  TFormula& edited = tree_.Formula();
  if (edited.LabelElement)
    visualLabelElement_ = dynamic_cast<TVisualLabelElement*>(edited.LabelElement);
  else
    edited.LabelElement = visualLabelElement_;
  tree_.SetLabelElement(edited.LabelElement);

  auto* layout = new QVBoxLayout(this);
  auto* toolBar = new QToolBar(this);
  toolBar->setObjectName(QStringLiteral("tbarFormula"));
  toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  layout->addWidget(toolBar);
  // Creates a named action, puts it on the toolbar and binds it to a member function. The names
  // matter: UpdateActions and the key table below find actions by them and use the result without
  // a null check, so a renamed action must be renamed there too.
  const auto add = [&](const QString& text, const QString& name, const QString& hint,
                       void (TFormulaDesigner::*command)()) {
    QAction* action = AddAction(text, name, hint);
    toolBar->addAction(action);
    connect(action, &QAction::triggered, this, [this, command] { (this->*command)(); });
    return action;
  };
  add(QStringLiteral("Edit selected"), QStringLiteral("actEditExpression"),
      QStringLiteral("Edit the selected item (value, function, or argument)"),
      &TFormulaDesigner::EditSelected);
  add(QStringLiteral("Customize display format"), QStringLiteral("actChangeFormat"), {},
      &TFormulaDesigner::CustomizeDisplayFormat);
  toolBar->addSeparator();
  add(QStringLiteral("Add function"), QStringLiteral("actAddFunction"), {},
      &TFormulaDesigner::AddFunction);
  add(QStringLiteral("Delete function"), QStringLiteral("actDeleteFunction"), {},
      &TFormulaDesigner::DeleteFunction);
  add(QStringLiteral("Move function above"), QStringLiteral("actMoveFunctionUp"), {},
      &TFormulaDesigner::MoveFunctionUp);
  add(QStringLiteral("Move function below"), QStringLiteral("actMoveFunctionDown"), {},
      &TFormulaDesigner::MoveFunctionDown);
  // Created directly on the toolbar rather than through AddAction, so it is not in actions_ and
  // UpdateActions leaves it enabled in both modes.
  QAction* help = toolBar->addAction(QStringLiteral("?"));
  help->setObjectName(QStringLiteral("actHelp"));
  help->setToolTip(QStringLiteral("Functions are executed from top to bottom"));
  connect(help, &QAction::triggered, this, [] {
    ShowQuestion(QStringLiteral("Formula designer"),
                 QStringLiteral("Functions are executed from top to bottom"), {}, dbYes, 0, 0,
                 dtInfo);
  });
  toolBar->addSeparator();
  add(QStringLiteral("Undo changes"), QStringLiteral("actUndo"), {}, &TFormulaDesigner::Undo);
  add(QStringLiteral("Redo changes"), QStringLiteral("actRedo"), {}, &TFormulaDesigner::Redo);
  toolBar->addSeparator();
  auto* actions = new QToolButton(toolBar);
  actions->setObjectName(QStringLiteral("btnActions"));
  actions->setText(QStringLiteral("Actions"));
  actions->setPopupMode(QToolButton::InstantPopup);
  auto* menu = new QMenu(actions);
  QMenu* insert = menu->addMenu(QStringLiteral("Insert into the formula"));
  const auto insertAction = [&](const QString& text, const QString& name,
                                TFormulaTextPane::TInsertKind kind) {
    QAction* action = AddAction(text, name, {});
    insert->addAction(action);
    // The kind is captured by value because the lambda outlives this call's parameter.
    connect(action, &QAction::triggered, this, [this, kind] { InsertIntoFormula(kind); });
  };
  insertAction(QStringLiteral("Data field"), QStringLiteral("actInsertDataField"),
               TFormulaTextPane::ikDataField);
  insertAction(QStringLiteral("Text"), QStringLiteral("actInsertText"), TFormulaTextPane::ikText);
  insertAction(QStringLiteral("Currency symbol"), QStringLiteral("actInsertCurrency"),
               TFormulaTextPane::ikCurrencySymbol);
  menu->addAction(QStringLiteral("Character Map"), this, [this] { OpenCharacterMap(this); });
  QMenu* json = menu->addMenu(QStringLiteral("JSON"));
  QAction* copyJson = AddAction(QStringLiteral("Copy as JSON-compatible formula"),
                                QStringLiteral("actCopyJson"), {});
  json->addAction(copyJson);
  connect(copyJson, &QAction::triggered, this, [this] {
    // Takes the pane's text, so an edit that has not been applied yet is copied as it stands.
    // Escaped slashes are turned back afterwards, since JSON accepts a plain slash inside a
    // string: a\/b becomes a/b.
    QString text = EscapeJSONText(pane_->Text().trimmed());
    QApplication::clipboard()->setText(text.replace(QLatin1String("\\/"), QLatin1String("/")));
  });
  QAction* pasteJson = AddAction(QStringLiteral("Paste JSON-compatible formula"),
                                 QStringLiteral("actPasteJson"), {});
  json->addAction(pasteJson);
  connect(pasteJson, &QAction::triggered, this, [this] {
    pane_->SetText({});
    QString text = QApplication::clipboard()->text().trimmed();
    if (text.isEmpty()) return;
    // The clipboard may hold a complete JSON string or just its escaped contents; the second gets
    // its quotes here so that both parse the same way.
    if (!text.startsWith(u'"')) text = u'"' + text + u'"';
    QJsonParseError error{};
    // The string is wrapped in an array so that the document has a container at its top level. For
    // example, the clipboard text a\"b becomes ["a\"b"], and element 0 gives back a"b.
    const QJsonDocument document = QJsonDocument::fromJson('[' + text.toUtf8() + ']', &error);
    if (error.error == QJsonParseError::NoError && document.isArray())
      pane_->SetText(document.array().at(0).toString().trimmed());
    // The pasted text is only in the pane, and the tree still holds the former formula. Switching
    // to direct editing makes the user apply it, which parses it into the tree.
    if (!directEditing_ && !pane_->Text().isEmpty()) SetDirectEditing(true);
  });
  actions->setMenu(menu);
  toolBar->addWidget(actions);

  splitter_ = new QSplitter(Qt::Vertical, this);
  splitter_->setChildrenCollapsible(false);
  treeView_ = new QTreeWidget(splitter_);
  treeView_->setObjectName(QStringLiteral("tvFormula"));
  treeView_->setColumnCount(4);
  treeView_->setHeaderLabels({QStringLiteral("Formula element"), QStringLiteral("Role"),
                              QStringLiteral("Description"), QStringLiteral("Value type")});
  treeView_->setColumnWidth(0, 210);
  treeView_->setColumnWidth(1, 200);
  treeView_->setColumnWidth(2, 300);
  treeView_->setColumnWidth(3, 120);
  treeView_->setMinimumHeight(250);
  treeView_->setStyleSheet(
      QStringLiteral("QTreeWidget::item:selected:active { background: #D3E9FE; color: black; }"
                     "QTreeWidget::item:selected:!active { background: #D3D3D3; color: black; }"));
  auto* lower = new QWidget(splitter_);
  auto* lowerLayout = new QVBoxLayout(lower);
  lowerLayout->setContentsMargins(0, 0, 0, 0);
  pane_ = new TFormulaTextPane(lower);
  lowerLayout->addWidget(pane_, 1);
  auto* testRow = new QHBoxLayout;
  auto* valuesColumn = new QVBoxLayout;
  runValues_ = new QTableWidget(0, 2, lower);
  runValues_->setObjectName(QStringLiteral("vleRunValues"));
  runValues_->setHorizontalHeaderLabels({QStringLiteral("Data field"), QStringLiteral("Value")});
  runValues_->horizontalHeader()->setStretchLastSection(true);
  runValues_->verticalHeader()->hide();
  runValues_->setColumnWidth(0, 180);
  valuesColumn->addWidget(runValues_, 1);
  auto* rowButtons = new QHBoxLayout;
  auto* addRow = new QToolButton(lower);
  addRow->setObjectName(QStringLiteral("btnRunValueAdd"));
  addRow->setText(QStringLiteral("Add value"));
  auto* deleteRow = new QToolButton(lower);
  deleteRow->setObjectName(QStringLiteral("btnRunValueDelete"));
  deleteRow->setText(QStringLiteral("Delete value"));
  rowButtons->addWidget(addRow);
  rowButtons->addWidget(deleteRow);
  rowButtons->addStretch();
  valuesColumn->addLayout(rowButtons);
  testRow->addLayout(valuesColumn, 2);
  auto* runColumn = new QVBoxLayout;
  runButton_ = new QPushButton(QStringLiteral("Test run"), lower);
  runButton_->setObjectName(QStringLiteral("btnScriptRun"));
  // Push buttons in a QDialog are auto-default, so a focused one would take the Enter key. Turning
  // this off here and on the buttons below, apart from OK, keeps Enter for OK.
  runButton_->setAutoDefault(false);
  runTime_ = new QLabel(lower);
  runTime_->setObjectName(QStringLiteral("lblRunTime"));
  runColumn->addWidget(runButton_);
  runColumn->addWidget(runTime_);
  runColumn->addStretch();
  testRow->addLayout(runColumn);
  runLog_ = new QPlainTextEdit(lower);
  runLog_->setObjectName(QStringLiteral("memoLog"));
  runLog_->setReadOnly(true);
  runLog_->setLineWrapMode(QPlainTextEdit::NoWrap);
  testRow->addWidget(runLog_, 3);
  lowerLayout->addLayout(testRow, 1);
  // Keys of the tree's commands, so that the formula can be built from the keyboard.
  const struct {
    const char* action;
    QKeySequence key;
  } kTreeKeys[] = {{"actEditExpression", QKeySequence(Qt::Key_F2)},
                   {"actAddFunction", QKeySequence(Qt::Key_Insert)},
                   {"actDeleteFunction", QKeySequence(Qt::Key_Delete)},
                   {"actMoveFunctionUp", QKeySequence(Qt::CTRL | Qt::Key_Up)},
                   {"actMoveFunctionDown", QKeySequence(Qt::CTRL | Qt::Key_Down)},
                   {"actUndo", QKeySequence(Qt::CTRL | Qt::Key_Z)},
                   {"actRedo", QKeySequence(Qt::CTRL | Qt::Key_Y)}};
  for (const auto& entry : kTreeKeys) {
    QAction* action = Action(QString::fromLatin1(entry.action));
    action->setShortcut(entry.key);
    // The keys work only while the tree itself has the focus. With a window-wide context, Delete
    // or Ctrl+Z pressed in the text pane or in a test value would compete with the formula
    // commands.
    action->setShortcutContext(Qt::WidgetShortcut);
    // The key is appended to the hint, or to the caption if there is no hint, as in "Undo changes
    // (Ctrl+Z)".
    action->setToolTip((action->toolTip().isEmpty() ? action->text() : action->toolTip()) +
                       QStringLiteral(" (") + entry.key.toString(QKeySequence::NativeText) + u')');
    // A widget shortcut fires only for a widget the action was added to; being on the toolbar is
    // not enough for the tree to react to the key.
    treeView_->addAction(action);
  }
  splitter_->addWidget(treeView_);
  splitter_->addWidget(lower);
  splitter_->setStretchFactor(0, 1);
  splitter_->setStretchFactor(1, 1);
  layout->addWidget(splitter_, 1);

  auto* bottom = new QHBoxLayout;
  clear_ = new QPushButton(QStringLiteral("Clear formula"), this);
  clear_->setObjectName(QStringLiteral("btnClearFormula"));
  clear_->setAutoDefault(false);
  apply_ = new QPushButton(QStringLiteral("Apply"), this);
  apply_->setObjectName(QStringLiteral("btnApply"));
  apply_->setToolTip(QStringLiteral("Apply (Ctrl+Enter)"));
  apply_->setAutoDefault(false);
  // Without a callback there is nobody to receive an intermediate result, so the button is hidden.
  // The member is tested because the parameter has already been moved from.
  apply_->setVisible(static_cast<bool>(callback_));
  ok_ = new QPushButton(QStringLiteral("OK"), this);
  ok_->setObjectName(QStringLiteral("btnOK"));
  ok_->setDefault(true);
  close_ = new QPushButton(QStringLiteral("Close"), this);
  close_->setObjectName(QStringLiteral("btnCancel"));
  close_->setAutoDefault(false);
  bottom->addWidget(clear_);
  bottom->addStretch();
  bottom->addWidget(apply_);
  bottom->addWidget(ok_);
  bottom->addWidget(close_);
  layout->addLayout(bottom);

  // This shortcut belongs to the window, not to the button, so it also fires while the button is
  // hidden or disabled. Apply() therefore checks the callback and the editing mode itself.
  auto* applyKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
  connect(applyKey, &QShortcut::activated, this, [this] { Apply(); });
  connect(clear_, &QPushButton::clicked, this, [this] { ClearFormula(); });
  connect(apply_, &QPushButton::clicked, this, [this] { Apply(); });
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  connect(close_, &QPushButton::clicked, this, &QDialog::reject);
  connect(runButton_, &QPushButton::clicked, this, [this] { TestRun(); });
  runButton_->setToolTip(QStringLiteral("Test run (F9)"));
  auto* runKey = new QShortcut(QKeySequence(Qt::Key_F9), this);
  connect(runKey, &QShortcut::activated, this, [this] { TestRun(); });
  // Both cells get an item at once, because a new row has none and editItem needs an existing one.
  // Editing starts in the field name cell.
  connect(addRow, &QToolButton::clicked, this, [this] {
    runValues_->insertRow(runValues_->rowCount());
    runValues_->setItem(runValues_->rowCount() - 1, 0, new QTableWidgetItem);
    runValues_->setItem(runValues_->rowCount() - 1, 1, new QTableWidgetItem);
    runValues_->editItem(runValues_->item(runValues_->rowCount() - 1, 0));
  });
  // The current row is -1 when no cell is current, and then nothing is removed.
  connect(deleteRow, &QToolButton::clicked, this, [this] {
    if (runValues_->currentRow() >= 0) runValues_->removeRow(runValues_->currentRow());
  });
  // The item is null when the tree loses its current item; CurrentID then keeps its last value,
  // but the actions are still updated.
  connect(treeView_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    if (item) tree_.CurrentID = item->data(0, Qt::UserRole).toInt();
    UpdateActions();
  });
  connect(treeView_, &QTreeWidget::itemDoubleClicked, this, [this] { EditSelected(); });
  pane_->OnEditDirectly = [this](bool on) { SetDirectEditing(on); };
  pane_->OnApply = [this] { ApplyDirectEdit(); };
  pane_->OnInsertIntoFormula = [this](TFormulaTextPane::TInsertKind kind) {
    InsertIntoFormula(kind);
  };
  // The numbers are the cases InsertInDirectMode distinguishes: 0 for a data field, 1 for a
  // function, 2 for a currency symbol.
  pane_->OnAddDataField = [this] { InsertInDirectMode(0); };
  pane_->OnAddFunction = [this] { InsertInDirectMode(1); };
  pane_->OnAddCurrency = [this] { InsertInDirectMode(2); };

  // The first activation's work: a formula that failed to parse opens in direct editing with
  // its source text; any other is shown and is the first undo state.
  if (IsParseFailed()) {
    // The text can be set before the mode is switched, because SetDirectEditing replaces the
    // pane's text only when direct editing is being left.
    pane_->SetText(edited.SourceStr());
    SetDirectEditing(true);
    // After a failed parse InitValue holds the error message instead of a value; the column to
    // mark is taken from that message.
    pane_->MarkErrorAt(TFormulaTextPane::ErrorColumn(edited.InitValue.toString()));
    runLog_->setPlainText(edited.InitValue.toString());
  } else {
    // The nodes must be built before Refresh, which only copies them into the view. The mode is
    // set last, so that the buttons and actions match the tree just shown.
    tree_.Show(true, true);
    Refresh();
    SetDirectEditing(false);
  }
}

TFormulaDesigner::~TFormulaDesigner() = default;

// Creates an action owned by the window and registers it in actions_, where Action() finds it by
// name. The caller still has to place it in a menu or toolbar and connect it.
QAction* TFormulaDesigner::AddAction(const QString& text, const QString& name,
                                     const QString& hint) {
  auto* action = new QAction(text, this);
  action->setObjectName(name);
  if (!hint.isEmpty()) action->setToolTip(hint);
  actions_.push_back(action);
  return action;
}

// Searches the registered actions by object name and returns null for an unknown one.
QAction* TFormulaDesigner::Action(const QString& name) const {
  for (QAction* action : actions_)
    if (action->objectName() == name) return action;
  return nullptr;
}

// The design that owns the label element, or null if the designer was opened without an element;
// the data field picker and the value editor are given this result as it is.
TVisualDesign* TFormulaDesigner::Design() const {
  return visualLabelElement_ ? visualLabelElement_->Owner : nullptr;
}

// A failed parse is not a separate flag: it shows as the type ptError on the formula's initial
// value. The const_cast serves only to reach Formula() from a const method; nothing is changed
// through it.
bool TFormulaDesigner::IsParseFailed() const {
  auto& tree = const_cast<TFormulaTree&>(tree_);
  return tree.Formula().InitValueType == ptError;
}

// The text handed to callers, built from the tree's formula with the formula content marker. It
// does not look at the pane, so text typed but not applied is not part of it.
QString TFormulaDesigner::FormulaText() const {
  auto& tree = const_cast<TFormulaTree&>(tree_);
  return SetContentTypeMarker(tree.Formula().GetFormulaStr(), ctFormula, true);
}

// Rebuilds the view and the pane's text from the tree's current nodes and restores the selection
// from CurrentID. Since the pane's text is replaced, calling this during direct editing discards
// what was typed.
void TFormulaDesigner::Refresh() {
  treeView_->setUpdatesEnabled(false);
  {
    // Clearing and refilling would otherwise emit currentItemChanged, and its handler would write
    // CurrentID while the selection to restore is still needed. The handler's other task, updating
    // the actions, is done by the explicit call at the end.
    const QSignalBlocker block(treeView_);
    treeView_->clear();
    std::vector<QTreeWidgetItem*> items;
    for (const TFormulaNode& node : tree_.Nodes()) {
      // ParentKey is used as an index into the items made so far, so a parent must come before its
      // children and keys must follow the node order. With three items made, a ParentKey of 1
      // attaches to the second; -1, or an index not reached yet, gives a top-level item.
      QTreeWidgetItem* parent =
          node.ParentKey >= 0 && node.ParentKey < static_cast<int>(items.size())
              ? items[node.ParentKey]
              : nullptr;
      auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(treeView_);
      item->setText(0, node.Element);
      item->setText(1, node.Role);
      item->setText(2, node.Description);
      item->setToolTip(2, node.Description);
      item->setText(3, node.ValueType);
      // The selection handler reads this key back into CurrentID.
      item->setData(0, Qt::UserRole, node.Key);
      item->setData(1, Qt::UserRole, static_cast<int>(node.Kind));
      item->setData(3, Qt::UserRole, node.ValueTypeTag);
      if (node.Kind == fnkFunction) {
        QFont bold = item->font(0);
        bold.setBold(true);
        item->setFont(0, bold);
      }
      items.push_back(item);
    }
    treeView_->expandAll();
    // CurrentID may lie outside the new list, for example after the tree has shrunk; then no item
    // is selected here.
    if (tree_.CurrentID >= 0 && tree_.CurrentID < static_cast<int>(items.size()))
      treeView_->setCurrentItem(items[tree_.CurrentID]);
  }
  treeView_->setUpdatesEnabled(true);
  pane_->SetText(tree_.Formula().GetFormulaStr());
  UpdateActions();
}

// Sets the current node first and then rebuilds, because Refresh takes the selection from
// CurrentID.
void TFormulaDesigner::SelectNode(int key) {
  tree_.CurrentID = key;
  Refresh();
}

// Brings each registered command in line with the mode and the current node. Direct editing
// disables everything listed here, since these commands work on the tree; several command methods
// have no check of their own and rely on this.
void TFormulaDesigner::UpdateActions() {
  const bool node = tree_.Current() != nullptr && !directEditing_;
  for (const char* name : {"actEditExpression", "actChangeFormat", "actInsertDataField",
                           "actInsertText", "actInsertCurrency"})
    Action(QString::fromLatin1(name))->setEnabled(node);
  Action(QStringLiteral("actAddFunction"))->setEnabled(node && tree_.CanAddFunction());
  const bool function = node && tree_.IsFunctionNode();
  for (const char* name : {"actDeleteFunction", "actMoveFunctionUp", "actMoveFunctionDown"})
    Action(QString::fromLatin1(name))->setEnabled(function);
  Action(QStringLiteral("actUndo"))->setEnabled(!directEditing_ && tree_.CanUndo());
  Action(QStringLiteral("actRedo"))->setEnabled(!directEditing_ && tree_.CanRedo());
}

// Switches between editing the tree and editing the text. A formula that failed to parse has no
// tree to work on, so a request to leave direct editing is overruled until a text has been applied
// successfully.
void TFormulaDesigner::SetDirectEditing(bool on) {
  const bool failed = IsParseFailed();
  if (failed) on = true;
  // Leaving the mode restores the text of the tree's formula, dropping typed text that was not
  // applied. This has to run before directEditing_ is overwritten, because it tests the old mode.
  if (!on && directEditing_) pane_->SetText(tree_.Formula().GetFormulaStr());
  directEditing_ = on;
  pane_->ShowDirectEditing(on, !failed);
  // OK and Apply deliver the tree's formula, so they are blocked while the pane may hold something
  // different.
  ok_->setEnabled(!on);
  apply_->setEnabled(!on);
  treeView_->setEnabled(!on);
  UpdateActions();
  if (on) pane_->Editor()->setFocus();
}

// Parses the pane's text into the tree. On failure the mode and the typed text stay as they are,
// so the user can correct the marked place, and false is returned.
bool TFormulaDesigner::ApplyDirectEdit() {
  QString error;
  if (!tree_.ApplyText(pane_->Text().trimmed(), error)) {
    ShowQuestion(QStringLiteral("Formula designer"), LangConst("cMsg465") + u'\n' + error, {},
                 dbYes, 0, 0, dtError, {}, {}, HandleOfWindow(this));
    pane_->MarkErrorAt(TFormulaTextPane::ErrorColumn(error));
    runLog_->setPlainText(error);
    return false;
  }
  // The view is rebuilt first and the mode left afterwards: SetDirectEditing updates the actions
  // once more, now with the new nodes and direct editing off.
  Refresh();
  SetDirectEditing(false);
  return true;
}

// Clearing takes the same path as typed text: the empty string is parsed, and on success the view
// is refreshed and direct editing ends.
void TFormulaDesigner::ClearFormula() {
  pane_->SetText({});
  ApplyDirectEdit();
}

// Offers to start with a data field, but only for a formula with neither an initial value nor
// functions. Refusing the question or cancelling the picker leaves the formula empty.
void TFormulaDesigner::AskForInitialDataField() {
  const TFormula& formula = tree_.Formula();
  if (formula.InitValueType != ptEmpty || !formula.Functions.empty()) return;
  if (ShowQuestion(QStringLiteral("Formula designer"), LangConst("cMsg513"),
                   QStringLiteral("Select No if you want to add everything yourself."),
                   dbYesNo) != mrOk)
    return;
  QString name;
  if (!PickFormulaDataField(name, Design(), this)) return;
  // The bare field name is stored, and the type ptParam marks it as a field. The square brackets
  // belong to the text form only, as in InsertInDirectMode.
  tree_.Formula().InitValue = name;
  tree_.Formula().InitValueType = ptParam;
  tree_.Show(true, false);
  // The chosen field is the state Undo returns to.
  tree_.Show(true, true);
  Refresh();
}

// What opens depends on the node: a function node offers another function, a nested formula only
// shows a message, and a plain value or argument opens the value editor.
void TFormulaDesigner::EditSelected() {
  const TFormulaNode* node = tree_.Current();
  if (!node || directEditing_) return;
  const TFormulaFunctionsMain* catalogue = FormulaFunctionsMain();
  if (node->Kind == fnkFunction) {
    TFormulaFunc chosen;
    // The selector starts from the current definition and leaves its choice in the same object; a
    // negative result means nothing was chosen.
    chosen.Definition = node->Call->Definition;
    if (TFunctionSelect::Execute(&chosen) < 0) return;
    if (tree_.ChangeFunction(chosen.Definition)) Refresh();
    return;
  }
  if (node->IsNestedFormula) {
    ShowQuestion(QStringLiteral("Formula designer"), LangConst("cMsg490"), {}, dbYes, 0, 0, dtInfo);
    return;
  }
  // Only an argument node has a call to pass along; for a value that belongs to no call the editor
  // gets null.
  TFormulaFunc* call = node->Kind == fnkArgument ? node->Call : nullptr;
  // For an argument of a Format call, the result type of the owning formula is passed so that the
  // format can be edited to suit it. Other nodes pass ptUnknown, which forces no type.
  const TFieldDataType force = call && catalogue && call->Definition == catalogue->Format
                                   ? GetFormulaResultDataType(*node->Owner)
                                   : ptUnknown;
  if (!TFormulaValueSelect::Execute(node->Formula, call, node->ArgIndex, force,
                                    currencySymbolsFontName_, Design(), this))
    return;
  // The editor worked directly on the node's formula or call, so the tree has to be shown again
  // before Refresh copies its nodes.
  tree_.Show(false, true);
  Refresh();
}

// Lets the user choose a function, builds a call of it and hands the call to the tree. Until that
// last step the call belongs to this method, so cancelling at any earlier point leaves the formula
// as it was.
void TFormulaDesigner::AddFunction() {
  if (!tree_.CanAddFunction() || directEditing_) return;
  TFormulaFunc chosen;
  if (TFunctionSelect::Execute(&chosen) < 0 || !chosen.Definition) return;
  std::unique_ptr<TFormulaFunc> call = TFormulaTree::NewCall(chosen.Definition);
  const TFormulaFunctionsMain* catalogue = FormulaFunctionsMain();
  // A Format call is set up before it is inserted, using the result type of the formula it will be
  // added to, or ptUnknown if there is no target.
  if (catalogue && chosen.Definition == catalogue->Format) {
    const TFormula* target = tree_.AddTarget();
    const TFieldDataType type = target ? GetFormulaResultDataType(*target) : ptUnknown;
    if (!TFormulaValueSelect::Execute(nullptr, call.get(), 0, type, Design(), this)) return;
  }
  if (tree_.AddFunction(std::move(call))) Refresh();
}

// Here and in the two moves below, the tree reports whether anything changed, and the view is
// rebuilt only then.
void TFormulaDesigner::DeleteFunction() {
  if (tree_.DeleteFunction()) Refresh();
}

void TFormulaDesigner::MoveFunctionUp() {
  if (tree_.MoveFunctionUp()) Refresh();
}

void TFormulaDesigner::MoveFunctionDown() {
  if (tree_.MoveFunctionDown()) Refresh();
}

void TFormulaDesigner::CustomizeDisplayFormat() {
  if (directEditing_) return;
  const QString before = tree_.Formula().GetFormulaStr();
  const QString result = SetFormulaDisplayFormat(before, &tree_.Formula(), false, this);
  // The result may carry a content type marker that the text taken before does not have, so it is
  // stripped before comparing. Equal texts mean no change, and no refresh follows. The result is
  // not parsed back: the new format reaches the tree through the formula pointer passed in the
  // call.
  if (StripContentTypeMarker(result).trimmed() == before.trimmed()) return;
  tree_.Show(false, true);
  Refresh();
}

void TFormulaDesigner::Undo() {
  tree_.Undo();
  Refresh();
}

void TFormulaDesigner::Redo() {
  tree_.Redo();
  Refresh();
}

// Sends the current formula to the callback and leaves the window open, so it can be used
// repeatedly. Does nothing without a callback or during direct editing.
void TFormulaDesigner::Apply() {
  if (!callback_ || directEditing_) return;
  callback_(FormulaText(), currencySymbolsFontName_);
}

// Inserts a part through the hook of the editors' context. The hook works on a copy of the formula
// text, and a non-empty return value ends the command before the tree is touched; otherwise the
// new text is parsed like a typed one.
void TFormulaDesigner::InsertIntoFormula(TFormulaTextPane::TInsertKind kind) {
  const auto& add = FormulaEditorsContext().AddPartToFormula;
  if (!add || directEditing_) return;
  QString text = tree_.Formula().GetFormulaStr();
  if (!add(text, kind, currencySymbolsFontName_).isEmpty()) return;
  QString error;
  if (!tree_.ApplyText(text, error)) {
    ShowQuestion(QStringLiteral("Formula designer"), LangConst("cMsg465") + u'\n' + error, {},
                 dbYes, 0, 0, dtError);
    return;
  }
  Refresh();
}

// Inserts at the caret of the text pane without touching the tree; the text counts only once it is
// applied. A data field goes in as [name], a function as the text of a newly built call, and a
// currency symbol in single quotes, for example '€'.
void TFormulaDesigner::InsertInDirectMode(int what) {
  if (what == 0) {
    QString name;
    if (PickFormulaDataField(name, Design(), this)) pane_->InsertAtCaret(u'[' + name + u']');
  } else if (what == 1) {
    TFormulaFunc chosen;
    if (TFunctionSelect::Execute(&chosen) < 0 || !chosen.Definition) return;
    pane_->InsertAtCaret(TFormulaTree::NewCall(chosen.Definition)->GetFuncStr());
  } else if (const auto& pick = FormulaEditorsContext().PickCurrencySymbol) {
    QString font = currencySymbolsFontName_;
    QString symbol;
    if (pick(font, symbol) && !symbol.isEmpty()) pane_->InsertAtCaret(u'\'' + symbol + u'\'');
  }
}

// Runs the text in the pane, so a direct edit can be tried before it is applied. The rows of the
// value table are passed along as field and value pairs.
void TFormulaDesigner::TestRun() {
  std::vector<TFormulaTestValue> values;
  for (int row = 0; row < runValues_->rowCount(); ++row) {
    const QTableWidgetItem* field = runValues_->item(row, 0);
    const QTableWidgetItem* value = runValues_->item(row, 1);
    // A cell without an item counts as empty text. Each row gives exactly one entry, even a blank
    // one, so that entry numbers equal row numbers for the loop below.
    values.push_back({field ? field->text() : QString(), value ? value->text() : QString()});
  }
  runLog_->clear();
  const TFormulaTestResult result =
      TFormulaTestRun::Run(pane_->Text(), dataRec_, visualLabelElement_, values);
  // The run may append fields to the list, and these become new rows. With 2 rows before and 3
  // values after, only entry 2 is added; existing rows are not rewritten.
  for (std::size_t row = static_cast<std::size_t>(runValues_->rowCount()); row < values.size();
       ++row) {
    runValues_->insertRow(static_cast<int>(row));
    runValues_->setItem(static_cast<int>(row), 0, new QTableWidgetItem(values[row].Field));
    runValues_->setItem(static_cast<int>(row), 1, new QTableWidgetItem(values[row].Value));
  }
  runLog_->setPlainText(result.Output);
  // After a failed parse the output is the error message, from which the column to mark is taken;
  // no time is shown then.
  if (result.ParseFailed) {
    runTime_->setText(QStringLiteral("Errors in formula"));
    pane_->MarkErrorAt(TFormulaTextPane::ErrorColumn(result.Output));
  } else {
    // The time is printed with three decimals, so 1.5 appears as "Run time: 1.500 ms".
    runTime_->setText(QStringLiteral("Run time: %1 ms").arg(result.Milliseconds, 0, 'f', 3));
  }
}

void TFormulaDesigner::showEvent(QShowEvent* event) {
  TFormulaDialog::showEvent(event);
  if (!firstActivate_) return;
  // Cleared before the message below, which can process further events, so that a repeated show
  // event does not run this block again.
  firstActivate_ = false;
  runButton_->setMinimumWidth(runButton_->fontMetrics().horizontalAdvance(runButton_->text()) + 40);
  // In direct editing the pane's editor already has the focus from SetDirectEditing and keeps it.
  if (!directEditing_) treeView_->setFocus();
  if (IsParseFailed())
    ShowQuestion(QStringLiteral("Formula designer"),
                 LangConst("cMsg465") + u'\n' + tree_.Formula().InitValue.toString(), {}, dbYes, 0,
                 0, dtError);
}

// Refuses to accept while the text is edited directly or the formula is unparsed, whichever way
// the request came, since the tree's formula would not match the text. Rejecting is still
// possible, so the window can be closed at any time.
void TFormulaDesigner::done(int result) {
  if (result == QDialog::Accepted && (directEditing_ || IsParseFailed())) return;
  TFormulaDialog::done(result);
}

// The overload the others end in. It takes the formula over for the duration of the dialog and
// returns true only if OK was chosen; an exception is logged and reported as false.
bool TFormulaDesigner::Execute(std::unique_ptr<TFormula>& formula, QString& currencySymbolsFontName,
                               TFormulaDesignerCallbackProc callback, TDataRec* dataRec,
                               TVisualLabelElement* visualLabelElement) {
  try {
    // The callback is copied, not moved, because it is called again below after OK.
    TFormulaDesigner window(std::move(formula), currencySymbolsFontName, callback, dataRec,
                            visualLabelElement);
    // Asked before exec, so the question for an empty formula comes ahead of the designer window.
    window.AskForInitialDataField();
    const bool ok = window.exec() == QDialog::Accepted;
    if (ok) {
      // The font name goes back to the caller only on OK, and before the callback, which is given
      // the updated name.
      currencySymbolsFontName = window.CurrencySymbolsFontName();
      if (callback) callback(window.FormulaText(), currencySymbolsFontName);
    }
    // The formula is returned after Cancel too. It must be taken out last, as FormulaText above
    // still reads it from the window's tree.
    formula = window.TakeFormula();
    return ok;
  } catch (...) {
    AddToLog(QStringLiteral("Formula designer error. ") + CurrentExceptionMessage(), lmtError);
    return false;
  }
}

// For callers that only have a callback: the text is constant and the font name a local copy, so
// the edited formula reaches them solely through the callback.
bool TFormulaDesigner::Execute(const QString& formulaText, const QString& currencySymbolsFontName,
                               TFormulaDesignerCallbackProc callback, TDataRec* dataRec,
                               TVisualLabelElement* visualLabelElement) {
  std::unique_ptr<TFormula> formula = ParseFormulaText(formulaText, visualLabelElement);
  QString font = currencySymbolsFontName;
  return Execute(formula, font, std::move(callback), dataRec, visualLabelElement);
}

// For callers that want the text changed in place. Both the text and the font name keep their
// values unless OK was chosen.
bool TFormulaDesigner::Execute(QString& formulaText, QString& currencySymbolsFontName,
                               TDataRec* dataRec, TVisualLabelElement* visualLabelElement) {
  std::unique_ptr<TFormula> formula = ParseFormulaText(formulaText, visualLabelElement);
  // Returning here on failure also protects the dereference below, because the pointer was moved
  // into the dialog and comes back only if no exception occurred.
  if (!Execute(formula, currencySymbolsFontName, {}, dataRec, visualLabelElement)) return false;
  formulaText = SetContentTypeMarker(formula->GetFormulaStr(), ctFormula, true);
  return true;
}

// For callers with no interest in the currency font: it starts empty, and the chosen name is
// dropped.
bool TFormulaDesigner::Execute(QString& formulaText, TDataRec* dataRec,
                               TVisualLabelElement* visualLabelElement) {
  QString font;
  return Execute(formulaText, font, dataRec, visualLabelElement);
}

}  // namespace kp
