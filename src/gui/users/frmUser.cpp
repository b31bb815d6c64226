/*
 * Edits one user account stored as a JSON file. Execute admits only the built-in administrator,
 * then Load reads the account or prepares a new one and UserToControls fills the widgets. SaveUser
 * validates the input, builds a changed copy and writes it, and only then replaces user_ and the
 * paths. Stored passwords and API keys are shown as a placeholder, which SaveUser recognises as
 * unchanged. Both saving and deleting refuse to leave the program without an account that has full
 * rights.
 */
#include "gui/users/frmUser.h"

#include "gui/catalog/CatalogEditors.h"
#include "gui/catalog/CatalogKinds.h"
#include "gui/settings/SelectPrinterName.h"
#include "gui/shell/ShellContext.h"
#include "gui/users/ItemEditorSave.h"

#include "foundation/Exceptions.h"
#include "foundation/LangConst.h"
#include "foundation/Result.h"
#include "foundation/TextUtils.h"
#include "foundation/UserInteraction.h"
#include "model/data/DataPrintHelpers.h"
#include "model/settings/AppSettings.h"
#include "model/settings/FileSelectionOptions.h"
#include "model/settings/FolderMacros.h"
#include "model/users/AccessRights.h"
#include "model/users/Users.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace kp {

namespace {

// The roles offered in the list, in display order. SaveUser rebuilds the role set from these
// items, so a new role must be added here or it would be lost when a user is saved.
constexpr TUserRole kEditableRoles[] = {urAllRights, urPrintSettings, urPrint,     urDataChange,
                                        urCLIandAPI, urDesigner,      urMainWindow};

// Shown in a message box as it stands; the tooltip in MakeListPage uses a copy with plain line
// feeds.
const QString kPrinterPatternHelp = QStringLiteral(
    "Enter one pattern per line:\r\n\r\n• Exact name\r\nZebra GX430t\r\n\r\n• Wildcard (* any "
    "text, ? single character)\r\nStore01_*\r\n\r\n• Regular expression (prefix with "
    "regex:)\r\nregex:^Store\\d{2}_Label$\r\n\r\nLines starting with // are ignored as "
    "comments.");

// Returns the memo's lines without empty and repeated ones, and writes the result back so that the
// user sees what is saved. For example, the lines A, blank, A become the single line A.
QStringList MemoLines(QPlainTextEdit* memo) {
  QStringList lines = memo->toPlainText().split(u'\n');
  RemoveEmptyAndDuplicateLines(lines);
  memo->setPlainText(lines.join(u'\n'));
  return lines;
}

QToolButton* ToolButton(const QString& name, const QString& text, const QString& hint) {
  auto* button = new QToolButton;
  button->setObjectName(name);
  button->setText(text);
  button->setToolTip(hint);
  return button;
}

// GUID texts may differ in letter case, so the comparison ignores it.
bool IsAdministratorGuid(const QString& guid) {
  return guid.compare(QLatin1String(kAdministratorGuid), Qt::CaseInsensitive) == 0;
}

// Another saved account that keeps full rights, besides the one with the GUID.
bool AnotherAdministratorRemains(const QString& guid) {
  const TAppSettings* settings = AppSettings();
  // Without settings no other administrator can be proved, so the answer is no and the callers
  // refuse the change.
  if (!settings) return false;
  for (const auto& user : settings->Users.Items)
    if (user->Guid.compare(guid, Qt::CaseInsensitive) != 0 && user->HasRole(urAllRights))
      return true;
  return false;
}

}  // namespace

