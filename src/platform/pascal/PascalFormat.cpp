/*
 * Turns numbers, argument lists and day-count date-times into text under format strings, and reads
 * dates and times back from text. Fixed-point output goes through RoundedDecimal, which works on
 * decimal digits as text, and the callers then add sign, grouping and the separators from
 * FormatSettings. Date-times are doubles counting days from EpochDate with the time as the
 * fraction; Split takes them apart for both decoders, so day and time come from one rounding. The
 * formatters and the range check report bad input by throwing EConvertError, while the PascalTry
 * functions return false and leave the output value untouched.
 */
#include "platform/pascal/PascalFormat.h"

#include "foundation/Exceptions.h"
#include "foundation/FormatSettings.h"
#include "platform/pascal/PascalLimits.h"
#include "platform/pascal/PascalValue.h"

#include <QDate>

#include <cmath>
#include <limits>

namespace kp {

namespace {

// Indexed by day of week with Sunday at 0, so the order must match the modulo in
// PascalFormatDateTime.
const char* const kShortDayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kLongDayNames[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                     "Thursday", "Friday", "Saturday"};
// Indexed by month - 1.
const char* const kShortMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kLongMonthNames[] = {"January",   "February", "March",    "April",
                                       "May",       "June",     "July",     "August",
                                       "September", "October",  "November", "December"};

// Day 0 of the date-time count; 1900-01-01, for example, is day 2.
QDate EpochDate() { return QDate(1899, 12, 30); }

// Digits of |value| rounded half away from zero to `decimals` places, read from its
// 15-digit decimal form (what the value shows as), as "123.45" without separators.
QString RoundedDecimal(double value, int decimals) {
  // The sign is dropped here; callers put it back, since only they know whether a result that
  // rounded to zero may still show a minus.
  value = std::fabs(value);
  QString kept = QStringLiteral("0");
  if (value != 0) {
    const QString text = QString::number(value, 'e', 14);  // d.dddddddddddddde±xx
    const qsizetype ePos = text.indexOf(QLatin1Char('e'));
    const int exponent = text.mid(ePos + 1).toInt();
    QString digits = text.left(ePos);
    digits.remove(QLatin1Char('.'));
    // digits[0] weighs 10^exponent; keep the digits down to 10^-decimals.
    const int keep = exponent + 1 + decimals;
    // The first digit lies one place below the last one kept, so it alone decides: 0.05 to 1
    // decimal has exponent -2, keep is 0, and the 5 rounds up to 0.1. With a negative keep the
    // value is too small to round up and stays 0.
    if (keep == 0) {
      kept = digits.at(0) >= QLatin1Char('5') ? QStringLiteral("1") : QStringLiteral("0");
    } else if (keep > 0) {
      // For 2.345 to 2 decimals the digits are 2345 and zeros, and keep is 3: "234" is kept and
      // the following 5 makes it "235", which ends as 2.35. A binary rounding could see a value
      // just below the half and give 2.34.
      kept = digits.left(keep);
      while (kept.size() < keep) kept += QLatin1Char('0');
      if (keep < digits.size() && digits.at(keep) >= QLatin1Char('5')) {
        // Carries through trailing nines from the right. If every kept digit was 9, the loop
        // leaves i at -1 and a new leading 1 is needed: 9.99 to 1 decimal goes from "99" to "00"
        // to "100", that is 10.0.
        qsizetype i = kept.size() - 1;
        for (; i >= 0; --i) {
          if (kept[i] != QLatin1Char('9')) {
            kept[i] = QChar(kept[i].unicode() + 1);
            break;
          }
          kept[i] = QLatin1Char('0');
        }
        if (i < 0) kept.prepend(QLatin1Char('1'));
      }
    }
  }
  // kept now holds the value times 10^decimals.
  while (kept.size() < decimals + 1) kept.prepend(QLatin1Char('0'));
  // Zeros were added in front until at least one digit remains left of the point, so 5 with 2
  // decimals is "005" and splits into 0 and 05.
  QString integer = kept.left(kept.size() - decimals);
  while (integer.size() > 1 && integer.at(0) == QLatin1Char('0')) integer.remove(0, 1);
  if (decimals <= 0) return integer;
  return integer + QLatin1Char('.') + kept.right(decimals);
}

// Tells from the rounded text whether anything but zero is left, which the value itself cannot
// say: -0.001 at 2 decimals reads "0.00" and must lose its minus.
bool HasNonZeroDigit(const QString& digits) {
  for (QChar c : digits)
    if (c >= QLatin1Char('1') && c <= QLatin1Char('9')) return true;
  return false;
}

// Expects bare integer digits, because the separators are placed by counting from the right end; a
// sign or fraction would shift them. 1234567 becomes 1, 234 and 567 with separators between.
QString GroupThousands(const QString& digits, QChar separator) {
  QString out;
  const qsizetype n = digits.size();
  for (qsizetype i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % 3 == 0) out += separator;
    out += digits.at(i);
  }
  return out;
}

// Being noreturn matters to the callers: takeArg, for one, indexes the argument list straight
// after its bounds check.
[[noreturn]] void BadFormat(const QString& format) {
  throw EConvertError(
      QStringLiteral("Format '%1' invalid or incompatible with argument").arg(format));
}

// A width or precision given by digits or by an argument ('*').
int CheckedWidth(qint64 width, const QString& specifier) {
  // Only the upper side is an error. A negative number can come only from a '*' argument; it
  // passes through, held at the smallest int so that the cast cannot overflow.
  if (width > kPascalMaxFormatWidth)
    throw EConvertError(QStringLiteral("Format '%1': width or precision %2 too large (at most %3)")
                            .arg(specifier)
                            .arg(width)
                            .arg(kPascalMaxFormatWidth));
  return static_cast<int>(std::max<qint64>(width, std::numeric_limits<int>::min()));
}

}  // namespace

