/*
 * Keeps a list of scanned, typed or pasted barcodes, has the matcher look each one up in the print
 * data, and prints the records that belong to them. A barcode goes from the scan field through the
 * event filter into the list, and in immediate mode straight on to printing; in collect mode it
 * waits for the Print or Preview button. The list and the options live in the user settings
 * object, which the window and its table model share by reference, so changes take effect at once.
 * The grid reads the list through a sorting and filtering proxy, so a view row has to be mapped
 * before it is used as a list row. Code that changes the list or a status must reset the model
 * afterwards, because the model does not notice such changes itself.
 */
#include "gui/dataentry/frmScanAndPrintSettings.h"

#include "gui/shell/DialogParent.h"
#include "gui/shell/FormPlacement.h"

#include "foundation/Conversions.h"
#include "foundation/LangConst.h"
#include "foundation/Result.h"
#include "foundation/UserInteraction.h"
#include "model/ModelContext.h"
#include "model/data/DataRec.h"
#include "model/data/DataRecords.h"
#include "model/data/FieldProps.h"
#include "model/settings/UsageInfo.h"
#include "model/settings/UserSettings.h"
#include "print/job/PrintHelper.h"
#include "render/VisualLabel.h"

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QShortcut>
#include <QSortFilterProxyModel>
#include <QSpinBox>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

namespace kp {

namespace {

constexpr char16_t kScanGroupSeparator = 29;

// Titles, widths and the cases of Text() share the same column order, and the count 6 is repeated
// in the model, the constructor and CopyText(). A new column has to be added in all of these
// places.
const char* const kScanColumns[] = {"", "Barcode", "Status", "Description", "Time", "Error"};
constexpr int kScanColumnWidths[] = {40, 170, 70, 300, 180, 400};

}  // namespace

// The list of the user settings as the grid's rows, one a scanned barcode.
class TScanListModel : public QAbstractTableModel {
 public:
  TScanListModel(TScanAndPrint& settings, QObject* parent)
      : QAbstractTableModel(parent), settings_(settings) {}

  // The list is changed directly, without row signals, so the view is told to reread everything. A
  // reset also drops the view's selection and current row, which is why RefreshBarcodeGrid() notes
  // the current row beforehand.
  void Reset() {
    beginResetModel();
    endResetModel();
  }
  // Takes a list row, not a view row. Any row outside the list gives null, including the -1 of an
  // invalid index. The entry stays owned by the list, so the pointer is good only until the entry
  // is erased.
  TScannedBarcode* Entry(int row) const {
    const auto& items = settings_.ScannedBarcodeList.Items;
    return row >= 0 && row < static_cast<int>(items.size())
               ? items[static_cast<std::size_t>(row)].get()
               : nullptr;
  }

  // Under a valid parent there are no rows, as a table model must report; only the root has them.
  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : static_cast<int>(settings_.ScannedBarcodeList.Items.size());
  }
  int columnCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : 6;
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 6)
      return QString::fromLatin1(kScanColumns[section]);
    if (orientation == Qt::Horizontal && role == Qt::ToolTipRole && section == 1)
      return BarcodeHint;
    return QAbstractTableModel::headerData(section, orientation, role);
  }
  QVariant data(const QModelIndex& index, int role) const override {
    const TScannedBarcode* entry = Entry(index.row());
    if (!entry) return {};
    if (role == Qt::DisplayRole) return Text(*entry, index.column());
    // The row number column keeps the default colour. The colour of a barcode that was not found
    // depends on an option, so switching that option needs a model reset to repaint the rows.
    if (role == Qt::ForegroundRole && index.column() > 0) {
      switch (entry->Status) {
        case sbsNotFound:
          if (!settings_.PrintEvenIfBarcodeIsNotInTheTable) return QColor(224, 96, 0);
          break;
        case sbsPrinted:
          return QColor(0, 102, 0);
        case sbsError:
          return QColor(Qt::red);
        default:
          break;
      }
    }
    return {};
  }
  // One source of cell text for the grid, the quick search and the clipboard copy, so all three
  // agree on what a cell contains.
  static QString Text(const TScannedBarcode& entry, int column) {
    switch (column) {
      case 0:
        // RowNumber counts from zero and is assigned by RefreshBarcodeGrid(); the first entry
        // holds 0 and shows 1.
        return QString::number(entry.RowNumber + 1);
      case 1:
        return entry.Barcode;
      case 2:
        return entry.GetStatusCaption();
      case 3:
        return entry.DisplayText;
      case 4:
        return DateTimeToQDateTime(entry.ScanDate)
            .toString(QLocale().dateTimeFormat(QLocale::ShortFormat));
      case 5:
        // An error text left on an entry whose status has since changed is not shown.
        return entry.Status == sbsError ? entry.ErrorText : QString();
      default:
        return {};
    }
  }

  QString BarcodeHint;

 private:
  // Not owned; the settings object must outlive the model.
  TScanAndPrint& settings_;
};

