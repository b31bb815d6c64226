/*
 * Builds the page that edits where a data source gets its data, and moves the values between the
 * controls and the current source of the shared edit state. The constructor creates the panels
 * once; UpdateControlsVisibility then shows, captions and orders them by the rules that
 * ControlsVisibility computes. LoadControls fills the controls, StoreControls writes them back,
 * and edits in between are reported through NotifyChanged. While controlEvents_ is false, signals
 * raised by loading are not taken for user edits. Reading sheet names and designing a query first
 * store the pages through Hooks, because both work from the settings, not the controls.
 */
#include "gui/importsettings/ConnectionPage.h"

#include "gui/importsettings/ConnectionStringDialog.h"
#include "gui/importsettings/PageHelpers.h"
#include "gui/importsettings/SqlHighlighter.h"

#include "foundation/LangConst.h"
#include "foundation/UserInteraction.h"
#include "printdata/AllImportSettingsTypesMain.h"
#include "printdata/DatabaseConnection.h"
#include "printdata/ImportContext.h"
#include "printdata/ImportData.h"
#include "printdata/ImportSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace kp {

// The first call only runs the callback and returns without opening the list; the callback has to
// call showPopup again once the names are there. The flag is set before the callback so that this
// second call falls through to QComboBox. Without a callback the list opens at once.
void TSheetNameBox::showPopup() {
  if (!droppedDown && OnFirstDropDown) {
    droppedDown = true;
    OnFirstDropDown();
    return;
  }
  QComboBox::showPopup();
}

namespace {

QWidget* NewPanel(const char* name, QWidget* parent, QBoxLayout::Direction direction) {
  auto* panel = new QWidget(parent);
  panel->setObjectName(QString::fromLatin1(name));
  auto* layout = new QBoxLayout(direction, panel);
  layout->setContentsMargins(0, 0, 0, 0);
  return panel;
}

// The cast is unchecked, so pass only widgets made by NewPanel, which gives each one a QBoxLayout.
QBoxLayout* BoxOf(QWidget* panel) { return static_cast<QBoxLayout*>(panel->layout()); }

QLabel* NewLabel(const QString& text, const char* name, QWidget* parent, QWidget* buddy = nullptr) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  // The buddy is what makes an ampersand in the caption work: for "SQL &query:" Alt+Q moves the
  // focus to the memo.
  if (buddy) label->setBuddy(buddy);
  return label;
}

QPlainTextEdit* NewMemo(const char* name, QWidget* parent, int lines) {
  auto* memo = new QPlainTextEdit(parent);
  memo->setObjectName(QString::fromLatin1(name));
  // Tab leaves the memo for the next control instead of typing a tab character into the text.
  memo->setTabChangesFocus(true);
  // The height follows the font, plus 12 pixels for the frame and margins: 3 lines at a spacing of
  // 16 give 3 * 16 + 12 = 60 pixels as the minimum.
  memo->setMinimumHeight(memo->fontMetrics().lineSpacing() * lines + 12);
  memo->setLineWrapMode(QPlainTextEdit::NoWrap);
  return memo;
}

// A caption over the memo with a "Designer" button at the caption's right.
QPushButton* NewDesignerButton(const char* name, const QString& hint, QWidget* parent) {
  auto* button = new QPushButton(QStringLiteral("Designer"), parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setToolTip(hint);
  // Flat, coloured and underlined, the button looks like a link but keeps the keyboard focus and
  // the clicked signal of a push button.
  button->setFlat(true);
  button->setStyleSheet(QStringLiteral("color: #0066CC; text-decoration: underline;"));
  button->setCursor(Qt::PointingHandCursor);
  return button;
}

}  // namespace

