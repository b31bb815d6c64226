/*
 * Converts between text and integers, floats, booleans, dates, rounded values, version numbers,
 * colours and column letters. The strict Try functions report failure by returning false, while
 * the lenient ones first try the strict parse, then repair the text and try again, and at last
 * give 0 or throw EConvertError. Integer texts go through ParseIntLiteral and float texts through
 * TryStrToFloat. Dates are doubles counting days from 1899-12-30, with EncodeDateTime and
 * DecodeDateTime as the pair that fixes their layout. Separators come from FormatSettings(), and
 * the cached time-zone work is kept per thread, so it needs no lock.
 */
#include "foundation/Conversions.h"

#include "foundation/Exceptions.h"
#include "foundation/FormatSettings.h"

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>
#include <QVariant>

#include <cfenv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace kp {

namespace {

constexpr qint64 kMsPerDay = 86400000;
// Julian day number of 1899-12-30, day 0 of TDateTime.
const qint64 kJulianDayOfEpoch = QDate(1899, 12, 30).toJulianDay();

bool IsDigit(QChar c) { return c >= '0' && c <= '9'; }

// Gives -1 for a character that is no hexadecimal digit; the callers test for a negative result
// before they use the digit.
int HexValue(QChar c) {
  if (c >= '0' && c <= '9') return c.unicode() - '0';
  if (c >= 'a' && c <= 'f') return c.unicode() - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c.unicode() - 'A' + 10;
  return -1;
}

// Strict integer literal: leading blanks, sign, then decimal digits or '$'/'0x' hexadecimal.
// Hexadecimal literals may use the full unsigned range of the width (they wrap, as stored
// bit patterns do); decimal ones must fit the signed range.
bool ParseIntLiteral(const QString& text, qint64 minValue, qint64 maxValue, quint64 hexMax,
                     qint64& value) {
  // Blanks are skipped at the front only. A trailing blank reaches the digit loop and fails the
  // parse, so " 12" is accepted and "12 " is not.
  qsizetype i = 0;
  const qsizetype n = text.size();
  while (i < n && text.at(i).isSpace()) ++i;
  bool negative = false;
  if (i < n && (text.at(i) == '+' || text.at(i) == '-')) {
    negative = text.at(i) == '-';
    ++i;
  }
  bool hex = false;
  if (i < n && text.at(i) == '$') {
    hex = true;
    ++i;
  } else if (i + 1 < n && text.at(i) == '0' && (text.at(i + 1) == 'x' || text.at(i + 1) == 'X')) {
    hex = true;
    i += 2;
  }
  // Refuses a text that ends before its first digit: an empty one, a lone sign, or a bare "$" or
  // "0x".
  if (i >= n) return false;
  quint64 magnitude = 0;
  for (; i < n; ++i) {
    const QChar c = text.at(i);
    if (hex) {
      const int d = HexValue(c);
      if (d < 0) return false;
      // Tested before the shift, so that no bits are lost. For 32 bits the limit is $0FFFFFFF: an
      // eighth digit still fits, a ninth fits only when the digits before it were leading zeros.
      if (magnitude > (hexMax >> 4)) return false;
      magnitude = (magnitude << 4) | static_cast<quint64>(d);
    } else {
      if (!IsDigit(c)) return false;
      const quint64 d = static_cast<quint64>(c.unicode() - '0');
      // Guards the unsigned accumulator alone against overflow; whether the number fits the signed
      // range is decided after the loop, once the sign can be taken into account.
      if (magnitude > (std::numeric_limits<quint64>::max() - d) / 10) return false;
      magnitude = magnitude * 10 + d;
    }
  }
  if (hex) {
    // Wrap into the signed width: $FFFFFFFF is -1 for 32 bits.
    qint64 v = hexMax == std::numeric_limits<quint32>::max()
                   ? static_cast<qint64>(static_cast<qint32>(static_cast<quint32>(magnitude)))
                   : static_cast<qint64>(magnitude);
    value = negative ? -v : v;
    return true;
  }
  if (negative) {
    // The negative range reaches one further than the positive one. For 32 bits "-2147483648" has
    // the magnitude maxValue + 1 and is returned as minValue directly, because at 64 bits that
    // magnitude has no positive signed counterpart to negate.
    if (magnitude > static_cast<quint64>(maxValue) + 1) return false;
    value = magnitude == static_cast<quint64>(maxValue) + 1 ? minValue
                                                            : -static_cast<qint64>(magnitude);
  } else {
    if (magnitude > static_cast<quint64>(maxValue)) return false;
    value = static_cast<qint64>(magnitude);
  }
  return true;
}

QString InvalidIntegerMessage(const QString& text) {
  return QStringLiteral("'%1' is not a valid integer value").arg(text);
}

QString InvalidFloatMessage(const QString& text) {
  return QStringLiteral("'%1' is not a valid floating point value").arg(text);
}

// Keeps a '-' only while nothing has been taken, and every decimal digit.
QString DigitsAndLeadingMinus(const QString& text) {
  QString rebuilt;
  for (QChar c : text.trimmed()) {
    if (c == '-' && rebuilt.isEmpty())
      rebuilt.append(c);
    else if (IsDigit(c))
      rebuilt.append(c);
  }
  return rebuilt;
}

// Tries the text as it stands, then what is left after dropping everything but digits and a
// leading minus: "1 234" gives 1234 and "-12 pcs" gives -12. A text without digits fails both
// times and ends as 0 or as an exception, whose message quotes the rebuilt text and not the
// original. An empty text is 0 and does not throw.
template <typename T>
T LenientInteger(const QString& text, bool raiseOnError) {
  if (text.isEmpty()) return 0;
  const qint64 minValue = std::numeric_limits<T>::min();
  const qint64 maxValue = std::numeric_limits<T>::max();
  const quint64 hexMax = std::numeric_limits<std::make_unsigned_t<T>>::max();
  qint64 value = 0;
  if (ParseIntLiteral(text, minValue, maxValue, hexMax, value)) return static_cast<T>(value);
  const QString rebuilt = DigitsAndLeadingMinus(text);
  if (ParseIntLiteral(rebuilt, minValue, maxValue, hexMax, value)) return static_cast<T>(value);
  if (raiseOnError) throw EConvertError(InvalidIntegerMessage(rebuilt));
  return 0;
}

QString Pad(int value, int width) { return QString::number(value).rightJustified(width, '0'); }

}  // namespace