// Rounds the magnitude and then restores the sign, so halves move away from zero on both sides:
// -2.345 to 2 decimals gives -2.35. NaN and infinities are returned first, as they have no decimal
// digits to round.
double PascalRoundDecimal(double value, int decimals) {
  if (std::isnan(value) || std::isinf(value)) return value;
  const double magnitude = RoundedDecimal(value, std::clamp(decimals, 0, 18)).toDouble();
  return value < 0 ? -magnitude : magnitude;
}

QString PascalFloatToStr(double value) {
  if (std::isnan(value)) return QStringLiteral("NAN");
  if (std::isinf(value)) return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
  // Fifteen significant digits hide binary noise: 0.1 + 0.2 shows as 0.3.
  QString s = QString::number(value, 'g', 15);
  const qsizetype e = s.indexOf(QLatin1Char('e'));
  // Rewrites Qt's exponent in the Pascal style, with a capital E, no plus and no leading zeros:
  // 1e+20 becomes 1E20 and 1e-05 becomes 1E-5.
  if (e >= 0) {
    QString mantissa = s.left(e);
    QString exponent = s.mid(e + 1);
    const bool negative = exponent.startsWith(QLatin1Char('-'));
    if (exponent.startsWith(QLatin1Char('+')) || negative) exponent.remove(0, 1);
    while (exponent.size() > 1 && exponent.at(0) == QLatin1Char('0')) exponent.remove(0, 1);
    s = mantissa + QLatin1Char('E') + (negative ? QStringLiteral("-") : QString()) + exponent;
  }
  const QChar ds = FormatSettings().decimalSeparator;
  if (ds != QLatin1Char('.')) s.replace(QLatin1Char('.'), ds);
  return s;
}

