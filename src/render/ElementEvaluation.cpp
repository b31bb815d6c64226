/*
 * Works out the text an element shows for the current record, its errors and warnings, and whether
 * it is visible, and writes all of it into the visual element. Evaluate picks the path by content
 * type; the formula and script steps both start with Prepare and then overwrite the output text.
 * Padding, prefix and postfix come last and are left out when there is an error or a warning.
 * FillRecordDetails does the work once per detail row, lending each copy a temporary record and
 * placing it by the size of its neighbour.
 */
#include "render/ElementEvaluation.h"

#include "foundation/ContentType.h"
#include "foundation/Conversions.h"
#include "foundation/FormatSettings.h"
#include "foundation/TextUtils.h"
#include "model/data/AllFieldsMain.h"
#include "model/data/DataFieldHelpers.h"
#include "model/data/DataRec.h"
#include "model/data/FieldTypes.h"
#include "model/data/UnboundTemplateVars.h"
#include "render/ElementContent.h"
#include "render/RecordDetailsElements.h"
#include "render/VisualDesign.h"
#include "render/VisualLabel.h"
#include "render/VisualLabelElement.h"
#include "scripting/content/ContentEvaluation.h"
#include "template/Design.h"
#include "template/LabelElement.h"
#include "template/LabelLayer.h"