bool TryStrToInt(const QString& text, int& value) {
  qint64 v = 0;
  if (!ParseIntLiteral(text, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(),
                       std::numeric_limits<quint32>::max(), v))
    return false;
  // Written on success only. TextToDateTime relies on this when it leaves unread time parts at 0.
  value = static_cast<int>(v);
  return true;
}

bool TryFloatToInt(double value, int& result) {
  // Both bounds are exact doubles; everything strictly between them truncates into range.
  if (!(value > -2147483649.0 && value < 2147483648.0)) return false;
  // The cast is defined only for values whose whole part fits an int, hence the test before it.
  // NaN fails both comparisons and is refused by the negated condition, while -2147483648.9 passes
  // and becomes -2147483648.
  result = static_cast<int>(value);
  return true;
}

bool TryFloatToInt64(double value, qint64& result) {
  // The lower bound is inclusive here, unlike in TryFloatToInt: doubles of this size lie more than
  // 1 apart, so none exists between -2^63 and -2^63 - 1. The upper bound, 2^63, is itself one too
  // large for the type.
  if (!(value >= -9223372036854775808.0 && value < 9223372036854775808.0)) return false;
  result = static_cast<qint64>(value);
  return true;
}

bool TryStrToInt64(const QString& text, qint64& value) {
  return ParseIntLiteral(text, std::numeric_limits<qint64>::min(),
                         std::numeric_limits<qint64>::max(), std::numeric_limits<quint64>::max(),
                         value);
}

int StrToIntLenient(const QString& text, bool raiseOnError) {
  return LenientInteger<qint32>(text, raiseOnError);
}

qint64 StrToInt64Lenient(const QString& text, bool raiseOnError) {
  return LenientInteger<qint64>(text, raiseOnError);
}

