/*
 * Shows records in a table with sorting, filtering, copy and paste, and a frozen left part that is
 * a second view laid over the first. Data passes from TPrintDataModel through
 * TPrintDataFilterModel to both views, which share one selection model. Positions count the header
 * as row 0 and the row numbers as column 0, so a display row is the filter model's row plus one,
 * while a real row counts in the source model. fFocusedSource and fFocusedColumn remember the
 * focus while a filter hides it. CreatePrintDataTable loads a table; UpdatePrintDataTable takes in
 * later changes of its records.
 */
#include "gui/datawindows/KestrelpadGrid.h"

#include "foundation/ContentType.h"
#include "foundation/LangConst.h"
#include "model/data/DataRec.h"
#include "model/settings/GridSettings.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTextDocument>
#include <QWheelEvent>

#include <algorithm>
#include <limits>

namespace kp {

namespace {

const QColor kFixedFill(0xF0, 0xF0, 0xF0);
const QColor kFixedSelectedFill(0xE6, 0xF1, 0xFF);
const QColor kErrorMark(0xD0, 0x20, 0x20);

// Turns a size meant for 96 dpi into pixels of the widget's screen. The integer division drops
// fractions: 25 at 144 dpi gives 3600 / 96 = 37.
int Scaled(const QWidget* widget, int pixelsAt96Dpi) {
  return pixelsAt96Dpi * widget->logicalDpiX() / 96;
}

// Null is accepted, so callers pass the result of FieldOfColumn on untested; a column without a
// field is then simply not the print-selection column.
bool IsSelectedForPrintField(const TFieldProps* field) {
  return field && field->FieldName == u"IsSelectedForPrint";
}

// Where a check box of the style's size sits in a cell: centred, 2 px left of the middle.
QRect CheckBoxRect(const QWidget* widget, const QRect& cell) {
  QStyleOptionButton option;
  const QRect box = widget->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, widget);
  // For a cell that starts at 100 and is 50 wide, with a 13 pixel box at 96 dpi, this gives 100 +
  // 37 / 2 - 2 = 116. Painting and hit testing share this rectangle, so a click counts where the
  // box is seen.
  const int left = cell.left() + (cell.width() - box.width()) / 2 - Scaled(widget, 2);
  const int top = cell.top() + (cell.height() - box.height()) / 2;
  return QRect(left, top, box.width(), box.height());
}

void DrawCheckBox(QPainter* painter, const QWidget* widget, const QRect& cell,
                  Qt::CheckState state) {
  QStyleOptionButton option;
  const QRect box = widget->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, widget);
  // A column dragged too narrow shows no box at all: a 13 pixel box needs a cell at least 19
  // pixels wide.
  if (cell.width() <= box.width() + 5) return;
  option.rect = CheckBoxRect(widget, cell);
  option.state = QStyle::State_Enabled;
  // Whatever is neither checked nor unchecked gets the mixed look, which the header uses when just
  // a part of the records is selected for printing.
  option.state |= state == Qt::Checked     ? QStyle::State_On
                  : state == Qt::Unchecked ? QStyle::State_Off
                                           : QStyle::State_NoChange;
  widget->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, painter, widget);
}

// The header, with the print-selection box drawn in its column.
// The line along the right edge of the frozen part, over its header and its cells.
void DrawFrozenDivider(QWidget* widget) {
  QPainter painter(widget);
  painter.setPen(QColor(0xA0, 0xA0, 0xA0));
  painter.drawLine(widget->width() - 1, 0, widget->width() - 1, widget->height() - 1);
}

// The header of both the grid and its frozen part. In a print-data grid it draws a check box in
// the print-selection column and keeps presses on that column to itself; the other sections behave
// as in Qt.
class TGridHeaderView : public QHeaderView {
 public:
  explicit TGridHeaderView(TKestrelpadGrid* grid) : QHeaderView(Qt::Horizontal, grid), fGrid(grid) {
    setSectionsClickable(true);
    setSectionsMovable(true);
    setHighlightSections(false);
  }

 protected:
  void paintSection(QPainter* painter, const QRect& rect, int section) const override {
    // The grid's own header is cut at the frozen edge, so a half-covered title starts where it can
    // be read and a fully covered section is skipped. The frozen view's header runs the same code
    // but paints its sections whole.
    QRect shown = rect;
    if (this == fGrid->horizontalHeader())
      shown.setLeft(std::max(rect.left(), fGrid->FrozenEdge()));
    if (shown.isEmpty()) return;
    painter->save();
    QHeaderView::paintSection(painter, shown, section);
    painter->restore();
    // The box is placed by the uncut rectangle, so it stays centred in the column while the column
    // scrolls beneath the frozen part.
    if (fGrid->IsPrintData && IsSelectedForPrintField(fGrid->DataModel()->FieldOfColumn(section))) {
      DrawCheckBox(painter, this, rect, TKestrelpadGrid::HeaderCheckState(fGrid->RecordStatistics));
    }
  }
  void paintEvent(QPaintEvent* event) override {
    QHeaderView::paintEvent(event);
    if (this != fGrid->horizontalHeader()) DrawFrozenDivider(viewport());
  }
  void mousePressEvent(QMouseEvent* event) override {
    const int section = logicalIndexAt(event->position().toPoint());
    // Returning without the base class means that no section counts as pressed, so this column
    // emits no sectionClicked and cannot be dragged. The handler is told whether Shift was held,
    // and the repaint afterwards picks up the statistics it may have changed.
    if (fGrid->IsPrintData && IsSelectedForPrintField(fGrid->DataModel()->FieldOfColumn(section))) {
      if (fGrid->OnHeaderCheckBoxClicked) {
        fGrid->OnHeaderCheckBoxClicked(event->modifiers().testFlag(Qt::ShiftModifier));
      }
      viewport()->update();
      return;
    }
    QHeaderView::mousePressEvent(event);
  }

 private:
  TKestrelpadGrid* fGrid;
};

}  // namespace

// Cell fills, check boxes, error marks and the editors of the field types.
class TGridItemDelegate : public QStyledItemDelegate {
 public:
  explicit TGridItemDelegate(TKestrelpadGrid* grid) : QStyledItemDelegate(grid), fGrid(grid) {}

  // Paints one cell in layers: the fill, then the text or the check box, then the grid lines, then
  // the error corner. The fill is chosen here and not left to the style, because it depends on the
  // grid's mode, its keyboard focus, its focused cell and the number of selected rows.
  void paint(QPainter* painter, const QStyleOptionViewItem& cell,
             const QModelIndex& index) const override {
    QStyleOptionViewItem option = cell;
    // In the grid itself a cell partly under the frozen columns is painted from their edge on, so
    // its text is not hidden. The frozen view uses this delegate class too and needs no cut.
    if (cell.widget == fGrid) option.rect.setLeft(std::max(cell.rect.left(), fGrid->FrozenEdge()));
    if (option.rect.isEmpty()) return;
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    const bool gridFocused = fGrid->hasFocus();
    const QPoint focus = fGrid->FocusedCell();
    // Counted from 1 to compare with FocusedCell, whose row 0 is the header.
    const int row = index.row() + 1;
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    const bool manySelected = fGrid->IsMoreThanOneRowSelected();
    QColor fill = Qt::white;
    const QColor highlight =
        fGrid->IsExcelStyle ? (gridFocused ? QColor(0xED, 0xF5, 0xFE) : QColor(0xF5, 0xF5, 0xF5))
                            : (gridFocused ? QColor(0xD3, 0xE9, 0xFE) : QColor(0xD3, 0xD3, 0xD3));
    // Outside Excel style each selected row is highlighted. In Excel style a single selected row
    // stays white, since the focus frame marks the place, and the highlight appears once two or
    // more rows are selected.
    if (!fGrid->IsExcelStyle) {
      if (selected) fill = highlight;
    } else if (manySelected && selected) {
      fill = highlight;
    }
    // The row-number column stays grey unless Excel style tints it for a selected row; there the
    // focused row's number is also bold.
    if (index.column() == 0) {
      fill = kFixedFill;
      if (fGrid->IsExcelStyle && selected) {
        fill = gridFocused ? kFixedSelectedFill : QColor(0xD3, 0xD3, 0xD3);
      }
      item.font.setBold(fGrid->IsExcelStyle && row == focus.y());
    } else if (fGrid->IsExcelStyle && row == focus.y() && index.column() == focus.x()) {
      fill = manySelected && selected ? highlight : QColor(Qt::white);
    }
    painter->fillRect(option.rect, fill);
    // The style would otherwise paint its own selection and focus look over the fill drawn just
    // above, and would switch the text to its selection colour.
    item.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
    item.backgroundBrush = Qt::NoBrush;
    item.palette.setColor(QPalette::Text, Qt::black);

    const bool checkBoxColumn = fGrid->DataModel()->IsCheckBoxColumn(index.column());
    if (checkBoxColumn) {
      // A check-box column draws no text. When the model gives no check state for the cell, just
      // the fill and the lines remain.
      const QVariant state = index.data(Qt::CheckStateRole);
      if (state.isValid()) {
        DrawCheckBox(painter, fGrid, option.rect, static_cast<Qt::CheckState>(state.toInt()));
      }
    } else {
      fGrid->style()->drawControl(QStyle::CE_ItemViewItem, &item, painter, fGrid);
    }
    // Both views switch Qt's grid off with setShowGrid(false), so each cell draws its own bottom
    // and right line. They come after the content so that the fill and the text do not cover them.
    painter->save();
    painter->setPen(QColor(0xE0, 0xE0, 0xE0));
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
    if (index.data(TPrintDataModel::ErrorRole).isValid()) {
      // An error note shows as a red corner; its text is the cell's tooltip.
      const int size = Scaled(fGrid, 7);
      const QPoint corner = option.rect.topRight();
      const QPoint points[] = {corner, corner - QPoint(size, 0), corner + QPoint(0, size)};
      painter->setPen(Qt::NoPen);
      painter->setBrush(kErrorMark);
      painter->drawPolygon(points, 3);
    }
    painter->restore();
  }

