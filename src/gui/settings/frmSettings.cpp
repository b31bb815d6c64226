/*
 * Shows the settings in a modal window with a section tree and one page per section, and runs the
 * print server service buttons. The constructor builds the pages, fills them from the live
 * settings through SetValues and opens a section; from then on the controls hold the edits. Save
 * collects them with Values, hands them to SaveSettingsValues together with two callbacks, and
 * keeps the restart flag that Execute passes to its caller. Tree row, page index and
 * TSettingsSection are one number throughout, so their orders must agree.
 */
#include "gui/settings/frmSettings.h"

#include "gui/settings/SelectPrinterName.h"

#include "foundation/CodePages.h"
#include "foundation/LangConst.h"
#include "foundation/LogSaver.h"
#include "foundation/NetServices.h"
#include "printserver/service/PrintServerControl.h"
#include "foundation/UserInteraction.h"
#include "gui/shell/DialogParent.h"
#include "gui/shell/ProgramForms.h"
#include "gui/shell/ShellContext.h"
#include "gui/shell/WindowRoutines.h"
#include "gui/shell/frmSplash.h"
#include "model/settings/AppSettings.h"
#include "model/settings/UsageInfo.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyle>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <limits>

namespace kp {

// Static, so the section survives the window and the next one opens where the last one was left.
// ShowSection writes it on each valid call, also when the window was opened on a fixed page.
int TfrmSettings::RememberedSection = 0;

namespace {

// QSpinBox works with int, so this is the highest limit a spin box can have, although the settings
// behind some of them are quint32.
constexpr int kMaxSpin = std::numeric_limits<int>::max();

// Gives the live settings object, not a copy. It is dereferenced unchecked, so the application
// settings must exist before the window is created.
TAppSettings& Settings() { return *AppSettings(); }

// A page: a column of rows at the top, the rest left empty.
QVBoxLayout* PageLayout(QWidget* page) {
  // Passing the page to the constructor installs the layout on it. AddFolderRow depends on this,
  // as it fetches the layout back from the page and casts it to QVBoxLayout.
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(16, 12, 16, 12);
  layout->setSpacing(8);
  return layout;
}

QCheckBox* AddCheck(QVBoxLayout* layout, const char* name, const QString& caption) {
  auto* box = new QCheckBox(caption);
  box->setObjectName(QString::fromLatin1(name));
  layout->addWidget(box);
  return box;
}

// The control is created without a parent, like the others made by these helpers; it gets one when
// its layout becomes part of a page. The items' order is part of the contract, since callers store
// the index and not the text.
QComboBox* MakeCombo(const char* name, const QStringList& items) {
  auto* combo = new QComboBox;
  combo->setObjectName(QString::fromLatin1(name));
  combo->addItems(items);
  combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  return combo;
}

QSpinBox* MakeSpin(const char* name, int maximum) {
  auto* spin = new QSpinBox;
  spin->setObjectName(QString::fromLatin1(name));
  spin->setRange(0, maximum);
  spin->setMinimumWidth(120);
  return spin;
}

// A label and its control on one line, the control kept to its own width.
void AddLabelled(QVBoxLayout* layout, const QString& caption, QWidget* control) {
  // The buddy link lets a mnemonic in the caption move the focus to the control, and the stretch
  // at the end takes the spare width so that the control does not grow.
  auto* row = new QHBoxLayout;
  auto* label = new QLabel(caption);
  label->setBuddy(control);
  row->addWidget(label);
  row->addWidget(control);
  row->addStretch(1);
  layout->addLayout(row);
}

// The owner only lends its style for the icon and does not become the parent; the layout the
// button is added to takes care of that.
QPushButton* MakeServiceButton(const char* name, QStyle::StandardPixmap icon, const QString& hint,
                               QWidget* owner) {
  auto* button = new QPushButton(owner->style()->standardIcon(icon), hint);
  button->setObjectName(QString::fromLatin1(name));
  button->setToolTip(hint);
  return button;
}

}  // namespace

// The order of the steps matters: the pages must exist before SetValues writes to their controls,
// and the header, tree and pages before ShowSection uses them. Without a given parent the window
// attaches to the one the dialog parent handle names.
TfrmSettings::TfrmSettings(int pageIndex, QWidget* parent)
    : QDialog(parent ? parent : WindowFromHandle(GetDialogParentHandle())), pageIndex_(pageIndex) {
  setObjectName(QStringLiteral("frmSettings"));
  setWindowTitle(QStringLiteral("Settings"));
  setMinimumSize(1000, 601);
  const TFolderLocations& folders = Settings().Locations.Folders;
  // The client builds its tool path by appending a bare file name to the folder, so both folders
  // must end with a delimiter.
  serviceClient_ = std::make_unique<TServiceToolClient>(
      IncludeTrailingDelimiter(folders.Application), IncludeTrailingDelimiter(folders.Data));
  // Held as a replaceable callable, so the printer list can be filled without opening the real
  // selection window.
  PickPrinter = &SelectPrinterName;

  tvSections_ = new QTreeWidget;
  tvSections_->setObjectName(QStringLiteral("tvSections"));
  tvSections_->setHeaderHidden(true);
  tvSections_->setRootIsDecorated(false);
  tvSections_->setFixedWidth(220);
  tvSections_->setStyleSheet(
      QStringLiteral("QTreeWidget::item { padding: 5px 4px; }"
                     "QTreeWidget::item:selected:active { background: #D3E9FE; color: black; }"
                     "QTreeWidget::item:selected:!active { background: #D3D3D3; color: black; }"));
  const TUser* user = Settings().Users.CurrentUser;
  // Restricted sections stay in the tree but are disabled, so they cannot be picked with the
  // mouse. Leaving them out instead would shift the rows below, and a row would no longer equal
  // its page index.
  for (int row = 0; row < kSettingsSectionCount; ++row) {
    auto* item = new QTreeWidgetItem(tvSections_, QStringList{SettingsSectionText(row)});
    if (!SettingsSectionEnabled(row, user)) item->setFlags(item->flags() & ~Qt::ItemIsEnabled);
  }
  // The remembered section may come from a user with more rights. Interface is open to every user,
  // so a restricted one starts there each time; with all rights, or with no user, the remembered
  // section stands.
  if (user && !user->HasRole(urAllRights)) RememberedSection = ssInterface;

  lblHeader_ = new QLabel;
  lblHeader_->setObjectName(QStringLiteral("lblHeader"));
  QFont headerFont = lblHeader_->font();
  headerFont.setPointSizeF(headerFont.pointSizeF() * 1.4);
  headerFont.setBold(true);
  lblHeader_->setFont(headerFont);
  lblHeader_->setContentsMargins(16, 10, 16, 6);

  pagelistMain_ = new QStackedWidget;
  pagelistMain_->setObjectName(QStringLiteral("pagelistMain"));
  // The pages are added in the order of TSettingsSection, because ShowSection uses the enum value
  // as the page index. A new section needs its page at the same position here. The braced list
  // also guarantees that the builders run from left to right.
  for (QWidget* page :
       {BuildDataLocationPage(), BuildInterfacePage(), BuildPrintPage(), BuildLabelPrintDataPage(),
        BuildExportPage(), BuildOtherPage(), BuildRestApiPage(), BuildPrintServerPage()})
    pagelistMain_->addWidget(page);

  btnUserGuide_ = new QPushButton(QStringLiteral("User guide"));
  btnUserGuide_->setObjectName(QStringLiteral("btnUserGuide"));
  auto* btnCancel = new QPushButton(QStringLiteral("Cancel"));
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  auto* btnSave = new QPushButton(QStringLiteral("Save"));
  btnSave->setObjectName(QStringLiteral("btnSave"));
  // The default button answers the Enter key, so Enter in a plain edit field saves and closes the
  // window.
  btnSave->setDefault(true);
  connect(btnUserGuide_, &QPushButton::clicked, this,
          [this] { OpenUserGuide(HandleOfWindow(this)); });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });

  auto* right = new QVBoxLayout;
  right->setContentsMargins(0, 0, 0, 0);
  right->addWidget(lblHeader_);
  right->addWidget(pagelistMain_, 1);
  auto* body = new QHBoxLayout;
  body->setContentsMargins(0, 0, 0, 0);
  body->addWidget(tvSections_);
  body->addLayout(right, 1);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(btnUserGuide_);
  bottom->addStretch(1);
  bottom->addWidget(btnCancel);
  bottom->addWidget(btnSave);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(body, 1);
  layout->addLayout(bottom);

  // The service's state stays current while its page shows.
  auto* stateTimer = new QTimer(this);
  stateTimer->setInterval(3000);
  // The timer runs for the whole life of the window, so the check keeps it from querying the
  // service manager every three seconds while another page shows or the window is hidden. As a
  // child of the window it ends with it.
  connect(stateTimer, &QTimer::timeout, this, [this] {
    if (isVisible() && CurrentSection() == ssPrintServer) RefreshServiceState();
  });
  stateTimer->start();

  // The item can be null when the tree loses its current item; the page shown then stays.
  connect(tvSections_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    if (item) ShowSection(tvSections_->indexOfTopLevelItem(item));
  });

  SetValues(LoadSettingsValues(Settings()));
  // A negative page index means the full window, opened at the remembered section with the tree
  // visible. An index of 0 or more opens that one page, and the tree is hidden so that the user
  // cannot move to another.
  ShowSection(pageIndex_ < 0 ? RememberedSection : pageIndex_);
  tvSections_->setVisible(pageIndex_ < 0);
  // Outside the main window mode the title also names the program. A major version of 26 is
  // written after " 20", giving the program title, 2026 and then Settings.
  if (Settings().StartParams.LaunchMode != lmMainWindow)
    setWindowTitle(ProgramTitle() + QStringLiteral(" 20") +
                   QString::number(Settings().MajorVersion) + QStringLiteral(" · Settings"));
}

