// What the pages of the import settings window share: small help buttons and notes, the
// caption of formula and script buttons, sizes at 96 DPI, and the sub-editors reached through
// the window's seams (each with a plain form of its own when no seam is installed).
#pragma once

#include "foundation/ContentType.h"

#include <QString>

#include <vector>

class QAbstractButton;
class QLabel;
class QToolButton;
class QWidget;

namespace kp {

class TDataRec;
class TFieldProps;
struct TScriptEdit;

// A small "?" button that shows the hint in the program's message dialog.
QToolButton* NewHelpButton(const QString& hint, QWidget* parent);
// A grey note below a control; word-wrapped.
QLabel* NewNote(const QString& text, QWidget* parent);
// A length in pixels at 96 DPI in the widget's pixels.
int ScaleForDpi(int pixelsAt96, const QWidget* widget);

// "Change formula" or "Set formula", "Edit script" for Pascal Script and JavaScript, "Edit mixed
// text" for a text with formulas; ctUnknown takes the kind from the text's marker (none counts
// as a formula). The "hasContent" property says whether a value is set.
void UpdateContentButton(QAbstractButton& button, const QString& content,
                         TContentType contentType = ctUnknown);

// Edits a formula with the sample record: the installed editor, else a plain text form. True
// when the user confirmed; the formula is then the new text.
bool EditFormula(QString& formula, const TDataRec* sample, QWidget* parent);
// Edits a script: the installed editor, else a plain form. True when the user applied.
bool EditScript(TScriptEdit& script, QWidget* parent);
// Picks one of the fields by its template variable name: the installed picker, else the
// selection dialog. Empty when cancelled or when there is nothing to pick.
QString PickDataField(const std::vector<TFieldProps*>& fields, const QString& current,
                      QWidget* parent);

}  // namespace kp
