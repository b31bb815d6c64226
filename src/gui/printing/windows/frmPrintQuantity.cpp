/*
 * Collects print quantities in a modal dialog with two editable tables, one per tab. Execute
 * clears its outputs, runs the dialog and copies Result and Pattern out after OK. The constructor
 * applies the incoming quantity text to a label object of its own before it fills the Regular grid
 * from that object. Typed text counts once it is committed to its cell, so EndEdits runs before a
 * page is read, and an application-wide filter also ends edits on a click elsewhere. OK reads the
 * page that is showing and ignores the other one.
 */
#include "gui/printing/windows/frmPrintQuantity.h"

#include "gui/shell/DialogParent.h"

#include "foundation/UserInteraction.h"
#include "render/VisualLabel.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <limits>

namespace kp {

namespace {

const QString kCaption = QStringLiteral("Print quantity");

// The numeric editor of the integer columns: whole numbers only, an empty text allowed while
// typing.
class TIntegerDelegate : public QStyledItemDelegate {
 public:
  // The grid passed as parent owns the delegate, because setItemDelegateForColumn does not take
  // ownership.
  TIntegerDelegate(int minimum, QObject* parent) : QStyledItemDelegate(parent), minimum_(minimum) {}

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                        const QModelIndex&) const override {
    auto* editor = new QLineEdit(parent);
    // The validator belongs to the editor and is deleted with it. It restrains typing, not what is
    // stored: EndEdits commits straight from the editor, so an empty text can reach the cell, and
    // ReadRegular and ReadPattern still have to check the conversion.
    editor->setValidator(new QIntValidator(minimum_, std::numeric_limits<int>::max(), editor));
    editor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return editor;
  }

 private:
  // With 0 no minus sign can be typed, as for the record counts. The quantity column passes the
  // smallest int instead, so negative numbers can be typed there and ReadRegular raises them to 0.
  int minimum_;
};

// Builds an empty grid; the callers add the rows. A column without an entry in widths gets 200
// pixels, and the last column stretches to the right edge whatever its width says.
QTableWidget* NewGrid(QWidget* parent, const QStringList& headers, const QList<int>& widths) {
  auto* grid = new QTableWidget(0, static_cast<int>(headers.size()), parent);
  grid->setHorizontalHeaderLabels(headers);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->setSelectionBehavior(QAbstractItemView::SelectItems);
  // These triggers include a change of the current cell, so setCurrentCell, as used by event() and
  // eventFilter(), also opens the editor of an editable cell.
  grid->setEditTriggers(QAbstractItemView::AllEditTriggers);
  grid->verticalHeader()->setVisible(false);
  grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 10);
  grid->setShowGrid(true);
  grid->setAlternatingRowColors(false);
  for (int column = 0; column < grid->columnCount(); ++column)
    grid->setColumnWidth(column, widths.value(column, 200));
  grid->horizontalHeader()->setStretchLastSection(true);
  return grid;
}

// The number is stored as text, which the readers convert back with toInt.
QTableWidgetItem* NumberItem(int value) {
  auto* item = new QTableWidgetItem(QString::number(value));
  item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return item;
}

// Climbs the parent chain, since a press inside a grid is delivered to its viewport or a cell
// editor, not to the grid itself. The container counts as inside; a null object does not.
bool IsInside(const QObject* object, const QWidget* container) {
  for (; object; object = object->parent())
    if (object == container) return true;
  return false;
}

}  // namespace

// Ends the grids' edits when the left button is pressed outside the grid of the active page;
// the press itself goes on to its target. Installed on the application while the window shows.
class TfrmPrintQuantity::TClickOutsideFilter : public QObject {
 public:
  explicit TClickOutsideFilter(TfrmPrintQuantity& window) : window_(window) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
      // Only the grid of the page on show counts as inside, so a press on the tabs, the buttons or
      // the check box commits what was being typed before that control reacts.
      QWidget* active =
          window_.pages_->currentIndex() == pgPattern ? window_.gridPattern_ : window_.gridRegular_;
      if (!IsInside(watched, active)) window_.EndEdits();
    }
    return false;
  }

 private:
  TfrmPrintQuantity& window_;
};

const QString& TfrmPrintQuantity::RegularHelpText() {
  static const QString text = QString::fromUtf8(
      "You can set the Print quantity for each design. To skip a design, set its Print quantity "
      "to zero.\n\nAlternating printing\n    • If unchecked, printing is grouped by design: the "
      "first design prints all its copies, then the second design, and so on.\n       Example: "
      "2,3 → 2 of the first, then 3 of the second.\n    • If checked, printing is alternating: "
      "designs print one by one until all copies are done.\n       Example: 2,3 → 1st, 2nd, "
      "1st, 2nd, 2nd.");
  return text;
}