bool StrToBoolLenient(const QString& text, bool raiseOnError) {
  try {
    const QString upper = text.trimmed().toUpper();
    if (upper == QLatin1String("TRUE")) return true;
    if (upper == QLatin1String("FALSE")) return false;
    int plain = 0;
    // A plain int is decided here; other texts go through the lenient 64-bit parse. "5000000000"
    // is too large for an int and still gives true, while a text without digits ends as 0 and so
    // as false.
    if (TryStrToInt(text, plain)) return plain != 0;
    return StrToInt64Lenient(text, false) != 0;
  } catch (...) {
    if (raiseOnError) throw EConvertError(CurrentExceptionMessage());
    return false;
  }
}

bool TryStrToBool(const QString& text, bool& value) {
  const QString s = text.trimmed();
  if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
    value = true;
    return true;
  }
  if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
    value = false;
    return true;
  }
  // A text that is neither word must be a number in the configured decimal notation, with zero as
  // false and other values as true. On failure the caller's value stays as it was.
  double d = 0;
  if (!TryStrToFloat(s, FormatSettings().decimalSeparator, d)) return false;
  value = d != 0;
  return true;
}

// Judges by the stored type and not by the content: a string holding "12" gives vnNone, and so
// does a bool.
TVariantNumber VariantNumberKind(const QVariant& value) {
  switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
      return vnSigned;
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::ULong:
    case QMetaType::UShort:
    case QMetaType::UChar:
      return vnUnsigned;
    case QMetaType::Double:
    case QMetaType::Float:
      return vnFloat;
    default:
      return vnNone;
  }
}

bool TryStrToFloat(const QString& text, QChar decimalSeparator, double& value) {
  const QString s = text.trimmed();
  qsizetype i = 0;
  const qsizetype n = s.size();
  // The number is copied into a form with '.' as the decimal mark while it is being checked, so
  // the C locale can parse it whatever separator the caller uses. With ',' as separator, "1,5e3"
  // is copied as "1.5e3" and gives 1500.
  QByteArray normal;
  normal.reserve(n);
  if (i < n && (s.at(i) == '+' || s.at(i) == '-')) normal.append(s.at(i++).toLatin1());
  int mantissaDigits = 0;
  while (i < n && IsDigit(s.at(i))) {
    normal.append(s.at(i++).toLatin1());
    ++mantissaDigits;
  }
  if (i < n && s.at(i) == decimalSeparator) {
    normal.append('.');
    ++i;
    while (i < n && IsDigit(s.at(i))) {
      normal.append(s.at(i++).toLatin1());
      ++mantissaDigits;
    }
  }
  // Digits on both sides of the separator are counted together, so a lone sign or a lone separator
  // is refused here.
  if (mantissaDigits == 0) return false;
  if (i < n && (s.at(i) == 'e' || s.at(i) == 'E')) {
    normal.append('e');
    ++i;
    if (i < n && (s.at(i) == '+' || s.at(i) == '-')) normal.append(s.at(i++).toLatin1());
    int expDigits = 0;
    while (i < n && IsDigit(s.at(i))) {
      normal.append(s.at(i++).toLatin1());
      ++expDigits;
    }
    if (expDigits == 0) return false;
  }
  // The whole trimmed text must have been consumed. Thousands separators, units or a second
  // decimal mark stop the scan early and fail here, which is what sends StrToFloatLenient on to
  // its later attempts.
  if (i != n) return false;
  bool ok = false;
  const double v = QLocale::c().toDouble(QLatin1String(normal), &ok);
  // Refuses a number too large for a double, such as "1e999", so callers get finite values only.
  if (!ok || !std::isfinite(v)) return false;
  value = v;
  return true;
}

