// The print-data search dialog: the conditions each field type and match give, what "Look in"
// offers and starts with, the values of the focused record, the saved set offered again and its
// reset, and Close that changes nothing.
#include "gui/datawindows/frmSearch.h"

#include "model/data/AllFieldsMain.h"
#include "model/data/DataRec.h"
#include "model/data/DataRecords.h"
#include "model/data/FieldProps.h"
#include "support/Screenshot.h"
#include "support/TestCoreObjects.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace kp {
namespace {

// The tests share one set of fields, one record and one set of search parameters. Dialogs come and
// go within a test while params stays, so what one dialog saves is what the next one starts from.
class SearchDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto make = [](TFieldProps& f, const char* name, TFieldDataType type) {
      f.FieldName = QString::fromLatin1(name);
      f.Caption = f.FieldName;
      f.SetTemplateVarName(f.FieldName);
      f.SetFieldDataType(type);
    };
    make(name, "Name", ptString);
    make(price, "Price", ptFloat);
    make(count, "Count", ptInteger);
    make(due, "Due", ptDate);
    make(paid, "Paid", ptBoolean);
    make(photo, "Photo", ptBLOB);
    make(hidden, "Hidden", ptString);
    // Hidden is a text field like Name, but without a caption. The list expected from "Look in"
    // leaves it out, as it does the BLOB field and the print mark.
    hidden.Caption.clear();
    // Grid columns 1 to 8: the print mark, then the fields.
    fields = {
        objects.Fields().IsSelectedForPrint, &name, &price, &count, &due, &paid, &photo, &hidden};
    // Photo and Hidden get no value. The record moves into records, which owns it from then on,
    // and becomes row 1, the default row of Dialog().
    auto record = std::make_unique<TDataRec>();
    record->SetValue(&name, QStringLiteral("Anna"));
    record->SetValue(&price, 12.5);
    record->SetValue(&count, qint64(7));
    record->SetValue(&due, QStringLiteral("2024-01-31"));
    record->SetValue(&paid, true);
    records.Items.push_back(std::move(record));
  }
  // The column counts from 1 and includes the print mark, so column 2 is fields[1], "Name", and
  // column 5 is "Due".
  std::unique_ptr<TfrmSearch> Dialog(int column, int row = 1) {
    return std::make_unique<TfrmSearch>(QPoint(column, row), &records, fields, params, nullptr);
  }
  // The caption must be one that is offered: findText gives -1 for an unknown one, and that index
  // would leave the box without a selection.
  void LookIn(TfrmSearch& dialog, const QString& caption) {
    dialog.cboxSearchWhere->setCurrentIndex(dialog.cboxSearchWhere->findText(caption));
  }

  // Declared first, so it is constructed before the fields and destroyed after them, the records
  // and the parameters.
  test::TTestCoreObjects objects;
  TFieldProps name, price, count, due, paid, photo, hidden;
  std::vector<TFieldProps*> fields;
  TDataRecords records;
  TSearchParams params;
};