// Walks the format once, copying plain characters and expanding each specifier with the next
// argument. argIndex is shared by values, '*' widths and '*' precisions, so they are consumed in
// the order they are written: '%*.*f' takes the width, then the precision, then the number.
QString PascalFormat(const QString& format, const std::vector<TPascalValue>& args) {
  const QChar ds = FormatSettings().decimalSeparator;
  const QChar ts = FormatSettings().thousandSeparator;
  QString out;
  size_t argIndex = 0;
  const qsizetype n = format.size();
  qsizetype i = 0;
  auto takeArg = [&](const QString& specifier) -> const TPascalValue& {
    if (argIndex >= args.size()) BadFormat(specifier);
    const TPascalValue& v = args[argIndex++];
    // A by-reference argument is followed to the value it refers to, so that the kind checks below
    // see the real type.
    return v.Kind() == TPascalValueKind::Ref ? v.Deref() : v;
  };
  // Digits past the largest width keep the value just above it, for the error.
  auto number = [&](qsizetype& j, bool& present) {
    qint64 v = 0;
    present = false;
    while (j < n && format[j].isDigit()) {
      v = std::min<qint64>(v * 10 + format[j].digitValue(), kPascalMaxFormatWidth + 1);
      present = true;
      ++j;
    }
    return v;
  };
  while (i < n) {
    const QChar c = format[i];
    if (c != QLatin1Char('%')) {
      out += c;
      ++i;
      continue;
    }
    const qsizetype start = i;
    ++i;
    if (i < n && format[i] == QLatin1Char('%')) {
      out += QLatin1Char('%');
      ++i;
      continue;
    }
    // Evaluated at the time of each call, since i moves on while the specifier is read; the text
    // covers what has been read up to that point and is used for error messages.
    auto specifierText = [&] { return format.mid(start, std::min<qsizetype>(i + 1, n) - start); };
    // [index ":"] ["-"] [width] ["." prec] type
    {
      bool hasIndex = false;
      // Looks ahead with a copy of the position, because leading digits are an index only when a
      // colon follows. Otherwise i has not moved and the same digits are read again as the width.
      qsizetype j = i;
      const qint64 index = number(j, hasIndex);
      if (hasIndex && j < n && format[j] == QLatin1Char(':')) {
        // The index also moves the running position, so '%1:s %s' prints argument 1 and then
        // argument 2. An index beyond the list is caught when takeArg is next called.
        argIndex = static_cast<size_t>(index);
        i = j + 1;
      }
    }
    bool left = false;
    if (i < n && format[i] == QLatin1Char('-')) {
      left = true;
      ++i;
    }
    // -1 stands for no width given, and the padding step ignores it.
    int width = -1;
    if (i < n && format[i] == QLatin1Char('*')) {
      width = CheckedWidth(takeArg(specifierText()).AsInt(), specifierText());
      ++i;
    } else {
      bool has = false;
      const qint64 w = number(i, has);
      if (has) width = CheckedWidth(w, specifierText());
    }
    int prec = -1;
    if (i < n && format[i] == QLatin1Char('.')) {
      ++i;
      if (i < n && format[i] == QLatin1Char('*')) {
        prec = CheckedWidth(takeArg(specifierText()).AsInt(), specifierText());
        ++i;
      } else {
        bool has = false;
        const qint64 p = number(i, has);
        // A point without digits counts as precision 0, not as an absent precision, because number
        // returns 0 when it reads none.
        prec = CheckedWidth(p, specifierText());
      }
    }
    // The format ended inside a specifier, for example after '%5', so there is no type character
    // to read.
    if (i >= n) BadFormat(format.mid(start));
    const QChar type = format[i].toLower();
    const QString specifier = format.mid(start, i - start + 1);
    ++i;
    const TPascalValue& arg = takeArg(specifier);
    QString text;
    switch (type.unicode()) {
      case 'd':
      case 'u': {
        // A Float is refused before AsInt is asked, so a fractional number is never cut to an
        // integer silently.
        if (arg.Kind() == TPascalValueKind::Float) BadFormat(specifier);
        qint64 v = 0;
        try {
          v = arg.AsInt();
        } catch (const EConvertError&) {
          BadFormat(specifier);
        }
        QString digits;
        // A negative value that fits 32 bits is shown as its 32-bit pattern, so -1 with 'u' gives
        // 4294967295; smaller ones use all 64 bits. For the other case the magnitude is built as
        // -(v + 1) plus an unsigned 1, since plain -v would overflow for the lowest qint64.
        if (type == QLatin1Char('u') && v < 0)
          digits = QString::number(v >= std::numeric_limits<qint32>::min()
                                       ? static_cast<quint64>(static_cast<quint32>(v))
                                       : static_cast<quint64>(v));
        else
          digits = QString::number(v < 0 ? -(v + 1) + quint64(1) : quint64(v));
        // Precision is a minimum digit count here. The zeros go in before the sign is added, so
        // '%.3d' of -5 gives -005.
        if (prec > 0 && digits.size() < prec)
          digits = QString(prec - digits.size(), QLatin1Char('0')) + digits;
        text = (v < 0 && type == QLatin1Char('d')) ? QStringLiteral("-") + digits : digits;
        break;
      }
      case 'x': {
        if (arg.Kind() == TPascalValueKind::Float) BadFormat(specifier);
        qint64 v = 0;
        try {
          v = arg.AsInt();
        } catch (const EConvertError&) {
          BadFormat(specifier);
        }
        // Negative values within 32 bits print as 8 hex digits, so -1 is FFFFFFFF; lower ones
        // print as 16.
        const quint64 u = v < 0 && v >= std::numeric_limits<qint32>::min()
                              ? static_cast<quint64>(static_cast<quint32>(v))
                              : static_cast<quint64>(v);
        text = QString::number(u, 16).toUpper();
        if (prec > 0 && text.size() < prec)
          text = QString(prec - text.size(), QLatin1Char('0')) + text;
        break;
      }
      case 'e':
      case 'f':
      case 'g':
      case 'n':
      case 'm': {
        double v = 0;
        try {
          v = arg.AsFloat();
        } catch (const EConvertError&) {
          BadFormat(specifier);
        }
        // These have no digits to apply a precision to; the break still leads to the width padding
        // below.
        if (std::isnan(v) || std::isinf(v)) {
          text = PascalFloatToStr(v);
          break;
        }
        if (type == QLatin1Char('g')) {
          const int p = prec < 0 ? 15 : std::clamp(prec, 1, 18);
          QString s = QString::number(v, 'g', p);
          const qsizetype e = s.indexOf(QLatin1Char('e'));
          if (e >= 0) {
            QString exponent = s.mid(e + 1);
            const bool negative = exponent.startsWith(QLatin1Char('-'));
            // Qt writes a sign in front of the exponent whether it is positive or negative, so the
            // first character can be dropped without a test.
            exponent.remove(0, 1);
            while (exponent.size() > 1 && exponent.at(0) == QLatin1Char('0')) exponent.remove(0, 1);
            s = s.left(e) + QLatin1Char('E') + (negative ? QStringLiteral("-") : QString()) +
                exponent;
          }
          if (ds != QLatin1Char('.')) s.replace(QLatin1Char('.'), ds);
          text = s;
        } else if (type == QLatin1Char('e')) {
          // Precision counts all significant digits, hence p - 1 after the point. '%.3e' of 1234.5
          // gives 1.23E+003, with the exponent filled up to three digits and its sign kept.
          const int p = prec < 0 ? 15 : std::clamp(prec, 1, 18);
          QString s = QString::number(std::fabs(v), 'e', p - 1);
          const qsizetype e = s.indexOf(QLatin1Char('e'));
          QString mantissa = s.left(e);
          QString exponent = s.mid(e + 1);
          const QChar sign = exponent.at(0);
          exponent.remove(0, 1);
          while (exponent.size() < 3) exponent.prepend(QLatin1Char('0'));
          if (ds != QLatin1Char('.')) mantissa.replace(QLatin1Char('.'), ds);
          text = (v < 0 ? QStringLiteral("-") : QString()) + mantissa + QLatin1Char('E') + sign +
                 exponent;
        } else {
          // Shared by 'f', 'n' and 'm'. Two decimals are the default, and the latter two also
          // group the integer part.
          const int p = prec < 0 ? 2 : std::clamp(prec, 0, 18);
          const QString rounded = RoundedDecimal(v, p);
          const qsizetype dot = rounded.indexOf(QLatin1Char('.'));
          QString integer = dot >= 0 ? rounded.left(dot) : rounded;
          const QString fraction = dot >= 0 ? rounded.mid(dot + 1) : QString();
          if (type != QLatin1Char('f')) integer = GroupThousands(integer, ts);
          // Judged on the rounded text, so -0.001 with '%.2f' prints 0.00 and not -0.00.
          const bool isZero = !HasNonZeroDigit(rounded);
          text = (v < 0 && !isZero ? QStringLiteral("-") : QString()) + integer +
                 (fraction.isEmpty() ? QString() : QString(ds) + fraction);
        }
        break;
      }
      case 's': {
        try {
          text = arg.AsString();
        } catch (const EConvertError&) {
          BadFormat(specifier);
        }
        // For strings the precision is a maximum length, where 0 gives an empty text and -1 means
        // no limit.
        if (prec >= 0 && text.size() > prec) text.truncate(prec);
        break;
      }
      case 'p':
        text = QString::number(reinterpret_cast<quintptr>(arg.Object()), 16)
                   .toUpper()
                   .rightJustified(16, QLatin1Char('0'));
        break;
      default:
        BadFormat(specifier);
    }
    if (width > 0 && text.size() < width)
      text = left ? text.leftJustified(width) : text.rightJustified(width);
    // Checked with the length the result would reach, before the text is appended.
    CheckPascalTextLength(out.size() + text.size());
    out += text;
  }
  return out;
}