double StrToFloatLenient(const QString& text, bool raiseOnError) {
  if (text.isEmpty()) return 0;
  const TFormatSettings& fs = FormatSettings();
  const QChar ds = fs.decimalSeparator;
  const QChar ts = fs.thousandSeparator;
  double value = 0;
  if (TryStrToFloat(text, ds, value)) return value;

  // Second attempt: one separator swapped or one thousands separator removed.
  QString candidate;
  if (text.contains(ts) && text.contains(ds)) {
    candidate = text;
    candidate.remove(candidate.indexOf(ts), 1);
  }
  if (ds == '.' || ds == ',') {
    const QChar other = ds == '.' ? QChar(',') : QChar('.');
    candidate = text;
    const qsizetype pos = candidate.indexOf(other);
    if (pos >= 0) candidate[pos] = ds;
  }
  if (!candidate.isEmpty() && TryStrToFloat(candidate, ds, value)) return value;

  // Third attempt: keep only the number-like run, then decide which mark is the decimal one.
  QString filtered;
  // Characters before the number are skipped, blanks inside it are dropped, and the first other
  // character after it ends the run: "EUR 1 234.50 net" leaves "1234.50". An 'e' counts only once
  // something has been taken, so that a letter of a leading word is not read as an exponent.
  for (QChar c : text.trimmed()) {
    const bool numberChar = c == '+' || c == ',' || c == '-' || c == '.' || IsDigit(c) || c == ds ||
                            c == ts || (c == 'e' && !filtered.isEmpty());
    if (numberChar) {
      filtered.append(c);
    } else if (!filtered.isEmpty()) {
      if (c.isSpace()) continue;
      break;
    }
  }
  const qsizetype comma = filtered.indexOf(',');
  const qsizetype point = filtered.indexOf('.');
  QChar mark;
  // When both marks occur, the later one is taken as the decimal mark and the other as grouping.
  // "1.234,50" has its comma behind its point, so the point is dropped, the comma becomes the
  // configured separator, and the result is 1234.5.
  if (comma >= 0 && point >= 0)
    mark = comma > point ? QChar(',') : QChar('.');
  else if (comma >= 0)
    mark = ',';
  else if (point >= 0)
    mark = '.';
  QString rebuilt;
  bool markPlaced = false;
  for (QChar c : filtered) {
    if (!mark.isNull() && c == mark && !markPlaced) {
      rebuilt.append(ds);
      markPlaced = true;
    } else if (c == ',' || c == '.' || c == ts) {
      continue;
    } else {
      rebuilt.append(c);
    }
  }
  if (TryStrToFloat(rebuilt, ds, value)) return value;
  if (raiseOnError) throw EConvertError(InvalidFloatMessage(rebuilt));
  return 0;
}

// --- date and time ---------------------------------------------------------------------------

TDateTime EncodeDateTime(const QDate& date, const QTime& time) {
  // For example, 1899-12-31 06:00 is 1.25, and 1899-12-29 06:00 is -1.25 and not -0.75.
  // Differences between values below zero are therefore not plain elapsed time.
  const double days = static_cast<double>(date.toJulianDay() - kJulianDayOfEpoch);
  const double fraction = static_cast<double>(time.msecsSinceStartOfDay()) / kMsPerDay;
  // Negative day counts carry the time of day as a positive fraction below them.
  return days >= 0 ? days + fraction : days - fraction;
}

bool DecodeDateTime(TDateTime value, QDate& date, QTime& time) {
  // The limit keeps the cast to whole days and the day arithmetic well inside their ranges; NaN
  // and infinities are turned away as well. The outputs are left untouched in that case.
  if (!std::isfinite(value) || std::fabs(value) > 3e6) return false;
  // Truncating toward zero and taking the size of the rest mirrors EncodeDateTime: -1.25 splits
  // into day -1 and a quarter of a day, 06:00.
  qint64 days = static_cast<qint64>(std::trunc(value));
  qint64 ms = std::llround(std::fabs(value - static_cast<double>(days)) * kMsPerDay);
  // Rounding to milliseconds can reach a full day, which QTime cannot hold. 2.9999999999 rounds to
  // 86400000 ms and is carried over to day 3 at 00:00.
  if (ms >= kMsPerDay) {
    ms -= kMsPerDay;
    days += value >= 0 ? 1 : -1;
  }
  date = QDate::fromJulianDay(days + kJulianDayOfEpoch);
  time = QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms));
  return date.isValid() && time.isValid();
}

TDateTime QDateTimeToDateTime(const QDateTime& value) {
  if (!value.isValid()) return 0;
  const QDateTime local = value.toLocalTime();
  return EncodeDateTime(local.date(), local.time());
}

