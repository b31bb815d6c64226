// The function picker.
#include "gui/formula/FunctionSelect.h"

#include "foundation/Exceptions.h"
#include "foundation/LangConst.h"
#include "foundation/LogSaver.h"
#include "scripting/formula/FormulaFunc.h"
#include "scripting/formula/FormulaFunctionsMain.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QTextCursor>
#include <QVBoxLayout>

namespace kp {

namespace {

// Shows a list of functions or script templates in a modal window and reports which one the user
// accepted. In both modes a grid row number is also the index of its entry, so searching hides
// rows and never removes or reorders them. The selection is read through FocusedEntry, which
// rejects a hidden row; the OK button, the description, closing and the final result depend on
// that check. Execute runs the window and passes its result to TakeChoice while the grid still
// exists.
QString Crlf(QString text) {
  // Existing pairs are reduced to a bare line feed first; otherwise the second replacement would
  // turn "\r\n" into "\r\r\n".
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  return text.replace(u'\n', QLatin1String("\r\n"));
}

}  // namespace

TFunctionSelect::TFunctionSelect(TFormulaFunc* formulaFunc,
                                 const std::vector<TScriptTemplate*>* scriptTemplates,
                                 const TScriptTemplateScopeSet& scopes, QWidget* parent)
    : TFormulaDialog(QStringLiteral("FunctionSelect\\"), QStringLiteral("functionSelectForm"),
                     parent),
      formulaFunc_(formulaFunc),
      scriptMode_(scriptTemplates != nullptr) {
  setObjectName(QStringLiteral("FunctionSelect"));
  setWindowTitle(LangConst("cMsg470"));
  setMinimumSize(1000, 500);
  // Null and deprecated entries are dropped, and an empty scope set accepts the remaining scopes.
  // From here on rows index this filtered list, not the caller's. Script mode depends on the
  // pointer alone, so an empty list still gives script mode, with an empty grid.
  if (scriptTemplates)
    for (TScriptTemplate* entry : *scriptTemplates)
      if (entry && entry->TemplateScope != stsDeprecated &&
          (scopes.empty() || scopes.count(entry->TemplateScope)))
        scriptTemplates_.push_back(entry);

  auto* layout = new QVBoxLayout(this);
  search_ = new QLineEdit(this);
  search_->setObjectName(QStringLiteral("bedGridSearch"));
  search_->setClearButtonEnabled(true);
  search_->setPlaceholderText(QStringLiteral("Search"));
  layout->addWidget(search_);
  auto* splitter = new QSplitter(Qt::Vertical, this);
  grid_ = new QTableWidget(splitter);
  grid_->setObjectName(QStringLiteral("gridFunctions"));
  grid_->setColumnCount(2);
  grid_->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Description")});
  grid_->horizontalHeader()->setStretchLastSection(true);
  grid_->verticalHeader()->hide();
  grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  auto* lower = new QWidget(splitter);
  auto* lowerLayout = new QVBoxLayout(lower);
  lowerLayout->setContentsMargins(0, 0, 0, 0);
  lowerLayout->addWidget(new QLabel(QStringLiteral("Description"), lower));
  description_ = new QPlainTextEdit(lower);
  description_->setObjectName(QStringLiteral("memoFuncDescr"));
  description_->setReadOnly(true);
  description_->setLineWrapMode(QPlainTextEdit::NoWrap);
  lowerLayout->addWidget(description_);
  splitter->addWidget(grid_);
  splitter->addWidget(lower);
  // The indices follow the addWidget order above: 0 is the grid and 1 the description panel, so
  // extra height is shared 3 to 1.
  splitter->setStretchFactor(0, 3);
  splitter->setStretchFactor(1, 1);
  layout->addWidget(splitter, 1);
  auto* buttons = new QDialogButtonBox(this);
  ok_ = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  ok_->setObjectName(QStringLiteral("btnOK"));
  ok_->setDefault(true);
  auto* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
  cancel->setObjectName(QStringLiteral("btnCancel"));
  layout->addWidget(buttons);

  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) { Search(text); });
  connect(grid_, &QTableWidget::currentCellChanged, this, [this] { Refresh(); });
  connect(grid_, &QTableWidget::cellDoubleClicked, this, [this] {
    if (FocusedEntry() >= 0) accept();
  });
  // Filling comes last because selecting a row triggers Refresh through the connection above, and
  // Refresh uses both the OK button and the description memo.
  Fill();
}