TConnectionPage::TConnectionPage(TImportSettingsEditState& state, QWidget* parent)
    : TImportSettingsPage(state, parent) {
  auto* outer = new QVBoxLayout(this);

  lblThisIsADemoData = NewLabel(
      QStringLiteral("This import is configured with a sample Excel file for demonstration "
                     "purposes. To import your own data, select your own Excel file and adjust "
                     "the settings as needed."),
      "lblThisIsADemoData", this);
  lblThisIsADemoData->setWordWrap(true);
  lblThisIsADemoData->setStyleSheet(
      QStringLiteral("background: #FEFFE1; padding: 6px; border: 1px solid #E0D890;"));
  outer->addWidget(lblThisIsADemoData);

  lblClipboardNote = NewLabel(
      QStringLiteral("The import reads the text on the clipboard when it runs; nothing to set here."),
      "lblClipboardNote", this);
  lblClipboardNote->setWordWrap(true);
  outer->addWidget(lblClipboardNote);

  panIsInline = NewPanel("panIsInline", this, QBoxLayout::LeftToRight);
  rbIsInline_File = new QRadioButton(QStringLiteral("File"), panIsInline);
  rbIsInline_File->setObjectName(QStringLiteral("rbIsInline_File"));
  rbIsInline_Inline = new QRadioButton(QStringLiteral("Inline"), panIsInline);
  rbIsInline_Inline->setObjectName(QStringLiteral("rbIsInline_Inline"));
  BoxOf(panIsInline)->addWidget(rbIsInline_File);
  BoxOf(panIsInline)->addWidget(rbIsInline_Inline);
  BoxOf(panIsInline)->addStretch(1);
  outer->addWidget(panIsInline);

  panJSON = NewPanel("panJSON", this, QBoxLayout::TopToBottom);
  // The memo is created before its label, although it is laid out below it, because the label
  // needs it as its buddy. The other captioned fields follow the same order.
  memoJSON = NewMemo("memoJSON", panJSON, 8);
  new TSqlHighlighter(memoJSON->document());
  lblJSONMemo = NewLabel(QString(), "lblJSONMemo", panJSON, memoJSON);
  BoxOf(panJSON)->addWidget(lblJSONMemo);
  BoxOf(panJSON)->addWidget(memoJSON, 1);
  // panJSON and panSQL have stretch 3 against 1 for the blank space at the end, so a visible memo
  // panel takes about three quarters of the spare height. With both hidden, the blank space takes
  // it all and the other panels stay at the top.
  outer->addWidget(panJSON, 3);

  panODBC = NewPanel("panODBC", this, QBoxLayout::TopToBottom);
  {
    memoConnStr = NewMemo("memoConnStr", panODBC, 3);
    auto* row = new QHBoxLayout;
    row->addWidget(NewLabel(QStringLiteral("Connection &string:"), "lblConnStr", panODBC, memoConnStr));
    row->addStretch(1);
    lblConnStrMaster =
        NewDesignerButton("lblConnStrMaster", QStringLiteral("Start connection string designer"), panODBC);
    row->addWidget(lblConnStrMaster);
    BoxOf(panODBC)->addLayout(row);
    BoxOf(panODBC)->addWidget(memoConnStr);
  }
  outer->addWidget(panODBC);

  // This inner layout holds just the four panels whose order can change: file, login, sheet and
  // save-after-load. They are created below without being added to a layout; PlacePanels inserts
  // them at the end of the build.
  panels_ = new QVBoxLayout;
  panels_->setSpacing(1);
  outer->addLayout(panels_);

  panFile = NewPanel("panFile", this, QBoxLayout::TopToBottom);
  {
    edDBPath = new QLineEdit(panFile);
    edDBPath->setObjectName(QStringLiteral("edDBPath"));
    lblDBPath = NewLabel(QString(), "lblDBPath", panFile, edDBPath);
    sbtnOpenDBPath = new QToolButton(panFile);
    sbtnOpenDBPath->setObjectName(QStringLiteral("sbtnOpenDBPath"));
    sbtnOpenDBPath->setText(QStringLiteral("..."));
    sbtnOpenDBPath->setToolTip(QStringLiteral("Select file"));
    auto* row = new QHBoxLayout;
    row->addWidget(edDBPath, 1);
    row->addWidget(sbtnOpenDBPath);
    lblDBPath_Info =
        NewLabel(QStringLiteral("If empty, a file selection dialog will be shown."), "lblDBPath_Info", panFile);
    lblDBPath_Info->setEnabled(false);
    BoxOf(panFile)->addWidget(lblDBPath);
    BoxOf(panFile)->addLayout(row);
    BoxOf(panFile)->addWidget(lblDBPath_Info);
  }

  panLogin = NewPanel("panLogin", this, QBoxLayout::TopToBottom);
  {
    edUserName = new QLineEdit(panLogin);
    edUserName->setObjectName(QStringLiteral("edUserName"));
    lblUserName = NewLabel(QString(), "lblUserName", panLogin, edUserName);
    BoxOf(panLogin)->addWidget(lblUserName);
    BoxOf(panLogin)->addWidget(edUserName);
    // The password has a panel of its own inside the login panel, so that it can be hidden while
    // the user name stays visible.
    panPassword = NewPanel("panPassword", panLogin, QBoxLayout::TopToBottom);
    edPassword = new QLineEdit(panPassword);
    edPassword->setObjectName(QStringLiteral("edPassword"));
    edPassword->setEchoMode(QLineEdit::Password);
    BoxOf(panPassword)->addWidget(NewLabel(QStringLiteral("Password:"), "lblPassword", panPassword, edPassword));
    BoxOf(panPassword)->addWidget(edPassword);
    BoxOf(panLogin)->addWidget(panPassword);
    auto* note = new QHBoxLayout;
    lblLoginNote = NewLabel(QString(), "lblLoginNote", panLogin);
    lblLoginNote->setWordWrap(true);
    // The button starts with an empty hint; UpdateControlsVisibility sets the text together with
    // the login note.
    btnLoginHelp = NewHintButton(QStringLiteral("btnLoginHelp"), QString(), panLogin);
    note->addWidget(lblLoginNote, 1);
    note->addWidget(btnLoginHelp, 0, Qt::AlignTop);
    BoxOf(panLogin)->addLayout(note);
  }

  panSheetNumber = NewPanel("panSheetNumber", this, QBoxLayout::LeftToRight);
  {
    sedSheetNumber = new QSpinBox(panSheetNumber);
    sedSheetNumber->setObjectName(QStringLiteral("sedSheetNumber"));
    sedSheetNumber->setRange(0, 999999);
    cbSheetName = new TSheetNameBox(panSheetNumber);
    cbSheetName->setObjectName(QStringLiteral("cbSheetName"));
    cbSheetName->setEditable(true);
    cbSheetName->setMinimumWidth(200);
    BoxOf(panSheetNumber)->addWidget(NewLabel(QStringLiteral("Sheet number:"), "lblSheetNumber", panSheetNumber, sedSheetNumber));
    BoxOf(panSheetNumber)->addWidget(sedSheetNumber);
    BoxOf(panSheetNumber)->addWidget(NewHintButton(
        QStringLiteral("cbSheetNumber_Help"),
        QStringLiteral("1 = first sheet, 2 = second sheet, etc.\r\n\r\nUsed only when Sheet name is "
                       "empty.\r\n\r\n0 = prompt the user to select a sheet when more than one "
                       "sheet exists."),
        panSheetNumber));
    BoxOf(panSheetNumber)->addSpacing(16);
    BoxOf(panSheetNumber)->addWidget(NewLabel(QStringLiteral("Sheet name:"), "lblSheetName", panSheetNumber, cbSheetName));
    BoxOf(panSheetNumber)->addWidget(cbSheetName);
    BoxOf(panSheetNumber)->addWidget(NewHintButton(
        QStringLiteral("cbSheetName_Help"),
        QStringLiteral("Name of the sheet to use. If specified, Sheet number is ignored.\n\nAn "
                       "error is reported if the sheet cannot be found."),
        panSheetNumber));
    BoxOf(panSheetNumber)->addStretch(1);
  }

  panSaveLoadPathAndSheetNumberAfterLoad =
      NewPanel("panSaveLoadPathAndSheetNumberAfterLoad", this, QBoxLayout::LeftToRight);
  chbSaveLoadPathAndSheetNumberAfterLoad = new QCheckBox(
      QStringLiteral("Update import settings with selections made during import"),
      panSaveLoadPathAndSheetNumberAfterLoad);
  chbSaveLoadPathAndSheetNumberAfterLoad->setObjectName(
      QStringLiteral("chbSaveLoadPathAndSheetNumberAfterLoad"));
  BoxOf(panSaveLoadPathAndSheetNumberAfterLoad)->addWidget(chbSaveLoadPathAndSheetNumberAfterLoad);
  BoxOf(panSaveLoadPathAndSheetNumberAfterLoad)
      ->addWidget(NewHintButton(
          QStringLiteral("btnSaveLoadPathAndSheetNumberAfterLoad_Help"),
          QStringLiteral("If enabled, import settings are updated after a successful import with "
                         "the file path, sheet name, and other source-specific values selected "
                         "during import."),
          panSaveLoadPathAndSheetNumberAfterLoad));
  BoxOf(panSaveLoadPathAndSheetNumberAfterLoad)->addStretch(1);

  panSQL = NewPanel("panSQL", this, QBoxLayout::TopToBottom);
  {
    memoSQLStr = NewMemo("memoSQLStr", panSQL, 4);
    new TSqlHighlighter(memoSQLStr->document());
    auto* row = new QHBoxLayout;
    row->addWidget(NewLabel(QStringLiteral("SQL &query:"), "lblSQLStr", panSQL, memoSQLStr));
    row->addStretch(1);
    lblSQLStrMaster = NewDesignerButton("lblSQLStrMaster", QStringLiteral("Start SQL query designer"), panSQL);
    row->addWidget(lblSQLStrMaster);
    BoxOf(panSQL)->addLayout(row);
    BoxOf(panSQL)->addWidget(memoSQLStr, 1);
  }
  outer->addWidget(panSQL, 3);
  outer->addStretch(1);
  // Gives the four panels their first places, file before login, so that the page is laid out even
  // before a source is loaded.
  PlacePanels(false);

  // Opens the sheet list half a second after the names were read. By then droppedDown is set, so
  // this showPopup call reaches QComboBox and does not start another read.
  timerSheetNameDropDown = new QTimer(this);
  timerSheetNameDropDown->setSingleShot(true);
  timerSheetNameDropDown->setInterval(500);
  connect(timerSheetNameDropDown, &QTimer::timeout, this, [this] {
    timerSheetNameDropDown->stop();
    cbSheetName->showPopup();
  });
  cbSheetName->OnFirstDropDown = [this] {
    ReadSheetNamesFromSource();
    timerSheetNameDropDown->start();
  };

  // Shared handler for plain edits. The guard is needed because textChanged and toggled also fire
  // when code sets the value, as LoadControls does.
  const auto changed = [this] {
    if (controlEvents_) NotifyChanged(false);
  };
  // textEdited fires only for typing, not for setText, so no guard is needed around the visibility
  // update. It also means that BrowseForFile has to do both steps itself.
  connect(edDBPath, &QLineEdit::textEdited, this, [this, changed] {
    UpdateControlsVisibility();
    changed();
  });
  connect(cbSheetName, &QComboBox::editTextChanged, this, [this, changed] {
    if (!controlEvents_) return;
    UpdateControlsVisibility();
    changed();
  });
  connect(sedSheetNumber, &QSpinBox::valueChanged, this, [this, changed] {
    if (!controlEvents_) return;
    UpdateControlsVisibility();
    changed();
  });
  // The choice goes straight into the source, ahead of StoreControls, so that the KindChanged hook
  // already finds the new value there. Like textEdited, clicked is not raised by setChecked, so
  // loading the page does not come through here.
  for (QRadioButton* button : {rbIsInline_File, rbIsInline_Inline})
    connect(button, &QRadioButton::clicked, this, [this] {
      if (!controlEvents_) return;
      if (TImportDataSource* source = state_.GetCurrentDataSource())
        source->IsInline = rbIsInline_Inline->isChecked();
      if (Hooks.KindChanged) Hooks.KindChanged();
      NotifyChanged(true);
    });
  for (QLineEdit* edit : {edUserName, edPassword})
    connect(edit, &QLineEdit::textEdited, this, changed);
  for (QPlainTextEdit* memo : {memoConnStr, memoSQLStr, memoJSON})
    connect(memo, &QPlainTextEdit::textChanged, this, changed);
  connect(chbSaveLoadPathAndSheetNumberAfterLoad, &QCheckBox::toggled, this, changed);
  connect(sbtnOpenDBPath, &QToolButton::clicked, this, &TConnectionPage::BrowseForFile);
  connect(lblSQLStrMaster, &QPushButton::clicked, this, &TConnectionPage::DesignSqlQuery);
  connect(lblConnStrMaster, &QPushButton::clicked, this, [this] {
    const QString text = PromptConnectionString(this, memoConnStr->toPlainText().trimmed());
    // setPlainText raises textChanged, which reports the edit through the shared handler. An equal
    // text is not written again, since that would report a change and drop the memo's undo
    // history.
    if (text != memoConnStr->toPlainText()) memoConnStr->setPlainText(text);
  });
}