QDateTime DateTimeToQDateTime(TDateTime value) {
  // Printing converts the same date (a label's creation date) for every record: a local time
  // is made through the process's time-zone lock, so the last conversion is kept on each thread,
  // with the zone it was made in (TZ, which a program or a test may change while it runs).
  thread_local TDateTime lastValue = std::numeric_limits<TDateTime>::quiet_NaN();
  thread_local std::string lastZone;
  thread_local QDateTime lastResult;
  const char* zone = std::getenv("TZ");
  const char* zoneText = zone ? zone : "";
  // The NaN that lastValue starts with equals nothing, so a thread's first call goes on to the
  // conversion. A NaN argument misses the cache for the same reason and is then refused by
  // DecodeDateTime.
  if (value == lastValue && lastZone == zoneText) return lastResult;
  QDate date;
  QTime time;
  if (!DecodeDateTime(value, date, time)) return {};
  // The cache is written only after a successful decode, and its three parts change together; a
  // refused value leaves the previous entry usable.
  lastResult = QDateTime(date, time, Qt::LocalTime);
  lastValue = value;
  lastZone = zoneText;
  return lastResult;
}

TDateTime NowDateTime() {
  // The local offset is looked up once a second on each thread: the look-up takes the process's
  // time-zone lock, which every label copy of the print threads would queue for otherwise.
  thread_local qint64 second = std::numeric_limits<qint64>::min();
  thread_local int offset = 0;
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  // Rounds down for times before 1970 too: -1 ms belongs to second -1, where plain division would
  // give 0.
  const qint64 s = now >= 0 ? now / 1000 : (now - 999) / 1000;
  if (s != second) {
    offset = QDateTime::fromMSecsSinceEpoch(s * 1000).offsetFromUtc();
    second = s;
  }
  // The instant is shifted by the offset and then labelled UTC, so that its date and time fields
  // read as local ones without another time-zone look-up. It is not the true UTC instant and
  // serves just to be encoded.
  const QDateTime local = QDateTime::fromMSecsSinceEpoch(now + qint64(offset) * 1000, Qt::UTC);
  return EncodeDateTime(local.date(), local.time());
}

namespace {

// Takes exactly count digits, with no sign or blank allowed. The position and the value change
// only on success.
bool ReadFixedDigits(const QString& s, qsizetype& pos, int count, int& value) {
  if (pos + count > s.size()) return false;
  int v = 0;
  for (int k = 0; k < count; ++k) {
    const QChar c = s.at(pos + k);
    if (!IsDigit(c)) return false;
    v = v * 10 + (c.unicode() - '0');
  }
  value = v;
  pos += count;
  return true;
}

// ISO 8601: yyyy-mm-dd[Thh:nn[:ss[.zzz]][Z|+hh:mm|-hh:mm]]. Without a zone the text is taken
// as written; with one, `utc` receives the instant and `zoned` is set.
bool ReadISO8601(const QString& s, QDate& date, QTime& time, bool& zoned, int& offsetSeconds) {
  qsizetype pos = 0;
  int year = 0, month = 0, day = 0;
  // The checks depend on their order: the end-of-text test comes before s.at, and pos++ steps over
  // the separator in the same expression that compares it.
  if (!ReadFixedDigits(s, pos, 4, year) || pos >= s.size() || s.at(pos++) != '-' ||
      !ReadFixedDigits(s, pos, 2, month) || pos >= s.size() || s.at(pos++) != '-' ||
      !ReadFixedDigits(s, pos, 2, day))
    return false;
  date = QDate(year, month, day);
  if (!date.isValid()) return false;
  time = QTime(0, 0);
  zoned = false;
  offsetSeconds = 0;
  if (pos == s.size()) return true;
  if (s.at(pos) != 'T' && s.at(pos) != 't') return false;
  ++pos;
  int hour = 0, minute = 0, second = 0, ms = 0;
  if (!ReadFixedDigits(s, pos, 2, hour) || pos >= s.size() || s.at(pos++) != ':' ||
      !ReadFixedDigits(s, pos, 2, minute))
    return false;
  if (pos < s.size() && s.at(pos) == ':') {
    ++pos;
    if (!ReadFixedDigits(s, pos, 2, second)) return false;
    if (pos < s.size() && (s.at(pos) == '.' || s.at(pos) == ',')) {
      ++pos;
      int digits = 0;
      double fraction = 0, scale = 0.1;
      while (pos < s.size() && IsDigit(s.at(pos))) {
        fraction += (s.at(pos).unicode() - '0') * scale;
        scale /= 10;
        ++pos;
        ++digits;
      }
      if (digits == 0) return false;
      // A fraction such as ".9996" rounds to 1000 ms, which QTime would reject, so it is held at
      // 999 and does not carry into the seconds.
      ms = std::min(999, static_cast<int>(std::lround(fraction * 1000)));
    }
  }
  time = QTime(hour, minute, second, ms);
  if (!time.isValid()) return false;
  if (pos == s.size()) return true;
  const QChar z = s.at(pos);
  if ((z == 'Z' || z == 'z') && pos + 1 == s.size()) {
    zoned = true;
    return true;
  }
  if (z == '+' || z == '-') {
    ++pos;
    int oh = 0, om = 0;
    if (!ReadFixedDigits(s, pos, 2, oh) || pos >= s.size() || s.at(pos++) != ':' ||
        !ReadFixedDigits(s, pos, 2, om) || pos != s.size() || oh > 23 || om > 59)
      return false;
    // The date and time stay as written, and the caller subtracts the offset to reach UTC.
    // "12:00+02:00" gives 7200 and means 10:00 UTC; "12:00-05:00" gives -18000 and means 17:00
    // UTC.
    zoned = true;
    offsetSeconds = (oh * 3600 + om * 60) * (z == '-' ? -1 : 1);
    return true;
  }
  return false;
}

// Looks for a six-character tail such as "+02:00". The colon test keeps a plain date like
// "2024-05-01" from matching through its hyphens.
bool EndsWithNumericOffset(const QString& s) {
  const qsizetype n = s.size();
  if (n < 6) return false;
  const QChar sign = s.at(n - 6);
  return (sign == '+' || sign == '-') && IsDigit(s.at(n - 5)) && IsDigit(s.at(n - 4)) &&
         s.at(n - 3) == ':' && IsDigit(s.at(n - 2)) && IsDigit(s.at(n - 1));
}

TDateTime UtcToLocal(const QDate& date, const QTime& time) {
  return QDateTimeToDateTime(QDateTime(date, time, Qt::UTC).toLocalTime());
}

}  // namespace

