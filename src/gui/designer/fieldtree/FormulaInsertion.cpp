/*
 * Edits formula and mixed-text strings around bracketed field references, and fills a few related
 * widgets and the print-data table. The two replace routines take the same path: parse, collect
 * the field names, let the user pick the one to swap, get the new name from the given field or the
 * picker, then replace by text and set the content type marker. A cancelled question comes back as
 * kOperationCanceledByUser in the returned string, so a caller has to compare the result before
 * storing it. The print-data routines work on the shared tables and catalogue and do nothing while
 * no print table exists.
 */
#include "gui/designer/fieldtree/FormulaInsertion.h"

#include "foundation/LangConst.h"
#include "foundation/LangFormat.h"
#include "foundation/Result.h"
#include "foundation/UserInteraction.h"
#include "gui/designer/DesignerContext.h"
#include "gui/designer/fieldtree/DataFieldSelect.h"
#include "model/data/AllFieldsMain.h"
#include "model/data/AllTablesMain.h"
#include "model/data/DataFieldHelpers.h"
#include "model/data/DataRec.h"
#include "model/data/FieldProps.h"
#include "model/data/TableProperties.h"
#include "scripting/content/ContentEvaluation.h"
#include "scripting/content/TextAndFormulas.h"
#include "scripting/formula/Formula.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPalette>

#include <algorithm>
#include <memory>

