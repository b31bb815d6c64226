/*
 * Applies a printf-like format text to a list of values in one pass from left to right. Each
 * specifier is parsed, its value converted to text and the result filled with blanks up to the
 * width. Parsing and conversion share one cursor into the value list, so values for "*" are used
 * up before the value to be printed, and an index also moves the cursor for the specifiers that
 * follow. An error leaves as a TException and ends the whole formatting without a partial result.
 */
#include "scripthost/ScriptFormatter.h"

#include "foundation/Conversions.h"
#include "foundation/Exceptions.h"
#include "foundation/FormatSettings.h"
#include "model/data/FieldTypes.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace kp {

namespace {

// Widths and precisions beyond this are refused: a format text cannot make a huge text.
constexpr int kMaxWidth = 4096;

// One parsed specifier. A width or precision of -1 means that none was given; a negative precision
// taken from "*" has the same effect.
struct TSpec {
  bool left = false;
  bool plus = false;
  bool space = false;
  bool zero = false;
  bool alt = false;
  int width = -1;
  int precision = -1;
  QChar type;
  int position = 0;  // of the "%", from 1
};

QString KindOf(const QVariant& value) {
  if (IsVariantEmpty(value)) return QStringLiteral("empty");
  if (value.typeId() == QMetaType::Bool) return QStringLiteral("a Boolean");
  if (VariantIsInteger(value)) return QStringLiteral("an integer");
  if (VariantIsFloat(value)) return QStringLiteral("a number");
  if (value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QChar)
    return QStringLiteral("a text");
  return QStringLiteral("a value of type ") + QString::fromLatin1(value.typeName());
}

// Good for one Run: the cursor next_ is not set back at its start. The format and the values are
// held by reference, so both must outlive the object.
class TFormatter {
 public:
  TFormatter(const QString& format, const QVariantList& args) : format_(format), args_(args) {}

  QString Run() {
    QString out;
    const qsizetype n = format_.size();
    qsizetype i = 0;
    while (i < n) {
      const QChar c = format_.at(i);
      if (c != u'%') {
        out += c;
        ++i;
        continue;
      }
      // A "%" at the very end fails this test, goes on to ParseSpec and raises the error of a
      // missing type there.
      if (i + 1 < n && format_.at(i + 1) == u'%') {
        out += u'%';
        i += 2;
        continue;
      }
      TSpec spec;
      spec.position = static_cast<int>(i) + 1;
      i = ParseSpec(i + 1, spec);
      // Pad gets the finished text, so a precision has already cut it before the width fills it:
      // "%5.2s" with "abc" gives three blanks and "ab".
      out += Pad(Convert(spec), spec);
    }
    return out;
  }

 private:
  [[noreturn]] void Invalid(const TSpec& spec, const QString& reason) const {
    // All texts go into one arg call, so a "%1" inside the format text itself is not taken for a
    // placeholder.
    throw TException(QStringLiteral("The format \"%1\" is invalid at position %2: %3.")
                         .arg(format_, QString::number(spec.position), reason));
  }
  [[noreturn]] void WrongKind(const TSpec& spec, int index, const QString& wanted) const {
    throw TException(
        QStringLiteral("Argument %1 of the format \"%2\" is %3, but \"%%4\" at position %5 "
                       "needs %6.")
            .arg(QString::number(index), format_, KindOf(args_.at(index)), QString(spec.type),
                 QString::number(spec.position), wanted));
  }

  // Hands out the value at the cursor and moves on by one; index keeps its position for a later
  // WrongKind. The bounds are checked here because an index in the format can put the cursor
  // beyond the list.
  const QVariant& Take(const TSpec& spec, int& index) {
    index = next_;
    if (next_ < 0 || next_ >= args_.size())
      throw TException(
          QStringLiteral("The format \"%1\" has no argument %2 for the specifier at position %3 "
                         "(%4 given; arguments count from 0).")
              .arg(format_, QString::number(next_), QString::number(spec.position),
                   QString::number(args_.size())));
    return args_.at(next_++);
  }

