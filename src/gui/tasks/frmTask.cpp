/*
 * Edits one task in a modal window and stores it as a JSON file. Load fills task_ from location_
 * or starts a new task, TaskToControls and ControlsToTask carry the values to the controls and
 * back, and SaveTask is the common path for the Save button, its shortcut and the script designer.
 * The script has no control of its own: it stays in task_ and is changed by the designer's
 * callback. loadedFrom_ is empty until the task has a file, and it decides whether location_ is
 * taken as a folder or as a file.
 */
#include "gui/tasks/frmTask.h"

#include "gui/catalog/CatalogEditors.h"
#include "gui/catalog/CatalogKinds.h"
#include "gui/script/ScriptDesigner.h"
#include "gui/shell/DialogParent.h"
#include "gui/shell/ShellContext.h"
#include "gui/shell/WindowRoutines.h"
#include "gui/users/ItemEditorSave.h"

#include "foundation/Conversions.h"
#include "foundation/LangConst.h"
#include "foundation/Result.h"
#include "foundation/TextUtils.h"
#include "foundation/UserInteraction.h"
#include "model/settings/AppSettings.h"
#include "model/settings/DataLocations.h"
#include "model/settings/FileSelectionOptions.h"
#include "model/settings/FolderMacros.h"
#include "model/settings/UsageInfo.h"
#include "model/users/AccessRights.h"
#include "model/users/Users.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QShortcut>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace kp {

namespace {

// Null when there are no settings or nobody is logged on; callers have to test for it.
TUser* LoggedOnUser() {
  TAppSettings* settings = AppSettings();
  return settings ? settings->Users.CurrentUser : nullptr;
}

// An empty result means that there are no settings, and RestoreFromHistory stops on it.
QString HistoryTasksFolder() {
  const TAppSettings* settings = AppSettings();
  return settings ? IncludeTrailingDelimiter(settings->Locations.Folders.History) +
                        QStringLiteral("Tasks/")
                  : QString();
}

// The locations chosen in the catalogue window of the kind, in folder-macro form.
QStringList ChooseFromCatalog(int kind, bool several) {
  const TShellContext& shell = ShellContext();
  // The catalogue window is reached through a function in the shell context. When none is set the
  // result is an empty list, the same as after a cancel.
  if (!shell.CatalogExecute) return {};
  TFileSelectionOptions options;
  options.ItemKind = std::uint8_t(kind);
  options.MultiSelect = several;
  options.IsSelectionDialog = true;
  options.Caption = LangConst("cCatalogCaption_OpenLabel");
  if (shell.CatalogExecute(options) != mrOk) return {};
  QStringList locations;
  // Folder macros replace the concrete folders, so a stored location does not depend on where
  // those folders are.
  for (const QString& path : options.SelectedPaths) locations << CollapseFolderMacros(path);
  return locations;
}

}  // namespace

