/*
 * Edits the persistent and session values as two tables of text. MakeList fills them from the
 * records with the scope taken off the names, and the buttons then change only the tables and the
 * lists of deleted names. Nothing reaches the global data until btnOKClick runs Apply for both
 * scopes and saves the file, so Cancel simply drops the edits. Execute checks the user's rights
 * before it opens the window.
 */
#include "gui/users/frmGlobalDataEditor.h"

#include "gui/shell/DialogParent.h"
#include "gui/shell/ShellContext.h"

#include "foundation/LangConst.h"
#include "foundation/Result.h"
#include "model/data/AllFieldsMain.h"
#include "model/data/GlobalData.h"
#include "model/settings/AppSettings.h"
#include "model/users/AccessRights.h"
#include "model/users/Users.h"
#include "scripthost/ScriptHostContext.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kp {

namespace {

// Builds one table from a record. A value without a field has no name to show and is skipped;
// Apply works by name, so it does not touch such a value either.
QTableWidget* MakeList(const QString& name, const TDataRec& record) {
  auto* list = new QTableWidget(0, 2);
  list->setObjectName(name);
  list->setHorizontalHeaderLabels({QStringLiteral("Data field"), QStringLiteral("Value")});
  list->horizontalHeader()->setStretchLastSection(true);
  list->horizontalHeader()->resizeSection(0, 220);
  list->verticalHeader()->hide();
  for (const TFieldValue& value : record.FieldsValues) {
    if (!value.Field) continue;
    const int row = list->rowCount();
    list->insertRow(row);
    list->setItem(row, 0,
                  new QTableWidgetItem(TGlobalData::RemoveScope(value.Field->TemplateVarName())));
    list->setItem(row, 1, new QTableWidgetItem(value.Value.toString()));
  }
  return list;
}

// A cell that was never given an item returns null from the table, which is read here as empty
// text.
QString CellText(const QTableWidget* list, int row, int column) {
  const QTableWidgetItem* item = list->item(row, column);
  return item ? item->text() : QString();
}

}  // namespace

TfrmGlobalDataEditor::TfrmGlobalDataEditor(TGlobalData& globalData, QWidget* parent)
    : QDialog(parent), globalData_(globalData) {
  setObjectName(QStringLiteral("frmGlobalDataEditor"));
  setWindowTitle(QStringLiteral("Global data editor"));
  resize(560, 420);
  sgPersistent = MakeList(QStringLiteral("sgPersistent"), globalData_.Persistent);
  sgSession = MakeList(QStringLiteral("sgSession"), globalData_.Session);
  pcMain = new QTabWidget;
  pcMain->setObjectName(QStringLiteral("pcMain"));
  pcMain->addTab(sgPersistent, QStringLiteral("Persistent"));
  pcMain->addTab(sgSession, QStringLiteral("Session"));

  auto* add = new QPushButton(QStringLiteral("Add data field"));
  add->setObjectName(QStringLiteral("btnAdd"));
  auto* remove = new QPushButton(QStringLiteral("Delete data field"));
  remove->setObjectName(QStringLiteral("btnDelete"));
  connect(add, &QPushButton::clicked, this, [this] { btnAddClick(); });
  connect(remove, &QPushButton::clicked, this, [this] { btnDeleteClick(); });
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  connect(buttons, &QDialogButtonBox::accepted, this, [this] { btnOKClick(); });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* ok = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
  connect(ok, &QShortcut::activated, this, [this] { btnOKClick(); });

  auto* top = new QHBoxLayout;
  top->addWidget(add);
  top->addWidget(remove);
  top->addStretch(1);
  auto* column = new QVBoxLayout(this);
  column->addLayout(top);
  column->addWidget(pcMain, 1);
  column->addWidget(buttons);
  pcMain->setCurrentIndex(0);
}

QTableWidget* TfrmGlobalDataEditor::ShownList() const {
  // Index 1 is the session page because the constructor adds it second; a change in the tab order
  // must be repeated here.
  return pcMain->currentIndex() == 1 ? sgSession : sgPersistent;
}

