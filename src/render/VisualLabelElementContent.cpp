// Dynamic content of elements and layers: the text shown for the current record, warnings of
// the designer, padding, prefix and postfix, visibility by formula and the copies of an
// element that shows record details.
#include "render/VisualLabelElement.h"

#include "barcode/AllBarcodes.h"
#include "barcode/BarcodeTypes.h"
#include "foundation/ContentType.h"
#include "foundation/Conversions.h"
#include "foundation/FormatSettings.h"
#include "foundation/TextUtils.h"
#include "model/data/AllFieldsMain.h"
#include "model/data/DataFieldHelpers.h"
#include "model/data/DataRec.h"
#include "model/data/FieldTypes.h"
#include "model/data/UnboundTemplateVars.h"
#include "render/RecordDetailsElements.h"
#include "render/VisualDesign.h"
#include "render/VisualLabel.h"
#include "scripting/content/ContentEvaluation.h"
#include "template/Design.h"
#include "template/LabelElement.h"
#include "template/LabelLayer.h"

namespace kp {

namespace {

// Works out what an element shows for the current record, and whether it and its layer show at
// all. EvaluateDynamicData sends the source text through ExecuteFormula, and script content on
// through ExecuteScript; both leave their text in OutputText and their messages in ErrorsInfo and
// WarningsInfo. Padding, prefix and postfix are applied last, when no message is set.
// FillRecordDetailsElements runs the same path for each detail row, lending the drawn element a
// temporary record that ContentRecord hands to the evaluators.
const QString kTemplateVarDoesNotMatchAnyDataField =
    QStringLiteral("<TemplateVarDoesNotMatchAnyDataField>");
const QString kNoDataToDisplayInElement = QStringLiteral("<NoDataToDisplayInElement>");
// Stands in place of a formula: SetVisibilityByExecuteFormula compares the whole string with it
// and then tests OutputText directly, evaluating nothing.
const QString kIfNotEmptyAndNotZero =
    QStringLiteral("<ConditionalVisibility_IfNotEmptyAndNotZero>");

// A number in the program's format; none when the text is no number.
std::optional<float> ReadSingle(const QString& text) {
  double value = 0;
  if (!TryStrToFloat(text.trimmed(), FormatSettings().decimalSeparator, value)) return std::nullopt;
  // Narrowing rounds before callers compare with 0 or 1, so 1.00000001 becomes exactly 1 and
  // counts as true.
  return static_cast<float>(value);
}

bool IsFormulaResultTrue(const TResult& result) { return StrToBoolLenient(result.Val.toString()); }

// An unset type counts as not boolean, which sends the callers on to the numeric reading of the
// result.
bool IsBooleanResult(const TResult& result) {
  return result.ValType.isValid() && result.ValType.toInt() == ptBoolean;
}

// The preparation's rule: an element on an existing layer that is not visible is skipped
// unless the label shows hidden elements.
bool LayerHidesElement(const TVisualLabel& label, const TVisualDesign& design,
                       const TLabelElement& element) {
  if (label.ShowHiddenElements() || !design.VisualLayers) return false;
  const int index = element.LayerIndex();
  // An index that points at no visual layer hides nothing, so such an element is still evaluated.
  if (index < 0 || index >= design.VisualLayers->Count()) return false;
  return !design.VisualLayers->Items(index)->Visible;
}

// Appends without looking for the field first, so a caller that must avoid duplicates checks
// IsValueExists beforehand.
void CopyValueInto(TDataRec& record, const TFieldValue& value) {
  record.FieldsValues.emplace_back().Assign(&value);
}

}  // namespace

// With record details enabled the label's record is not used as a fallback.
// FillRecordDetailsElements sets the row pointer for one row and clears it again, so callers must
// accept null.
TDataRec* TVisualLabelElement::ContentRecord() const {
  if (fSource->RecordDetailsSettings().Enabled()) return RecordDetailsDynamicData;
  const TVisualLabel* label = VisualLabel();
  return label ? label->DynamicData() : nullptr;
}

void TVisualLabelElement::EvaluateDynamicData(bool isPrinting) {
  ClearErrors();
  ScriptFieldList.clear();
  TVisualLabel* label = VisualLabel();
  // Leaves before OutputText is touched, so a print job keeps the text the element already holds.
  if (label && label->IsPrintJob) return;

  if (label && label->ShowDynamicData()) {
    switch (fSource->ContentType()) {
      case ctFormula:
      case ctTextWithFormulas:
        ExecuteFormula();
        break;
      case ctPascal:
      case ctJavaScript:
        // For script content this call evaluates no text; it resets the per-evaluation state and
        // applies the visibility rule. ExecuteScript then produces the text.
        ExecuteFormula();
        ExecuteScript();
        break;
      default:
        // Set before ExecuteFormula, which leaves plain text alone but whose visibility rule reads
        // OutputText.
        OutputText = StripContentTypeMarker(fSource->Text(), ctUnknown);
        ExecuteFormula();
        break;
    }
  } else {
    OutputText = StripContentTypeMarker(fSource->Text(), ctUnknown).trimmed();
    DynamicLoadingImage = QImage();
  }

  // On a label without data sources the designer shows the element's own text.
  if (label && label->EditMode && WarningsInfo == kTemplateVarDoesNotMatchAnyDataField &&
      ImportSettingsDataSourceCount(label->ImportSettings()) == 0) {
    WarningsInfo.clear();
    if (fSource->ElementType() == eltBarcode) {
      const int type = fSource->BarcodeType();
      const TAllBarcodes* barcodes = AllBarcodes();
      const TBarcode* barcode = barcodes ? barcodes->GetBarcodeByBarcodeType(type) : nullptr;
      if (barcode) {
        // A type that is GS1 by nature ignores the element's own mode; a type that merely can be
        // GS1 needs that mode switched on.
        const bool gs1 =
            barcode->IsBarcodeNaturalGS1 || (barcode->IsBarcodeCanGS1 && fSource->BarcodeGS1Mode());
        OutputText = GetBarcodeSampleData(type, gs1, fSource->BarcodeGS1_AINotation());
      } else {
        OutputText.clear();
      }
    } else {
      OutputText = StripContentTypeMarker(fSource->Text(), ctUnknown).trimmed();
    }
  }

  // Text that comes with an error or warning stays bare. Padding precedes the prefix and postfix,
  // so they do not count towards the width: "42" padded on the left with "0" to 5 gives "00042",
  // and prefix "N" makes it "N00042".
  if (ErrorsInfo.isEmpty() && WarningsInfo.isEmpty()) {
    if (fSource->PaddingWidth() > 0 && !fSource->PaddingChar().isEmpty())
      OutputText = PadText(OutputText, fSource->PaddingWidth(), fSource->PaddingChar(),
                           fSource->PaddingAlignment());
    if (!fSource->TextPrefix().isEmpty()) OutputText = fSource->TextPrefix() + OutputText;
    if (!fSource->TextPostfix().isEmpty()) OutputText += fSource->TextPostfix();
  }

  // Comes after the visibility formula, so a formula that yields true cannot bring a non-printable
  // element back when printing.
  if (isPrinting && fSource->NotPrintable()) Visible = false;
}

// Expects ScriptUnboundTemplateVars to exist and always sets one of the two warnings. "No data"
// needs every collected name to match a known field; one unmatched name, or a label without a
// field list, gives "does not match".
void TVisualLabelElement::SetUnboundVariablesWarning() {
  const TVisualLabel* label = VisualLabel();
  const TDataFieldList* known = label ? label->ImportSettingsFields.get() : nullptr;
  bool allFound = known != nullptr;
  if (known) {
    const std::vector<TFieldProps*> fields = known->Items();
    for (const QString& name : ScriptUnboundTemplateVars->Vars) {
      const bool found = std::any_of(fields.begin(), fields.end(), [&name](const TFieldProps* f) {
        return f->TemplateVarName() == name;
      });
      if (!found) {
        allFound = false;
        break;
      }
    }
  }
  WarningsInfo = allFound ? kNoDataToDisplayInElement : kTemplateVarDoesNotMatchAnyDataField;
}

// Returns whether the label is in edit mode. Only then is the list of unbound variables created
// and emptied, so both evaluators test the returned flag before they read Vars, which may
// otherwise be a null pointer.
bool TVisualLabelElement::PrepareEvaluation() {
  // Dropped before each evaluation so that values set for an earlier record do not carry over to
  // this one.
  BarcodeTypeSetUpFromFunction.reset();
  BarcodeShowTextSetUpFromFunction.reset();
  const TVisualLabel* label = VisualLabel();
  const bool editMode = label && label->EditMode;
  if (editMode) {
    if (!ScriptUnboundTemplateVars)
      ScriptUnboundTemplateVars = std::make_unique<TUnboundTemplateVars>();
    ScriptUnboundTemplateVars->Vars.clear();
    ScriptUnboundTemplateVars->ImportSettingsFields = label->ImportSettingsFields.get();
  }
  return editMode;
}

void TVisualLabelElement::ExecuteFormula() {
  const bool editMode = PrepareEvaluation();
  TDataRec* record = ContentRecord();

  const TContentType type = fSource->ContentType();
  if (type == ctFormula || type == ctTextWithFormulas) {
    const bool isCounter = fSource->ElementType() == eltCounter;
    QString text = fSource->Text();
    if (isCounter) {
      // A counter shows 1 in edit mode, without a record, or when the stored value is missing or
      // no whole number: " 7 " gives 7, "A7" stays 1. The number is put into the text before
      // evaluation, so the formula works on a literal.
      qint64 value = 1;
      if (!editMode && record) {
        const TFieldProps* field =
            GetCounterFieldProps(fSource->CounterSettings().GetNameOrAutoName(fSource));
        qint64 stored = 0;
        if (field && record->IsValueExists(field) &&
            TryStrToInt64(record->GetValue(field).toString().trimmed(), stored))
          value = stored;
      }
      text = AddCounterValueField(text);
      text.replace(kCounterValueField, QString::number(value));
    }
    TResult result;
    EvaluateContent(text, record, this, type, &ScriptFieldList, ScriptUnboundTemplateVars.get(),
                    result, fSource->TextFormat() == etfRTF);
    OutputText = result.Val.toString();
    if (!result.ErrS.isEmpty()) ErrorsInfo = result.ErrS;
    // The edit mode test must stay first, as it guards the pointer. Counters are left out and keep
    // their sample value without a warning.
    if (editMode && !isCounter && !ScriptUnboundTemplateVars->Vars.isEmpty())
      SetUnboundVariablesWarning();
  }
  // Runs for every content type, and after OutputText is set, because the not-empty-and-not-zero
  // rule reads it.
  SetVisibilityByExecuteFormula();
}

void TVisualLabelElement::ExecuteScript() {
  const bool editMode = PrepareEvaluation();
  TDataRec* record = ContentRecord();
  TResult result;
  EvaluateContent(fSource->Text(), record, this, fSource->ContentType(), &ScriptFieldList,
                  ScriptUnboundTemplateVars.get(), result);
  OutputText = result.Val.toString();
  if (!result.ErrS.isEmpty()) ErrorsInfo = result.ErrS;
  const TLabelTemplate* owner = LabelTemplate();
  // Without data sources a script keeps its own output and gets no warning. ExecuteFormula has no
  // such test; there EvaluateDynamicData takes the mismatch warning back afterwards.
  if (editMode && owner && ImportSettingsDataSourceCount(owner->ImportSettings()) > 0 &&
      !ScriptUnboundTemplateVars->Vars.isEmpty())
    SetUnboundVariablesWarning();
}

void TVisualLabelElement::SetVisibilityByExecuteFormula() {
  TDataRec* record = ContentRecord();
  // Each early return leaves Visible as it was, so the caller's earlier setting stands.
  if (record == nullptr || !fSource->ConditionalVisibility()) return;
  const QString formula =
      StripContentTypeMarker(fSource->ConditionalVisibilityFormula(), ctUnknown);
  if (formula.trimmed().isEmpty()) return;
  if (formula == kIfNotEmptyAndNotZero) {
    // The -1 stands for "not a number" and passes the zero test: "abc" is shown, "0" is hidden,
    // and empty text is hidden by the first condition.
    const float number = ReadSingle(OutputText).value_or(-1);
    Visible = !OutputText.isEmpty() && number != 0;
    return;
  }
  TResult result;
  // The null arguments keep the fields of this formula out of ScriptFieldList, from which
  // GetDynamicImage may take its picture field.
  EvaluateContent(formula, record, this, ctFormula, nullptr, nullptr, result);
  if (IsBooleanResult(result)) {
    Visible = IsFormulaResultTrue(result);
    return;
  }
  // A result that is no number leaves the element as the preparation set it.
  if (const std::optional<float> number = ReadSingle(result.Val.toString()))
    Visible = *number == 1.0f;
}

void TVisualLabelLayer::EvaluateDynamicData() {
  const TVisualLabel* label = VisualLabel();
  if (label && label->IsPrintJob) return;
  // Unlike an element, a layer without an active condition is set visible again, which undoes a
  // result left by an earlier record.
  if (!label || !label->ShowDynamicData() || !Source->ConditionalVisibility()) {
    Visible = true;
    return;
  }
  const QString formula = StripContentTypeMarker(Source->ConditionalVisibilityFormula(), ctUnknown);
  if (formula.isEmpty()) {
    Visible = true;
    return;
  }
  TResult result;
  EvaluateContent(formula, label->DynamicData(), this, ctFormula, nullptr, nullptr, result);
  if (IsBooleanResult(result)) {
    Visible = IsFormulaResultTrue(result);
    return;
  }
  // Exactly 1 shows the layer and any other number hides it; text that is no number keeps the
  // previous state.
  if (const std::optional<float> number = ReadSingle(result.Val.toString()))
    Visible = *number == 1.0f;
}

// The first row shown is drawn by this element itself, and each further row gets a copy placed
// relative to the one before. Without a label record or detail rows the list stays empty.
void TVisualLabelElement::FillRecordDetailsElements(bool isPrinting) {
  if (RecordDetailsElements)
    RecordDetailsElements->Clear();
  else
    RecordDetailsElements = std::make_unique<TRecordDetailsElements>(this);

  TVisualLabel* label = VisualLabel();
  const TDataRec* main = label ? label->DynamicData() : nullptr;
  if (main == nullptr || main->RecordDetails.Count() == 0) return;

  const TElementRecordDetailsSettings& settings = fSource->RecordDetailsSettings();
  const int rows = main->RecordDetails.Count();
  // The limit is an end position among all rows, not a count from the start: with 10 rows, a limit
  // of 5 and a start at record 3, rows 3, 4 and 5 are shown. A limit below 1 or above the row
  // count means all rows.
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
    TVisualLabelElement* drawn = this;
    std::unique_ptr<TVisualLabelElement> copy;
    if (n > 0) {
      copy = std::make_unique<TVisualLabelElement>(fSource, nullptr, true);
      copy->Owner = Owner;
      drawn = copy.get();
    }

    TDataRec row;
    const TDataRec& detail = *main->RecordDetails.Items[static_cast<std::size_t>(i)];
    for (const TFieldValue& value : detail.FieldsValues) CopyValueInto(row, value);
    if (catalogue) {
      // For three rows shown from the first, the counters run 1, 2, 3 and 3, 2, 1 with a total of
      // 3.
      row.SetValue(catalogue->DataRecordCounter, n + 1);
      row.SetValue(catalogue->DataRecordCounterDec, end - n);
      row.SetValue(catalogue->TotalDataRecords, end);
    }
    // Main fields come last and fill gaps only, so a detail value or row counter wins over a main
    // value of the same field.
    for (const TFieldValue& value : main->FieldsValues)
      if (!row.IsValueExists(value.Field)) CopyValueInto(row, value);
    row.ImportedFileFolderPath = main->ImportedFileFolderPath;

    drawn->RecordDetailsDynamicData = &row;
    drawn->ClearErrors();
    // A hidden layer skips the evaluation only; the element is still measured and added, so the
    // next row has a predecessor to be placed against.
    if (!(label && Owner && LayerHidesElement(*label, *Owner, *fSource)))
      drawn->EvaluateDynamicData(isPrinting);
    drawn->PrepareForRender();
    // The size must be final before the step below is computed from ActualHeight or ActualWidth.
    drawn->ChangeSizeAndPositionByFitToText();
    if (label && label->ShowDynamicData()) drawn->GetDynamicImage();

    if (n > 0) {
      const TVisualLabelElement* previous = RecordDetailsElements->Last();
      float step = 0;
      // Positions are left-top corners, so down and right step by the previous size, up and left
      // by the element's own. From top 100 with spacing 2, a previous height of 20 puts the next
      // one down at 122; going up, an own height of 30 puts it at 68, ending at 98.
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
      drawn->SetBounds();
    }
    // A copy is released to the list, but the first entry is this very element, so clearing the
    // list must not delete it. Adding in each pass also gives the next row its Last().
    RecordDetailsElements->Add(copy ? copy.release() : drawn);
    // The row record is a local of this pass, so the pointer must not outlive it.
    drawn->RecordDetailsDynamicData = nullptr;
  }
}

}  // namespace kp