const QString& TfrmPrintQuantity::PatternHelpText() {
  static const QString text = QString::fromUtf8(
      "Defines how Print quantity values are assigned to selected records.\n\nEach row "
      "specifies:\n• Print quantity — value to assign\n• Record count — number of consecutive "
      "records that receive the value\n\nThe pattern is applied from top to bottom and repeated "
      "until all selected records are processed.\n\nExample:\n________\n1,0  |  6 → assign "
      "\"1,0\" to the first 6 records\n0,1  |  1 → assign \"0,1\" to the next record\n3     |  "
      "2 → assign \"3\" to the next 2 records\n\nThen the sequence is repeated.");
  return text;
}

// Without a label it returns before touching result and pattern, so the caller's values stay as
// they were. In the other cases both are cleared first and filled only after OK; this also covers
// Escape, which closes the dialog without passing through btnCancelClick.
int TfrmPrintQuantity::Execute(const TVisualLabel* label, const QString& printQuantity,
                               QString& result, std::optional<TPrintQuantityPattern>& pattern) {
  if (!label) return mrNone;
  result.clear();
  pattern.reset();
  TfrmPrintQuantity window(*label, printQuantity, WindowFromHandle(GetDialogParentHandle()));
  const int modalResult = window.exec() == QDialog::Accepted ? mrOk : mrCancel;
  if (modalResult == mrOk) {
    result = window.Result;
    pattern = std::move(window.Pattern);
  }
  return modalResult;
}

// Builds both pages, then loads the data. The quantities are set on visualLabel_, the window's own
// object, and not on the label passed in.
TfrmPrintQuantity::TfrmPrintQuantity(const TVisualLabel& label, const QString& printQuantity,
                                     QWidget* parent)
    : QDialog(parent),
      visualLabel_(std::make_unique<TVisualLabel>(&label)),
      printQuantity_(printQuantity) {
  setObjectName(QStringLiteral("frmPrintQuantity"));
  setWindowTitle(kCaption);
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  pages_ = new QTabWidget(this);

  auto* regular = new QWidget(pages_);
  gridRegular_ =
      NewGrid(regular, {QStringLiteral("Design"), QStringLiteral("Print quantity")}, {250, 200});
  gridRegular_->setItemDelegateForColumn(
      1, new TIntegerDelegate(std::numeric_limits<int>::min(), gridRegular_));
  chbAlternating_ = new QCheckBox(QStringLiteral("Alternating printing"), regular);
  chbAlternating_->setToolTip(QString::fromUtf8(
      "If unchecked, printing is grouped by design: the first design prints all its copies, "
      "then the second design, and so on. Example: 2,3 → 2 of the first, then 3 of the "
      "second.\nIf checked, printing is alternating: designs print one by one until all copies "
      "are done. Example: 2,3 → 1st, 2nd, 1st, 2nd, 2nd."));
  auto* regularHelp = new QPushButton(QStringLiteral("?"), regular);
  regularHelp->setAutoDefault(false);
  regularHelp->setFixedWidth(regularHelp->sizeHint().height());
  connect(regularHelp, &QPushButton::clicked, this, [this] {
    ShowQuestion(kCaption, RegularHelpText(), {}, dbYes, 0, 0, dtAuto, {}, {},
                 HandleOfWindow(this));
  });
  auto* regularBottom = new QHBoxLayout;
  regularBottom->addWidget(chbAlternating_);
  regularBottom->addStretch();
  regularBottom->addWidget(regularHelp);
  auto* regularLayout = new QVBoxLayout(regular);
  regularLayout->addWidget(gridRegular_);
  regularLayout->addLayout(regularBottom);
  pages_->addTab(regular, QStringLiteral("Regular"));

  auto* byPattern = new QWidget(pages_);
  gridPattern_ = NewGrid(
      byPattern, {QStringLiteral("Print quantity"), QStringLiteral("Record count")}, {200, 200});
  gridPattern_->setItemDelegateForColumn(1, new TIntegerDelegate(0, gridPattern_));
  auto* patternHelp = new QPushButton(QStringLiteral("?"), byPattern);
  patternHelp->setAutoDefault(false);
  patternHelp->setFixedWidth(patternHelp->sizeHint().height());
  connect(patternHelp, &QPushButton::clicked, this, [this] {
    ShowQuestion(kCaption, PatternHelpText(), {}, dbYes, 0, 0, dtAuto, {}, {},
                 HandleOfWindow(this));
  });
  auto* patternBottom = new QHBoxLayout;
  patternBottom->addStretch();
  patternBottom->addWidget(patternHelp);
  auto* patternLayout = new QVBoxLayout(byPattern);
  patternLayout->addWidget(gridPattern_);
  patternLayout->addLayout(patternBottom);
  pages_->addTab(byPattern, QStringLiteral("By pattern"));

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  // Without autoDefault a button does not become the dialog's default button just by taking the
  // focus, which leaves plain Enter to the grids.
  for (QAbstractButton* button : buttons->buttons())
    if (auto* push = qobject_cast<QPushButton*>(button)) push->setAutoDefault(false);
  connect(buttons, &QDialogButtonBox::accepted, this, &TfrmPrintQuantity::btnOKClick);
  connect(buttons, &QDialogButtonBox::rejected, this, &TfrmPrintQuantity::btnCancelClick);
  // The main Enter key and the one on the keypad have different key codes, so each needs its own
  // shortcut.
  for (int key : {Qt::Key_Return, Qt::Key_Enter}) {
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | key), this);
    connect(shortcut, &QShortcut::activated, this, &TfrmPrintQuantity::btnOKClick);
  }
  gridRegular_->installEventFilter(this);
  gridPattern_->installEventFilter(this);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pages_);
  layout->addWidget(buttons);
  resize(540, 340);

  SetPage(pgRegular);
  // The text has to be applied first: the check box and the grid below both read what it sets in
  // the label.
  visualLabel_->SetDesignsPrintQuantity(printQuantity_);
  chbAlternating_->setChecked(visualLabel_->IsAlternatingPrint);
  FillRegularGrid();
  // Alternating has no effect with fewer than two designs: a single quantity of 5 gives the text 5
  // whether the box is checked or not.
  chbAlternating_->setEnabled(gridRegular_->rowCount() >= 2);
  for (int row = 0; row < 4; ++row) AppendPatternRow();
}