// Picks a section by the sign of the value, reads that section into counts and literals, then
// builds the number from the counts. The literal text collects in prefix until the first
// placeholder and in suffix from then on, so text written between digits ends up after the number.
QString PascalFormatFloat(const QString& format, double value) {
  const QChar ds = FormatSettings().decimalSeparator;
  const QChar ts = FormatSettings().thousandSeparator;
  if (std::isnan(value) || std::isinf(value)) return PascalFloatToStr(value);
  // Sections: positive;negative;zero (split outside quotes).
  QStringList sections;
  {
    QString current;
    QChar quote;
    for (QChar c : format) {
      if (!quote.isNull()) {
        // The quotes stay in the section text, because the reader below needs them to tell
        // literals from placeholders.
        if (c == quote) quote = QChar();
        current += c;
      } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
        quote = c;
        current += c;
      } else if (c == QLatin1Char(';')) {
        sections << current;
        current.clear();
      } else {
        current += c;
      }
    }
    sections << current;
  }
  QString section = sections.value(0);
  bool addMinus = value < 0;
  if (value < 0 && sections.size() > 1 && !sections[1].isEmpty()) {
    section = sections[1];
    // The negative section supplies its own sign or brackets: -5 with '0;(0)' gives (5). If that
    // section is missing or empty, the first one is used with a minus in front.
    addMinus = false;
  }
  if (section.isEmpty() && format.isEmpty()) return PascalFloatToStr(value);

  // Read the section: placeholders, decimal point, grouping, exponent, literals.
  QString prefix;
  QString suffix;
  int intZeros = 0;
  int intPlaces = 0;
  int fracZeros = 0;
  int fracPlaces = 0;
  bool decimal = false;
  bool grouping = false;
  bool exponent = false;
  QString exponentSign;
  int exponentDigits = 0;
  bool seenPlaceholder = false;
  const qsizetype n = section.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = section[i];
    QString literal;
    if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
      const qsizetype close = section.indexOf(c, i + 1);
      literal = section.mid(i + 1, (close < 0 ? n : close) - i - 1);
      // Leaves i on the closing quote, which the loop's own increment then skips; an unclosed
      // quote takes the rest of the section.
      i = close < 0 ? n : close;
    } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
      seenPlaceholder = true;
      if (exponent) {
        ++exponentDigits;
      } else if (decimal) {
        ++fracPlaces;
        // Remembers the position of the last 0, not how many there are, since digits up to it must
        // stay: '0.0#0' keeps three decimals even when they are zeros.
        if (c == QLatin1Char('0')) fracZeros = fracPlaces;
      } else {
        ++intPlaces;
        if (c == QLatin1Char('0')) ++intZeros;
      }
      continue;
    } else if (c == QLatin1Char('.') && !exponent) {
      decimal = true;
      seenPlaceholder = true;
      continue;
    } else if (c == QLatin1Char(',') && !exponent) {
      grouping = true;
      continue;
    } else if ((c == QLatin1Char('E') || c == QLatin1Char('e')) && i + 1 < n &&
               (section[i + 1] == QLatin1Char('+') || section[i + 1] == QLatin1Char('-'))) {
      // An E counts as an exponent only with a sign directly after it; otherwise it is literal
      // text. Later 0 and # characters then set the least number of exponent digits.
      exponent = true;
      exponentSign = section[i + 1];
      ++i;
      continue;
    } else {
      literal = c;
    }
    if (seenPlaceholder)
      suffix += literal;
    else
      prefix += literal;
  }
  // Without a placeholder the section is plain text, and neither the number nor a minus is shown.
  if (!seenPlaceholder) return prefix + suffix;

  QString body;
  double v = std::fabs(value);
  if (exponent) {
    const int intDigits = std::max(intPlaces, 1);
    // Chooses the exponent so that the mantissa has as many integer digits as the section has
    // places. With '0.00E+00', 1234 gets exponent 3 and prints 1.23E+03. Zero is treated apart
    // because its logarithm is not finite.
    int e = v == 0 ? 0 : static_cast<int>(std::floor(std::log10(v))) - (intDigits - 1);
    double mantissa = v / std::pow(10.0, e);
    QString rounded = RoundedDecimal(mantissa, fracPlaces);
    if (rounded.indexOf(QLatin1Char('.')) > intDigits ||
        (rounded.indexOf(QLatin1Char('.')) < 0 && rounded.size() > intDigits)) {
      // Rounding gave the mantissa an extra digit, so it is scaled again: 9.999 with '0.00E+00'
      // first rounds to 10.00 and then becomes 1.00 with exponent 1. With no decimals there is no
      // point to find, so the length is compared instead.
      ++e;
      rounded = RoundedDecimal(v / std::pow(10.0, e), fracPlaces);
    }
    const qsizetype dot = rounded.indexOf(QLatin1Char('.'));
    QString integer = dot >= 0 ? rounded.left(dot) : rounded;
    QString fraction = dot >= 0 ? rounded.mid(dot + 1) : QString();
    while (fraction.size() > fracZeros && fraction.endsWith(QLatin1Char('0'))) fraction.chop(1);
    QString exp = QString::number(std::abs(e));
    while (exp.size() < exponentDigits) exp.prepend(QLatin1Char('0'));
    // 'E+' writes a sign for both directions, 'E-' only for negative exponents.
    body = integer + (fraction.isEmpty() ? QString() : QString(ds) + fraction) + QLatin1Char('E') +
           (e < 0 ? QStringLiteral("-")
                  : (exponentSign == QLatin1String("+") ? QStringLiteral("+") : QString())) +
           exp;
  } else {
    const QString rounded = RoundedDecimal(v, fracPlaces);
    const qsizetype dot = rounded.indexOf(QLatin1Char('.'));
    QString integer = dot >= 0 ? rounded.left(dot) : rounded;
    QString fraction = dot >= 0 ? rounded.mid(dot + 1) : QString();
    while (fraction.size() > fracZeros && fraction.endsWith(QLatin1Char('0'))) fraction.chop(1);
    // With no 0 before the point a lone zero is left out, so 0.5 with '#.##' prints as .5 with the
    // local decimal separator.
    if (integer == QLatin1String("0") && intZeros == 0) integer.clear();
    while (integer.size() < intZeros) integer.prepend(QLatin1Char('0'));
    // Grouping comes after the zero fill so that added zeros are grouped too: 12 with '0,000' is
    // first 0012 and then gets its separator after the first 0.
    if (grouping) integer = GroupThousands(integer, ts);
    body = integer + (fraction.isEmpty() ? QString() : QString(ds) + fraction);
    const bool allZero = !HasNonZeroDigit(rounded);
    if (allZero) {
      addMinus = false;
      // A small value that rounds to zero is shown like zero. The call goes only one level deep,
      // since the third section was split at its semicolons and holds no further sections.
      if (value != 0 && sections.size() > 2 && !sections[2].isEmpty())
        return PascalFormatFloat(sections[2], 0);
    }
  }
  // Handles an exact zero after either branch; the similar test above is for nonzero values that
  // rounded away.
  if (value == 0 && sections.size() > 2 && !sections[2].isEmpty() && section != sections[2])
    return PascalFormatFloat(sections[2], 0);
  return (addMinus ? QStringLiteral("-") : QString()) + prefix + body + suffix;
}