TfrmSettings::~TfrmSettings() = default;

// Runs the window modally and translates Qt's result into mrOk or mrCancel. The out parameter is
// cleared first and set only after an accepted window, so cancelling can never ask for a restart.
int TfrmSettings::Execute(bool& needToRestartProgram, int pageIndex) {
  TfrmSplash::CloseForm();
  needToRestartProgram = false;
  TfrmSettings window(pageIndex);
  // The move is made before the window shows. The available geometry leaves out panels and
  // taskbars: a window of 1000 by 601 on an area of 1920 by 1040 at the origin goes to 460, 219.
  if (const QScreen* screen = window.screen())
    window.move(screen->availableGeometry().center() - window.rect().center());
  RegisterUsage(QStringLiteral("configForm::show"));
  const int result = window.exec() == QDialog::Accepted ? mrOk : mrCancel;
  RegisterUsage(QStringLiteral("configForm::close"));
  needToRestartProgram = result == mrOk && window.NeedToRestartProgram();
  return result;
}

int TfrmSettings::CurrentSection() const { return pagelistMain_->currentIndex(); }

// The single place that switches sections, called by the constructor and by the tree. A row
// outside the enum is ignored and leaves page, header and remembered section as they are.
void TfrmSettings::ShowSection(int row) {
  if (row < 0 || row >= kSettingsSectionCount) return;
  pagelistMain_->setCurrentIndex(row);
  lblHeader_->setText(SettingsSectionText(row));
  RememberedSection = row;
  // After a click the item is already current and nothing happens here. When the call comes from
  // code, the blocker keeps the selection change from calling this method a second time, which on
  // the print server page would also query the service twice.
  if (QTreeWidgetItem* item = tvSections_->topLevelItem(row); item != tvSections_->currentItem()) {
    const QSignalBlocker blocker(tvSections_);
    tvSections_->setCurrentItem(item);
  }
  // Reads the state at once, as the timer's next tick can be up to three seconds away.
  if (row == ssPrintServer) RefreshServiceState();
}

