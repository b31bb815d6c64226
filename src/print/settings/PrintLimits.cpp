#include "print/settings/PrintLimits.h"

#include "model/settings/UnitOfLength.h"

#include <cmath>

namespace kp {

namespace {

// At most three decimals, without trailing zeros.
QString LimitText(double value) {
  QString text = QString::number(value, 'f', 3);
  while (text.endsWith(u'0')) text.chop(1);
  if (text.endsWith(u'.')) text.chop(1);
  return text;
}

}  // namespace

QString PrintLengthRefusal(const QString& what, double mm, const TUnitOfLengthClass& unit) {
  const double factor = unit.Factor > 0 ? unit.Factor : 1;
  // The limits as the message shows them (three decimals of the unit) are within them.
  const double tolerance = 0.0005 / factor;
  if (std::isfinite(mm) && mm >= kMinPrintLengthMm - tolerance &&
      mm <= kMaxPrintLengthMm + tolerance)
    return {};
  const QString name = unit.Name.isEmpty() ? QStringLiteral("mm") : unit.Name;
  return QStringLiteral("%1 must be between %2 and %3 %4.")
      .arg(what, LimitText(kMinPrintLengthMm * factor), LimitText(kMaxPrintLengthMm * factor),
           name);
}

}  // namespace kp