bool PascalTryEncodeDate(int year, int month, int day, double& value) {
  const QDate d(year, month, day);
  // QDate rejects days that do not exist, such as 30 February; the year limits keep the result
  // within what PascalCheckDateTime accepts.
  if (!d.isValid() || year < 1 || year > 9999) return false;
  value = static_cast<double>(EpochDate().daysTo(d));
  return true;
}

// The result is a fraction of a day from 0 up to but not including 1, so noon is 0.5. Hour 24 and
// second 60 are refused.
bool PascalTryEncodeTime(int hour, int minute, int second, int ms, double& value) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || ms < 0 ||
      ms > 999)
    return false;
  value = ((static_cast<qint64>(hour) * 60 + minute) * 60000.0 + second * 1000.0 + ms) /
          static_cast<double>(kPascalMsPerDay);
  return true;
}

namespace {

// Whole milliseconds of a date-time, rounded once, so the day and the time agree.
void Split(double dateTime, qint64& days, qint64& msOfDay) {
  PascalCheckDateTime(dateTime);
  const double whole = std::floor(dateTime);
  double fraction = std::fabs(dateTime - whole);
  // Before day 0 the integer part counts backwards but the time still runs forwards. For -1.25 the
  // floor is -2 and the fraction 0.75, which turns into 0.25; with ceil giving day -1 this is
  // 06:00 on 1899-12-29.
  if (dateTime < 0 && fraction != 0) fraction = 1 - fraction;  // Delphi: time is |fraction|
  days = static_cast<qint64>(dateTime < 0 ? std::ceil(dateTime) : whole);
  msOfDay = static_cast<qint64>(std::llround(fraction * kPascalMsPerDay));
  // Rounding can reach a full day: 1.9999999999 gives 86400000 ms, which becomes day 2 at
  // midnight. Negative values step to -1 because their integer part moves away from zero.
  if (msOfDay >= kPascalMsPerDay) {
    msOfDay -= kPascalMsPerDay;
    days += dateTime < 0 ? -1 : 1;
  }
}

}  // namespace

