/*
 * Checks how the content of label elements is converted between kinds, evaluated against a data
 * record and searched for the fields it uses. The kind of a content is either passed in as a
 * TContentType or, with ctUnknown, read from a leading marker such as #formula#. The tests work on
 * the record, fields and objects of the FormulaTest fixture, and within a test the steps build on
 * each other: result objects, field lists and settings are reused, so moving a step can change
 * what later ones should find.
 */
#include "FormulaTestSupport.h"

#include "model/data/DataRecords.h"
#include "model/data/FieldProps.h"
#include "model/data/FieldValue.h"
#include "scripting/content/ContentEvaluation.h"
#include "scripting/content/ScriptHost.h"
#include "template/LabelTemplate.h"

namespace kp {
namespace {

using ContentEvaluationTest = FormulaTest;

TEST_F(ContentEvaluationTest, ConvertsBetweenTypes) {
  struct Case {
    TContentType from, to;
    const char* text;
    const char* expected;
  };
  // Blank text becomes an empty formula, and text with a bracketed field is taken over unquoted.
  // From text with formulas, literal runs become quoted strings and the braced part is put in
  // parentheses, so its own operators stay grouped when joined with +. The comparison is exact,
  // down to the uneven blanks around the plus signs.
  const Case cases[] = {
      {ctText, ctFormula, "it's", "#formula#'it\\'s'"},
      {ctText, ctFormula, "   ", "#formula#"},
      {ctText, ctFormula, "[Price] + 1", "#formula#[Price] + 1"},
      {ctFormula, ctTextWithFormulas, "#formula#[A]", "#textWithFormulas#{[A]}"},
      {ctTextWithFormulas, ctFormula, "#textWithFormulas#Price: {[Price]} EUR",
       "#formula#'Price: ' +([Price]) + ' EUR'"},
      {ctFormula, ctText, "#formula#[A]", "[A]"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ConvertContentType(c.from, c.to, c.text), c.expected) << c.text;
}

TEST_F(ContentEvaluationTest, EvaluatesByType) {
  SetField("A", "x");
  // Reused by all calls below: the case without a record expects an empty ErrS right after a
  // failing formula, so EvaluateContent has to overwrite an old error.
  TResult result;
  EvaluateContent("#formula#[A] + '!'", &record, nullptr, ctUnknown, nullptr, nullptr, result);
  EXPECT_EQ(result.ErrS, "");
  EXPECT_EQ(result.Val.toString(), "x!");
  EXPECT_EQ(result.ValType.toInt(), static_cast<int>(ptString));

  EvaluateContent("#textWithFormulas#<{[A]}>", &record, nullptr, ctUnknown, nullptr, nullptr,
                  result);
  EXPECT_EQ(result.Val.toString(), "<x>");

  // A given type wins over the marker, which is stripped.
  EvaluateContent("#textWithFormulas#[A]", &record, nullptr, ctFormula, nullptr, nullptr, result);
  EXPECT_EQ(result.Val.toString(), "x");
  // As ctText the whole string is the value, so here the marker is not stripped.
  EvaluateContent("#formula#[A]", &record, nullptr, ctText, nullptr, nullptr, result);
  EXPECT_EQ(result.Val.toString(), "#formula#[A]");

  // The unclosed quote has to come back as text in ErrS; an exception leaving EvaluateContent
  // would fail the test.
  EvaluateContent("#formula#'open", &record, nullptr, ctUnknown, nullptr, nullptr, result);
  EXPECT_NE(result.ErrS, "");

  // Without a record nothing is evaluated.
  EvaluateContent("plain", nullptr, nullptr, ctText, nullptr, nullptr, result);
  EXPECT_EQ(result.ErrS, "");
  EXPECT_EQ(result.Val.toString(), "");

  // RTF group braces stay; the braces the user typed delimit the formulas.
  EvaluateContent("#textWithFormulas#{\\rtf1 a \\{[A]\\}}", &record, nullptr, ctUnknown, nullptr,
                  nullptr, result, true);
  // The escaped pair \{ \} goes away together with its formula, [A] gives x, and the outer group
  // braces remain. The last argument, true, is what sets this call apart from the ones above.
  EXPECT_EQ(result.Val.toString(), "{\\rtf1 a x}");
}

// Runs no script: it returns the kind and the text it was given, so the test can read from the
// result what reached the host.
class FakeScriptHost : public IContentScriptHost {
 public:
  TScriptRunResult Evaluate(TContentType type, const QString& text, IFormulaCaller*,
                            TDataRec* DR) override {
    // Filled by position: error text, value, then the log, which the test finds again in Val2.
    return {DR ? QString() : QStringLiteral("no record"),
            (type == ctPascal ? QStringLiteral("pascal:") : QStringLiteral("js:")) + text,
            QStringLiteral("log")};
  }
};

TEST_F(ContentEvaluationTest, ScriptsGoThroughTheHost) {
  TResult result;
  // No host is installed yet, so a script must end with an error text.
  EvaluateContent("#pascal#begin end.", &record, nullptr, ctUnknown, nullptr, nullptr, result);
  EXPECT_FALSE(result.ErrS.isEmpty());
  objects.ContentScriptHost(std::make_unique<FakeScriptHost>());
  EvaluateContent("#javascript#1", &record, nullptr, ctUnknown, nullptr, nullptr, result);
  EXPECT_EQ(result.ErrS, "");
  // The js: prefix shows that the kind was found although ctUnknown was passed. The marker is
  // still there, so a host receives the text unstripped.
  EXPECT_EQ(result.Val.toString(), "js:#javascript#1");
  EXPECT_EQ(result.Val2.toString(), "log");
}

TEST_F(ContentEvaluationTest, SmallHelpers) {
  // The code is written as four decimal digits: a blank is 32 and gives 0032, where hexadecimal
  // would give 0020.
  EXPECT_EQ(MakeWhitespaceVisible("a b\t", false), "a\\U0032b\\U0009");
  EXPECT_EQ(MakeWhitespaceVisible("a b", true), QStringLiteral("a\u25A1b"));
  SetField("Qty", 1, ptInteger);
  // Numbers are reported as ptFloat, even for an integer field. A string literal gives ptUnknown,
  // not ptString, the same answer as for a field that does not exist.
  EXPECT_EQ(GetFormulaResultDataType(*Parsed("[Qty]")), ptFloat);
  EXPECT_EQ(GetFormulaResultDataType(*Parsed("5")), ptFloat);
  EXPECT_EQ(GetFormulaResultDataType(*Parsed("'a'")), ptUnknown);
  EXPECT_EQ(GetFormulaResultDataType(*Parsed("[Nobody]")), ptUnknown);
}

// Keeps order and spelling, so the comparisons below check both.
QStringList Names(const TOwnedFieldList& list) {
  QStringList names;
  for (const auto& field : list) names.append(field->TemplateVarName());
  return names;
}

TEST_F(ContentEvaluationTest, FindsFieldsInTexts) {
  TOwnedFieldList found;
  // The calls add to one list, and names are compared without case: [A] after [a] adds nothing and
  // the first spelling stays.
  ExtractFieldNamesFromText("#formula#[B] + [a] + [A]", &found, ctFormula, nullptr, false, false);
  // C, read through an object, is expected in the list; D, from the bare call, is not.
  ExtractFieldNamesFromText("x.getFieldValue('C'); getFieldValue('D')", &found, ctJavaScript,
                            nullptr, false, false);
  // A blank after the parenthesis does no harm, but the double-quoted F is not picked up.
  ExtractFieldNamesFromText("GetFieldValue( 'E'); GetFieldValue(\"F\")", &found, ctPascal, nullptr,
                            false, false);
  ExtractFieldNamesFromText("[G]", &found, ctText, nullptr, false, false);
  EXPECT_EQ(Names(found), QStringList({"B", "a", "C", "E"}));

  TOwnedFieldList excluded;
  ExtractFieldNamesFromText("[b]", &excluded, ctFormula, nullptr, false, false);
  TOwnedFieldList second;
  // The excluded [b] also keeps out [B]. No SetField made New, so finding it in fields afterwards
  // shows that this call registered it.
  ExtractFieldNamesFromText("[B] [New]", &second, ctFormula, &excluded, true, false);
  EXPECT_EQ(Names(second), QStringList({"New"}));
  EXPECT_NE(fields->GetFieldByTemplateVarName("New"), nullptr);
}

TEST_F(ContentEvaluationTest, FindsFieldsOfALabel) {
  TLabelTemplate label;
  TDesign& design = *label.Designs().First();
  // The design takes ownership; the returned pointer is only borrowed, for setting up the element
  // further.
  auto add = [&design](const QString& text) {
    auto element = std::make_unique<TLabelElement>(&design);
    element->SetText(text);
    return design.Elements().Add(std::move(element));
  };
  add("#formula#[Price]");
  // Without a marker this is plain text, so NotAField must not turn up in any list.
  add("plain [NotAField]");
  TLabelElement* shown = add("#textWithFormulas#{[Name]} {[Price]}");
  shown->SetConditionalVisibility(true);
  shown->SetConditionalVisibilityFormula("#formula#[Show]");
  TLabelLayer* layer = design.Layers().Items(0);
  layer->SetConditionalVisibility(true);
  // Written without a marker, unlike the element's condition above, and still expected to count as
  // a formula.
  layer->SetConditionalVisibilityFormula("[Layer]");

  TOwnedFieldList used;
  GetFieldPropertiesUsedInTemplate(label, used, false, nullptr, false, nullptr, false, true);
  // Sorted by name, not by place in the label, and Price is listed once though two elements use
  // it.
  EXPECT_EQ(Names(used), QStringList({"Layer", "Name", "Price", "Show"}));

  // Only the empty fields of the record are offered for entry.
  SetField("Price", "1");
  SetField("Name", "");
  label.PrintDataEntrySettings().SetFieldDisplayMode(fdOnlyEmpty);
  used.clear();
  GetFieldPropertiesUsedInTemplate(label, used, false, &record, true, nullptr, true, true);
  // Price drops out because it holds 1. Layer and Show have no value in the record at all, which
  // counts as empty just like the empty Name.
  EXPECT_EQ(Names(used), QStringList({"Layer", "Name", "Show"}));
  QStringList global;
  for (TFieldProps* field : MapFieldsToGlobal(used)) global.append(field->TemplateVarName());
  EXPECT_EQ(global, QStringList({"Layer", "Name", "Show"}));

  label.PrintDataEntrySettings().SetFieldDisplayMode(fdUserDefined);
  auto userField = std::make_unique<TUserDefinedField>();
  // Matched without case against the label's Show. Layer and Name are empty too, but drop out
  // because the user did not list them.
  userField->Name = QStringLiteral("show");
  label.PrintDataEntrySettings().UserDefinedFields.Add(std::move(userField));
  used.clear();
  GetFieldPropertiesUsedInTemplate(label, used, false, &record, true, nullptr, false, true);
  EXPECT_EQ(Names(used), QStringList({"Show"}));
}

TEST_F(ContentEvaluationTest, EqualizesRecordLayouts) {
  TFieldProps* a = fields->GetOrAddField("A", "A", ptString, fptCatalogField);
  TFieldProps* b = fields->GetOrAddField("B", "B", ptString, fptCatalogField);
  TFieldProps* c = fields->GetOrAddField("C", "C", ptString, fptCatalogField);
  const auto makeRecord = [](std::initializer_list<TFieldProps*> layout) {
    auto record = std::make_unique<TDataRec>();
    // Adds entries directly and sets no values, so a record has exactly the given layout.
    for (TFieldProps* field : layout) record->FieldsValues.emplace_back(field);
    return record;
  };
  const auto layoutOf = [](const TDataRec& record) {
    std::vector<TFieldProps*> layout;
    for (const auto& value : record.FieldsValues) layout.push_back(value.Field);
    return layout;
  };
  TDataRecords records;
  records.Items.push_back(makeRecord({a, b}));
  // Lacks a, which has to be put before b rather than appended: both records must end as a, b, c,
  // with the extra field last.
  records.Items.push_back(makeRecord({b}));
  const std::vector<TFieldProps*> extra = {c};
  EXPECT_EQ(EqualizeRecordFields(records, false, &extra, false), "");
  const std::vector<TFieldProps*> expected = {a, b, c};
  EXPECT_EQ(layoutOf(*records.Items[0]), expected);
  EXPECT_EQ(layoutOf(*records.Items[1]), expected);

  TDataRecords positional;
  // Null fields cannot be told apart, so only the count matters: the record with one entry must
  // grow to three.
  positional.Items.push_back(makeRecord({nullptr, nullptr, nullptr}));
  positional.Items.push_back(makeRecord({nullptr}));
  EqualizeRecordFields(positional, true, nullptr, false);
  EXPECT_EQ(positional.Items[1]->FieldsValues.size(), 3u);
}

}  // namespace
}  // namespace kp