  // Chooses the editor by the field type that the model reports for the cell. setEditorData and
  // setModelData recognise these editors by their class, so a new kind of editor here needs a
  // branch in both of them.
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override {
    const auto type =
        static_cast<TFieldDataType>(index.data(TPrintDataModel::FieldTypeRole).toInt());
    switch (type) {
      case ptFloat: {
        auto* editor = new QDoubleSpinBox(parent);
        // A fresh QDoubleSpinBox accepts 0 to 99.99 with two decimals; without a wider range a
        // value such as 250 would already be changed when the editor opens.
        editor->setRange(-std::numeric_limits<double>::max(), std::numeric_limits<double>::max());
        editor->setDecimals(6);
        editor->setButtonSymbols(QAbstractSpinBox::NoButtons);
        return editor;
      }
      case ptInteger: {
        auto* editor = new QSpinBox(parent);
        // The default range of 0 to 99 would cut larger and negative numbers in the same way.
        editor->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
        editor->setButtonSymbols(QAbstractSpinBox::NoButtons);
        return editor;
      }
      case ptDate: {
        auto* editor = new QDateTimeEdit(parent);
        editor->setCalendarPopup(true);
        editor->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        return editor;
      }
      // No editor opens for a Boolean; its value changes through ToggleCheckBox, by mouse or
      // keyboard.
      case ptBoolean:
        return nullptr;
      default:
        return QStyledItemDelegate::createEditor(parent, option, index);
    }
  }

  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    const QVariant value = index.data(Qt::EditRole);
    if (auto* spin = qobject_cast<QDoubleSpinBox*>(editor)) {
      spin->setValue(value.toDouble());
    } else if (auto* spin = qobject_cast<QSpinBox*>(editor)) {
      spin->setValue(value.toInt());
    } else if (auto* date = qobject_cast<QDateTimeEdit*>(editor)) {
      const QDateTime time = value.toDateTime();
      // QDateTimeEdit cannot show an empty value, so a cell without a valid date starts at the
      // present moment.
      date->setDateTime(time.isValid() ? time : QDateTime::currentDateTime());
    } else if (auto* line = qobject_cast<QLineEdit*>(editor)) {
      line->setText(value.toString());
    } else {
      QStyledItemDelegate::setEditorData(editor, index);
    }
  }

  bool eventFilter(QObject* object, QEvent* event) override {
    auto* editor = qobject_cast<QWidget*>(object);
    if (editor && event->type() == QEvent::FocusOut) {
      // Leaving the grid for another control drops the edit; moving within the grid (or
      // into the editor's own popups) and switching windows keep the usual commit.
      const QWidget* to = QApplication::focusWidget();
      const auto reason = static_cast<QFocusEvent*>(event)->reason();
      const bool inGrid = to && (to == editor || editor->isAncestorOf(to) || to == fGrid ||
                                 fGrid->isAncestorOf(to));
      if (to && !inGrid && reason != Qt::ActiveWindowFocusReason &&
          reason != Qt::PopupFocusReason) {
        // Closing without commitData leaves the model's value as it was. The event is then passed
        // on, so the editor still handles its loss of focus.
        Q_EMIT closeEditor(editor, NoHint);
        return false;
      }
    }
    if (editor && event->type() == QEvent::KeyPress && !fGrid->UseTabInTables) {
      const auto* key = static_cast<QKeyEvent*>(event);
      const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
      // Ctrl+Tab and Alt+Tab are not taken here, as they usually switch pages or windows.
      // Shift+Tab arrives as Key_Backtab and moves the focus backwards.
      if (tab && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        // Tab leaves the grid instead of editing the next cell.
        Q_EMIT commitData(editor);
        // The commit has to come first, because closing the editor gives up the widget that holds
        // the typed value.
        Q_EMIT closeEditor(editor, NoHint);
        fGrid->focusNextPrevChild(key->key() == Qt::Key_Tab);
        return true;
      }
    }
    return QStyledItemDelegate::eventFilter(object, event);
  }

  void setModelData(QWidget* editor, QAbstractItemModel* model,
                    const QModelIndex& index) const override {
    if (auto* spin = qobject_cast<QDoubleSpinBox*>(editor)) {
      model->setData(index, spin->value());
    } else if (auto* spin = qobject_cast<QSpinBox*>(editor)) {
      // The value is widened to 64 bits, so an integer cell reaches the model as qint64 and not as
      // int.
      model->setData(index, qint64(spin->value()));
    } else if (auto* date = qobject_cast<QDateTimeEdit*>(editor)) {
      model->setData(index, date->dateTime());
    } else if (auto* line = qobject_cast<QLineEdit*>(editor)) {
      model->setData(index, line->text());
    } else {
      QStyledItemDelegate::setModelData(editor, model, index);
    }
  }

 private:
  TKestrelpadGrid* fGrid;
};