// Builds the controls but puts no task into them; Load has to follow before the window is shown.
TfrmTask::TfrmTask(const QString& location, QWidget* owner) : QDialog(owner), location_(location) {
  setObjectName(QStringLiteral("frmTask"));
  setWindowTitle(QStringLiteral("Task"));
  setMinimumSize(620, 460);

  // The controls are made without a parent; the layouts, tabs and stacked panels they are added to
  // take ownership of them.
  edName = new QLineEdit;
  edName->setObjectName(QStringLiteral("edName"));
  cboxTaskType = new QComboBox;
  cboxTaskType->setObjectName(QStringLiteral("cboxTaskType"));
  // The position in this box is also the index into the list of task types and the index of the
  // panel in typePanels, so all three must keep the same order.
  if (const TAllTaskTypesMain* types = AllTaskTypesMain())
    for (const auto& type : types->Items) cboxTaskType->addItem(type->Caption);

  auto* actions = new QToolButton;
  actions->setObjectName(QStringLiteral("btnActions"));
  actions->setText(QStringLiteral("Actions"));
  actions->setPopupMode(QToolButton::InstantPopup);
  auto* menu = new QMenu(actions);
  menu->addAction(QStringLiteral("Restore from history..."), this,
                  [this] { RestoreFromHistory(); });
  menu->addAction(QStringLiteral("Copy as command-line arguments"), this,
                  [this] { CopyAsCommandLineArguments(); });
  actions->setMenu(menu);

  pcMain = new QTabWidget;
  pcMain->setObjectName(QStringLiteral("pcMain"));
  pcMain->addTab(MakeCommonPage(), QStringLiteral("Common"));
  pcMain->addTab(MakeRunPage(), QStringLiteral("Run"));
  memoDescription = new QPlainTextEdit;
  memoDescription->setObjectName(QStringLiteral("memoDescription"));
  pcMain->addTab(memoDescription, QStringLiteral("Description"));

  auto* buttons = new QDialogButtonBox;
  btnSave = buttons->addButton(QStringLiteral("Save"), QDialogButtonBox::AcceptRole);
  btnSave->setObjectName(QStringLiteral("btnSave"));
  btnSave->setDefault(true);
  QPushButton* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
  QPushButton* guide = buttons->addButton(QStringLiteral("User guide"), QDialogButtonBox::HelpRole);
  connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(guide, &QPushButton::clicked, this,
          [this] { OpenUserGuide(HandleOfWindow(this), QString(), QStringLiteral("tasks")); });
  // Key_Return is the main Enter key; Qt reports the one on the keypad as Key_Enter, which this
  // shortcut does not cover.
  auto* save = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
  connect(save, &QShortcut::activated, this, [this] { btnSaveClick(); });

  auto* top = new QFormLayout;
  top->addRow(QStringLiteral("Name:"), edName);
  auto* typeRow = new QHBoxLayout;
  typeRow->addWidget(cboxTaskType, 1);
  typeRow->addWidget(actions);
  top->addRow(QStringLiteral("Task type:"), typeRow);
  auto* column = new QVBoxLayout(this);
  column->addLayout(top);
  column->addWidget(pcMain, 1);
  column->addWidget(buttons);

  // Connected last because MakeCommonPage creates typePanels. From here on, choosing a type
  // switches the panel.
  connect(cboxTaskType, &QComboBox::currentIndexChanged, typePanels,
          &QStackedWidget::setCurrentIndex);
}