// Fills the controls with events off, so that loading does not mark the settings as changed.
// Without a current source only the path, connection string and inline text are cleared; the other
// controls keep what they show.
void TConnectionPage::LoadControls() {
  controlEvents_ = false;
  const TImportDataSource* source = state_.GetCurrentDataSource();
  edDBPath->clear();
  memoConnStr->clear();
  memoJSON->clear();
  if (source) {
    // The source has a single ConnStr but the page has three editors for it. ConnStrPlace picks
    // the one that shows it, and the other two stay empty from the clearing above.
    switch (ConnStrPlace(*source)) {
      case cspConnectionString:
        memoConnStr->setPlainText(source->ConnStr);
        break;
      case cspInlineText:
        memoJSON->setPlainText(source->ConnStr);
        break;
      case cspPath:
        edDBPath->setText(source->ConnStr);
        break;
    }
    memoSQLStr->setPlainText(source->SQLStr);
    chbSaveLoadPathAndSheetNumberAfterLoad->setChecked(source->SaveLoadPathAndSheetNumberAfterLoad);
    rbIsInline_Inline->setChecked(source->IsInline);
    rbIsInline_File->setChecked(!source->IsInline);
    // A number outside the spin box's range becomes 0, which means asking the user. Left to the
    // spin box, 1000000 would be clamped to 999999 and name a particular sheet.
    sedSheetNumber->setValue(source->SheetNumber >= 0 && source->SheetNumber <= 999999
                                 ? source->SheetNumber
                                 : 0);
    // A name of blanks only counts as no name, but blanks around a real name are kept: "  "
    // becomes empty, " Data " stays as it is. StoreControls applies the same rule.
    cbSheetName->setEditText(source->SheetName.trimmed().isEmpty() ? QString() : source->SheetName);
    edUserName->setText(source->UserName);
    edPassword->setText(source->Password);
  }
  // Has to come after the sheet name is set, because it takes the name from the edit field and
  // puts it back after refilling the list.
  FillSheetNameList();
  UpdateControlsVisibility();
  controlEvents_ = true;
}

