// Shared set-up of the formula tests: the formula catalogue, a fresh field catalogue per test,
// fixed separators and date forms, and helpers that parse and evaluate formula texts.
#pragma once

#include "foundation/FormatSettings.h"
#include "model/data/AllFieldsMain.h"
#include "model/data/DataRec.h"
#include "scripting/formula/Formula.h"
#include "scripting/formula/FormulaFunctionsMain.h"
#include "scripting/formula/FormulaValue.h"
#include "support/TestCoreObjects.h"

#include <QLocale>
#include <QString>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <utility>

// Readable QString values in test failures.
inline void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}

namespace kp {

class FormulaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedSettings_ = FormatSettings();
    TFormatSettings settings;
    settings.decimalSeparator = '.';
    settings.thousandSeparator = ',';
    settings.timeSeparator = ':';
    SetFormatSettings(settings);
    savedLocale_ = QLocale();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));  // dd/MM/yyyy
    fields = &objects.Fields();
    catalogue = &objects.FormulaFunctions();
  }
  void TearDown() override {
    QLocale::setDefault(savedLocale_);
    SetFormatSettings(savedSettings_);
  }

  static std::unique_ptr<TFormula> Parsed(const QString& text, bool escapes = true) {
    auto formula = std::make_unique<TFormula>();
    formula->SetSourceStr(text);
    formula->Parse(escapes);
    return formula;
  }

  // A catalogue field (created when missing) with its value in the record.
  TFieldProps* SetField(const QString& name, const QVariant& value,
                        TFieldDataType type = ptString) {
    TFieldProps* field = fields->GetOrAddField(name, name, type, fptCatalogField);
    field->SetFieldDataType(type);
    record.SetValue(field, value);
    return field;
  }

  // The output text of the formula for the record.
  QString Out(const QString& text) { return Parsed(text)->GetOutStr(&record); }

  // The result value and kind of the formula for the record.
  std::pair<QVariant, TFieldDataType> Eval(const QString& text) {
    auto formula = Parsed(text);
    formula->Exec(&record);
    return {formula->ResultValue, formula->ResultValueType};
  }

  test::TTestCoreObjects objects;
  TAllFieldsMain* fields = nullptr;
  TFormulaFunctionsMain* catalogue = nullptr;
  TDataRec record;

 private:
  TFormatSettings savedSettings_;
  QLocale savedLocale_;
};

// A compact picture of a parsed formula: the value ('text', number, [field], true, _ for none,
// a leading - for the sign), then each call as name(arguments; ...), and /*comment*/.
inline QString Describe(const TFormula& formula) {
  QString text = formula.InitValueSign == -1 ? QStringLiteral("-") : QString();
  if (!formula.NamedParam.isEmpty()) text = formula.NamedParam + u'=' + text;
  switch (formula.InitValueType) {
    case ptString:
      text += u'\'' + formula.InitValue.toString() + u'\'';
      break;
    case ptFloat:
      text += QString::number(formula.InitValue.toDouble());
      break;
    case ptParam:
      text += u'[' + formula.InitValue.toString() + u']';
      break;
    case ptBoolean:
      text += formula.InitValue.toBool() ? QStringLiteral("true") : QStringLiteral("false");
      break;
    case ptEmpty:
      text += u'_';
      break;
    case ptError:
      return QStringLiteral("error: ") + formula.InitValue.toString();
    default:
      text += u'?';
      break;
  }
  for (const auto& call : formula.Functions) {
    QStringList args;
    for (const auto& argument : call->Args) args.append(Describe(*argument));
    text += u' ' + (call->Definition ? call->Definition->Name : QStringLiteral("?")) + u'(' +
            args.join(QStringLiteral("; ")) + u')';
  }
  if (!formula.Comment.isEmpty())
    text += QStringLiteral(" /*") + formula.Comment + QStringLiteral("*/");
  return text;
}

}  // namespace kp
