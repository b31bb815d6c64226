/*
 * Converts formula values between numbers, truth, text and dates in two layers. The TryVariantTo
 * functions go by the kind the Variant really holds. The OfValue functions go by the declared type
 * and choose between that direct conversion and a detour through the standard text of the value,
 * which is then read leniently. In both layers an unassigned value converts as 0, false or the
 * empty text, while a Null value fails. Number texts follow FormatSettings and date texts follow
 * QLocale, so results depend on the user's regional settings.
 */
#include "scripting/formula/FormulaValue.h"

#include "foundation/Conversions.h"
#include "foundation/FormatSettings.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>

namespace kp {

namespace {

// The day count of a date value. A local date and time is taken as stored, also one that falls
// into the gap of a daylight-saving change (which QDateTime marks invalid).
TDateTime DateVariantDayCount(const QVariant& value) {
  const QDateTime dateTime = value.toDateTime();
  if (dateTime.timeSpec() == Qt::LocalTime && dateTime.date().isValid() &&
      dateTime.time().isValid())
    return EncodeDateTime(dateTime.date(), dateTime.time());
  return QDateTimeToDateTime(dateTime);
}

// A number in the user's regional form: optional thousand separators, the decimal separator.
bool TryRegionalTextToFloat(const QString& text, double& result) {
  const TFormatSettings& fs = FormatSettings();
  if (TryStrToFloat(text, fs.decimalSeparator, result)) return true;
  if (fs.thousandSeparator.isNull() || !text.contains(fs.thousandSeparator)) return false;
  QString withoutGroups = text;
  // Group positions are not checked: with ',' as the thousand separator, "1,234" and "12,34" both
  // become 1234.
  withoutGroups.remove(fs.thousandSeparator);
  return TryStrToFloat(withoutGroups, fs.decimalSeparator, result);
}

// The upper bound is the negated minimum because 2^63 - 1 has no exact double, whereas 2^63 has.
// For qint32, 2147483647.4 rounds to the maximum and passes, while 2147483647.5 rounds to
// 2147483648 and fails.
template <typename T>
bool RoundToInteger(double value, T& result) {
  if (!std::isfinite(value)) return false;
  const double rounded = std::nearbyint(value);  // the default mode rounds halves to even
  if (rounded < static_cast<double>(std::numeric_limits<T>::min()) ||
      rounded >= -static_cast<double>(std::numeric_limits<T>::min()))
    return false;
  result = static_cast<T>(rounded);
  return true;
}

// Tests the kinds in a fixed order and writes the result only on success. A date gives its day
// count rounded to the nearest day, so a time after noon counts as the next day.
template <typename T>
bool TryVariantToInteger(const QVariant& value, T& result) {
  if (!value.isValid()) {
    result = 0;
    return true;
  }
  if (IsNullVariant(value)) return false;
  if (value.typeId() == QMetaType::Bool) {
    result = value.toBool() ? -1 : 0;
    return true;
  }
  if (VariantIsFloat(value)) return RoundToInteger(value.toDouble(), result);
  // Unsigned values are compared as unsigned; read through toLongLong, one above 2^63 - 1 would
  // turn negative and could slip past the range test.
  if (VariantNumberKind(value) == vnUnsigned) {
    const qulonglong v = value.toULongLong();
    if (v > static_cast<qulonglong>(std::numeric_limits<T>::max())) return false;
    result = static_cast<T>(v);
    return true;
  }
  if (VariantIsInteger(value)) {
    const qlonglong v = value.toLongLong();
    if (v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max()) return false;
    result = static_cast<T>(v);
    return true;
  }
  if (IsDateValue(value)) return RoundToInteger(DateVariantDayCount(value), result);
  if (!IsTextValue(value)) return false;
  const QString text = value.toString().trimmed();
  double number = 0;
  // A text that reads as a number is settled here, even when it is out of range: "3000000000"
  // fails for qint32 without trying the readings below.
  if (TryRegionalTextToFloat(text, number)) return RoundToInteger(number, result);
  qint64 literal = 0;
  if (TryStrToInt64(text, literal)) {
    if (literal < std::numeric_limits<T>::min() || literal > std::numeric_limits<T>::max())
      return false;
    result = static_cast<T>(literal);
    return true;
  }
  if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
    result = 1;
    return true;
  }
  if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
    result = 0;
    return true;
  }
  return false;
}