// Written as a negated range so that NaN, for which both comparisons are false, is rejected too.
void PascalCheckDateTime(double dateTime) {
  // Day -693593 is 0001-01-01, day 2958466 the day after 9999-12-31.
  if (!(dateTime > -693594.0 && dateTime < 2958466.0))
    throw EConvertError(
        QStringLiteral("'%1' is not a valid date and time").arg(PascalFloatToStr(dateTime)));
}

// Gives a signed count of milliseconds from day 0, so 1.5 is 129600000. The range check comes
// first and keeps NaN and huge values away from llround.
qint64 PascalDateTimeToMs(double dateTime) {
  PascalCheckDateTime(dateTime);
  return std::llround(dateTime * kPascalMsPerDay);
}

void PascalDecodeDate(double dateTime, int& year, int& month, int& day) {
  qint64 days = 0;
  qint64 ms = 0;
  Split(dateTime, days, ms);
  const QDate d = EpochDate().addDays(days);
  year = d.year();
  month = d.month();
  day = d.day();
}

void PascalDecodeTime(double dateTime, int& hour, int& minute, int& second, int& ms) {
  qint64 days = 0;
  qint64 msOfDay = 0;
  Split(dateTime, days, msOfDay);
  hour = static_cast<int>(msOfDay / 3600000);
  minute = static_cast<int>(msOfDay / 60000 % 60);
  second = static_cast<int>(msOfDay / 1000 % 60);
  ms = static_cast<int>(msOfDay % 1000);
}