// Defined here because the header only declares TVisualLabel and TClickOutsideFilter, and
// unique_ptr needs their full types to delete them.
TfrmPrintQuantity::~TfrmPrintQuantity() = default;

void TfrmPrintQuantity::SetPage(TPage page) { pages_->setCurrentIndex(page); }

// Adds a row per design of type dtLabel and skips the others, so a row number is not an index into
// VisualDesigns. ReadRegular puts out the quantities in this row order. The name column is
// read-only.
void TfrmPrintQuantity::FillRegularGrid() {
  gridRegular_->setRowCount(0);
  for (const TVisualDesign* design : *visualLabel_->VisualDesigns) {
    if (design->Source->DesignType() != dtLabel) continue;
    const int row = gridRegular_->rowCount();
    gridRegular_->insertRow(row);
    auto* name = new QTableWidgetItem(design->Source->Name());
    name->setFlags(name->flags() & ~Qt::ItemIsEditable);
    gridRegular_->setItem(row, 0, name);
    gridRegular_->setItem(row, 1, NumberItem(design->PrintQuantity));
  }
}

// A new row has no quantity text and a record count of 0. ReadPattern skips it until both are
// filled in, so unused rows do no harm to the pattern.
void TfrmPrintQuantity::AppendPatternRow() {
  const int row = gridPattern_->rowCount();
  gridPattern_->insertRow(row);
  gridPattern_->setItem(row, 0, new QTableWidgetItem);
  gridPattern_->setItem(row, 1, NumberItem(0));
}

// Commits and closes the open editor in both grids, including the one on the hidden page. The
// commit must come first, because closing the editor discards text that has not reached the cell.
void TfrmPrintQuantity::EndEdits() {
  for (QTableWidget* grid : {gridRegular_, gridPattern_}) {
    // The open editor of a cell is its index widget.
    const QModelIndex current = grid->currentIndex();
    if (QWidget* editor = current.isValid() ? grid->indexWidget(current) : nullptr) {
      Q_EMIT grid->itemDelegateForIndex(current)->commitData(editor);
      Q_EMIT grid->itemDelegateForIndex(current)->closeEditor(editor);
    }
  }
}

// Turns the quantity column into the print quantity text. A missing cell fails like an unreadable
// one, since ok stays false. A grid without rows succeeds with an empty Result.
bool TfrmPrintQuantity::ReadRegular() {
  Result.clear();
  std::vector<int> values;
  for (int row = 0; row < gridRegular_->rowCount(); ++row) {
    const QTableWidgetItem* item = gridRegular_->item(row, 1);
    bool ok = false;
    const int value = item ? item->text().trimmed().toInt(&ok) : 0;
    if (!ok) {
      const QTableWidgetItem* name = gridRegular_->item(row, 0);
      ErrorText = QString::fromUtf8("The print quantity of the design “%1” is not a whole number.")
                      .arg(name ? name->text() : QString());
      return false;
    }
    // Negative quantities count as 0, which skips the design: -3 is read as 0.
    values.push_back(std::max(value, 0));
  }
  if (values.empty()) return true;
  // The iterators may be dereferenced below because values is not empty here.
  const auto [smallest, largest] = std::minmax_element(values.begin(), values.end());
  QStringList parts;
  for (int value : values) parts << QString::number(value);
  // Quantities 2 and 3 give 2/3 when alternating and 2,3 when grouped. Equal grouped quantities
  // shrink to one number, so 2 and 2 give 2, while alternating keeps 2/2 because the slash carries
  // the mode.
  if (chbAlternating_->isChecked())
    Result = parts.join(u'/');
  else if (*smallest == *largest)
    Result = parts.front();
  else
    Result = parts.join(u',');
  return true;
}