// Format tokens of QLocale that stand for the time zone.
QString WithoutZone(const QString& format) {
  QString result;
  bool quoted = false;
  for (QChar c : format) {
    // Tracking the quotes keeps a literal 't' inside quoted text. "HH:mm:ss t" becomes "HH:mm:ss",
    // as simplified() also drops the space left behind.
    if (c == u'\'') quoted = !quoted;
    if (!quoted && c == u't') continue;
    result += c;
  }
  return result.simplified();
}

}  // namespace

bool IsTextValue(const QVariant& value) { return value.typeId() == QMetaType::QString; }

bool IsDateValue(const QVariant& value) { return value.typeId() == QMetaType::QDateTime; }

bool IsNumberValue(const QVariant& value) {
  return VariantIsNumber(value) || value.typeId() == QMetaType::Bool;
}

// Unlike ResultTypeOfVariant this has no test for emptiness, so an unassigned value comes out as
// ptFloat.
TFieldDataType ValueTypeOfVariant(const QVariant& value) {
  if (IsTextValue(value)) return ptString;
  if (IsDateValue(value)) return ptDate;
  return ptFloat;
}

TFieldDataType ResultTypeOfVariant(const QVariant& value) {
  if (IsVariantEmpty(value) || IsTextValue(value)) return ptString;
  if (IsDateValue(value)) return ptDate;
  return ptFloat;
}

bool MakeDateValue(TDateTime dayCount, QVariant& value) {
  QDate date;
  QTime time;
  // On failure the caller's value is left as it was.
  if (!DecodeDateTime(dayCount, date, time)) return false;
  value = QDateTime(date, time);
  return true;
}

bool TryVariantToFloat(const QVariant& value, double& result) {
  if (!value.isValid()) {
    result = 0;
    return true;
  }
  if (IsNullVariant(value)) return false;
  if (value.typeId() == QMetaType::Bool) {
    result = value.toBool() ? -1 : 0;
    return true;
  }
  if (VariantIsNumber(value)) {
    result = value.toDouble();
    return true;
  }
  if (IsDateValue(value)) {
    result = DateVariantDayCount(value);
    return true;
  }
  if (!IsTextValue(value)) return false;
  return TryRegionalTextToFloat(value.toString().trimmed(), result);
}

bool TryVariantToInt32(const QVariant& value, qint32& result) {
  return TryVariantToInteger(value, result);
}

bool TryVariantToInt64(const QVariant& value, qint64& result) {
  return TryVariantToInteger(value, result);
}

bool TryVariantToBool(const QVariant& value, bool& result) {
  if (!value.isValid()) {
    result = false;
    return true;
  }
  if (IsNullVariant(value)) return false;
  if (value.typeId() == QMetaType::Bool) {
    result = value.toBool();
    return true;
  }
  // A text that TryStrToBool refuses may still be a number with thousand separators.
  if (IsTextValue(value) && TryStrToBool(value.toString(), result)) return true;
  double number = 0;
  if (!TryVariantToFloat(value, number)) return false;
  // No rounding takes place, so 0.4 is true.
  result = number != 0;
  return true;
}

