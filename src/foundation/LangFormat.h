// Filling the placeholders of language texts, which are written "%s" and "%d" in the order of
// their values.
#pragma once

#include <QString>
#include <QStringList>

namespace kp {

// Each "%s" or "%d" takes the next value; placeholders without a value stay as written.
QString FormatLangText(const QString& pattern, const QStringList& values);

}  // namespace kp