// Tries strict ISO 8601 first, then a looser split that also takes "2024-5-1 8:30". With keepUTC a
// zoned text yields its UTC date and time, otherwise the local ones. Empty and unreadable texts
// both give 0, so a caller cannot tell them apart.
TDateTime TextToDateTime(const QString& text, bool keepUTC, bool assumeZoned) {
  const QString s = text.trimmed();
  if (s.isEmpty()) return 0;
  const bool carriesZone =
      assumeZoned || s.endsWith('Z') || s.endsWith('z') || EndsWithNumericOffset(s);

  QDate date;
  QTime time;
  bool zoned = false;
  int offsetSeconds = 0;
  if (ReadISO8601(s, date, time, zoned, offsetSeconds)) {
    if (!zoned) {
      // A text without a zone of its own is taken as UTC when assumeZoned is set, and converted to
      // local time unless keepUTC asks for it unchanged.
      if (carriesZone && !keepUTC) return UtcToLocal(date, time);
      return EncodeDateTime(date, time);
    }
    const QDateTime utc = QDateTime(date, time, Qt::UTC).addSecs(-offsetSeconds);
    if (!keepUTC) return QDateTimeToDateTime(utc.toLocalTime());
    return EncodeDateTime(utc.date(), utc.time());
  }

  // Fallback: parts at every '-' and at the first date/time separator.
  const QString upper = s.toUpper();
  const QChar separator = upper.contains('T') ? QChar('T') : QChar(' ');
  QString datePart = upper;
  QString timePart;
  bool hasTimePart = false;
  const qsizetype sepPos = upper.indexOf(separator);
  if (sepPos >= 0) {
    datePart = upper.left(sepPos);
    timePart = upper.mid(sepPos + 1);
    hasTimePart = true;
  }
  QStringList parts = datePart.split('-');
  if (hasTimePart) {
    // The time part is split at '-' too; only its first piece is the fourth part.
    const QStringList timePieces = timePart.split('-');
    parts.append(timePieces);
  }
  if (parts.size() < 3) return 0;
  int year = 0, month = 0, day = 0;
  if (!TryStrToInt(parts[0], year) || !TryStrToInt(parts[1], month) || !TryStrToInt(parts[2], day))
    return 0;
  int hms[3] = {0, 0, 0};
  if (parts.size() > 3) {
    const QStringList pieces = parts[3].split(':');
    // The first piece that is not an integer ends the reading; it and the pieces after it stay 0.
    // Pieces beyond the third are ignored.
    for (int k = 0; k < 3 && k < pieces.size(); ++k) {
      if (!TryStrToInt(pieces[k], hms[k])) break;
    }
  }
  date = QDate(year, month, day);
  time = QTime(hms[0], hms[1], hms[2]);
  if (!date.isValid() || !time.isValid()) return 0;
  if (assumeZoned && !keepUTC) return UtcToLocal(date, time);
  return EncodeDateTime(date, time);
}