QWidget* TfrmTask::MakeCommonPage() {
  typePanels = new QStackedWidget;
  typePanels->setObjectName(QStringLiteral("typePanels"));

  auto* script = new QWidget;
  btnEditScript = new QPushButton(QStringLiteral("Edit script"));
  btnEditScript->setObjectName(QStringLiteral("btnEditScript"));
  connect(btnEditScript, &QPushButton::clicked, this, [this] { EditScript(); });
  auto* scriptColumn = new QVBoxLayout(script);
  scriptColumn->addWidget(btnEditScript, 0, Qt::AlignLeft);
  scriptColumn->addStretch(1);

  auto* batch = new QWidget;
  cbBatchPrintSettingsSourxeType = new QComboBox;
  cbBatchPrintSettingsSourxeType->setObjectName(QStringLiteral("cbBatchPrintSettingsSourxeType"));
  // The position is what the task stores: 0 for a label, 1 for shared import settings.
  // BrowseSource relies on the same order.
  cbBatchPrintSettingsSourxeType->addItems(
      {QStringLiteral("Label"), QStringLiteral("Shared import settings")});
  edBatchPrintSettingSourceLocation = new QLineEdit;
  edBatchPrintSettingSourceLocation->setObjectName(
      QStringLiteral("edBatchPrintSettingSourceLocation"));
  auto* browse = new QToolButton;
  browse->setObjectName(QStringLiteral("btnBrowseBatchPrintSource"));
  browse->setText(QStringLiteral("..."));
  browse->setToolTip(QStringLiteral("Choose from the catalogue"));
  connect(browse, &QToolButton::clicked, this, [this] { BrowseSource(); });
  auto* sourceRow = new QHBoxLayout;
  sourceRow->addWidget(edBatchPrintSettingSourceLocation, 1);
  sourceRow->addWidget(browse);
  auto* batchForm = new QFormLayout(batch);
  batchForm->addRow(QStringLiteral("Settings source type:"), cbBatchPrintSettingsSourxeType);
  batchForm->addRow(QStringLiteral("Source location:"), sourceRow);

  auto* form = new QWidget;
  // Holds one label location per line; the task keeps them as a single text separated by "|".
  memoFormLabelLocation = new QPlainTextEdit;
  memoFormLabelLocation->setObjectName(QStringLiteral("memoFormLabelLocation"));
  auto* add = new QToolButton;
  add->setObjectName(QStringLiteral("btnAddFormLabel"));
  add->setText(QStringLiteral("+"));
  add->setToolTip(QStringLiteral("Add labels"));
  connect(add, &QToolButton::clicked, this, [this] { AddFormLabels(); });
  auto* formRow = new QHBoxLayout;
  formRow->addWidget(memoFormLabelLocation, 1);
  formRow->addWidget(add, 0, Qt::AlignTop);
  auto* formColumn = new QVBoxLayout(form);
  formColumn->addWidget(new QLabel(QStringLiteral("Labels for data entry and printing:")));
  formColumn->addLayout(formRow, 1);

  // The order of these calls fixes the panel numbers: script 0, batch printing 1, data entry form
  // 2.
  typePanels->addWidget(script);
  typePanels->addWidget(batch);
  typePanels->addWidget(form);
  return typePanels;
}

QWidget* TfrmTask::MakeRunPage() {
  auto* page = new QWidget;
  cboxActionAtEnd = new QComboBox;
  cboxActionAtEnd->setObjectName(QStringLiteral("cboxActionAtEnd"));
  // The position is stored as ActionAtEnd, 0 for none and 1 for exit, so a new entry belongs at
  // the end, and the limit in TaskToControls has to grow with it.
  cboxActionAtEnd->addItems({QStringLiteral("None"), QStringLiteral("Exit the program")});
  // This setting is not part of the task: it is read from and written to the start-up list of the
  // logged-on user.
  chbRunAtStartup = new QCheckBox(QStringLiteral("Run this task at program startup"));
  chbRunAtStartup->setObjectName(QStringLiteral("chbRunAtStartup"));
  auto* note = new QLabel(QStringLiteral(
      "If checked, this task will run automatically each time the program starts (for the "
      "current user only)."));
  note->setWordWrap(true);
  auto* form = new QFormLayout(page);
  form->addRow(QStringLiteral("Action after finishing:"), cboxActionAtEnd);
  form->addRow(chbRunAtStartup);
  form->addRow(note);
  return page;
}

QString TfrmTask::Load() {
  const QString file = ExpandFolderMacros(location_);
  QString error;
  // Where no file exists, location_ is the folder for a new task, and loadedFrom_ stays empty to
  // mark it as new.
  if (QFileInfo(file).isFile()) {
    error = task_.LoadFromFile(location_);
    loadedFrom_ = file;
  } else {
    task_.Clear();
    // Set after Clear so that it is not lost. History copies are found by this value, which is why
    // a new task needs one of its own.
    task_.Guid = NewGUIDText();
  }
  // The controls are filled in either case; a read error is returned as text for the caller to
  // show.
  TaskToControls();
  return error;
}