// Adds a caption line with a Default link and, below it, the edit with its browse button. The page
// must already have its layout from PageLayout. The link and the button only change the text in
// the edit, so a folder takes effect through Save like any other value. Their object names derive
// from the edit's: edLabelsLocation gives edLabelsLocationDefault and edLabelsLocationBrowse.
QLineEdit* TfrmSettings::AddFolderRow(QWidget* page, const char* name, const QString& caption,
                                      const QString& defaultFolder) {
  auto* layout = static_cast<QVBoxLayout*>(page->layout());
  auto* label = new QLabel(caption);
  auto* edit = new QLineEdit;
  edit->setObjectName(QString::fromLatin1(name));
  label->setBuddy(edit);
  auto* link = new QLabel(QStringLiteral("<a href=\"default\">Default</a>"));
  link->setObjectName(QString::fromLatin1(name) + QStringLiteral("Default"));
  auto* browse = new QToolButton;
  browse->setObjectName(QString::fromLatin1(name) + QStringLiteral("Browse"));
  browse->setText(QStringLiteral("..."));
  browse->setToolTip(QStringLiteral("Choose a folder"));
  // Copied into the link's handler, so Default refers to the data folder as it was when the window
  // was built. With the default name Labels it fills in the data folder followed by Labels.
  const QString data = IncludeTrailingDelimiter(Settings().Locations.Folders.Data);
  connect(link, &QLabel::linkActivated, this,
          [edit, data, defaultFolder] { edit->setText(data + defaultFolder); });
  // The dialog starts in the folder now typed in the edit. Cancelling returns an empty string, and
  // the text then stays as it was.
  connect(browse, &QToolButton::clicked, this, [this, edit, caption] {
    const QString chosen = QFileDialog::getExistingDirectory(
        this, caption, IncludeTrailingDelimiter(edit->text().trimmed()));
    if (!chosen.isEmpty()) edit->setText(chosen);
  });
  auto* captionRow = new QHBoxLayout;
  captionRow->addWidget(label);
  captionRow->addStretch(1);
  captionRow->addWidget(link);
  auto* editRow = new QHBoxLayout;
  editRow->addWidget(edit, 1);
  editRow->addWidget(browse);
  layout->addLayout(captionRow);
  layout->addLayout(editRow);
  return edit;
}

QWidget* TfrmSettings::BuildDataLocationPage() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("pageDataLocation"));
  QVBoxLayout* layout = PageLayout(page);
  edLabelsLocation_ =
      AddFolderRow(page, "edLabelsLocation", QStringLiteral("Labels:"), QStringLiteral("Labels"));
  edLabelPrintingDataLocation_ =
      AddFolderRow(page, "edLabelPrintingDataLocation", QStringLiteral("Label print data:"),
                   QStringLiteral("Print data"));
  edPrintSettingsLocation_ =
      AddFolderRow(page, "edPrintSettingsLocation", QStringLiteral("Label print settings:"),
                   QStringLiteral("Print settings"));
  edCatalogsLocation_ =
      AddFolderRow(page, "edCatalogsLocation",
                   QStringLiteral("Catalogs (Shared import settings, Tasks, Stock layouts):"),
                   QStringLiteral("Catalogs"));
  edPrintHistoryLocation_ =
      AddFolderRow(page, "edPrintHistoryLocation", QStringLiteral("Print history:"),
                   QStringLiteral("Print history"));
  edUsersLocation_ =
      AddFolderRow(page, "edUsersLocation", QStringLiteral("Users:"), QStringLiteral("Users"));
  edUserSettingsLocation_ =
      AddFolderRow(page, "edUserSettingsLocation", QStringLiteral("User settings:"),
                   QStringLiteral("User settings"));
  layout->addStretch(1);
  return page;
}

