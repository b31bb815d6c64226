/*
 * Checks the list of formula functions: its order, the rules attached to its entries, lookup by
 * name and the texts loaded from a JSON descriptions file. Some tests read the catalogue of the
 * base fixture, others write a small JSON file into a temporary folder and build a second
 * catalogue from it. Problems in that file take two paths: some end up in the log, which is
 * captured under a separate program object, and others leave the constructor as a TException. The
 * texts are loaded during construction, so logging must be set up before a catalogue is built.
 */
#include "FormulaTestSupport.h"

#include "barcode/AllBarcodes.h"
#include "foundation/Exceptions.h"
#include "foundation/LogSaver.h"
#include "scripting/formula/FormulaFunctions.h"

#include <QFile>
#include <QTemporaryDir>

namespace kp {
namespace {

class FormulaCatalogueTest : public FormulaTest {
 protected:
  // A descriptions file with the given content in a temporary folder.
  QString DescriptionsFile(const QByteArray& content) {
    // The name is the same for each call within a test, so a later call replaces the earlier
    // content. Build the catalogue before writing the next file.
    const QString path = dir_.filePath("functions.json");
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
    // The QFile is closed when it goes out of scope here, so the content is written out before the
    // caller uses the path.
    return path;
  }
  // The lines the catalogue logged while it was built from the file.
  QStringList LoggedLines(const QString& descriptionsFile) {
    const QString logFile = dir_.filePath("log.log");
    // Two calls in one test share this log name; removing the file keeps the lines of the first
    // call out of the second result.
    QFile::remove(logFile);
    {
      // The inner block destroys the catalogue and then the program object before the log is read
      // below.
      test::TTestCoreObjects program;
      program.Log(logFile, TLogSaver::Timing{20, 600000, 60000});
      TFormulaFunctionsMain built(descriptionsFile);
    }
    QFile file(logFile);
    if (!file.open(QIODevice::ReadOnly)) return {};
    // Skipping empty parts drops the piece after the final line break, so the size of the list
    // equals the number of logged lines.
    return QString::fromUtf8(file.readAll()).split("\r\n", Qt::SkipEmptyParts);
  }