TEST_F(SearchDialogTest, EachFieldTypeAndMatchGivesItsCondition) {
  const QDate day(2024, 1, 31);
  const QDateTime start(day, QTime(0, 0)), end(day, QTime(23, 59, 59));
  struct Case {
    const char* field;
    const char* kind;   // Value, Empty, Not empty
    const char* match;  // string radio or number item
    double one, two;
    // The grid column expected in the result, in the same count as the argument of Dialog(): 4 for
    // "Count".
    int column;
    TSearchMatchType type;
    // An invalid value2 means that the second value is not compared for this case.
    QVariant value, value2;
  };
  // A date stands for its whole day. "=" on 31 January becomes the interval from 00:00:00 to
  // 23:59:59; ">" and "<=" compare with the end of the day, "<" and ">=" with its start. An
  // integer field drops the fraction: 3.7 and 9.2 give 3 and 9.
  const Case cases[] = {
      {"Name", "Value", "Match any part of string", 0, 0, 2, smtContains, "Anna", {}},
      {"Name", "Value", "Match start of string", 0, 0, 2, smtStarts, "Anna", {}},
      {"Name", "Value", "Match whole string", 0, 0, 2, smtEq, "Anna", {}},
      {"Price", "Value", ">", 2.5, 0, 3, smtGt, 2.5, 0.0},
      {"Count", "Value", "In range", 3.7, 9.2, 4, smtInInterval, qint64(3), qint64(9)},
      {"Due", "Value", "=", 0, 0, 5, smtInInterval, start, end},
      {"Due", "Value", ">", 0, 0, 5, smtGt, end, {}},
      {"Due", "Value", "<", 0, 0, 5, smtLt, start, {}},
      {"Due", "Value", ">=", 0, 0, 5, smtGtEq, start, {}},
      {"Due", "Value", "<=", 0, 0, 5, smtLtEq, end, {}},
      {"Due", "Value", "In range", 0, 0, 5, smtInInterval, start,
       QDateTime(day.addDays(2), QTime(23, 59, 59))},
      {"Paid", "Value", "", 0, 0, 6, smtEq, true, {}},
      {"Name", "Empty", "", 0, 0, 2, smtEmpty, {}, {}},
      {"Price", "Not empty", "", 0, 0, 3, smtNotEmpty, {}, {}},
  };
  for (const Case& c : cases) {
    const std::string trace = std::string(c.field) + " " + c.kind + " " + c.match;
    // A new dialog for each case keeps settings from leaking into the next one. Nothing is saved,
    // so params stays empty and the record's values are offered.
    auto dialog = Dialog(2);
    LookIn(*dialog, QString::fromLatin1(c.field));
    // One pass checks both the kind and the string match by their texts. Matches such as ">"
    // belong to the number box and are set below.
    for (QRadioButton* kind : dialog->findChildren<QRadioButton*>())
      if (kind->text() == QString::fromLatin1(c.kind) ||
          kind->text() == QString::fromLatin1(c.match))
        kind->setChecked(true);
    const int item = dialog->cboxSearchNumMatchType->findText(QString::fromLatin1(c.match));
    // A string match is not an item of this box. Passing on the -1 would clear its selection, so
    // the current item stays.
    if (item >= 0) dialog->cboxSearchNumMatchType->setCurrentIndex(item);
    // The numbers and dates are filled in for every case, so Read has to pick the inputs that
    // belong to the chosen field. No text is typed and no box ticked: "Anna" and true are the
    // record's values.
    dialog->cedNumber1->setValue(c.one);
    dialog->cedNumber2->setValue(c.two);
    dialog->dtpDate1->setDate(day);
    dialog->dtpDate2->setDate(day.addDays(2));
    TSearchProps props;
    ASSERT_TRUE(dialog->Read(props)) << trace;
    EXPECT_EQ(props.Column, c.column) << trace;
    EXPECT_EQ(props.SearchMatchType, c.type) << trace;
    EXPECT_EQ(props.Value, c.value) << trace;
    if (c.value2.isValid()) {
      EXPECT_EQ(props.Value2, c.value2) << trace;
    }
  }
}

TEST_F(SearchDialogTest, LookInOffersTheSearchableFieldsAndStartsOnTheFocusedOne) {
  auto dialog = Dialog(3);  // the focused cell lies in "Price"
  QStringList offered;
  for (int i = 0; i < dialog->cboxSearchWhere->count(); ++i)
    offered << dialog->cboxSearchWhere->itemText(i);
  EXPECT_EQ(offered, QStringList({"Name", "Price", "Count", "Due", "Paid"}));
  EXPECT_EQ(dialog->cboxSearchWhere->currentText(), QStringLiteral("Price"));
  EXPECT_DOUBLE_EQ(dialog->cedNumber1->value(), 12.5);
  // The dialog has not been shown, so isVisible() would be false for any child. isVisibleTo()
  // tells whether the label would appear along with the dialog.
  EXPECT_FALSE(dialog->lblResetSearchHistory->isVisibleTo(dialog.get()));
  // A text column shows the cell's text; a date its day; a quick-search field left of the
  // focused column is taken instead.
  EXPECT_EQ(Dialog(2)->edSearchValue->text(), QStringLiteral("Anna"));
  EXPECT_EQ(Dialog(5)->dtpDate1->date(), QDate(2024, 1, 31));
  // The fields are shared with the dialogs built later. The flag has to be cleared again, or the
  // next dialog on column 4 would start on "Name" instead of the number field "Count".
  name.IsQuickSearchField = true;
  EXPECT_EQ(Dialog(4)->cboxSearchWhere->currentText(), QStringLiteral("Name"));
  name.IsQuickSearchField = false;
  // "In range" shows the second number.
  auto range = Dialog(4);
  // From here on isVisible() is checked, which needs the window itself to be shown.
  range->show();
  EXPECT_TRUE(range->cedNumber1->isVisible());
  EXPECT_FALSE(range->cedNumber2->isVisible());
  EXPECT_FALSE(range->dtpDate1->isVisible());
  range->cboxSearchNumMatchType->setCurrentIndex(
      range->cboxSearchNumMatchType->findText(QStringLiteral("In range")));
  EXPECT_TRUE(range->cedNumber2->isVisible());
  // A search for empty cells needs no value, so the whole parameter panel goes.
  range->rbtnSearchKind_Empty->setChecked(true);
  EXPECT_FALSE(range->panSearchParams->isVisible());
  test::SaveScreenshot(*range, QStringLiteral("search_dialog"));
}