QString FloatText(double value) {
  if (std::isnan(value)) return QStringLiteral("NAN");
  if (std::isinf(value)) return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
  // Negative zero also ends here and so loses its sign.
  if (value == 0) return QStringLiteral("0");
  // Fifteen significant digits, as d.dddddddddddddde+xx.
  const QString scientific = QString::number(value, 'e', 14);
  const qsizetype ePos = scientific.indexOf(u'e');
  const bool negative = scientific.startsWith(u'-');
  // Splits the number into bare digits and an exponent: 1234.5 is 1.23450000000000e+03, which
  // leaves the digits 12345 and the exponent 3. QString::number writes '.' whatever the locale, so
  // the regional separator is put in later.
  QString digits = scientific.mid(negative ? 1 : 0, ePos - (negative ? 1 : 0));
  digits.remove(u'.');
  const int exponent = scientific.mid(ePos + 1).toInt();
  while (digits.size() > 1 && digits.endsWith(u'0')) digits.chop(1);

  const QChar decimal = FormatSettings().decimalSeparator;
  QString text;
  // Plain notation covers the exponents -4 to 14. 0.00012 (digits 12, exponent -4) gets three
  // zeros after the separator, 1200 (digits 12, exponent 3) is padded with two zeros, and 1234.5
  // is split after four digits.
  if (exponent >= -4 && exponent < 15) {
    if (exponent < 0) {
      text = QStringLiteral("0") + decimal + QString(-exponent - 1, u'0') + digits;
    } else if (digits.size() <= exponent + 1) {
      text = digits + QString(exponent + 1 - digits.size(), u'0');
    } else {
      text = digits.left(exponent + 1) + decimal + digits.mid(exponent + 1);
    }
  } else {
    // The exponent carries no plus sign or leading zeros: 1.5e20 gives 1.5E20 with a '.'
    // separator, and 1e15 gives 1E15.
    text = digits.left(1);
    if (digits.size() > 1) text += decimal + digits.mid(1);
    text += u'E' + QString::number(exponent);
  }
  return negative ? u'-' + text : text;
}

QString ShortDateFormat() { return QLocale().dateFormat(QLocale::ShortFormat); }

QString LongTimeFormat() {
  QString format = WithoutZone(QLocale().timeFormat(QLocale::LongFormat));
  const QChar separator = FormatSettings().timeSeparator;
  // Keeps written times in step with the separator of FormatSettings, which may differ from the
  // one in the QLocale pattern.
  if (separator != u':') format.replace(u':', separator);
  return format;
}

QString DateTimeText(TDateTime dayCount) {
  QDate date;
  QTime time;
  // A day count outside the date range is still shown, as a plain number.
  if (!DecodeDateTime(dayCount, date, time)) return FloatText(dayCount);
  const QLocale locale;
  // Day 0 counts as having no date: 0.5 gives the time alone, 45000 the date alone and 45000.25
  // both. A count of 0 has neither part and is written as a date, so the text is not empty.
  const bool withDate = std::trunc(dayCount) != 0;
  const bool withTime = time.msecsSinceStartOfDay() != 0;
  QString text;
  if (withDate || !withTime) text = locale.toString(date, ShortDateFormat());
  if (withTime) {
    if (!text.isEmpty()) text += u' ';
    text += locale.toString(time, LongTimeFormat());
  }
  return text;
}

bool TryValueText(const QVariant& value, QString& text) {
  // Clearing first guarantees an empty text on every failure, which ValueText relies on because it
  // ignores the return value.
  text.clear();
  if (!value.isValid()) return true;
  if (IsNullVariant(value)) return false;
  if (IsTextValue(value)) {
    text = value.toString();
  } else if (value.typeId() == QMetaType::Bool) {
    text = value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
  } else if (VariantIsFloat(value)) {
    text = FloatText(value.toDouble());
  } else if (VariantNumberKind(value) == vnUnsigned) {
    text = QString::number(value.toULongLong());
  } else if (VariantIsInteger(value)) {
    text = QString::number(value.toLongLong());
  } else if (IsDateValue(value)) {
    text = DateTimeText(DateVariantDayCount(value));
  } else if (value.canConvert<QString>()) {
    text = value.toString();
  } else {
    return false;
  }
  return true;
}

QString ValueText(const QVariant& value) {
  QString text;
  TryValueText(value, text);
  return text;
}