 private:
  QTemporaryDir dir_;
};

TEST_F(FormulaCatalogueTest, EntriesAndTheirRules) {
  // Fatal on a mismatch, because the fixed index 50 below needs a list of full length.
  ASSERT_EQ(catalogue->Entries.size(), size_t{TFormulaFunctionsMain::kBuiltInEntryCount});
  EXPECT_EQ(catalogue->Entries.front().get(), catalogue->Format);
  EXPECT_EQ(catalogue->Entries[50].get(), catalogue->Grouping);
  EXPECT_EQ(catalogue->Entries.back().get(), catalogue->AllParams);

  struct Case {
    const char* name;
    int required;
    bool isOperator;
    bool variadic;
    int group;
  };
  const Case cases[] = {
      {"Format", 0, false, true, 0},    {"+", 1, true, false, 1},
      {"-", 1, true, false, 1},         {"*", 1, true, false, 3},
      {"/", 1, true, false, 2},         {"AddPeriod", 2, false, false, 0},
      {"Replace", 2, false, false, 0},  {"Trim", 0, false, false, 0},
      {"If", 3, false, false, 0},       {"<>", 1, true, false, 0},
      {"Contains", 1, false, false, 0}, {"EndsWith", 1, true, false, 0},
      {"Empty", 0, true, false, 0},     {"Not", 0, true, false, 0},
      {"", 1, false, false, 0},         {"Padding", 3, false, false, 0},
      {"Counter", 4, false, false, 0},
  };
  for (const auto& c : cases) {
    const TFormulaFunc* entry = catalogue->GetFuncByName(c.name);
    // Stops the test before a null entry is dereferenced; the streamed name tells which row was
    // missing.
    ASSERT_NE(entry, nullptr) << c.name;
    EXPECT_EQ(entry->RequiredArgCount, c.required) << c.name;
    EXPECT_EQ(entry->IsOperator, c.isOperator) << c.name;
    // In these rows the two flags are opposites: an entry that is no operator needs its
    // parentheses.
    EXPECT_EQ(entry->AlwaysInParentheses, !c.isOperator) << c.name;
    EXPECT_EQ(entry->IsVariadic, c.variadic) << c.name;
    EXPECT_EQ(entry->OperatorGroup, c.group) << c.name;
  }

  EXPECT_EQ(catalogue->GetFuncByName("format"), catalogue->Format);
  EXPECT_EQ(catalogue->GetFuncByName("FORMAT"), catalogue->Format);
  // The empty name is a valid key and finds the grouping parentheses. Only an unknown name gives
  // null.
  EXPECT_EQ(catalogue->GetFuncByName(""), catalogue->Grouping);
  EXPECT_EQ(catalogue->GetFuncByName("NoSuch"), nullptr);

  for (QChar c : QStringLiteral("+-*/<>="))
    EXPECT_TRUE(catalogue->IsOperatorChar(c)) << c.toLatin1();
  for (QChar c : QStringLiteral("aZ_1(")) EXPECT_FALSE(catalogue->IsOperatorChar(c));
  // A name may start with a Latin letter or an operator character, since operators are looked up
  // by name too. Digits, underscore, brackets and the Cyrillic letter U+0436 are refused.
  for (QChar c : QStringLiteral("azAZ+<")) EXPECT_TRUE(catalogue->IsNameStartChar(c));
  for (QChar c : QStringLiteral("1_.([ ")) EXPECT_FALSE(catalogue->IsNameStartChar(c));
  EXPECT_FALSE(catalogue->IsNameStartChar(QChar(0x0436)));
}

TEST_F(FormulaCatalogueTest, ComparisonKindsAndCapitalizing) {
  // The order of this list is the expected result: the kind is the position, from 0 for ">" to 14
  // for "Or". Moving a name changes the number it is checked against.
  const char* names[] = {">",          "<",
                         "<=",         ">=",
                         "=",          "<>",
                         "Contains",   "NotContain",
                         "BeginsWith", "Empty",
                         "NotEmpty",   "DoesNotBeginWith",
                         "EndsWith",   "DoesNotEndWith",
                         "Or"};
  int kind = 0;
  for (const char* name : names) {
    TFormulaFunc call;
    call.Definition = catalogue->GetFuncByName(name);
    // EXPECT_EQ evaluates each argument once, so the increment inside it is sound.
    EXPECT_EQ(GetComparisonKind(call), kind++) << name;
  }
  // The second argument is a mode and not a word count: 2 raises the first letter of all three
  // words, 1 that of the first word, 0 changes nothing. Other letters stay as they are, so "wORLD"
  // becomes "WORLD", and the double space survives.
  EXPECT_EQ(CapitalizeWords("hello big  wORLD", 2), "Hello Big  WORLD");
  EXPECT_EQ(CapitalizeWords("hello big", 1), "Hello big");
  EXPECT_EQ(CapitalizeWords("hello", 0), "hello");
  EXPECT_EQ(CapitalizeWords("", 2), "");
}

TEST_F(FormulaCatalogueTest, ShippedDescriptions) {
  for (const auto& entry : catalogue->Entries) {
    // The grouping entry has an empty name, so a failure message shows it as "()".
    const QString name = entry->Name.isEmpty() ? QStringLiteral("()") : entry->Name;
    EXPECT_FALSE(entry->Description.isEmpty()) << name.toStdString();
    EXPECT_FALSE(entry->Example.isEmpty()) << name.toStdString();
    for (const TFormulaFuncParam& param : entry->Params)
      EXPECT_FALSE(param.Description.isEmpty()) << name.toStdString();
  }
  // Line feeds become CR LF; "%s" receives the list of predefined values.
  EXPECT_TRUE(catalogue->Add->Example.contains("\r\n"));
  EXPECT_EQ(catalogue->Trim->Params[0].Description,
            "Optional side: \"LR\" - both ends, \"L\" - the start, \"R\" - the end.");
  EXPECT_EQ(catalogue->Round->Params[0].PredefinedValues.size(), 12);
}

TEST_F(FormulaCatalogueTest, PredefinedListInTheDescription) {
  // The delimiter j is needed because the example text contains a parenthesis followed by a quote,
  // which would end a plain raw string. The \n is left for the JSON parser to turn into a line
  // feed.
  const QString file = DescriptionsFile(R"j({"ConvertCase": {"description": "Case.\nTwo lines",
      "example": "[A] ConvertCase('U')", "parameters": [{"description": "Case: %s; 100%%",
      "predefined": [{"value": "U", "description": "upper"}, {"value": "L", "description": ""}]}]}})j");
  const TFormulaFunctionsMain built(file);
  EXPECT_EQ(built.ConvertCase->Description, "Case.\r\nTwo lines");
  // The list replaces "%s": "U" has a description and gets a dash, "L" has an empty one and stands
  // alone. "%%" shrinks to a single percent sign.
  EXPECT_EQ(built.ConvertCase->Params[0].Description, "Case: \"U\" - upper, \"L\"; 100%");
  // An entry absent from the file keeps empty texts and raises nothing.
  EXPECT_EQ(built.Left->Description, "");
}