void TFunctionSelect::Fill() {
  grid_->setUpdatesEnabled(false);
  int focus = 0;
  if (scriptMode_) {
    grid_->setRowCount(static_cast<int>(scriptTemplates_.size()));
    for (int row = 0; row < grid_->rowCount(); ++row) {
      const TScriptTemplate& entry = *scriptTemplates_[row];
      // The name is copied because remove() edits in place and the template must stay unchanged.
      // Search looks at the shortened text in the grid, so the removed prefix can't be searched
      // for.
      QString name = entry.Name;
      grid_->setItem(row, 0, new QTableWidgetItem(name.remove(QStringLiteral("kestrelpad."))));
      grid_->setItem(row, 1, new QTableWidgetItem(entry.Description));
    }
  } else if (const TFormulaFunctionsMain* catalogue = FormulaFunctionsMain()) {
    grid_->setRowCount(static_cast<int>(catalogue->Entries.size()));
    for (int row = 0; row < grid_->rowCount(); ++row) {
      const TFormulaFunc& entry = *catalogue->Entries[row];
      // A catalogue entry without a name is shown as "()", which keeps its row recognisable.
      grid_->setItem(
          row, 0, new QTableWidgetItem(entry.Name.isEmpty() ? QStringLiteral("()") : entry.Name));
      grid_->setItem(row, 1, new QTableWidgetItem(entry.Description));
      // The match is by address, so the call's definition must point into this same catalogue to
      // be preselected; otherwise the first row gets the focus.
      if (formulaFunc_ && formulaFunc_->Definition == &entry) focus = row;
    }
  }
  grid_->resizeColumnToContents(0);
  // Adds 20 pixels of room with a floor of 220: a fitted width of 150 becomes 220, one of 260
  // becomes 280.
  grid_->setColumnWidth(0, std::max(grid_->columnWidth(0) + 20, 220));
  grid_->setUpdatesEnabled(true);
  if (grid_->rowCount() > 0) {
    grid_->setCurrentCell(focus, 0);
    grid_->scrollToItem(grid_->item(focus, 0), QAbstractItemView::PositionAtCenter);
  }
  // With no rows no cell change is signalled, so this direct call is what disables OK for an empty
  // list.
  Refresh();
}

int TFunctionSelect::FocusedEntry() const {
  const int row = grid_->currentRow();
  // The grid keeps its current row even after that row is hidden, so being current isn't enough to
  // count as chosen.
  if (row < 0 || row >= grid_->rowCount() || grid_->isRowHidden(row)) return -1;
  return row;
}

// A row stays visible when either column contains the text, ignoring case; empty text shows all
// rows.
void TFunctionSelect::Search(const QString& text) {
  for (int row = 0; row < grid_->rowCount(); ++row) {
    bool found = text.isEmpty();
    for (int column = 0; column < 2 && !found; ++column)
      found = grid_->item(row, column)->text().contains(text, Qt::CaseInsensitive);
    grid_->setRowHidden(row, !found);
  }
  // The focus moves to the first visible row only if the focused one was filtered out. When
  // nothing matches, the current row stays on a hidden row, so clearing the search brings the
  // earlier choice back.
  if (FocusedEntry() < 0)
    for (int row = 0; row < grid_->rowCount(); ++row)
      if (!grid_->isRowHidden(row)) {
        grid_->setCurrentCell(row, 0);
        break;
      }
  // Hiding or showing rows doesn't signal a cell change, so OK and the description must be updated
  // here.
  Refresh();
}