// Runs the window modally. The result is empty when the dialog was accepted, a message when no
// user settings are loaded, and otherwise the cancelled-by-user text. Cancelling does not undo
// anything: barcodes and options were already written to the settings while the window was open.
QString TfrmScanAndPrintSettings::Execute(
    TFieldProps* aBarcodeFP, TDataRecords* aDataRecords, TVisualLabel* aVisualLabel,
    TAfterPrintBarcodeEvent aOnAfterPrintBarcode,
    const std::vector<TFieldProps*>* aProductDescriptiveFields, QWidget* aOwner) {
  TUserSettings* user = CurrentUserSettings();
  if (!user) return QStringLiteral("The user settings are not loaded.");
  TScanMatcher matcher;
  matcher.BarcodeFP = aBarcodeFP;
  matcher.DataRecords = aDataRecords;
  matcher.VisualLabel = aVisualLabel;
  matcher.ProductDescriptiveFields = aProductDescriptiveFields;
  TfrmScanAndPrintSettings window(user->ScanAndPrint, matcher, std::move(aOnAfterPrintBarcode),
                                  aOwner ? aOwner : WindowFromHandle(GetDialogParentHandle()));
  // The object name set in the constructor is passed to both the restore and the save, so the two
  // must keep using the same one. Restoring after construction lets it replace the default size
  // chosen there.
  RestoreFormPlacement(window, window.objectName());
  RegisterUsage(QStringLiteral("scanAndPrintForm::show"));
  const int result = window.exec();
  SaveFormPlacement(window, window.objectName());
  RegisterUsage(QStringLiteral("scanAndPrintForm::close"));
  return result == QDialog::Accepted ? QString() : kOperationCanceledByUser;
}