// Column 0 and the frozen columns, laid over the left of the grid's viewport. It shares the
// grid's models and selection, follows its rows and passes the keyboard focus to the grid.
class TFrozenColumnsView : public QTableView {
 public:
  // Copies the grid's look and behaviour once, at creation, and then keeps in step through
  // signals. Column order, widths, visibility and the view's own geometry come later from
  // UpdateFrozenView.
  explicit TFrozenColumnsView(TKestrelpadGrid* grid) : QTableView(grid), fGrid(grid) {
    setModel(grid->model());
    // This has to follow setModel, which gives a view a new selection model of its own. With the
    // shared one a row selected on either side is selected on both, and there is one current cell
    // for the two views.
    setSelectionModel(grid->selectionModel());
    auto* header = new TGridHeaderView(grid);
    setHorizontalHeader(header);
    // Columns are not dragged here, since UpdateFrozenView imposes the order of the grid's header.
    header->setSectionsMovable(false);
    header->setSortIndicatorShown(true);
    header->setDefaultAlignment(grid->horizontalHeader()->defaultAlignment());
    header->setMinimumSectionSize(grid->horizontalHeader()->minimumSectionSize());
    header->setFixedHeight(grid->horizontalHeader()->height());
    header->setSortIndicator(grid->horizontalHeader()->sortIndicatorSection(),
                             grid->horizontalHeader()->sortIndicatorOrder());
    setItemDelegate(new TGridItemDelegate(grid));
    setSelectionBehavior(grid->selectionBehavior());
    setSelectionMode(grid->selectionMode());
    setEditTriggers(grid->editTriggers());
    // From here on the settings suit an overlay: no frame or scroll bars that would take up space,
    // and no lines besides those the delegate paints.
    setShowGrid(false);
    setWordWrap(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollMode(ScrollPerPixel);
    setVerticalScrollMode(grid->verticalScrollMode());
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(grid->verticalHeader()->defaultSectionSize());
    setFocusPolicy(Qt::NoFocus);
    // Together with Qt::NoFocus this leaves the grid as the one that gets the keys, also after a
    // click on a frozen cell.
    setFocusProxy(grid);
    // Below the last row the grid's own viewport shows through (with its no-data note).
    viewport()->setAutoFillBackground(false);

    connect(header, &QHeaderView::sectionClicked, grid,
            [grid](int section) { grid->SortByHeaderClick(section); });
    // A width dragged in the frozen header is handed to the grid, whose own signal leads back to
    // UpdateFrozenView. The comparison ends that circle once both widths agree, and size 0, which
    // means hiding, is not passed on.
    connect(header, &QHeaderView::sectionResized, grid, [this](int column, int, int size) {
      if (size > 0 && !isColumnHidden(column) && fGrid->columnWidth(column) != size)
        fGrid->setColumnWidth(column, size);
    });
    // The grid sets the arrow in its own header, both for clicks there and for clicks here; this
    // copies it.
    connect(grid->horizontalHeader(), &QHeaderView::sortIndicatorChanged, header,
            &QHeaderView::setSortIndicator);
    // Hiding a row resizes it to 0 first, so the size alone tells hidden from shown.
    connect(grid->verticalHeader(), &QHeaderView::sectionResized, this,
            [this](int row, int, int size) { FollowRow(row, size); });
    // Rows hidden before this view existed sent their signals to nobody, so their state is fetched
    // once. The loop is spared when no row is hidden.
    if (grid->verticalHeader()->hiddenSectionCount() > 0) {
      for (int row = 0; row < grid->model()->rowCount(); ++row)
        FollowRow(row, grid->isRowHidden(row) ? 0 : grid->rowHeight(row));
    }
    // The grid's scroll bar leads; the guard keeps a range not yet updated here from
    // pulling the grid back.
    connect(grid->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this](int value) { FollowGrid(value); });
    // Setting a value beyond the present range is cut by the scroll bar. When the range grows
    // afterwards, the grid's position is applied again.
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this,
            [this] { FollowGrid(fGrid->verticalScrollBar()->value()); });
    // Scrolling that starts in this view, for example when a frozen cell is made visible, moves
    // the grid too.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, grid, [this](int value) {
      if (!fFollowing) fGrid->verticalScrollBar()->setValue(value);
    });
  }

  // Scrolls this view to the grid's position. While fFollowing is set the resulting valueChanged
  // is not sent back, so a value cut by a shorter range here cannot move the grid.
  void FollowGrid(int value) {
    fFollowing = true;
    verticalScrollBar()->setValue(value);
    fFollowing = false;
  }
  // Size 0 means a hidden row. The height is set only for shown rows, after the row has been made
  // visible.
  void FollowRow(int row, int size) {
    setRowHidden(row, size == 0);
    if (size > 0) setRowHeight(row, size);
  }
  // Opens the edit that TKestrelpadGrid::edit hands over. The editor then belongs to this view,
  // which is why IsEditing of the grid asks both views.
  bool EditCell(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    return edit(index, trigger, event);
  }
  bool IsEditing() const { return state() == EditingState; }

 protected:
  // With the wheel always handled by the grid, both parts scroll together and Shift+wheel works
  // over the frozen columns as well.
  void wheelEvent(QWheelEvent* event) override { fGrid->wheelEvent(event); }
  void mousePressEvent(QMouseEvent* event) override {
    const QPoint point = event->position().toPoint();
    const QModelIndex index = indexAt(point);
    // The hit is tested before the base class handles the press, because that may scroll the cell
    // away from under the pointer. The toggle comes afterwards, when the cell is already current
    // and selected.
    const bool onBox = !fGrid->IsPrintData && index.isValid() &&
                       fGrid->DataModel()->IsCheckBoxColumn(index.column()) &&
                       CheckBoxRect(fGrid, visualRect(index)).contains(point);
    QTableView::mousePressEvent(event);
    if (onBox) fGrid->ToggleCheckBox(index);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    QTableView::mouseReleaseEvent(event);
    fGrid->RestartSelectionTimer();
  }
  void paintEvent(QPaintEvent* event) override {
    QTableView::paintEvent(event);
    // The grid's own frame lies beneath this view, so the frame of a frozen cell is drawn here.
    if (fGrid->fModel->rowCount() > 0 && !fGrid->IsEntireRowSelection) fGrid->DrawFocusFrame(this);
    DrawFrozenDivider(viewport());
  }

 private:
  TKestrelpadGrid* fGrid;
  bool fFollowing = false;
};

// Sets up the model chain and the header before connecting to them. Selection starts with whole
// rows and several at a time; the frozen view is created later, on the first positive frozen
// count.
TKestrelpadGrid::TKestrelpadGrid(QWidget* parent)
    : QTableView(parent),
      fModel(new TPrintDataModel(this)),
      fFilterModel(new TPrintDataFilterModel(this)) {
  fFilterModel->setSourceModel(fModel);
  // The header is replaced before the connections below are made; made earlier, they would belong
  // to the header that Qt creates by default and be lost with it.
  setHorizontalHeader(new TGridHeaderView(this));
  setModel(fFilterModel);
  setItemDelegate(new TGridItemDelegate(this));
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setShowGrid(false);
  setWordWrap(false);
  // Qt's own sorting stays off, because SortByHeaderClick needs a third, unsorted state and
  // columns that refuse to sort.
  setSortingEnabled(false);
  setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                  QAbstractItemView::AnyKeyPressed);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setDefaultSectionSize(Scaled(this, 25));
  horizontalHeader()->setFixedHeight(Scaled(this, 30));
  horizontalHeader()->setMinimumSectionSize(Scaled(this, 8));
  horizontalHeader()->setSortIndicatorShown(true);
  horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  connect(horizontalHeader(), &QHeaderView::sectionClicked, this,
          [this](int section) { SortByHeaderClick(section); });
  // Both signals have the same three int parameters, so one loop serves them. Either one can
  // change which columns are frozen or how wide that part is.
  for (auto signal : {&QHeaderView::sectionMoved, &QHeaderView::sectionResized}) {
    connect(horizontalHeader(), signal, this, [this] { UpdateFrozenView(); });
  }
  connect(horizontalHeader(), &QHeaderView::sectionCountChanged, this,
          [this] { UpdateFrozenView(); });
  setTabKeyNavigation(true);
  // Selection changes are handled 100 ms after the last key or mouse release; a quick series of
  // them leads to one call.
  fTimerAfterSelectRow.setSingleShot(true);
  fTimerAfterSelectRow.setInterval(100);
  connect(&fTimerAfterSelectRow, &QTimer::timeout, this, [this] { ActualizeSelectedRows(); });
}

// Receives clicks from the headers of both views. The row numbers and, in a print-data grid, the
// print-selection column do not sort.
void TKestrelpadGrid::SortByHeaderClick(int section) {
  if (IsPrintData && IsSelectedForPrintField(fModel->FieldOfColumn(section))) return;
  if (section == 0) return;
  const bool sorted = fFilterModel->SortedColumn() == section;
  // One click cycles ascending, descending, unsorted; Ctrl on a sorted column unsorts at once.
  if (sorted && (QApplication::keyboardModifiers().testFlag(Qt::ControlModifier) ||
                 fFilterModel->SortOrder() == Qt::DescendingOrder)) {
    RemoveSortOrder();
    return;
  }
  // The first click on column 3 sorts ascending, the second descending, and the third ends in
  // RemoveSortOrder above. Another column starts again with ascending.
  const Qt::SortOrder order = sorted ? Qt::DescendingOrder : Qt::AscendingOrder;
  fFilterModel->sort(section, order);
  horizontalHeader()->setSortIndicator(section, order);
}