namespace kp {

namespace {

// Fields collected from a formula or a text with formulas.
constexpr int kMaxFieldsCollected = 10;
constexpr int kImageEditPencil = 19;
constexpr int kImageAddSign = 0;

QString FieldReference(const QString& name) {
  return u'[' + TFormula::ReplaceSpecChars(name, ptParam) + u']';
}

// The field whose name the user picks among several; empty with the cancel marker set.
QString ChooseFieldToReplace(const QStringList& names, const QString& formulaOutput,
                             bool& cancelled) {
  // An empty result has two meanings, told apart only by this flag: no field to replace (false),
  // or the user backed out (true). A single name is returned without a question.
  cancelled = false;
  if (names.isEmpty()) return QString();
  if (names.size() == 1) return names.front();
  int chosen = 0;
  const QString text = FormatLangText(LangConst("cMsg594"), {names.front(), formulaOutput});
  // The index is checked as well as the button, so that an OK without a valid choice counts as a
  // cancel and never indexes the list.
  if (ShowSelectQuestion(QString(), text, names, chosen) != mrOk || chosen < 0 ||
      chosen >= names.size()) {
    cancelled = true;
    return QString();
  }
  return names[chosen];
}

// The replacement's name: the given field's, else the picker's choice starting on the
// catalogue field of the old name; empty when cancelled.
QString ReplacementName(const TFieldProps* replacement, const QString& oldName,
                        TTemplateVarTypeSet kinds, TVisualDesign* design,
                        const std::vector<TFieldProps*>* sourceFields) {
  if (replacement) return replacement->TemplateVarName();
  TAllFieldsMain* catalogue = AllFieldsMain();
  // This pointer goes both ways: the picker starts on it and leaves the chosen field in it. It
  // starts null when the old name is empty or not in the catalogue.
  TFieldProps* field =
      catalogue && !oldName.isEmpty() ? catalogue->GetFieldByTemplateVarName(oldName) : nullptr;
  // Declared outside the call so that a field it may come to own still lives when its name is read
  // below.
  std::unique_ptr<TFieldProps> custom;
  // An error text from the picker is not passed on; it becomes an empty name, which both callers
  // treat as a cancel.
  if (!TDataFieldSelect::Execute(field, kinds, design, sourceFields, custom).isEmpty())
    return QString();
  return field ? field->TemplateVarName() : QString();
}

// The brackets are part of the search, so replacing Amount by Total turns "[Amount] + [Amount]"
// into "[Total] + [Total]" but leaves "[AmountNet]" alone. Case must match.
QString ReplaceReferences(QString text, const QString& oldName, const QString& newName) {
  return text.replace(u'[' + oldName + u']', u'[' + newName + u']', Qt::CaseSensitive);
}

}  // namespace

QString DataFieldFormulaText(const QString& templateVarName, const QString& prefix) {
  QString text = FieldReference(templateVarName);
  if (!prefix.isEmpty()) text = QuoteFormulaString(prefix) + QStringLiteral(" + ") + text;
  // The text is parsed and written out again to get the formula writer's own spelling. If parsing
  // ends in an error, the text as assembled is returned instead, so the caller still gets the
  // reference.
  TFormula formula;
  formula.SetSourceStr(text);
  formula.Parse(true);
  if (formula.InitValueType == ptError) return text;
  return formula.GetFormulaStr();
}

// Text, colour and tag change together. The tag is what separates a real name from the
// placeholder, because the edit's text alone cannot tell them apart.
void SetDataFieldEditText(QLineEdit& edit, const QString& fieldName) {
  QPalette palette = edit.palette();
  if (!fieldName.isEmpty()) {
    edit.setText(fieldName);
    // The colour is taken from a default palette, since the edit's own Text role may still be grey
    // from an earlier call without a name.
    palette.setColor(QPalette::Text, QPalette().color(QPalette::WindowText));
    edit.setProperty("tag", 1);
  } else {
    edit.setText(LangConst("cMsg704"));
    palette.setColor(QPalette::Text, QColor(Qt::gray));
    edit.setProperty("tag", 0);
  }
  edit.setPalette(palette);
}

// An edit that never got the property yields an invalid variant, which reads as 0, the same as the
// placeholder.
int DataFieldEditTag(const QLineEdit& edit) { return edit.property("tag").toInt(); }

QString SelectUsedDataField(const TLabelTemplate& label, const QString& message,
                            const std::vector<TFieldProps*>& candidates) {
  TOwnedFieldList used;
  GetFieldPropertiesUsedInTemplate(label, used, false, nullptr, false, nullptr, false, false);
  QStringList names;
  for (const TFieldProps* candidate : candidates) {
    const QString name = candidate->TemplateVarName();
    // Names match without regard to case, but the list offers the candidate's spelling and keeps
    // the candidates' order.
    const bool isUsed = std::any_of(used.begin(), used.end(), [&name](const auto& field) {
      return field->TemplateVarName().compare(name, Qt::CaseInsensitive) == 0;
    });
    if (isUsed && !names.contains(name)) names << name;
  }
  // The message is shown only in this case; the selection question below has no text, and it is
  // asked even for a single name.
  if (names.isEmpty()) {
    ShowQuestion(QString(), message, QString(), dbYes, 0, 0, dtInfo);
    return QString();
  }
  int chosen = 0;
  if (ShowSelectQuestion(QString(), QString(), names, chosen) != mrOk || chosen < 0 ||
      chosen >= names.size())
    return QString();
  return names[chosen];
}

QString SelectUsedDataFieldByNames(const TLabelTemplate& label, const QString& message,
                                   const QStringList& candidateNames) {
  // Owns the temporary fields until the call below returns. Growing this vector moves the owners,
  // not the fields, so the raw pointers in candidates stay valid.
  std::vector<std::unique_ptr<TFieldProps>> owned;
  std::vector<TFieldProps*> candidates;
  for (const QString& name : candidateNames) {
    owned.push_back(CreateDataFieldProps(name, QString(), ptString, fptCatalogField));
    candidates.push_back(owned.back().get());
  }
  return SelectUsedDataField(label, message, candidates);
}

QString ReplaceDataFieldInFormula(const QString& formulaText, const TFieldProps* replacement,
                                  TVisualDesign* design,
                                  const std::vector<TFieldProps*>* sourceFields) {
  TFormula formula;
  // Only the parser sees the trimmed text; the replacement below works on the formula as it was
  // passed in.
  formula.SetSourceStr(formulaText.trimmed());
  formula.Parse(true);
  QStringList names;
  formula.GetAllFields(&names, kMaxFieldsCollected);
  // A field used twice counts once, so a formula with one repeated field skips the question.
  names.removeDuplicates();
  while (names.size() > kMaxFieldsCollected) names.removeLast();

  bool cancelled = false;
  TDataRec noRecord;
  // The formula's output is worked out, against an empty record, only when several names make the
  // question necessary.
  const QString oldName = ChooseFieldToReplace(
      names,
      names.size() > 1 ? formula.GetOutStr(&noRecord, false, nullptr, nullptr, true) : QString(),
      cancelled);
  // Has to come before the test of oldName, because a cancel also leaves that empty and would
  // otherwise replace the whole formula.
  if (cancelled) return kOperationCanceledByUser;
  const TTemplateVarTypeSet kinds =
      sourceFields ? TTemplateVarTypeSet{tvtDataField} : TTemplateVarTypeSet{};
  const QString newName = ReplacementName(replacement, oldName, kinds, design, sourceFields);
  if (newName.isEmpty()) return kOperationCanceledByUser;
  // Without a field to swap, the old formula is dropped entirely: "1 + 2" with the field Amount
  // ends up as the reference to Amount.
  if (!oldName.isEmpty())
    return SetContentTypeMarker(ReplaceReferences(formulaText, oldName, newName), ctFormula, true);
  return SetContentTypeMarker(DataFieldFormulaText(newName), ctFormula, true);
}

QString ReplaceDataFieldInMixedText(const QString& text, const TFieldProps* replacement,
                                    TVisualDesign* design) {
  TTextAndFormulas textAndFormulas;
  textAndFormulas.SetSourceStr(text);
  textAndFormulas.Parse(false, true);
  QStringList names;
  textAndFormulas.GetAllFields(&names, kMaxFieldsCollected);
  names.removeDuplicates();
  while (names.size() > kMaxFieldsCollected) names.removeLast();

  bool cancelled = false;
  TDataRec noRecord;
  const QString oldName = ChooseFieldToReplace(
      names,
      names.size() > 1 ? textAndFormulas.GetOutStr(&noRecord, false, nullptr, nullptr, true)
                       : QString(),
      cancelled);
  if (cancelled) return kOperationCanceledByUser;
  const QString newName = ReplacementName(replacement, oldName, {}, design, nullptr);
  if (newName.isEmpty()) return kOperationCanceledByUser;
  if (!oldName.isEmpty())
    return SetContentTypeMarker(ReplaceReferences(text, oldName, newName), ctTextWithFormulas,
                                true);
  // The marker is taken off before the field is appended and set again on the result. "Net " with
  // the field Amount becomes "Net {[Amount]}" plus the marker.
  const QString plain = StripContentTypeMarker(text);
  return SetContentTypeMarker(
      plain + QStringLiteral("{") + FieldReference(newName) + QStringLiteral("}"),
      ctTextWithFormulas, true);
}

QString AddPartToFormula(QString& formulaText, TFormulaPartKind kind, QString& currencyFontName) {
  // Trimming first makes a formula of blanks count as empty when the part is joined on below.
  formulaText = formulaText.trimmed();
  QString part;
  switch (kind) {
    case fpkDataField: {
      TFieldProps* field = nullptr;
      std::unique_ptr<TFieldProps> custom;
      const QString err = TDataFieldSelect::Execute(field, {}, nullptr, nullptr, custom);
      if (!err.isEmpty()) return err;
      if (!field) return kOperationCanceledByUser;
      part = FieldReference(field->TemplateVarName());
      break;
    }
    // A blank input counts as a cancel, but the value is quoted untrimmed, so " kg" keeps its
    // leading space.
    case fpkText: {
      QString value;
      if (ShowInputQuestion(QString(), value, LangConst("cMsg468") + u':') != mrOk ||
          value.trimmed().isEmpty())
        return kOperationCanceledByUser;
      part = QuoteFormulaString(value);
      break;
    }
    case fpkCurrencySymbol: {
      QString symbol;
      // The picker is optional; while none is set, this kind of part behaves as if the user had
      // cancelled.
      const TCurrencySymbolPicker& picker = DesignerContext().CurrencySymbolPicker;
      if (!picker || !picker(currencyFontName, symbol)) return kOperationCanceledByUser;
      part = QuoteFormulaString(symbol);
      break;
    }
  }
  // Starts outside the range, so an OK without a choice is caught by the check below.
  int where = -1;
  const QStringList places{LangConst("cMsg174"), LangConst("cMsg175")};
  if (ShowSelectQuestion(QString(), QString(), places, where) != mrOk || where < 0 || where > 1)
    return QString();
  // With "[A] * 2" and the part 'kg', the right side gives "[A] * 2 + 'kg'" and the left side
  // "'kg' + ([A] * 2)". The parentheses keep the old formula together as one operand. An empty
  // formula becomes the part alone, wherever the user put it.
  if (formulaText.isEmpty())
    formulaText = part;
  else if (where == 0)
    formulaText = formulaText + QStringLiteral(" + ") + part;
  else
    formulaText = part + QStringLiteral(" + (") + formulaText + u')';
  return QString();
}

int AskHowToAddImportSettings() {
  const QStringList items{LangConst("cMsg558"), LangConst("cMsg559"), LangConst("cMsg560"),
                          LangConst("cMsg587")};
  int chosen = 0;
  // An index outside the four items gives 4 too, so the result stays within 0 to 4.
  if (ShowSelectQuestion(QString(), LangConst("cMsg557"), items, chosen) != mrOk || chosen < 0 ||
      chosen > 3)
    return 4;
  return chosen;
}

void UpdateFormulaButton(QAbstractButton& button, const QString& content,
                         TContentType contentType) {
  // An unknown type is read from the content itself. Plain text, or a type still unknown after
  // that, gets the formula caption.
  TContentType type = contentType == ctUnknown ? GetContentTypeOfText(content) : contentType;
  if (type == ctText || type == ctUnknown) type = ctFormula;
  // A marker with nothing but blanks behind it is not content, so such a button keeps the add
  // sign.
  const bool present = !StripContentTypeMarker(content).trimmed().isEmpty();
  switch (type) {
    case ctPascal:
    case ctJavaScript:
      button.setText(LangConst("cMsg099"));
      break;
    case ctTextWithFormulas:
      button.setText(LangConst("cMsg618"));
      break;
    default:
      button.setText(LangConst(present ? "cMsg172" : "cMsg067"));
      break;
  }
  button.setProperty("imageIndex", present ? kImageEditPencil : kImageAddSign);
}

void SetPrintDataTableFields(const std::vector<TFieldProps*>* fields) {
  // Without a print table nothing is touched, not even cleared. The additions go through
  // AddTableField, so a given field that is also the selection mark or the quantity keeps its
  // early place and is not added twice.
  TAllTablesMain* tables = AllTablesMain();
  if (!tables || !tables->DataToPrint) return;
  tables->DataToPrint->TableFields.clear();
  if (const TAllFieldsMain* catalogue = AllFieldsMain()) {
    AddTableField(catalogue->IsSelectedForPrint);
    AddTableField(catalogue->PrintQuantity);
  }
  if (fields)
    for (TFieldProps* field : *fields) AddTableField(field);
}

void AddTableField(TFieldProps* field) {
  TAllTablesMain* tables = AllTablesMain();
  // Null fields are skipped here, which is why SetPrintDataTableFields can pass the catalogue's
  // fields without testing them.
  if (!field || !tables || !tables->DataToPrint) return;
  if (!tables->DataToPrint->IsContainsField(field))
    tables->DataToPrint->TableFields.push_back(field);
}

}  // namespace kp