QString PascalFormatDateTime(const QString& format, double dateTime) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, ms = 0;
  PascalDecodeDate(dateTime, year, month, day);
  PascalDecodeTime(dateTime, hour, minute, second, ms);
  qint64 days = 0;
  qint64 msOfDay = 0;
  Split(dateTime, days, msOfDay);
  // Qt numbers Monday 1 to Sunday 7; the modulo moves Sunday to 0 to match the name tables.
  const int dayOfWeek = EpochDate().addDays(days).dayOfWeek() % 7;  // 0 = Sunday
  const QChar timeSeparator = FormatSettings().timeSeparator;

  const QString lower = format.toLower();
  // The whole format is searched up front because the marker usually follows the hour, as in 'h:nn
  // am/pm', and the hour must already be printed on the 12-hour clock.
  const bool twelveHour = lower.contains(QLatin1String("am/pm")) ||
                          lower.contains(QLatin1String("a/p")) ||
                          lower.contains(QLatin1String("ampm"));
  auto pad = [](int v, int width) {
    return QString::number(v).rightJustified(width, QLatin1Char('0'));
  };
  QString out;
  // Lets 'm' mean minutes after an hour, as in 'hh:mm'. Cases that end in continue leave it as it
  // is or set it; those that break reach the reset at the end of the loop.
  bool lastWasHour = false;
  const qsizetype n = format.size();
  for (qsizetype i = 0; i < n;) {
    const QChar c = format[i];
    const QChar lc = c.toLower();
    qsizetype run = 1;
    while (i + run < n && format[i + run].toLower() == lc) ++run;
    switch (lc.unicode()) {
      case '"':
      case '\'': {
        // Literals and separators keep "m" after "h" meaning minutes.
        const qsizetype close = format.indexOf(c, i + 1);
        out += format.mid(i + 1, (close < 0 ? n : close) - i - 1);
        i = close < 0 ? n : close + 1;
        continue;
      }
      case 'y':
        out += run <= 2 ? pad(year % 100, 2) : pad(year, 4);
        break;
      case 'm':
        // Three or more letters still name the month, even right after an hour.
        if (lastWasHour && run <= 2) {
          out += run == 1 ? QString::number(minute) : pad(minute, 2);
        } else if (run == 1) {
          out += QString::number(month);
        } else if (run == 2) {
          out += pad(month, 2);
        } else if (run == 3) {
          out += QLatin1String(kShortMonthNames[month - 1]);
        } else {
          out += QLatin1String(kLongMonthNames[month - 1]);
        }
        break;
      // One to four letters give the day or its name, five the short date and more the long date;
      // the last two call this function again with a fixed format.
      case 'd':
        if (run == 1)
          out += QString::number(day);
        else if (run == 2)
          out += pad(day, 2);
        else if (run == 3)
          out += QLatin1String(kShortDayNames[dayOfWeek]);
        else if (run == 4)
          out += QLatin1String(kLongDayNames[dayOfWeek]);
        else if (run == 5)
          out += PascalFormatDateTime(kPascalShortDateFormat, dateTime);
        else
          out += PascalFormatDateTime(QStringLiteral("dddd, mmmm d, yyyy"), dateTime);
        break;
      case 'h': {
        int h = hour;
        if (twelveHour) {
          // Midnight and noon both come out as 0 and are shown as 12.
          h = hour % 12;
          if (h == 0) h = 12;
        }
        out += run == 1 ? QString::number(h) : pad(h, 2);
        i += run;
        lastWasHour = true;
        continue;
      }
      case 'n':
        out += run == 1 ? QString::number(minute) : pad(minute, 2);
        break;
      case 's':
        out += run == 1 ? QString::number(second) : pad(second, 2);
        break;
      case 'z':
        out += run >= 3 ? pad(ms, 3) : QString::number(ms);
        break;
      case 't':
        out += PascalFormatDateTime(run == 1 ? QStringLiteral("hh:nn") : kPascalLongTimeFormat,
                                    dateTime);
        break;
      case 'c':
        out += PascalFormatDateTime(kPascalShortDateFormat, dateTime);
        // The time is left out at exactly midnight, judged on the rounded milliseconds.
        if (msOfDay != 0)
          out += QLatin1Char(' ') + PascalFormatDateTime(kPascalLongTimeFormat, dateTime);
        break;
      case 'a':
        if (format.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
          const QString text = hour < 12 ? QStringLiteral("am") : QStringLiteral("pm");
          // The case of the marker's first letter decides the case of the output; 'ampm' below is
          // always written in capitals.
          out += format[i].isUpper() ? text.toUpper() : text;
          i += 5;
          continue;
        }
        if (format.mid(i, 3).compare(QLatin1String("a/p"), Qt::CaseInsensitive) == 0) {
          const QString text = hour < 12 ? QStringLiteral("a") : QStringLiteral("p");
          out += format[i].isUpper() ? text.toUpper() : text;
          i += 3;
          continue;
        }
        if (format.mid(i, 4).compare(QLatin1String("ampm"), Qt::CaseInsensitive) == 0) {
          out += hour < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
          i += 4;
          continue;
        }
        out += c;
        // Advances by one character rather than the whole run, so that in 'aam/pm' the second a
        // can still begin a marker.
        i += 1;
        continue;
      case '/':
        out += QString(run, QChar(kPascalDateSeparator));
        i += run;
        continue;
      case ':':
        out += QString(run, timeSeparator);
        i += run;
        continue;
      default:
        out += format.mid(i, run);
        i += run;
        continue;
    }
    lastWasHour = false;
    i += run;
  }
  return out;
}

