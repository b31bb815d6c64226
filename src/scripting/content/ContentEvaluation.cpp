/*
 * Evaluates, converts and scans texts according to their content type. EvaluateContent sends a
 * text to the formula parser, the mixed text parser or the installed script host and gathers the
 * outcome in one TResult. GetFieldPropertiesUsedInTemplate walks a template and feeds its texts to
 * ExtractFieldNamesFromText, which appends new definitions to the caller's list; MapFieldsToGlobal
 * leads from such a list to the shared definitions. The field lookups use the global field list
 * and cope with its being null. EqualizeRecordFields stands apart and rearranges the values of
 * records in place.
 */
#include "scripting/content/ContentEvaluation.h"

#include "foundation/TextUtils.h"
#include "model/data/AllFieldsMain.h"
#include "model/data/DataFieldHelpers.h"
#include "model/data/DataRec.h"
#include "model/data/DataRecords.h"
#include "model/data/FieldProps.h"
#include "model/data/FieldValue.h"
#include "scripting/content/ScriptHost.h"
#include "scripting/content/TextAndFormulas.h"
#include "scripting/formula/FormulaValue.h"
#include "template/LabelTemplate.h"

#include <QRegularExpression>

#include <algorithm>
#include <functional>

namespace kp {

namespace {

bool IsSpaceOrControl(QChar c) { return c.isSpace() || c.category() == QChar::Other_Control; }

// Text that parses to a usable value type is already a formula and stays as it is. Text that gives
// an error or an empty type becomes a quoted literal, its special characters replaced before the
// quotes go round it.
QString TextToFormula(const QString& text) {
  TFormula formula;
  formula.SetSourceStr(text);
  formula.Parse(true);
  if (formula.InitValueType != ptError && formula.InitValueType != ptEmpty) return text;
  const QString literal =
      TFormula::ReplaceSpecCharsWithSlashX(TFormula::ReplaceSpecChars(text, ptString));
  return NormalizeLineBreaks(u'\'' + literal + u'\'');
}

// The braces of an RTF document's groups hide behind placeholder words while the braces the
// user typed (escaped in RTF) delimit the formulas.
const QString kEscapedLeft = QStringLiteral("rtf_escaped_left_curly_replacement");
const QString kEscapedRight = QStringLiteral("rtf_escaped_right_curly_replacement");
const QString kLeft = QStringLiteral("rtf_left_curly_replacement");
const QString kRight = QStringLiteral("rtf_right_curly_replacement");

// The order matters: escaped braces are set aside first, or the replacement of plain braces would
// catch them too. For {\b \{x\}} the outer pair turns into the placeholder words and the inner
// part becomes {x}, which the parser then sees as a formula.
QString ProtectRTFBraces(QString text) {
  text.replace(QStringLiteral("\\{"), kEscapedLeft);
  text.replace(QStringLiteral("\\}"), kEscapedRight);
  text.replace(u'{', kLeft);
  text.replace(u'}', kRight);
  text.replace(kEscapedLeft, QStringLiteral("{"));
  text.replace(kEscapedRight, QStringLiteral("}"));
  return text;
}

QString RestoreRTFBraces(QString text) {
  text.replace(kLeft, QStringLiteral("{"));
  text.replace(kRight, QStringLiteral("}"));
  return text;
}

bool IsDataFieldProps(const TFieldProps& field) {
  // Loaded once, so both comparisons below judge the same value even if another thread stores a
  // new type in between.
  const TTemplateVarType type = field.TemplateVarType.load();
  return field.FieldPurposeType == fptTemplateVar &&
         (type == tvtDataField || type == tvtVirtualDataField);
}

// Tells whether the list has a field of this name, ignoring case. An empty alias is skipped, so it
// cannot match an empty name.
bool ListHolds(const TOwnedFieldList& list, const QString& name, bool withAlias) {
  for (const auto& field : list) {
    if (field->TemplateVarName().compare(name, Qt::CaseInsensitive) == 0) return true;
    if (withAlias && !field->TemplateVarAlias().isEmpty() &&
        field->TemplateVarAlias().compare(name, Qt::CaseInsensitive) == 0)
      return true;
  }
  return false;
}

}  // namespace

QString TrimBlanksAndControls(const QString& text) {
  qsizetype start = 0;
  // The second loop stops at start, so a text of nothing but blanks ends with start equal to end
  // and gives an empty result.
  qsizetype end = text.size();
  while (start < end && IsSpaceOrControl(text[start])) ++start;
  while (end > start && IsSpaceOrControl(text[end - 1])) --end;
  return text.mid(start, end - start);
}

// Goes by the type detected in the text itself; oldType has no influence. Three pairs rewrite the
// body: text to formula, formula to text with formulas, and back. For instance the formula
// [Price]*2 becomes {[Price]*2}. Any other pair keeps the body and changes only the marker.
QString ConvertContentType(TContentType oldType, TContentType newType, const QString& text) {
  Q_UNUSED(oldType);
  const TContentType detected = GetContentTypeOfText(text);
  QString body = StripContentTypeMarker(text, detected);
  // A body of blanks and control characters is emptied, so it is not turned into a quoted literal
  // or a pair of braces round nothing.
  if (TrimBlanksAndControls(body).isEmpty()) body.clear();
  if (!body.isEmpty()) {
    if (detected == ctText && newType == ctFormula) {
      body = TextToFormula(body);
    } else if (detected == ctFormula && newType == ctTextWithFormulas) {
      body = u'{' + body + u'}';
    } else if (detected == ctTextWithFormulas && newType == ctFormula) {
      TTextAndFormulas content;
      content.SetSourceStr(body);
      content.Parse(true, true);
      body = content.ToFormulaStr();
    }
  }
  return SetContentTypeMarker(body.trimmed(), newType, true);
}

void EvaluateContent(const QString& text, TDataRec* DR, IFormulaCaller* element,
                     TContentType contentType, TFormulaFieldList* FieldList,
                     TUnboundTemplateVars* UnboundTemplateVars, TResult& result, bool isRTF) {
  result.CLear();
  result.Val = QString();
  // Without a record nothing is evaluated and Val stays an empty string.
  if (!DR) return;
  if (contentType == ctUnknown) contentType = GetContentTypeOfText(text);
  switch (contentType) {
    case ctFormula: {
      TFormula formula;
      formula.SetSourceStr(text);
      formula.Parse(true);
      // Set before GetOutStr, so the element is in place when the formula is worked out for the
      // record.
      formula.LabelElement = element;
      result.Val = formula.GetOutStr(DR, false, FieldList, UnboundTemplateVars, false, false);
      result.ValType = static_cast<int>(formula.ResultValueType);
      // Only an error found in InitValueType fills ErrS here; Val keeps whatever GetOutStr
      // returned.
      if (formula.InitValueType == ptError) result.ErrS = ValueText(formula.InitValue);
      return;
    }
    case ctPascal:
    case ctJavaScript: {
      // The host comes from the scripting context and may not be installed, in which case the
      // content yields an error text and no output.
      IContentScriptHost* host = ContentScriptHost();
      if (!host) {
        result.ErrS = QStringLiteral("No script engine is available to run this content.");
        return;
      }
      const TScriptRunResult run = host->Evaluate(contentType, text, element, DR);
      result.Val = run.WriteResult;
      result.Val2 = run.LogResult;
      if (!run.ErrorText.isEmpty()) result.ErrS = run.ErrorText;
      return;
    }
    case ctTextWithFormulas: {
      TTextAndFormulas content;
      // For RTF the group braces are hidden before parsing and restored in the output below;
      // otherwise the parser would take each RTF group for a formula.
      content.SetSourceStr(isRTF ? ProtectRTFBraces(text) : text);
      content.Parse(false, true);
      content.Element = element;
      const QString output =
          content.GetOutStr(DR, false, FieldList, UnboundTemplateVars, false, isRTF);
      result.Val = isRTF ? RestoreRTFBraces(output) : output;
      return;
    }
    // Plain text, and text whose type is still unknown after detection, is returned as it stands.
    default:
      result.Val = text;
      return;
  }
}

// Reduces a formula's kind to number, date or unknown, with integers reported as ptFloat. A
// formula that is a single parameter takes the type of the global field it names, and is unknown
// if that field is not found.
TFieldDataType GetFormulaResultDataType(const TFormula& formula) {
  switch (formula.InitValueType) {
    case ptFloat:
    case ptInteger:
      return ptFloat;
    case ptDate:
      return ptDate;
    case ptParam: {
      const TAllFieldsMain* fields = AllFieldsMain();
      const TFieldProps* field =
          fields ? fields->GetFieldByTemplateVarName(formula.InitValue.toString()) : nullptr;
      if (!field) return ptUnknown;
      const TFieldDataType type = field->FieldDataType();
      if (type == ptFloat || type == ptInteger) return ptFloat;
      return type == ptDate ? ptDate : ptUnknown;
    }
    default:
      return ptUnknown;
  }
}

// Replaces each white character by a box or by \U and its decimal code padded to four digits: a
// space gives \U0032, a tab \U0009 and a no-break space \U0160.
QString MakeWhitespaceVisible(const QString& text, bool box) {
  QString result;
  for (QChar c : text) {
    const ushort code = c.unicode();
    const bool white = (code >= 9 && code <= 13) || code == 32 || code == 133 || code == 160 ||
                       c.category() == QChar::Separator_Space ||
                       c.category() == QChar::Separator_Line ||
                       c.category() == QChar::Separator_Paragraph;
    if (!white)
      result += c;
    else if (box)
      result += QChar(0x25A1);
    else
      result += QStringLiteral("\\U") + QString::number(code).rightJustified(4, u'0');
  }
  return result;
}

// Appends a new definition to output for each field name the pattern finds, skipping excluded and
// already listed ones. Since output is also the list of names seen, repeated calls on one list
// gather fields without duplicates.
void ExtractFieldNamesFromText(const QString& text, TOwnedFieldList* output,
                               TContentType contentType, const TOwnedFieldList* exclusions,
                               bool registerUnknown, bool onlyDataFields) {
  if (!output) return;
  const QString body = StripContentTypeMarker(text);
  QString pattern;
  switch (contentType) {
    case ctFormula:
    case ctTextWithFormulas:
      // The shortest match is taken, so [A]+[B] gives A and B rather than "A]+[B".
      pattern = QStringLiteral("\\[(.+?)\\]");
      break;
    case ctPascal:
      // Script patterns find names written as literals in the call; a name passed in a variable is
      // not seen.
      pattern = QStringLiteral("GetFieldValue\\( *'(.+?)'");
      break;
    case ctJavaScript:
      pattern = QStringLiteral("\\.getFieldValue\\( *['\"]{1}([^\"']+?)['\"]{1}");
      break;
    default:
      return;
  }
  const QRegularExpression expression(pattern);
  TAllFieldsMain* global = AllFieldsMain();
  auto matches = expression.globalMatch(body);
  while (matches.hasNext()) {
    const QString name = matches.next().captured(1);
    // An exclusion matches by name or alias, while the check against output goes by name alone.
    if (exclusions && ListHolds(*exclusions, name, true)) continue;
    if (ListHolds(*output, name, false)) continue;
    auto field = CreateDataFieldProps(name, QString(), ptString, fptTemplateVar);
    // The variable type is copied from the global definition before the data field test below,
    // which depends on it. An unknown name is added to the global list only on request, and the
    // caller still gets a separate definition.
    if (TFieldProps* known = global ? global->GetFieldByTemplateVarName(name) : nullptr)
      field->TemplateVarType.store(known->TemplateVarType.load());
    else if (global && registerUnknown)
      global->GetOrAddField(name, QString(), ptString, fptTemplateVar);
    if (!onlyDataFields || IsDataFieldProps(*field)) output->push_back(std::move(field));
  }
}

void GetFieldPropertiesUsedInTemplate(const TLabelTemplate& labelTemplate, TOwnedFieldList& output,
                                      bool onlyDataFields, TDataRec* DR, bool filterByDisplayMode,
                                      const TOwnedFieldList* exclusions, bool registerUnknown,
                                      bool sort) {
  const auto scan = [&](const QString& text, TContentType type) {
    ExtractFieldNamesFromText(text, &output, type, exclusions, registerUnknown, onlyDataFields);
  };
  const TDesigns& designs = labelTemplate.Designs();
  for (int d = 0; d < designs.Count(); ++d) {
    const TDesign& design = *designs.Items(d);
    // A printer language template keeps its fields in the design's script, so its elements are not
    // visited. Templates that are neither this nor normal contribute nothing.
    if (labelTemplate.TemplateType() == ttPrinterLanguage) {
      if (!design.PrinterScript().isEmpty()) scan(design.PrinterScript(), ctFormula);
      continue;
    }
    if (labelTemplate.TemplateType() != ttNormal) continue;
    const TLabelElements& elements = design.Elements();
    for (int e = 0; e < elements.Count(); ++e) {
      const TLabelElement& element = *elements.Items(e);
      if (!element.Text().isEmpty() && element.ContentType() != ctText)
        scan(element.Text(), element.ContentType());
      const QString condition = element.ConditionalVisibilityFormula();
      if (element.ConditionalVisibility() && !StripContentTypeMarker(condition).isEmpty())
        scan(condition, GetContentTypeOfText(condition));
      // The layer is reached through its elements, so a layer without elements adds no fields.
      // Scanning it again for each element is harmless, as names already in output are skipped.
      const TLabelLayers& layers = design.Layers();
      const int layerIndex = element.LayerIndex();
      if (layerIndex < 0 || layerIndex >= layers.Count()) continue;
      const TLabelLayer& layer = *layers.Items(layerIndex);
      if (layer.ConditionalVisibility() &&
          !StripContentTypeMarker(layer.ConditionalVisibilityFormula()).isEmpty())
        scan(layer.ConditionalVisibilityFormula(), ctFormula);
    }
  }
  // Without sorting, fields stay in the order in which they were first found.
  if (sort)
    std::sort(output.begin(), output.end(), [](const auto& a, const auto& b) {
      return a->TemplateVarName().compare(b->TemplateVarName(), Qt::CaseInsensitive) < 0;
    });
  if (!filterByDisplayMode) return;
  const TPrintDataEntrySettings& entry = labelTemplate.PrintDataEntrySettings();
  // Left empty when no filter applies, which includes the only-empty mode without a record; then
  // no field is removed.
  std::function<bool(const TFieldProps&)> removed;
  if (entry.FieldDisplayMode() == fdOnlyEmpty && DR) {
    // Compares names because output holds separate definitions, whose addresses differ from those
    // in the record. A field the record lacks counts as empty and stays.
    removed = [DR](const TFieldProps& field) {
      for (const TFieldValue& value : DR->FieldsValues)
        if (value.Field && value.Field->TemplateVarName().compare(field.TemplateVarName(),
                                                                  Qt::CaseInsensitive) == 0)
          return DR->IsValFilled(value.Field);
      return false;
    };
  } else if (entry.FieldDisplayMode() == fdUserDefined) {
    // Keeps only the fields the user listed; with an empty list every field goes.
    removed = [&entry](const TFieldProps& field) {
      for (int i = 0; i < entry.UserDefinedFields.Count(); ++i)
        if (entry.UserDefinedFields.Items(i)->Name.compare(field.TemplateVarName(),
                                                           Qt::CaseInsensitive) == 0)
          return false;
      return true;
    };
  }
  // Erasing the entries also destroys the definitions, so pointers to removed fields must not be
  // kept.
  if (removed)
    output.erase(std::remove_if(output.begin(), output.end(),
                                [&removed](const auto& field) { return removed(*field); }),
                 output.end());
}

std::vector<TFieldProps*> MapFieldsToGlobal(const TOwnedFieldList& fields) {
  std::vector<TFieldProps*> mapped;
  const TAllFieldsMain* global = AllFieldsMain();
  if (!global) return mapped;
  for (const auto& field : fields)
    if (TFieldProps* known = global->GetFieldByTemplateVarName(field->TemplateVarName()))
      mapped.push_back(known);
  return mapped;
}

// Changes the records in place. The layout takes fields in the order first met, record by record,
// then those of fieldList. With skipCollect and no fieldList the layout is empty and the records
// stay as they are.
QString EqualizeRecordFields(TDataRecords& records, bool byCount,
                             const std::vector<TFieldProps*>* fieldList, bool skipCollect) {
  if (records.Items.empty()) return QString();
  if (byCount) {
    size_t longest = 0;
    for (const auto& record : records.Items)
      longest = std::max(longest, record->FieldsValues.size());
    for (auto& record : records.Items)
      record->FieldsValues.resize(longest);  // never shorter: longest is the largest size
    return QString();
  }
  std::vector<TFieldProps*> layout;
  const auto addToLayout = [&layout](TFieldProps* field) {
    // Fields are told apart by address, so two definitions with the same name take two places.
    if (std::find(layout.begin(), layout.end(), field) == layout.end()) layout.push_back(field);
  };
  if (!skipCollect)
    for (const auto& record : records.Items)
      for (const TFieldValue& value : record->FieldsValues) addToLayout(value.Field);
  if (fieldList)
    for (TFieldProps* field : *fieldList) addToLayout(field);

  for (auto& record : records.Items) {
    auto& values = record->FieldsValues;
    for (TFieldProps* field : layout) {
      // Missing fields are appended before any sorting, so each layout position lies within the
      // record's values.
      const bool present = std::any_of(values.begin(), values.end(),
                                       [field](const auto& value) { return value.Field == field; });
      if (!present) values.emplace_back(field);
    }
    // Each value moves to its field's place in the layout; a swap brings another value to
    // position i, which is examined again. The swap count is bounded as a guard.
    size_t swaps = 0;
    // With layout A, B, C a record C, A first gains B and reads C, A, B. Swapping C to place 2
    // gives B, A, C, and swapping B to place 1 gives A, B, C; only then does i advance.
    for (size_t i = 0; i < values.size() && swaps <= values.size() * values.size();) {
      TFieldProps* field = values[i].Field;
      const auto at = field ? std::find(layout.begin(), layout.end(), field) : layout.end();
      const size_t k = static_cast<size_t>(at - layout.begin());
      // The last test stops a second value of the same field from being swapped with the first
      // without end. Values whose field is null or outside the layout are not sought a place; they
      // stay where the swaps leave them.
      if (at != layout.end() && k != i && k < values.size() && values[k].Field != field) {
        std::swap(values[i], values[k]);
        ++swaps;
        continue;
      }
      ++i;
    }
  }
  return QString();
}

}  // namespace kp