// Writes the page into the current source and does nothing without one. Values that do not apply
// to the source's kind are stored as empty or false, so text left in a hidden control does not
// reach the settings.
void TConnectionPage::StoreControls() {
  TImportDataSource* source = state_.GetCurrentDataSource();
  if (!source) return;
  const TImportSettingsType* kind = source->ImportSettingsType();
  const TAllImportSettingsTypes* kinds = AllImportSettingsTypesMain();
  // The Inline button may still be checked from a kind that allowed it, so the kind is asked too.
  // The flag is set before StoredConnStr is called, which is handed this source.
  source->IsInline = CanBeInline(kind) && rbIsInline_Inline->isChecked();
  QString connectionString = memoConnStr->toPlainText();
  QString password = edPassword->text();
  if (kinds && kind == kinds->edtODBC) {
    // The password of a typed connection string goes to the masked field, kept protected.
    connectionString = TakeConnectionStringPassword(connectionString, password);
    // No guard is needed here: setText does not raise textEdited, the only signal of this field
    // that the page listens to.
    if (password != edPassword->text()) edPassword->setText(password);
    // Both sides are trimmed, so a mere trailing blank does not rewrite the memo and move the
    // user's cursor. When it is rewritten, events are off because textChanged would report a new
    // change in the middle of storing.
    if (connectionString.trimmed() != memoConnStr->toPlainText().trimmed()) {
      controlEvents_ = false;
      memoConnStr->setPlainText(connectionString.trimmed());
      controlEvents_ = true;
    }
  }
  // All three editors are handed over, and StoredConnStr returns the one text to keep, the
  // counterpart of the choice made in LoadControls.
  source->ConnStr =
      StoredConnStr(*source, {edDBPath->text(), connectionString, memoJSON->toPlainText()});
  source->SaveLoadPathAndSheetNumberAfterLoad = chbSaveLoadPathAndSheetNumberAfterLoad->isChecked();
  source->SQLStr = kind && kind->IsDB ? memoSQLStr->toPlainText().trimmed() : QString();
  source->SheetNumber = sedSheetNumber->value();
  const QString sheet = cbSheetName->currentText();
  source->SheetName = sheet.trimmed().isEmpty() ? QString() : sheet;
  if (StoresLogin(kind)) {
    source->UserName = edUserName->text().trimmed();
    // Takes the local value, which for an ODBC source may have come out of the connection string.
    // Unlike the user name it is not trimmed, since blanks can be part of a password.
    source->Password = password;
  } else {
    source->UserName.clear();
    source->Password.clear();
  }
}