QWidget* TfrmSettings::BuildInterfacePage() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("pageInterface"));
  QVBoxLayout* layout = PageLayout(page);
  // The index is saved directly as TUnitOfLength, so the items must keep the order of that enum.
  cboxUnitOfLength_ = MakeCombo(
      "cboxUnitOfLength", {QStringLiteral("mm"), QStringLiteral("inch"), QStringLiteral("cm")});
  AddLabelled(layout, QStringLiteral("Units:"), cboxUnitOfLength_);
  // The index is the stored theme number. SaveSettingsValues accepts 0 to 3, so a fifth theme
  // would need that limit raised as well.
  cboxTheme_ = MakeCombo("cboxTheme", {QStringLiteral("Gray"), QStringLiteral("Black"),
                                       QStringLiteral("Blue"), QStringLiteral("Green")});
  AddLabelled(layout, QStringLiteral("Theme:"), cboxTheme_);
  chboxUseTabInTables_ =
      AddCheck(layout, "chboxUseTabInTables", QStringLiteral("Use [Tab] in tables"));
  layout->addStretch(1);
  return page;
}

QWidget* TfrmSettings::BuildPrintPage() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("pagePrint"));
  QVBoxLayout* layout = PageLayout(page);
  sedPrinterLanguageEncoding_ = MakeSpin("sedPrinterLanguageEncoding", kMaxSpin);
  AddLabelled(layout, QStringLiteral("Text encoding for raw output (printer language):"),
              sedPrinterLanguageEncoding_);
  QString help = QStringLiteral(
      "Enter the code page number (for example, 1252 for Western European). \r\nEnter 0 to use "
      "the current Windows ANSI code page.");
  // The text carries Windows line ends, while the label needs plain line feeds to break its lines.
  help.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  auto* lblHelp = new QLabel(help);
  lblHelp->setObjectName(QStringLiteral("lblPrinterLanguageEncodingHelp"));
  lblHelp->setWordWrap(true);
  layout->addWidget(lblHelp);
  chbLogPrintJobsToTheJournal_ = AddCheck(layout, "chbLogPrintJobsToTheJournal",
                                          QStringLiteral("Save print jobs to Print history"));

  auto* group = new QGroupBox(QStringLiteral("Allowed printers (applies to all users)"));
  group->setObjectName(QStringLiteral("grpAllowedPrinters"));
  auto* groupLayout = new QHBoxLayout(group);
  memoAllowedPrinters_ = new QPlainTextEdit;
  memoAllowedPrinters_->setObjectName(QStringLiteral("memoAllowedPrinters"));
  auto* buttons = new QVBoxLayout;
  auto* btnAdd = new QToolButton;
  btnAdd->setObjectName(QStringLiteral("btnAddAllowedPrinters"));
  btnAdd->setText(QStringLiteral("+"));
  btnAdd->setToolTip(QStringLiteral("Add an installed printer"));
  auto* btnHelp = new QToolButton;
  btnHelp->setObjectName(QStringLiteral("btnAllowedPrinters_Help"));
  btnHelp->setText(QStringLiteral("?"));
  QString patternHelp = QStringLiteral(
      "Enter one pattern per line:\r\n\r\n• Exact name\r\nZebra GX430t\r\n\r\n• Wildcards (* "
      "any text, ? single character)\r\nStore01_*\r\n\r\n• Regular expression (prefix with "
      "regex:)\r\nregex:^Store\\d{2}_Label$\r\n\r\nLines starting with // are ignored as "
      "comments.");
  // The replacement works on a copy. The original keeps its Windows line ends and is captured by
  // value for the question window, since this local is gone by the time the button is clicked.
  btnHelp->setToolTip(QString(patternHelp).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
  connect(btnAdd, &QToolButton::clicked, this, [this] { btnAddAllowedPrintersClick(); });
  connect(btnHelp, &QToolButton::clicked, this,
          [patternHelp] { ShowQuestion(QString(), patternHelp, QString(), dbYes, 0, 0, dtAuto); });
  buttons->addWidget(btnAdd);
  buttons->addWidget(btnHelp);
  buttons->addStretch(1);
  groupLayout->addWidget(memoAllowedPrinters_, 1);
  groupLayout->addLayout(buttons);
  layout->addWidget(group, 1);
  return page;
}

QWidget* TfrmSettings::BuildLabelPrintDataPage() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("pageLabels"));
  QVBoxLayout* layout = PageLayout(page);
  chboxSaveDataToPrint_ =
      AddCheck(layout, "chboxSaveDataToPrint",
               QStringLiteral("Prompt to save Label print data on exit and restore it on startup"));
  chbUseADifferentPrintableDataForEachTemplate_ =
      AddCheck(layout, "chbUseADifferentPrintableDataForEachTemplate",
               QStringLiteral("Store Label print data separately for each label"));
  chbSavePrintDataToHistory_ =
      AddCheck(layout, "chbSavePrintDataToHistory",
               QStringLiteral("Save Label print data to history on save or import"));
  layout->addStretch(1);
  return page;
}

