// A parsed formula: an initial value followed by a chain of calls evaluated strictly left to
// right, with its evaluation for one print-data record and its canonical text.
#pragma once

#include "model/data/FieldTypes.h"
#include "scripting/formula/FormulaFunc.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

namespace kp {

class IFormulaCaller;
class TDataRec;
class TFieldProps;
struct TUnboundTemplateVars;

// The definitions of the data fields an evaluation read (not owned).
using TFormulaFieldList = std::vector<TFieldProps*>;

class TFormula {
 public:
  static constexpr int kSyntaxVersion = 3;
  // Parse parts and evaluation levels beyond this fail.
  static constexpr int kMaxFunctionCalls = 99;

  TFormula();
  ~TFormula();
  TFormula(const TFormula&) = delete;
  TFormula& operator=(const TFormula&) = delete;

  // Frees the calls; unless onlyFunctions also resets the value, result, comment and name.
  void Clear(bool onlyFunctions = false);

  const QString& SourceStr() const { return fSourceStr; }
  // Stores the text without a leading content-type marker.
  void SetSourceStr(const QString& text);

  // Parses SourceStr (syntax version 3 only). A syntax error leaves InitValueType ptError with
  // the error text and its column as InitValue; nothing is raised. formulaFunc, when given,
  // receives the first call of the outermost part (TFormulaFunc::ParseArgs).
  void Parse(bool convertSlashXToSpecChars, TFormulaFunc* formulaFunc = nullptr);
  void ParseVer3(bool convertSlashXToSpecChars, TFormulaFunc* formulaFunc = nullptr);

  // Evaluates into ResultValue and ResultValueType; errors come back as ptError results.
  void Exec(TDataRec* DR, bool OnlyFormatFunc = false, int RecursionLevel = 0,
            TFormulaFieldList* FieldList = nullptr,
            TUnboundTemplateVars* UnboundTemplateVars = nullptr,
            bool ShowTemplateVarNamesInsteadOfRealData = false);
  // The output text for a record: empty without one; never raises.
  QString GetOutStr(TDataRec* DR, bool OnlyFormatFunc = false,
                    TFormulaFieldList* FieldList = nullptr,
                    TUnboundTemplateVars* UnboundTemplateVars = nullptr,
                    bool ShowTemplateVarNamesInsteadOfRealData = false, bool IsRTF = false);

  // The canonical text, which Parse with escapes on reads back to the same formula.
  QString GetFormulaStr() const;
  // Whether that text begins with "-": a number written below zero or a negated data field.
  // The sign of other kinds of value is not written.
  bool IsWrittenNegative() const;

  // Names of the data fields referred to, down to maxFieldCount levels of nesting.
  void GetAllFields(QStringList* FL, int maxFieldCount) const;

  // ptString: backslashes doubled and "'" escaped; ptParam: backslashes doubled and brackets
  // escaped; other kinds unchanged.
  static QString ReplaceSpecChars(const QString& s, TFieldDataType paramType);
  // Line breaks, tabs and backspaces as "\n", "\r", "\t", "\b".
  static QString ReplaceSpecCharsWithSlashX(const QString& s);
  // The quotes of a text or date literal, the brackets of a field reference.
  static QString RemoveParamsSpecChars(const QString& param, TFieldDataType paramType);

  int Version = kSyntaxVersion;
  int FirstIndexInTheText = 0;
  int LastIndexInTheText = 0;
  std::vector<std::unique_ptr<TFormulaFunc>> Functions;
  QVariant InitValue;
  TFieldDataType InitValueType = ptEmpty;
  int InitValueSign = 1;
  QVariant ResultValue;
  TFieldDataType ResultValueType = ptUnknown;
  TFormulaFunc* ParentFunction = nullptr;  // the call whose argument this is; not owned
  IFormulaCaller* LabelElement = nullptr;  // the object evaluated for; not owned
  int IDInDesigner = -1;
  QString Comment;
  QString NamedParam;
  bool IsTest = false;

 private:
  QString fSourceStr;

  void CollectFields(QStringList& names, int depth, int maxDepth) const;
  // The initial value of a data-field formula.
  QVariant ReadDataField(TDataRec* DR, TFormulaFieldList* FieldList,
                         TUnboundTemplateVars* UnboundTemplateVars,
                         bool ShowTemplateVarNamesInsteadOfRealData);
};

}  // namespace kp
