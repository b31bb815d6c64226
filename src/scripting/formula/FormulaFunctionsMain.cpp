/*
 * Builds the catalogue of built-in formula functions and operators in three steps: it registers
 * the entries, finishes them, and then fills in their help texts from a JSON file. Registration
 * fixes the name, whether the entry is an operator, and the parameters with their allowed types
 * and predefined values. Descriptions are matched to entries by name and to parameters by
 * position, so they can be loaded only after registration. An unusable file or an entry that is
 * not found is logged, while a required text missing inside a found entry raises TException and
 * ends the construction.
 */
#include "scripting/formula/FormulaFunctionsMain.h"

#include "barcode/AllBarcodes.h"
#include "foundation/Exceptions.h"
#include "foundation/JsonHelpers.h"
#include "foundation/LogSaver.h"
#include "scripting/ScriptingContext.h"

#include <QFile>

#include <algorithm>

namespace kp {

namespace {

// Allowed-type sets of the parameters.
constexpr TFieldDataTypes kText = FieldDataTypeBit(ptString);
constexpr TFieldDataTypes kNumber = FieldDataTypeBit(ptFloat);
constexpr TFieldDataTypes kTextOrNumber = kText | kNumber;
constexpr TFieldDataTypes kTextNumberOrDate = kTextOrNumber | FieldDataTypeBit(ptDate);
constexpr TFieldDataTypes kInteger = FieldDataTypeBit(ptInteger);
constexpr TFieldDataTypes kTextOrField = kText | FieldDataTypeBit(ptParam);
constexpr TFieldDataTypes kAnyValue = kTextNumberOrDate | FieldDataTypeBit(ptParam);
// A parameter that may be left out is expressed through its type set: the ptEmpty bit is added to
// the types it accepts.
constexpr TFieldDataTypes kOptionalText = kText | FieldDataTypeBit(ptEmpty);

QList<QVariant> Texts(std::initializer_list<const char*> values) {
  QList<QVariant> list;
  for (const char* v : values) list.append(QString::fromLatin1(v));
  return list;
}

QString Quoted(const QString& name) { return u'"' + name + u'"'; }

// The name is appended after arg() has run, so a "%1" inside it would stay as it is. For a missing
// example text of Left the message reads: Error: function example not found. Function name is
// "Left".
[[noreturn]] void RaiseMissing(const char* what, const QString& name) {
  throw TException(
      QStringLiteral("Error: %1 not found. Function name is ").arg(QLatin1String(what)) +
      Quoted(name) + u'.');
}

// The string at key; a key that is missing or holds no string raises RaiseMissing(what, name).
QString RequiredText(const Json& object, const char* key, const char* what, const QString& name) {
  const Json* text = JSONStringMember(object, key);
  if (!text) RaiseMissing(what, name);
  return JSONValueText(*text);
}

// Expects bare "\n" line ends: "a\nb" becomes "a\r\nb", but a text that already holds "\r\n" would
// end up with "\r\r\n".
QString WithCRLF(QString text) {
  text.replace(QLatin1String("\n"), QLatin1String("\r\n"));
  return text;
}

// A description used as a pattern: "%s" receives the list of predefined values, "%%" is "%".
QString FormatWithList(const QString& pattern, const QString& list) {
  // With the list "T", "R" the pattern 'Mode: %s, 100%%' gives 'Mode: "T", "R", 100%'. Only the
  // first "%s" is replaced, a later one stays as text, and so does a '%' before any other
  // character or at the end. The list is copied in without being scanned, so percent signs inside
  // it are kept.
  QString result;
  bool listPlaced = false;
  for (qsizetype i = 0; i < pattern.size(); ++i) {
    const QChar c = pattern.at(i);
    if (c == u'%' && i + 1 < pattern.size()) {
      const QChar next = pattern.at(i + 1);
      if (next == u'%') {
        result += u'%';
        ++i;
        continue;
      }
      if (next == u's' && !listPlaced) {
        result += list;
        listPlaced = true;
        ++i;
        continue;
      }
    }
    result += c;
  }
  return result;
}

}  // namespace

QString TFormulaFunctionsMain::DefaultDescriptionsFile() {
  return QStringLiteral(":/formula/functions.json");
}

TFormulaFunctionsMain::TFormulaFunctionsMain(const QString& descriptionsFile) {
  // The order matters: LoadDescriptions walks Entries and their Params, which exist only once
  // RegisterBuiltIns has run. A TException thrown while loading leaves no catalogue object behind.
  RegisterBuiltIns();
  FinishEntries();
  LoadDescriptions(descriptionsFile);
}

// Appends an entry and returns a plain pointer to it, which RegisterBuiltIns keeps in a member
// such as Add or Left. Entries owns the object through a unique_ptr, so the pointer stays valid
// while the vector grows. AlwaysInParentheses is derived as the opposite of isOperator.
TFormulaFunc* TFormulaFunctionsMain::Register(TFormulaFuncId id, const QString& name,
                                              bool isOperator,
                                              std::vector<TFormulaFuncParam> params,
                                              bool isVariadic, int operatorGroup) {
  auto entry = std::make_unique<TFormulaFunc>();
  entry->FuncId = id;
  entry->Name = name;
  entry->IsOperator = isOperator;
  entry->AlwaysInParentheses = !isOperator;
  entry->Params = std::move(params);
  entry->IsVariadic = isVariadic;
  entry->OperatorGroup = operatorGroup;
  Entries.push_back(std::move(entry));
  return Entries.back().get();
}

void TFormulaFunctionsMain::RegisterBuiltIns() {
  using P = TFormulaFuncParam;
  using Id = TFormulaFuncId;
  const bool function = false;
  const bool op = true;

  // The variadic flag lifts the upper limit on the argument count, so the single parameter listed
  // here does not restrict a call to one argument.
  Format = Register(Id::Format, "Format", function, {P(kOptionalText)}, true);
  // Add accepts text as well as numbers, the other three arithmetic operators numbers only. Add
  // and Subtract share operator group 1, Divide has 2 and Multiply 3; entries that pass no group
  // get 0.
  Add = Register(Id::Add, "+", op, {P(kTextOrNumber)}, false, 1);
  Subtract = Register(Id::Subtract, "-", op, {P(kNumber)}, false, 1);
  Multiply = Register(Id::Multiply, "*", op, {P(kNumber)}, false, 3);
  Divide = Register(Id::Divide, "/", op, {P(kNumber)}, false, 2);
  AddPercent = Register(Id::AddPercent, "AddPercent", function,
                        {P(kNumber), P(kOptionalText, Texts({"+", "-"}))});
  QList<QVariant> steps;
  // The fractional steps are stored as double variants and the whole ones as int variants, in
  // ascending order across both loops.
  for (double step : {0.0001, 0.001, 0.01, 0.1, 0.5}) steps.append(step);
  for (int step : {1, 10, 100, 1000, 10000, 100000, 1000000}) steps.append(step);
  Round = Register(Id::Round, "Round", function, {P(kText, steps)});
  CalcDiscount = Register(Id::CalcDiscount, "CalcDiscount", function, {P(kNumber)});
  AddPeriod = Register(
      Id::AddPeriod, "AddPeriod", function,
      {P(kNumber), P(kText, Texts({"YEAR", "MONTH", "WEEK", "DAY", "HOUR", "MINUTE", "SECOND"})),
       P(kOptionalText, Texts({"+", "-"}))});
  Barcode = Register(Id::Barcode, "Barcode", function,
                     {P(kText, Texts({"EAN-13", "EAN-8", "UPCA"})), P(kOptionalText)});
  Left = Register(Id::Left, "Left", function, {P(kNumber)});
  Right = Register(Id::Right, "Right", function, {P(kNumber)});
  Copy = Register(Id::Copy, "Copy", function, {P(kNumber), P(kNumber)});
  Replace = Register(Id::Replace, "Replace", function,
                     {P(kText), P(kText), P(kOptionalText, Texts({"T", "R"}))});
  Trim = Register(Id::Trim, "Trim", function, {P(kOptionalText, Texts({"LR", "L", "R"}))});
  Length = Register(Id::Length, "Length", function, {});
  ConvertCase =
      Register(Id::ConvertCase, "ConvertCase", function, {P(kText, Texts({"U", "L", "S", "P"}))});
  If = Register(Id::If, "If", function, {P(kText), P(kAnyValue), P(kAnyValue)});
  Number = Register(Id::Number, "Number", function, {});
  String = Register(Id::String, "String", function, {});
  Date = Register(Id::Date, "Date", function, {});
  NumberToX = Register(Id::NumberToX, "NumberToX", function, {P(kNumber)});
  XToNumber = Register(Id::XToNumber, "XToNumber", function, {P(kText)});
  MD5 = Register(Id::MD5, "MD5", function, {});
  Mod = Register(Id::Mod, "Mod", function, {P(kInteger)});
  GetGS1ParsedData = Register(Id::GetGS1ParsedData, "GetGS1ParsedData", function, {P(kText)});
  GetGS1HumanReadableInterpretation =
      Register(Id::GetGS1HumanReadableInterpretation, "GetGS1HumanReadableInterpretation", function,
               {P(kText)});

  // The comparisons: operators with one operand, except Contains and NotContain (functions
  // with a mode) and Empty and NotEmpty (no operand).
  const auto compareOp = [&](Id id, const char* name) {
    return Register(id, QString::fromLatin1(name), op, {P(kAnyValue)});
  };
  const auto containsFunc = [&](Id id, const char* name) {
    return Register(id, QString::fromLatin1(name), function,
                    {P(kAnyValue), P(kOptionalText, Texts({"T", "R"}))});
  };
  Greater = compareOp(Id::Greater, ">");
  Less = compareOp(Id::Less, "<");
  LessOrEqual = compareOp(Id::LessOrEqual, "<=");
  GreaterOrEqual = compareOp(Id::GreaterOrEqual, ">=");
  Equal = compareOp(Id::Equal, "=");
  NotEqual = compareOp(Id::NotEqual, "<>");
  Contains = containsFunc(Id::Contains, "Contains");
  NotContain = containsFunc(Id::NotContain, "NotContain");
  // Being registered as operators, these word names can take an operand without parentheses, as in
  // [A] BeginsWith "x".
  BeginsWith = compareOp(Id::BeginsWith, "BeginsWith");
  DoesNotBeginWith = compareOp(Id::DoesNotBeginWith, "DoesNotBeginWith");
  EndsWith = compareOp(Id::EndsWith, "EndsWith");
  DoesNotEndWith = compareOp(Id::DoesNotEndWith, "DoesNotEndWith");
  // An operator with an empty parameter list takes no operand: the parser adds the call and reads
  // on in the same part.
  Empty = Register(Id::Empty, "Empty", op, {});
  NotEmpty = Register(Id::NotEmpty, "NotEmpty", op, {});
  Or = Register(Id::Or, "Or", op, {P(kAnyValue)});
  And = Register(Id::And, "And", op, {P(kAnyValue)});
  Not = Register(Id::Not, "Not", op, {});

  Random = Register(Id::Random, "Random", function, {P(kNumber)});
  // The list of barcode types comes from the barcode catalogue, which therefore has to exist
  // before this object is built. Without it the parameter is still registered, but with no
  // predefined values.
  TFormulaFuncParam barcodeTypes(kText);
  if (const TAllBarcodes* barcodes = AllBarcodes()) {
    // Pointers are sorted instead of the items, which leaves the barcode catalogue in its own
    // order. The stable sort keeps that order for captions that differ only in case.
    std::vector<const TBarcode*> sorted;
    for (const TBarcode& barcode : barcodes->items) sorted.push_back(&barcode);
    std::stable_sort(sorted.begin(), sorted.end(), [](const TBarcode* a, const TBarcode* b) {
      return a->BarcodeCaption.compare(b->BarcodeCaption, Qt::CaseInsensitive) < 0;
    });
    for (const TBarcode* barcode : sorted) {
      const QString number = QString::number(barcode->BarcodeType);
      // Values and captions are appended in pairs, so the same index belongs to the same barcode.
      // A type 7 with the caption Abc gives the value "7" and the caption "7   (Abc)".
      barcodeTypes.PredefinedValues.append(number);
      barcodeTypes.PredefinedCaptions.append(number + QLatin1String("   (") +
                                             barcode->BarcodeCaption + u')');
    }
  }
  SetBarcodeType = Register(Id::SetBarcodeType, "SetBarcodeType", function,
                            {barcodeTypes, P(kText, Texts({"1", "0"}))});
  Split = Register(Id::Split, "Split", function, {P(kTextOrField), P(kNumber)});
  IsEditorMode = Register(Id::IsEditorMode, "IsEditorMode", function, {});
  SetError = Register(Id::SetError, "SetError", function, {P(kTextOrField)});
  SetWordWrappingCharacters =
      Register(Id::SetWordWrappingCharacters, "SetWordWrappingCharacters", function, {P(kText)});
  // Grouping is the bare parenthesis and has an empty name. The parser looks up an empty name for
  // a '(' without a function before it, and LoadDescriptions finds its texts under the key "()".
  Grouping = Register(Id::Grouping, QString(), function, {P(kTextNumberOrDate)});
  SetFieldValue = Register(Id::SetFieldValue, "SetFieldValue", function, {P(kText), P(kAnyValue)});
  GetProperty = Register(Id::GetProperty, "GetProperty", function, {P(kText)});
  SetProperty = Register(Id::SetProperty, "SetProperty", function, {P(kText), P(kAnyValue)});
  GetGlobalFieldValue = Register(Id::GetGlobalFieldValue, "GetGlobalFieldValue", function,
                                 {P(kText), P(kText, Texts({"persistent", "session"}))});
  Int = Register(Id::Int, "Int", function, {});
  Fraction = Register(Id::Fraction, "Fraction", function, {});
  Quotient = Register(Id::Quotient, "Quotient", function, {P(kNumber)});
  NumberToAlpha = Register(Id::NumberToAlpha, "NumberToAlpha", function, {});
  Padding = Register(Id::Padding, "Padding", function,
                     {P(kNumber), P(kText), P(kText, Texts({"L", "R", "C"}))});
  Counter =
      Register(Id::Counter, "Counter", function, {P(kNumber), P(kNumber), P(kNumber), P(kNumber)});
  AllParams = Register(Id::AllParams, "AllParams", function, {});
}

// Collects any problem with the file as a whole in error, where an empty string means success.
// After such a problem the root becomes an empty object, so the loop below logs each entry as not
// found and leaves its texts empty instead of throwing.
void TFormulaFunctionsMain::LoadDescriptions(const QString& fileName) {
  Json root = Json::object();
  QString error;
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) {
    error = file.errorString();
  } else {
    // The round trip through QString drops or replaces invalid UTF-8 sequences, so that the JSON
    // parser receives well-formed text.
    const QByteArray text = QString::fromUtf8(file.readAll()).toUtf8();
    try {
      root = Json::parse(text.constData(), text.constData() + text.size());
      // Valid JSON can still be an array or a plain value, in which no function name could be
      // looked up.
      if (!root.is_object()) error = QStringLiteral("The descriptions are not a JSON object");
    } catch (const std::exception& e) {
      error = QString::fromUtf8(e.what());
    }
  }
  if (!error.isEmpty()) {
    AddToLog(
        QStringLiteral("Error while loading function descriptions. Error: ") + Quoted(error) + u'.',
        lmtError);
    root = Json::object();
  }