TfrmScanAndPrintSettings::TfrmScanAndPrintSettings(TScanAndPrint& settings,
                                                   const TScanMatcher& matcher,
                                                   TAfterPrintBarcodeEvent onAfterPrintBarcode,
                                                   QWidget* parent)
    : QDialog(parent),
      settings_(settings),
      matcher_(matcher),
      onAfterPrintBarcode_(std::move(onAfterPrintBarcode)) {
  setObjectName(QStringLiteral("frmScanAndPrintoptions"));
  setWindowTitle(QStringLiteral("Scan and Print"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
  setMinimumSize(740, 465);
  // Records of an earlier run of the window may be gone from the print data by now.
  matcher_.ForgetRecordsNotInData(settings_.ScannedBarcodeList);

  pcMain = new QTabWidget(this);
  pcMain->setObjectName(QStringLiteral("pcMain"));
  tsScanAndPrint = new QWidget;
  tsSettings = new QWidget;
  pcMain->addTab(tsScanAndPrint, QStringLiteral("Scan and print"));
  pcMain->addTab(tsSettings, QStringLiteral("Settings"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pcMain);

  // The scanning area.
  auto* page = new QVBoxLayout(tsScanAndPrint);
  auto* label3 = new QLabel(QStringLiteral("Scanned barcodes"), tsScanAndPrint);
  QFont bold = label3->font();
  bold.setBold(true);
  label3->setFont(bold);
  page->addWidget(label3);
  auto* panel1 = new QWidget(tsScanAndPrint);
  panel1->setObjectName(QStringLiteral("Panel1"));
  // The scan field and the click label take turns in this panel; the fixed height keeps the
  // toolbar and grid below from moving when they swap.
  panel1->setFixedHeight(64);
  auto* scanArea = new QVBoxLayout(panel1);
  scanArea->setContentsMargins(0, 0, 0, 0);
  lblScan = new QLabel(QStringLiteral("Scan or enter a barcode:"), panel1);
  edScan = new QLineEdit(panel1);
  edScan->setObjectName(QStringLiteral("edScan"));
  lblScan->setBuddy(edScan);
  lblClickToStartScanning = new QLabel(QStringLiteral("Click here to start scanning"), panel1);
  lblClickToStartScanning->setObjectName(QStringLiteral("lblClickToStartScanning"));
  lblClickToStartScanning->setAlignment(Qt::AlignCenter);
  lblClickToStartScanning->setAutoFillBackground(true);
  lblClickToStartScanning->setStyleSheet(
      QStringLiteral("background-color: #00BFFF; color: white; font-weight: bold;"));
  lblClickToStartScanning->setCursor(Qt::PointingHandCursor);
  lblClickToStartScanning->hide();
  scanArea->addWidget(lblScan);
  scanArea->addWidget(edScan);
  scanArea->addWidget(lblClickToStartScanning, 1);
  page->addWidget(panel1);
  edScan->installEventFilter(this);
  lblClickToStartScanning->installEventFilter(this);

  auto* toolBar = new QToolBar(tsScanAndPrint);
  toolBar->setObjectName(QStringLiteral("ToolBar1"));
  toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  btnPrint = toolBar->addAction(style()->standardIcon(QStyle::SP_DialogApplyButton),
                                QStringLiteral("Print"));
  btnPreview = toolBar->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView),
                                  QStringLiteral("Preview"));
  toolBar->addSeparator();
  btnDeleteBarcodes =
      toolBar->addAction(style()->standardIcon(QStyle::SP_TrashIcon), QStringLiteral("Delete"));
  btnDeleteBarcodes->setToolTip(QStringLiteral("Delete"));
  btnClearBarcodes = toolBar->addAction(style()->standardIcon(QStyle::SP_DialogResetButton),
                                        QStringLiteral("Clear"));
  btnClearBarcodes->setToolTip(QStringLiteral("Clear"));
  toolBar->addSeparator();
  btnPasteBarcodes = toolBar->addAction(style()->standardIcon(QStyle::SP_DialogOpenButton),
                                        QStringLiteral("Paste"));
  btnPasteBarcodes->setToolTip(QStringLiteral("Paste from clipboard"));
  btnChangeStatus = toolBar->addAction(style()->standardIcon(QStyle::SP_BrowserReload),
                                       QStringLiteral("Change status"));
  btnChangeStatus->setToolTip(QStringLiteral("Change the status of the selected rows to Scanned"));
  page->addWidget(toolBar);

  bedGridSearch = new QLineEdit(tsScanAndPrint);
  bedGridSearch->setObjectName(QStringLiteral("bedGridSearch"));
  bedGridSearch->setPlaceholderText(QStringLiteral("Quick search"));
  bedGridSearch->setClearButtonEnabled(true);
  page->addWidget(bedGridSearch);
  model_ = new TScanListModel(settings_, this);
  if (matcher_.BarcodeFP) model_->BarcodeHint = matcher_.BarcodeFP->GetHint();
  filter_ = new QSortFilterProxyModel(this);
  filter_->setSourceModel(model_);
  // Key column -1 makes the quick search look in all columns instead of one.
  filter_->setFilterKeyColumn(-1);
  filter_->setFilterCaseSensitivity(Qt::CaseInsensitive);
  filter_->setSortCaseSensitivity(Qt::CaseInsensitive);
  gridBarcodes = new QTableView(tsScanAndPrint);
  gridBarcodes->setObjectName(QStringLiteral("gridBarcodes"));
  gridBarcodes->setModel(filter_);
  gridBarcodes->setEditTriggers(QAbstractItemView::NoEditTriggers);
  gridBarcodes->setSelectionBehavior(QAbstractItemView::SelectRows);
  gridBarcodes->setSelectionMode(QAbstractItemView::ExtendedSelection);
  gridBarcodes->verticalHeader()->hide();
  gridBarcodes->setWordWrap(false);
  gridBarcodes->setSortingEnabled(true);
  // Enabling sorting sorts by the header's current column right away. Sorting by -1 returns to the
  // list order, so new scans appear at the bottom until the user clicks a header.
  gridBarcodes->sortByColumn(-1, Qt::AscendingOrder);
  for (int column = 0; column < 6; ++column)
    gridBarcodes->setColumnWidth(column, kScanColumnWidths[column]);
  gridBarcodes->horizontalHeader()->setStretchLastSection(true);
  page->addWidget(gridBarcodes, 1);

  // The settings page.
  auto* settingsPage = new QVBoxLayout(tsSettings);
  auto* modeRow = new QHBoxLayout;
  auto* label2 = new QLabel(QStringLiteral("Mode:"), tsSettings);
  cbMode = new QComboBox(tsSettings);
  cbMode->setObjectName(QStringLiteral("cbMode"));
  cbMode->addItems({QStringLiteral("Scan and immediately print"),
                    QStringLiteral("Scan and collect, then print")});
  label2->setBuddy(cbMode);
  modeRow->addWidget(label2);
  modeRow->addWidget(cbMode);
  modeRow->addStretch(1);
  settingsPage->addLayout(modeRow);
  auto* group = new QGroupBox(QStringLiteral("Print quantity"), tsSettings);
  auto* groupLayout = new QVBoxLayout(group);
  rbtnHowToGetQuantityToPrint_0 =
      new QRadioButton(QStringLiteral("Use quantity from Label print data"), group);
  rbtnHowToGetQuantityToPrint_1 = new QRadioButton(QStringLiteral("Ask before printing"), group);
  rbtnHowToGetQuantityToPrint_2 = new QRadioButton(QStringLiteral("Use a fixed quantity"), group);
  sedQuantityToPrint = new QSpinBox(group);
  sedQuantityToPrint->setObjectName(QStringLiteral("sedQuantityToPrint"));
  // The spin box clamps what it is given: a stored quantity of 0 shows as 1, and 12000 shows as
  // 9999.
  sedQuantityToPrint->setRange(1, 9999);
  groupLayout->addWidget(rbtnHowToGetQuantityToPrint_0);
  groupLayout->addWidget(rbtnHowToGetQuantityToPrint_1);
  auto* fixedRow = new QHBoxLayout;
  fixedRow->addWidget(rbtnHowToGetQuantityToPrint_2);
  fixedRow->addWidget(sedQuantityToPrint);
  fixedRow->addStretch(1);
  groupLayout->addLayout(fixedRow);
  settingsPage->addWidget(group);
  chbPrintEvenIfBarcodeIsNotInTheTable = new QCheckBox(
      QStringLiteral("Print barcode even if it is missing from Label print data"), tsSettings);
  chbRemovePrintedRowsFromTheTable =
      new QCheckBox(QStringLiteral("Remove printed rows from Label print data"), tsSettings);
  settingsPage->addWidget(chbPrintEvenIfBarcodeIsNotInTheTable);
  settingsPage->addWidget(chbRemovePrintedRowsFromTheTable);
  settingsPage->addStretch(1);

  // The controls are filled before their signals are connected, so opening the window does not
  // trigger a round of saving.
  LoadSettings();
  connect(cbMode, &QComboBox::currentIndexChanged, this, [this] { SaveSettings(); });
  // Changing the choice fires toggled twice, once for the button going off and once for the one
  // coming on. Only the second saves, so one click is stored once.
  for (QRadioButton* radio : {rbtnHowToGetQuantityToPrint_0, rbtnHowToGetQuantityToPrint_1,
                              rbtnHowToGetQuantityToPrint_2})
    connect(radio, &QRadioButton::toggled, this, [this](bool on) {
      UpdateQuantityVisibility();
      if (on) SaveSettings();
    });
  connect(sedQuantityToPrint, &QSpinBox::valueChanged, this, [this] { SaveSettings(); });
  connect(chbPrintEvenIfBarcodeIsNotInTheTable, &QCheckBox::toggled, this,
          [this] { SaveSettings(); });
  connect(chbRemovePrintedRowsFromTheTable, &QCheckBox::toggled, this, [this] { SaveSettings(); });
  // Clicking a tab can take the focus from the scan field and so hide it; showing it again on a
  // tab change means the scanning page is ready when the user returns.
  connect(pcMain, &QTabWidget::currentChanged, this, [this] { ShowScanArea(); });
  // A fixed string matches characters such as "*" or "(" literally, which barcodes may contain.
  // Empty text shows all rows again.
  connect(bedGridSearch, &QLineEdit::textChanged, this,
          [this](const QString& text) { filter_->setFilterFixedString(text.trimmed()); });
  connect(btnPrint, &QAction::triggered, this, [this] { PrintScannedBarcodes(false); });
  connect(btnPreview, &QAction::triggered, this, [this] { PrintScannedBarcodes(true); });
  connect(btnDeleteBarcodes, &QAction::triggered, this, [this] { DeleteSelected(); });
  connect(btnClearBarcodes, &QAction::triggered, this, [this] { ClearList(); });
  connect(btnPasteBarcodes, &QAction::triggered, this, [this] {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    PasteBarcodes(clipboard ? clipboard->text() : QString());
  });
  connect(btnChangeStatus, &QAction::triggered, this, [this] { ChangeStatusOfSelected(); });
  // The widget context limits the three shortcuts to a focused grid. With a wider context they
  // would compete with copy, delete and paste inside the scan and search fields.
  auto* copy =
      new QShortcut(QKeySequence::Copy, gridBarcodes, nullptr, nullptr, Qt::WidgetShortcut);
  connect(copy, &QShortcut::activated, this, [this] {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(CopyText());
  });
  auto* remove =
      new QShortcut(QKeySequence::Delete, gridBarcodes, nullptr, nullptr, Qt::WidgetShortcut);
  connect(remove, &QShortcut::activated, this, [this] { DeleteSelected(); });
  auto* paste =
      new QShortcut(QKeySequence::Paste, gridBarcodes, nullptr, nullptr, Qt::WidgetShortcut);
  connect(paste, &QShortcut::activated, btnPasteBarcodes, &QAction::trigger);

  RefreshBarcodeGrid(false);
  resize(900, 560);
  // Focus goes to the scan field last, so a scanner that acts as a keyboard can be used as soon as
  // the window opens.
  edScan->setFocus();
}

TfrmScanAndPrintSettings::~TfrmScanAndPrintSettings() = default;

void TfrmScanAndPrintSettings::LoadSettings() {
  // SaveSettings() reads all the controls at once. If a signal reached it halfway through loading,
  // it would overwrite stored options with controls not yet filled; this flag makes it return
  // early.
  loading_ = true;
  pcMain->setCurrentIndex(0);
  // A stored mode beyond the last known one falls back to the first item.
  cbMode->setCurrentIndex(settings_.Mode <= sapmCollectThenPrint ? settings_.Mode : 0);
  QRadioButton* radios[] = {rbtnHowToGetQuantityToPrint_0, rbtnHowToGetQuantityToPrint_1,
                            rbtnHowToGetQuantityToPrint_2};
  // The stored value serves as the index of the radio button, capped so that a value such as 5
  // selects the last button instead of reading past the array.
  radios[std::min<int>(settings_.HowToGetQuantityToPrint, 2)]->setChecked(true);
  sedQuantityToPrint->setValue(settings_.QuantityToPrint);
  chbPrintEvenIfBarcodeIsNotInTheTable->setChecked(settings_.PrintEvenIfBarcodeIsNotInTheTable);
  chbRemovePrintedRowsFromTheTable->setChecked(settings_.RemovePrintedRowsFromTheTable);
  loading_ = false;
  // Called directly because during construction the toggled signals are not connected yet and
  // would not set the visibility.
  UpdateQuantityVisibility();
}

void TfrmScanAndPrintSettings::UpdateQuantityVisibility() {
  sedQuantityToPrint->setVisible(rbtnHowToGetQuantityToPrint_2->isChecked());
}

// Copies all option controls into the settings, whichever one changed. The options also influence
// how entries are shown, so the statuses are refreshed and the grid is reset at the end.
void TfrmScanAndPrintSettings::SaveSettings() {
  if (loading_) return;
  // With no item chosen the index is -1, and the stored mode is left as it is.
  if (cbMode->currentIndex() >= 0)
    settings_.Mode = static_cast<TScanAndPrintMode>(cbMode->currentIndex());
  settings_.HowToGetQuantityToPrint = rbtnHowToGetQuantityToPrint_1->isChecked()   ? hgqpAsk
                                      : rbtnHowToGetQuantityToPrint_2->isChecked() ? hgqpSpecified
                                                                                   : hgqpFromTable;
  settings_.QuantityToPrint = sedQuantityToPrint->value();
  settings_.PrintEvenIfBarcodeIsNotInTheTable = chbPrintEvenIfBarcodeIsNotInTheTable->isChecked();
  settings_.RemovePrintedRowsFromTheTable = chbRemovePrintedRowsFromTheTable->isChecked();
  matcher_.RefreshStatuses(settings_.ScannedBarcodeList);
  model_->Reset();
}

// One more save on closing also stores values that loading had to adjust, such as a quantity the
// spin box clamped.
void TfrmScanAndPrintSettings::closeEvent(QCloseEvent* event) {
  SaveSettings();
  QDialog::closeEvent(event);
}

// Returning true consumes the event. For Enter this matters because the dialog would otherwise
// handle the key itself, instead of the scanned text simply being processed.
bool TfrmScanAndPrintSettings::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edScan && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // Ctrl+] is the keyboard form of control character 29: "]" has code 93, and 93 - 64 = 29. The
    // line edit would not insert it from the key press, so it is added by hand.
    if (key->key() == Qt::Key_BracketRight && (key->modifiers() & Qt::ControlModifier)) {
      edScan->setText(edScan->text() + QChar(kScanGroupSeparator));
      // Puts the cursor behind the separator without selecting, so the characters that follow are
      // appended and do not replace anything.
      edScan->end(false);
      return true;
    }
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      ProcessScannedText();
      return true;
    }
  } else if (watched == edScan && event->type() == QEvent::FocusOut) {
    // Another control of the window took the focus: scans would go there.
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    // Switching to another window or opening a popup, such as the field's context menu, takes the
    // focus only for a while, so the field stays visible in those cases.
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) HideScanArea();
  } else if (watched == lblClickToStartScanning && event->type() == QEvent::MouseButtonPress) {
    ShowScanArea();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

// Makes it visible that scans no longer reach the field. Text already typed is kept and reappears
// with ShowScanArea().
void TfrmScanAndPrintSettings::HideScanArea() {
  lblScan->hide();
  edScan->hide();
  lblClickToStartScanning->show();
}

// The field is shown before it is given the focus, since a hidden widget cannot hold it.
void TfrmScanAndPrintSettings::ShowScanArea() {
  lblClickToStartScanning->hide();
  lblScan->show();
  edScan->show();
  edScan->setFocus();
}

// Maps a row as displayed to its list entry. If the filter hides list rows 0 and 1 and nothing is
// sorted, view row 0 leads to list row 2. A view row that does not exist gives null.
TScannedBarcode* TfrmScanAndPrintSettings::EntryOfViewRow(int viewRow) const {
  return model_->Entry(filter_->mapToSource(filter_->index(viewRow, 0)).row());
}

// Expects a list row, unlike EntryOfViewRow(); an invalid row gives an empty string.
QString TfrmScanAndPrintSettings::CellText(int row, int column) const {
  const TScannedBarcode* entry = model_->Entry(row);
  return entry ? TScanListModel::Text(*entry, column) : QString();
}

// To be called after entries were added or removed. It renumbers them, resets the model and picks
// a current row: the same list position if keepFocus is set and that row is still visible,
// otherwise the last row of the view.
void TfrmScanAndPrintSettings::RefreshBarcodeGrid(bool keepFocus) {
  auto& items = settings_.ScannedBarcodeList.Items;
  for (std::size_t i = 0; i < items.size(); ++i) items[i]->RowNumber = static_cast<int>(i);
  // Has to be read before the reset, which clears the current index. The list row is kept instead
  // of the view row because filtering and sorting can move the latter.
  const QModelIndex current = gridBarcodes->currentIndex();
  const int currentRow = current.isValid() ? filter_->mapToSource(current).row() : -1;
  model_->Reset();
  const int rows = filter_->rowCount();
  if (rows == 0) return;
  if (keepFocus && currentRow >= 0 && currentRow < model_->rowCount()) {
    const QModelIndex again = filter_->mapFromSource(model_->index(currentRow, 1));
    if (again.isValid()) {
      gridBarcodes->setCurrentIndex(again);
      return;
    }
  }
  const QModelIndex last = filter_->index(rows - 1, 1);
  gridBarcodes->selectionModel()->setCurrentIndex(
      last, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  gridBarcodes->scrollTo(last);
}

// Returns entries in view order, so sorting affects the order and filtered-out rows are left out.
// The pointers belong to the list and become invalid once their entries are erased.
std::vector<TScannedBarcode*> TfrmScanAndPrintSettings::SelectedEntries() const {
  std::vector<TScannedBarcode*> entries;
  for (int row = 0; row < filter_->rowCount(); ++row)
    if (gridBarcodes->selectionModel()->isRowSelected(row, QModelIndex()))
      if (TScannedBarcode* entry = EntryOfViewRow(row)) entries.push_back(entry);
  return entries;
}

// Handles one scan: clean the text, look it up, add it to the list and, in immediate mode, print
// it. Duplicates are not checked for, so scanning the same barcode twice gives two rows.
void TfrmScanAndPrintSettings::ProcessScannedText() {
  const QString text = TScanMatcher::CleanScannedText(edScan->text());
  // Emptied before any message or print window can open, so the next scan starts in a clean field.
  edScan->clear();
  if (text.isEmpty()) {
    // An empty scan is ignored silently when collecting; only immediate mode reports it.
    if (settings_.Mode != sapmCollectThenPrint)
      ShowQuestion(QString(), FormatLangConst(QStringLiteral("cMsg299"), {text}));
    return;
  }
  auto entry = std::make_unique<TScannedBarcode>();
  entry->Barcode = text;
  entry->Status = sbsScanned;
  entry->ScanDate = NowDateTime();
  matcher_.LookupBarcode(*entry);
  // Taken before ownership moves to the list. The entry itself stays at its address on the heap
  // even when the vector grows.
  TScannedBarcode* scanned = entry.get();
  settings_.ScannedBarcodeList.Items.push_back(std::move(entry));
  RefreshBarcodeGrid(false);
  if (settings_.Mode == sapmCollectThenPrint) return;
  if (scanned->Status == sbsFound || settings_.PrintEvenIfBarcodeIsNotInTheTable) {
    QString quantity;
    // If the user cancels the quantity prompt, the entry remains in the list unprinted and can be
    // printed later with the Print button.
    if (settings_.HowToGetQuantityToPrint == hgqpAsk && !matcher_.AskQuantity(quantity)) return;
    PrintEntries({scanned}, false, false, quantity);
  } else {
    ShowQuestion(QString(), FormatLangConst(QStringLiteral("cMsg299"), {scanned->Barcode}));
  }
  // PrintEntries() resets the model, which loses the current row, so the newest entry is selected
  // once more.
  RefreshBarcodeGrid(false);
}

// Builds one record per entry, in the order given, and runs them as a single print operation.
// askedQuantity is empty unless the user was prompted for it.
void TfrmScanAndPrintSettings::PrintEntries(const std::vector<TScannedBarcode*>& entries,
                                            bool showSettingsBeforePrint, bool showModal,
                                            const QString& askedQuantity) {
  auto records = std::make_unique<TDataRecords>();
  for (const TScannedBarcode* entry : entries)
    records->Add(matcher_.RecordToPrint(*entry, settings_, askedQuantity));
  TVisualLabel* label = matcher_.VisualLabel;
  const TUserSettings* user = CurrentUserSettings();
  TPrintConfig config = TPrintConfig::Init()
                            .WithPrintData(std::move(records))
                            .WithShowSettingsBeforePrint(showSettingsBeforePrint)
                            .WithVisualLabel(label)
                            .WithShowModal(showModal);
  // These usage options come from the label, so they are set only when there is one.
  if (label)
    config = config.WithEmbeddedPrintDataUsage(label->EmbeddedPrintDataUsage())
                 .WithImportDataUsage(label->ImportDataUsage())
                 .WithDataEntryUsage(label->DataEntryUsage())
                 .WithRepeatDataEntry(label->PrintDataEntrySettings().RepeatDataEntry());
  config = config.WithPauseBeforePrintingEachRecord(user && user->PauseBeforePrintingEachRecord)
               .WithHostWindowHandle(HandleOfWindow(this));
  const TPrintResult result = TPrintHelper::RunPrintOperation(config);
  TResult message;
  if (TScanMatcher::ApplyPrintOutcome(entries, result, message)) {
    // The callback runs before the matcher forgets missing records: it may remove printed records
    // from the data, and entries must not go on pointing to them.
    for (TScannedBarcode* entry : entries)
      if (onAfterPrintBarcode_) onAfterPrintBarcode_(entry->MatchedRecord);
    matcher_.ForgetRecordsNotInData(settings_.ScannedBarcodeList);
  } else {
    ShowResultQuestion(QString(), message);
  }
  model_->Reset();
}

// Prints the rows visible in the grid, in their displayed order; rows hidden by the quick search
// are not printed. Statuses are refreshed first so that the choice below rests on the current
// data.
void TfrmScanAndPrintSettings::PrintScannedBarcodes(bool showSettingsBeforePrint) {
  matcher_.RefreshStatuses(settings_.ScannedBarcodeList);
  // Refreshing the grid usually leaves one row selected, so a single selected row does not count
  // as a choice. With five rows, one selected prints all the eligible ones, while two selected
  // limits printing to those two.
  const bool onlySelected = SelectedEntries().size() >= 2;
  std::vector<TScannedBarcode*> entries;
  for (int row = 0; row < filter_->rowCount(); ++row) {
    if (onlySelected && !gridBarcodes->selectionModel()->isRowSelected(row, QModelIndex()))
      continue;
    TScannedBarcode* entry = EntryOfViewRow(row);
    // Printed entries are skipped, but entries with an error are tried again.
    // ChangeStatusOfSelected() makes a printed entry eligible once more.
    if (!entry || entry->Status == sbsPrinted) continue;
    if (entry->Status == sbsNotFound && !settings_.PrintEvenIfBarcodeIsNotInTheTable) continue;
    entries.push_back(entry);
  }
  if (entries.empty()) {
    // Nothing gets printed, yet the refresh above may have changed statuses, so the grid still
    // needs repainting.
    model_->Reset();
    return;
  }
  QString quantity;
  if (settings_.HowToGetQuantityToPrint == hgqpAsk && !matcher_.AskQuantity(quantity)) {
    model_->Reset();
    return;
  }
  PrintEntries(entries, showSettingsBeforePrint, true, quantity);
}

void TfrmScanAndPrintSettings::DeleteSelected() {
  const std::vector<TScannedBarcode*> selected = SelectedEntries();
  if (selected.empty()) return;
  if (ShowQuestion(QString(),
                   FormatLangConst(QStringLiteral("cMsg071"), {QString::number(selected.size())}),
                   LangConst("cMsg007"), dbYesCancel, 0, 0, dtQuest) != mrOk)
    return;
  // Entries are matched by address, not by barcode text, so deleting one of two equal barcodes
  // keeps the other. Erasing destroys the entries, and the pointers in selected must not be used
  // after that.
  const std::set<const TScannedBarcode*> gone(selected.begin(), selected.end());
  auto& items = settings_.ScannedBarcodeList.Items;
  items.erase(std::remove_if(items.begin(), items.end(),
                             [&gone](const auto& item) { return gone.count(item.get()) > 0; }),
              items.end());
  // Keeps the list position: after deleting current row 2 of five, the entry that was row 3
  // becomes current.
  RefreshBarcodeGrid(true);
}

// Clears the whole list, including rows the quick search hides at the moment.
void TfrmScanAndPrintSettings::ClearList() {
  if (settings_.ScannedBarcodeList.Items.empty()) return;
  if (ShowQuestion(QString(), LangConst("cMsg690"), QString(), dbYesCancel, 0, 0, dtQuest) != mrOk)
    return;
  settings_.ScannedBarcodeList.Clear();
  RefreshBarcodeGrid(false);
}

void TfrmScanAndPrintSettings::ChangeStatusOfSelected() {
  const std::vector<TScannedBarcode*> selected = SelectedEntries();
  if (selected.empty()) return;
  if (ShowQuestion(QString(), LangConst("cMsg695"), QString(), dbYesCancel, 0, 0, dtQuest) != mrOk)
    return;
  // Resets the entries to scanned and drops old error texts first, then has the matcher refresh
  // the statuses, so an earlier print or failure no longer counts.
  for (TScannedBarcode* entry : selected) {
    entry->Status = sbsScanned;
    entry->ErrorText.clear();
  }
  matcher_.RefreshStatuses(settings_.ScannedBarcodeList);
  model_->Reset();
}

// Only adds to the list and never prints, even in immediate mode. The pasted entries share one
// time stamp, and the grid is refreshed once after the loop.
void TfrmScanAndPrintSettings::PasteBarcodes(const QString& text) {
  const TDateTime now = NowDateTime();
  for (const QString& barcode : TScanMatcher::SplitPastedText(text)) {
    auto entry = std::make_unique<TScannedBarcode>();
    entry->Barcode = barcode;
    entry->Status = sbsScanned;
    entry->ScanDate = now;
    matcher_.LookupBarcode(*entry);
    settings_.ScannedBarcodeList.Items.push_back(std::move(entry));
  }
  RefreshBarcodeGrid(false);
}

// Two or more selected rows are copied as full rows, with tabs between cells and a line break
// between rows, as spreadsheets accept them. Otherwise only the barcode of the current row is
// copied, or an empty string if there is none.
QString TfrmScanAndPrintSettings::CopyText() const {
  const std::vector<TScannedBarcode*> selected = SelectedEntries();
  if (selected.size() >= 2) {
    QStringList lines;
    for (const TScannedBarcode* entry : selected) {
      QStringList cells;
      for (int column = 0; column < 6; ++column) cells << TScanListModel::Text(*entry, column);
      lines << cells.join(u'\t');
    }
    return lines.join(QStringLiteral("\r\n"));
  }
  const QModelIndex current = gridBarcodes->currentIndex();
  const TScannedBarcode* entry = current.isValid() ? EntryOfViewRow(current.row()) : nullptr;
  return entry ? entry->Barcode : QString();
}

}  // namespace kp