  // An integer value: integers, Booleans and numbers without a fraction (JavaScript has no
  // other numbers).
  bool ToInteger(const QVariant& value, qint64& result, bool& isUnsigned, quint64& unsignedValue) {
    isUnsigned = false;
    switch (VariantNumberKind(value)) {
      case vnSigned:
        result = value.toLongLong();
        return true;
      case vnUnsigned:
        unsignedValue = value.toULongLong();
        // Only a value above the qint64 maximum counts as unsigned. The result then holds a
        // wrapped number, so the caller must test isUnsigned first and read unsignedValue instead.
        isUnsigned = unsignedValue > quint64(std::numeric_limits<qint64>::max());
        result = static_cast<qint64>(unsignedValue);
        return true;
      case vnFloat: {
        const double d = value.toDouble();
        // The limit lies just below 2^63 (about 9.223e18), so the cast cannot overflow. 3.0
        // becomes 3, while 3.5, infinities and NaN are refused.
        if (!std::isfinite(d) || d != std::trunc(d) || std::fabs(d) >= 9.2e18) return false;
        result = static_cast<qint64>(d);
        return true;
      }
      case vnNone:
        break;
    }
    if (value.typeId() == QMetaType::Bool) {
      result = value.toBool() ? 1 : 0;
      return true;
    }
    return false;
  }

  qint64 TakeInteger(const TSpec& spec, bool& isUnsigned, quint64& unsignedValue) {
    int index = 0;
    const QVariant& value = Take(spec, index);
    qint64 result = 0;
    if (!ToInteger(value, result, isUnsigned, unsignedValue))
      WrongKind(spec, index, QStringLiteral("an integer"));
    return result;
  }

  double TakeFloat(const TSpec& spec) {
    int index = 0;
    const QVariant& value = Take(spec, index);
    if (!VariantIsNumber(value) && value.typeId() != QMetaType::Bool)
      WrongKind(spec, index, QStringLiteral("a number"));
    return value.toDouble();
  }

  // A width or precision given by "*".
  int TakeStar(TSpec& spec) {
    // The type is "*" during the read so that an error about the value names "%*" and not a type
    // that is still unread.
    const QChar type = spec.type;
    spec.type = u'*';
    bool isUnsigned = false;
    quint64 unsignedValue = 0;
    const qint64 value = TakeInteger(spec, isUnsigned, unsignedValue);
    spec.type = type;
    // Negative values pass here because a width uses the sign for left alignment; an index refuses
    // them in ParseSpec.
    if (isUnsigned || value > kMaxWidth || value < -kMaxWidth)
      Invalid(spec, QStringLiteral("a width or precision above %1").arg(kMaxWidth));
    return static_cast<int>(value);
  }

  // Digits at i into number; -1 when there are none.
  qsizetype ReadNumber(qsizetype i, int& number, const TSpec& spec) const {
    number = -1;
    qint64 value = -1;
    // isDigit also accepts digits of other scripts, for which subtracting '0' would give a wrong
    // number, hence the limit to ASCII.
    while (i < format_.size() && format_.at(i).isDigit() && format_.at(i).unicode() < 128) {
      value = (value < 0 ? 0 : value) * 10 + (format_.at(i).unicode() - u'0');
      // Tested after each digit, so a long row of digits is refused before value can overflow.
      if (value > kMaxWidth)
        Invalid(spec, QStringLiteral("a width, precision or index above %1").arg(kMaxWidth));
      ++i;
    }
    number = static_cast<int>(value);
    return i;
  }

  // Reads index, flags, width, precision and type in this order and returns the position after the
  // type. Each "*" takes its value at once, so the order counts: "%1:*d" takes the width from
  // value 1 and prints value 2.
  qsizetype ParseSpec(qsizetype i, TSpec& spec) {
    const qsizetype n = format_.size();
    // An index "n:" or "*:".
    {
      int number = -1;
      // Looks ahead with j and moves i only when a colon follows. In "%5d" the 5 is read here and
      // then again below as the width; a "*" without a colon has taken no value yet.
      qsizetype j = ReadNumber(i, number, spec);
      bool star = false;
      if (number < 0 && j < n && format_.at(j) == u'*') {
        star = true;
        ++j;
      }
      if ((number >= 0 || star) && j < n && format_.at(j) == u':') {
        // Moves the cursor itself, so later specifiers count on from here: after "%0:s" a plain
        // "%s" takes value 1.
        next_ = star ? TakeStar(spec) : number;
        if (next_ < 0) Invalid(spec, QStringLiteral("a negative argument index"));
        i = j + 1;
      }
    }
    // Leading zeros are used up as flags, so "%08d" leaves 8 as the width.
    for (; i < n; ++i) {
      const QChar c = format_.at(i);
      if (c == u'-')
        spec.left = true;
      else if (c == u'+')
        spec.plus = true;
      else if (c == u' ')
        spec.space = true;
      else if (c == u'0')
        spec.zero = true;
      else if (c == u'#')
        spec.alt = true;
      else
        break;
    }
    if (i < n && format_.at(i) == u'*') {
      const int width = TakeStar(spec);
      // A negative width from "*" means left alignment: -6 acts like "-6" written in the format.
      spec.left = spec.left || width < 0;
      spec.width = std::abs(width);
      ++i;
    } else {
      i = ReadNumber(i, spec.width, spec);
    }
    if (i < n && format_.at(i) == u'.') {
      ++i;
      if (i < n && format_.at(i) == u'*') {
        spec.precision = TakeStar(spec);
        ++i;
      } else {
        i = ReadNumber(i, spec.precision, spec);
        // A point without digits asks for precision 0, not for the default: "%.f" with 2.7 gives
        // "3".
        if (spec.precision < 0) spec.precision = 0;
      }
    }
    if (i >= n) Invalid(spec, QStringLiteral("the specifier has no type"));
    spec.type = format_.at(i);
    return i + 1;
  }

