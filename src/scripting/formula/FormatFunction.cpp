/*
 * Turns the value piped into a Format call into display text. EvalFormat reads the options from
 * the evaluated arguments; FormatValue brings text to a number or a day count and passes it to the
 * number or date formatter. Both formatters rewrite the value in place and may return early, and
 * whatever the value holds then is written out by ValueText. Values of other types skip both
 * formatters.
 */
#include "scripting/formula/FormatFunction.h"

#include "foundation/Conversions.h"
#include "foundation/Exceptions.h"
#include "foundation/LogSaver.h"
#include "scripting/formula/FormatFuncHelper.h"
#include "scripting/formula/FormatPatterns.h"
#include "scripting/formula/FormulaValue.h"
#include "scripting/formula/FunctionCall.h"
#include "scripting/formula/NumberToWords.h"

#include <cmath>

namespace kp {

namespace {

// The marker and the empty text both count as not given, so FormatNumber may take character 0 of
// an option that passes.
bool IsGiven(const QString& option) {
  return option != TFormatFuncHelper::kUseDefaultValue && !option.isEmpty();
}

// Only a value that is zero takes the zero text; whole numbers other than 0 keep their digits.
bool CountsAsZero(double number) { return std::abs(number) < 1e-10; }

// The steps run in a fixed order: cut to the whole or fractional part, output mode, zero text,
// pattern. The zero test sees the cut value, so 0.4 with IntegerOnly counts as zero. IntegerOnly
// wins when both cuts are set.
void FormatNumber(QVariant& value, TFieldDataType& type, const TFormatFuncHelper& options) {
  TPatternSettings settings = TPatternSettings::FromDefaults();
  const QString format =
      options.FormatStr.isEmpty() ? options.GetDefaultNumberFormat() : options.FormatStr;
  if (IsGiven(options.DecimalSep)) settings.decimalSeparator = options.DecimalSep[0];
  if (IsGiven(options.GroupSep)) settings.thousandSeparator = options.GroupSep[0];

  double number = 0;
  if (!TryNumberOfValue(value, type, number)) return;
  qint64 whole = 0;
  if (options.IntegerOnly) {
    // A whole part beyond 64 bits stays a number of its own kind, cut toward zero.
    if (TryFloatToInt64(number, whole)) {
      value = whole;
      type = ptInteger;
    } else {
      value = std::trunc(number);
    }
  } else if (options.FractionalOnly) {
    // The digits of the fraction alone; a negative number gives the same digits as its
    // magnitude, as its integer part carries the sign.
    const double fraction = std::abs(number - std::trunc(number));
    const int point = format.indexOf(u'.');
    if (point < 0) {
      value = QString();
    } else {
      // The decimals end at a second point, such as that of a later section. With "0.00" a value
      // of 3.456 is written as "0.46", and mid(2) drops the zero and the separator, leaving "46".
      const int next = format.indexOf(u'.', point + 1);
      const QString decimals = format.mid(point + 1, next < 0 ? -1 : next - point - 1);
      value = FormatFloatPattern(QStringLiteral("0.") + decimals, fraction, settings).mid(2);
    }
    type = ptString;
  }

  if (!options.OutputMode.isEmpty()) {
    const QString language =
        options.Language.isEmpty() ? QStringLiteral("en") : options.Language.toLower();
    double current = 0;
    if (!TryNumberOfValue(value, type, current)) return;
    if (options.OutputMode == QLatin1String("words")) {
      value = NumberToWords(language, current);
    } else if (options.OutputMode == QLatin1String("alphabetic")) {
      if (TryFloatToInt64(current, whole)) value = NumberToColumnLetters(true, whole);
    }
    return;
  }

  // Compared with the marker itself and not through IsGiven, so that an empty Zero is a valid
  // choice and shows a zero as nothing.
  if (options.Zero != TFormatFuncHelper::kUseDefaultValue) {
    double current = 0;
    if (options.FractionalOnly) {
      const QString digits = value.toString();
      // No digits are left when the format has no point or optional decimals were dropped; the
      // value then stays empty and does not take the zero text.
      if (digits.isEmpty()) return;
      current = StrToFloatLenient(digits);
    } else if (!TryNumberOfValue(value, type, current)) {
      return;
    }
    if (CountsAsZero(current)) {
      value = options.Zero;
      return;
    }
  }

  if (options.IntegerOnly) {
    const int point = format.indexOf(u'.');
    value = FormatFloatPattern(point < 0 ? format : format.left(point), value.toDouble(), settings);
  } else if (!options.FractionalOnly) {
    value = FormatFloatPattern(format, number, settings);
  }
}

void FormatDate(QVariant& value, const TFormatFuncHelper& options) {
  const QString format = options.FormatStr.isEmpty() ? options.DateFormat : options.FormatStr;
  TPatternSettings settings = TPatternSettings::FromDefaults();
  // A "/" or ":" written in the format prints as itself; without this, "dd/mm/yyyy" would take the
  // locale's date separator.
  if (format.contains(u'/')) settings.dateSeparator = u'/';
  if (format.contains(u':')) settings.timeSeparator = u':';
  double dayCount = 0;
  if (!TryVariantToFloat(value, dayCount)) {
    const QString text = ValueText(value);
    dayCount = TextToDateTime(text, false);
    // A result of 0 counts as unread and gives the locale reader its turn; if both fail, day 0 is
    // formatted.
    if (dayCount == 0 && !TryLocaleTextToDateTime(text, dayCount)) dayCount = 0;
  }
  value = FormatDateTimePattern(format, dayCount, settings);
}

}  // namespace

QString FormatValue(const QVariant& piped, TFieldDataType type, const TFormatFuncHelper& options) {
  QVariant value = piped;
  try {
    if (type == ptString) {
      const QString text = value.toString();
      if (options.IsDate) {
        TDateTime dayCount = 0;
        if (!TryLocaleTextToDateTime(text, dayCount)) dayCount = TextToDateTime(text, false);
        QVariant date;
        // If no date value can be made, the text stays and FormatDate reads it again.
        if (MakeDateValue(dayCount, date)) value = date;
        type = ptDate;
      } else {
        value = StrToFloatLenient(text);
        type = ptFloat;
      }
    }
    if (type == ptFloat || type == ptInteger)
      FormatNumber(value, type, options);
    else if (type == ptDate)
      FormatDate(value, options);
  } catch (...) {
    // What the value holds so far is shown.
    AddToLog(QStringLiteral("Error in the function Format: ") + CurrentExceptionMessage(),
             lmtError);
  }
  return ValueText(value);
}

void EvalFormat(TFunctionCall& call) {
  TFormatFuncHelper options;
  options.LoadFromParams(call.argFormulas, true);
  call.SetResult(FormatValue(call.Value(), call.ValueType(), options), ptString);
}

}  // namespace kp
