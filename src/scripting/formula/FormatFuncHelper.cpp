/*
 * Holds the options of a number or date format and converts them between three forms: the
 * parameters of a formula call, the older NAME=value options, and a format string. Loading starts
 * with Clear, so nothing survives from an earlier call, and then either reads named parameters or
 * derives digit counts from the older options and builds the format string from them. For the
 * separators and the zero text, kUseDefaultValue means "not given", whereas an empty group
 * separator means no grouping; the two must not be confused.
 */
#include "scripting/formula/FormatFuncHelper.h"

#include "foundation/TextUtils.h"
#include "scripting/formula/Formula.h"
#include "scripting/formula/FormulaValue.h"

#include <QRegularExpression>

namespace kp {

namespace {

QString ArgText(const TFormula& param, bool evaluated) {
  // Before evaluation only the initial value of a parameter can be read, so the caller has to say
  // which state the parameters are in.
  return evaluated ? ValueText(param.ResultValue) : ValueText(param.InitValue);
}

bool ArgIsTrue(const TFormula& param, bool evaluated) {
  const QVariant& value = evaluated ? param.ResultValue : param.InitValue;
  const TFieldDataType type = evaluated ? param.ResultValueType : param.InitValueType;
  if (type == ptBoolean) return value.toBool();
  // A number counts as true only when it is exactly 1; a text such as 'true' does not count.
  if (type == ptFloat) return value.toDouble() == 1.0;
  return false;
}

}  // namespace

TFormatFuncHelper::TFormatFuncHelper() { Clear(); }

void TFormatFuncHelper::Clear() {
  FormatStr.clear();
  DecimalSep = kUseDefaultValue;
  GroupSep = kUseDefaultValue;
  Zero = kUseDefaultValue;
  IntegerOnly = false;
  FractionalOnly = false;
  OutputMode.clear();
  Language.clear();
  IsDate = false;
  IntegerDigits = 0;
  FixedDecimals = 0;
  OptionalDecimals = 0;
  // The locale's form uses M for months; the format strings take m there.
  DateFormat = ShortDateFormat().toLower();
}

void TFormatFuncHelper::SetFormatStr(const QString& text) {
  if (text == FormatStr) return;
  FormatStr = text.trimmed();
  // Kept in step with FormatStr, which is why the format is to be set through this method.
  IsDate = IsDateFormat(FormatStr);
}

bool TFormatFuncHelper::IsDateFormat(const QString& text) {
  static const char* const tokens[] = {"yyyy", "yy", "MMMM", "MMM", "MM", "dd",
                                       "d",    "HH", "hh",   "mm",  "ss", "tt"};
  // Case is ignored, so a single d or D anywhere makes the text a date format, while months, hours
  // and minutes need at least two letters: "H:m" is not recognized.
  for (const char* token : tokens)
    if (text.contains(QLatin1String(token), Qt::CaseInsensitive)) return true;
  return false;
}

QString TFormatFuncHelper::GetDefaultNumberFormat() const {
  return (GroupSep.isEmpty() ? QStringLiteral("##0") : QStringLiteral("#,##0")) +
         QStringLiteral(".######");
}

QString TFormatFuncHelper::BuildNumberFormatStr() const {
  const bool grouping = !GroupSep.isEmpty();
  QString integer;
  bool commaPlaced = false;
  // Digits are added from the right, with a comma before each further group of three: five digits
  // grow through "000" and "0,000" to "00,000", and two fixed decimals then make "00,000.00".
  for (int count = 0; count < IntegerDigits; ++count) {
    if (count > 0 && count % 3 == 0 && grouping) {
      integer.prepend(u',');
      commaPlaced = true;
    }
    integer.prepend(u'0');
  }
  if (integer.isEmpty()) integer = QStringLiteral("#");
  // With three digits or fewer no comma was placed, so the group is filled up with # to carry one:
  // "0" becomes "#,##0" and "000" becomes "#,000".
  if (grouping && !commaPlaced) {
    integer = integer.rightJustified(3, u'#');
    integer.prepend(QStringLiteral("#,"));
  }
  const QString fraction = QString(FixedDecimals, u'0') + QString(OptionalDecimals, u'#');
  return fraction.isEmpty() ? integer : integer + u'.' + fraction;
}

void TFormatFuncHelper::ParseNumberFormatStr() {
  IntegerDigits = 0;
  FixedDecimals = 0;
  OptionalDecimals = 0;
  // Only the first point divides the format. "#,##0.00##" gives one integer digit, two fixed and
  // two optional decimals, and grouping.
  const int point = FormatStr.indexOf(u'.');
  const QString integer = point < 0 ? FormatStr : FormatStr.left(point);
  const QString fraction = point < 0 ? QString() : FormatStr.mid(point + 1);
  for (QChar c : fraction) {
    if (c == u'#') ++OptionalDecimals;
    if (c == u'0') ++FixedDecimals;
  }
  bool grouping = false;
  for (QChar c : integer) {
    if (c == u'0') ++IntegerDigits;
    if (c == u' ' || c == u',') grouping = true;
  }
  // The format string decides whether there is grouping, but a separator that was chosen earlier
  // is kept; the default comes back only where it had been emptied.
  if (!grouping)
    GroupSep.clear();
  else if (GroupSep.isEmpty())
    GroupSep = kUseDefaultValue;
}

QString TFormatFuncHelper::GetParamsStr() const {
  QString text = u'\'' + FormatStr + u'\'';
  // The values stand in double quotes, where the parser reads \\ and \" as escapes; a "'"
  // escaped for single quotes would be read back with its backslash.
  const auto quoted = [](const QString& value) -> QString {
    QString escaped = value;
    // Backslashes are doubled first; in the other order the backslash added before a quote would
    // be doubled as well.
    escaped.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
    return u'"' + escaped + u'"';
  };
  // Options that still have their default are omitted, since LoadFromParams restores those by
  // clearing first.
  if (IntegerOnly) text += QStringLiteral(", integerOnly=true");
  if (FractionalOnly) text += QStringLiteral(", fractionalOnly=true");
  if (DecimalSep != kUseDefaultValue)
    text += QStringLiteral(", decimalSeparator=") + quoted(DecimalSep);
  if (GroupSep != kUseDefaultValue) text += QStringLiteral(", groupSeparator=") + quoted(GroupSep);
  if (Zero != kUseDefaultValue) text += QStringLiteral(", zero=") + quoted(Zero);
  if (!OutputMode.isEmpty()) text += QStringLiteral(", outputMode=") + quoted(OutputMode);
  if (!Language.isEmpty()) text += QStringLiteral(", language=") + quoted(Language);
  return text;
}

void TFormatFuncHelper::LoadFromParams(const std::vector<TFormula*>& params, bool evaluated) {
  Clear();
  if (params.empty()) return;
  // An equals sign in the first parameter, as in 'ND=8', selects the older form for the whole
  // list.
  if (ArgText(*params[0], evaluated).contains(u'=')) return LoadLegacyOptions(params, evaluated);
  SetFormatStr(ArgText(*params[0], evaluated));
  for (size_t i = 1; i < params.size(); ++i) {
    const TFormula& param = *params[i];
    const QString name = param.NamedParam.toLower();
    // Further parameters count by name only, in any case; unnamed ones and names not listed below
    // are ignored.
    if (name.isEmpty()) continue;
    const QString text = ArgText(param, evaluated);
    if (name == QLatin1String("decimalseparator"))
      DecimalSep = DecodeUnicodeEscape(text);
    else if (name == QLatin1String("groupseparator"))
      GroupSep = DecodeUnicodeEscape(text);
    else if (name == QLatin1String("zero"))
      Zero = DecodeUnicodeEscape(text);
    else if (name == QLatin1String("outputmode"))
      OutputMode = text;
    else if (name == QLatin1String("language"))
      Language = text;
    else if (name == QLatin1String("integeronly"))
      IntegerOnly = ArgIsTrue(param, evaluated);
    else if (name == QLatin1String("fractionalonly"))
      FractionalOnly = ArgIsTrue(param, evaluated);
  }
}

void TFormatFuncHelper::LoadLegacyOptions(const std::vector<TFormula*>& params, bool evaluated) {
  static const QRegularExpression pattern(QStringLiteral("^(.+)(\\=)(.*)$"),
                                          QRegularExpression::DotMatchesEverythingOption);
  // -1 means not given, and it also remains when the number cannot be read.
  int totalDigits = -1;
  int fractionDigits = -1;
  bool leadingZeros = false;
  bool formatGiven = false;
  for (const TFormula* param : params) {
    const auto match = pattern.match(ArgText(*param, evaluated));
    // The first parameter without an equals sign ends the reading, and those after it are ignored.
    if (!match.hasMatch()) break;
    const QString name = match.captured(1);
    const QString value = DecodeLegacyEntities(match.captured(3));
    int number = 0;
    if (name == QLatin1String("ND")) {
      if (TryStrToInt(value, number)) totalDigits = number;
    } else if (name == QLatin1String("NFD")) {
      if (TryStrToInt(value, number)) fractionDigits = number;
    } else if (name == QLatin1String("NDS")) {
      DecimalSep = value;
    } else if (name == QLatin1String("NGS")) {
      GroupSep = value;
    } else if (name == QLatin1String("NZ")) {
      Zero = value;
    } else if (name == QLatin1String("NLZ")) {
      // The presence of the option is enough; its value is not looked at.
      leadingZeros = true;
    } else if (name == QLatin1String("NIW")) {
      OutputMode = QStringLiteral("words");
      Language = value.toLower();
    } else if (name == QLatin1String("DF")) {
      SetFormatStr(value);
      formatGiven = true;
    }
  }
  // ND counts all digits and NFD those after the point: ND=8 with NFD=2 leaves 6 integer digits.
  // With NLZ all six are forced, giving "000,000.00" when grouped; without it one is, giving
  // "#,##0.00".
  const int integerDigits = totalDigits >= 0 && fractionDigits >= 0 && totalDigits >= fractionDigits
                                ? totalDigits - fractionDigits
                                : 0;
  if (totalDigits < 0)
    IntegerDigits = 1;
  else if (integerDigits == 0)
    IntegerDigits = 0;
  else
    IntegerDigits = leadingZeros ? integerDigits : 1;
  // Without NFD up to six decimals appear as needed; NFD=0 allows none and sets IntegerOnly below.
  if (fractionDigits < 0)
    OptionalDecimals = 6;
  else if (fractionDigits > 0)
    FixedDecimals = fractionDigits;
  IntegerOnly = fractionDigits == 0;
  // ND=2 with NFD=2 leaves no integer digits, so only the fraction is wanted.
  FractionalOnly = totalDigits >= 0 && integerDigits == 0 && fractionDigits >= 1;
  // This has to come last, because the format string is built from the digit counts and the
  // separator settled above; an explicit DF takes precedence.
  if (!formatGiven) SetFormatStr(BuildNumberFormatStr());
}

QString TFormatFuncHelper::DecodeLegacyEntities(const QString& text) {
  static const char* const entities[][2] = {{"&gt;", ">"},     {"&lt;", "<"},     {"&quot;", "\""},
                                            {"&lpar;", "("},   {"&rpar;", ")"},   {"&lbrack;", "["},
                                            {"&rbrack;", "]"}, {"&lbrace;", "{"}, {"&rbrace;", "}"},
                                            {"&apos;", "'"},   {"&amp;", "&"}};
  QString result = text;
  // The ampersand entity stands last in the table so that its result is not decoded again:
  // "&amp;lt;" becomes "&lt;" and not "<".
  for (const auto& entity : entities)
    result.replace(QLatin1String(entity[0]), QLatin1String(entity[1]), Qt::CaseInsensitive);
  return result;
}

}  // namespace kp
