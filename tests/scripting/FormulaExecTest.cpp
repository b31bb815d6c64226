/*
 * Runs parsed formulas against a data record and checks the value, its type and the output text. A
 * formula takes its input from record fields, from global data chosen by a scope prefix, or from
 * properties of the label element, and passes the value through its calls from left to right.
 * Small fakes stand in for the global data and the property host, and are handed to the shared
 * core objects before the formula runs. Other tests cover the switches of an evaluation:
 * collecting unbound variables and read fields, showing field names instead of data, running
 * format functions only, and the starting recursion level.
 */
#include "FormulaTestSupport.h"

#include "foundation/Conversions.h"
#include "model/data/GlobalData.h"
#include "model/data/UnboundTemplateVars.h"
#include "scripting/formula/FormulaEvaluator.h"
#include "scripting/formula/FormulaGlobalDataSource.h"
#include "scripting/formula/FormulaServices.h"

#include <QDateTime>

#include <map>

namespace kp {
namespace {

class FormulaExecTest : public FormulaTest {};

// Global data as the settings layer will provide it: values by scoped name, exact scopes.
class FakeGlobalData : public IFormulaGlobalData {
 public:
  QVariant GetValue(const QString& fieldName, const QString& scope) override {
    // Recorded before the scope check, so the list shows each request, including those that find
    // nothing.
    calls.push_back(fieldName + u'|' + scope);
    // The scope is compared with exact case, so the evaluator has to pass it in lower case however
    // the formula spells it.
    if (scope != QLatin1String("persistent") && scope != QLatin1String("session")) return {};
    const auto found = values.find(fieldName.toLower());
    return found == values.end() ? QVariant() : found->second;
  }
  // Keys are full names in lower case with the scope prefix, for example "session.count"; a key
  // with capitals would never be found.
  std::map<QString, QVariant> values;
  QStringList calls;
};

// Adds nothing to the interface: the tests only check that its address reaches the host.
class FakeElement : public IFormulaCaller {};

class FakePropertyHost : public IFormulaPropertyHost {
 public:
  bool GetProperty(IFormulaCaller* caller, const QString& path, QVariant& value,
                   QString& error) override {
    lastCaller = caller;
    lastPath = path;
    // A formula that runs without a label element arrives here with a null caller, which gives the
    // tests a property that cannot be resolved.
    if (!caller) {
      error = QStringLiteral("No element");
      return false;
    }
    value = QStringLiteral("Title");
    return true;
  }
  bool SetProperty(IFormulaCaller*, const QString&, const QVariant&, QString&) override {
    return false;
  }
  IFormulaCaller* lastCaller = nullptr;
  QString lastPath;
};

TEST_F(FormulaExecTest, DataFieldsAgainstARecord) {
  SetField("Price", "1,5");
  SetField("Word", "abc");
  SetField("Qty", "3");
  SetField("Bad", "x");
  SetField("Num", 2.5, ptFloat);
  struct Case {
    const char* text;
    const char* expected;
  };
  // Text is read as a number with either decimal sign, so "1,5" + 1 is 2.5, and text that is no
  // number counts as 0. The last row cuts the value to nothing, and the + without an operand then
  // joins that empty text to itself.
  const Case cases[] = {
      {"5", "5"},
      {"[Price]", "1,5"},
      // Only a first + converts a text field: [Price] * 2 hands the text to the call.
      {"[Price] + 1", "2.5"},
      {"[Word] + 1", "1"},
      {"[Price] * 2", "3"},
      {"-[Qty]", "-3"},
      {"-[Bad]", "0"},
      {"[Num] + [Qty]", "5.5"},
      {"[Qty] + ' pcs'", "3 pcs"},
      {"[price]", "1,5"},
      {"[NoSuchField]", ""},
      {"[Qty] Left(0) +", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Out(c.text), c.expected) << c.text;

  SetField("A", "3");
  SetField("B", "4");
  EXPECT_EQ(Out("[A] + [B]"), "7");
  SetField("A", "John");
  SetField("B", "Smith");
  // Both names are read as numbers by the first +, giving 0 + 0. In the next formula the first
  // operand is a text constant, so that + joins, and the second + is no longer the first call and
  // joins too.
  EXPECT_EQ(Out("[A] + [B]"), "0");
  EXPECT_EQ(Out("[A] + ' ' + [B]"), "John Smith");

  // Without a record nothing is evaluated.
  EXPECT_EQ(Parsed("5")->GetOutStr(nullptr), "");
  auto field = Parsed("[A]");
  field->ResultValue = QStringLiteral("kept");
  // A null record leaves an earlier result untouched instead of clearing it, so callers must not
  // take ResultValue for a fresh one.
  field->Exec(nullptr);
  EXPECT_EQ(field->ResultValue.toString(), "kept");
}

TEST_F(FormulaExecTest, ResultKinds) {
  SetField("Flag", true, ptBoolean);
  SetField("When", "2024-03-01 10:00:00", ptDate);
  struct Case {
    const char* text;
    TFieldDataType type;
  };
  // The type follows the last step and not always the field: a Boolean field on its own gives
  // ptFloat, an unknown field ptString. Parentheses keep the type of what they enclose.
  const Case cases[] = {{"5", ptFloat},         {"'x'", ptString},         {"true", ptBoolean},
                        {"[Flag]", ptFloat},    {"[When]", ptDate},        {"[None]", ptString},
                        {"(5)", ptFloat},       {"('a' + 'b')", ptString}, {"5 > 3", ptBoolean},
                        {"7 Mod(2)", ptInteger}};
  for (const auto& c : cases) EXPECT_EQ(Eval(c.text).second, c.type) << c.text;
  EXPECT_EQ(Out("('a' + 'b')"), "ab");
  EXPECT_EQ(Out("[When]"), "01/03/2024 10:00:00");
  // A trigger condition reads a Boolean result.
  EXPECT_EQ(Eval("[Flag] And (2 > 1)").first, QVariant(true));
}

TEST_F(FormulaExecTest, GlobalDataByScope) {
  auto globalData = std::make_unique<FakeGlobalData>();
  // The raw pointer is taken before ownership moves to the core objects, so the test can still
  // inspect the recorded calls.
  FakeGlobalData* fake = globalData.get();
  fake->values[QStringLiteral("persistent.lastbatch")] = QStringLiteral("B-118");
  fake->values[QStringLiteral("session.count")] = QStringLiteral("4");
  SetField("other.x", "from record");

  // Without registered global data a scoped name reads as empty.
  EXPECT_EQ(Out("[persistent.LastBatch]"), "");
  objects.FormulaGlobalData(std::move(globalData));
  struct Case {
    const char* text;
    const char* expected;
  };
  // The prefix selects the source. "persistent" and "session" go to the global data in any case,
  // whereas "other.x" is an ordinary field name with a dot. A key that is not stored reads as
  // empty.
  const Case cases[] = {
      {"[persistent.LastBatch]", "B-118"}, {"[PERSISTENT.LastBatch] + '/2'", "B-118/2"},
      {"[session.Count] + 1", "5"},        {"[session.Never]", ""},
      {"[other.x]", "from record"},
  };
  for (const auto& c : cases) EXPECT_EQ(Out(c.text), c.expected) << c.text;
  // The name arrives as the formula spells it, while the scope has been lowered.
  EXPECT_TRUE(fake->calls.contains("PERSISTENT.LastBatch|persistent"));
  EXPECT_TRUE(fake->calls.contains("session.Count|session"));
  EXPECT_FALSE(fake->calls.join(u' ').contains("other.x"));
}

TEST_F(FormulaExecTest, GlobalDataOfTheProgram) {
  // Declared before the program object that owns the data source, so it is destroyed after it and
  // the source never outlives its data.
  TGlobalData globalData;
  globalData.SetValue("persistent.LastBatch", QStringLiteral("B-7"), TGlobalData::kPersistent);
  globalData.SetValue("session.Operator", QStringLiteral("Ann"), TGlobalData::kSession);
  test::TTestCoreObjects program;
  program.FormulaGlobalData(std::make_unique<TFormulaGlobalDataSource>(globalData));
  EXPECT_EQ(Out("[persistent.LastBatch] + '/' + [session.Operator]"), "B-7/Ann");
  // The name is stored under the persistent scope only, and the session scope does not fall back
  // to it.
  EXPECT_EQ(Out("[session.LastBatch]"), "");
}

TEST_F(FormulaExecTest, ElementPropertiesThroughTheHost) {
  EXPECT_EQ(Out("[element.name]"), "");
  auto host = std::make_unique<FakePropertyHost>();
  FakePropertyHost* fake = host.get();
  objects.FormulaPropertyHost(std::move(host));
  FakeElement element;
  auto formula = Parsed("[Element.Name] + '!'");
  formula->LabelElement = &element;
  EXPECT_EQ(formula->GetOutStr(&record), "Title!");
  // The path keeps the spelling of the formula and gains ".text" at the end.
  EXPECT_EQ(fake->lastPath, "Element.Name.text");
  EXPECT_EQ(fake->lastCaller, &element);
  // Arguments run for the same element; a path that does not resolve reads as empty.
  formula = Parsed("'x' + ([element.name] Left(2))");
  formula->LabelElement = &element;
  EXPECT_EQ(formula->GetOutStr(&record), "xTi");
  EXPECT_EQ(Out("[element.name]"), "");
}

TEST_F(FormulaExecTest, UnboundTemplateVarsAndFieldList) {
  TFieldProps* empty = fields->GetOrAddField("Known", "Known", ptString, fptCatalogField);
  TFieldProps* filled = SetField("Filled", "yes");
  TUnboundTemplateVars unbound;
  TFormulaFieldList read;
  auto formula = Parsed("'x' + [Missing] + [Known] + [Filled] + [Missing]");
  // With a collector for unbound variables, a field without a value prints its own name in
  // brackets, whether it is unknown or just empty. Without one, such a field reads as empty text.
  EXPECT_EQ(formula->GetOutStr(&record, false, &read, &unbound), "x[Missing][Known]yes[Missing]");
  // Each variable is listed once, in order of first use, although [Missing] occurs twice.
  EXPECT_EQ(unbound.Vars, QStringList({"Missing", "Known"}));
  // The list holds the fields in reading order, including the empty one. [Missing] has no field
  // object and is left out.
  EXPECT_EQ(read, TFormulaFieldList({empty, filled}));

  // Fields the label's import settings provide are not reported.
  TDataFieldList importFields;
  auto known = std::make_unique<TFieldProps>();
  known->SetTemplateVarName("Known");
  importFields.Add(std::move(known));
  TUnboundTemplateVars withImport;
  withImport.ImportSettingsFields = &importFields;
  // [Known] is still without a value, but because the import settings provide it, it reads as
  // empty text instead of its bracketed name.
  EXPECT_EQ(Parsed("[Known] + '|'")->GetOutStr(&record, false, nullptr, &withImport), "|");
  EXPECT_TRUE(withImport.Vars.isEmpty());
}

TEST_F(FormulaExecTest, FieldNamesInsteadOfData) {
  SetField("Price", "3");
  struct Case {
    const char* text;
    const char* expected;
  };
  // + runs before the mode check, the other calls hand on the text of their value.
  const Case cases[] = {{"[Price]", "[Price]"},
                        {"[Price] + 'x'", "[Price]x"},
                        {"[Price] * 2", "[Price]"},
                        {"[Price] Left(2) Length", "[Price]"},
                        {"[Price] Length", "[Price]"},
                        {"[Price] MD5() Length()", "682C23E5A3CBD6FE487D7803AB855231"}};
  for (const auto& c : cases)
    EXPECT_EQ(Parsed(c.text)->GetOutStr(&record, false, nullptr, nullptr, true), c.expected)
        << c.text;
}

TEST_F(FormulaExecTest, CurrentDateAloneShowsTheDate) {
  const QString today = QLocale().toString(QDate::currentDate(), ShortDateFormat());
  EXPECT_EQ(Out("[CurrentDate]"), today);
  // Evaluating [CurrentDate] also stores a value for that field in the record.
  EXPECT_TRUE(record.IsValueExists(fields->CurrentDate));
  // Followed by a call it works on the full date and time.
  const auto [number, type] = Eval("[CurrentDate] Number");
  EXPECT_EQ(type, ptFloat);
  // Date numbers count days, so 2.0 / 1440 allows two minutes between the evaluation and this
  // second reading of the clock.
  EXPECT_NEAR(number.toDouble(), NowDateTime(), 2.0 / 1440);
}

TEST_F(FormulaExecTest, ErrorsTravelIntoTheOutput) {
  struct Case {
    const char* text;
    const char* expected;
  };
  // Unit names are case-sensitive, so 'day' is refused where 'DAY' would work. The last row fails
  // while parsing: its message has no "<<Error #" frame and gives column 9, where "Foo" ends.
  const Case cases[] = {
      {"5 AddPeriod(1, 'day') + 5", "<<Error #Wrong period unit=\"day\">>"},
      // An argument's error is the call's error; the calls after it do not run.
      {"'x' + ('y' AddPeriod(1, 'x')) + 'z'", "<<Error #<<Error #Wrong period unit=\"x\">>>>"},
      {"'x' + Foo", "Wrong function name=\"Foo\" [Col#9]"},
  };
  for (const auto& c : cases) EXPECT_EQ(Out(c.text), c.expected) << c.text;
  EXPECT_EQ(Eval("5 AddPeriod(1, 'day')").second, ptError);
}

TEST_F(FormulaExecTest, NestingLimit) {
  // Levels count from the given recursion level: the hundredth fails.
  auto formula = Parsed("'a' + ('b' + ('c'))");
  formula->Exec(&record, false, 96);
  EXPECT_EQ(formula->ResultValue.toString(), "abc");
  // Starting at 97, the limit is met two arguments deep, and each argument level adds one "<<Error
  // #" frame on the way out. From 96 the innermost ('c') still fits, and from 99 the formula
  // itself fails without a frame.
  formula->Exec(&record, false, 97);
  EXPECT_EQ(formula->ResultValueType, ptError);
  EXPECT_EQ(formula->ResultValue.toString(),
            "<<Error #<<Error #<<Error: Maximum number of function calls=100>>>>>>");
  formula->Exec(&record, false, 99);
  EXPECT_EQ(formula->ResultValue.toString(), "<<Error: Maximum number of function calls=100>>");
}

TEST_F(FormulaExecTest, OnlyFormatFuncPassesOtherCallsBy) {
  SetField("A", "abcdef");
  auto formula = Parsed("[A] Left(2) + 'x'");
  // With the second argument true, Left and + are both skipped, so the whole field value comes
  // out.
  formula->Exec(&record, true);
  EXPECT_EQ(formula->ResultValue.toString(), "abcdef");
}

TEST_F(FormulaExecTest, CallFrame) {
  // A call whose entry is no built-in function passes its value through.
  TFormulaFunc entry;
  entry.Name = QStringLiteral("Custom");
  TFormulaFunc call;
  call.Definition = &entry;
  call.Value = QStringLiteral("kept");
  call.ValueType = ptUnknown;
  // Called directly with null for the record and the collectors, which neither of the calls in
  // this test needs.
  EvaluateFormulaFunction(call, nullptr, false, 0, nullptr, nullptr, nullptr, false);
  EXPECT_EQ(call.Value.toString(), "kept");
  EXPECT_EQ(call.ValueType, ptString);

  // A piped value of unknown kind is typed from the Variant before the function runs.
  TFormulaFunc length;
  length.Definition = catalogue->Length;
  length.Value = QDateTime(QDate(2024, 1, 2), QTime(0, 0));
  length.ValueType = ptUnknown;
  EvaluateFormulaFunction(length, nullptr, false, 0, nullptr, nullptr, nullptr, false);
  // The date becomes text before it is measured. Midnight is shown without a time, so the text has
  // 10 characters.
  EXPECT_EQ(length.Value.toDouble(), 10.0);  // 02/01/2024

  // An empty argument evaluates to the value piped into its call.
  EXPECT_EQ(Out("5 +"), "10");
  EXPECT_EQ(Out("'ab' +"), "abab");
  // Left() counts with its own piped value: 'abc' is no count, so the value stays.
  EXPECT_EQ(Out("'abc' Left()"), "abc");
}

}  // namespace
}  // namespace kp