  static QString WithDecimalSeparator(QString text) {
    const QChar separator = FormatSettings().decimalSeparator;
    if (separator != u'.') text.replace(u'.', separator);
    return text;
  }

  static QString Grouped(const QString& fixed) {
    const qsizetype point = fixed.indexOf(u'.');
    QString whole = point < 0 ? fixed : fixed.left(point);
    const QString rest = point < 0 ? QString() : fixed.mid(point);
    const QChar separator = FormatSettings().thousandSeparator;
    // Goes from the right so that an inserted separator does not shift the places still to come:
    // 1234567 gets them at 4, then at 1. The text must come without its sign, which would count as
    // a digit.
    for (qsizetype at = whole.size() - 3; at > 0; at -= 3) whole.insert(at, separator);
    return whole + rest;
  }

  // The number's digits without sign.
  static QString FloatDigits(double magnitude, QChar type, int precision) {
    if (std::isnan(magnitude)) return QStringLiteral("NAN");
    if (std::isinf(magnitude)) return QStringLiteral("INF");
    switch (type.unicode()) {
      case u'f':
        return QString::number(magnitude, 'f', precision < 0 ? 2 : precision);
      case u'n':
      case u'm':
        return Grouped(QString::number(magnitude, 'f', precision < 0 ? 2 : precision));
      case u'e':
      case u'E': {
        // Significant digits; the exponent with its sign and at least three digits.
        const int digits = precision < 1 ? 15 : std::min(precision, 18);
        // One digit stands before the point, hence digits - 1 decimals. With "%.3e", 1234.5 gives
        // "1.23e+03" here and "1.23E+003" after the exponent is filled up.
        QString text = QString::number(magnitude, 'e', digits - 1);
        const qsizetype e = text.indexOf(u'e');
        QString exponent = text.mid(e + 2);
        while (exponent.size() < 3) exponent.prepend(u'0');
        return text.left(e) + u'E' + text.at(e + 1) + exponent;
      }
      default:  // g, G
        return QString::number(magnitude, 'G', precision < 1 ? 15 : std::min(precision, 18));
    }
  }

  QString Sign(bool negative, const TSpec& spec) const {
    if (negative) return QStringLiteral("-");
    if (spec.plus) return QStringLiteral("+");
    if (spec.space) return QStringLiteral(" ");
    return {};
  }