QWidget* TfrmSettings::BuildExportPage() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("pageExport"));
  QVBoxLayout* layout = PageLayout(page);
  cboxExportEncoding_ = MakeCombo(
      "cboxExportEncoding",
      {QString::number(kAnsiCodePage), QStringLiteral("UTF-8"), QStringLiteral("UTF-16")});
  // Editable, because any code page number is allowed besides the three offered. For this reason
  // the value is read and written as text and not as an index, and an encoding missing from the
  // list is still shown.
  cboxExportEncoding_->setEditable(true);
  cboxExportEncoding_->setMinimumWidth(160);
  auto* row = new QHBoxLayout;
  auto* label = new QLabel(QStringLiteral("File encoding:"));
  label->setBuddy(cboxExportEncoding_);
  auto* hint = new QLabel(QStringLiteral("UTF-8, UTF-16, or code page ID"));
  hint->setEnabled(false);
  auto* link = new QLabel(QStringLiteral("<a href=\"default\">Default</a>"));
  link->setObjectName(QStringLiteral("lnkExportEncodingDefault"));
  connect(link, &QLabel::linkActivated, this,
          [this] { cboxExportEncoding_->setEditText(QString::number(kAnsiCodePage)); });
  row->addWidget(label);
  row->addWidget(cboxExportEncoding_);
  row->addWidget(hint);
  row->addWidget(link);
  row->addStretch(1);
  layout->addLayout(row);
  // The index is cast to TExportRowsType on saving, so the items follow the order of that enum.
  cbExportRowsType_ = MakeCombo(
      "cbExportRowsType", {QStringLiteral("All rows"), QStringLiteral("Rows marked for printing"),
                           QStringLiteral("Highlighted rows")});
  AddLabelled(layout, QStringLiteral("Rows to export:"), cbExportRowsType_);
  layout->addStretch(1);
  return page;
}

QWidget* TfrmSettings::BuildOtherPage() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("pageOther"));
  QVBoxLayout* layout = PageLayout(page);
  chboxAutoUpdate_ = AddCheck(layout, "chboxAutoUpdate", QStringLiteral("Check for updates"));
  chboxSendUsageInfo_ =
      AddCheck(layout, "chboxSendUsageInfo", QStringLiteral("Send anonymous usage data"));
  chboxSendUsageInfo_->setToolTip(
      QStringLiteral("Anonymous usage data is collected to help improve the program."));
  // SaveSettingsValues compares the index with llDebug and treats everything else as normal, so
  // the two items must stay in this order.
  cboxLogLevel_ = MakeCombo("cboxLogLevel", {QStringLiteral("Normal"), QStringLiteral("Debug")});
  AddLabelled(layout, QStringLiteral("Log level:"), cboxLogLevel_);
  layout->addStretch(1);
  return page;
}

QWidget* TfrmSettings::BuildRestApiPage() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("pageAPI"));
  QVBoxLayout* layout = PageLayout(page);
  chboxAPIServer_RejectRequestsWithEmptyOrInvalidAPIkey_ =
      AddCheck(layout, "chboxAPIServer_RejectRequestsWithEmptyOrInvalidAPIkey",
               QStringLiteral("Reject requests with an empty or invalid API key"));
  chbAPIServer_LogRequests_ =
      AddCheck(layout, "chbAPIServer_LogRequests", QStringLiteral("Log API requests"));
  chbAPIServer_PortNumberDependsOnTheSessionNumberIfItIsRDP_ =
      AddCheck(layout, "chbAPIServer_PortNumberDependsOnTheSessionNumberIfItIsRDP",
               QStringLiteral("Use session-based port number in Remote Desktop (RDP)"));
  // Created empty: Activated fills in the hint, with the port number in it, when the window is
  // shown or becomes active.
  lblAPIServer_PortNumberDependsOnTheSessionNumberIfItIsRDP_ = new QLabel;
  lblAPIServer_PortNumberDependsOnTheSessionNumberIfItIsRDP_->setObjectName(
      QStringLiteral("lblAPIServer_PortNumberDependsOnTheSessionNumberIfItIsRDP"));
  lblAPIServer_PortNumberDependsOnTheSessionNumberIfItIsRDP_->setWordWrap(true);
  lblAPIServer_PortNumberDependsOnTheSessionNumberIfItIsRDP_->setContentsMargins(24, 0, 0, 0);
  layout->addWidget(lblAPIServer_PortNumberDependsOnTheSessionNumberIfItIsRDP_);
  layout->addStretch(1);
  return page;
}