// Takes path and sheet from the controls rather than the source, so that the visibility rules
// follow the user's typing before anything is stored.
TControlsState TConnectionPage::ControlsState() const {
  TControlsState controls;
  controls.path = edDBPath->text();
  controls.sheetName = cbSheetName->currentText();
  controls.sheetNumber = sedSheetNumber->value();
  return controls;
}

// Applies one computed set of rules to the whole page and writes nothing to the settings. Without
// a source or settings the page stays as it was. It runs on edits of the path and sheet as well as
// on loading, so it has to stay cheap and repeatable.
void TConnectionPage::UpdateControlsVisibility() {
  const TImportDataSource* source = state_.GetCurrentDataSource();
  if (!source || !state_.ImportSettings) return;
  const TControlsVisibility v = ControlsVisibility(*state_.ImportSettings, source,
                                                   source->ImportSettingsType(), ControlsState());
  panIsInline->setVisible(v.inlineChoice);
  panJSON->setVisible(v.inlineText);
  lblJSONMemo->setText(v.inlineCaption);
  panSQL->setVisible(v.sql);
  panLogin->setVisible(v.login);
  lblLoginNote->setVisible(v.loginNote);
  btnLoginHelp->setVisible(v.loginNote);
  lblLoginNote->setText(v.loginNote ? LangConst("cMsg034") : QString());
  SetHelpHint(*btnLoginHelp, v.loginNote ? LangConst("cMsg035") : QString());
  panODBC->setVisible(v.connectionString);
  panFile->setVisible(v.file);
  panSheetNumber->setVisible(v.sheet);
  panSaveLoadPathAndSheetNumberAfterLoad->setVisible(v.saveAfterLoad);
  sedSheetNumber->setEnabled(v.sheetNumberEnabled);
  // The leading ampersand makes the caption's first letter the shortcut to the path field: "Path:"
  // becomes "&Path:" and answers to Alt+P.
  lblDBPath->setText(u'&' + v.pathCaption);
  lblDBPath_Info->setVisible(v.pathInfo);
  lblUserName->setText(v.userNameCaption);
  panPassword->setVisible(v.password);
  edUserName->setEchoMode(v.userNameMasked ? QLineEdit::Password : QLineEdit::Normal);
  lblThisIsADemoData->setVisible(v.demoNote);
  const TAllImportSettingsTypes* kinds = AllImportSettingsTypesMain();
  lblClipboardNote->setVisible(kinds && source->ImportSettingsType() == kinds->edtClipboard);
  PlacePanels(v.loginFirst);
}