  // Takes the specifier's value and returns its text. Filling with zeros happens here and not in
  // Pad, because the zeros belong between the sign and the digits.
  QString Convert(TSpec& spec) {
    const char16_t type = spec.type.unicode();
    switch (type) {
      case u'd':
      case u'i':
      case u'u':
      case u'x':
      case u'X':
      case u'p': {
        bool isUnsigned = false;
        quint64 unsignedValue = 0;
        const qint64 value = TakeInteger(spec, isUnsigned, unsignedValue);
        bool negative = false;
        QString digits;
        if (type == u'd' || type == u'i') {
          negative = !isUnsigned && value < 0;
          // Unsigned subtraction also gives the magnitude of the smallest qint64, whose signed
          // negation would overflow.
          digits = isUnsigned ? QString::number(unsignedValue)
                              : QString::number(negative ? 0 - quint64(value) : quint64(value));
        } else {
          // Unsigned forms write a negative value as its two's complement: 32 bits when it
          // fits them, else 64.
          quint64 bits = isUnsigned ? unsignedValue : quint64(value);
          // For "%x", -1 gives ffffffff, while -5000000000 does not fit 32 bits and gives
          // fffffffed5fa0e00.
          if (!isUnsigned && value < 0 && value >= std::numeric_limits<qint32>::min())
            bits = quint32(qint32(value));
          if (type == u'u') {
            digits = QString::number(bits);
          } else {
            digits = QString::number(bits, 16);
            if (type != u'x') digits = digits.toUpper();
            // Without a precision this form has 8 digits, or 16 for a value beyond 32 bits: 255
            // gives 000000FF.
            if (type == u'p' && spec.precision < 0) spec.precision = bits > 0xFFFFFFFFu ? 16 : 8;
          }
        }
        // The precision is the least number of digits and leaves out the sign: "%.5d" with -42
        // gives "-00042".
        if (spec.precision >= 0 && digits.size() < spec.precision)
          digits = QString(spec.precision - digits.size(), u'0') + digits;
        QString prefix = type == u'd' || type == u'i' ? Sign(negative, spec) : QString();
        if (spec.alt && (type == u'x' || type == u'X'))
          prefix += type == u'x' ? QStringLiteral("0x") : QStringLiteral("0X");
        // A given precision switches the zero flag off, as in C's printf; the width is then filled
        // with blanks.
        return ZeroPadded(prefix, digits, spec, spec.precision < 0);
      }
      case u'e':
      case u'E':
      case u'f':
      case u'g':
      case u'G':
      case u'n':
      case u'm': {
        const double value = TakeFloat(spec);
        // Negative zero has its sign bit set but is written without a minus.
        const bool negative = std::signbit(value) && value != 0;
        QString digits =
            WithDecimalSeparator(FloatDigits(std::fabs(value), spec.type, spec.precision));
        QString prefix = Sign(negative, spec);
        if (type == u'm') {
          const QString symbol = QLocale::system().currencySymbol();
          if (!symbol.isEmpty()) prefix += symbol;
        }
        // INF and NAN are filled with blanks even under the zero flag.
        return ZeroPadded(prefix, digits, spec, std::isfinite(value));
      }
      case u's': {
        int index = 0;
        const QVariant& value = Take(spec, index);
        bool hasText = true;
        // An empty value prints as an empty text and is no error.
        QString text = IsVariantEmpty(value) ? QString() : VariantToText(value, &hasText);
        if (!hasText) WrongKind(spec, index, QStringLiteral("a value with a text form"));
        if (spec.precision >= 0 && text.size() > spec.precision) text.truncate(spec.precision);
        return text;
      }
      case u'c': {
        int index = 0;
        const QVariant& value = Take(spec, index);
        if (value.typeId() == QMetaType::QString && value.toString().size() == 1)
          return value.toString();
        if (value.typeId() == QMetaType::QChar) return QString(value.toChar());
        qint64 code = 0;
        bool isUnsigned = false;
        quint64 unsignedValue = 0;
        // Surrogate codes are no characters of their own and Unicode ends at 0x10FFFF. A code
        // above 0xFFFF is valid and becomes two QChars.
        if (!ToInteger(value, code, isUnsigned, unsignedValue) || isUnsigned || code < 0 ||
            code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
          WrongKind(spec, index, QStringLiteral("a character code or a text of one character"));
        const char32_t point = static_cast<char32_t>(code);
        return QString::fromUcs4(&point, 1);
      }
      default:
        Invalid(spec, QStringLiteral("\"%1\" is no type of a specifier").arg(spec.type));
    }
  }

  static QString ZeroPadded(const QString& prefix, const QString& digits, const TSpec& spec,
                            bool zeroAllowed) {
    // "%08d" with -42 has one character of prefix and two digits, so five zeros give "-0000042".
    // That fills the width, and Pad adds nothing.
    if (spec.zero && zeroAllowed && !spec.left && spec.width > prefix.size() + digits.size())
      return prefix + QString(spec.width - prefix.size() - digits.size(), u'0') + digits;
    return prefix + digits;
  }

  static QString Pad(const QString& text, const TSpec& spec) {
    // The width is a minimum, so a longer text stays whole; a missing width (-1) also ends here.
    if (spec.width <= text.size()) return text;
    const QString fill(spec.width - text.size(), u' ');
    return spec.left ? text + fill : fill + text;
  }

  const QString& format_;
  const QVariantList& args_;
  int next_ = 0;
};

}  // namespace

QString FormatScriptValues(const QString& format, const QVariantList& args) {
  return TFormatter(format, args).Run();
}

}  // namespace kp
