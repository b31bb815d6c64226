/*
 * Builds check-digit codes, overrides the symbology of a label element and takes GS1 strings apart
 * for formulas. The functions taking a call read the piped value and the arguments, and hand their
 * outcome back through SetResult or to the element. The functions on plain strings throw on bad
 * input instead, so the formula side either catches that, as for the check digit, or uses the
 * non-throwing helpers below, as for GS1.
 */
#include "scripting/formula/BarcodeFunctions.h"

#include "barcode/GS1FieldList.h"
#include "foundation/Conversions.h"
#include "foundation/Exceptions.h"
#include "scripting/formula/ContextFunctions.h"
#include "scripting/formula/FormulaServices.h"
#include "scripting/formula/FormulaValue.h"

#include <QStringList>

#include <cmath>

namespace kp {

namespace {

// Digits before the check digit by type name; 0 for a name outside the table.
int BarcodeDataLength(const QString& typeName) {
  // The name must already be in upper case, which EvalBarcode sees to, so "ean-13" is found too.
  // The finished code is one digit longer than the length given here.
  if (typeName == QLatin1String("EAN-13")) return 12;
  if (typeName == QLatin1String("EAN-8")) return 7;
  if (typeName == QLatin1String("UPCA")) return 11;
  return 0;
}

QString AsciiUpper(QString text) {
  for (QChar& c : text)
    if (c >= u'a' && c <= u'z') c = QChar(c.unicode() - u'a' + u'A');
  return text;
}

// The data text of the piped value: a float truncated toward zero, a text as it is, anything
// else as its whole number.
bool TryBarcodeDataText(const TFunctionCall& call, QString& text) {
  if (call.ValueType() == ptString) return TryValueText(call.Value(), text);
  if (call.ValueType() == ptFloat) {
    double number = 0;
    if (!TryNumberOfValue(call.Value(), ptFloat, number)) return false;
    // The range is tested before the cast, because converting a double outside the range of qint64
    // is undefined; the limit is 2 to the power 63. A value of -12.9 gives "-12".
    const double truncated = std::trunc(number);
    if (!std::isfinite(truncated) || std::fabs(truncated) >= 9.2233720368547758e18) return false;
    text = QString::number(static_cast<qint64>(truncated));
    return true;
  }
  qint64 number = 0;
  if (!TryWholeNumberOfValue(call.Value(), call.ValueType(), number)) return false;
  text = QString::number(number);
  return true;
}

// False for a string that does not parse, with the parse error text.
bool TryParseGS1Fields(const QString& gs1String, TGS1FieldList& list, QString& error) {
  // The error text is the only sign of failure used here, so callers pass in an empty one.
  ParseGS1String(gs1String, list, error);
  return error.isEmpty();
}

QString GS1FieldData(const TGS1FieldList& list, const QString& ai) {
  if (ai.isEmpty()) return {};
  const TGS1Field* field = list.GetGS1FieldByAI(ai);
  return field ? field->data : QString();
}

QString GS1Interpretation(const TGS1FieldList& list, const QString& aiDelimiter) {
  QStringList parts;
  for (const TGS1Field& field : list.items) parts.append(u'(' + field.AI + u')' + field.data);
  return parts.join(aiDelimiter);
}

}  // namespace

QString AddCheckDigitMod10(const QString& text) {
  int sum = 0;
  bool weightThree = true;  // the rightmost digit weighs 3
  // The walk starts at the right end because the weights 3, 1, 3 and so on are fixed from there,
  // whatever the length of the text.
  for (qsizetype i = text.size(); i-- > 0;) {
    const QChar c = text.at(i);
    if (c < u'0' || c > u'9')
      throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(c));
    const int digit = c.unicode() - u'0';
    sum += weightThree ? 3 * digit : digit;
    weightThree = !weightThree;
  }
  // The outer modulo turns a 10 into 0: "1234567" sums to 21+6+15+4+9+2+3 = 60, so 10 - 0 becomes
  // 0 and the result is "12345670".
  return text + QChar(u'0' + (10 - sum % 10) % 10);
}