// The declared type decides, not the kind of the Variant. A ptFloat value is converted directly
// and fails on a text that is no number. Other types, ptInteger included, go through their
// standard text, which limits a float to 15 significant digits.
bool TryNumberOfValue(const QVariant& value, TFieldDataType type, double& result) {
  if (type == ptFloat) return TryVariantToFloat(value, result);
  QString text;
  if (!TryValueText(value, text)) return false;
  result = StrToFloatLenient(text, false);
  return true;
}

bool TryNumberOrDateOfValue(const QVariant& value, TFieldDataType type, double& result) {
  // A date needs the direct conversion to yield its day count; the text route would read the
  // digits of the written date.
  if (type == ptDate) return TryVariantToFloat(value, result);
  return TryNumberOfValue(value, type, result);
}

bool TryWholeNumberOfValue(const QVariant& value, TFieldDataType type, qint64& result) {
  // This branch rounds halves to even, while the code below truncates: a float 3.5 gives 4 as
  // ptInteger and 3 as any other type.
  if (type == ptInteger) return TryVariantToInt64(value, result);
  // A fraction is cut off toward zero: the lenient integer reading alone would drop the
  // decimal separator and take 2.5 for 25.
  const auto truncated = [&result](double number) {
    // NaN must be refused first, since clamp would pass it on and its cast to an integer is
    // undefined. The limit lies just below 2^63, so infinities and huge numbers end at about
    // 9.2e18 in size instead of overflowing.
    if (std::isnan(number)) return false;
    constexpr double kLimit = 9.2e18;
    result = static_cast<qint64>(std::trunc(std::clamp(number, -kLimit, kLimit)));
    return true;
  };
  if (VariantIsFloat(value)) return truncated(value.toDouble());
  QString text;
  if (!TryValueText(value, text)) return false;
  // Integer text is read exactly before the detour through double, which would lose digits above
  // 2^53.
  if (TryStrToInt64(text, result)) return true;
  double number = 0;
  if (TryStrToFloat(text, FormatSettings().decimalSeparator, number)) return truncated(number);
  result = StrToInt64Lenient(text, false);
  return true;
}

bool TryIntegerOfValue(const QVariant& value, qint32& result) {
  return TryVariantToInt32(value, result);
}

// Types other than ptBoolean are rounded to an integer first: 0.4 is false here but true as
// ptBoolean, and a number beyond 32 bits fails.
bool TryTruthOfValue(const QVariant& value, TFieldDataType type, bool& result) {
  if (type == ptBoolean) return TryVariantToBool(value, result);
  qint32 integer = 0;
  if (!TryVariantToInt32(value, integer)) return false;
  result = integer != 0;
  return true;
}

// Tries the fullest form first: date with time, then date alone, then time alone. Each time is
// tried in the long form and then the short one, so seconds may be omitted. The result is
// untouched when nothing matches.
bool TryLocaleTextToDateTime(const QString& text, TDateTime& result) {
  const QString s = text.trimmed();
  if (s.isEmpty()) return false;
  const QLocale locale;
  const QString dateFormat = ShortDateFormat();
  const QString longTime = LongTimeFormat();
  const QString shortTime = WithoutZone(locale.timeFormat(QLocale::ShortFormat));
  for (const QString& timeFormat : {longTime, shortTime}) {
    const QDateTime dateTime = locale.toDateTime(s, dateFormat + u' ' + timeFormat);
    if (dateTime.isValid()) {
      result = EncodeDateTime(dateTime.date(), dateTime.time());
      return true;
    }
  }
  const QDate date = locale.toDate(s, dateFormat);
  if (date.isValid()) {
    result = EncodeDateTime(date, QTime(0, 0));
    return true;
  }
  for (const QString& timeFormat : {longTime, shortTime}) {
    const QTime time = locale.toTime(s, timeFormat);
    if (time.isValid()) {
      // A time alone is placed on the zero day of TDateTime, so only the fraction remains: 06:00
      // gives 0.25.
      result = EncodeDateTime(QDate(1899, 12, 30), time);
      return true;
    }
  }
  return false;
}

}  // namespace kp