// The new row starts with empty items and the cursor in its name cell. If the name stays blank,
// Apply ignores the row.
void TfrmGlobalDataEditor::btnAddClick() {
  QTableWidget* list = ShownList();
  const int row = list->rowCount();
  list->insertRow(row);
  list->setItem(row, 0, new QTableWidgetItem);
  list->setItem(row, 1, new QTableWidgetItem);
  list->setCurrentCell(row, 0);
  list->setFocus();
}

void TfrmGlobalDataEditor::btnDeleteClick() {
  QTableWidget* list = ShownList();
  const int row = list->currentRow();
  if (row < 0) return;
  // The name is read before removeRow, which destroys the cell's item. A row without a name is
  // left in place, since there is nothing to delete from the record.
  const QString name = CellText(list, row, 0).trimmed();
  if (name.isEmpty()) return;
  if (ShowQuestion(QString(), FormatLangConst(QStringLiteral("cMsg063"), {name}),
                   LangConst("cMsg007"), dbYesCancel, 0, 0, dtAuto) != mrOk)
    return;
  // Only the table changes now. The name is remembered in the list of its own scope, and Apply
  // removes the value from the record after OK.
  list->removeRow(row);
  (list == sgSession ? deletedSession_ : deletedPersistent_) << name;
  list->setFocus();
}

// Writes one table into the record of its scope, adding back the scope that MakeList removed.
// Without a record or a field list it does nothing.
void TfrmGlobalDataEditor::Apply(QTableWidget* list, const QStringList& deleted,
                                 const QString& scope) {
  TDataRec* record = globalData_.GetScope(scope);
  TAllFieldsMain* fields = AllFieldsMain();
  if (!record || !fields) return;
  // Deletions come before the writes, so a name that was deleted and then added again ends up with
  // its new value. A name unknown to the field list, such as a row added and deleted in the same
  // session, is skipped.
  for (const QString& name : deleted)
    if (TFieldProps* field = fields->GetFieldByTemplateVarName(TGlobalData::AddScope(name, scope)))
      record->DeleteValue(field);
  for (int row = 0; row < list->rowCount(); ++row) {
    const QString name = CellText(list, row, 0).trimmed();
    if (name.isEmpty()) continue;
    const QString scoped = TGlobalData::AddScope(name, scope);
    // A name not seen before becomes a string template variable, with the scoped name passed for
    // both name arguments. If two rows share a name, the lower one is written last.
    TFieldProps* field = fields->GetOrAddField(scoped, scoped, ptString, fptTemplateVar);
    record->SetValue(field, CellText(list, row, 1));
  }
}

void TfrmGlobalDataEditor::btnOKClick() {
  Apply(sgPersistent, deletedPersistent_, TGlobalData::kPersistent);
  Apply(sgSession, deletedSession_, TGlobalData::kSession);
  // The session values stay in the program; the file keeps the persistent ones.
  globalData_.SaveToFile();
  accept();
}

int TfrmGlobalDataEditor::Execute(TWindowHandle hostWindowHandle) {
  const TAppSettings* settings = AppSettings();
  const TUser* user = settings ? settings->Users.CurrentUser : nullptr;
  // Either role is enough. Missing settings or no current user is treated as a refusal, not as
  // free access.
  if (!user || !(user->HasRole(urAllRights) || user->HasRole(urDataChange))) {
    TResult refused;
    ReportInsufficientRights(false, refused, user);
    return mrCancel;
  }
  TGlobalData* globalData = ScriptGlobalData();
  // No global data means there is nothing to edit, so the call ends as a cancel without a message.
  if (!globalData) return mrCancel;
  TfrmGlobalDataEditor window(
      *globalData, WindowFromHandle(hostWindowHandle ? hostWindowHandle : GetDialogParentHandle()));
  return window.exec() == QDialog::Accepted ? mrOk : mrCancel;
}

// Changes one entry in a copy of the shell context, so commands installed earlier stay in place.
void InstallGlobalDataEditor() {
  TShellContext context = ShellContext();
  context.GlobalDataEditorExecute = &TfrmGlobalDataEditor::Execute;
  InstallShellContext(context);
}

}  // namespace kp