// Returns to the order of the source model. The selection is dropped, while the focus stays on the
// same record wherever that now stands; a record hidden by the filter cannot be made current and
// is left alone.
void TKestrelpadGrid::RemoveSortOrder() {
  // Copied first, since changes of the current cell overwrite fFocusedSource through
  // currentChanged. Being persistent, the copy follows its record.
  const QPersistentModelIndex focused = fFocusedSource;
  fFilterModel->sort(-1);
  horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
  selectionModel()->clearSelection();
  if (focused.isValid() && !fFilterModel->IsSourceRowFiltered(focused.row()))
    selectionModel()->setCurrentIndex(fFilterModel->mapFromSource(focused),
                                      QItemSelectionModel::NoUpdate);
  viewport()->update();
  if (OnSortOrderRemoved) OnSortOrderRemoved();
}

bool TKestrelpadGrid::IsEditing() const {
  return state() == EditingState || (fFrozenView && fFrozenView->IsEditing());
}

// Negative counts become 0. The overlay is created when first needed and kept afterwards; a count
// of 0 hides it.
void TKestrelpadGrid::SetFrozenColumnCount(int count) {
  fFrozenColumnCount = std::max(0, count);
  if (fFrozenColumnCount > 0 && !fFrozenView) fFrozenView = new TFrozenColumnsView(this);
  UpdateFrozenView();
}

// Goes by the position in the header, not by the column number, so a column moved to the left
// becomes frozen. Position 0 comes on top of the count: with a count of 2 the positions 0, 1 and 2
// are frozen.
bool TKestrelpadGrid::IsFrozenColumn(int column) const {
  return fFrozenColumnCount > 0 && column >= 0 && column < ColumnCount() &&
         horizontalHeader()->visualIndex(column) <= fFrozenColumnCount;
}

// Null means that nothing is frozen now, even if an overlay from an earlier count still exists, so
// callers test this and not fFrozenView.
QTableView* TKestrelpadGrid::FrozenView() const {
  return fFrozenColumnCount > 0 ? fFrozenView : nullptr;
}

int TKestrelpadGrid::FrozenWidth() const {
  if (fFrozenColumnCount <= 0) return 0;
  int width = 0;
  // A count larger than the table is cut to the last column. With a count of 2 and widths of 50,
  // 100 and 80 the result is 230; hidden columns add 0.
  const int last = std::min(fFrozenColumnCount, ColumnCount() - 1);
  for (int visual = 0; visual <= last; ++visual)
    width += horizontalHeader()->sectionSize(horizontalHeader()->logicalIndex(visual));
  return width;
}

// The x position in the viewport where uncovered cells begin, or 0 without a visible overlay. The
// overlay's geometry is measured in the grid, hence the subtraction of the viewport's own offset.
int TKestrelpadGrid::FrozenEdge() const {
  if (!FrozenView() || fFrozenView->isHidden()) return 0;
  return fFrozenView->geometry().right() + 1 - viewport()->x();
}

// Brings the overlay in line with the grid's header, size and scroll position. It runs after each
// move, resize or column change, so it changes only what differs where a change would send
// signals.
void TKestrelpadGrid::UpdateFrozenView() {
  if (!fFrozenView) return;
  if (fFrozenColumnCount <= 0) {
    fFrozenView->hide();
    return;
  }
  // The frozen view shows the grid's first columns in the grid's order and widths.
  QHeaderView* header = horizontalHeader();
  QHeaderView* frozen = fFrozenView->horizontalHeader();
  for (int visual = 0; visual < header->count() && visual < frozen->count(); ++visual) {
    const int column = header->logicalIndex(visual);
    // Going from left to right, each position already handled stays right: the wanted column is
    // always found at or after the current position and moved forward to it.
    if (frozen->visualIndex(column) != visual)
      frozen->moveSection(frozen->visualIndex(column), visual);
    // A hidden section reports width 0 and is therefore hidden in the overlay too.
    const int width = header->sectionSize(column);
    const bool shown = visual <= fFrozenColumnCount && width > 0;
    fFrozenView->setColumnHidden(column, !shown);
    if (shown) fFrozenView->setColumnWidth(column, width);
  }
  fFrozenView->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());
  const QRect area = viewport()->geometry();
  // The overlay covers the header as well as the cells, so it starts at the header's top, or at
  // the viewport's when the header is hidden. Its width never exceeds the viewport.
  const int top = header->isHidden() ? area.top() : header->geometry().top();
  fFrozenView->setGeometry(area.left(), top, std::min(FrozenWidth(), area.width()),
                           area.bottom() - top + 1);
  fFrozenView->FollowGrid(verticalScrollBar()->value());
  fFrozenView->show();
  fFrozenView->raise();
}

void TKestrelpadGrid::updateGeometries() {
  QTableView::updateGeometries();
  UpdateFrozenView();
}

void TKestrelpadGrid::resizeEvent(QResizeEvent* event) {
  QTableView::resizeEvent(event);
  UpdateFrozenView();
}

void TKestrelpadGrid::scrollTo(const QModelIndex& index, ScrollHint hint) {
  if (!FrozenView() || !index.isValid()) {
    QTableView::scrollTo(index, hint);
    return;
  }
  // Frozen cells need no sideways scrolling; other cells must not end under the frozen part.
  QScrollBar* bar = horizontalScrollBar();
  // The position is kept because the base class does not know about the overlay and may scroll
  // sideways for a cell that is visible there; for a frozen cell it is put back.
  const int offset = bar->value();
  QTableView::scrollTo(index, hint);
  if (IsFrozenColumn(index.column())) {
    bar->setValue(offset);
    return;
  }
  const int left = columnViewportPosition(index.column());
  const int frozenWidth = FrozenWidth();
  // Horizontal scrolling is per pixel, so the missing distance can be used directly: a cell at 100
  // under a frozen part of 150 moves 50 to the right.
  if (left < frozenWidth) bar->setValue(bar->value() - (frozenWidth - left));
}

bool TKestrelpadGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
  // A print-data value of one blank marks a cell that is not edited.
  if (IsPrintData && index.isValid() && trigger != NoEditTriggers &&
      index.data(Qt::EditRole).toString() == QLatin1String(" "))
    return false;
  // A frozen cell is edited in the view that shows it.
  if (FrozenView() && index.isValid() && IsFrozenColumn(index.column()) &&
      fFrozenView->isVisible()) {
    return fFrozenView->EditCell(index, trigger, event);
  }
  return QTableView::edit(index, trigger, event);
}

void TKestrelpadGrid::ApplyTabSetting() {
  // With Tab moving between cells the grid is no tab stop of its window.
  setFocusPolicy(UseTabInTables ? Qt::ClickFocus : Qt::StrongFocus);
}

// The item view's version turns Tab into a step to the next cell. With UseTabInTables off the
// QWidget version is called directly, so the focus goes to the next control.
bool TKestrelpadGrid::focusNextPrevChild(bool next) {
  if (!UseTabInTables) return QWidget::focusNextPrevChild(next);
  return QTableView::focusNextPrevChild(next);
}

void TKestrelpadGrid::showEvent(QShowEvent* event) {
  ApplyTabSetting();
  QTableView::showEvent(event);
  UpdateFrozenView();
}