QWidget* TfrmSettings::BuildPrintServerPage() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("pagePrintServer"));
  QVBoxLayout* layout = PageLayout(page);
  auto* form = new QFormLayout;
  form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
  sedPrintServer_Port_ = MakeSpin("sedPrintServer_Port", 65535);
  tmPrintServer_ClearLogDBEntriesDailyAt_ = new QTimeEdit;
  tmPrintServer_ClearLogDBEntriesDailyAt_->setObjectName(
      QStringLiteral("tmPrintServer_ClearLogDBEntriesDailyAt"));
  tmPrintServer_ClearLogDBEntriesDailyAt_->setDisplayFormat(QStringLiteral("hh:mm"));
  tmPrintServer_ClearLogDBEntriesDailyAt_->setMinimumWidth(120);
  sedPrintServer_ClearLogDBEntriesOlderThan_ =
      MakeSpin("sedPrintServer_ClearLogDBEntriesOlderThan", kMaxSpin);
  // The items run parallel to kLogDbTypeSets: All messages is 7, Errors and warnings 6, Errors 4
  // and No log 0. Changing one list without the other would store a different set from the one the
  // user picked.
  cboxPrintServer_LogDBTypes_ =
      MakeCombo("cboxPrintServer_LogDBTypes",
                {QStringLiteral("All messages"), QStringLiteral("Errors and warnings"),
                 QStringLiteral("Errors"), QStringLiteral("No log")});
  form->addRow(QStringLiteral("Port:"), sedPrintServer_Port_);
  form->addRow(QStringLiteral("Clear log entries daily at:"),
               tmPrintServer_ClearLogDBEntriesDailyAt_);
  form->addRow(QStringLiteral("Clear log entries older than, days:"),
               sedPrintServer_ClearLogDBEntriesOlderThan_);
  form->addRow(QStringLiteral("Log messages:"), cboxPrintServer_LogDBTypes_);
  layout->addLayout(form);

  // The test and the service buttons below act at once and do not wait for Save; Cancel does not
  // undo them.
  auto* test = new QPushButton(QStringLiteral("Test Print Server connection"));
  test->setObjectName(QStringLiteral("btnConnectionToPrintServerTest"));
  connect(test, &QPushButton::clicked, this, [this] { btnConnectionToPrintServerTestClick(); });
  auto* testRow = new QHBoxLayout;
  testRow->addWidget(test);
  testRow->addStretch(1);
  layout->addSpacing(8);
  layout->addLayout(testRow);

  auto* group = new QGroupBox(QStringLiteral("Print Server service"));
  group->setObjectName(QStringLiteral("grpPrintServerService"));
  auto* groupLayout = new QVBoxLayout(group);
  auto* stateRow = new QHBoxLayout;
  auto* stateCaption = new QLabel(QStringLiteral("State:"));
  lblServiceState_ = new QLabel;
  lblServiceState_->setObjectName(QStringLiteral("lblServiceState"));
  // Selectable, so that a long failure reason can be copied out of the label.
  lblServiceState_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* refresh = new QToolButton;
  refresh->setObjectName(QStringLiteral("btnRefreshServiceState"));
  refresh->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
  refresh->setToolTip(QStringLiteral("Read the state again"));
  connect(refresh, &QToolButton::clicked, this, [this] { RefreshServiceState(); });
  stateRow->addWidget(stateCaption);
  stateRow->addWidget(lblServiceState_, 1);
  stateRow->addWidget(refresh);
  groupLayout->addLayout(stateRow);
  auto* start = MakeServiceButton("btnStartPrintServer", QStyle::SP_MediaPlay,
                                  QStringLiteral("Install and start Print Server"), this);
  auto* stop = MakeServiceButton("btnStopPrintServer", QStyle::SP_MediaStop,
                                 QStringLiteral("Stop Print Server"), this);
  auto* remove = MakeServiceButton(
      "btnRemovePrintServer", QStyle::SP_TrashIcon,
      QStringLiteral("Stop Print Server and remove it from the list of services"), this);
  connect(start, &QPushButton::clicked, this, [this] { btnStartPrintServerClick(); });
  connect(stop, &QPushButton::clicked, this, [this] { btnStopPrintServerClick(); });
  connect(remove, &QPushButton::clicked, this, [this] { btnRemovePrintServerClick(); });
  auto* buttonRow = new QHBoxLayout;
  buttonRow->addWidget(start);
  buttonRow->addWidget(stop);
  buttonRow->addWidget(remove);
  buttonRow->addStretch(1);
  groupLayout->addLayout(buttonRow);
  layout->addSpacing(8);
  layout->addWidget(group);
  layout->addStretch(1);
  return page;
}

