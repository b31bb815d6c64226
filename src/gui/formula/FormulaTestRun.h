// The formula designer's test run, without widgets: the typed text evaluated on a copy of the
// current record with the values of the test table, which gains the fields the formula uses.
#pragma once

#include <QString>

#include <vector>

namespace kp {

class IFormulaCaller;
class TDataRec;

struct TFormulaTestValue {
  QString Field;
  QString Value;
};

struct TFormulaTestResult {
  QString Output;  // the memo's text: the output with CR LF line ends, or the parse error
  bool ParseFailed = false;
  double Milliseconds = 0;
};

class TFormulaTestRun {
 public:
  // The test table lists at most this many fields of the formula.
  static constexpr int kMaxListedFields = 30;

  // Rows of the table are appended for fields not yet listed; every row with a field name
  // sets that field's value in the record copy.
  static TFormulaTestResult Run(const QString& formulaText, const TDataRec* dataRec,
                                IFormulaCaller* element, std::vector<TFormulaTestValue>& values);
};

}  // namespace kp