// Loads records with one column per field: fields[i] becomes column i + 1, because column 0 holds
// the row numbers. Without gridSettings the columns are shown in their present widths. With them,
// widths and visibility come from there, and columns not yet known are added.
void TKestrelpadGrid::CreatePrintDataTable(TDataRecords* records,
                                           const std::vector<TFieldProps*>& fields,
                                           bool isRecordDetails, bool isTestLoadTable,
                                           TGridSettings* gridSettings) {
  Q_UNUSED(isTestLoadTable);
  setUpdatesEnabled(false);
  // Filter and sort order refer to column numbers of the table being replaced, so both go before
  // SetTable brings in the new columns.
  fFilterModel->ClearFilter();
  fFilterModel->sort(-1);
  horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
  fModel->SetTable(records, fields);
  for (int visual = 0; visual < fModel->columnCount(); ++visual) {
    // Saved column orders of an earlier table do not apply to this one.
    const int logical = horizontalHeader()->logicalIndex(visual);
    if (logical != visual)
      horizontalHeader()->moveSection(horizontalHeader()->visualIndex(visual), visual);
  }
  setColumnWidth(0, Scaled(this, isRecordDetails ? 30 : 50));
  setColumnHidden(0, false);
  const TFieldProps* printQuantity = nullptr;
  for (const TFieldProps* field : fields) {
    if (field->FieldName == u"PrintQuantity") printQuantity = field;
  }
  for (size_t i = 0; i < fields.size(); ++i) {
    const int column = static_cast<int>(i) + 1;
    TFieldProps* field = fields[i];
    int width = columnWidth(column);
    bool visible = true;
    if (IsSelectedForPrintField(field)) {
      // This column takes its width from the field each time and has no entry in the settings.
      width = Scaled(this, field->DefColWidth);
    } else if (gridSettings) {
      // The prefix keeps two entries for one field, so the details table and the main table can
      // have different widths and visibility.
      const QString key = isRecordDetails
                              ? QStringLiteral("RecordDetails.") + field->TemplateVarName()
                              : field->TemplateVarName();
      TGridColumnProps* props = gridSettings->Columns.GetProp(key);
      if (!props) {
        auto added = std::make_unique<TGridColumnProps>();
        added->Name = key;
        // The width is stored in scaled pixels and used below without scaling it again.
        added->Width = Scaled(this, field->DefColWidth);
        added->Visible = field->DefColVisible;
        // The plain pointer stays valid, since moving the unique_ptr into the list hands over the
        // object without relocating it.
        props = added.get();
        gridSettings->Columns.Items.push_back(std::move(added));
      }
      width = props->Width;
      visible = props->Visible;
    }
    // The label and print quantity columns are shown even if the settings say hidden.
    if (field->FieldName == u"label" || field == printQuantity) visible = true;
    setColumnWidth(column, width);
    setColumnHidden(column, !visible);

    QString hint;
    if (IsSelectedForPrintField(field)) {
      hint = LangConst("cMsg586");
    } else {
      // Image and BLOB fields, the label's creation date and fields computed by a formula are not
      // typed in by hand. A formula that is empty after its content type marker is removed does
      // not count.
      const bool readOnly = field->FieldName == u"LabelCreateDate" ||
                            field->FieldName == u"ExcelEmbeddedImage" ||
                            field->FieldDataType() == ptBLOB ||
                            !StripContentTypeMarker(field->FormulaToGetFieldValue).isEmpty();
      fModel->SetColumnReadOnly(column, readOnly);
      if (field->FieldName == u"LabelCreateDate" || field->FieldName == u"ExcelEmbeddedImage") {
        hint = field->TemplateVarName();
      } else if (field->FieldPurposeType != fptCatalogField) {
        hint = field->GetHint();
        if (field == printQuantity) hint += QStringLiteral("\r\n\r\n") + LangConst("cMsg103");
      } else {
        hint = field->TemplateVarName();
      }
    }
    fModel->setHeaderData(column, Qt::Horizontal, hint, Qt::ToolTipRole);
  }
  // Detail and test tables are not split. For other tables without settings the present frozen
  // count remains.
  if (isRecordDetails || isTestLoadTable) {
    SetFrozenColumnCount(0);
  } else if (gridSettings) {
    SetFrozenColumnCount(gridSettings->FrozenCols);
  }
  ApplyTabSetting();
  setUpdatesEnabled(true);
  // RowCount includes the header, so more than 1 means at least one data row.
  if (RowCount() > 1 && ColumnCount() > 1) SetFocusedCell(1, 1);
}

// Takes in changed records without losing the filter or the user's place. If the focused row has
// gone, the focus lands on the nearest possible position: from row 8 with 5 rows left it goes to
// row 5.
void TKestrelpadGrid::UpdatePrintDataTable() {
  const QPoint before = FocusedCell();
  // The filter is copied before the model changes and set again afterwards, so new and edited
  // records are judged by it. An empty table gets an empty filter.
  const TGridFilterItem filter = fFilterModel->Filter();
  fModel->RecordsChanged();
  if (fFilterModel->HasFilterItems()) {
    ApplyFilter(fModel->rowCount() == 0 ? TGridFilterItem() : filter);
  }
  // A focused row that went away leaves the view without a focus; it is clamped from where
  // it was.
  QPoint focus = FocusedCell();
  if (focus.y() < 1 && !IsFocusFiltered()) focus = before;
  if (RowCount() > 1 && ColumnCount() > 1) {
    const int row = std::clamp(focus.y(), 1, RowCount() - 1);
    const int column = std::clamp(focus.x(), 1, ColumnCount() - 1);
    // A focus that the filter hides is kept as it is, so it can return when the filter is removed.
    if (fFilterModel->HasFilterItems() && IsFocusFiltered()) {
      viewport()->update();
      return;
    }
    if (focus != QPoint(column, row)) SetFocusedCell(column, row);
    // A selection that survived is not touched; the focused row is selected only when there is
    // none.
    if (SelectedRows().empty()) SelectRow(row);
  }
  viewport()->update();
}

// Counts the header: 5 shown records give 6, and valid data rows run from 1 to RowCount() - 1.
int TKestrelpadGrid::RowCount() const { return fFilterModel->rowCount() + 1; }

int TKestrelpadGrid::ColumnCount() const { return fModel->columnCount(); }

// Row 0 and negative rows give an invalid index, which callers use to take the focus away.
QModelIndex TKestrelpadGrid::DisplayIndex(int column, int row) const {
  return fFilterModel->index(row - 1, column);
}

// Returns column and row as x and y. Without a current cell the row is -1, but the last column is
// still given, so a later focus can go back to it.
QPoint TKestrelpadGrid::FocusedCell() const {
  const QModelIndex current = currentIndex();
  if (!current.isValid()) return QPoint(fFocusedColumn, -1);
  return QPoint(current.column(), current.row() + 1);
}

// Moves the focus without changing the selection. A row outside the data removes the focus and
// also forgets the remembered record, so it no longer counts as hidden by the filter.
void TKestrelpadGrid::SetFocusedCell(int column, int row) {
  const QModelIndex index = DisplayIndex(column, row);
  if (column >= 0) fFocusedColumn = column;
  selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
  if (!index.isValid()) fFocusedSource = QPersistentModelIndex();
  if (index.isValid()) scrollTo(index);
}

// Sorted in descending order, display row 1 of three records is real row 3. Values below 1 come
// back unchanged, and a row that does not exist gives -1.
int TKestrelpadGrid::GetRealRowFromDisplayRow(int row) const {
  if (row < 1) return row;
  const QModelIndex source = fFilterModel->mapToSource(DisplayIndex(0, row));
  return source.isValid() ? source.row() + 1 : -1;
}

// The way back; -1 here also means that the filter hides the row.
int TKestrelpadGrid::GetDisplayRowFromRealRow(int row) const {
  if (row < 1) return row;
  const QModelIndex display = fFilterModel->mapFromSource(fModel->index(row - 1, 0));
  return display.isValid() ? display.row() + 1 : -1;
}

bool TKestrelpadGrid::IsRowSelected(int row) const {
  return row >= 1 && selectionModel()->isRowSelected(row - 1, QModelIndex());
}

