// The barcode, GS1 and context functions of formulas, run for a stand-in label element, with a
// property host and global data of the test's own.
#include "FormulaTestSupport.h"

#include "foundation/Exceptions.h"
#include "scripting/formula/BarcodeFunctions.h"
#include "scripting/formula/FormulaServices.h"

#include <QMap>

#include <optional>

namespace kp {
namespace {

// What a visual label element does with the context functions, kept for the test to read.
class TFakeLabelElement : public IFormulaCaller, public IFormulaLabelElement {
 public:
  bool IsEditorMode() const override { return editorMode; }
  void SetErrorsInfo(const QString& text) override { errorsInfo = text; }
  void SetWrapCharacters(const QString& characters) override { wrapCharacters = characters; }
  void SetBarcodeTypeSetUpFromFunction(int type) override { barcodeType = type; }
  void SetBarcodeShowTextSetUpFromFunction(bool show) override { showText = show; }

  bool editorMode = false;
  QString errorsInfo;
  QString wrapCharacters;
  std::optional<int> barcodeType;
  std::optional<bool> showText;
};

// A caller that is no label element (a trigger, say).
class TOtherCaller : public IFormulaCaller {};

// Properties by path; a path it does not hold does not resolve.
class TFakePropertyHost : public IFormulaPropertyHost {
 public:
  bool GetProperty(IFormulaCaller* caller, const QString& path, QVariant& value,
                   QString& error) override {
    lastCaller = caller;
    if (!properties.contains(path)) {
      error = QStringLiteral("Unknown property");
      return false;
    }
    value = properties.value(path);
    return true;
  }
  bool SetProperty(IFormulaCaller* caller, const QString& path, const QVariant& value,
                   QString& error) override {
    lastCaller = caller;
    if (!properties.contains(path)) {
      error = QStringLiteral("Unknown property");
      return false;
    }
    properties[path] = value;
    return true;
  }

  QMap<QString, QVariant> properties;
  IFormulaCaller* lastCaller = nullptr;
};

class TFakeGlobalData : public IFormulaGlobalData {
 public:
  QVariant GetValue(const QString& fieldName, const QString& scope) override {
    return values.value(scope + u'/' + fieldName);
  }
  QMap<QString, QVariant> values;
};

struct Case {
  const char* text;
  const char* expected;  // the output text
  TFieldDataType type;   // the result kind
};

class BarcodeContextFunctionsTest : public FormulaTest {
 protected:
  // The result of the formula run for the caller (none: a formula without an element).
  std::pair<QVariant, TFieldDataType> EvalFor(const QString& text, IFormulaCaller* caller) {
    auto formula = Parsed(text);
    EXPECT_NE(formula->InitValueType, ptError) << text.toStdString();
    formula->LabelElement = caller;
    formula->Exec(&record);
    return {formula->ResultValue, formula->ResultValueType};
  }
  void Check(const Case& c, IFormulaCaller* caller = nullptr) {
    const auto [value, type] = EvalFor(QString::fromUtf8(c.text), caller);
    EXPECT_EQ(ValueText(value), QString::fromUtf8(c.expected)) << c.text;
    EXPECT_EQ(type, c.type) << c.text;
  }

