/*
 * Keeps a formula as a start value followed by a chain of calls whose arguments are formulas
 * themselves. Parsing fills that state from the source text, Exec reads the start value and pipes
 * it through the calls in order, and GetFormulaStr writes the same state back as source. Exec
 * works on the parsed state alone, so Parse has to come first, and again after the source changes.
 * Parse errors travel as values of type ptError, while GetOutStr turns exceptions into an empty
 * text and a log entry.
 */
#include "scripting/formula/Formula.h"

#include "foundation/ContentType.h"
#include "foundation/Conversions.h"
#include "foundation/Exceptions.h"
#include "foundation/LogSaver.h"
#include "foundation/TextUtils.h"
#include "model/data/AllFieldsMain.h"
#include "model/data/DataRec.h"
#include "model/data/UnboundTemplateVars.h"
#include "scripting/formula/FormulaEvaluator.h"
#include "scripting/formula/FormulaFunctionsMain.h"
#include "scripting/formula/FormulaParser.h"
#include "scripting/formula/FormulaServices.h"
#include "scripting/formula/FormulaValue.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>

namespace kp {

namespace {

bool IsEmptyValue(const QVariant& value) {
  return IsVariantEmpty(value) || (IsTextValue(value) && value.toString().isEmpty());
}

// A number as "0.######": at most six decimals, a point whatever the locale.
QString CanonicalNumber(double value) {
  QString text = QString::number(value, 'f', 6);
  if (text.contains(u'.')) {
    while (text.endsWith(u'0')) text.chop(1);
    if (text.endsWith(u'.')) text.chop(1);
  }
  // A small negative such as -0.0000001 rounds to "-0.000000" and is cut to "-0";
  // IsWrittenNegative relies on its minus being gone.
  if (text == QLatin1String("-0")) text = QStringLiteral("0");
  return text;
}

QVariant Negated(const QVariant& value) {
  if (IsTextValue(value)) return -StrToFloatLenient(value.toString(), false);
  if (value.typeId() == QMetaType::Bool) return value.toBool() ? 1 : 0;
  if (VariantIsFloat(value)) return -value.toDouble();
  if (IsNumberValue(value)) return -value.toLongLong();
  if (IsDateValue(value)) {
    double dayCount = 0;
    if (TryVariantToFloat(value, dayCount)) return -dayCount;
  }
  return value;  // cannot be multiplied
}

}  // namespace

TFormula::TFormula() { Clear(false); }

TFormula::~TFormula() = default;

// Leaves fSourceStr alone, which lets ParseVer3 clear first and then read the source. With
// onlyFunctions the start value, results and comment stay as well.
void TFormula::Clear(bool onlyFunctions) {
  Functions.clear();
  if (onlyFunctions) return;
  ResultValue = QVariant();
  ResultValueType = ptUnknown;
  InitValueSign = 1;
  InitValue = QString();
  InitValueType = ptEmpty;
  Comment.clear();
  NamedParam.clear();
}

void TFormula::SetSourceStr(const QString& text) {
  const QString stripped = StripContentTypeMarker(text, ctUnknown);
  if (stripped != fSourceStr) fSourceStr = stripped;
}

void TFormula::Parse(bool convertSlashXToSpecChars, TFormulaFunc* formulaFunc) {
  if (Version == kSyntaxVersion) ParseVer3(convertSlashXToSpecChars, formulaFunc);
}

// Clears the old state first, so empty text leaves a ptEmpty start without calls. The former
// arguments of formulaFunc are dropped even if the text turns out to hold no call.
void TFormula::ParseVer3(bool convertSlashXToSpecChars, TFormulaFunc* formulaFunc) {
  Clear(false);
  if (formulaFunc) formulaFunc->ClearArgs();
  const QString text = fSourceStr.trimmed();
  if (text.isEmpty()) return;
  const TFormulaFunctions* catalogue = FormulaFunctionsMain();
  if (!catalogue) {
    InitValue = QStringLiteral("The formula function catalogue does not exist.");
    InitValueType = ptError;
    return;
  }
  TFormulaParser parser(*catalogue, text, convertSlashXToSpecChars, *this, formulaFunc != nullptr);
  const QString error = parser.Parse();
  // Done before the error is looked at, so the arguments read up to a mistake can still reach
  // formulaFunc.
  if (formulaFunc) {
    // The first call of the outermost part hands its entry and arguments to formulaFunc.
    TFormulaFunc* first = parser.FirstOutermostCall();
    const auto found = std::find_if(
        Functions.begin(), Functions.end(),
        [first](const std::unique_ptr<TFormulaFunc>& call) { return call.get() == first; });
    if (first && found != Functions.end()) {
      formulaFunc->Definition = first->Definition;
      for (auto& argument : first->Args) {
        // Exec finds the piped value through ParentFunction, so the pointer must follow the move;
        // the former owner is destroyed by the erase below.
        argument->ParentFunction = formulaFunc;
        formulaFunc->Args.push_back(std::move(argument));
      }
      Functions.erase(found);
    }
  }
  if (!error.isEmpty()) {
    // The message takes the place of the start value. Calls already parsed stay in Functions, but
    // Exec returns on ptError before it gets to them.
    InitValue =
        QString(error + QStringLiteral(" [Col#") + QString::number(parser.Position()) + u']');
    InitValueType = ptError;
  }
}

// Results go into ResultValue and ResultValueType and, for each step, into the calls themselves,
// so one formula object cannot serve two runs at the same time. A field start without a record
// returns at once and leaves the former result standing.
void TFormula::Exec(TDataRec* DR, bool OnlyFormatFunc, int RecursionLevel,
                    TFormulaFieldList* FieldList, TUnboundTemplateVars* UnboundTemplateVars,
                    bool ShowTemplateVarNamesInsteadOfRealData) {
  if (InitValueType == ptParam && !DR) return;
  if (InitValueType == ptError) {
    ResultValue = InitValue;
    ResultValueType = ptError;
    return;
  }
  // Counts nesting and not calls: every call of this chain gets the same level, and the limit
  // stops arguments nested too deep.
  const int level = RecursionLevel + 1;
  if (level > kMaxFunctionCalls) {
    ResultValue = QString(QStringLiteral("<<Error: Maximum number of function calls=") +
                          QString::number(level) + QStringLiteral(">>"));
    ResultValueType = ptError;
    return;
  }

  switch (InitValueType) {
    case ptEmpty:
      // A call at the start of an argument works on the value piped into the enclosing call.
      if (ParentFunction) {
        ResultValue = ParentFunction->Value;
        ResultValueType = ParentFunction->ValueType;
      } else {
        ResultValue = QString();
        ResultValueType = ptString;
      }
      break;
    case ptString:
    case ptDate:
    case ptBoolean:
      ResultValue = InitValue;
      break;
    case ptFloat:
      ResultValue = InitValue.toDouble() * InitValueSign;
      break;
    case ptParam:
      ResultValue =
          ReadDataField(DR, FieldList, UnboundTemplateVars, ShowTemplateVarNamesInsteadOfRealData);
      break;
    default:
      break;
  }
  // A ptEmpty start already has its type from the branch above. For a field the type follows from
  // the value just read, not from the parsed state.
  if (InitValueType != ptEmpty) {
    ResultValueType = InitValueType;
    if (ResultValueType == ptUnknown || ResultValueType == ptParam)
      ResultValueType = ResultTypeOfVariant(ResultValue);
  }

  for (const auto& call : Functions) {
    call->Value = ResultValue;
    call->ValueType = ResultValueType;
    EvaluateFormulaFunction(*call, DR, OnlyFormatFunc, level, LabelElement, FieldList,
                            UnboundTemplateVars, ShowTemplateVarNamesInsteadOfRealData);
    ResultValue = call->Value;
    ResultValueType = call->ValueType;
    if (ResultValueType == ptError) {
      QString text;
      ResultValue = TryValueText(ResultValue, text)
                        ? QString(QStringLiteral("<<Error #") + text + QStringLiteral(">>"))
                        : QStringLiteral("<<Error unknown>>");
      return;
    }
  }

  // The built-in CurrentDate alone shows the date only.
  const TAllFieldsMain* fields = AllFieldsMain();
  if (InitValueType == ptParam && Functions.empty() && ResultValueType == ptDate && fields &&
      fields->CurrentDate &&
      InitValue.toString().compare(fields->CurrentDate->TemplateVarName(), Qt::CaseInsensitive) ==
          0) {
    if (IsDateValue(ResultValue))
      ResultValue = QLocale().toString(ResultValue.toDateTime().date(), ShortDateFormat());
    else
      ResultValue = ValueText(ResultValue);
  }
}

// The value comes from the first source that applies: the bare name, an element property, scoped
// global data, the record. Unbound names, CurrentDate and sums then adjust it, and the sign is
// applied last. DR must be set, which Exec makes sure of for field starts.
QVariant TFormula::ReadDataField(TDataRec* DR, TFormulaFieldList* FieldList,
                                 TUnboundTemplateVars* UnboundTemplateVars,
                                 bool ShowTemplateVarNamesInsteadOfRealData) {
  const QString name = InitValue.toString();
  const QString scope = FormulaFieldScope(name);
  TAllFieldsMain* fields = AllFieldsMain();
  TFieldProps* field = fields ? fields->GetFieldByTemplateVarName(name) : nullptr;
  if (FieldList && field &&
      std::find(FieldList->begin(), FieldList->end(), field) == FieldList->end())
    FieldList->push_back(field);

  const bool elementProperty = name.startsWith(QLatin1String("element."), Qt::CaseInsensitive);
  const QString shownName = QString(u'[' + name + u']');
  QVariant value;
  if (ShowTemplateVarNamesInsteadOfRealData) {
    value = shownName;
  } else if (elementProperty) {
    if (IFormulaPropertyHost* host = FormulaPropertyHost()) {
      QString error;
      // [element.X] reads the property element.X.text; a failed read counts as an empty value and
      // its error text is not used.
      if (!host->GetProperty(LabelElement, name + QLatin1String(".text"), value, error))
        value = QVariant();
    }
  } else if (!scope.isEmpty()) {
    if (IFormulaGlobalData* globalData = FormulaGlobalData())
      value = globalData->GetValue(name, scope);
  } else if (field) {
    value = DR->GetFieldValueFormatedByFieldType(field, false, false, false);
  }

  if (UnboundTemplateVars && !elementProperty) {
    const TTemplateVarType varType = field ? field->TemplateVarType.load() : tvtDataField;
    // A name is unbound when it has no field, or when its data field is empty and the record holds
    // no value for it. Fields of other kinds are not reported here.
    const bool unbound = !field || ((varType == tvtDataField || varType == tvtVirtualDataField) &&
                                    IsEmptyValue(value) && !DR->IsValueExists(field));
    const TDataFieldList* known = UnboundTemplateVars->ImportSettingsFields;
    if (unbound && !(known && known->GetFieldByTemplateVarName(name))) {
      if (!UnboundTemplateVars->Vars.contains(name)) UnboundTemplateVars->Vars.append(name);
      if (!ShowTemplateVarNamesInsteadOfRealData) value = shownName;
    }
  }

  if (field && fields && field == fields->CurrentDate && IsEmptyValue(value)) {
    // The current time is stored in the record, so that later reads of this record can find that
    // moment instead of taking a new one.
    DR->SetValue(field, FormatDateTimeText(false, true, true, NowDateTime()));
    value = DR->GetFieldValueFormatedByFieldType(field, false, false, false);
  }

  // Text read for a sum: [A] + 1 and [A] + [B] add the numbers the texts hold.
  const bool textField = !field || field->FieldDataType() == ptString;
  const TFormulaFunc* firstCall = Functions.empty() ? nullptr : Functions.front().get();
  const TFormulaFunctions* catalogue = FormulaFunctionsMain();
  const TFormulaFunc* add = catalogue ? catalogue->Add : nullptr;
  bool asNumber = false;
  if (firstCall && add && firstCall->Definition == add) {
    if (!firstCall->Args.empty()) {
      const TFieldDataType operand = firstCall->Args.front()->InitValueType;
      // The left side of a sum turns into a number when the right side starts with a field or a
      // number: "2" in [A] + 1 counts as 2. In [A] + 'x' it stays text.
      asNumber = operand == ptParam || operand == ptInteger || operand == ptFloat;
    }
  } else if (add && ParentFunction && ParentFunction->Definition == add) {
    // The right side follows the left: if [A] was made a float, [B] is read as a number too.
    asNumber = ParentFunction->ValueType == ptFloat;
  }
  if (asNumber && textField) value = StrToFloatLenient(ValueText(value), false);

  // Comes after the conversion for sums, so the sign works on the final value; a float start gets
  // its sign in Exec.
  if (InitValueSign == -1) value = Negated(value);
  return value;
}

QString TFormula::GetOutStr(TDataRec* DR, bool OnlyFormatFunc, TFormulaFieldList* FieldList,
                            TUnboundTemplateVars* UnboundTemplateVars,
                            bool ShowTemplateVarNamesInsteadOfRealData, bool IsRTF) {
  if (!DR) return {};
  try {
    Exec(DR, OnlyFormatFunc, 0, FieldList, UnboundTemplateVars,
         ShowTemplateVarNamesInsteadOfRealData);
    QString text = ValueText(ResultValue);
    if (IsRTF) {
      text = EscapeRTFText(text);
      // In RTF, digits right after a control word are read as its parameter; the space ends the
      // word and is not printed.
      if (!text.isEmpty() && text.at(0) >= u'0' && text.at(0) <= u'9') text.prepend(u' ');
    }
    return text;
  } catch (...) {
    AddToLog(QStringLiteral("Error evaluating the formula \"%1\": %2")
                 .arg(fSourceStr, CurrentExceptionMessage()),
             lmtError);
    return {};
  }
}

QString TFormula::GetFormulaStr() const {
  QStringList calls;
  for (size_t i = 0; i < Functions.size(); ++i) {
    const bool beforeGrouping = i + 1 < Functions.size() && Functions[i + 1]->Definition &&
                                Functions[i + 1]->Definition->Name.isEmpty();
    calls.append(Functions[i]->GetFuncStr(beforeGrouping));
  }
  QString text;
  switch (InitValueType) {
    case ptFloat:
      text = CanonicalNumber(InitValue.toDouble() * InitValueSign);
      break;
    case ptBoolean:
      text = InitValue.toBool() ? QStringLiteral("true") : QStringLiteral("false");
      break;
    case ptParam:
      text = (InitValueSign == -1 ? QStringLiteral("-[") : QStringLiteral("[")) +
             ReplaceSpecChars(InitValue.toString(), ptParam) + u']';
      break;
    case ptEmpty:
      break;
    case ptError:
      text = ValueText(InitValue);
      break;
    default:
      text = u'\'' + ReplaceSpecChars(ValueText(InitValue), ptString) + u'\'';
      break;
  }
  if (!calls.isEmpty()) {
    if (InitValueType != ptEmpty) text += u' ';
    text += calls.join(u' ');
  }
  if (!Comment.isEmpty()) {
    // Comments are read with the escapes converted, like texts. Several comments are kept as
    // one text, which may hold the "*/" that closed one of them: its slash is written escaped.
    QString comment = Comment;
    comment.replace(u'\\', QLatin1String("\\\\"));
    // Must follow the doubling above, or the backslash of this escape would be doubled and the
    // slash would not read back.
    comment.replace(QLatin1String("*/"), QLatin1String("*\\u002f"));
    text += QStringLiteral(" /*") + comment + QStringLiteral("*/");
  }
  return text;
}

// Uses the same number text as GetFormulaStr, so a value that rounds to 0 does not count as
// negative.
bool TFormula::IsWrittenNegative() const {
  if (InitValueType == ptParam) return InitValueSign == -1;
  if (InitValueType == ptFloat)
    return CanonicalNumber(InitValue.toDouble() * InitValueSign).startsWith(u'-');
  return false;
}

// maxFieldCount bounds the depth of the search, not the number of names: 1 yields just the start
// field of this formula, 2 adds those of its calls' arguments.
void TFormula::GetAllFields(QStringList* FL, int maxFieldCount) const {
  if (!FL) return;
  FL->clear();
  CollectFields(*FL, 1, maxFieldCount);
}

void TFormula::CollectFields(QStringList& names, int depth, int maxDepth) const {
  if (depth > maxDepth) return;
  if (InitValueType == ptParam) {
    const QString name = InitValue.toString();
    if (!names.contains(name)) names.append(name);
  }
  for (const auto& call : Functions)
    for (const auto& argument : call->Args) argument->CollectFields(names, depth + 1, maxDepth);
}

QString TFormula::ReplaceSpecChars(const QString& s, TFieldDataType paramType) {
  // Backslashes are doubled so that the text reads back with the escapes converted.
  QString result = s;
  if (paramType == ptString) {
    // Backslashes go first, or those put before the quotes would be doubled.
    result.replace(u'\\', QLatin1String("\\\\"));
    result.replace(u'\'', QLatin1String("\\'"));
  } else if (paramType == ptParam) {
    result.replace(u'\\', QLatin1String("\\\\"));
    result.replace(u'[', QLatin1String("\\["));
    result.replace(u']', QLatin1String("\\]"));
  }
  return result;
}

QString TFormula::ReplaceSpecCharsWithSlashX(const QString& s) {
  QString result = s;
  // The pair goes first so that it becomes one \n; handled singly it would give \r\n. Reading back
  // therefore yields no \r for it.
  result.replace(QLatin1String("\r\n"), QLatin1String("\\n"));
  result.replace(u'\r', QLatin1String("\\r"));
  result.replace(u'\n', QLatin1String("\\n"));
  result.replace(u'\t', QLatin1String("\\t"));
  result.replace(u'\b', QLatin1String("\\b"));
  return result;
}

QString TFormula::RemoveParamsSpecChars(const QString& param, TFieldDataType paramType) {
  // Cuts the first and last character without looking at them, so the quotes must still be there;
  // escapes inside are left as written.
  if (paramType == ptString || paramType == ptDate) return param.mid(1, param.size() - 2);
  if (paramType == ptParam) {
    QString result = param;
    result.remove(u'[');
    result.remove(u']');
    return result;
  }
  return param;
}

}  // namespace kp