// Adds the row to the selection and keeps what was selected before. Rows out of range, such as the
// -1 of a hidden record, are ignored.
void TKestrelpadGrid::SelectRow(int row) {
  if (row < 1 || row >= RowCount()) return;
  selectionModel()->select(DisplayIndex(0, row),
                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// selectedRows lists just the rows selected in full; Qt gives no fixed order, hence the sorting.
std::vector<int> TKestrelpadGrid::SelectedRows() const {
  std::vector<int> rows;
  for (const QModelIndex& index : selectionModel()->selectedRows()) rows.push_back(index.row() + 1);
  std::sort(rows.begin(), rows.end());
  return rows;
}

// Counts a row as soon as one of its cells is selected. Two separate cells in row 4 form two
// ranges, so duplicates are removed after the sorting.
std::vector<int> TKestrelpadGrid::RowsWithSelectedCells() const {
  std::vector<int> rows;
  for (const QItemSelectionRange& range : selectionModel()->selection())
    for (int row = range.top(); row <= range.bottom(); ++row) rows.push_back(row + 1);
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  return rows;
}

bool TKestrelpadGrid::IsMoreThanOneRowSelected() const {
  // Ranges of whole rows or of single cells; a row counts once however many cells it has.
  int firstRow = -1;
  for (const QItemSelectionRange& range : selectionModel()->selection()) {
    if (range.height() > 1) return true;
    // Single-cell ranges in row 4 alone do not count as several rows; one in row 4 and one in row
    // 6 do.
    if (firstRow >= 0 && range.top() != firstRow) return true;
    firstRow = range.top();
  }
  return false;
}

Qt::CheckState TKestrelpadGrid::HeaderCheckState(const TRecordStatistics* statistics) {
  // Testing for zero first makes an empty table unchecked, although 0 of 0 would also be equal.
  // With 5 records, 5 selected is checked and 2 is mixed.
  if (!statistics || statistics->SelectedForPrintRecordCount == 0) return Qt::Unchecked;
  if (statistics->SelectedForPrintRecordCount == statistics->RecordCount) return Qt::Checked;
  return Qt::PartiallyChecked;
}

// Tells a focus hidden by the filter from no focus at all: there is no current cell, but the
// remembered record still exists and the filter rejects it.
bool TKestrelpadGrid::IsFocusFiltered() const {
  if (!fFilterModel->HasFilterItems() || currentIndex().isValid() || !fFocusedSource.isValid()) {
    return false;
  }
  return fFilterModel->IsSourceRowFiltered(fFocusedSource.row());
}

// Checked before the timer is started, so an unfiltered grid never runs it.
bool TKestrelpadGrid::NeedToActualizeSelectedRows() const {
  if (!fFilterModel->HasFilterItems()) return false;
  return IsFocusFiltered() || IsMoreThanOneRowSelected();
}

void TKestrelpadGrid::ActualizeSelectedRows() {
  // The filter model drops the rows it hides from the selection; what is left to do is to
  // move a focus the filter hid onto the first selected row it shows.
  if (!NeedToActualizeSelectedRows() || !IsFocusFiltered()) return;
  const int row = GetFirstVisibleSelectedRow();
  if (row < 1) return;
  SetFocusedCell(fFocusedColumn, row);
}

bool TKestrelpadGrid::IsCurrentFocusVisible() const {
  const QPoint focus = FocusedCell();
  return focus.y() >= 1 && focus.y() < RowCount() && !isRowHidden(focus.y() - 1);
}

bool TKestrelpadGrid::IsGridShowAnyRow() const { return RowCount() > 1; }

// SelectedRows is sorted, so the first match is the topmost.
int TKestrelpadGrid::GetFirstVisibleSelectedRow() const {
  for (int row : SelectedRows()) {
    if (!isRowHidden(row - 1)) return row;
  }
  return -1;
}

// Selects and focuses the first or last row that is not hidden. If no such row or column exists,
// the selection is still cleared and the focus stays where it was.
void TKestrelpadGrid::SetFocusToVisibleCell(bool last, bool preserveColumn) {
  int row = -1;
  for (int i = 1; i < RowCount(); ++i) {
    // With 5 data rows RowCount is 6, so searching from the end tries 5, 4, 3, 2 and 1.
    const int r = last ? RowCount() - i : i;
    if (!isRowHidden(r - 1)) {
      row = r;
      break;
    }
  }
  int column = -1;
  if (preserveColumn) {
    column = FocusedCell().x();
  } else {
    for (int c = 1; c < ColumnCount(); ++c) {
      if (!isColumnHidden(c)) {
        column = c;
        break;
      }
    }
  }
  selectionModel()->clearSelection();
  if (row >= 1 && column >= 1) {
    SelectRow(row);
    SetFocusedCell(column, row);
  }
}

void TKestrelpadGrid::SetFocusToFirstVisibleCell(bool preserveColumn) {
  SetFocusToVisibleCell(false, preserveColumn);
}

void TKestrelpadGrid::SetFocusToLastVisibleCell(bool preserveColumn) {
  SetFocusToVisibleCell(true, preserveColumn);
}

// Makes the row the only selected one and keeps the column. A row such as -1 clears both selection
// and focus.
void TKestrelpadGrid::SetFocusToRow(int row) {
  const int column = FocusedCell().x();
  selectionModel()->clearSelection();
  if (row >= 1 && row < RowCount()) SelectRow(row);
  SetFocusedCell(column, row);
}

// Focusing the same cell again scrolls it back into view.
void TKestrelpadGrid::ResetCurrentFocus() {
  const QPoint focus = FocusedCell();
  if (focus.y() >= 1) SetFocusedCell(focus.x(), focus.y());
}

void TKestrelpadGrid::StayFocusOnCurrentOrClearSelections() {
  if (IsCurrentFocusVisible()) {
    ResetCurrentFocus();
  } else {
    SetFocusToRow(-1);
  }
}

void TKestrelpadGrid::StayFocusOnCurrentOrSetFocusToFirstVisibleCell() {
  if (IsCurrentFocusVisible()) {
    ResetCurrentFocus();
  } else {
    SetFocusToFirstVisibleCell(true);
  }
}

void TKestrelpadGrid::StayFocusOnCurrentOrSetFocusToLastVisibleCell() {
  if (IsCurrentFocusVisible()) {
    ResetCurrentFocus();
  } else {
    SetFocusToLastVisibleCell(true);
  }
}

void TKestrelpadGrid::SearchAllColumns(const QString& searchText,
                                       const std::vector<int>* onlyInColumns,
                                       bool onlyApplyFilter) {
  // Blanks and control characters are cut from both ends. If nothing is left, the filter stays
  // empty and all rows are shown.
  qsizetype first = 0;
  qsizetype last = searchText.size();
  while (first < last &&
         (searchText[first].isSpace() || searchText[first].category() == QChar::Other_Control))
    ++first;
  while (last > first && (searchText[last - 1].isSpace() ||
                          searchText[last - 1].category() == QChar::Other_Control))
    --last;
  const QString text = searchText.mid(first, last - first);
  TGridFilterItem filter;
  if (!text.isEmpty()) {
    filter.Text = text;
    // Without a column list only columns 1 to 10 are searched. A list is followed whatever its
    // numbers, so column 14 can be searched by naming it.
    for (int column = 1; column < ColumnCount(); ++column) {
      if (onlyInColumns) {
        if (std::find(onlyInColumns->begin(), onlyInColumns->end(), column) ==
            onlyInColumns->end()) {
          continue;
        }
      } else if (column > 10) {
        break;
      }
      filter.Columns.push_back(column);
    }
  }
  ApplyFilter(std::move(filter));
  // With onlyApplyFilter the caller places the focus; otherwise a visible focus is scrolled to and
  // a hidden one moves to the first selected row.
  if (!onlyApplyFilter) {
    ResetCurrentFocus();
    ActualizeSelectedRows();
  }
}

// The conditions go into a new filter item, so they replace an earlier search text and do not add
// to it.
void TKestrelpadGrid::SetFilterConditions(std::vector<TGridFilterCondition> conditions) {
  TGridFilterItem filter;
  filter.Conditions = std::move(conditions);
  ApplyFilter(std::move(filter));
}

// Gives the records as the user sees them. Two or more selected rows limit the result to those
// rows; a single one does not, so the whole filtered and sorted list is returned.
std::vector<TDataRec*> TKestrelpadGrid::RecordsInGridOrder() const {
  std::vector<TDataRec*> records;
  TDataRecords* data = fModel->Records();
  if (!data) return records;
  const bool onlySelected = IsMoreThanOneRowSelected();
  // Without selection, filter or sorting the display order equals that of the records, so the list
  // is copied directly.
  if (!onlySelected && !fFilterModel->HasFilterItems() && fFilterModel->SortedColumn() < 0) {
    records.reserve(data->Items.size());
    for (const auto& record : data->Items) records.push_back(record.get());
    return records;
  }
  const auto add = [&](int displayRow) {
    // Real rows start at 1 and model rows at 0. A row without a record ends the loop that called
    // this.
    TDataRec* record = fModel->RecordOfRow(GetRealRowFromDisplayRow(displayRow) - 1);
    if (record) records.push_back(record);
    return record != nullptr;
  };
  if (onlySelected) {
    for (const int row : RowsWithSelectedCells())
      if (!add(row)) break;
  } else {
    for (int row = 1; row < RowCount(); ++row)
      if (!add(row)) break;
  }
  return records;
}

// Stores the focus and the selection as real rows, so they still fit after another sort order or
// filter. The record pointers are not kept.
void TKestrelpadGrid::SaveGridState(TGridState& state) const {
  state.SortOrder.clear();
  if (fFilterModel->SortedColumn() >= 0) {
    state.SortOrder.push_back(
        {fFilterModel->SortedColumn(), fFilterModel->SortOrder() != Qt::AscendingOrder});
  }
  state.FilterText = fFilterModel->FilterToText();
  // RestoreGridState sets this flag when the filter hid the stored row. The stored focus and
  // selection then survive this save, and the temporary focus does not replace them.
  if (state.KeepFocus) return;
  const QPoint focus = FocusedCell();
  state.FocusedColumn = focus.x();
  // A focus hidden by the filter is stored through its remembered record, since it has no display
  // row.
  state.FocusedRow = focus.y() >= 1             ? GetRealRowFromDisplayRow(focus.y())
                     : fFocusedSource.isValid() ? fFocusedSource.row() + 1
                                                : focus.y();
  // Under a filter, several stored rows are kept and the visible selection is merged in, so rows
  // selected before filtering are not lost. Otherwise the list is built anew.
  if (!(fFilterModel->HasFilterItems() && state.SelectedRows.size() > 1))
    state.SelectedRows.clear();
  for (int row : SelectedRows()) {
    const int real = GetRealRowFromDisplayRow(row);
    if (std::find(state.SelectedRows.begin(), state.SelectedRows.end(), real) ==
        state.SelectedRows.end()) {
      state.SelectedRows.push_back(real);
    }
  }
  state.KeepFocus = false;
}

// Applies the stored filter, then the sort order, then focus and selection. The order matters,
// because display rows can be found from real rows only when both are in place. A filter or sort
// order already active in the grid is not replaced.
void TKestrelpadGrid::RestoreGridState(TGridState& state) {
  setUpdatesEnabled(false);
  QPoint focus = FocusedCell();
  if (!fFilterModel->HasFilterItems() && !state.FilterText.isEmpty()) {
    // The text is parsed in a temporary model, so unreadable text leaves the grid's filter as it
    // is.
    TPrintDataFilterModel stored;
    if (stored.FilterFromText(state.FilterText)) ApplyFilter(stored.Filter());
  }
  // Display rows the filter shows; all of them with a filter, none without.
  const bool filtered = fFilterModel->HasFilterItems();
  const int shownRows = filtered ? RowCount() - 1 : 0;
  if (fFilterModel->SortedColumn() < 0 && !state.SortOrder.empty()) {
    const TOrderBy& order = state.SortOrder.front();
    const Qt::SortOrder direction = order.Desc ? Qt::DescendingOrder : Qt::AscendingOrder;
    fFilterModel->sort(order.Column, direction);
    horizontalHeader()->setSortIndicator(order.Column, direction);
  }
  if (state.FocusedColumn >= 1 && state.FocusedColumn < ColumnCount())
    focus.setX(state.FocusedColumn);
  if (focus.x() >= ColumnCount()) focus.setX(ColumnCount() - 1);
  // Column 0 is used only when there is nothing else; after this, hidden columns are left by
  // stepping down.
  if (focus.x() < 1) focus.setX(ColumnCount() < 2 ? 0 : 1);
  while (focus.x() > 0 && isColumnHidden(focus.x())) focus.setX(focus.x() - 1);

  const int realRowCount = fModel->rowCount() + 1;
  bool storedRowShown = true;
  if (state.FocusedRow >= 1 && state.FocusedRow < realRowCount) {
    const int display = GetDisplayRowFromRealRow(state.FocusedRow);
    if (display >= 1) {
      // The stored row now has its place in the present order; if the filter hides it, the two
      // branches below choose a substitute.
      focus.setY(display);
    } else {
      storedRowShown = false;
    }
  }
  if (focus.y() >= RowCount()) focus.setY(RowCount() - 1);
  if (focus.y() < 1) focus.setY(RowCount() < 2 ? 0 : 1);
  // The first shown row takes the focus for now, or none if the filter shows no row. KeepFocus
  // then protects the stored position in the next SaveGridState.
  if (shownRows > 0 && !storedRowShown) {
    focus.setY(1);
    state.KeepFocus = true;
  } else if (filtered && shownRows == 0) {
    focus.setY(-1);
    state.KeepFocus = true;
  }
  selectionModel()->clearSelection();
  if (focus.y() >= 1) {
    SetFocusedCell(focus.x(), focus.y());
  } else {
    SetFocusedCell(focus.x(), -1);
  }
  for (int real : state.SelectedRows) {
    if (real < 1 || real >= realRowCount) continue;
    // A selected row that the filter hides is translated to -1, which SelectRow ignores.
    SelectRow(GetDisplayRowFromRealRow(real));
  }
  ActualizeSelectedRows();
  setUpdatesEnabled(true);
}

// Returns column and display row of the cell whose box contains the point, or -1, -1 when the
// point misses a box or a cell.
QPoint TKestrelpadGrid::GetCellCoordInWhichTheCheckboxIsClicked(const QPoint& point) const {
  // Over the frozen part the cell is the frozen view's, not the one scrolled beneath it.
  const QTableView* view = this;
  QPoint local = point;
  if (FrozenView() && fFrozenView->isVisible() && point.x() < fFrozenView->width()) {
    view = fFrozenView;
    local = fFrozenView->viewport()->mapFromGlobal(viewport()->mapToGlobal(point));
  }
  const QModelIndex index = view->indexAt(local);
  if (!index.isValid()) return QPoint(-1, -1);
  if (!CheckBoxRect(this, view->visualRect(index)).contains(local)) return QPoint(-1, -1);
  return QPoint(index.column(), index.row() + 1);
}

QSize TKestrelpadGrid::CheckBoxSize() const {
  QStyleOptionButton option;
  return style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, this).size();
}

// Builds text that a spreadsheet can read: a line per row and a tab between cells, in the visible
// column order. With no selection it is the focused cell. Unselected cells leave no gap, so a row
// with columns 2 and 5 selected has two cells.
QString TKestrelpadGrid::SelectedCellsText() const {
  const QModelIndexList indexes = selectionModel()->selectedIndexes();
  if (indexes.isEmpty()) {
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.data(Qt::DisplayRole).toString() : QString();
  }
  std::vector<int> rows;
  for (const QModelIndex& index : indexes) rows.push_back(index.row());
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  QStringList lines;
  for (int row : rows) {
    QStringList cells;
    for (int visual = 0; visual < ColumnCount(); ++visual) {
      const int column = horizontalHeader()->logicalIndex(visual);
      if (column < 1 || isColumnHidden(column)) continue;
      const QModelIndex index = fFilterModel->index(row, column);
      if (!selectionModel()->isSelected(index)) continue;
      const TFieldProps* field = fModel->FieldOfColumn(column);
      // A Boolean is turned into text from its stored value, since its column shows a box.
      QString text = field && field->FieldDataType() == ptBoolean
                         ? TPrintDataModel::DisplayText(index.data(Qt::EditRole), ptBoolean)
                         : index.data(Qt::DisplayRole).toString();
      // Tabs and line breaks within a value would look like cell and row borders to whoever pastes
      // the text.
      text.replace(u'\t', u' ').replace(u'\n', u' ').remove(u'\r');
      cells << text;
    }
    lines << cells.join(u'\t');
  }
  return lines.join(u'\n');
}

// Writes tab-separated text from the focused cell to the right and down, and returns how many
// cells the model accepted. It adds no rows: two lines pasted on the last row fill just that row.
int TKestrelpadGrid::PasteCellsText(const QString& text) {
  const QPoint focus = FocusedCell();
  if (focus.y() < 1 || text.isEmpty()) return 0;
  QStringList lines = text.split(u'\n');
  // Spreadsheets end their text with a line break; the empty line after it would otherwise
  // overwrite one more cell.
  if (lines.size() > 1 && lines.back().isEmpty()) lines.removeLast();
  int written = 0;
  const int firstVisual = horizontalHeader()->visualIndex(focus.x());
  for (int i = 0; i < lines.size(); ++i) {
    const int row = focus.y() + i;
    if (row >= RowCount()) break;
    QString line = lines[i];
    if (line.endsWith(u'\r')) line.chop(1);
    const QStringList cells = line.split(u'\t');
    int visual = firstVisual;
    for (const QString& cell : cells) {
      // Hidden columns are passed over without using up a value, which matches the copied text.
      // Values beyond the last column are dropped.
      while (visual < ColumnCount() && isColumnHidden(horizontalHeader()->logicalIndex(visual)))
        ++visual;
      if (visual >= ColumnCount()) break;
      const QModelIndex index = DisplayIndex(horizontalHeader()->logicalIndex(visual), row);
      if (fFilterModel->setData(index, cell, Qt::EditRole)) ++written;
      ++visual;
    }
  }
  return written;
}

void TKestrelpadGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTableView::currentChanged(current, previous);
  // When the focus goes away, the last record and column are kept; IsFocusFiltered and ApplyFilter
  // rely on them.
  if (current.isValid()) {
    fFocusedSource = fFilterModel->mapToSource(current);
    fFocusedColumn = current.column();
  }
  viewport()->update();
}

