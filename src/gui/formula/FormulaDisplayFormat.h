// The display format of a formula: its Format call edited in the display format editor.
#pragma once

#include <QString>

class QWidget;

namespace kp {

class TFormula;

// Works on the formula, or on one parsed from the text. The part formatted is the formula when
// its value is a number or a date (or a field of such a type), else the first argument found
// depth first that is (a second search takes any data field). None: the message and the text
// as given. On OK onlyArguments appends the call's arguments as quoted values to the text;
// otherwise a new call joins the part and the result is the formula's text marked "#formula#".
QString SetFormulaDisplayFormat(const QString& formulaText, TFormula* formula, bool onlyArguments,
                                QWidget* parent = nullptr);

}  // namespace kp