  TFakeLabelElement element;
};

TEST_F(BarcodeContextFunctionsTest, CheckDigitMod10) {
  const Case cases[] = {
      {"", "0", ptString},
      {"590123412345", "5901234123457", ptString},
      {"400012", "4000129", ptString},  // weights 3 1 3 ... from the right end
      {"0000000", "00000000", ptString},
  };
  for (const Case& c : cases)
    EXPECT_EQ(AddCheckDigitMod10(QString::fromLatin1(c.text)), QString::fromLatin1(c.expected))
        << c.text;
  EXPECT_THROW(AddCheckDigitMod10(QStringLiteral("12a4")), EConvertError);
  EXPECT_THROW(AddCheckDigitMod10(QStringLiteral("12 4")), EConvertError);
}

TEST_F(BarcodeContextFunctionsTest, BarcodeDigits) {
  SetField("Code", "00123");
  const Case cases[] = {
      {"123 Barcode('ean-13')", "0000000001236", ptString},
      {"590123412345 Barcode('EAN-13')", "5901234123457", ptString},
      {"123 Barcode('EAN-8', '40')", "40001234", ptString},
      {"12.9 Barcode('UPCA')", "000000000123", ptString},
      {"-12.9 Barcode('EAN-8')", "0000-12", ptString},  // the minus has no check digit
      // Too long: the first digits are kept; a text keeps its leading zeros, a number has none.
      {"1234567890 Barcode('EAN-8')", "12345670", ptString},
      {"'0012345678' Barcode('EAN-8')", "00123457", ptString},
      {"0012345678 Barcode('EAN-8')", "12345670", ptString},
      {"[Code] Barcode('EAN-8')", "00001236", ptString},
      // A prefix longer than the data length takes all of it.
      {"5 Barcode('EAN-8', '123456789')", "12345670", ptString},
      // A whole number (ptInteger) is written as such.
      {"7 Quotient(2) Barcode('EAN-8')", "00000031", ptString},
      // Letters: no check digit.
      {"'ABC' Barcode('EAN-13')", "000000000ABC", ptString},
      {"123 Barcode('EAN-8', '4A')", "4A00123", ptString},
      // A type outside the table cuts everything away.
      {"123 Barcode('QR')", "0", ptString},
      {"123 Barcode('')", "0", ptString},
  };
  for (const Case& c : cases) Check(c);
}

TEST_F(BarcodeContextFunctionsTest, SetBarcodeTypeOnTheElementOnly) {
  struct TypeCase {
    const char* text;
    std::optional<int> type;
    std::optional<bool> showText;
  };
  const TypeCase cases[] = {
      {"'x' SetBarcodeType(58, '0')", 58, false},
      {"'x' SetBarcodeType('20', '1')", 20, true},
      {"'x' SetBarcodeType(20, '2')", 20, true},
      {"'x' SetBarcodeType(16)", 16, std::nullopt},
      {"'x' SetBarcodeType(58, 'no')", 58, std::nullopt},  // the type was set before it failed
      {"'x' SetBarcodeType('abc', '1')", std::nullopt, std::nullopt},
  };
  for (const TypeCase& c : cases) {
    TFakeLabelElement target;
    // The piped value passes through and the chain goes on, failing or not.
    Check({(std::string(c.text) + " + 'y'").c_str(), "xy", ptString}, &target);
    EXPECT_EQ(target.barcodeType, c.type) << c.text;
    EXPECT_EQ(target.showText, c.showText) << c.text;
  }

  TOtherCaller other;
  Check({"'x' SetBarcodeType(58, '0')", "x", ptString}, &other);
  Check({"'x' SetBarcodeType(58, '0')", "x", ptString});
}

TEST_F(BarcodeContextFunctionsTest, GS1Functions) {
  const Case cases[] = {
      {"'(01)09501101530003(10)ABC' GetGS1ParsedData('10')", "ABC", ptString},
      {"'(01)09501101530003(10)ABC' GetGS1ParsedData('01')", "09501101530003", ptString},
      {"'[01]09501101530003[10]ABC' GetGS1ParsedData('10')", "ABC", ptString},
      {"'0109501101530003' GetGS1ParsedData('01')", "09501101530003", ptString},
      {"'(01)09501101530003(10)ABC' GetGS1ParsedData('21')", "", ptString},
      {"'(01)09501101530003(10)ABC' GetGS1ParsedData('')", "", ptString},
      {"'(XY)123' GetGS1ParsedData('01')", "", ptString},
      {"5 GetGS1ParsedData('01')", "", ptString},
      {"'(01)09501101530003(10)ABC' GetGS1HumanReadableInterpretation(' | ')",
       "(01)09501101530003 | (10)ABC", ptString},
      {"'0109501101530003' GetGS1HumanReadableInterpretation(' ')", "(01)09501101530003", ptString},
      {"'' GetGS1HumanReadableInterpretation(' ')", "", ptString},
      {"'(XY)123' GetGS1HumanReadableInterpretation(' ')", "", ptString},
      {"'[01]09501101530003[10]ABC' GetGS1HumanReadableInterpretation('')",
       "(01)09501101530003(10)ABC", ptString},
  };
  for (const Case& c : cases) Check(c);
}

TEST_F(BarcodeContextFunctionsTest, GS1HelpersRaiseTheParseError) {
  const QString gs1 = QStringLiteral("(01)09501101530003(10)ABC");
  EXPECT_EQ(GS1ParsedData(gs1, QStringLiteral("10")), QStringLiteral("ABC"));
  EXPECT_EQ(GS1ParsedData(gs1, QStringLiteral("17")), QString());
  EXPECT_EQ(GS1ParsedData(gs1, QString()), QString());
  EXPECT_EQ(GS1HumanReadableInterpretation(gs1, QStringLiteral("/")),
            QStringLiteral("(01)09501101530003/(10)ABC"));

  for (const QString& wrong : {QStringLiteral("(XY)123"), QStringLiteral("(01")}) {
    try {
      GS1ParsedData(wrong, QStringLiteral("01"));
      ADD_FAILURE() << wrong.toStdString() << " parsed";
    } catch (const TException& error) {
      EXPECT_TRUE(error.Message().startsWith(QStringLiteral("Wrong GS1 string."))) << error.what();
    }
    EXPECT_THROW(GS1HumanReadableInterpretation(wrong, QStringLiteral(" ")), TException);
  }
}

TEST_F(BarcodeContextFunctionsTest, EditorModeErrorAndWrapCharacters) {
  TOtherCaller other;
  element.editorMode = true;
  Check({"IsEditorMode", "True", ptBoolean}, &element);
  Check({"If(IsEditorMode, 'Sample', 'Live')", "Sample", ptString}, &element);
  element.editorMode = false;
  Check({"IsEditorMode", "False", ptBoolean}, &element);
  Check({"IsEditorMode", "False", ptBoolean}, &other);
  Check({"IsEditorMode", "False", ptBoolean});

  // The element gets the error, the formula keeps its value.
  SetField("Price", 12.5, ptFloat);
  Check({"[Price] SetError('Price missing')", "12.5", ptFloat}, &element);
  EXPECT_EQ(element.errorsInfo, QStringLiteral("Price missing"));
  Check({"'abc' SetWordWrappingCharacters(' -/')", "abc", ptString}, &element);
  EXPECT_EQ(element.wrapCharacters, QStringLiteral(" -/"));

  // Without an element nothing happens.
  Check({"[Price] SetError('Price missing')", "12.5", ptFloat}, &other);
  Check({"'abc' SetWordWrappingCharacters('-')", "abc", ptString});
}

TEST_F(BarcodeContextFunctionsTest, SetFieldValueWritesTheRecord) {
  TFieldProps* qty = SetField("Qty", "1");
  TFieldProps* batch = fields->GetOrAddField("BatchNo", "BatchNo", ptString, fptCatalogField);
  batch->SetTemplateVarAlias(QStringLiteral("Lot"));

  Check({"'x' SetFieldValue('Qty', 5)", "x", ptString});
  EXPECT_EQ(record.GetValue(qty).toDouble(), 5);
  // Later formulas see the new value; the name is matched without case.
  Check({"[Qty] + 1", "6", ptFloat});
  Check({"'x' SetFieldValue('qty', 'seven')", "x", ptString});
  EXPECT_EQ(record.GetValue(qty).toString(), QStringLiteral("seven"));
  // By alias, into a record that had no value yet.
  ASSERT_FALSE(record.IsValueExists(batch));
  Check({"'x' SetFieldValue('lot', 'B-17')", "x", ptString});
  EXPECT_EQ(record.GetValue(batch).toString(), QStringLiteral("B-17"));

  const int values = record.ValuesCount();
  const int catalogued = fields->Count();
  Check({"'x' SetFieldValue('NoSuchField', 5)", "x", ptString});
  EXPECT_EQ(record.ValuesCount(), values);
  EXPECT_EQ(fields->Count(), catalogued);

  // Without a record nothing is written.
  auto formula = Parsed("'x' SetFieldValue('Qty', 9)");
  formula->Exec(nullptr);
  EXPECT_EQ(formula->ResultValue.toString(), QStringLiteral("x"));
  EXPECT_EQ(record.GetValue(qty).toString(), QStringLiteral("seven"));
}

TEST_F(BarcodeContextFunctionsTest, PropertiesThroughTheHost) {
  // Without a host the path does not resolve: the piped value stays.
  Check({"'x' GetProperty('element.text')", "x", ptString}, &element);

  auto host = std::make_unique<TFakePropertyHost>();
  TFakePropertyHost* properties = host.get();
  properties->properties = {{QStringLiteral("element.text"), QStringLiteral("Hello")},
                            {QStringLiteral("element.name"), QString()},
                            {QStringLiteral("element.fontColor"), QStringLiteral("#000000")}};
  objects.FormulaPropertyHost(std::move(host));

  Check({"'x' GetProperty('element.text')", "Hello", ptString}, &element);
  EXPECT_EQ(properties->lastCaller, &element);
  // A value keeps the piped value's kind; an empty one is the empty text.
  Check({"5 GetProperty('element.text')", "Hello", ptFloat}, &element);
  Check({"5 GetProperty('element.name')", "", ptString}, &element);
  Check({"5 GetProperty('element.nothing')", "5", ptFloat}, &element);

  Check({"'x' SetProperty('element.fontColor', '#FF0000')", "x", ptString}, &element);
  EXPECT_EQ(properties->properties.value(QStringLiteral("element.fontColor")).toString(),
            QStringLiteral("#FF0000"));
  Check({"'x' SetProperty('element.nothing', 1) + 'y'", "xy", ptString}, &element);

  // Only for a label element: otherwise GetProperty gives the empty text and the host is
  // not asked.
  properties->lastCaller = nullptr;
  TOtherCaller other;
  Check({"5 GetProperty('element.text')", "", ptString}, &other);
  Check({"5 GetProperty('element.text')", "", ptString});
  Check({"'x' SetProperty('element.fontColor', '#00FF00')", "x", ptString}, &other);
  EXPECT_EQ(properties->lastCaller, nullptr);
  EXPECT_EQ(properties->properties.value(QStringLiteral("element.fontColor")).toString(),
            QStringLiteral("#FF0000"));
}

TEST_F(BarcodeContextFunctionsTest, GlobalFieldValues) {
  // No global data: the piped value stays.
  Check({"'x' GetGlobalFieldValue('Counter1', 'session')", "x", ptString});

  auto globalData = std::make_unique<TFakeGlobalData>();
  globalData->values = {{QStringLiteral("session/Counter1"), 7},
                        {QStringLiteral("persistent/LastBatch"), QStringLiteral("B-9")}};
  objects.FormulaGlobalData(std::move(globalData));
  Check({"'x' GetGlobalFieldValue('Counter1', 'session')", "7", ptString});
  Check({"'x' GetGlobalFieldValue('LastBatch', 'persistent')", "B-9", ptString});
  Check({"1 GetGlobalFieldValue('Counter1', 'persistent')", "", ptString});
  Check({"1 GetGlobalFieldValue('NeverSet', 'session')", "", ptString});
}

TEST_F(BarcodeContextFunctionsTest, AllParamsListsTheTemplateVariables) {
  TFieldProps* a = fields->GetOrAddField("A", "A", ptString, fptTemplateVar);
  fields->GetOrAddField("B", "B", ptString, fptTemplateVar);
  SetField("NotAVariable", "z");
  record.SetValue(a, 1);

  const auto [value, type] = EvalFor(QStringLiteral("'x' AllParams"), nullptr);
  const QString text = value.toString();
  EXPECT_EQ(type, ptString);
  EXPECT_TRUE(text.contains(QStringLiteral("A: '1'\r\nB: ''\r\n"))) << text.toStdString();
  EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n")));
  EXPECT_FALSE(text.contains(QStringLiteral("NotAVariable")));

  auto formula = Parsed("'x' AllParams");
  formula->Exec(nullptr);
  EXPECT_EQ(formula->ResultValue.toString(), QString());
  EXPECT_EQ(formula->ResultValueType, ptString);
}

}  // namespace
}  // namespace kp