// Only builds the widgets and connects them. Load must run before the window is shown, since it
// sets the account, its paths and the enabled state of the controls.
TfrmUser::TfrmUser(const QString& location, QWidget* owner) : QDialog(owner), location_(location) {
  setObjectName(QStringLiteral("frmUser"));
  setWindowTitle(QStringLiteral("User"));
  setMinimumSize(696, 520);

  edName = new QLineEdit;
  edName->setObjectName(QStringLiteral("edName"));
  chbIndependentSettingsAndDataFiles =
      new QCheckBox(QStringLiteral("Use separate settings and data files"));
  chbIndependentSettingsAndDataFiles->setObjectName(
      QStringLiteral("chbIndependentSettingsAndDataFiles"));
  chbAllowUserToOverrideLabelPrintSettings = new QCheckBox(
      QStringLiteral("Allow custom print settings instead of those stored in labels"));
  chbAllowUserToOverrideLabelPrintSettings->setObjectName(
      QStringLiteral("chbAllowUserToOverrideLabelPrintSettings"));

  pcMain = new QTabWidget;
  pcMain->setObjectName(QStringLiteral("pcMain"));
  pcMain->addTab(MakeSecurityPage(), QStringLiteral("Security and access"));
  // Each page function creates its memo and stores it in the member passed by reference, so the
  // memos exist only after these calls. The kind -1 asks for the printer buttons in place of the
  // catalog button.
  pcMain->addTab(
      MakeListPage(memoAllowedLabelsForUser, QStringLiteral("AllowedLabelsForUser"), ckLabels),
      QStringLiteral("Allowed labels"));
  pcMain->addTab(MakeListPage(memoAllowedPrinters, QStringLiteral("AllowedPrinters"), -1),
                 QStringLiteral("Allowed printers"));
  pcMain->addTab(MakeListPage(memoStartupTasks, QStringLiteral("StartupTasks"), ckTasks),
                 QStringLiteral("Startup tasks"));
  pcMain->addTab(MakeApiPage(), QStringLiteral("API access"));

  // A label with a link takes the place of a button, so the action arrives through linkActivated
  // and not through clicked.
  btnDelete = new QLabel(QStringLiteral("<a href=\"#\">Permanently delete user</a>"));
  btnDelete->setObjectName(QStringLiteral("btnDelete"));
  connect(btnDelete, &QLabel::linkActivated, this, [this] { btnDeleteClick(); });
  auto* buttons = new QDialogButtonBox;
  btnSave = buttons->addButton(QStringLiteral("Save"), QDialogButtonBox::AcceptRole);
  btnSave->setObjectName(QStringLiteral("btnSave"));
  btnSave->setDefault(true);
  QPushButton* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
  cancel->setObjectName(QStringLiteral("btnCancel"));
  connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // Enter inserts a new line inside the memos, so this shortcut lets the user save from there too.
  auto* save = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
  connect(save, &QShortcut::activated, this, [this] { btnSaveClick(); });

  auto* name = new QFormLayout;
  name->addRow(QStringLiteral("Name:"), edName);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(btnDelete);
  bottom->addStretch(1);
  bottom->addWidget(buttons);
  auto* column = new QVBoxLayout(this);
  column->addLayout(name);
  column->addWidget(chbIndependentSettingsAndDataFiles);
  column->addWidget(chbAllowUserToOverrideLabelPrintSettings);
  column->addWidget(pcMain, 1);
  column->addLayout(bottom);
}

QWidget* TfrmUser::MakeSecurityPage() {
  auto* page = new QWidget;
  medPassword = new QLineEdit;
  medPassword->setObjectName(QStringLiteral("medPassword"));
  medPasswordConfirm = new QLineEdit;
  medPasswordConfirm->setObjectName(QStringLiteral("medPasswordConfirm"));
  for (QLineEdit* edit : {medPassword, medPasswordConfirm}) edit->setEchoMode(QLineEdit::Password);
  chlbUserRoles = new QListWidget;
  chlbUserRoles->setObjectName(QStringLiteral("chlbUserRoles"));
  auto* form = new QFormLayout(page);
  form->addRow(QStringLiteral("Password:"), medPassword);
  form->addRow(QStringLiteral("Confirmation:"), medPasswordConfirm);
  form->addRow(QStringLiteral("Roles:"), chlbUserRoles);
  return page;
}

