// Formulas: parsing (with and without "\x" escapes), the canonical text, which must read back
// to itself, and evaluation for a record of a few typed fields. The first byte holds the
// flags; the rest is the formula text.
#include "FuzzSupport.h"

#include "model/data/AllFieldsMain.h"
#include "model/data/DataRec.h"
#include "scripting/formula/Formula.h"
#include "support/TestCoreObjects.h"

#include <QDateTime>

#include <cstdio>
#include <cstdlib>

namespace {

kp::TDataRec* record = nullptr;

void AddField(const QString& name, const QVariant& value, kp::TFieldDataType type) {
  kp::TFieldProps* field =
      kp::AllFieldsMain()->GetOrAddField(name, name, type, kp::fptCatalogField);
  field->SetFieldDataType(type);
  record->SetValue(field, value);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kp::fuzz::InitFuzzing(false);
  // Never destroyed, as the application object is not; held where the leak check sees it.
  static auto* objects = new kp::test::TTestCoreObjects;
  objects->Fields();
  objects->FormulaFunctions();
  record = new kp::TDataRec();
  AddField(QStringLiteral("Name"), QStringLiteral("Apple"), kp::ptString);
  AddField(QStringLiteral("Price"), 1234.5, kp::ptFloat);
  AddField(QStringLiteral("Qty"), 42, kp::ptInteger);
  AddField(QStringLiteral("Paid"), true, kp::ptBoolean);
  AddField(QStringLiteral("When"), QDateTime(QDate(2024, 2, 29), QTime(13, 45)), kp::ptDate);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const bool escapes = (data[0] & 1) != 0;
  const bool onlyFormat = (data[0] & 2) != 0;
  const QString text = kp::fuzz::Text(data + 1, size - 1);

  kp::TFormula formula;
  formula.SetSourceStr(text);
  formula.Parse(escapes);
  if (escapes && formula.InitValueType != kp::ptError) {
    const QString canonical = formula.GetFormulaStr();
    kp::TFormula again;
    again.SetSourceStr(canonical);
    again.Parse(true);
    if (again.GetFormulaStr() != canonical) {
      std::fprintf(stderr, "canonical text does not read back:\n%s\n%s\n", qPrintable(canonical),
                   qPrintable(again.GetFormulaStr()));
      std::abort();
    }
  }
  formula.GetOutStr(record, onlyFormat);
  return 0;
}
