// What a host does with the engine: register functions, types, classes and variables, run a
// compiled script many times, call back into it, and stop it (cancellation, step limit).
#include "PascalTestSupport.h"

#include "foundation/Exceptions.h"
#include "platform/pascal/PascalFormat.h"

#include <QHash>
#include <QVariant>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace kp {
namespace {

using test::Lines;

// The state a host keeps per run, reached through the run's host data.
struct HostState {
  // Values are held as text, so a number set by a script comes back as a string and is converted
  // again when it is used in arithmetic.
  QHash<QString, QString> fields;
  QStringList log;
};

// The pointer is dereferenced at once, so a run must have been given a HostState through
// SetHostData before its script calls a function that uses this.
HostState& StateOf(TPascalCall& c) { return *c.Run().HostDataAs<HostState>(); }

// Registers the functions shared by the tests below. AddFunction returns an empty string on
// success and the error text otherwise, hence the comparisons with QString(). A failed ASSERT
// leaves this function but not the calling test.
void RegisterFunctions(TPascalEngine& engine) {
  ASSERT_EQ(
      engine.AddFunction(QStringLiteral("function GetFieldValue(FieldName: string): variant;"),
                         [](TPascalCall& c) {
                           const HostState& s = StateOf(c);
                           const QString name = c.StringArg(0);
                           // A missing field yields Null, which a script can tell from an empty
                           // string with VarIsNull.
                           return s.fields.contains(name) ? TPascalValue(s.fields.value(name))
                                                          : TPascalValue::Null();
                         }),
      QString());
  // The declaration has no closing semicolon, a form that must register as well.
  ASSERT_EQ(engine.AddFunction(
                QStringLiteral("procedure SetFieldValue(FieldName: string; FieldValue: variant)"),
                [](TPascalCall& c) {
                  StateOf(c).fields.insert(c.StringArg(0), c.StringArg(1));
                  return TPascalValue();
                }),
            QString());
  ASSERT_EQ(engine.AddFunction(QStringLiteral("procedure Log(Text: variant);"),
                               [](TPascalCall& c) {
                                 StateOf(c).log << c.StringArg(0);
                                 return TPascalValue();
                               }),
            QString());
  ASSERT_EQ(
      engine.AddFunction(
          QStringLiteral("function SPrintF(FormatString: string; Args: array of const): string;"),
          [](TPascalCall& c) {
            std::vector<TPascalValue> args;
            // An "array of const" argument arrives as array data. If there is none, args stays
            // empty and the format string is used without arguments.
            if (const TPascalArrayData* a = c.Arg(1).Array()) args = a->items;
            return TPascalValue(PascalFormat(c.StringArg(0), args));
          }),
      QString());
  ASSERT_EQ(engine.AddFunction(
                QStringLiteral("function Counter(index, startNumber, incrementBy: integer; "
                               "var Calls: integer): integer;"),
                [](TPascalCall& c) {
                  // Calls is a var parameter: it is read like any argument, and SetArg writes the
                  // new value back to the script's variable. Counter(3, 10, 5, calls) returns 10 +
                  // 2 * 5 = 20 and raises calls by one.
                  c.SetArg(3, c.IntArg(3) + 1);
                  return TPascalValue(c.IntArg(1) + (c.IntArg(0) - 1) * c.IntArg(2));
                }),
            QString());
  ASSERT_EQ(engine.AddFunction(QStringLiteral("procedure SetError(Text: variant);"),
                               [](TPascalCall& c) -> TPascalValue {
                                 // No path returns a value, so the lambda has to state its return
                                 // type. The exception reaches the script as one it can catch.
                                 throw TException(QStringLiteral("host: ") + c.StringArg(0));
                               }),
            QString());
  // A host function named like a run-time routine replaces it (Format of the script API).
  ASSERT_EQ(
      engine.AddFunction(
          QStringLiteral("function Format(Value: variant; FormatString: "
                         "string; Options: string): string;"),
          [](TPascalCall& c) {
            // The three-argument form of arg replaces all markers in one pass, so a percent sign
            // in a script's value is not expanded again.
            return TPascalValue(
                QStringLiteral("F(%1|%2|%3)").arg(c.StringArg(0), c.StringArg(1), c.StringArg(2)));
          }),
      QString());
}

TEST(PascalHostTest, HostFunctionsReadAndWriteHostState) {
  TPascalEngine engine;
  RegisterFunctions(engine);
  // The two Counter calls give 20 and 10 and leave calls at 2, which makes the log entry "30/2".
  // Price is the text "21", yet times 2 it must give 42.
  const QString source = QStringLiteral(R"(
    var n, calls: Integer;
    begin
      SetFieldValue('Total', GetFieldValue('Price') * 2);
      Log(SPrintF('%s costs %d', [GetFieldValue('Name'), GetFieldValue('Price')]));
      n := Counter(3, 10, 5, calls);
      n := n + Counter(1, 10, 5, calls);
      Log(IntToStr(n) + '/' + IntToStr(calls));
      Log(Format(3.5, '0.00', ''));
      if VarIsNull(GetFieldValue('Missing')) then Log('null');
    end.)");
  const TPascalCompileResult compiled = engine.Compile(source);
  ASSERT_TRUE(compiled.IsOk()) << compiled.OutcomeText(source).toStdString();
  HostState state;
  state.fields = {{QStringLiteral("Price"), QStringLiteral("21")},
                  {QStringLiteral("Name"), QStringLiteral("Tea")}};
  TPascalRun run(compiled.program);
  // The run gets a plain pointer and no ownership, so state is declared before the run and
  // outlives it.
  run.SetHostData(&state);
  const TPascalRunResult result = run.Execute();
  ASSERT_TRUE(result.IsOk()) << result.OutcomeText().toStdString();
  EXPECT_EQ(state.fields.value(QStringLiteral("Total")), QStringLiteral("42"));
  // "F(3.5|0.00|)" can only come from the host's Format, which shows that it was chosen over the
  // run-time routine.
  EXPECT_EQ(state.log, (QStringList{QStringLiteral("Tea costs 21"), QStringLiteral("30/2"),
                                    QStringLiteral("F(3.5|0.00|)"), QStringLiteral("null")}));
}

TEST(PascalHostTest, HostErrorsAreCatchableAndOtherwiseEndTheRunAtTheCall) {
  TPascalEngine engine;
  RegisterFunctions(engine);
  HostState state;
  // Compiles and runs one script in a fresh run while all of them share the same state, so log
  // entries add up across calls. EXPECT is used because ASSERT cannot appear in a lambda that
  // returns a value.
  auto run = [&](const char* text) {
    const TPascalCompileResult compiled = engine.Compile(QString::fromUtf8(text));
    EXPECT_TRUE(compiled.IsOk()) << compiled.OutcomeText(QString::fromUtf8(text)).toStdString();
    TPascalRun r(compiled.program);
    r.SetHostData(&state);
    return r.Execute();
  };
  // The handler catches the host's exception and logs its message, so the run itself ends without
  // an error.
  EXPECT_TRUE(
      run("begin try SetError('x') except on E: Exception do Log(E.Message) end; end.").IsOk());
  EXPECT_EQ(state.log.value(0), QStringLiteral("host: x"));
  // Without a handler the host's text becomes the outcome, with the position of the call to
  // SetError in the script.
  EXPECT_EQ(run("begin\n  Log('a');\n  SetError('y');\nend.").OutcomeText(),
            QStringLiteral("host: y at 3.3"));
}

// Errors in a declaration come back as return values with a position inside the declaration text:
// TMissing starts at column 15, and the semicolon found in place of the colon is at column 22.
TEST(PascalHostTest, RegistrationErrorsAreReported) {
  TPascalEngine engine;
  const auto noop = [](TPascalCall&) { return TPascalValue(); };
  EXPECT_EQ(engine.AddFunction(QStringLiteral("function F(A: TMissing): string;"), noop),
            QStringLiteral("Unknown type 'TMissing' at 1.15"));
  EXPECT_EQ(engine.AddFunction(QStringLiteral("function F(A: string);"), noop),
            QStringLiteral("Colon (':') expected at 1.22"));
  EXPECT_EQ(engine.AddFunction(QStringLiteral("G(A: string);"), noop),
            QStringLiteral("Declaration expected at 1.1"));
  QString error;
  // AddClass returns the class, so failure shows as a null pointer and the reason goes to the
  // error argument.
  EXPECT_EQ(engine.AddClass(QStringLiteral("TChild"), QStringLiteral("TNoParent"), &error),
            nullptr);
  EXPECT_EQ(error, QStringLiteral("Unknown class 'TNoParent'"));
}

// Checks declarations and the calls that use them at compile time. The functions do nothing and
// the script is not run.
TEST(PascalHostTest, DeclarationFormsOfTheScriptApiRegister) {
  TPascalEngine engine;
  const auto noop = [](TPascalCall&) { return TPascalValue(); };
  // The callback type and TJSONObject have to exist before the declarations that mention them,
  // because an unknown type makes a registration fail.
  ASSERT_EQ(engine.AddType(QStringLiteral("TSelectCallbackProc"),
                           QStringLiteral("procedure(Btn: integer; SelectedIndex: integer);")),
            QString());
  ASSERT_NE(engine.AddClass(QStringLiteral("TJSONObject")), nullptr);
  // Covers the different spellings: empty parentheses or none, a missing final semicolon, several
  // names sharing one type, a space after the opening parenthesis, var parameters at either end,
  // and class and callback types.
  const char* declarations[] = {
      "function GetRecordCount(): integer;",
      "procedure SetProperty(PropertyName: string; PropertyValue: variant)",
      "function IsEditorMode: boolean;",
      "procedure ProgressClose;",
      "procedure SaveTextToFile(Text, Path: string; Encoding: string);",
      "function Counter(index, startNumber, incrementBy, repeatTimes, resetAfter: integer): "
      "integer;",
      "function JSONParse(Data: string): TJSONObject;",
      "function ShowSelect(var SelectedIndex: integer; Title: string; Caption: string; Items: "
      "TStringList; OnClose: TSelectCallbackProc): integer;",
      "function HTTPRequest( URI: string; RequestType: string; Parameters: TStringList; "
      "CustomHeaders_Names: TStringList; CustomHeaders_Values: TStringList; AcceptString: string; "
      "Encoding: string; UserAgent: string; HandleRedirects: boolean; RedirectMaximum: integer; "
      "ConnectTimeout: integer; ReadTimeout: integer; IsBasicAuth: boolean; BasicAuth_Name: "
      "string; BasicAuth_Pass: string; var ResponseCode: integer; requestContentType: string): "
      "string;",
  };
  for (const char* d : declarations)
    EXPECT_EQ(engine.AddFunction(QString::fromUtf8(d), noop), QString()) << d;
  // The calls test argument matching: nil for a class parameter, a variable for each var
  // parameter, @Picked for the callback type, a function without parentheses inside an expression,
  // and a Boolean comparison passed as a variant.
  const QString source = QStringLiteral(R"(
    var sl: TStringList; code, i: integer; s: string;
    procedure Picked(Btn: integer; SelectedIndex: integer); begin end;
    begin
      sl := TStringList.Create;
      s := HTTPRequest('u', 'GET', sl, nil, nil, '', '', '', True, 5, 10, 10, False, '', '', code, '');
      i := ShowSelect(i, 't', 'c', sl, @Picked) + GetRecordCount + Counter(1, 2, 3, 4, 5);
      if IsEditorMode then ProgressClose;
      SetProperty('text', JSONParse('{}') = nil);
      SaveTextToFile('a', 'b', 'utf-8');
    end.)");
  const TPascalCompileResult compiled = engine.Compile(source);
  EXPECT_TRUE(compiled.IsOk()) << compiled.OutcomeText(source).toStdString();
}

TEST(PascalHostTest, UsesAcceptsOnlyAllowedUnits) {
  TPascalEngine engine;
  const QString source = QStringLiteral("uses Classes, Controls; begin end.");
  // The same source is compiled before and after AllowUnit, so the unit list is consulted at each
  // compile and can still change between them.
  EXPECT_FALSE(engine.Compile(source).IsOk());
  engine.AllowUnit(QStringLiteral("Controls"));
  EXPECT_TRUE(engine.Compile(source).IsOk());

  // A refused unit names its reason; an allowed one stays allowed.
  engine.RefuseUnit(QStringLiteral("Forms"), QStringLiteral("no forms here"));
  // Controls was allowed above, so this refusal must have no effect. The compile of source further
  // down checks that.
  engine.RefuseUnit(QStringLiteral("Controls"), QStringLiteral("ignored"));
  const QString forms = QStringLiteral("uses Classes,\n  forms;\nbegin end.");
  const TPascalCompileResult refused = engine.Compile(forms);
  ASSERT_FALSE(refused.IsOk());
  // The unit was refused as "Forms" and used as "forms": the lookup ignores case, and the message
  // repeats the script's spelling and position.
  EXPECT_EQ(refused.messages.at(0).ToString(),
            QStringLiteral("[Error] (2:3): Unit 'forms' is not available: no forms here"));
  EXPECT_TRUE(engine.Compile(source).IsOk());
  // DB was neither allowed nor refused, so it must get the general error and not the text for
  // refused units.
  EXPECT_FALSE(engine.Compile(QStringLiteral("uses DB; begin end."))
                   .messages.at(0)
                   .text.contains(QStringLiteral("not available")));
}

TEST(PascalHostTest, HostWriteLnReplacesTheBuiltIn) {
  TPascalEngine engine;
  QStringList written;
  // The lambda appends to a local list by reference, so written has to live as long as scripts may
  // call the function.
  engine.AddFunction(QStringLiteral("procedure WriteLn(Text: variant);"), [&](TPascalCall& c) {
    written << c.StringArg(0);
    return TPascalValue();
  });
  const test::TScriptOutcome outcome =
      test::RunScript(engine, QStringLiteral("begin WriteLn(1.5); WriteLn('b'); end."));
  EXPECT_TRUE(outcome.result.IsOk());
  // Empty output shows that the built-in did not run alongside the host's version.
  EXPECT_TRUE(outcome.output.isEmpty());
  EXPECT_EQ(written, (QStringList{QStringLiteral("1.5"), QStringLiteral("b")}));
}

// A small list-of-records class as the script API has one.
class TRecordList : public TPascalObject {
 public:
  using TPascalObject::TPascalObject;
  // Each row maps field names to text. A QHash has no fixed order, so code that prints a row must
  // sort it first.
  std::vector<QHash<QString, QString>> rows;
  QString name;
  int freed = 0;
  // Only counts the call. The object and its rows stay usable, since shared pointers decide when
  // it is destroyed.
  void Free() override { ++freed; }
};

// Gives the methods below their object. A call on something that is not a TRecordList becomes a
// script error instead of a null dereference.
TRecordList& ListOf(TPascalCall& c) {
  auto* list = c.SelfAs<TRecordList>();
  if (!list) throw TException(QStringLiteral("not a record list"));
  return *list;
}

// Valid rows are 0 to size - 1. Call it before converting an index to size_t, because a negative
// number would turn into a huge one. In an empty list even row 0 is refused.
void CheckRow(const TRecordList& list, qint64 row) {
  if (row < 0 || row >= static_cast<qint64>(list.rows.size()))
    throw TException(QStringLiteral("List index out of bounds (%1)").arg(row));
}

// Registers the list class, a derived class and a function that returns the host's own list. That
// function keeps a reference to the caller's printData variable, which must therefore exist for as
// long as scripts can call it.
void RegisterRecordList(TPascalEngine& engine, std::shared_ptr<TRecordList>& printData) {
  TPascalClass* cls = engine.AddClass(QStringLiteral("TListOfRecords"));
  ASSERT_NE(cls, nullptr);
  // The object is given c.ConstructedClass() and not cls, because TSortedRecords has no
  // constructor of its own and is created through this one too.
  EXPECT_EQ(cls->AddConstructor(QStringLiteral("constructor Create;"),
                                [](TPascalCall& c) {
                                  return TPascalValue::FromObject(
                                      std::make_shared<TRecordList>(c.ConstructedClass()));
                                }),
            QString());
  EXPECT_EQ(cls->AddMethod(QStringLiteral("function Add: integer;"),
                           [](TPascalCall& c) {
                             TRecordList& l = ListOf(c);
                             l.rows.emplace_back();
                             // Returns the zero-based index of the new row, so a script can pass
                             // list.Add directly as a row number.
                             return TPascalValue(static_cast<qint64>(l.rows.size() - 1));
                           }),
            QString());
  EXPECT_EQ(cls->AddMethod(QStringLiteral("function Count: integer;"),
                           [](TPascalCall& c) {
                             return TPascalValue(static_cast<qint64>(ListOf(c).rows.size()));
                           }),
            QString());
  EXPECT_EQ(cls->AddMethod(QStringLiteral("procedure SetFieldValue(RowIndex: integer; FieldName: "
                                          "string; FieldValue: variant);"),
                           [](TPascalCall& c) {
                             TRecordList& l = ListOf(c);
                             CheckRow(l, c.IntArg(0));
                             l.rows[static_cast<size_t>(c.IntArg(0))].insert(c.StringArg(1),
                                                                             c.StringArg(2));
                             return TPascalValue();
                           }),
            QString());
  EXPECT_EQ(
      cls->AddMethod(
          QStringLiteral("function GetFieldValue(RowIndex: integer; FieldName: string): variant;"),
          [](TPascalCall& c) {
            TRecordList& l = ListOf(c);
            CheckRow(l, c.IntArg(0));
            const auto& row = l.rows[static_cast<size_t>(c.IntArg(0))];
            const QString field = c.StringArg(1);
            // An absent field gives an empty value here, which VarIsEmpty detects, unlike the Null
            // that the global GetFieldValue returns.
            return row.contains(field) ? TPascalValue(row.value(field)) : TPascalValue();
          }),
      QString());
  // The default property lets a script write list[1]. No setter is passed, so it can only be read.
  EXPECT_EQ(cls->AddProperty(QStringLiteral("property Rows[Index: Integer]: string; default"),
                             [](TPascalCall& c) {
                               TRecordList& l = ListOf(c);
                               CheckRow(l, c.IntArg(0));
                               QStringList parts;
                               const auto& row = l.rows[static_cast<size_t>(c.IntArg(0))];
                               for (auto it = row.cbegin(); it != row.cend(); ++it)
                                 parts << it.key() + QLatin1Char('=') + it.value();
                               // Sorting makes the text independent of hash order, for example
                               // "Code=B2;Qty=3".
                               parts.sort();
                               return TPascalValue(parts.join(QLatin1Char(';')));
                             }),
            QString());
  // The getter comes first, then the setter. Without an index the new value is the setter's
  // argument 0.
  EXPECT_EQ(cls->AddProperty(
                QStringLiteral("property Name: string"),
                [](TPascalCall& c) { return TPascalValue(ListOf(c).name); },
                [](TPascalCall& c) {
                  ListOf(c).name = c.StringArg(0);
                  return TPascalValue();
                }),
            QString());
  // The parent is looked up by name, so TListOfRecords has to be registered first.
  TPascalClass* named =
      engine.AddClass(QStringLiteral("TSortedRecords"), QStringLiteral("TListOfRecords"));
  ASSERT_NE(named, nullptr);
  // The lambda reads printData when a script calls it, so filling the variable further down is
  // early enough. All calls hand out the same object, not a copy.
  EXPECT_EQ(engine.AddFunction(
                QStringLiteral("function GetPrintData: TListOfRecords;"),
                [&printData](TPascalCall&) { return TPascalValue::FromObject(printData); }),
            QString());
  // The host builds its object directly with the registered class and gives it two empty rows for
  // the scripts to fill.
  printData = std::make_shared<TRecordList>(cls);
  printData->rows.resize(2);
}

TEST(PascalHostTest, HostClassIsCreatedCalledAndSharedWithTheHost) {
  TPascalEngine engine;
  std::shared_ptr<TRecordList> printData;
  RegisterRecordList(engine, printData);
  // Row 0 gets only a Code. The second Add runs inside the argument list and yields row 1, which
  // gets Code and, inside the with block, Qty. So Count is 2, the stored "3" plus 1 prints 4, and
  // the missing Qty of row 0 is empty.
  const QString source = QStringLiteral(R"(
    var list, data: TListOfRecords; i: Integer;
    begin
      list := TListOfRecords.Create;
      try
        i := list.Add;
        list.SetFieldValue(i, 'Code', 'A1');
        list.SetFieldValue(list.Add, 'Code', 'B2');
        with list do begin Name := 'mine'; SetFieldValue(1, 'Qty', 3); end;
        WriteLn(list.Count, ' ', list.GetFieldValue(1, 'Qty') + 1, ' ', list[1], ' ', list.Name);
        WriteLn(list is TListOfRecords, ' ', list is TSortedRecords, ' ',
                TSortedRecords.Create is TListOfRecords, ' ', VarIsEmpty(list.GetFieldValue(0, 'Qty')));
      finally
        list.Free;
      end;
      data := GetPrintData;
      for i := 0 to data.Count - 1 do data.SetFieldValue(i, 'Printed', 'yes');
      data.Free;
    end.)");
  const test::TScriptOutcome outcome = test::RunScript(engine, source);
  ASSERT_TRUE(outcome.compiled) << outcome.compileText.toStdString();
  ASSERT_TRUE(outcome.result.IsOk()) << outcome.result.OutcomeText().toStdString();
  EXPECT_EQ(outcome.output, Lines("2 4 Code=B2;Qty=3 mine\nTrue False True True"));
  // The host's own list was changed in place, and Free reached the host object.
  ASSERT_EQ(printData->rows.size(), 2u);
  EXPECT_EQ(printData->rows[1].value(QStringLiteral("Printed")), QStringLiteral("yes"));
  // list.Free went to the object the script had created, so the host's list counts just the one
  // call made through data.
  EXPECT_EQ(printData->freed, 1);
}

TEST(PascalHostTest, HostClassMisuseIsAScriptError) {
  TPascalEngine engine;
  std::shared_ptr<TRecordList> printData;
  RegisterRecordList(engine, printData);
  // The new list has no rows, so CheckRow throws for index 5, and the error is placed at the
  // method name, 4.5.
  const test::TScriptOutcome badIndex = test::RunScript(
      engine, QStringLiteral("var l: TListOfRecords;\nbegin\n  l := TListOfRecords.Create;\n"
                             "  l.SetFieldValue(5, 'A', 1);\nend."));
  EXPECT_EQ(badIndex.result.OutcomeText().toStdString(), "List index out of bounds (5) at 4.5");
  // Count is a method without a setter. Assigning to it is refused by the compiler, before any nil
  // object could matter.
  const test::TScriptOutcome readOnly = test::RunScript(
      engine, QStringLiteral("var l: TListOfRecords;\nbegin\n  l.Count := 1;\nend."));
  EXPECT_FALSE(readOnly.compiled);
  EXPECT_TRUE(
      readOnly.compileText.contains(QStringLiteral("(3:3): Left side cannot be assigned to")))
      << readOnly.compileText.toStdString();
}

TEST(PascalHostTest, CallbacksAndProcedureTypesFromDeclarations) {
  TPascalEngine engine;
  ASSERT_EQ(engine.AddType(QStringLiteral("TInputCallbackProc"),
                           QStringLiteral("procedure(Btn: integer; Val: string);")),
            QString());
  ASSERT_EQ(engine.AddFunction(QStringLiteral("function ShowInput(var Val: string; Title: string; "
                                              "OnClose: TInputCallbackProc): integer;"),
                               [](TPascalCall& c) {
                                 // The script may pass nil as the callback, so the routine is
                                 // checked before it is invoked. The callback receives 1 and the
                                 // title while the host function is still running.
                                 if (c.Arg(2).RawRoutine())
                                   c.Run().Invoke(c.Arg(2), {TPascalValue(1), c.Arg(1)});
                                 // Writes the var parameter Val, which the script sees in v once
                                 // the call returns.
                                 c.SetArg(0, QStringLiteral("typed"));
                                 return TPascalValue(0);
                               }),
            QString());
  // The first call runs Closed, which sets got to "1:title", and leaves "typed" in v. The second
  // passes nil and must simply skip the callback.
  const QString source = QStringLiteral(R"(
    var got: string;
    procedure Closed(Btn: integer; Val: string);
    begin got := got + IntToStr(Btn) + ':' + Val; end;
    function Twice(x: Integer): Integer; begin Result := x * 2; end;
    var v: string;
    begin
      ShowInput(v, 'title', @Closed);
      WriteLn(v, ' ', got);
      ShowInput(v, 'none', nil);
    end.)");
  const TPascalCompileResult compiled = engine.Compile(source);
  ASSERT_TRUE(compiled.IsOk()) << compiled.OutcomeText(source).toStdString();
  TPascalRun run(compiled.program);
  ASSERT_TRUE(run.Execute().IsOk());
  EXPECT_EQ(run.Output(), QStringLiteral("typed 1:title"));
  // The host may also call a script routine by name after the main block.
  TPascalValue result;
  // The run keeps its state after Execute, so routines can still be called. The name is matched
  // without regard to case.
  ASSERT_TRUE(run.Call(QStringLiteral("twice"), {TPascalValue(21)}, &result).IsOk());
  EXPECT_EQ(result.AsInt(), 42);
  // An unknown routine is reported through the status, not by an exception.
  EXPECT_EQ(run.Call(QStringLiteral("Missing"), {}).status, TPascalRunStatus::Error);
}

TEST(PascalHostTest, GlobalsAndHostVariablesAreSetAndReadPerRun) {
  TPascalEngine engine;
  // Host variables belong to the engine and must be added before compiling, because the script
  // uses them without declaring them. An unknown type gives an error text.
  ASSERT_EQ(engine.AddVariable(QStringLiteral("LabelName"), QStringLiteral("string")), QString());
  ASSERT_EQ(engine.AddVariable(QStringLiteral("Copies"), QStringLiteral("integer")), QString());
  EXPECT_FALSE(engine.AddVariable(QStringLiteral("Bad"), QStringLiteral("TNope")).isEmpty());
  const QString source = QStringLiteral(
      "var Total: Double; begin Total := Copies * 1.5; LabelName := LabelName + '!'; end.");
  const TPascalCompileResult compiled = engine.Compile(source);
  ASSERT_TRUE(compiled.IsOk()) << compiled.OutcomeText(source).toStdString();
  // One program serves two runs, and each gets its own values before Execute. Total must be 3 for
  // two copies and 6 for four.
  for (int copies : {2, 4}) {
    TPascalRun run(compiled.program);
    EXPECT_TRUE(run.SetGlobal(QStringLiteral("labelname"), QStringLiteral("L")));
    EXPECT_TRUE(run.SetGlobal(QStringLiteral("Copies"), copies));
    // Text that is not a number is refused for an integer variable and leaves the earlier value in
    // place, as the check of Total confirms. An unknown name is refused too.
    EXPECT_FALSE(run.SetGlobal(QStringLiteral("Copies"), QStringLiteral("many")));
    EXPECT_FALSE(run.SetGlobal(QStringLiteral("Unknown"), 1));
    ASSERT_TRUE(run.Execute().IsOk());
    // Global reads the host's variable and the script's own Total in the same way after the run.
    EXPECT_EQ(run.Global(QStringLiteral("LabelName")).AsString(), QStringLiteral("L!"));
    EXPECT_DOUBLE_EQ(run.Global(QStringLiteral("Total")).AsFloat(), copies * 1.5);
  }
}

// The compiled program is shared by the threads, while each thread has a run of its own for
// variables and output.
TEST(PascalHostTest, OneCompiledProgramRunsOnSeveralThreadsAtOnce) {
  const TPascalEngine engine;
  const QString source = QStringLiteral(R"(
    const Words: array[0..2] of string = ('a', 'b', 'c');
    var i: Integer; s: string; sl: TStringList;
    begin
      sl := TStringList.Create;
      for i := 0 to 20000 do s := s + Words[i mod 3];
      sl.Add(s);
      WriteLn(Length(sl[0]), ' ', Copy(s, 1, 4));
    end.)");
  const TPascalCompileResult compiled = engine.Compile(source);
  ASSERT_TRUE(compiled.IsOk()) << compiled.OutcomeText(source).toStdString();
  // Sized before the threads start, so each one writes its own element without a lock and no
  // element moves.
  std::vector<QString> outputs(4);
  std::vector<std::thread> threads;
  // The index is captured by value, since the loop changes t while the threads are running.
  for (size_t t = 0; t < outputs.size(); ++t)
    threads.emplace_back([&, t] {
      TPascalRun run(compiled.program);
      run.Execute();
      outputs[t] = run.Output();
    });
  for (auto& t : threads) t.join();
  // The loop from 0 to 20000 adds 20001 letters, and i mod 3 cycles through a, b, c, so the text
  // begins with "abca".
  for (const QString& o : outputs) EXPECT_EQ(o, QStringLiteral("20001 abca"));
}

TEST(PascalHostTest, CancellationStopsARunningLoop) {
  const TPascalEngine engine;
  const TPascalCompileResult compiled =
      engine.Compile(QStringLiteral("var i: Integer;\nbegin\n  while True do\n    Inc(i);\nend."));
  ASSERT_TRUE(compiled.IsOk());
  // The run holds a pointer to the flag, so the flag is declared first and outlives it. It is
  // atomic because another thread sets it during the run.
  std::atomic<bool> cancel{false};
  TPascalRun run(compiled.program);
  run.SetCancelFlag(&cancel);
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    cancel = true;
  });
  const TPascalRunResult result = run.Execute();
  // Join before the checks: the thread uses cancel by reference, and destroying a joinable
  // std::thread ends the process.
  stopper.join();
  EXPECT_EQ(result.status, TPascalRunStatus::Cancelled);
  EXPECT_EQ(result.OutcomeText(), QStringLiteral("OperationCanceledByUser"));
  EXPECT_GT(run.Global(QStringLiteral("i")).AsInt(), 0);
  // The loop can be stopped at its head in row 3 or at its body in row 4, so the exact position is
  // left open.
  EXPECT_GE(result.pos.row, 3);
}

