// The display format of a value in a formula: the formula function "Format" around the first
// number, date or data field of the formula, edited in place or added, through the format
// picker of the formula editors.
#pragma once

#include <QString>

#include <functional>

namespace kp {

class TFormula;
class TFormulaFunc;

// Edits the arguments of the format call for a number (dates false) or a date format; true on
// OK. The formula editors supply theirs; unset, one input question asks the format text.
using TFormatPicker = std::function<bool(TFormulaFunc& formatCall, bool dates)>;

// The formula text with its chosen display format, marked as a formula; with argumentsOnly the
// given text followed by the format's arguments in single quotes (", " between them). The
// given text when nothing is chosen; "There is nothing to format..." is shown when the formula
// holds no number, date or data field. The formula object, when given, is the parsed text and
// keeps the new format call.
QString SetFormulaDisplayFormat(const QString& formulaText, TFormula* formula, bool argumentsOnly,
                                const TFormatPicker& picker = {});

}  // namespace kp