void TfrmTask::TaskToControls() {
  const TAllTaskTypesMain* types = AllTaskTypesMain();
  // A type that is not in the list falls back to the first entry.
  int typeIndex = 0;
  if (types)
    for (std::size_t i = 0; i < types->Items.size(); ++i)
      if (types->Items[i].get() == task_.GetTaskType()) typeIndex = int(i);
  cboxTaskType->setCurrentIndex(typeIndex);
  // Set directly as well, because the box sends no signal when its index stays the same.
  typePanels->setCurrentIndex(typeIndex);
  memoDescription->setPlainText(task_.Description);
  // Values beyond the two entries are shown as the first one: 1 stays 1, 5 becomes 0. The source
  // type below is treated the same way.
  cboxActionAtEnd->setCurrentIndex(task_.ActionAtEnd <= 1 ? task_.ActionAtEnd : 0);
  // A new task starts with an empty name field, so the name has to be typed before SaveTask
  // accepts it.
  edName->setText(loadedFrom_.isEmpty() ? QString() : task_.Name());
  cbBatchPrintSettingsSourxeType->setCurrentIndex(
      task_.BatchPrintSettingsSourceType <= 1 ? task_.BatchPrintSettingsSourceType : 0);
  edBatchPrintSettingSourceLocation->setText(task_.BatchPrintSettingsSourceLocation);
  // "a|b" becomes two lines, and empty parts as in "a||b" leave no blank line.
  memoFormLabelLocation->setPlainText(
      task_.OpenFormLabelLocations.split(u'|', Qt::SkipEmptyParts).join(u'\n'));
  const TUser* user = LoggedOnUser();
  // Ticked only when somebody is logged on and the task already has a file, since the list holds
  // file locations.
  chbRunAtStartup->setChecked(user && !loadedFrom_.isEmpty() &&
                              user->IsLocationInStartupTasks(loadedFrom_));
  pcMain->setCurrentIndex(0);
  UpdateScriptButton();
}

void TfrmTask::UpdateScriptButton() {
  // An external script counts without a look at its text. For an internal one the content type
  // marker is taken off first, so a marker followed by blanks still counts as no script.
  const bool hasScript =
      task_.UseExternalScript || !StripContentTypeMarker(task_.Script).trimmed().isEmpty();
  btnEditScript->setText(hasScript ? QStringLiteral("Edit script")
                                   : QStringLiteral("Write script"));
}

// Collects what the controls show. The name is left to SaveTask, and the script fields are not
// touched because the designer writes them directly.
void TfrmTask::ControlsToTask() {
  const TAllTaskTypesMain* types = AllTaskTypesMain();
  const int typeIndex = cboxTaskType->currentIndex();
  // With no valid selection the task keeps the type it had.
  if (types && typeIndex >= 0 && typeIndex < int(types->Items.size()))
    task_.SetTaskType(types->Items[std::size_t(typeIndex)].get());
  task_.Description = memoDescription->toPlainText().trimmed();
  // An empty box has the index -1, which would turn into 255 in the unsigned byte; max makes it 0.
  task_.ActionAtEnd = std::uint8_t(std::max(0, cboxActionAtEnd->currentIndex()));
  // Priority has no control in this window, so a loaded value is kept if it lies in 0 to 19 and
  // set to 0 otherwise.
  if (task_.Priority < 0 || task_.Priority > 19) task_.Priority = 0;
  task_.BatchPrintSettingsSourceType =
      std::uint8_t(std::max(0, cbBatchPrintSettingsSourxeType->currentIndex()));
  task_.BatchPrintSettingsSourceLocation =
      CollapseFolderMacros(edBatchPrintSettingSourceLocation->text().trimmed());
  QStringList labels;
  // Lines are trimmed and blank ones dropped, so "a", an empty line and " b" are stored as "a|b".
  for (const QString& line : memoFormLabelLocation->toPlainText().split(u'\n'))
    if (!line.trimmed().isEmpty()) labels << line.trimmed();
  task_.OpenFormLabelLocations = labels.join(u'|');
  task_.ModifiedDate = NowDateTime();
}