TEST(PascalHostTest, CancellationIsNotCaughtByTheScript) {
  const TPascalEngine engine;
  const TPascalCompileResult compiled =
      engine.Compile(QStringLiteral("var n: Integer;\nbegin\n  try\n    while True do Inc(n);\n  "
                                    "except\n    n := -1;\n  end;\nend."));
  ASSERT_TRUE(compiled.IsOk());
  std::atomic<bool> cancel{false};
  TPascalRun run(compiled.program);
  run.SetCancelFlag(&cancel);
  // The hook sets the flag from inside the run after a number of steps, which avoids a second
  // thread and any dependence on timing.
  run.SetPollHook([&] { cancel = true; }, 500);
  EXPECT_EQ(run.Execute().status, TPascalRunStatus::Cancelled);
  // The except part would set n to -1, so a large count proves that it did not run.
  EXPECT_GT(run.Global(QStringLiteral("n")).AsInt(), 400);
}

TEST(PascalHostTest, StopEndsTheRunWithTheHostsTextPastTheScriptsHandlers) {
  TPascalEngine engine;
  // The lambda has no return statement and relies on Stop not coming back to it.
  ASSERT_EQ(
      engine.AddFunction(QStringLiteral("procedure Halt2(Text: string);"),
                         [](TPascalCall& c) -> TPascalValue { c.Run().Stop(c.StringArg(0)); }),
      QString());
  const TPascalCompileResult compiled = engine.Compile(QStringLiteral(
      "var n: Integer;\nbegin\n  try\n    while True do Inc(n);\n  except\n    n := -1;\n"
      "  end;\nend."));
  ASSERT_TRUE(compiled.IsOk());
  TPascalRun run(compiled.program);
  // The hook may stop the run that is calling it. The text given to Stop becomes the outcome as it
  // is, with no position added.
  run.SetPollHook([&] { run.Stop(QStringLiteral("too long")); }, 300);
  const TPascalRunResult result = run.Execute();
  EXPECT_EQ(result.status, TPascalRunStatus::Stopped);
  EXPECT_EQ(result.OutcomeText(), QStringLiteral("too long"));
  EXPECT_EQ(result.pos.row, 4);
  // As above, -1 would mean that the script's handler had caught the stop.
  EXPECT_GT(run.Global(QStringLiteral("n")).AsInt(), 100);

  // From a host function, inside try/finally: the run ends outright, finally parts included.
  const TPascalCompileResult fromHost = engine.Compile(QStringLiteral(
      "begin\n  try\n    Halt2('host stop');\n  finally\n    WriteLn('cleaned');\n  end;\n"
      "  WriteLn('not reached');\nend."));
  ASSERT_TRUE(fromHost.IsOk());
  TPascalRun hostRun(fromHost.program);
  EXPECT_EQ(hostRun.Execute().OutcomeText(), QStringLiteral("host stop"));
  // Neither 'cleaned' nor 'not reached' may appear, so the finally part was skipped along with the
  // rest.
  EXPECT_TRUE(hostRun.Output().isEmpty());
}