TEST_F(FormulaCatalogueTest, MissingFileLogsEachEntryAndStillEvaluates) {
  const QString missing = QStringLiteral("/nonexistent/functions.json");
  const QStringList lines = LoggedLines(missing);
  // One line for the failed load plus one for each entry. The assertion also protects the fixed
  // indexes below.
  ASSERT_EQ(lines.size(), 1 + TFormulaFunctionsMain::kBuiltInEntryCount)
      << lines.join('\n').toStdString();
  EXPECT_TRUE(lines[0].contains("ERROR  Error while loading function descriptions. Error: \""))
      << lines[0].toStdString();
  EXPECT_TRUE(lines[1].endsWith("ERROR  Function name not found \"Format\"."))
      << lines[1].toStdString();
  EXPECT_TRUE(lines[51].endsWith("Function name not found \"()\".")) << lines[51].toStdString();
  EXPECT_TRUE(lines.last().endsWith("Function name not found \"AllParams\"."));

  // The old catalogue is freed before its successor is created, and the fixture's pointer is moved
  // to the new one so that it does not refer to the freed object.
  objects.Free(catalogue);
  catalogue = &objects.FormulaFunctions(missing);
  EXPECT_EQ(FormulaFunctionsMain()->Format->Description, "");
  SetField("Code", "abc");
  // Evaluation needs no descriptions: "abc" + "def" gives "abcdef", Left(4) leaves "abcd", and the
  // case change gives "ABCD".
  EXPECT_EQ(Out("[Code] + 'def' Left(4) ConvertCase('U')"), "ABCD");
  EXPECT_EQ(Out("If([Code] = 'ABC', 1 + 2, 0)"), "3");
}

TEST_F(FormulaCatalogueTest, FileProblemsAreLoggedOrRaised) {
  // Logged: text that is no JSON object, an entry without its parameters array.
  QStringList lines = LoggedLines(DescriptionsFile("[1, 2]"));
  EXPECT_TRUE(lines.value(0).contains("Error while loading function descriptions."))
      << lines.value(0).toStdString();
  lines = LoggedLines(DescriptionsFile(R"j({"Length": {"description": "d", "example": "e"}})j"));
  // If the filter finds nothing, value(0) is an empty string. The list holds no empty lines, so
  // the check then fails as it should.
  EXPECT_TRUE(lines.contains(
      lines.filter("Function has no parameters array. Function name is \"Length\".").value(0)));
  EXPECT_EQ(lines.filter("Function has no parameters array").size(), 1);

  // Raised: a missing required text.
  struct Case {
    const char* json;
    const char* message;
  };
  // The "Copy" row describes one parameter of a function that takes two, so the second counts as
  // undescribed, just like the empty object in the "Left" row above it.
  const Case cases[] = {
      {R"j({"Left": {"example": "e", "parameters": [{"description": "p"}]}})j",
       "Error: function description not found. Function name is \"Left\"."},
      {R"j({"Left": {"description": "d", "parameters": [{"description": "p"}]}})j",
       "Error: function example not found. Function name is \"Left\"."},
      {R"j({"Left": {"description": "d", "example": "e", "parameters": [{}]}})j",
       "Error: parameter description not found. Function name is \"Left\"."},
      {R"j({"Copy": {"description": "d", "example": "e", "parameters": [{"description": "p"}]}})j",
       "Error: parameter description not found. Function name is \"Copy\"."},
      {R"j({"Trim": {"description": "d", "example": "e", "parameters": [{"description": "%s",
          "predefined": [{"description": "x"}]}]}})j",
       "Error: parameter predefined value not found. Function name is \"Trim\"."},
      {R"j({"Trim": {"description": "d", "example": "e", "parameters": [{"description": "%s",
          "predefined": [{"value": "L"}]}]}})j",
       "Error: parameter predefined value description not found. Function name is \"Trim\"."},
  };
  for (const auto& c : cases) {
    const QString file = DescriptionsFile(c.json);
    try {
      TFormulaFunctionsMain built(file);
      // Reached only when construction succeeds. It is a non-fatal failure, so the remaining rows
      // still run.
      ADD_FAILURE() << "no exception for " << c.json;
    } catch (const TException& e) {
      EXPECT_EQ(e.Message(), c.message) << c.json;
    }
  }
}

TEST_F(FormulaCatalogueTest, BarcodeTypesInCaptionOrder) {
  // The barcodes are created before this catalogue, whose list of types is compared with them.
  objects.Barcodes();
  const TFormulaFunctionsMain built;
  const TFormulaFuncParam& types = built.SetBarcodeType->Params[0];
  ASSERT_EQ(types.PredefinedValues.size(), AllBarcodes()->Count());
  ASSERT_EQ(types.PredefinedCaptions.size(), AllBarcodes()->Count());
  QString previous;
  for (int i = 0; i < types.PredefinedCaptions.size(); ++i) {
    const QString caption = types.PredefinedCaptions[i];
    const QString number = types.PredefinedValues[i].toString();
    // A caption is the number, three spaces and the name in parentheses. For number "7" and name
    // "X" it is "7   (X)": skipping 1 + 4 characters leaves "X)", and chopping one leaves "X".
    ASSERT_TRUE(caption.startsWith(number + "   (")) << caption.toStdString();
    const QString name = caption.mid(number.size() + 4).chopped(1);
    EXPECT_EQ(AllBarcodes()->GetBarcodeByBarcodeType(number.toInt())->BarcodeCaption, name);
    // The first comparison is against a null string, which sorts before any name. Equal names are
    // allowed, and case is ignored.
    EXPECT_LE(previous.compare(name, Qt::CaseInsensitive), 0) << name.toStdString();
    previous = name;
  }
}

}  // namespace
}  // namespace kp