// Moves only panels that are out of place. From file, login, sheet, save to login first: at i = 0
// the login panel is found at 1 and moved to 0, which pushes the file panel to 1, so the remaining
// steps change nothing. On the first call indexOf gives -1 for each panel and all four are
// inserted.
void TConnectionPage::PlacePanels(bool loginFirst) {
  QWidget* order[] = {loginFirst ? panLogin : panFile, loginFirst ? panFile : panLogin,
                      panSheetNumber, panSaveLoadPathAndSheetNumberAfterLoad};
  for (int i = 0; i < 4; ++i)
    if (panels_->indexOf(order[i]) != i) {
      panels_->removeWidget(order[i]);
      panels_->insertWidget(i, order[i]);
    }
}

void TConnectionPage::FillSheetNameList() {
  const TImportDataSource* source = state_.GetCurrentDataSource();
  const QString text = cbSheetName->currentText();
  // The old flag is restored rather than set to true, because LoadControls calls this with events
  // already off and needs them to stay off.
  const bool events = controlEvents_;
  controlEvents_ = false;
  cbSheetName->clear();
  if (source) cbSheetName->addItems(source->SheetNamesLoadedFromSource);
  // Clearing and refilling an editable box changes its text: the first item added to an empty box
  // becomes current. With "Sheet3" typed and Sheet1 to Sheet3 in the list, the field would end up
  // showing "Sheet1" without this line.
  cbSheetName->setEditText(text);
  controlEvents_ = events;
}