QString FormatDateTimeText(bool dateOnly, bool withMilliseconds, bool iso, TDateTime value) {
  // Zero stands for "no date", matching what TextToDateTime returns for an empty text, so midnight
  // of 1899-12-30 itself has no printed form.
  if (value == 0) return {};
  QDate date;
  QTime time;
  if (!DecodeDateTime(value, date, time) || date.year() < 1 || date.year() > 9999) return {};
  const QString datePart =
      Pad(date.year(), 4) % '-' % Pad(date.month(), 2) % '-' % Pad(date.day(), 2);
  // The ISO form takes precedence over dateOnly and withMilliseconds: it carries the time, the
  // milliseconds and the zone whatever those two say.
  if (iso) {
    QString result = datePart % 'T' % Pad(time.hour(), 2) % ':' % Pad(time.minute(), 2) % ':' %
                     Pad(time.second(), 2) % '.' % Pad(time.msec(), 3);
    // The offset is looked up for the printed date and not for today, so summer and winter dates
    // can differ.
    const int offset = QDateTime(date, time, Qt::LocalTime).offsetFromUtc();
    if (offset == 0) return result % 'Z';
    // The sign is written separately, so hours and minutes are split from the absolute offset:
    // -12600 seconds is 210 minutes and prints as "-03:30".
    const int minutes = std::abs(offset) / 60;
    return result % (offset < 0 ? '-' : '+') % Pad(minutes / 60, 2) % ':' % Pad(minutes % 60, 2);
  }
  if (dateOnly) return datePart;
  const QChar ts = FormatSettings().timeSeparator;
  QString result = datePart % ' ' % Pad(time.hour(), 2) % ts % Pad(time.minute(), 2) % ts %
                   Pad(time.second(), 2);
  if (withMilliseconds) result += '.' % Pad(time.msec(), 3);
  return result;
}

TDateTime DayEndTime(TDateTime value) {
  // One second before the next midnight: 45000.3 becomes the value of day 45000 at 23:59:59. A
  // result below zero is replaced by 0.
  const double end = std::trunc(value) + 1.0 - 1.0 / 86400.0;
  return end < 0 ? 0 : end;
}

qint64 DateTimeToUnixSeconds(TDateTime value) {
  // Values at or below kUnixDateDelta give 0, and so does NaN, which fails the negated comparison.
  // The value is used as it stands, with no time-zone shift.
  if (!(value > kUnixDateDelta) || !std::isfinite(value)) return 0;
  qint64 seconds = 0;
  // Rounded and not truncated, because a day fraction is seldom exact in a double and the product
  // can land just below the intended second.
  if (!TryFloatToInt64(std::nearbyint((value - kUnixDateDelta) * 86400.0), seconds)) return 0;
  return seconds;
}

// --- rounding ---------------------------------------------------------------------------------

double RoundToStep(const QString& stepText, double value) {
  QString step = stepText;
  // Brings both decimal marks to the comma used in the table, so "0.5" and "0,5" find the same
  // step.
  step.replace('.', ',');
  step = step.trimmed();
  struct StepCode {
    const char* text;
    int code;
  };
  // Negative codes carry the reciprocal of a step below one (-100 for 0,01) and positive codes the
  // step itself. The exception is -5, which means halves and has its own branch in
  // RoundToStepValue.
  static const StepCode codes[] = {{"0,0001", -10000}, {"0,001", -1000},   {"0,01", -100},
                                   {"0,1", -10},       {"0,5", -5},        {"1", 1},
                                   {"10", 10},         {"100", 100},       {"1000", 1000},
                                   {"10000", 10000},   {"100000", 100000}, {"1000000", 1000000}};
  for (const auto& c : codes)
    if (step == QLatin1String(c.text)) return RoundToStepValue(c.code, value);
  // An unknown step text rounds to whole numbers.
  return RoundToStepValue(0, value);
}

