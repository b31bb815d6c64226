/*
 * Converts log priorities between bits and a comma list through one shared table, whose order is
 * also the output order.
 */
#include "model/settings/LogPriorities.h"

#include <QStringList>

namespace kp {

namespace {

struct Priority {
  const char* name;
  std::uint8_t bit;
};
constexpr Priority kPriorities[] = {{"info", 1}, {"warn", 2}, {"error", 4}};

}  // namespace

// "info, error" gives 1 | 4 = 5; a repeated name changes nothing.
std::uint8_t StrToLogPriorities(const QString& text) {
  std::uint8_t bits = 0;
  for (const QString& item : text.split(u',')) {
    const QString name = item.trimmed();
    for (const Priority& p : kPriorities)
      if (name == QLatin1String(p.name)) bits |= p.bit;
  }
  return bits;
}

QString LogPrioritiesToStr(std::uint8_t priorities) {
  QStringList names;
  for (const Priority& p : kPriorities)
    if (priorities & p.bit) names.append(QString::fromLatin1(p.name));
  return names.join(u',');
}

}  // namespace kp