void TConnectionPage::ReadSheetNamesFromSource() {
  cbSheetName->clear();
  if (Hooks.StoreControlsToSettings) Hooks.StoreControlsToSettings();
  TImportDataSource* source = state_.GetCurrentDataSource();
  const int index = state_.GetCurrentDataSourceIndex();
  if (!source || !state_.ImportSettings) return;
  // The import runs on a copy, so whatever it changes in its settings stays out of the user's.
  // Only the sheet names, and the values taken over by SaveLoadPathAndSheetNumberIfNeeded, come
  // back. The copy belongs to the context, so the reference below is valid only while the context
  // lives.
  TImportContext context;
  context.ImportSettings = std::make_unique<TImportSettings>();
  context.ImportSettings->Assign(*state_.ImportSettings);
  TImportDataSource& copy = *context.ImportSettings->Items[static_cast<size_t>(index)];
  copy.IsRetriveingSheetNamesFromSourceMode = true;
  context.ImportSettings->ImportSettingsIndexSelectedByUser = index;
  // A failed read leaves the list empty without a message.
  if (!ImportData(context, WindowHandleOf(this), true).isEmpty()) return;
  source->SheetNamesLoadedFromSource = copy.SheetNamesLoadedFromSource;
  // The save comes first in the condition, so it runs even when the hook is empty. If it took over
  // new values, all pages are reloaded, and LoadControls refills the list on that path; otherwise
  // only the list is refilled.
  if (source->SaveLoadPathAndSheetNumberIfNeeded(copy) && Hooks.LoadControlsFromSettings)
    Hooks.LoadControlsFromSettings();
  else
    FillSheetNameList();
}

void TConnectionPage::BrowseForFile() {
  const TImportDataSource* source = state_.GetCurrentDataSource();
  if (!source) return;
  // The dialog starts from the current path: "/data/in/a.xlsx" gives the folder "/data/in" and the
  // suggested name "a.xlsx".
  const QFileInfo current(edDBPath->text().trimmed());
  QString chosen;
  if (!UserInteraction().SelectFileToOpen(current.path(), current.fileName(),
                                          OpenDialogFilter(source->ImportSettingsType()),
                                          WindowHandleOf(this), chosen))
    return;
  edDBPath->setText(chosen);
  // The old number belonged to the previous file, so it goes back to 0, the value for asking the
  // user.
  sedSheetNumber->setValue(0);
  // Setting the path raises no textEdited, and the spin box raises valueChanged only if it was not
  // 0 already, so the update and the report are made here. The hook comes last, when the page
  // already shows the new file.
  UpdateControlsVisibility();
  NotifyChanged(false);
  if (Hooks.AskToReadDataFieldsFromSource) Hooks.AskToReadDataFieldsFromSource();
}

// Stores the pages, opens the source's connection, lets the user pick a table and puts a query of
// its columns into the SQL memo. Leaving at any step keeps the memo's text.
void TConnectionPage::DesignSqlQuery() {
  if (Hooks.StoreControlsToSettings) Hooks.StoreControlsToSettings();
  const TImportDataSource* source = state_.GetCurrentDataSource();
  if (!source) return;
  QString error;
  std::unique_ptr<TDbConnection> connection = GetConnection(*source, source->ConnStr, error);
  if (!connection) {
    // A missing connection with an empty error text ends the designer silently; a message is shown
    // only when there is something to say.
    if (!error.isEmpty()) ShowQuestion(QString(), error, QString(), dbYes, 0, 0, dtError);
    return;
  }
  QStringList tables;
  // A table list that cannot be read ends the designer without a message.
  if (!connection->TableNames(tables).isEmpty() || tables.isEmpty()) return;
  int chosen = 0;
  // The index is checked even after OK, because QStringList::at must not be called with a position
  // outside the list.
  if (ShowSelectQuestion(QString(), LangConst("cMsg414") + u':', tables, chosen) != mrOk ||
      chosen < 0 || chosen >= tables.size())
    return;
  const QString table = tables.at(chosen);
  // Declared after the connection, so the query is destroyed before the connection it was opened
  // on.
  std::unique_ptr<TDbQuery> rows = connection->OpenTable(table, error);
  if (!rows) return;
  // Some databases tell the columns only once the first row was asked for.
  bool hasRow = false;
  if (rows->Columns().empty()) rows->Next(hasRow);
  QStringList fields;
  for (const TDbColumn& column : rows->Columns()) fields.append(column.name);
  const QString query = SelectQueryText(*connection, table, fields, error);
  // An empty query leaves the user's text alone. A new one raises textChanged and is reported like
  // a typed edit.
  if (!query.isEmpty()) memoSQLStr->setPlainText(query);
}

}  // namespace kp