QString GS1ParsedData(const QString& gs1String, const QString& ai) {
  TGS1FieldList list;
  QString error;
  if (!TryParseGS1Fields(gs1String, list, error)) throw TException(error);
  return GS1FieldData(list, ai);
}

QString GS1HumanReadableInterpretation(const QString& gs1String, const QString& aiDelimiter) {
  TGS1FieldList list;
  QString error;
  if (!TryParseGS1Fields(gs1String, list, error)) throw TException(error);
  return GS1Interpretation(list, aiDelimiter);
}

void EvalBarcode(TFunctionCall& call) {
  QString typeName;
  if (!call.HasArg(0) || !TryValueText(call.Arg(0), typeName)) return;
  // An unknown type gives length 0, which empties both prefix and data below, and the result is
  // then "0".
  const int length = BarcodeDataLength(AsciiUpper(typeName));

  QString data;
  if (!TryBarcodeDataText(call, data) && !TryValueText(call.Value(), data)) return;
  // Set early, so that a prefix that cannot be read leaves the unpadded data as the result.
  call.SetResult(data, call.ValueType());

  QString prefix;
  if (call.HasArg(1) && !TryValueText(call.Arg(1), prefix)) return;
  // The prefix takes its places first and the data fills the rest. For EAN-8 with prefix "20" and
  // data "345", five places remain, the data becomes "00345" and the code "2000345", which ends as
  // "20003456". Data that is too long loses its last characters.
  prefix.truncate(length);
  const qsizetype dataLength = length - prefix.size();
  if (data.size() + prefix.size() < length)
    data = data.rightJustified(dataLength, u'0');
  else
    data.truncate(dataLength);

  const QString code = prefix + data;
  try {
    call.SetResult(AddCheckDigitMod10(code), ptString);
  } catch (const EConvertError&) {
    // Letters have no check digit: the code is kept without one.
    call.SetResult(code, ptString);
  }
}

void EvalSetBarcodeType(TFunctionCall& call) {
  IFormulaLabelElement* element = FormulaLabelElement(call);
  if (element == nullptr) return;
  qint32 type = 0;
  if (!call.HasArg(0) || !TryIntegerOfValue(call.Arg(0), type)) return;
  // The type is applied before the second argument is read, so a missing or unreadable show-text
  // flag leaves the new type in force. No result is set here.
  element->SetBarcodeTypeSetUpFromFunction(type);
  if (!call.HasArg(1)) return;
  QString text;
  int showText = 0;
  if (TryValueText(call.Arg(1), text) && TryStrToInt(text, showText))
    element->SetBarcodeShowTextSetUpFromFunction(showText != 0);
}

// The GS1 functions never fail: a string that does not parse or a missing argument gives the
// empty text.
void EvalGetGS1ParsedData(TFunctionCall& call) {
  QString result;
  QString gs1String;
  QString ai;
  TGS1FieldList list;
  QString error;
  // The conditions run in order: the list is filled by the last one, and the first that fails
  // leaves the result empty.
  if (call.HasArg(0) && TryValueText(call.Value(), gs1String) && TryValueText(call.Arg(0), ai) &&
      TryParseGS1Fields(gs1String, list, error))
    result = GS1FieldData(list, ai);
  call.SetResult(result, ptString);
}

void EvalGetGS1HumanReadableInterpretation(TFunctionCall& call) {
  QString result;
  QString gs1String;
  QString delimiter;
  TGS1FieldList list;
  QString error;
  if (call.HasArg(0) && TryValueText(call.Value(), gs1String) &&
      TryValueText(call.Arg(0), delimiter) && TryParseGS1Fields(gs1String, list, error))
    result = GS1Interpretation(list, delimiter);
  call.SetResult(result, ptString);
}

}  // namespace kp
