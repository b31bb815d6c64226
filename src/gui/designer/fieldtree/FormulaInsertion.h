// Shared routines that put data fields into formulas and texts: swapping one field for another,
// adding a field, a text or a currency symbol to a formula, the captions of the formula and
// script buttons, the data-field edit's placeholder and the main print-data table's fields.
#pragma once

#include "foundation/ContentType.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QAbstractButton;
class QLineEdit;

namespace kp {

class TFieldProps;
class TLabelTemplate;
class TVisualDesign;

// The formula text of a field, optionally after a text prefix ("'Weight: ' + [Amount]"), as
// the formula writer writes it, without a marker.
QString DataFieldFormulaText(const QString& templateVarName, const QString& prefix = QString());

// With a name: the name in the window text colour and tag 1; without: the grey placeholder
// "Select a data field…" and tag 0. The tag is the edit's "tag" property.
void SetDataFieldEditText(QLineEdit& edit, const QString& fieldName);
int DataFieldEditTag(const QLineEdit& edit);

// A field of the candidates that the label uses, by its template variable name; empty when
// the label uses none (after showing the message) or the user cancelled.
QString SelectUsedDataField(const TLabelTemplate& label, const QString& message,
                            const std::vector<TFieldProps*>& candidates);
QString SelectUsedDataFieldByNames(const TLabelTemplate& label, const QString& message,
                                   const QStringList& candidateNames);

// The formula (or the text with formulas) with one of its data fields replaced by the field,
// or with the field alone (appended in braces to a text) when it has none; marked with its
// content type. Without a replacement the data field picker asks for one. Gives
// "OperationCanceledByUser" when the user cancels a question.
QString ReplaceDataFieldInFormula(const QString& formulaText, const TFieldProps* replacement,
                                  TVisualDesign* design,
                                  const std::vector<TFieldProps*>* sourceFields = nullptr);
QString ReplaceDataFieldInMixedText(const QString& text, const TFieldProps* replacement,
                                    TVisualDesign* design);

enum TFormulaPartKind { fpkDataField = 0, fpkText = 1, fpkCurrencySymbol = 2 };

// Asks for the part and where to put it (a currency symbol through the designer context's
// picker): on the right formula + " + " + part, on the left
// part + " + (" + formula + ")". Cancelling where to put it changes nothing without an error.
// Error text ("OperationCanceledByUser" for a cancelled part).
QString AddPartToFormula(QString& formulaText, TFormulaPartKind kind, QString& currencyFontName);

// 0 to 3 for the chosen way, 4 on Cancel.
int AskHowToAddImportSettings();

// Caption, and the shared image index in the "imageIndex" property: 19 with content, else 0.
void UpdateFormulaButton(QAbstractButton& button, const QString& content,
                         TContentType contentType = ctUnknown);

// The main print-data table's fields: the selection mark and quantity fields first, then the
// given ones (none: only those two). AddTableField skips a field the table holds already.
void SetPrintDataTableFields(const std::vector<TFieldProps*>* fields);
void AddTableField(TFieldProps* field);

}  // namespace kp