// Returns an empty text on success and the error otherwise. The name is checked before
// ControlsToTask, so a refused name leaves task_ as it was.
QString TfrmTask::SaveTask() {
  if (const QString error = CheckItemName(*edName, "cTaskName"); !error.isEmpty()) return error;
  const QString name = edName->text().trimmed();
  ControlsToTask();
  // A new task goes into the folder in location_, while a loaded one stays in its own folder. A
  // task loaded from "D:/T/Old.json" and renamed to "New" gets the target "D:/T/New.json".
  const QString folder = loadedFrom_.isEmpty()
                             ? IncludeTrailingDelimiter(ExpandFolderMacros(location_))
                             : QFileInfo(loadedFrom_).absolutePath() + u'/';
  const QString target = folder + name + QStringLiteral(".json");

  if (TUser* user = LoggedOnUser()) {
    const bool wanted = chbRunAtStartup->isChecked();
    bool changed = false;
    // A renamed task leaves its old location in the list.
    if (!loadedFrom_.isEmpty() && loadedFrom_ != target &&
        user->IsLocationInStartupTasks(loadedFrom_)) {
      user->RemoveLocationFromStartupTasks(loadedFrom_);
      changed = true;
    }
    // The list is touched only when it disagrees with the check box. After a rename the new
    // location is not in it yet, so a ticked box adds it here.
    if (wanted != user->IsLocationInStartupTasks(target)) {
      if (wanted)
        user->AddLocationToStartupTasks(target);
      else
        user->RemoveLocationFromStartupTasks(target);
      changed = true;
    }
    // The user file is written only after a real change, and an error in it ends the save before
    // the task file is written.
    if (changed)
      if (const QString error = user->SaveToFile(user->GetFileName(), satNone); !error.isEmpty())
        return error;
  }
  // Location is the path the task came from, empty for a new one, and target is the path to write;
  // after a rename the two differ.
  task_.Location = loadedFrom_;
  if (const QString error = task_.SaveToFile(target, satNone); !error.isEmpty()) return error;
  // Reached only after the task file was written, so a failed save adds no history copy.
  task_.SaveToHistory();
  // Both paths now name the saved file. A later save in the same window treats the task as an
  // existing one, and Execute hands this location to its caller.
  location_ = target;
  loadedFrom_ = target;
  return {};
}

void TfrmTask::btnSaveClick() { AcceptOrShowError(*this, SaveTask()); }

void TfrmTask::EditScript() {
  TScriptDesignerObject object;
  // The designer gets a pointer to the task in this window, not a copy of it.
  object.Caller.Task = &task_;
  // The callback stores the designer's result in task_ and saves the whole task at once. SaveTask
  // also collects the controls, so other edits made in the window are written along with the
  // script.
  TScriptDesigner::Execute(
      task_.Script,
      [this](const QString& text, bool useExternal, const QString& scriptLocation) {
        task_.Script = text;
        task_.UseExternalScript = useExternal;
        task_.ScriptLocation = scriptLocation;
        UpdateScriptButton();
        // A cancel by the user is no error to report, so it passes without a message.
        if (const QString error = SaveTask(); !error.isEmpty() && error != kOperationCanceledByUser)
          ShowQuestion(QString(), error, QString(), dbYes, 0, 0, dtAuto);
      },
      object, nullptr, task_.UseExternalScript, task_.ScriptLocation, nullptr);
}

void TfrmTask::BrowseSource() {
  // The second source type opens the shared import settings; any other selection opens the labels.
  // Only one item can be chosen.
  const QStringList chosen = ChooseFromCatalog(
      cbBatchPrintSettingsSourxeType->currentIndex() == 1 ? ckSharedImportSettings : ckLabels,
      false);
  if (!chosen.isEmpty()) edBatchPrintSettingSourceLocation->setText(chosen.first());
}

void TfrmTask::AddFormLabels() {
  QStringList lines = memoFormLabelLocation->toPlainText().split(u'\n', Qt::SkipEmptyParts);
  // Locations already listed are skipped without regard to case. Added ones join the list too, so
  // a repeat within the same selection is also dropped.
  for (const QString& location : ChooseFromCatalog(ckLabels, true))
    if (!lines.contains(location, Qt::CaseInsensitive)) {
      lines << location;
      memoFormLabelLocation->appendPlainText(location);
    }
}

