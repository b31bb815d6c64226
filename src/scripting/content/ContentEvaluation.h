// Evaluating an element text of any content type for a record, converting a text between
// content types, and finding the data fields that texts and labels use.
#pragma once

#include "foundation/ContentType.h"
#include "foundation/Result.h"
#include "model/data/FieldTypes.h"
#include "scripting/formula/Formula.h"

#include <QString>

#include <memory>
#include <vector>

namespace kp {

class TFieldProps;
class TDataRecords;
class TLabelTemplate;

// Field definitions made for the caller, who owns them.
using TOwnedFieldList = std::vector<std::unique_ptr<TFieldProps>>;

QString ConvertContentType(TContentType oldType, TContentType newType, const QString& text);
// The text without blanks and control characters at both ends.
QString TrimBlanksAndControls(const QString& text);

// Val is the output text; ValType the result kind for formulas; Val2 the log for scripts.
// isRTF marks an RTF text with formulas (an element whose text format is RTF).
void EvaluateContent(const QString& text, TDataRec* DR, IFormulaCaller* element,
                     TContentType contentType, TFormulaFieldList* FieldList,
                     TUnboundTemplateVars* UnboundTemplateVars, TResult& result,
                     bool isRTF = false);

TFieldDataType GetFormulaResultDataType(const TFormula& formula);
QString MakeWhitespaceVisible(const QString& text, bool box);

void ExtractFieldNamesFromText(const QString& text, TOwnedFieldList* output,
                               TContentType contentType, const TOwnedFieldList* exclusions,
                               bool registerUnknown, bool onlyDataFields);
// The fields of the label's element texts, visibility conditions and printer scripts. With
// filterByDisplayMode the label's data-entry display mode removes fields (only-empty ones need
// the record).
void GetFieldPropertiesUsedInTemplate(const TLabelTemplate& labelTemplate, TOwnedFieldList& output,
                                      bool onlyDataFields, TDataRec* DR, bool filterByDisplayMode,
                                      const TOwnedFieldList* exclusions, bool registerUnknown,
                                      bool sort);
// The global definitions with the same template variable names (not owned); names the global
// list lacks are left out.
std::vector<TFieldProps*> MapFieldsToGlobal(const TOwnedFieldList& fields);

// Gives every record the same value layout: byCount pads with empty values to the longest
// record; otherwise each record gets a value for every field (of all records unless
// skipCollect, then of fieldList) in one order. Error text, always empty.
QString EqualizeRecordFields(TDataRecords& records, bool byCount,
                             const std::vector<TFieldProps*>* fieldList, bool skipCollect);

}  // namespace kp