void TKestrelpadGrid::ToggleCheckBox(const QModelIndex& index) {
  // The model decides through the flag whether this box may be changed.
  if (!index.isValid() || !(index.flags() & Qt::ItemIsUserCheckable)) return;
  const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
  // A mixed state also becomes checked. The write goes through the filter model, because the index
  // belongs to it.
  fFilterModel->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

// Handles copy, paste and check boxes first, as the base class has its own use for these keys.
// Space and Enter toggle the focused box as long as no editor is open.
void TKestrelpadGrid::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Copy)) {
    QApplication::clipboard()->setText(SelectedCellsText());
    return;
  }
  if (event->matches(QKeySequence::Paste)) {
    PasteCellsText(QApplication::clipboard()->text());
    return;
  }
  const QModelIndex current = currentIndex();
  if (state() != EditingState && current.isValid() && fModel->IsCheckBoxColumn(current.column()) &&
      (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return ||
       event->key() == Qt::Key_Enter)) {
    ToggleCheckBox(current);
    return;
  }
  // In the header row (no focused data row) Down goes to the first visible row, Up to the last.
  if (state() != EditingState && (event->key() == Qt::Key_Down || event->key() == Qt::Key_Up) &&
      FocusedCell().y() < 1 && !IsFocusFiltered()) {
    if (event->key() == Qt::Key_Down) {
      SetFocusToFirstVisibleCell(false);
    } else {
      SetFocusToLastVisibleCell(false);
    }
    event->accept();
    return;
  }
  QTableView::keyPressEvent(event);
}