TEST(PascalHostTest, StepLimitEndsAnEndlessLoop) {
  const TPascalEngine engine;
  const TPascalCompileResult compiled = engine.Compile(
      QStringLiteral("var i: Integer;\nbegin\n  repeat\n    i := i + 1;\n  until False;\nend."));
  ASSERT_TRUE(compiled.IsOk());
  TPascalRun run(compiled.program);
  // The limit is the number of steps allowed. The run ends on the step after it, so Steps() reads
  // 1001.
  run.SetStepLimit(1000);
  int polls = 0;
  run.SetPollHook([&] { ++polls; }, 100);
  const TPascalRunResult result = run.Execute();
  EXPECT_EQ(result.status, TPascalRunStatus::StepLimit);
  EXPECT_EQ(result.OutcomeText(), QStringLiteral("Script step limit (1000) exceeded at 4.5"));
  EXPECT_EQ(run.Steps(), 1001);
  // The hook is called at steps 100, 200 and so on up to 1000, which makes ten calls.
  EXPECT_EQ(polls, 10);
  // Each pass counts the loop and its one statement.
  EXPECT_EQ(run.Global(QStringLiteral("i")).AsInt(), 499);

  // An empty loop body still counts, so it cannot run forever.
  const TPascalCompileResult empty =
      engine.Compile(QStringLiteral("begin\n  repeat until False;\nend."));
  ASSERT_TRUE(empty.IsOk());
  TPascalRun emptyRun(empty.program);
  emptyRun.SetStepLimit(50);
  // With no statement in the body, the position is that of the repeat itself.
  EXPECT_EQ(emptyRun.Execute().OutcomeText(),
            QStringLiteral("Script step limit (50) exceeded at 2.3"));
}

}  // namespace
}  // namespace kp