// Takes the controls as they stand, without trimming or checking; SaveSettingsValues does both.
// The casts to quint32 lose nothing, because every spin box starts at 0. A list without a
// selection gives -1, which for the theme and the log messages means that the stored value is
// kept.
TSettingsValues TfrmSettings::Values() const {
  TSettingsValues v;
  v.labels = edLabelsLocation_->text();
  v.printData = edLabelPrintingDataLocation_->text();
  v.printSettings = edPrintSettingsLocation_->text();
  v.catalogs = edCatalogsLocation_->text();
  v.printHistory = edPrintHistoryLocation_->text();
  v.users = edUsersLocation_->text();
  v.userSettings = edUserSettingsLocation_->text();
  v.unitOfLength = cboxUnitOfLength_->currentIndex();
  v.theme = cboxTheme_->currentIndex();
  v.useTabInTables = chboxUseTabInTables_->isChecked();
  v.printerLanguageEncoding = quint32(sedPrinterLanguageEncoding_->value());
  v.logPrintJobs = chbLogPrintJobsToTheJournal_->isChecked();
  v.allowedPrinters = memoAllowedPrinters_->toPlainText();
  v.savePrintData = chboxSaveDataToPrint_->isChecked();
  v.eachLabelHasItsOwnPrintData = chbUseADifferentPrintableDataForEachTemplate_->isChecked();
  v.savePrintDataToHistory = chbSavePrintDataToHistory_->isChecked();
  v.exportEncoding = cboxExportEncoding_->currentText();
  v.exportRowType = cbExportRowsType_->currentIndex();
  v.autoUpdate = chboxAutoUpdate_->isChecked();
  v.sendUsageInfo = chboxSendUsageInfo_->isChecked();
  v.logLevel = cboxLogLevel_->currentIndex();
  v.rejectRequestsWithEmptyOrInvalidApiKey =
      chboxAPIServer_RejectRequestsWithEmptyOrInvalidAPIkey_->isChecked();
  v.logRequests = chbAPIServer_LogRequests_->isChecked();
  v.portNumberDependsOnTheSessionNumberIfItIsRdp =
      chbAPIServer_PortNumberDependsOnTheSessionNumberIfItIsRDP_->isChecked();
  v.printServerPort = quint32(sedPrintServer_Port_->value());
  const QTime time = tmPrintServer_ClearLogDBEntriesDailyAt_->time();
  // 14:00 gives 14 * 60 + 0 = 840. Seconds are dropped, as the control shows only hours and
  // minutes.
  v.clearLogDbEntriesDailyAtMinutes = time.hour() * 60 + time.minute();
  v.clearLogDbEntriesOlderThan = quint32(sedPrintServer_ClearLogDBEntriesOlderThan_->value());
  v.logDbTypesItem = cboxPrintServer_LogDBTypes_->currentIndex();
  return v;
}

// The counterpart of Values: a field added to TSettingsValues needs a line in both, or saving
// would replace the stored setting with the struct's default.
void TfrmSettings::SetValues(const TSettingsValues& v) {
  // Caps a stored number at the int limit. Without it 4294967295 would turn into -1, and the spin
  // box would show 0. The narrower port limit is applied by the spin box itself: 70000 is shown as
  // 65535.
  const auto clampToSpin = [](quint32 value) { return int(std::min<quint32>(value, kMaxSpin)); };
  edLabelsLocation_->setText(v.labels);
  edLabelPrintingDataLocation_->setText(v.printData);
  edPrintSettingsLocation_->setText(v.printSettings);
  edCatalogsLocation_->setText(v.catalogs);
  edPrintHistoryLocation_->setText(v.printHistory);
  edUsersLocation_->setText(v.users);
  edUserSettingsLocation_->setText(v.userSettings);
  cboxUnitOfLength_->setCurrentIndex(v.unitOfLength);
  cboxTheme_->setCurrentIndex(v.theme);
  chboxUseTabInTables_->setChecked(v.useTabInTables);
  sedPrinterLanguageEncoding_->setValue(clampToSpin(v.printerLanguageEncoding));
  chbLogPrintJobsToTheJournal_->setChecked(v.logPrintJobs);
  memoAllowedPrinters_->setPlainText(v.allowedPrinters);
  chboxSaveDataToPrint_->setChecked(v.savePrintData);
  chbUseADifferentPrintableDataForEachTemplate_->setChecked(v.eachLabelHasItsOwnPrintData);
  chbSavePrintDataToHistory_->setChecked(v.savePrintDataToHistory);
  // Sets the text and not an index, so code page 1251, for example, appears although it is not an
  // item.
  cboxExportEncoding_->setEditText(v.exportEncoding);
  cbExportRowsType_->setCurrentIndex(v.exportRowType);
  chboxAutoUpdate_->setChecked(v.autoUpdate);
  chboxSendUsageInfo_->setChecked(v.sendUsageInfo);
  cboxLogLevel_->setCurrentIndex(v.logLevel);
  chboxAPIServer_RejectRequestsWithEmptyOrInvalidAPIkey_->setChecked(
      v.rejectRequestsWithEmptyOrInvalidApiKey);
  chbAPIServer_LogRequests_->setChecked(v.logRequests);
  chbAPIServer_PortNumberDependsOnTheSessionNumberIfItIsRDP_->setChecked(
      v.portNumberDependsOnTheSessionNumberIfItIsRdp);
  sedPrintServer_Port_->setValue(clampToSpin(v.printServerPort));
  // 840 minutes become 14:00. The value must stay below 1440, as hour 24 makes an invalid QTime;
  // LoadSettingsValues keeps to that with its remainder.
  tmPrintServer_ClearLogDBEntriesDailyAt_->setTime(
      QTime(v.clearLogDbEntriesDailyAtMinutes / 60, v.clearLogDbEntriesDailyAtMinutes % 60));
  sedPrintServer_ClearLogDBEntriesOlderThan_->setValue(clampToSpin(v.clearLogDbEntriesOlderThan));
  // An index of -1 clears the selection, which tells the user that the stored set is none of the
  // four offered.
  cboxPrintServer_LogDBTypes_->setCurrentIndex(v.logDbTypesItem);
}