  for (const auto& entry : Entries) {
    const QString key = entry->Name.isEmpty() ? QStringLiteral("()") : entry->Name;
    const Json* found = JSONObjectMember(root, key.toStdString());
    if (!found) {
      AddToLog(QStringLiteral("Function name not found ") + Quoted(key) + u'.', lmtError);
      continue;
    }
    const Json& object = *found;
    // From here on the entry exists in the file, so a missing text is an error in the descriptions
    // and raises TException instead of being logged.
    entry->Description = WithCRLF(RequiredText(object, "description", "function description", key));
    entry->Example = WithCRLF(RequiredText(object, "example", "function example", key));

    const Json* parameters = JSONArrayMember(object, "parameters");
    // The array is expected for functions without parameters too, where it may be empty. The
    // description and example set above are kept when it is missing.
    if (!parameters) {
      AddToLog(QStringLiteral("Function has no parameters array. Function name is ") + Quoted(key) +
                   u'.',
               lmtError);
      continue;
    }
    // The registered parameters drive the loop: too few descriptions raise TException, surplus
    // ones are ignored.
    for (size_t i = 0; i < entry->Params.size(); ++i) {
      if (i >= parameters->size() || !(*parameters)[i].is_object())
        RaiseMissing("parameter description", key);
      const Json& parameter = (*parameters)[i];
      QString description =
          WithCRLF(RequiredText(parameter, "description", "parameter description", key));
      // Without a "predefined" array the description is taken literally, so "%s" and "%%" have a
      // meaning only when the array is present. These values feed the help text alone and are not
      // compared with PredefinedValues from RegisterBuiltIns, so a change there has to be repeated
      // in the descriptions.
      if (const Json* predefined = JSONArrayMember(parameter, "predefined")) {
        QStringList items;
        for (const Json& item : *predefined) {
          const Json* value = JSONMember(item, "value");
          if (!value) RaiseMissing("parameter predefined value", key);
          const QString itemDescription =
              RequiredText(item, "description", "parameter predefined value description", key);
          // An item reads "L" - left side, or just "L" when its description is empty; the
          // description key itself must be present.
          QString listed = Quoted(JSONValueText(*value));
          if (!itemDescription.isEmpty()) listed += QLatin1String(" - ") + itemDescription;
          items.append(listed);
        }
        description = FormatWithList(description, items.join(QLatin1String(", ")));
      }
      entry->Params[i].Description = description;
    }
  }
}

TFormulaFunctionsMain* FormulaFunctionsMain() { return ScriptingContext().FormulaFunctions; }

}  // namespace kp