void TfrmTask::CopyAsCommandLineArguments() {
  // The leading space lets the text be pasted straight after a program path, and the quotes keep a
  // location with spaces together as one argument.
  UserInteraction().SetClipboardText(QStringLiteral(" runTask --task \"") + location_.trimmed() +
                                     u'"');
}

void TfrmTask::RestoreFromHistory() {
  RegisterUsage(QStringLiteral("restoreTaskFromHistory::begin"));
  // What task_ holds now goes into the history first, so the restore can itself be undone from
  // there.
  task_.SaveToHistory();
  const QString folder = HistoryTasksFolder();
  if (folder.isEmpty()) return;
  // The names begin with the Guid and go on with a stamp that runs from year to second, so
  // reversed name order puts the newest copy first.
  const QFileInfoList files = QDir(folder).entryInfoList({task_.Guid + QStringLiteral("*.json")},
                                                         QDir::Files, QDir::Name | QDir::Reversed);
  static const QRegularExpression stamp(QStringLiteral("_(\\d{8})_(\\d{6})"));
  QStringList moments;
  QStringList names;
  for (const QFileInfo& file : files) {
    const QRegularExpressionMatch match = stamp.match(file.fileName());
    if (!match.hasMatch()) continue;
    const QDateTime when = QDateTime::fromString(match.captured(1) + match.captured(2),
                                                 QStringLiteral("yyyyMMddHHmmss"));
    // Eight and six digits can match the pattern and still be no real moment, such as a month 13;
    // such files are left out.
    if (!when.isValid()) continue;
    // Both lists grow together, so the position chosen among the moments is also the position of
    // the file name.
    moments << FormatDateTimeText(false, false, false, QDateTimeToDateTime(when));
    names << file.absoluteFilePath();
  }
  if (moments.isEmpty()) return;
  int selected = 0;
  if (ShowSelectQuestion(QString(), LangConst("cMsg505"), moments, selected) != mrOk ||
      selected < 0 || selected >= names.size())
    return;
  // Location is kept across the load and put back even after an error, so the task goes on
  // belonging to its own file and not to the history copy.
  const QString keep = task_.Location;
  const QString error = task_.LoadFromFile(names[selected]);
  task_.Location = keep;
  if (!error.isEmpty()) {
    ShowQuestion(QString(), error, QString(), dbYes, 0, 0, dtError);
    return;
  }
  // TaskToControls overwrites the name field, so the text in it is kept and put back. The restored
  // values reach the task file only when the user saves.
  const QString name = edName->text();
  TaskToControls();
  edName->setText(name);
  RegisterUsage(QStringLiteral("restoreTaskFromHistory::done::fileName=") + names[selected]);
}

// Needs a user with all rights or the right to change data; a refusal is reported here and returns
// an empty text. A window closed without saving returns kOperationCanceledByUser, and location
// changes only after an accepted save.
QString TfrmTask::Execute(QString& location, QWidget* owner) {
  const TUser* user = LoggedOnUser();
  if (!user || !(user->HasRole(urAllRights) || user->HasRole(urDataChange))) {
    TResult refused;
    ReportInsufficientRights(false, refused, user);
    return {};
  }
  TfrmTask window(location, owner);
  // A read error is shown, and the window opens all the same.
  if (const QString error = window.Load(); !error.isEmpty())
    ShowQuestion(QString(), error, QString(), dbYes, 0, 0, dtError);
  if (window.exec() != QDialog::Accepted) return kOperationCanceledByUser;
  location = window.Location();
  return {};
}

// Has to run before a task is opened from the catalogue, so that this window is used for it. The
// record passed along is ignored, because the task is read from its location.
void InstallTaskEditor() {
  SetCatalogItemEditor(ckTasks, [](QString& location, QWidget* owner, const TDataRec*) {
    return TfrmTask::Execute(location, owner);
  });
}

}  // namespace kp