double RoundToStepValue(int stepCode, double value) {
  // Ties to even in every mode but halves; the rounding mode is the default one.
  const int savedMode = std::fegetround();
  // The mode belongs to the thread's floating-point environment, so each path below must reach the
  // restoring call; a return added in between would leave the changed mode behind for other code.
  std::fesetround(FE_TONEAREST);
  double result = value;
  if (stepCode == -5) {
    const double whole = std::trunc(value);
    const double fraction = value - whole;
    // Positive ties go upward here: 2.25 gives 2.5 and 2.75 gives 3.
    result = fraction < 0.25 ? whole : (fraction < 0.75 ? whole + 0.5 : whole + 1);
  } else if (stepCode < 0) {
    const double factor = -static_cast<double>(stepCode);
    // Scales up, rounds and scales back: 12.346 with code -100 becomes 1234.6, then 1235, then
    // 12.35.
    result = std::nearbyint(value * factor) / factor;
  } else if (stepCode > 1) {
    const double factor = static_cast<double>(stepCode);
    // With code 10, a value of 25 becomes 2.5, rounds to the even 2 and gives 20, while 35 becomes
    // 3.5 and gives 40.
    result = std::nearbyint(value / factor) * factor;
  } else {
    result = std::nearbyint(value);
  }
  std::fesetround(savedMode);
  // Scaling a huge value can overflow to infinity; the input is then returned unrounded.
  return std::isfinite(result) ? result : value;
}

// --- versions, colours, columns ---------------------------------------------------------------

int GetVersionPart(int version, int part) {
  // The last two decimal digits are the minor part: 1203 splits into 12 and 3, which VersionToText
  // prints as "12.3" without padding. A part other than 0 or 1 gives -1.
  if (part == 0) return version / 100;
  if (part == 1) return version - 100 * (version / 100);
  return -1;
}

QString VersionToText(int version, bool withMinor) {
  QString text = QString::number(GetVersionPart(version, 0));
  if (withMinor) text += '.' + QString::number(GetVersionPart(version, 1));
  return text;
}

TColor HTMLColorToColor(const QString& text, TColor defaultColor) {
  if (text.isEmpty()) return clNone;
  const QString s = text.startsWith('#') ? text.mid(1) : text;
  int bytes[3] = {0, 0, 0};
  for (int k = 0; k < 3; ++k) {
    const QString pair = s.mid(k * 2, 2);
    // A text too short to fill three pairs gives the default colour, as does a character that is
    // no hexadecimal digit. Characters after the sixth digit are not read.
    if (pair.isEmpty()) return defaultColor;
    int v = 0;
    for (QChar c : pair) {
      const int d = HexValue(c);
      if (d < 0) return defaultColor;
      v = v * 16 + d;
    }
    bytes[k] = v;
  }
  // Red goes into the lowest byte, the reverse of the written order: "#FF8000" becomes 0x0080FF.
  return static_cast<TColor>(bytes[0]) | (static_cast<TColor>(bytes[1]) << 8) |
         (static_cast<TColor>(bytes[2]) << 16);
}

QString ColorToHTMLColor(TColor color) {
  if (color == clNone) return {};
  // The mask keeps one byte after the shifts, and the padding keeps two digits for small values.
  // 0x0080FF comes back as "#ff8000", in lower case.
  auto hex = [](TColor v) { return QString::number(v & 0xFF, 16).rightJustified(2, '0'); };
  return '#' % hex(color) % hex(color >> 8) % hex(color >> 16);
}

QString NumberToColumnLetters(bool upperCase, qint64 n) {
  QString letters;
  const char base = upperCase ? 'A' : 'a';
  while (n > 0) {
    // The letters have no zero digit, so 1 is subtracted before each division. 28 gives B with 1
    // left over, then A, which makes "AB"; 26 gives "Z" with nothing left. Zero and negative
    // numbers give an empty text.
    const qint64 digit = (n - 1) % 26;
    letters.prepend(QChar(base + static_cast<char>(digit)));
    n = (n - 1) / 26;
  }
  return letters;
}

}  // namespace kp
