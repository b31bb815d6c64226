/*
 * Writes numbers and day counts as text by patterns. For a number, FormatFloatPattern picks a
 * section by sign, ReadLayout turns that section into counts of places and literals, LayDigits
 * fits the rounded digits to them, and FormatSection adds prefix, suffix, exponent and minus.
 * Dates take one pass from left to right over runs of the same letter. Nothing is kept between
 * calls; separators come in with the settings, names of days and months from the default locale.
 */
#include "scripting/formula/FormatPatterns.h"

#include "foundation/FormatSettings.h"
#include "scripting/formula/FormulaValue.h"

#include <QDate>
#include <QLocale>
#include <QStringList>
#include <QTime>

#include <cmath>
#include <vector>

namespace kp {

TPatternSettings TPatternSettings::FromDefaults() {
  TPatternSettings settings;
  settings.decimalSeparator = FormatSettings().decimalSeparator;
  settings.thousandSeparator = FormatSettings().thousandSeparator;
  settings.timeSeparator = FormatSettings().timeSeparator;
  const QString dateFormat = QLocale().dateFormat(QLocale::ShortFormat);
  // The first character of the locale's short date format that is not a letter is taken:
  // "dd.MM.yyyy" gives ".". If there is none, the "/" of the struct stays.
  for (QChar c : dateFormat) {
    if (!c.isLetter()) {
      settings.dateSeparator = c;
      break;
    }
  }
  return settings;
}

namespace {

bool IsQuote(QChar c) { return c == u'\'' || c == u'"'; }

// Splits at the ";" outside quoted literals.
QStringList SplitSections(const QString& pattern) {
  // The list has at least one entry, even for an empty pattern, so callers may take the first.
  // Quotes stay in the sections because ReadLayout needs them to tell literals from places.
  QStringList sections;
  QString current;
  QChar quote;
  for (QChar c : pattern) {
    if (!quote.isNull()) {
      if (c == quote) quote = QChar();
    } else if (IsQuote(c)) {
      quote = c;
    } else if (c == u';') {
      sections.append(current);
      current.clear();
      continue;
    }
    current += c;
  }
  sections.append(current);
  return sections;
}

// A literal text and the number of digit places on its side of the number: for the integer
// part the places to its right, for the fraction part the places to its left.
struct TLiteral {
  QString text;
  int places = 0;
};

struct TNumberLayout {
  QString prefix;
  QString suffix;
  std::vector<TLiteral> intLiterals;
  std::vector<TLiteral> fracLiterals;
  int intPlaces = 0;
  // Counts the places from the first 0 on: "#,##0" gives 1 and "0##" gives 3.
  int minIntDigits = 0;
  // The position of the last 0 after the point, so a # before it is required too: "0.#0" gives 2.
  int minDecimals = 0;
  int maxDecimals = 0;
  bool grouping = false;
  bool scientific = false;
  QChar expLetter;
  bool expAlwaysSign = false;
  int expDigits = 0;
};

// Reads a section in one pass whose stage moves forward only, from prefix through integer and
// fraction to exponent. Text waits in pending until the next place shows where it belongs, and
// what still waits at the end becomes the suffix.
TNumberLayout ReadLayout(const QString& section) {
  TNumberLayout layout;
  enum { kPrefix, kInteger, kFraction, kExponent } stage = kPrefix;
  bool seenPlace = false;
  QString pending;  // literal text not yet placed
  bool firstZeroSeen = false;
  int intZeros = 0;
  const auto flushPending = [&]() {
    if (pending.isEmpty()) return;
    if (!seenPlace) {
      layout.prefix += pending;
    } else if (stage == kInteger) {
      // Starts at 0 and grows with each integer place that follows, so in "000-00" the dash ends
      // with 2 and 12345 is written as "123-45".
      layout.intLiterals.push_back({pending, 0});
    } else if (stage == kFraction) {
      layout.fracLiterals.push_back({pending, layout.maxDecimals});
    } else {
      layout.suffix += pending;
    }
    pending.clear();
  };
  for (int i = 0; i < section.size(); ++i) {
    const QChar c = section[i];
    if (IsQuote(c)) {
      const int end = section.indexOf(c, i + 1);
      pending += section.mid(i + 1, end < 0 ? -1 : end - i - 1);
      i = end < 0 ? section.size() : end;
      continue;
    }
    if (stage == kExponent) {
      if (c == u'0' || c == u'#') {
        ++layout.expDigits;
        continue;
      }
      pending += c;
      continue;
    }
    if (c == u'0' || c == u'#') {
      if (stage == kPrefix) stage = kInteger;
      // Must run before seenPlace is set: text before the first place belongs to the prefix and
      // would otherwise land among the digits.
      flushPending();
      seenPlace = true;
      if (stage == kInteger) {
        // The literals placed so far count from the right: shift them when a place is added.
        for (auto& literal : layout.intLiterals) ++literal.places;
        ++layout.intPlaces;
        if (c == u'0') firstZeroSeen = true;
        if (firstZeroSeen) ++intZeros;
      } else {
        ++layout.maxDecimals;
        if (c == u'0') layout.minDecimals = layout.maxDecimals;
      }
      continue;
    }
    if (c == u'.' && stage != kFraction) {
      flushPending();
      stage = kFraction;
      // A point counts as a place, so ".00" has no integer places and 0.5 comes out as ".50".
      seenPlace = true;
      continue;
    }
    if (c == u',' && stage != kFraction) {
      // The position of the comma does not matter: "#,0" groups by thousands just as "#,##0" does.
      layout.grouping = true;
      continue;
    }
    if ((c == u'E' || c == u'e') && seenPlace && i + 1 < section.size() &&
        (section[i + 1] == u'+' || section[i + 1] == u'-')) {
      flushPending();
      layout.scientific = true;
      layout.expLetter = c;
      layout.expAlwaysSign = section[i + 1] == u'+';
      stage = kExponent;
      ++i;
      continue;
    }
    pending += c;
  }
  // Whatever is pending at the end follows the number.
  layout.suffix = pending.isEmpty() ? layout.suffix : layout.suffix + pending;
  layout.minIntDigits = intZeros;
  return layout;
}

// The digits of a non-negative number laid out by the integer and fraction places.
QString LayDigits(double value, const TNumberLayout& layout, const TPatternSettings& settings,
                  bool& allZero) {
  // The digits are rounded here, and allZero is judged on the rounded ones, so that -0.001 with
  // "0.00" loses its minus in FormatSection.
  QString fixed = QString::number(value, 'f', layout.maxDecimals);
  const int point = fixed.indexOf(u'.');
  QString intDigits = point < 0 ? fixed : fixed.left(point);
  QString fracDigits = point < 0 ? QString() : fixed.mid(point + 1);
  allZero = true;
  for (QChar c : fixed)
    if (c.isDigit() && c != u'0') allZero = false;
  // A lone zero is dropped and comes back when the layout asks for it: 0.5 is ".5" with "#.##" and
  // "0.5" with "0.##".
  if (intDigits == QLatin1String("0")) intDigits.clear();
  while (intDigits.size() < layout.minIntDigits) intDigits.prepend(u'0');
  while (fracDigits.size() > layout.minDecimals && fracDigits.endsWith(u'0')) fracDigits.chop(1);

  // Integer digits with the literals at their places counted from the right.
  QString integer;
  const int n = intDigits.size();
  for (int i = 0; i <= n; ++i) {
    const int right = n - i;
    for (const auto& literal : layout.intLiterals)
      if (literal.places == right && right < n) integer += literal.text;
    if (i == n) break;
    // The test i > 0 keeps a separator from standing before the first digit. Filled-in zeros are
    // grouped as well: 12 with "0,000" gives "0,012".
    if (layout.grouping && i > 0 && right % 3 == 0) integer += settings.thousandSeparator;
    integer += intDigits[i];
  }
  for (const auto& literal : layout.intLiterals)
    if (literal.places >= n) integer.prepend(literal.text);

  QString fraction;
  for (int i = 0; i <= fracDigits.size(); ++i) {
    for (const auto& literal : layout.fracLiterals)
      if (literal.places == i && i <= fracDigits.size()) fraction += literal.text;
    if (i < fracDigits.size()) fraction += fracDigits[i];
  }
  // Without fraction digits the separator is left out too, along with the literals of that part: 5
  // with "0.##" is "5".
  if (!fracDigits.isEmpty()) integer += settings.decimalSeparator + fraction;
  return integer;
}

// Expects a non-negative value, as the logarithm below needs; withSign tells that the number was
// negative.
QString FormatSection(const QString& section, double value, bool withSign,
                      const TPatternSettings& settings) {
  TNumberLayout layout = ReadLayout(section);
  QString body;
  bool allZero = true;
  if (layout.scientific) {
    const int intPlaces = std::max(1, layout.intPlaces);
    int exponent = 0;
    double mantissa = value;
    if (value != 0.0) {
      // Picks the exponent that leaves intPlaces digits before the point: 1234 gives 1.23E+03 with
      // "0.00E+00" and 123.4E+1 with "##0.0E+0".
      exponent = static_cast<int>(std::floor(std::log10(value))) - (intPlaces - 1);
      mantissa = value / std::pow(10.0, exponent);
      const double limit = std::pow(10.0, intPlaces);
      const double rounded = QString::number(mantissa, 'f', layout.maxDecimals).toDouble();
      // Rounding can add a digit: 9.996 with two decimals becomes 10.00. Raising the exponent
      // makes the mantissa 0.9996, which prints as 1.00E+01.
      if (rounded >= limit) {
        ++exponent;
        mantissa = value / std::pow(10.0, exponent);
      }
    }
    TNumberLayout mantissaLayout = layout;
    mantissaLayout.minIntDigits = std::max(1, layout.minIntDigits);
    body = LayDigits(mantissa, mantissaLayout, settings, allZero);
    QString digits = QString::number(std::abs(exponent));
    while (digits.size() < layout.expDigits) digits.prepend(u'0');
    body += layout.expLetter;
    if (exponent < 0)
      body += u'-';
    else if (layout.expAlwaysSign)
      body += u'+';
    body += digits;
  } else {
    body = LayDigits(value, layout, settings, allZero);
  }
  QString result = layout.prefix + body + layout.suffix;
  // The minus goes before the prefix, so -5 with "$0" is "-$5".
  if (withSign && !allZero) result.prepend(u'-');
  return result;
}

bool IsLetter(QChar c, char letter) { return c.toLower() == QLatin1Char(letter); }

QString Padded(int number, int width) {
  return QString::number(number).rightJustified(width, u'0');
}

}  // namespace

QString FormatFloatPattern(const QString& pattern, double value, const TPatternSettings& settings) {
  if (pattern.isEmpty()) return FloatText(value);
  const QStringList sections = SplitSections(pattern);
  // The negative section gets the magnitude and no minus, as it brings its own marks: -5 with
  // "0;(0)" is "(5)". The choice is made before rounding, and an empty section falls back to the
  // first.
  if (value < 0 && sections.size() >= 2 && !sections[1].isEmpty())
    return FormatSection(sections[1], -value, false, settings);
  if (value == 0 && sections.size() >= 3 && !sections[2].isEmpty())
    return FormatSection(sections[2], 0, false, settings);
  return FormatSection(sections[0], std::abs(value), value < 0, settings);
}

QString FormatDateTimePattern(const QString& pattern, TDateTime value,
                              const TPatternSettings& settings) {
  QDate date;
  QTime time;
  if (!DecodeDateTime(value, date, time)) return QString();
  const QLocale locale;
  // Searched in the whole pattern beforehand, as the hour can stand before the marker: 15:05 with
  // "h:nn am/pm" is "3:05 pm".
  const bool twelveHour = pattern.contains(QLatin1String("am/pm"), Qt::CaseInsensitive) ||
                          pattern.contains(QLatin1String("a/p"), Qt::CaseInsensitive);
  QString result;
  bool afterHour = false;
  for (int i = 0; i < pattern.size();) {
    const QChar c = pattern[i];
    int run = 1;
    while (i + run < pattern.size() && pattern[i + run].toLower() == c.toLower()) ++run;
    if (IsQuote(c)) {
      const int end = pattern.indexOf(c, i + 1);
      result += pattern.mid(i + 1, end < 0 ? -1 : end - i - 1);
      i = end < 0 ? pattern.size() : end + 1;
      continue;
    }
    if (IsLetter(c, 'a')) {
      const QString rest = pattern.mid(i);
      const bool upper = c.isUpper();
      if (rest.startsWith(QLatin1String("am/pm"), Qt::CaseInsensitive)) {
        const QString text = time.hour() < 12 ? QStringLiteral("am") : QStringLiteral("pm");
        result += upper ? text.toUpper() : text;
        i += 5;
        continue;
      }
      if (rest.startsWith(QLatin1String("a/p"), Qt::CaseInsensitive)) {
        const QString text = time.hour() < 12 ? QStringLiteral("a") : QStringLiteral("p");
        result += upper ? text.toUpper() : text;
        i += 3;
        continue;
      }
      result += c;
      ++i;
      continue;
    }
    if (IsLetter(c, 'd')) {
      if (run == 1)
        result += QString::number(date.day());
      else if (run == 2)
        result += Padded(date.day(), 2);
      else if (run == 3)
        result += locale.dayName(date.dayOfWeek(), QLocale::ShortFormat);
      else if (run == 4)
        result += locale.dayName(date.dayOfWeek(), QLocale::LongFormat);
      else
        result += locale.toString(date, run == 5 ? QLocale::ShortFormat : QLocale::LongFormat);
    } else if (IsLetter(c, 'm')) {
      // After an hour, m and mm are minutes; mmm and longer are month names wherever they stand.
      if (afterHour && run <= 2) {
        result += run == 1 ? QString::number(time.minute()) : Padded(time.minute(), 2);
      } else if (run == 1) {
        result += QString::number(date.month());
      } else if (run == 2) {
        result += Padded(date.month(), 2);
      } else {
        result +=
            locale.monthName(date.month(), run == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
      }
    } else if (IsLetter(c, 'y')) {
      result += run <= 2 ? Padded(date.year() % 100, 2) : Padded(date.year(), 4);
    } else if (IsLetter(c, 'h')) {
      int hour = time.hour();
      if (twelveHour) hour = hour % 12 == 0 ? 12 : hour % 12;
      result += run == 1 ? QString::number(hour) : Padded(hour, 2);
      afterHour = true;
      i += run;
      continue;
    } else if (IsLetter(c, 'n')) {
      result += run == 1 ? QString::number(time.minute()) : Padded(time.minute(), 2);
    } else if (IsLetter(c, 's')) {
      result += run == 1 ? QString::number(time.second()) : Padded(time.second(), 2);
    } else if (IsLetter(c, 'z')) {
      result += run < 3 ? QString::number(time.msec()) : Padded(time.msec(), 3);
    } else if (c == u'/') {
      result += QString(run, settings.dateSeparator);
    } else if (c == u':') {
      result += QString(run, settings.timeSeparator);
    } else {
      // Plain text leaves afterHour as it is, so the mm in "h.mm" still means minutes.
      result += QString(run, c);
      i += run;
      continue;
    }
    // A minute token keeps its meaning only right after an hour token.
    if (!IsLetter(c, 'h')) afterHour = IsLetter(c, 'm') ? false : afterHour;
    // Tokens such as s, d or "/" end the hour's reach: in "hh:ss mm" the mm is the month.
    if (!(c == u':' || c.isSpace()) && !IsLetter(c, 'h')) afterHour = false;
    i += run;
  }
  return result;
}

}  // namespace kp
