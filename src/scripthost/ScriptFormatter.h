// The formatter behind the scripts' SPrintF: a printf-like format text applied to a list of
// values. It reads only the values it is given: a specifier without its value, or with a value
// of the wrong kind, is an error, never a read beyond the list.
#pragma once

#include <QString>
#include <QVariantList>

namespace kp {

// Specifiers: "%" [index ":"] [flags "-+ 0#"] [width] ["." precision] type, where width,
// precision and index may be "*" (taken from the next value, an integer), and type is one of
// d i u x X e E f g G n m p s c, or "%%" for a percent sign. Integer types take integers (and
// Booleans), floating types numbers, s any value with a text form. Raises TException with a
// text that names the format and the position of the fault.
QString FormatScriptValues(const QString& format, const QVariantList& args);

}  // namespace kp