namespace kp {

namespace {

// These markers are codes rather than messages: they are kept in WarningsInfo and turned into the
// user's language when the hint is built.
const QString kTemplateVarDoesNotMatchAnyDataField =
    QStringLiteral("<TemplateVarDoesNotMatchAnyDataField>");
const QString kNoDataToDisplayInElement = QStringLiteral("<NoDataToDisplayInElement>");
const QString kIfNotEmptyAndNotZero =
    QStringLiteral("<ConditionalVisibility_IfNotEmptyAndNotZero>");

// A number in the program's format; none when the text is no number.
std::optional<float> ReadSingle(const QString& text) {
  double value = 0;
  if (!TryStrToFloat(text.trimmed(), FormatSettings().decimalSeparator, value)) return std::nullopt;
  return static_cast<float>(value);
}

bool IsFormulaResultTrue(const TResult& result) { return StrToBoolLenient(result.Val.toString()); }

bool IsBooleanResult(const TResult& result) {
  // An unset type would convert to the number 0, so validity is tested before the value is
  // compared.
  return result.ValType.isValid() && result.ValType.toInt() == ptBoolean;
}

// The preparation's rule: an element on an existing layer that is not visible is skipped
// unless the label shows hidden elements.
bool LayerHidesElement(const TVisualLabel& label, const TVisualDesign& design,
                       const TLabelElement& element) {
  if (label.ShowHiddenElements() || !design.VisualLayers) return false;
  const int index = element.LayerIndex();
  if (index < 0 || index >= design.VisualLayers->Count()) return false;
  return !design.VisualLayers->Items(index)->Visible;
}

void CopyValueInto(TDataRec& record, const TFieldValue& value) {
  // Appends without looking for an earlier value of the same field; a caller that must not add a
  // duplicate checks first.
  record.FieldsValues.emplace_back().Assign(&value);
}

}  // namespace

void TElementEvaluation::Evaluate(bool isPrinting) {
  TVisualLabelElement& e = element_;
  const TLabelElement* source = e.Source();
  e.ClearErrors();
  e.ScriptFieldList.clear();
  TVisualLabel* label = e.VisualLabel();
  // A print job leaves here with its output text and visibility untouched, but its errors and
  // script field list are already emptied.
  if (label && label->IsPrintJob) return;

  if (label && label->ShowDynamicData()) {
    switch (source->ContentType()) {
      case ctFormula:
      case ctTextWithFormulas:
        ExecuteFormula();
        break;
      case ctPascal:
      case ctJavaScript:
        ExecuteFormula();
        ExecuteScript();
        break;
      default:
        // The text is set before ExecuteFormula, which evaluates nothing for plain text but still
        // applies the visibility condition, and that condition may read the output text.
        e.OutputText = StripContentTypeMarker(source->Text(), ctUnknown);
        ExecuteFormula();
        break;
    }
  } else {
    e.OutputText = StripContentTypeMarker(source->Text(), ctUnknown).trimmed();
    // An image loaded for a record must not remain once the label stops showing dynamic data.
    e.DynamicLoadingImage = QImage();
  }

  // On a label without data sources the designer shows what the element has of its own.
  if (label && label->EditMode && e.WarningsInfo == kTemplateVarDoesNotMatchAnyDataField &&
      ImportSettingsDataSourceCount(label->ImportSettings()) == 0) {
    // Clearing the warning also lets the padding, prefix and postfix below apply to the
    // replacement text.
    e.WarningsInfo.clear();
    e.OutputText = e.Content().TextWithoutDataSources(e);
  }

  QString& output = e.OutputText;
  // Padding runs before the prefix and postfix, so the width counts the content alone: a content
  // padded to 5 characters with the prefix "No" is 7 long. Error and warning states skip this, so
  // that the additions do not dress up a failed result.
  if (e.ErrorsInfo.isEmpty() && e.WarningsInfo.isEmpty()) {
    if (source->PaddingWidth() > 0 && !source->PaddingChar().isEmpty())
      output = PadText(output, source->PaddingWidth(), source->PaddingChar(),
                       source->PaddingAlignment());
    if (!source->TextPrefix().isEmpty()) output = source->TextPrefix() + output;
    if (!source->TextPostfix().isEmpty()) output += source->TextPostfix();
  }

  // Comes after the visibility formula, so a formula cannot bring a non-printable element back
  // when printing.
  if (isPrinting && source->NotPrintable()) e.Visible = false;
}

void TElementEvaluation::SetUnboundVariablesWarning() {
  const TVisualLabel* label = element_.VisualLabel();
  const TDataFieldList* known = label ? label->ImportSettingsFields.get() : nullptr;
  // With no field list to compare against, the variables count as unmatched. If every name is a
  // known field, the fields exist and only the data is absent, which gives the other warning; one
  // unknown name is enough to decide.
  bool allFound = known != nullptr;
  if (known) {
    const std::vector<TFieldProps*> fields = known->Items();
    for (const QString& name : element_.ScriptUnboundTemplateVars->Vars) {
      const bool found = std::any_of(fields.begin(), fields.end(), [&name](const TFieldProps* f) {
        return f->TemplateVarName() == name;
      });
      if (!found) {
        allFound = false;
        break;
      }
    }
  }
  element_.WarningsInfo =
      allFound ? kNoDataToDisplayInElement : kTemplateVarDoesNotMatchAnyDataField;
}

bool TElementEvaluation::Prepare() {
  TVisualLabelElement& e = element_;
  // Overrides set by an earlier evaluation must not carry over to a record whose content sets
  // none.
  e.BarcodeTypeSetUpFromFunction.reset();
  e.BarcodeShowTextSetUpFromFunction.reset();
  const TVisualLabel* label = e.VisualLabel();
  const bool editMode = label && label->EditMode;
  if (editMode) {
    if (!e.ScriptUnboundTemplateVars)
      e.ScriptUnboundTemplateVars = std::make_unique<TUnboundTemplateVars>();
    // The list is reused between evaluations, so old names would otherwise raise a warning for a
    // formula that no longer uses them. Outside edit mode it may not exist, and callers must test
    // the returned flag before reading it.
    e.ScriptUnboundTemplateVars->Vars.clear();
    e.ScriptUnboundTemplateVars->ImportSettingsFields = label->ImportSettingsFields.get();
  }
  return editMode;
}

void TElementEvaluation::ExecuteFormula() {
  TVisualLabelElement& e = element_;
  const TLabelElement* source = e.Source();
  const bool editMode = Prepare();
  TDataRec* record = e.ContentRecord();

  const TContentType type = source->ContentType();
  if (type == ctFormula || type == ctTextWithFormulas) {
    const TElementContent& content = e.Content();
    const QString text = content.FormulaText(e, editMode, record);
    TResult result;
    EvaluateContent(text, record, &e, type, &e.ScriptFieldList, e.ScriptUnboundTemplateVars.get(),
                    result, source->TextFormat() == etfRTF);
    // Taken over even when the evaluation reports an error; ErrorsInfo is set beside it.
    e.OutputText = result.Val.toString();
    if (!result.ErrS.isEmpty()) e.ErrorsInfo = result.ErrS;
    if (editMode && content.WarnsOfUnboundFields() && !e.ScriptUnboundTemplateVars->Vars.isEmpty())
      SetUnboundVariablesWarning();
  }
  // Runs for every content type, and after the formula's text is stored, because the built-in
  // condition tests that text.
  SetVisibilityByFormula();
}

void TElementEvaluation::ExecuteScript() {
  TVisualLabelElement& e = element_;
  const bool editMode = Prepare();
  TDataRec* record = e.ContentRecord();
  TResult result;
  EvaluateContent(e.Source()->Text(), record, &e, e.Source()->ContentType(), &e.ScriptFieldList,
                  e.ScriptUnboundTemplateVars.get(), result);
  e.OutputText = result.Val.toString();
  if (!result.ErrS.isEmpty()) e.ErrorsInfo = result.ErrS;
  const TLabelTemplate* owner = e.LabelTemplate();
  // For scripts the warning also needs at least one data source in the template's settings. The
  // edit mode test comes first, since Prepare guarantees the variable list only then.
  if (editMode && owner && ImportSettingsDataSourceCount(owner->ImportSettings()) > 0 &&
      !e.ScriptUnboundTemplateVars->Vars.isEmpty())
    SetUnboundVariablesWarning();
}

void TElementEvaluation::SetVisibilityByFormula() {
  TVisualLabelElement& e = element_;
  TDataRec* record = e.ContentRecord();
  // Without a record there is nothing to test, and the visibility stays as it was.
  if (record == nullptr || !e.Source()->ConditionalVisibility()) return;
  const QString formula =
      StripContentTypeMarker(e.Source()->ConditionalVisibilityFormula(), ctUnknown);
  if (formula.trimmed().isEmpty()) return;
  if (formula == kIfNotEmptyAndNotZero) {
    // A text that is no number reads as -1, which only has to differ from 0. So "0" and an empty
    // text hide the element, while "abc" and "5" show it.
    const float number = ReadSingle(e.OutputText).value_or(-1);
    e.Visible = !e.OutputText.isEmpty() && number != 0;
    return;
  }
  TResult result;
  // No lists are passed, so fields named only in the condition neither join the script field list
  // nor cause a warning.
  EvaluateContent(formula, record, &e, ctFormula, nullptr, nullptr, result);
  // A result that is no number leaves the element as the preparation set it.
  SetVisibilityFromResult(result, e.Visible);
}

void SetVisibilityFromResult(const TResult& result, bool& visible) {
  // Booleans are handled first because their text need not be a number. For the rest, 1 shows the
  // element and 0 or 2 hides it.
  if (IsBooleanResult(result)) {
    visible = IsFormulaResultTrue(result);
    return;
  }
  if (const std::optional<float> number = ReadSingle(result.Val.toString()))
    visible = *number == 1.0f;
}

void TElementEvaluation::FillRecordDetails(bool isPrinting) {
  TVisualLabelElement& e = element_;
  TLabelElement* source = e.Source();
  std::unique_ptr<TRecordDetailsElements>& copies = e.RecordDetailsElements;
  if (copies)
    copies->Clear();
  else
    copies = std::make_unique<TRecordDetailsElements>(&e);

  TVisualLabel* label = e.VisualLabel();
  const TDataRec* main = label ? label->DynamicData() : nullptr;
  if (main == nullptr || main->RecordDetails.Count() == 0) return;

  const TElementRecordDetailsSettings& settings = source->RecordDetailsSettings();
  const int rows = main->RecordDetails.Count();
  // The end is a row position, not a count from the start. With 10 rows, a start of 3 and a
  // maximum of 5, the loop runs over indexes 2 to 4 and shows three rows; a maximum of 0 or 12 is
  // out of range and gives an end of 10.
  const int end = (settings.MaximumRecords() >= 1 && settings.MaximumRecords() <= rows)
                      ? settings.MaximumRecords()
                      : rows;
  const int start = std::max(0, settings.StartFromRecord() - 1);
  if (start >= end) return;

  const TAllFieldsMain* catalogue = AllFieldsMain();
  const TLabelElementRepeatDirection direction = settings.RepeatDirection();
  const float sign = (direction == lerdUp || direction == lerdLeft) ? -1.0f : 1.0f;
  for (int i = start; i < end; ++i) {
    const int n = i - start;
    TVisualLabelElement* drawn = &e;
    std::unique_ptr<TVisualLabelElement> copy;
    if (n > 0) {
      copy = std::make_unique<TVisualLabelElement>(source, nullptr, true);
      copy->Owner = e.Owner;
      drawn = copy.get();
    }

    TDataRec row;
    const TDataRec& detail = *main->RecordDetails.Items[static_cast<std::size_t>(i)];
    // The detail's values go in first, so that a field present in both records shows the detail's
    // value; the main record only fills the gaps further down.
    for (const TFieldValue& value : detail.FieldsValues) CopyValueInto(row, value);
    if (catalogue) {
      row.SetValue(catalogue->DataRecordCounter, n + 1);
      row.SetValue(catalogue->DataRecordCounterDec, end - n);
      row.SetValue(catalogue->TotalDataRecords, end);
    }
    for (const TFieldValue& value : main->FieldsValues)
      if (!row.IsValueExists(value.Field)) CopyValueInto(row, value);
    row.ImportedFileFolderPath = main->ImportedFileFolderPath;

    // The row lives for this pass of the loop only. The pointer is therefore set back to null at
    // the end, and everything that reads the record has to happen before that.
    drawn->RecordDetailsDynamicData = &row;
    drawn->ClearErrors();
    // On a hidden layer only the evaluation is skipped; the copy is still sized, placed and added,
    // so the copies after it have a neighbour to be placed by.
    if (!(label && e.Owner && LayerHidesElement(*label, *e.Owner, *source)))
      drawn->EvaluateDynamicData(isPrinting);
    drawn->PrepareForRender();
    // The size must be final before the placement below, which steps by the actual width and
    // height.
    drawn->ChangeSizeAndPositionByFitToText();
    if (label && label->ShowDynamicData()) drawn->GetDynamicImage();

    if (n > 0) {
      const TVisualLabelElement* previous = copies->Last();
      float step = 0;
      // Down and right step over the previous copy, up and left by the new copy's own size,
      // because positions are measured from the top left. From a previous top of 50 with spacing
      // 2, a previous height of 20 puts the next copy down at 72, and an own height of 10 puts it
      // up at 38.
      switch (direction) {
        case lerdDown:
          step = previous->ActualHeight;
          break;
        case lerdRight:
          step = previous->ActualWidth;
          break;
        case lerdUp:
          step = drawn->ActualHeight;
          break;
        case lerdLeft:
          step = drawn->ActualWidth;
          break;
      }
      step += settings.RepeatSpacing();
      if (direction == lerdDown || direction == lerdUp)
        drawn->ActualTop = previous->ActualTop + sign * step;
      else
        drawn->ActualLeft = previous->ActualLeft + sign * step;
      // The bounds have to follow the moved position. The first row is not moved and skips this.
      drawn->SetBounds();
    }
    // The copy gives up its pointer to the list, so the unique_ptr no longer frees it; for the
    // first row the list gets the element itself.
    copies->Add(copy ? copy.release() : drawn);
    drawn->RecordDetailsDynamicData = nullptr;
  }
}

}  // namespace kp