QString TFunctionSelect::FunctionDescription(const TFormulaFunc& function) {
  QString text = Crlf(function.Description);
  if (!text.isEmpty() && !text.endsWith(u'.')) text += u'.';
  if (!function.Params.empty()) {
    text += QStringLiteral("\r\n\r\n") + LangConst("cMsg547") + QStringLiteral("\r\n");
    // A single parameter is listed without a number; two or more become "1. ", "2. " and so on.
    const bool numbered = function.Params.size() >= 2;
    for (std::size_t i = 0; i < function.Params.size(); ++i) {
      if (numbered) text += QStringLiteral("%1. ").arg(i + 1);
      text += Crlf(function.Params[i].Description) + QStringLiteral("\r\n");
    }
    // Drops the line break after the last parameter, two characters, so that the example block
    // below is set off by exactly one blank line.
    text.chop(2);
  }
  text += QStringLiteral("\r\n\r\n") + LangConst("cMsg664") + QStringLiteral(":\r\n") +
          Crlf(function.Example);
  return text;
}

QString TFunctionSelect::ScriptTemplateDescription(const TScriptTemplate& entry) {
  QString text = LangConst("cMsg546") + QStringLiteral("\r\n") + entry.Definition +
                 QStringLiteral("\r\n\r\n") + entry.Description;
  if (!entry.ParameterDescription.isEmpty())
    text += QStringLiteral("\r\n\r\nParameters:\r\n") + entry.ParameterDescription;
  if (!entry.UseExample.isEmpty())
    text += QStringLiteral("\r\n\r\nExamples:\r\n") + Crlf(entry.UseExample);
  return text;
}

void TFunctionSelect::Refresh() {
  const int entry = FocusedEntry();
  ok_->setEnabled(entry >= 0);
  description_->clear();
  if (entry < 0) return;
  if (scriptMode_) {
    description_->setPlainText(ScriptTemplateDescription(*scriptTemplates_[entry]));
  } else if (const TFormulaFunctionsMain* catalogue = FormulaFunctionsMain();
             catalogue && entry < static_cast<int>(catalogue->Entries.size())) {
    description_->setPlainText(FunctionDescription(*catalogue->Entries[entry]));
  }
  description_->moveCursor(QTextCursor::Start);
}

void TFunctionSelect::showEvent(QShowEvent* event) {
  TFormulaDialog::showEvent(event);
  // Focus goes to the grid after the base class has handled the event, so the arrow keys move
  // through the entries at once.
  grid_->setFocus();
}

void TFunctionSelect::done(int result) {
  // Accepting without a visible focused row is ignored and the window stays open; cancelling still
  // goes through.
  if (result == QDialog::Accepted && FocusedEntry() < 0) return;
  TFormulaDialog::done(result);
}

int TFunctionSelect::TakeChoice(int dialogResult) {
  if (dialogResult != QDialog::Accepted) return -1;
  const int entry = FocusedEntry();
  if (entry < 0) return -1;
  // The template's own Index is returned, because filtering may have shifted the rows away from
  // the caller's numbering.
  if (scriptMode_) return scriptTemplates_[entry]->Index;
  const TFormulaFunctionsMain* catalogue = FormulaFunctionsMain();
  // The call is changed only here, after acceptance. It receives a plain pointer to an entry the
  // catalogue owns, so the catalogue must outlive the call's use of it.
  if (formulaFunc_ && catalogue) formulaFunc_->Definition = catalogue->Entries[entry].get();
  return entry;
}

int TFunctionSelect::Execute(TFormulaFunc* formulaFunc,
                             const std::vector<TScriptTemplate*>* scriptTemplates,
                             const TScriptTemplateScopeSet& scopes) {
  try {
    TFunctionSelect window(formulaFunc, scriptTemplates, scopes);
    return window.TakeChoice(window.exec());
  } catch (...) {
    AddToLog(QStringLiteral("Function picker error. ") + CurrentExceptionMessage(), lmtError);
    return -1;
  }
}

}  // namespace kp