TEST_F(SearchDialogTest, TheSavedSetIsOfferedAgainAndCtrlCResetsItsValues) {
  {
    // This dialog is gone before the next is built, so the settings can reach it only through
    // params.
    auto dialog = Dialog(2);
    LookIn(*dialog, QStringLiteral("Count"));
    // A text match is set although "Count" is a number field: the saved set holds the match of
    // both types, not just the one in use.
    dialog->rbtnSearchMatchBegin->setChecked(true);
    dialog->cboxSearchNumMatchType->setCurrentIndex(1);  // ">"
    dialog->cedNumber1->setValue(40);
    dialog->SaveSearchParams();
  }
  auto dialog = Dialog(2);
  dialog->show();
  EXPECT_EQ(dialog->cboxSearchWhere->currentText(), QStringLiteral("Count"));
  EXPECT_EQ(dialog->cboxSearchNumMatchType->currentText(), QStringLiteral(">"));
  EXPECT_TRUE(dialog->rbtnSearchMatchBegin->isChecked());
  EXPECT_DOUBLE_EQ(dialog->cedNumber1->value(), 40);
  EXPECT_TRUE(dialog->lblResetSearchHistory->isVisible());
  test::SaveScreenshot(*dialog, QStringLiteral("search_dialog_saved"));
  // The reset clears the saved field and values but keeps the match types, as the checks of smtGt
  // and smtStarts below show.
  QTest::keyClick(dialog.get(), Qt::Key_C, Qt::ControlModifier);
  EXPECT_FALSE(dialog->lblResetSearchHistory->isVisible());
  EXPECT_FALSE(params.ValNum1.isValid());
  EXPECT_FALSE(params.SearchWhere.isValid());
  EXPECT_EQ(params.SearchNumMatchType, smtGt);
  EXPECT_EQ(params.SearchStrMatchType, smtStarts);
  // Back on the focused column with the record's value.
  EXPECT_EQ(dialog->cboxSearchWhere->currentText(), QStringLiteral("Name"));
  EXPECT_EQ(dialog->edSearchValue->text(), QStringLiteral("Anna"));
}

TEST_F(SearchDialogTest, CloseReturnsFalseAndSavesNothing) {
  TSearchProps props;
  // Any value the dialog would not give by itself will do; it must still be there after Execute.
  props.Column = 42;
  // Execute blocks until the dialog closes, so the closing steps are queued first and run in the
  // dialog's own event loop.
  QTimer::singleShot(0, [] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      auto* dialog = static_cast<TfrmSearch*>(modal);
      // The text is changed before Escape so that a dialog that saved on closing would leave a
      // valid ValStr behind.
      dialog->edSearchValue->setText(QStringLiteral("changed"));
      QTest::keyClick(dialog, Qt::Key_Escape);
    }
  });
  EXPECT_FALSE(TfrmSearch::Execute(QPoint(2, 1), &records, fields, nullptr, props, &params));
  EXPECT_EQ(props.Column, 42);
  EXPECT_FALSE(params.ValStr.isValid());
  EXPECT_FALSE(params.SearchWhere.isValid());
}

}  // namespace
}  // namespace kp
