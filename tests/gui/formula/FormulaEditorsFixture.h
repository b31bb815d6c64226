// The formula editors' tests: the core objects they read (the function catalogue, the field
// catalogue), a user interaction that answers from a script and pickers that answer too.
#pragma once

#include "foundation/UserInteraction.h"
#include "gui/formula/FormulaEditorsContext.h"
#include "model/data/AllFieldsMain.h"
#include "model/data/DataRec.h"
#include "support/TestCoreObjects.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <deque>
#include <memory>

// Lets the formula editors run without a person at the screen. A test queues answers and field
// names first, then calls the editor, and afterwards reads from asked and types what the user
// would have seen. SetUp installs pickers that hold a pointer to the fixture, so TearDown has to
// replace them before the fixture goes away.
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}

namespace kp::test {

class TAnsweringInteraction : public THeadlessUserInteraction {
 public:
  struct TAnswer {
    int button = mrOk;
    int select = -1;
  };
  // The question is recorded before an answer is looked for, so it can be checked even when none
  // is queued; an empty queue counts as mrCancel.
  int ExecuteQuestion(std::unique_ptr<TQRecord>& record) override {
    asked << record->Txt;
    types.push_back(record->DlgType);
    if (answers.empty()) return mrCancel;
    const TAnswer answer = answers.front();
    answers.pop_front();
    if (record->DlgInputType == ditSelect) record->SelectResult = answer.select;
    return answer.button;
  }
  std::deque<TAnswer> answers;
  QStringList asked;
  std::vector<TDlgType> types;
};

class FormulaEditorsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto answers = std::make_unique<TAnsweringInteraction>();
    // The pointer is taken before the move, after which the core objects own the interaction.
    ui = answers.get();
    objects.UserInteraction(std::move(answers));
    fields = &objects.Fields();
    objects.FormulaFunctions();
    name = fields->GetOrAddField(QStringLiteral("Name"), QString(), ptString, fptCatalogField);
    price = fields->GetOrAddField(QStringLiteral("Price"), QString(), ptFloat, fptCatalogField);
    record.SetValue(name, QStringLiteral("Kestrel Blue"));
    record.SetValue(price, 12.5);
    TFormulaEditorsContext context;
    context.PickDataField = [this](QString& field, TVisualDesign*, QWidget*) {
      // An empty queue acts like a cancelled picker and leaves the field as it was.
      if (pickedFields.empty()) return false;
      field = pickedFields.front();
      pickedFields.pop_front();
      return true;
    };
    context.PickCurrencySymbol = [](QString& font, QString& symbol) {
      font = QStringLiteral("Symbols");
      symbol = QStringLiteral("€");
      return true;
    };
    InstallFormulaEditorsContext(context);
  }
  void TearDown() override { InstallFormulaEditorsContext({}); }

  // Declared first and so destroyed last: the pointers below lead to objects it holds.
  TTestCoreObjects objects;
  TAnsweringInteraction* ui = nullptr;
  TAllFieldsMain* fields = nullptr;
  TFieldProps* name = nullptr;
  TFieldProps* price = nullptr;
  TDataRec record;
  std::deque<QString> pickedFields;
};

}  // namespace kp::test
