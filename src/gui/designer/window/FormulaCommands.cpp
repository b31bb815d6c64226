// The formula designer's entry points in the program.
#include "gui/designer/window/FormulaCommands.h"

#include "foundation/ContentType.h"
#include "gui/designer/DesignerContext.h"
#include "gui/designer/fieldtree/DataFieldSelect.h"
#include "gui/designer/fieldtree/FormulaInsertion.h"
#include "gui/formula/FormulaDesigner.h"
#include "gui/formula/FormulaDisplayFormat.h"
#include "gui/formula/FormulaEditorsContext.h"
#include "gui/importsettings/ImportSettingsContext.h"
#include "gui/script/ScriptDesigner.h"
#include "gui/script/ScriptEditors.h"
#include "gui/shell/ShellContext.h"
#include "model/data/AllFieldsMain.h"
#include "model/data/DataRec.h"
#include "model/data/FieldProps.h"

#include <memory>

namespace kp {

namespace {

// Looks up the field that templateVarName stands for and gives it to the field picker as the
// starting value. A non-empty answer from the picker, or a field without a template variable name,
// returns false and leaves templateVarName as it was.
bool PickDataFieldForFormula(QString& templateVarName, TVisualDesign* design, QWidget*) {
  TAllFieldsMain* fields = AllFieldsMain();
  TFieldProps* field = fields && !templateVarName.isEmpty()
                           ? fields->GetFieldByTemplateVarName(templateVarName)
                           : nullptr;
  // The picker can hand back a field of its own making. This pointer owns it until the function
  // ends, so the name is copied out before that.
  std::unique_ptr<TFieldProps> custom;
  if (!TDataFieldSelect::Execute(field, {}, design, nullptr, custom).isEmpty()) return false;
  if (custom) field = custom.get();
  if (!field || field->TemplateVarName().isEmpty()) return false;
  templateVarName = field->TemplateVarName();
  return true;
}

// Formulas in the formula designer; scripts and mixed text in the script designer.
bool EditElementFormula(QString& text, TContentType type, TVisualLabelElement& element,
                        TDataRec* dynamicData) {
  // With ctUnknown the text itself decides. If it cannot tell either, the formula designer takes
  // the text.
  if (type == ctUnknown) type = GetContentTypeOfText(text);
  if (type == ctFormula || type == ctUnknown) {
    QString edited = text;
    if (!TFormulaDesigner::Execute(edited, dynamicData, &element)) return false;
    text = edited;
    return true;
  }
  // Scripts and mixed text in the script designer, whose Apply and OK hand the text back.
  const QString marked = SetContentTypeMarker(StripContentTypeMarker(text), type, true);
  TScriptDesignerObject object;
  object.Caller.Element = &element;
  bool applied = false;
  // The callback writes to text and applied by reference, so it must not be called once this
  // function has returned.
  const bool ok = TScriptDesigner::Execute(
      marked,
      [&text, &applied](const QString& edited, bool, const QString&) {
        text = edited;
        applied = true;
      },
      object, dynamicData, false, QString(), nullptr);
  // Apply followed by Cancel gives ok = false and applied = true: text has already been
  // overwritten, so the caller must still hear of a change.
  return ok || applied;
}

}  // namespace

void OpenFormulaDesigner() {
  QString formula;
  TFormulaDesigner::Execute(formula, nullptr, nullptr);
}

void InstallFormulaEditors() {
  // Each context is copied, changed in a few members and installed whole. Starting from an empty
  // one would drop the members that others have set.
  TFormulaEditorsContext editors = FormulaEditorsContext();
  editors.PickDataField = PickDataFieldForFormula;
  editors.PickCurrencySymbol = [](QString& fontName, QString& symbol) {
    // Looked up at each call, so a picker installed later is found too. Without one the answer is
    // false and both strings stay as they are.
    const TCurrencySymbolPicker& picker = DesignerContext().CurrencySymbolPicker;
    return picker && picker(fontName, symbol);
  };
  editors.AddPartToFormula = [](QString& formulaText, int kind, QString& currencyFontName) {
    return AddPartToFormula(formulaText, static_cast<TFormulaPartKind>(kind), currencyFontName);
  };
  InstallFormulaEditorsContext(editors);

  TDesignerContext designer = DesignerContext();
  designer.Editors.EditFormula = EditElementFormula;
  // onApply is captured by value, so the callback does not hang on the caller's reference. It must
  // hold a function, because calling an empty std::function throws.
  designer.Editors.DesignFormula = [](const QString& text, const QString& currencyFont,
                                      TVisualLabelElement& element, TDataRec* dynamicData,
                                      const std::function<void(const QString&)>& onApply) {
    TFormulaDesigner::Execute(
        text, currencyFont, [onApply](const QString& formula, const QString&) { onApply(formula); },
        dynamicData, &element);
  };
  designer.Editors.EditDisplayFormat = [](const QString& formula) {
    return SetFormulaDisplayFormat(formula, nullptr, false);
  };
  InstallDesignerContext(designer);

  TImportSettingsContext import = ImportSettingsContext();
  import.EditFormula = [](QString & formula, const TDataRec* sample, QWidget*) { TDataRec record;
  // The designer works on a copy, so the sample stays unchanged. Without a sample it gets an empty
  // record, not null.
  if (sample) record.Assign(sample);
  return TFormulaDesigner::Execute(formula, &record, nullptr);
};
InstallImportSettingsContext(import);
InstallScriptEditors();

TShellContext shell = ShellContext();
shell.OpenFormulaDesigner = OpenFormulaDesigner;
InstallShellContext(shell);
}  // namespace kp

}  // namespace kp