// Accepts a year-month-day date, a time or both, as the flags ask. It adds them up in a local
// result and stores that only after everything has parsed, so the caller's value survives a
// failure.
bool PascalTryStrToDateTime(const QString& text, bool wantDate, bool wantTime, double& value) {
  const QString s = text.trimmed();
  if (s.isEmpty()) return false;
  QString datePart;
  QString timePart;
  if (wantDate && wantTime) {
    const qsizetype blank = s.indexOf(QLatin1Char(' '));
    datePart = blank < 0 ? s : s.left(blank);
    timePart = blank < 0 ? QString() : s.mid(blank + 1).trimmed();
    if (!datePart.contains(QLatin1Char('-')) && !datePart.contains(QLatin1Char('/')) &&
        !datePart.contains(QLatin1Char('.')) && blank < 0) {
      // With both parts allowed, a single word without any date separator is taken as a time, so
      // '10:30' means day 0 at 10:30.
      timePart = datePart;
      datePart.clear();
    }
  } else if (wantDate) {
    datePart = s;
  } else {
    timePart = s;
  }
  double result = 0;
  if (!datePart.isEmpty()) {
    QStringList parts;
    QString part;
    for (QChar ch : datePart) {
      if (ch == QLatin1Char('-') || ch == QLatin1Char('/') || ch == QLatin1Char('.')) {
        parts << part;
        part.clear();
      } else {
        part += ch;
      }
    }
    parts << part;
    if (parts.size() != 3) return false;
    bool ok1 = false, ok2 = false, ok3 = false;
    int year = parts[0].toInt(&ok1);
    const int month = parts[1].toInt(&ok2);
    const int day = parts[2].toInt(&ok3);
    if (!ok1 || !ok2 || !ok3) return false;
    // Two-digit years split at 50: 49 becomes 2049 and 50 becomes 1950. The test is on the length
    // of the text, so '0049' stays year 49.
    if (parts[0].size() <= 2) year += year < 50 ? 2000 : 1900;
    double d = 0;
    if (!PascalTryEncodeDate(year, month, day, d)) return false;
    result = d;
  }
  if (!timePart.isEmpty()) {
    QString t = timePart;
    int add = 0;
    const QString lowerTime = t.toLower();
    if (lowerTime.endsWith(QLatin1String("pm")) || lowerTime.endsWith(QLatin1String("am"))) {
      add = lowerTime.endsWith(QLatin1String("pm")) ? 12 : 0;
      t = t.left(t.size() - 2).trimmed();
    }
    const QChar timeSeparator = FormatSettings().timeSeparator;
    QStringList parts;
    QString part;
    for (QChar ch : t) {
      if (ch == QLatin1Char(':') || ch == timeSeparator) {
        parts << part;
        part.clear();
      } else {
        part += ch;
      }
    }
    parts << part;
    if (parts.size() < 2 || parts.size() > 3) return false;
    // ok3 starts as true because the seconds are optional and may never be parsed.
    bool ok1 = false, ok2 = false, ok3 = true;
    int hour = parts[0].toInt(&ok1);
    const int minute = parts[1].toInt(&ok2);
    int second = 0;
    int ms = 0;
    if (parts.size() == 3) {
      const QStringList sec = parts[2].split(QLatin1Char('.'));
      second = sec[0].toInt(&ok3);
      // The fraction is cut or filled to three digits before it is read as milliseconds: '.5' is
      // 500 and '.1239' is 123.
      if (ok3 && sec.size() > 1) ms = sec[1].left(3).leftJustified(3, QLatin1Char('0')).toInt(&ok3);
    }
    if (!ok1 || !ok2 || !ok3) return false;
    // 12 pm stays 12 and 12 am becomes 0. add is also 0 when no suffix was given, so the next test
    // looks at the text again to leave a plain 12:00 at noon.
    if (add == 12 && hour < 12) hour += 12;
    if (add == 0 && timePart.toLower().endsWith(QLatin1String("am")) && hour == 12) hour = 0;
    double tm = 0;
    if (!PascalTryEncodeTime(hour, minute, second, ms, tm)) return false;
    // Before day 0 the time is subtracted, matching how Split reads it back: 1899-12-28 06:00 is
    // -2 - 0.25 = -2.25.
    result += result < 0 ? -tm : tm;
  }
  value = result;
  return true;
}

}  // namespace kp
