/*
 * Builds the batch printing form and moves its values between the controls and the
 * BatchPrintingSettings of the current data source. LoadControls fills the controls and
 * StoreControls writes them back, so edits stay in the widgets until a store. Only a new tracking
 * type or a folder picked in the dialog reports a change from here. What shows depends on two
 * things, whether the source reads a file and which tracking type is selected, and both are
 * applied in one method that loading and the combo's handler share.
 */
#include "gui/importsettings/pages/BatchPrintingPage.h"

#include "foundation/LangConst.h"
#include "foundation/UserInteraction.h"
#include "gui/importsettings/pages/BatchPrintTask.h"
#include "gui/importsettings/pages/PageWidgets.h"
#include "printdata/ImportSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <climits>

namespace kp {

namespace {

// Selects a stored index and falls back to the first entry when the number does not fit the list.
// In a box of two entries, 1 selects the second, while 5 selects the first.
void SelectIndex(QComboBox& box, int index) {
  box.setCurrentIndex(index >= 0 && index < box.count() ? index : 0);
}

}  // namespace

// Creates the widgets without any settings in them; the values arrive with LoadControls. The
// connections come last because filling an empty combo box already moves its index from -1 to 0,
// and the tracking handler would then reach panels that do not exist yet.
TBatchPrintingPage::TBatchPrintingPage(TImportSettingsEditState& state, QWidget* parent)
    : TPageBase(state, parent) {
  auto* layout = new QVBoxLayout(this);
  lblBatchPrintingWarn = new QLabel(LangConst("cBatchPrinting09"), this);
  lblBatchPrintingWarn->setAlignment(Qt::AlignCenter);
  lblBatchPrintingWarn->setWordWrap(true);
  lblBatchPrintingWarn->setMinimumHeight(ScaleForDpi(40, this));
  lblBatchPrintingWarn->setStyleSheet(
      QStringLiteral("background-color: #FEFFE1; border: 1px solid #E0E0C0; padding: 6px;"));
  layout->addWidget(lblBatchPrintingWarn);

  panMain = new QWidget(this);
  auto* main = new QVBoxLayout(panMain);
  main->setContentsMargins(0, 0, 0, 0);
  auto* trackingForm = new QFormLayout();
  cbBatchPrinting_TrackingType = new QComboBox(panMain);
  // The order is part of the stored data: the index itself is saved as TrackingType, and
  // UpdateBatchPrintingVisibility takes 1 as the folder entry. The other two combo boxes on this
  // page store their indexes the same way, so new entries belong at the end.
  cbBatchPrinting_TrackingType->addItems(
      {QStringLiteral("Track file changes for the source defined in the Connection tab"),
       QStringLiteral("Track the appearance of files in the specified folder")});
  trackingForm->addRow(QStringLiteral("Tracking type:"), cbBatchPrinting_TrackingType);
  main->addLayout(trackingForm);

  panCurrentFile = new QWidget(panMain);
  auto* fileForm = new QFormLayout(panCurrentFile);
  fileForm->setContentsMargins(ScaleForDpi(20, this), 0, 0, 0);
  cbBatchPrinting_CurrentFile_ChangeDetectionType = new QComboBox(panCurrentFile);
  cbBatchPrinting_CurrentFile_ChangeDetectionType->addItems(
      {QStringLiteral("Date and time of change"), QStringLiteral("Size")});
  fileForm->addRow(QStringLiteral("File change detection method:"),
                   cbBatchPrinting_CurrentFile_ChangeDetectionType);
  main->addWidget(panCurrentFile);

  panFolder = new QWidget(panMain);
  auto* folderForm = new QFormLayout(panFolder);
  folderForm->setContentsMargins(ScaleForDpi(20, this), 0, 0, 0);
  auto* folderRow = new QWidget(panFolder);
  auto* folderLayout = new QHBoxLayout(folderRow);
  folderLayout->setContentsMargins(0, 0, 0, 0);
  edBatchPrinting_Folder_FolderPath = new QLineEdit(folderRow);
  folderLayout->addWidget(edBatchPrinting_Folder_FolderPath, 1);
  btnFileTrigger_pathAsDirectory = new QToolButton(folderRow);
  btnFileTrigger_pathAsDirectory->setText(QStringLiteral("…"));
  btnFileTrigger_pathAsDirectory->setToolTip(QStringLiteral("Select folder"));
  folderLayout->addWidget(btnFileTrigger_pathAsDirectory);
  folderForm->addRow(QStringLiteral("Tracking folder:"), folderRow);
  folderForm->addRow(QString(),
                     NewNote(QStringLiteral("For example: /home/user/batch_folder. The "
                                            "wildcard characters \"?\" and \"*\" may be "
                                            "used, as in /home/user/batch_folder/*1?3*.xlsx"),
                             panFolder));
  cbBatchPrinting_Folder_FileActionAfterPrinting = new QComboBox(panFolder);
  cbBatchPrinting_Folder_FileActionAfterPrinting->addItems(
      {QStringLiteral("Delete"), QStringLiteral("Change name")});
  folderForm->addRow(QStringLiteral("File action after printing:"),
                     cbBatchPrinting_Folder_FileActionAfterPrinting);
  main->addWidget(panFolder);

  auto* commonForm = new QFormLayout();
  sedBatchPrinting_pollingInterval = new QSpinBox(panMain);
  // A spin box covers 0 to 99 by default and clamps what it is given. Without the full int range a
  // stored interval of 5000 would load as 99 and be written back as 99 by the next StoreControls.
  sedBatchPrinting_pollingInterval->setRange(INT_MIN, INT_MAX);
  sedBatchPrinting_pollingInterval->setMaximumWidth(ScaleForDpi(160, this));
  commonForm->addRow(QStringLiteral("Check interval (ms):"), sedBatchPrinting_pollingInterval);
  main->addLayout(commonForm);
  chbShowBatchPrintBatchPrinting_ConfirmationDialog =
      new QCheckBox(QStringLiteral("Show batch print confirmation dialog"), panMain);
  main->addWidget(chbShowBatchPrintBatchPrinting_ConfirmationDialog);
  btnCreateTaskForBatchPrint =
      new QPushButton(QStringLiteral("Create task for this batch printing"), panMain);
  main->addWidget(btnCreateTaskForBatchPrint, 0, Qt::AlignLeft);
  main->addWidget(NewNote(QStringLiteral("This will run the batch printing automatically when the "
                                         "program starts (for the current user)."),
                          panMain));
  layout->addWidget(panMain);
  layout->addStretch(1);

  // The panels follow the index during loading too; only the change report is held back by
  // loading_, since a load is not an edit.
  connect(cbBatchPrinting_TrackingType, &QComboBox::currentIndexChanged, this, [this] {
    UpdateBatchPrintingVisibility();
    if (!loading_) NotifyChanged(false);
  });
  connect(btnFileTrigger_pathAsDirectory, &QToolButton::clicked, this,
          [this] { BrowseForFolder(); });
  connect(btnCreateTaskForBatchPrint, &QPushButton::clicked, this,
          [this] { CreateTaskForBatchPrint(); });
}

// Without a current source the page is disabled and the controls keep their earlier values, which
// StoreControls then does not write anywhere.
void TBatchPrintingPage::LoadControls() {
  TLoadingScope scope(loading_);
  const TImportDataSource* source = state_.GetCurrentDataSource();
  setEnabled(source != nullptr);
  if (source) {
    const TBatchPrintingSettings& batch = source->BatchPrintingSettings;
    SelectIndex(*cbBatchPrinting_TrackingType, batch.TrackingType);
    SelectIndex(*cbBatchPrinting_CurrentFile_ChangeDetectionType, batch.ChangeDetectionType);
    SelectIndex(*cbBatchPrinting_Folder_FileActionAfterPrinting, batch.FileActionAfterPrinting);
    edBatchPrinting_Folder_FolderPath->setText(batch.FolderPath);
    sedBatchPrinting_pollingInterval->setValue(batch.PollingInterval);
    chbShowBatchPrintBatchPrinting_ConfirmationDialog->setChecked(
        batch.ShowBatchPrintConfirmationDialog);
  }
  // Called directly because the combo box emits nothing when the loaded index equals the one it
  // already had, while the new source may differ in whether it reads a file.
  UpdateBatchPrintingVisibility();
}

void TBatchPrintingPage::StoreControls() {
  TImportDataSource* source = state_.GetCurrentDataSource();
  if (!source) return;
  TBatchPrintingSettings& batch = source->BatchPrintingSettings;
  // A combo box without a selection reports -1, which would turn into 255 in the unsigned byte;
  // the lower bound of 0 stores the first entry instead.
  batch.TrackingType =
      static_cast<std::uint8_t>(std::max(0, cbBatchPrinting_TrackingType->currentIndex()));
  batch.ChangeDetectionType = static_cast<std::uint8_t>(
      std::max(0, cbBatchPrinting_CurrentFile_ChangeDetectionType->currentIndex()));
  batch.FileActionAfterPrinting = static_cast<std::uint8_t>(
      std::max(0, cbBatchPrinting_Folder_FileActionAfterPrinting->currentIndex()));
  batch.FolderPath = edBatchPrinting_Folder_FolderPath->text();
  batch.PollingInterval = sedBatchPrinting_pollingInterval->value();
  batch.ShowBatchPrintConfirmationDialog =
      chbShowBatchPrintBatchPrinting_ConfirmationDialog->isChecked();
}

// No source counts as one that reads no file, so the warning shows then as well. The two tracking
// panels are set even while panMain is hidden, so they are right as soon as it appears.
void TBatchPrintingPage::UpdateBatchPrintingVisibility() {
  const TImportDataSource* source = state_.GetCurrentDataSource();
  const bool isAFile = source && source->IsAFile();
  lblBatchPrintingWarn->setVisible(!isAFile);
  panMain->setVisible(isAFile);
  const bool folder = cbBatchPrinting_TrackingType->currentIndex() == 1;
  panCurrentFile->setVisible(!folder);
  panFolder->setVisible(folder);
}

void TBatchPrintingPage::BrowseForFolder() {
  const QString text = edBatchPrinting_Folder_FolderPath->text().trimmed();
  const QFileInfo info(text);
  const QString start = text.isEmpty() ? QString() : info.isDir() ? text : info.path();
  QString chosen;
  if (UserInteraction().SelectFolder(QStringLiteral("Select folder"), start, 0, chosen) == mrOk) {
    // The chosen folder replaces the whole text, including a wildcard part. The change is reported
    // here because the line edit has no handler of its own on this page.
    edBatchPrinting_Folder_FolderPath->setText(chosen);
    NotifyChanged(false);
  }
}

void TBatchPrintingPage::CreateTaskForBatchPrint() {
  // Both are needed: the task is made from the settings, which are dereferenced below, and the
  // page has nothing to run without a source.
  if (!state_.GetCurrentDataSource() || !state_.ImportSettings) return;
  const TBatchPrintTaskResult result = CreateBatchPrintTask(*state_.ImportSettings);
  // The error text alone decides the outcome; the message is meant for the case where it is empty.
  if (!result.error.isEmpty())
    ShowQuestion(QString(), result.error, QString(), dbYes, 0, 0, dtError);
  else
    ShowQuestion(QString(), result.message, QString(), dbYes, 0, 0, dtInfo);
}

}  // namespace kp