// Builds a page with a memo and its side buttons. A catalogKind of 0 or more opens that catalog
// for selection; a negative one offers installed printers and the pattern help. The name also
// forms the object names, so AllowedPrinters gives memoAllowedPrinters and btnAddAllowedPrinters.
QWidget* TfrmUser::MakeListPage(QPlainTextEdit*& memo, const QString& name, int catalogKind) {
  auto* page = new QWidget;
  memo = new QPlainTextEdit;
  memo->setObjectName(QStringLiteral("memo") + name);
  auto* buttons = new QVBoxLayout;
  QPlainTextEdit* target = memo;
  if (catalogKind >= 0) {
    QToolButton* add = ToolButton(
        QStringLiteral("btnAdd") + name, QStringLiteral("+"),
        catalogKind == ckTasks ? QStringLiteral("Add tasks") : QStringLiteral("Add labels"));
    connect(add, &QToolButton::clicked, this,
            [this, target, catalogKind] { AddFromCatalog(target, catalogKind); });
    buttons->addWidget(add);
  } else {
    QToolButton* add = ToolButton(QStringLiteral("btnAdd") + name, QStringLiteral("+"),
                                  QStringLiteral("Add an installed printer"));
    // An empty name means that no printer was chosen. Repeated names are not checked here, because
    // MemoLines removes them on save.
    connect(add, &QToolButton::clicked, this, [target] {
      const QString printer = SelectPrinterName();
      if (!printer.isEmpty()) target->appendPlainText(printer);
    });
    QToolButton* help = ToolButton(
        QStringLiteral("btn") + name + QStringLiteral("_Help"), QStringLiteral("?"),
        QString(kPrinterPatternHelp).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    connect(help, &QToolButton::clicked, this,
            [] { ShowQuestion(QString(), kPrinterPatternHelp, QString(), dbYes, 0, 0, dtAuto); });
    buttons->addWidget(add);
    buttons->addWidget(help);
  }
  buttons->addStretch(1);
  auto* row = new QHBoxLayout(page);
  row->addWidget(memo, 1);
  row->addLayout(buttons);
  return page;
}

// The key edit is read-only, so its text changes only through Load, Generate, Delete and a later
// refill of the controls. SaveUser relies on this when it decides what the text means.
QWidget* TfrmUser::MakeApiPage() {
  auto* page = new QWidget;
  auto* group = new QGroupBox(QStringLiteral("API key:"));
  edAPIKey = new QLineEdit;
  edAPIKey->setObjectName(QStringLiteral("edAPIKey"));
  edAPIKey->setReadOnly(true);
  auto* generate = new QPushButton(QStringLiteral("Generate"));
  generate->setObjectName(QStringLiteral("btnGenerate"));
  QToolButton* copy = ToolButton(QStringLiteral("btnCopyAPIKey"), QStringLiteral("Copy"),
                                 QStringLiteral("Copy to clipboard"));
  auto* remove = new QPushButton(QStringLiteral("Delete"));
  remove->setObjectName(QStringLiteral("btnDeleteAPIKey"));
  connect(generate, &QPushButton::clicked, this, [this] { btnGenerateClick(); });
  connect(copy, &QToolButton::clicked, this,
          [this] { UserInteraction().SetClipboardText(edAPIKey->text().trimmed()); });
  // Clears the generated key along with the edit, so a key that was just created is forgotten too.
  // The account itself changes on save, when SaveUser finds the edit empty.
  connect(remove, &QPushButton::clicked, this, [this] {
    edAPIKey->clear();
    newApiKey_.clear();
  });
  auto* note = new QLabel(QStringLiteral(
      "Only a digest of the key is stored: copy a new key now, it is not shown again."));
  note->setWordWrap(true);
  auto* row = new QHBoxLayout;
  row->addWidget(edAPIKey, 1);
  row->addWidget(generate);
  row->addWidget(copy);
  row->addWidget(remove);
  auto* inner = new QVBoxLayout(group);
  inner->addLayout(row);
  inner->addWidget(note);
  auto* column = new QVBoxLayout(page);
  column->addWidget(group);
  column->addStretch(1);
  return page;
}

bool TfrmUser::IsBuiltInAdministrator() const { return IsAdministratorGuid(user_.Guid); }

// Prepares the window for a new or an existing account and returns an error text, or empty on
// success. After a failed load the controls are not filled, so the caller must not show the
// window.
QString TfrmUser::Load() {
  const QString file = ExpandFolderMacros(location_);
  // The location decides the mode: the path of an existing file opens that account, while anything
  // else, such as a folder, starts a new one.
  isNewElement_ = !QFileInfo(file).isFile();
  if (isNewElement_) {
    user_.Clear();
    user_.Guid = NewGUIDText();
    // A new account starts with full rights ticked; the administrator can narrow them before
    // saving.
    user_.Roles = RoleBit(urAllRights);
  } else {
    if (const QString error = user_.LoadFromFile(location_); !error.isEmpty()) return error;
    loadedFrom_ = file;
  }
  // The built-in administrator keeps its name and roles and cannot be deleted. SaveUser and
  // btnDeleteClick check the roles and the deletion again, so those two rules do not depend on the
  // widgets' state.
  edName->setEnabled(!IsBuiltInAdministrator());
  chlbUserRoles->setEnabled(!IsBuiltInAdministrator());
  btnDelete->setVisible(!isNewElement_ && !IsBuiltInAdministrator());
  pcMain->setCurrentIndex(0);
  UserToControls();
  return {};
}

void TfrmUser::UserToControls() {
  // The placeholder shows that a password exists without revealing it. Both edits get the same
  // text, so an untouched pair passes the comparison in SaveUser.
  const QString password = user_.Password.isEmpty() ? QString() : kPasswordPlaceholder;
  medPassword->setText(password);
  medPasswordConfirm->setText(password);
  edName->setText(isNewElement_ ? QString() : user_.Name());
  edAPIKey->setText(user_.APIKey.isEmpty() ? QString() : kPasswordPlaceholder);
  memoAllowedLabelsForUser->setPlainText(user_.AllowedLabelsForUser.join(u'\n'));
  memoAllowedPrinters->setPlainText(user_.AllowedPrinters.join(u'\n'));
  memoStartupTasks->setPlainText(user_.StartupTasks.join(u'\n'));
  chbIndependentSettingsAndDataFiles->setChecked(user_.IndependentSettingsAndDataFiles);
  chbAllowUserToOverrideLabelPrintSettings->setChecked(user_.AllowUserToOverrideLabelPrintSettings);
  // The list is emptied first, so a second call does not double the roles.
  chlbUserRoles->clear();
  for (const TUserRole role : kEditableRoles) {
    auto* item = new QListWidgetItem(TUser::GetRoleDisplayName(role), chlbUserRoles);
    item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    item->setCheckState(user_.HasRole(role) ? Qt::Checked : Qt::Unchecked);
    // Keeps the role's number with the item, so SaveUser can read the role without relying on the
    // row or on the display name.
    item->setData(Qt::UserRole, int(role));
  }
}

// Lets the user pick several catalog items and appends their locations to the memo. If no catalog
// is installed or the selection is cancelled, the memo stays as it was.
void TfrmUser::AddFromCatalog(QPlainTextEdit* memo, int kind) {
  const TShellContext& shell = ShellContext();
  if (!shell.CatalogExecute) return;
  TFileSelectionOptions options;
  options.ItemKind = std::uint8_t(kind);
  options.MultiSelect = true;
  options.IsSelectionDialog = true;
  if (shell.CatalogExecute(options) != mrOk) return;
  QStringList lines = memo->toPlainText().split(u'\n');
  for (const QString& path : options.SelectedPaths) {
    // Paths are put into their folder macro form before the comparison, because that is the form
    // the memo receives.
    const QString location = CollapseFolderMacros(path);
    // Letter case is ignored, so a.json is not added beside A.json. Each added location also joins
    // lines, which catches repeats within the same selection.
    if (!lines.contains(location, Qt::CaseInsensitive)) {
      lines << location;
      memo->appendPlainText(location);
    }
  }
}

// Returns an empty text after a successful save, otherwise the error or the cancellation marker.
// The checks come first, in the order password, name and roles, so a refused input never reaches
// the file.
QString TfrmUser::SaveUser() {
  const QString password = medPassword->text().trimmed();
  if (!password.isEmpty() && medPassword->text() != medPasswordConfirm->text())
    return LangConst("cMsg345");
  if (const QString error = CheckItemName(*edName, "cUserName"); !error.isEmpty()) return error;
  const QString name = edName->text().trimmed();
  TUserRoles roles = 0;
  for (int i = 0; i < chlbUserRoles->count(); ++i)
    if (chlbUserRoles->item(i)->checkState() == Qt::Checked)
      roles |= RoleBit(TUserRole(chlbUserRoles->item(i)->data(Qt::UserRole).toInt()));
  // Ignores the list for the built-in administrator and keeps the roles it was loaded with.
  if (IsBuiltInAdministrator()) roles = user_.Roles;
  // Someone must be able to manage the program: the last account with full rights keeps them.
  if (!isNewElement_ && user_.HasRole(urAllRights) && !(roles & RoleBit(urAllRights)) &&
      !AnotherAdministratorRemains(user_.Guid))
    return QStringLiteral("The last user with full rights cannot lose them.");

  // The changes go into a copy. If hashing, key handling or writing fails, user_ still holds the
  // account as loaded and the user can correct the input and save again.
  TUser saved;
  saved.Assign(user_);
  saved.Roles = roles;
  try {
    // An untouched placeholder keeps the password copied from user_. Any other text is set as the
    // new password, and an empty edit passes an empty one.
    if (password != kPasswordPlaceholder) saved.SetPassword(password);
    const QString key = edAPIKey->text().trimmed();
    // The key has three cases: an empty edit removes it, the key just generated is stored, and any
    // other text, such as the placeholder, leaves the copied key unchanged.
    if (key.isEmpty())
      saved.SetAPIKey(QString());
    else if (key == newApiKey_)
      saved.SetAPIKey(key);
  } catch (...) {
    return CurrentExceptionMessage();
  }
  saved.AllowedLabelsForUser = MemoLines(memoAllowedLabelsForUser);
  saved.AllowedPrinters = MemoLines(memoAllowedPrinters);
  saved.StartupTasks = MemoLines(memoStartupTasks);
  saved.IndependentSettingsAndDataFiles = chbIndependentSettingsAndDataFiles->isChecked();
  saved.AllowUserToOverrideLabelPrintSettings =
      chbAllowUserToOverrideLabelPrintSettings->isChecked();
  saved.ModifiedDate = NowDateTime();

  // For a new account location_ names the folder; an existing one stays in the folder it was
  // loaded from, even if its name changes. With the folder D:/Users and the name Operator the
  // target is D:/Users/Operator.json.
  const QString folder =
      isNewElement_ ? ExpandFolderMacros(location_) : QFileInfo(loadedFrom_).absolutePath() + u'/';
  const QString target =
      (folder.endsWith(u'/') ? folder : folder + u'/') + name + QStringLiteral(".json");
  // Carries the path the account was loaded from, which is empty for a new one. It differs from
  // target when the name was changed.
  saved.Location = loadedFrom_;
  if (const QString error = saved.SaveToFile(target, satNone); !error.isEmpty()) return error;
  // Reached only after a successful write, so a failed save leaves the paths pointing at the file
  // that was loaded.
  user_.Assign(saved);
  location_ = target;
  loadedFrom_ = target;
  if (!isNewElement_)
    if (TAppSettings* settings = AppSettings()) settings->Users.UpdateUser(&saved);
  // Cleared last, because the choice of folder and the settings update above still need to know
  // whether the account was new.
  isNewElement_ = false;
  return {};
}

void TfrmUser::btnSaveClick() { AcceptOrShowError(*this, SaveUser()); }

// Creates the key on a temporary user, so the edited account is untouched until Save. If creation
// fails, an earlier generated key and the edit stay as they were.
void TfrmUser::btnGenerateClick() {
  TUser scratch;
  try {
    newApiKey_ = scratch.CreateAPIKey();
  } catch (...) {
    ShowQuestion(QString(), CurrentExceptionMessage(), QString(), dbYes, 0, 0, dtError);
    return;
  }
  edAPIKey->setText(newApiKey_);
}

void TfrmUser::btnDeleteClick() {
  if (isNewElement_ || IsBuiltInAdministrator()) return;
  if (ShowQuestion(QString(), LangConst("cMsg008"), QString(), dbYesCancel, 0, 1, dtWarn) != mrOk)
    return;
  // The saved roles count here, not the ticks in the list, so unticking full rights does not get
  // round the check.
  if (user_.HasRole(urAllRights) && !AnotherAdministratorRemains(user_.Guid)) {
    ShowQuestion(QString(), QStringLiteral("The last user with full rights cannot be deleted."),
                 QString(), dbYes, 0, 0, dtError);
    return;
  }
  // Removes the file the account was loaded from, whatever name is now in the edit. A failure is
  // reported and the window stays open.
  if (!QFile::remove(loadedFrom_)) {
    ShowQuestion(
        QString(),
        QStringLiteral("The user file \"") + loadedFrom_ + QStringLiteral("\" cannot be deleted."),
        QString(), dbYes, 0, 0, dtError);
    return;
  }
  // Closes as a save does, so Execute reports success and the caller cannot tell the two apart
  // from its result.
  accept();
}

// Compares the current user's GUID, so another account with full rights is still refused. The
// refusal is reported here and gives an empty result, as success does, but location keeps its
// value. A load error or the cancellation marker is returned as text, and location is updated only
// after the window was accepted.
QString TfrmUser::Execute(QString& location, QWidget* owner) {
  const TAppSettings* settings = AppSettings();
  const TUser* current = settings ? settings->Users.CurrentUser : nullptr;
  if (!current || !IsAdministratorGuid(current->Guid)) {
    TResult refused;
    ReportInsufficientRights(false, refused, current);
    return {};
  }
  TfrmUser window(location, owner);
  if (const QString error = window.Load(); !error.isEmpty()) return error;
  if (window.exec() != QDialog::Accepted) return kOperationCanceledByUser;
  location = window.Location();
  return {};
}

// Registers the editor for the catalog's user items; the data record the catalog passes along is
// not used.
void InstallUserEditor() {
  SetCatalogItemEditor(ckUsers, [](QString& location, QWidget* owner, const TDataRec*) {
    return TfrmUser::Execute(location, owner);
  });
}

}  // namespace kp