// Keeps the rows that have a quantity text and a nonzero count and drops the rest without a
// message. Rows (1,0 | 6), (empty | 3) and (3 | 0) give the single pair (1,0 | 6). Pattern is set
// even when no row qualifies, which tells an empty pattern from none.
void TfrmPrintQuantity::ReadPattern() {
  TPrintQuantityPattern pattern;
  for (int row = 0; row < gridPattern_->rowCount(); ++row) {
    const QTableWidgetItem* quantity = gridPattern_->item(row, 0);
    if (!quantity || quantity->text().trimmed().isEmpty()) continue;
    const QTableWidgetItem* countItem = gridPattern_->item(row, 1);
    bool ok = false;
    const int count = countItem ? countItem->text().trimmed().toInt(&ok) : 0;
    if (ok && count != 0) pattern.emplace_back(quantity->text(), count);
  }
  Pattern = std::move(pattern);
}

// Clears the earlier outcome first, so a second attempt after an error does not carry over old
// values. Only a failed ReadRegular keeps the window open; the pattern page is accepted as it is.
void TfrmPrintQuantity::btnOKClick() {
  EndEdits();
  ErrorText.clear();
  Result.clear();
  Pattern.reset();
  if (pages_->currentIndex() == pgPattern) {
    ReadPattern();
  } else if (!ReadRegular()) {
    ShowQuestion(kCaption, ErrorText, {}, dbYes, 0, 0, dtError, {}, {}, HandleOfWindow(this));
    return;
  }
  accept();
}

void TfrmPrintQuantity::btnCancelClick() {
  EndEdits();
  Result.clear();
  Pattern.reset();
  reject();
}

// A window can receive several show events, so the filter is installed only if there is none yet.
void TfrmPrintQuantity::showEvent(QShowEvent* event) {
  if (!clickFilter_) {
    clickFilter_ = std::make_unique<TClickOutsideFilter>(*this);
    qApp->installEventFilter(clickFilter_.get());
  }
  QDialog::showEvent(event);
}

void TfrmPrintQuantity::hideEvent(QHideEvent* event) {
  // Whatever the result, the application's filters are as they were before the window showed.
  if (clickFilter_) {
    qApp->removeEventFilter(clickFilter_.get());
    clickFilter_.reset();
  }
  QDialog::hideEvent(event);
}

// Each activation on the Regular page, such as the return from another window, puts the cursor in
// the first design's quantity, ready for typing.
bool TfrmPrintQuantity::event(QEvent* event) {
  if (event->type() == QEvent::WindowActivate && gridRegular_->rowCount() > 0 &&
      pages_->currentIndex() == pgRegular) {
    gridRegular_->setFocus();
    gridRegular_->setCurrentCell(0, 1);
  }
  return QDialog::event(event);
}

// Handles keys of the pattern grid so that rows can be entered without the mouse. Returning true
// keeps the grid from also acting on the key.
bool TfrmPrintQuantity::eventFilter(QObject* watched, QEvent* event) {
  if (watched != gridPattern_ || event->type() != QEvent::KeyPress)
    return QDialog::eventFilter(watched, event);
  const auto* key = static_cast<QKeyEvent*>(event);
  const int row = gridPattern_->currentRow();
  const int column = gridPattern_->currentColumn();
  const bool lastRow = row == gridPattern_->rowCount() - 1;
  // Keypad keys carry KeypadModifier, so it is let through. Other combinations, such as
  // Ctrl+Enter, are not cell navigation.
  if (key->modifiers() != Qt::NoModifier && key->modifiers() != Qt::KeypadModifier) return false;
  if (key->key() == Qt::Key_Down && lastRow) {
    AppendPatternRow();
    gridPattern_->setCurrentCell(row + 1, std::max(column, 0));
    return true;
  }
  if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
    // Enter moves to the next cell; past the last one a new row starts.
    if (column < gridPattern_->columnCount() - 1) {
      // Without a current cell, row and column are both -1, and this selects cell (0, 0).
      gridPattern_->setCurrentCell(std::max(row, 0), column + 1);
    } else {
      // With four rows, Enter in row 3, column 1 appends row 4 and moves to its first cell. The
      // row has to exist before it can become current.
      if (lastRow) AppendPatternRow();
      gridPattern_->setCurrentCell(row + 1, 0);
    }
    return true;
  }
  return false;
}

}  // namespace kp