// Changes the filter without losing the focus: a record still shown becomes current at its new
// place, and a hidden one is only remembered.
void TKestrelpadGrid::ApplyFilter(TGridFilterItem filter) {
  // Saved first, because removing the focused row makes the view choose a neighbour, and
  // currentChanged would then remember that one.
  const QPersistentModelIndex focused = fFocusedSource;
  const int column = fFocusedColumn;
  fFilterModel->SetFilter(std::move(filter));
  if (focused.isValid() && fFilterModel->IsSourceRowFiltered(focused.row())) {
    // Better no focus than one on a neighbour the user did not choose. The two remembered values
    // are put back afterwards.
    selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    fFocusedSource = focused;
    fFocusedColumn = column;
  } else if (focused.isValid()) {
    selectionModel()->setCurrentIndex(fFilterModel->mapFromSource(focused),
                                      QItemSelectionModel::NoUpdate);
  }
}

// Called after key and mouse releases, also from the frozen view. Each call starts the wait from
// the beginning.
void TKestrelpadGrid::RestartSelectionTimer() {
  if (!NeedToActualizeSelectedRows()) return;
  fTimerAfterSelectRow.stop();
  fTimerAfterSelectRow.start();
}

void TKestrelpadGrid::keyReleaseEvent(QKeyEvent* event) {
  QTableView::keyReleaseEvent(event);
  RestartSelectionTimer();
}

void TKestrelpadGrid::mousePressEvent(QMouseEvent* event) {
  const QModelIndex index = indexAt(event->position().toPoint());
  // Print-data grids do not toggle here. Elsewhere the base class runs first, so the clicked cell
  // is current before its value changes.
  if (!IsPrintData && index.isValid() && fModel->IsCheckBoxColumn(index.column()) &&
      GetCellCoordInWhichTheCheckboxIsClicked(event->position().toPoint()).x() >= 0) {
    QTableView::mousePressEvent(event);
    ToggleCheckBox(index);
    return;
  }
  QTableView::mousePressEvent(event);
}

void TKestrelpadGrid::mouseReleaseEvent(QMouseEvent* event) {
  QTableView::mouseReleaseEvent(event);
  RestartSelectionTimer();
}

void TKestrelpadGrid::wheelEvent(QWheelEvent* event) {
  if (!event->modifiers().testFlag(Qt::ShiftModifier)) {
    QTableView::wheelEvent(event);
    return;
  }
  event->accept();
  QScrollBar* bar = horizontalScrollBar();
  // One notch moves about the width of an average scrolled column: a range of 900 over 9 columns
  // gives 100. The lower limit of 1 avoids a division by zero.
  const int step = bar->maximum() / std::max(1, ColumnCount());
  // Some systems already report Shift+wheel as a sideways turn, so x is read when y is 0.
  const int delta =
      event->angleDelta().y() != 0 ? event->angleDelta().y() : event->angleDelta().x();
  if (delta < 0) {
    bar->setValue(std::min(bar->maximum(), bar->value() + step));
  } else if (delta > 0) {
    bar->setValue(std::max(bar->minimum(), bar->value() - step));
  }
}

void TKestrelpadGrid::paintEvent(QPaintEvent* event) {
  QTableView::paintEvent(event);
  QPainter painter(viewport());
  const QRect area = viewport()->rect();
  if (fModel->rowCount() == 0) {
    if (NoDataNote.isEmpty()) return;
    // The note is centred vertically with a margin at the sides, and starts at the top when it is
    // higher than the viewport.
    QTextDocument note;
    note.setDefaultFont(font());
    note.setTextWidth(area.width() - Scaled(this, 16));
    if (Qt::mightBeRichText(NoDataNote)) {
      note.setHtml(NoDataNote);
    } else {
      note.setPlainText(NoDataNote);
    }
    const qreal top = std::max<qreal>(0, (area.height() - note.size().height()) / 2);
    painter.translate(Scaled(this, 8), top);
    note.drawContents(&painter);
    return;
  }
  // DrawFocusFrame opens its own painter on this viewport, and Qt allows one active painter per
  // device.
  painter.end();
  if (!IsEntireRowSelection) DrawFocusFrame(this);
}

// Draws the frame in the view passed in; both views call this from their paint events, and the
// test below lets one of them draw. Row numbers get no frame.
void TKestrelpadGrid::DrawFocusFrame(QTableView* view) {
  const QModelIndex current = currentIndex();
  if (!current.isValid() || current.column() < 1) return;
  // A frozen cell's frame belongs to the frozen view; the grid's copy lies beneath it.
  if (IsFrozenColumn(current.column()) != (FrozenView() && view == fFrozenView)) return;
  QRect frame = view->visualRect(current).intersected(view->viewport()->rect());
  if (frame.isEmpty()) return;
  // A pen 2 pixels wide is centred on the line, so the frame is moved inwards to stay within the
  // cell.
  frame.adjust(1, 1, -1, -1);
  // Yellow while editing in either view, blue with keyboard focus and grey without.
  const QColor color = IsEditing()  ? QColor(0xF9, 0xE8, 0x15)
                       : hasFocus() ? QColor(0x17, 0x8D, 0xF7)
                                    : QColor(0xA9, 0xA9, 0xA9);
  QPainter painter(view->viewport());
  painter.setPen(QPen(color, 2));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(frame);
}

void TKestrelpadGrid::focusInEvent(QFocusEvent* event) {
  QTableView::focusInEvent(event);
  // Fills and frame depend on the keyboard focus, so gaining or losing it needs a full repaint.
  viewport()->update();
}

void TKestrelpadGrid::focusOutEvent(QFocusEvent* event) {
  QTableView::focusOutEvent(event);
  viewport()->update();
}

}  // namespace kp
