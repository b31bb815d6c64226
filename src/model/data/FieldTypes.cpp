/*
 * Tells unassigned values and Null from real ones, gives values their text form, converts code
 * pages to text and back, and compares names by ASCII rules. VariantToText applies the empty test
 * first, then sends floating-point numbers through FloatToShortestText.
 */
#include "model/data/FieldTypes.h"

#include "foundation/CodePages.h"
#include "foundation/Conversions.h"
#include "foundation/FormatSettings.h"

#include <QDateTime>
#include <QLocale>

#include <cmath>
#include <cstddef>

namespace kp {

QVariant NullVariant() { return QVariant::fromValue(nullptr); }

bool IsNullVariant(const QVariant& value) {
  // Matches the exact type that NullVariant stores; an invalid QVariant or a null pointer of
  // another type does not count.
  return value.metaType() == QMetaType::fromType<std::nullptr_t>();
}

bool IsVariantEmpty(const QVariant& value) { return !value.isValid() || value.isNull(); }

QString FloatToShortestText(double value, QChar decimalSeparator) {
  const double magnitude = std::fabs(value);
  // Zero is named separately as it lies below 1e-6. 1000000 takes the 'f' form, while 1e21 falls
  // outside and takes 'g', giving 1e+21; NaN and infinities also go to 'g'.
  const bool plain = value == 0 || (magnitude >= 1e-6 && magnitude < 1e21);
  QString text = QString::number(value, plain ? 'f' : 'g', QLocale::FloatingPointShortest);
  if (decimalSeparator != '.') text.replace('.', decimalSeparator);
  return text;
}

QString VariantToText(const QVariant& value, bool* hasText) {
  if (hasText) *hasText = true;
  if (IsVariantEmpty(value)) return {};
  // Handled before the general conversion below, which would ignore the regional decimal
  // separator.
  if (VariantIsFloat(value))
    return FloatToShortestText(value.toDouble(), FormatSettings().decimalSeparator);
  switch (value.typeId()) {
    case QMetaType::QString:
      return value.toString();
    case QMetaType::Bool:
      return BoolToText(value.toBool());
    case QMetaType::QDateTime: {
      const QDateTime dateTime = value.toDateTime();
      return FormatDateTimeText(false, dateTime.time().msec() != 0, false,
                                QDateTimeToDateTime(dateTime));
    }
    default:
      break;
  }
  if (value.canConvert<QString>()) return value.toString();
  if (hasText) *hasText = false;
  return {};
}

QString EncodingToStr(int codePage, bool lowerCase) {
  if (codePage <= 0) return QString::number(kAnsiCodePage);
  QString text;
  if (codePage == 65001)
    text = QStringLiteral("utf-8");
  else if (codePage == 1200)
    text = QStringLiteral("utf-16");
  else
    text = QString::number(codePage);
  // Case matters to the two names alone; 1251 stays 1251 either way.
  return lowerCase ? text.toLower() : text.toUpper();
}

int StrToEncoding(const QString& text) {
  const QString s = text.trimmed();
  if (s.compare(QLatin1String("utf-8"), Qt::CaseInsensitive) == 0) return 65001;
  if (s.compare(QLatin1String("utf-16"), Qt::CaseInsensitive) == 0) return 1200;
  int value = 0;
  return TryStrToInt(s, value) ? value : kAnsiCodePage;
}

bool SameNameAscii(const QString& a, const QString& b) {
  const qsizetype n = a.size();
  if (n != b.size()) return false;
  for (qsizetype i = 0; i < n; ++i) {
    char16_t x = a.at(i).unicode();
    char16_t y = b.at(i).unicode();
    if (x == y) continue;
    // Just a to z are shifted: 'b' (98) becomes 66, 'B', while é and É stay different.
    if (x >= u'a' && x <= u'z') x = char16_t(x - u'a' + u'A');
    if (y >= u'a' && y <= u'z') y = char16_t(y - u'a' + u'A');
    if (x != y) return false;
  }
  return true;
}

}  // namespace kp