// The hooks give the widget-free saving code its access to other windows. They are called only
// inside SaveSettingsValues, so capturing this window is enough. The restart flag must be stored
// before accept, because Execute reads it once the modal loop has ended.
void TfrmSettings::btnSaveClick() {
  TSettingsSaveHooks hooks;
  hooks.runsAsDesktopPrintServer = Settings().StartParams.LaunchMode == lmPrintServerDesktop;
  hooks.unitOfLengthChanged = [this] { BroadcastMessageToForms(13, -1, this, false); };
  // Runs the check only when one is installed and the designer is open. Its result is dropped,
  // since the user's answer does not stop the settings from being saved.
  hooks.saveOpenLabels = [] {
    const TDesignerSavedCheck& check = ShellContext().DesignerSavedCheck;
    if (check && ProgramForm(pfDesigner)) check(true);
  };
  needToRestartProgram_ = SaveSettingsValues(Values(), Settings(), hooks);
  accept();
}

// Tests the connection while the window waits, then reports success or the error, extended by the
// server's own last error when that file can be read and is not empty.
void TfrmSettings::btnConnectionToPrintServerTestClick() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // The server answers its control port only with its token, readable by its own account.
  QFile tokenFile(TPrintServerControl::ControlTokenFileName());
  // A token file that cannot be opened gives an empty token and the test still runs, so the user
  // gets its result and not a file error. Trimming removes a line end after the token.
  const QString token =
      tokenFile.open(QIODevice::ReadOnly) ? QString::fromLatin1(tokenFile.readAll()).trimmed() : QString();
  // The port comes from the settings and not from the spin box, so a number just typed counts here
  // only after it has been saved.
  QString error = TestPrintServerConnection(Settings().PrintServerPort, token);
  // Override cursors form a stack, so the one set above needs exactly one restore. It comes before
  // the messages, which would otherwise open under the wait cursor.
  QApplication::restoreOverrideCursor();
  if (error.isEmpty()) {
    ShowQuestion(QString(), LangConst("cMsg476"), QString(), dbYes, 0, 0, dtInfo);
    return;
  }
  // Read only after a failed test, as the file can hold an error from an earlier run that says
  // nothing about a working connection.
  QFile lastError(IncludeTrailingDelimiter(Settings().Locations.Folders.Log) +
                  QStringLiteral("printserver_lastError.log"));
  if (lastError.open(QIODevice::ReadOnly)) {
    const QString content = QString::fromUtf8(lastError.readAll());
    if (!content.isEmpty())
      error += QStringLiteral("\r\n\r\nLast Print Server error:\r\n") + content;
  }
  ShowQuestion(QString(), error, QString(), dbYes, 0, 0, dtError);
}

// The three service buttons differ only in the client method, so they pass it as a member pointer;
// each such method must keep the signature with two flags and an error text. Both flags are false:
// the question is not skipped and the operation is not silent.
void TfrmSettings::RunServiceOperation(void (TServiceToolClient::*operation)(bool, bool,
                                                                             QString&)) {
  QString error;
  (serviceClient_.get()->*operation)(false, false, error);
  // The tool may have done part of the work before a failure: show what is there now.
  RefreshServiceState();
}

void TfrmSettings::btnStartPrintServerClick() {
  RunServiceOperation(&TServiceToolClient::InstallAndStartPrintServerService);
}

void TfrmSettings::btnStopPrintServerClick() {
  RunServiceOperation(&TServiceToolClient::StopPrintServerService);
}

void TfrmSettings::btnRemovePrintServerClick() {
  RunServiceOperation(&TServiceToolClient::RemovePrintServerService);
}

// Appends the picked printer on a line of its own: the text A and the pick B give A, line feed, B.
// An empty name means nothing was picked. Duplicates are not checked here, because saving removes
// repeated and empty lines.
void TfrmSettings::btnAddAllowedPrintersClick() {
  const QString name = PickPrinter ? PickPrinter() : QString();
  if (name.isEmpty()) return;
  QString text = memoAllowedPrinters_->toPlainText();
  if (!text.isEmpty() && !text.endsWith(u'\n')) text += u'\n';
  memoAllowedPrinters_->setPlainText(text + name);
}

// Shared by the page switch, the timer, the refresh button and the end of each service operation.
// The query runs in the window's own thread, so a slow one holds up the window. Without a query
// function the label is cleared.
void TfrmSettings::RefreshServiceState() {
  lblServiceState_->setText(QueryServiceState ? QueryServiceState() : QString());
}

// Runs on showing and again on each activation, so whatever is added here must bear repeating.
void TfrmSettings::Activated() {
  lblAPIServer_PortNumberDependsOnTheSessionNumberIfItIsRDP_->setText(RestApiPortHint(Settings()));
  FitControlWidthToText(btnUserGuide_, 0, false);
}

void TfrmSettings::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  Activated();
}

void TfrmSettings::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  // The event arrives both when the window gains and when it loses activation; the second
  // condition lets only the gain through.
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) Activated();
}

// Copies the shell context, changes one entry and installs the copy, so entries set earlier by
// others are kept. The default page index of Execute does not carry over to a call through the
// stored function, so callers there must pass it.
void InstallSettingsWindow() {
  TShellContext context = ShellContext();
  context.SettingsWindowExecute = &TfrmSettings::Execute;
  InstallShellContext(context);
}

}  // namespace kp
