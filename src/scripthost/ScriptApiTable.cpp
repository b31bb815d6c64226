/*
 * Holds one table of the functions that scripts can call, from which a function's Pascal form, its
 * JavaScript form and the code behind them can be read. A row's argument list and body serve both
 * languages: an argument that only one of them passes still takes up a position, so the body reads
 * the same index whichever engine calls. The bodies fetch their arguments by index and kind, call
 * a method of TScript and return its value, while changed arguments go back through Set. The table
 * is built at the first request and shared from then on.
 */
#include "scripthost/ScriptApiTable.h"

#include "model/data/GlobalData.h"
#include "scripthost/ListOfRecords.h"
#include "scripthost/Script.h"

#include <algorithm>

namespace kp {

namespace {

using A = TScriptArgs;
using S = TScript;
using V = TScriptValue;
using K = TScriptValueKind;
using F = TJsMessageForm;

// The flag follows the Pascal declaration, not the body: SetCounter is a kFunction because it is
// declared with a variant result, although its result kind is K::None and its body returns an
// empty value.
constexpr bool kFunction = true;
constexpr bool kProcedure = false;
// The last member of a row. Rows without a dialog or progress window leave it out and take the
// default of the type.
constexpr bool kNeedsAPerson = true;

// The arguments by kind; JavaScript's message form where it checks the kind.
TScriptApiArg Str(F form = F::Ordinal) { return {K::Text, {}, {}, TJsAccepts::Kind, form}; }
// For arguments that a JavaScript caller may give as null instead of a text, such as the request
// type and the user agent of httpRequest.
TScriptApiArg StrOrNull(F form) { return {K::Text, {}, {}, TJsAccepts::KindOrNull, form}; }
// Takes no message form, since a value of every kind is accepted and there is no wrong kind to
// report. The body still reads a text, as SetExitCode does with a.Text(0).
TScriptApiArg AnyText() { return {K::Text, {}, {}, TJsAccepts::AnyValue}; }
// The form chooses the wording of the message only; what is accepted is fixed by TJsAccepts::Kind.
// A row names another form where its message is built differently, as insertRecord does with
// OrdinalAccepts and counter with Numbered.
TScriptApiArg Int(F form = F::Ordinal) { return {K::Integer, {}, {}, TJsAccepts::Kind, form}; }
TScriptApiArg Bool(F form = F::Ordinal) { return {K::Boolean, {}, {}, TJsAccepts::Kind, form}; }
// Sets the kind and leaves the JavaScript members at their defaults, which is enough because its
// one user, Frac, has no JavaScript form.
TScriptApiArg Float() { return {K::Float}; }
// Two rows replace the default: log asks for AnyNamed, and sprintf for Rest, where the second
// argument stands for all that follow the format string. Its body therefore reads a.Variant(1) as
// a list.
TScriptApiArg Var(TJsAccepts accepts = TJsAccepts::AnyValue) {
  return {K::Variant, {}, {}, accepts};
}
TScriptApiArg Strs(F form) { return {K::TextList, {}, {}, TJsAccepts::Kind, form}; }
// Used for the two header lists of HTTPRequest, names and values, which a JavaScript caller may
// give as null when there are no custom headers.
TScriptApiArg StrsOrNull(F form) { return {K::TextList, {}, {}, TJsAccepts::KindOrNull, form}; }
// The flow has no default because rows differ in it: setPrintData reads its list (In),
// loadFromImportSettings fills it (Out), and copyRowFromOneListToAnother reads and changes its
// target (InOut). A new row has to choose deliberately, as the flow says in which direction the
// records travel.
TScriptApiArg List(TScriptArgFlow flow, F form) {
  return {K::Records, flow, {}, TJsAccepts::Kind, form};
}
// A callback that Pascal alone can pass. It still takes a position in the row: ShowInput has it at
// index 6, so Pascal passes seven arguments and JavaScript six. Both rows that use it have it
// last, so leaving it out moves no other argument.
TScriptApiArg Routine() { return {K::Routine, {}, TScriptArgLanguages::PascalOnly}; }

// Works on a copy and returns it, so it can wrap any of the helpers above and be wrapped in turn:
// PascalOnly(Written(Int())) is an integer that Pascal alone passes and gets back. Without a
// second argument the value only comes out; ShowInput and ShowSelect give InOut, because their
// first argument also carries the starting value.
TScriptApiArg Written(TScriptApiArg arg, TScriptArgFlow flow = TScriptArgFlow::Out) {
  arg.Flow = flow;
  return arg;
}
// For an argument that JavaScript leaves out, which is then not among the parameters of its
// catalogue text. The positions after it do not close up; see the content type in HTTPRequest.
TScriptApiArg PascalOnly(TScriptApiArg arg) {
  arg.Languages = TScriptArgLanguages::PascalOnly;
  return arg;
}
// For an argument that the Pascal declaration lacks. The body must read it with a fallback, since
// a Pascal call leaves it unset: GetFieldValue uses IntOr(1, -1), and the global field functions
// use ScopeOf.
TScriptApiArg JsOnly(TScriptApiArg arg) {
  arg.Languages = TScriptArgLanguages::JavaScriptOnly;
  return arg;
}

// The call of a procedure's body: its result is none.
template <auto body>
V Procedure(S& s, A& a) {
  // The body is a template argument, so each one gets a function of its own with the signature
  // that the other calls in the table have. A lambda given here therefore cannot capture anything;
  // all it needs must come through s and a.
  body(s, a);
  return {};
}

// The declarations carry no scope: global data of Pascal scripts is the persistent one.
QString ScopeOf(const A& a, int index) { return a.TextOr(index, TGlobalData::kPersistent); }

// Shared by GetCounter and GetLabelFieldValue: a counter is read as a label field, by name and
// label index, so a change here affects both.
V GetLabelField(S& s, A& a) { return s.FuncGetLabelFieldValue(a.Text(0), a.Int(1)); }

// Shared by SetCounter and SetLabelFieldValue. The label index comes last, after the value, at
// position 2 and not at 1 as in GetLabelField. The empty return value serves the Pascal
// declarations, which promise a variant.
V SetLabelField(S& s, A& a) {
  s.FuncSetLabelFieldValue(a.Text(0), a.Variant(1), a.Int(2));
  return {};
}

// Argument 0 travels both ways: it gives the starting text, and the text after the dialog is
// stored back into it, while the return value is the answer. JavaScript has no var parameters, so
// its side of the row asks for TJsResult::OutArg.
V ShowInput(S& s, A& a) {
  QString value = a.Text(0);
  TScript::TInputCallback onClose;
  // Position 6 is passed by Pascal alone, and there too the routine may be unset; onClose then
  // stays empty. The lambda takes a copy of the routine, so the callback does not hang on the
  // argument object after this call has returned.
  if (const TScriptRoutine& routine = a.Routine(6))
    onClose = [routine](int answer, const QString& text) { routine({answer, text}); };
  const int answer = s.FuncShowInput(value, a.Text(1), a.Text(2), a.Bool(3), a.Bool(4), a.Bool(5),
                                     std::move(onClose));
  // Has to follow the dialog call, which works on the local copy; before it, the script would get
  // its own starting text back.
  a.Set(0, value);
  return answer;
}

// The same pattern as ShowInput with an index in place of the text: argument 0 gives the item
// selected at the start and receives the one selected at the end, and the return value is the
// answer.
V ShowSelect(S& s, A& a) {
  int selected = a.Int(0);
  TScript::TSelectCallback onClose;
  // The routine is at position 4, behind the list of items, and receives the answer and the index.
  // As in ShowInput it is copied into the callback.
  if (const TScriptRoutine& routine = a.Routine(4))
    onClose = [routine](int answer, int index) { routine({answer, index}); };
  const int answer =
      s.FuncShowSelect(selected, a.Text(1), a.Text(2), a.TextList(3), std::move(onClose));
  a.Set(0, selected);
  return answer;
}

// The response code (argument 15) is set also when the request fails.
V HTTPRequest(S& s, A& a) {
  // The positions follow the Pascal declaration one for one. Argument 15 is missing from this
  // block because it is written after the request, not read before it.
  THTTPRequestArgs args;
  args.URI = a.Text(0);
  args.RequestType = a.Text(1);
  args.RequestDataList = a.TextList(2);
  args.CustomHeaders_Names = a.TextList(3);
  args.CustomHeaders_Values = a.TextList(4);
  args.AcceptString = a.Text(5);
  args.Encoding = a.Text(6);
  args.UserAgent = a.Text(7);
  args.HandleRedirects = a.Bool(8);
  args.RedirectMaximum = a.Int(9);
  args.ConnectTimeout = a.Int(10);
  args.ReadTimeout = a.Int(11);
  args.IsBasicAuth = a.Bool(12);
  args.BasicAuth_Name = a.Text(13);
  args.BasicAuth_Pass = a.Text(14);
  // Position 16 in both languages. Pascal has its var ResponseCode at 15; JavaScript does not pass
  // that one, so the content type is its sixteenth argument and still arrives here at 16.
  // JavaScript's minimum is 15 arguments, so a script may leave the content type out.
  args.requestContentType = a.Text(16);
  // Starts at 0, which is what the script sees when the request throws before a code has been
  // assigned.
  int responseCode = 0;
  try {
    const QString body = s.FuncHTTPRequest(args, responseCode);
    a.Set(15, responseCode);
    return body;
  } catch (...) {
    a.Set(15, responseCode);
    // Passed on unchanged after the code is stored, so the script's error is the one the request
    // raised.
    throw;
  }
}

// Lists seventeen parameters, and their order is a contract: the argument list of the row and the
// indices in HTTPRequest follow it. A parameter inserted in the middle shifts every later index in
// both places.
const char* const kHttpDeclaration =
    "( URI: string; RequestType: string; Parameters: TStringList; "
    "CustomHeaders_Names: TStringList; CustomHeaders_Values: TStringList; AcceptString: "
    "string; Encoding: string; "
    "UserAgent: string; HandleRedirects: boolean; RedirectMaximum: integer; ConnectTimeout: "
    "integer; ReadTimeout: integer; "
    "IsBasicAuth: boolean; BasicAuth_Name: string; BasicAuth_Pass: string; "
    "var ResponseCode: integer; requestContentType: string): string;";

// Sixteen names, one fewer than in the Pascal declaration, because the response code is no
// argument here; JavaScript gets it with the result, through TJsResult::OutArgAndResult.
const char* const kHttpParameters =
    "( uri, requestType, requestData, customHeaders_names, customHeaders_values, acceptString, "
    "encoding, userAgent, handleRedirects, redirectMaximum, connectTimeout, readTimeout, "
    "isBasicAuth, basicAuth_name, basicAuth_pass, requestContentType);";

// A row: {Pascal name, function or procedure, declaration, scope}, {JavaScript name, its place,
// catalogue parameters, scope, minimum argument count, its message, what the call returns},
// arguments, result, call, and kNeedsAPerson for a dialog. Place 19 is the JavaScript engine's
// own checkForInterrupt.
std::vector<TScriptApiFunction> MakeFunctions() {
  using enum TScriptArgFlow;
  // An empty first group makes a row JavaScript only, such as insertRecord; an empty second group
  // makes it Pascal only, such as Random. The places do not follow the order of the rows:
  // getFieldCount stands near the top with 58. Places 0 to 61 are all taken, 19 by the engine's
  // own function, so the next new JavaScript function would get 62. Where the minimum count is
  // below the number of arguments, the body needs a fallback for those that may be left out.
  return {
      {{"GetFieldValue", kFunction, "(FieldName: string): variant;", stsCommon},
       {"getFieldValue", 0, "(fieldName [, recordIndex = 0]);", stsCommon, 1,
        " function need at least one arg"},
       {Str(), JsOnly(Int())},
       K::Variant,
       [](S& s, A& a) -> V { return s.FuncGetFieldValueEx(a.Text(0), a.IntOr(1, -1)); }},
      {{"GetFieldValueEx", kFunction, "(FieldName: string; RecordIndex: integer): variant;",
        stsCommon},
       {},
       {Str(), Int()},
       K::Variant,
       [](S& s, A& a) -> V { return s.FuncGetFieldValueEx(a.Text(0), a.Int(1)); }},
      {{"SetFieldValue", kProcedure, "(FieldName: string; FieldValue: variant);", stsCommon},
       {"setFieldValue", 1, "(fieldName, fieldValue [, recordIndex = 0]);", stsCommon, 2,
        " function need at least two args"},
       {Str(), Var(), JsOnly(Int())},
       K::None,
       Procedure<[](S& s, A& a) {
         // Pascal's SetFieldValue has no record index, and JavaScript may leave it out, since its
         // minimum is two; -1 is passed on in both cases. SetFieldValueEx calls the same method
         // with the index that the script gave.
         s.FuncSetFieldValueEx(a.Text(0), a.Variant(1), a.IntOr(2, -1));
       }>},
      {{"SetFieldValueEx", kProcedure,
        "(FieldName: string; FieldValue: variant; RecordIndex: integer);", stsCommon},
       {},
       {Str(), Var(), Int()},
       K::None,
       Procedure<[](S& s, A& a) { s.FuncSetFieldValueEx(a.Text(0), a.Variant(1), a.Int(2)); }>},
      {{"GetFieldCount", kFunction, "(RecordIndex: integer): integer;", stsCommon},
       {"getFieldCount", 58, nullptr, stsCommon, 0},
       {Int()},
       K::Integer,
       [](S& s, A& a) -> V { return s.FuncGetFieldCount(a.IntOr(0, -1)); }},
      {{"GetFieldName", kFunction, "(FieldIndex: integer; RecordIndex: integer): string;",
        stsCommon},
       {"getFieldName", 60, nullptr, stsCommon, 1, " function need at least one arg"},
       {Int(), Int()},
       K::Text,
       [](S& s, A& a) -> V { return s.FuncGetFieldName(a.Int(0), a.IntOr(1, -1)); }},
      {{"GetFieldIndex", kFunction, "(FieldName: string; RecordIndex: integer): integer;",
        stsCommon},
       {"getFieldIndex", 59, nullptr, stsCommon, 1, " function need at least one arg"},
       {Str(), Int()},
       K::Integer,
       [](S& s, A& a) -> V { return s.FuncGetFieldIndex(a.Text(0), a.IntOr(1, -1)); }},
      {{"GetCounter", kFunction, "(CounterName: string; LabelIndex: integer): variant;", stsCommon},
       {"getCounter", 2, "(counterName, labelIndex);", stsCommon, 2, " function need two arg"},
       {Str(), Int()},
       K::Variant,
       GetLabelField},
      {{"SetCounter", kFunction,
        "(CounterName: string; CounterValue: variant; LabelIndex: integer): variant;", stsCommon},
       {"setCounter", 3, "(counterName, counterValue, labelIndex);", stsCommon, 3,
        " function need three args"},
       {Str(), Var(), Int()},
       K::None,
       SetLabelField},
      {{"GetLabelFieldValue", kFunction, "(FieldName: string; LabelIndex: integer): variant;",
        stsCommon},
       {"getLabelFieldValue", 4, "(fieldName, labelIndex);", stsCommon, 2,
        " function need two arg"},
       {Str(), Int()},
       K::Variant,
       GetLabelField},
      {{"SetLabelFieldValue", kFunction,
        "(FieldName: string; FieldValue: variant; LabelIndex: integer): variant;", stsCommon},
       {"setLabelFieldValue", 5, "(fieldName, fieldValue, labelIndex);", stsCommon, 3,
        " function need three args"},
       {Str(), Var(), Int()},
       K::None,
       SetLabelField},
      {{"GetRecordCount", kFunction, "(): integer;", stsCommon},
       {"getRecordCount", 6, "();", stsCommon},
       {},
       K::Integer,
       [](S& s, A&) -> V { return s.FuncGetRecordCount(); }},
      {{},
       {"insertRecord", 7, "(recordIndex);", stsCommon, 1, " function needs one arg"},
       {Int(F::OrdinalAccepts)},
       K::None,
       Procedure<[](S& s, A& a) { s.FuncInsertRecord(a.Int(0)); }>},
      {{},
       {"deleteRecord", 8, "(recordIndex);", stsCommon, 1, " function needs one arg"},
       {Int(F::OrdinalAccepts)},
       K::None,
       Procedure<[](S& s, A& a) { s.FuncDeleteRecord(a.Int(0)); }>},
      {{},
       {"clearRecords", 9, "();", stsCommon},
       {},
       K::None,
       Procedure<[](S& s, A&) { s.FuncClearRecords(); }>},
      {{},
       {"swapRecords", 10, "(recordIndex1, recordIndex2);", stsCommon, 2,
        " function need two args"},
       {Int(F::OrdinalAccepts), Int(F::OrdinalAccepts)},
       K::None,
       Procedure<[](S& s, A& a) { s.FuncSwapRecords(a.Int(0), a.Int(1)); }>},
      {{},
       {"duplicateRecord", 11, "(recordIndex);", stsCommon, 1, " function needs one arg"},
       {Int(F::OrdinalAccepts)},
       K::None,
       Procedure<[](S& s, A& a) { s.FuncDuplicateRecord(a.Int(0)); }>},
      {{},
       {"importRecords", 12, "(importSettingsLocation);", stsCommon, 1, " function need1 1 arg"},
       {Str(F::AtEnd)},
       K::None,
       Procedure<[](S& s, A& a) { s.FuncImportRecords(a.Text(0)); }>},
      {{"GetProperty", kFunction, "(PropertyName: string): variant;", stsCommon},
       {"getProperty", 13, "(propertyName);", stsCommon, 1, " function need at least one arg"},
       {Str()},
       K::Variant,
       [](S& s, A& a) -> V { return s.FuncGetProperty(a.Text(0)); }},
      {{"SetProperty", kProcedure, "(PropertyName: string; PropertyValue: variant)", stsCommon},
       {"setProperty", 14, "(propertyName, propertyValue)", stsCommon, 2,
        " function need two args"},
       {Str(), Var()},
       K::None,
       Procedure<[](S& s, A& a) { s.FuncSetProperty(a.Text(0), a.Variant(1)); }>},
      {{"GetGlobalFieldValue", kFunction, "(FieldName: string): variant;", stsCommon},
       {"getGlobalFieldValue", 15, "(fieldName, scope);", stsCommon, 2, " function needs two arg"},
       {Str(), JsOnly(Str())},
       K::Variant,
       [](S& s, A& a) -> V { return s.FuncGetGlobalFieldValue(a.Text(0), ScopeOf(a, 1)); }},
      {{"SetGlobalFieldValue", kProcedure, "(FieldName: string; FieldValue: variant)", stsCommon},
       {"setGlobalFieldValue", 16, "(fieldName, fieldValue, scope);", stsCommon, 3,
        " function needs three arg"},
       {Str(), Var(), JsOnly(Str())},
       K::None,
       Procedure<[](S& s, A& a) {
         // JavaScript has to give the scope, as its minimum is three. A Pascal call has only name
         // and value, so ScopeOf finds nothing at position 2 and returns the persistent scope.
         // GetGlobalFieldValue does the same with position 1.
         s.FuncSetGlobalFieldValue(a.Text(0), a.Variant(1), ScopeOf(a, 2));
       }>},
      {{"Write", kProcedure, "(Text: variant);", stsElementOnly},
       {"write", 17, "(text);", stsElementOnly, 1, " function need at least one arg"},
       {Var()},
       K::None,
       Procedure<[](S& s, A& a) { s.FuncWrite(a.Variant(0)); }>},
      {{"WriteLn", kProcedure, "(Text: variant);", stsElementOnly},
       {"writeLn", 18, "(text);", stsElementOnly, 1, " function need at least one arg"},
       {Var()},
       K::None,
       Procedure<[](S& s, A& a) { s.FuncWriteLn(a.Variant(0)); }>},
      {{"Format", kFunction, "(Value: variant; FormatString: string; Options: string): string;",
        stsCommon},
       {"format", 21, "(value, formatString, [options]);", stsCommon, 2,
        " function needs two args"},
       {Var(), Str(), Str()},
       K::Text,
       [](S& s, A& a) -> V {
         // Pascal declares all three arguments, while JavaScript may stop after the format string;
         // the options are then an empty text.
         return s.FuncFormat(a.Variant(0), a.Text(1), a.TextOr(2, QString()));
       }},
      {{"SPrintF", kFunction, "(FormatString: string; Args: array of const): string;", stsCommon},
       {"sprintf", 22, "(formatString, arg1, arg2...argN);", stsCommon, 2,
        " function need at least two args"},
       {Str(), Var(TJsAccepts::Rest)},
       K::Text,
       [](S& s, A& a) -> V { return s.FuncSPrintF(a.Text(0), a.Variant(1).toList()); }},
      {{"Counter", kFunction,
        "(index, startNumber, incrementBy, repeatTimes, resetAfter: integer): integer;", stsCommon},
       {"counter", 23, "(index, startNumber, incrementBy, repeatTimes, resetAfter);", stsCommon, 5,
        " function need five args"},
       {Int(F::Numbered), Int(F::Numbered), Int(F::Numbered), Int(F::Numbered), Int(F::Numbered)},
       K::Integer,
       [](S& s, A& a) -> V {
         // JavaScript's minimum equals the full count of five, so plain reads without fallbacks
         // are enough. All five are integers and no kind check would notice two of them swapped,
         // so the order here must stay that of the declaration.
         return s.FuncCounter(a.Int(0), a.Int(1), a.Int(2), a.Int(3), a.Int(4));
       }},
      {{"MakeBarcode", kFunction, "(Data: variant; Prefix: variant; BarcodeType: string): string;",
        stsCommon},
       {"makeBarcode", 24, "(data, prefix[, barcodeType]);", stsCommon, 2,
        " function need at least two args"},
       {Var(), AnyText(), Str()},
       K::Text,
       [](S& s, A& a) -> V {
         // The barcode type is optional in JavaScript, so makeBarcode(data, prefix) works as
         // EAN-13. The prefix is a variant in the Pascal declaration and any value in JavaScript,
         // but it is read as a text, so a number can be given for it too.
         return s.FuncMakeBarcode(a.Variant(0), a.Text(1), a.TextOr(2, QStringLiteral("EAN-13")));
       }},
      {{"Printers", kFunction, "(): string;", stsCommon},
       {"printers", 25, "();", stsCommon},
       {},
       K::Text,
       [](S& s, A&) -> V { return s.FuncPrinters(); }},
      {{"LabelTemplates", kFunction, "(FolderPath: string): string;", stsCommon},
       {"labelTemplates", 26, "([folderPath]);", stsCommon},
       {Str()},
       K::Text,
       [](S& s, A& a) -> V { return s.FuncLabelTemplates(a.TextOr(0, QString())); }},
      {{"Random", kFunction, "(Range: integer): integer;", stsCommon},
       {},
       {Int()},
       K::Integer,
       [](S& s, A& a) -> V { return s.FuncRandom(a.Int(0)); }},
      {{"UnicodeChar", kFunction, "(Code: integer): string;", stsCommon},
       {},
       {Int()},
       K::Text,
       [](S& s, A& a) -> V { return s.FuncUnicodeChar(a.Int(0)); }},
      {{"Frac", kFunction, "(Number: double): double;", stsCommon},
       {},
       {Float()},
       K::Float,
       [](S& s, A& a) -> V { return s.FuncFrac(a.Float(0)); }},
      {{"StringReplace", kFunction,
        "(SourceString: string; OldPattern: string; NewPattern: string; IsRegularExpression: "
        "boolean): variant;",
        stsCommon},
       {},
       {Str(), Str(), Str(), Bool()},
       K::Variant,
       [](S& s, A& a) -> V {
         // A Pascal-only row, like Random, UnicodeChar and Frac before it: the declaration has no
         // optional arguments, so nothing needs a fallback. The result kind is a variant, as
         // declared, though the function replaces text.
         return s.FuncStringReplace(a.Text(0), a.Text(1), a.Text(2), a.Bool(3));
       }},
      {{"Log", kProcedure, "(Text: variant);", stsCommon},
       {"log", 20, "(text);", stsCommon, 1, " function need at least one arg"},
       {Var(TJsAccepts::AnyNamed)},
       K::None,
       Procedure<[](S& s, A& a) { s.FuncLog(a.Variant(0)); }>},
      {{"SetError", kProcedure, "(Text: variant);", stsCommon},
       {"setError", 27, "(text);", stsCommon, 1, " function need at least one arg"},
       {Var()},
       K::None,
       Procedure<[](S& s, A& a) { s.FuncSetError(a.Variant(0)); }>},
      {{"SetWordWrappingCharacters", kProcedure, "(WordWrapCharacters: variant);", stsElementOnly},
       {"setWordWrappingCharacters", 28, "(wordWrapCharacters);", stsElementOnly, 1,
        " function need at least one arg"},
       {Var()},
       K::None,
       Procedure<[](S& s, A& a) { s.FuncSetWordWrappingCharacters(a.Variant(0)); }>},
      {{"IsEditorMode", kFunction, ": boolean;", stsElementOnly},
       {"isEditorMode", 29, "();", stsElementOnly},
       {},
       K::Boolean,
       [](S& s, A&) -> V { return s.FuncIsEditorMode(); }},
      {{"GetGS1ParsedData", kFunction, "(GS1String: string; AI: string): string;", stsCommon},
       {"getGS1ParsedData", 30, "(gs1String, ai);", stsCommon, 2, " function need two args"},
       {Str(), Str()},
       K::Text,
       [](S& s, A& a) -> V { return s.FuncGetGS1ParsedData(a.Text(0), a.Text(1)); }},
      {{"GetGS1HumanReadableInterpretation", kFunction,
        "(GS1String: string; AIDelimiter: string): string;", stsCommon},
       {"getGS1HumanReadableInterpretation", 31, "(gs1String, aiDelimiter);", stsCommon, 2,
        " function need two args"},
       {Str(), Str()},
       K::Text,
       [](S& s, A& a) -> V {
         // Both arguments are required in both languages. The three deprecated GS1 rows that
         // follow exist for Pascal only; of these, ParseGS1 alone takes the GS1 string, while the
         // other two take just an AI or an element index.
         return s.FuncGetGS1HumanReadableInterpretation(a.Text(0), a.Text(1));
       }},
      {{"ParseGS1", kFunction, "(GS1String: string): string;", stsDeprecated},
       {},
       {Str()},
       K::Text,
       [](S& s, A& a) -> V { return s.FuncParseGS1(a.Text(0)); }},
      {{"GetGS1ParsedDataByAI", kFunction, "(AI: string): string;", stsDeprecated},
       {},
       {Str()},
       K::Text,
       [](S& s, A& a) -> V { return s.FuncGetGS1ParsedDataByAI(a.Text(0)); }},
      {{"GetGS1ParsedDataByIndex", kFunction, "(ElementIndex: integer): string;", stsDeprecated},
       {},
       {Int()},
       K::Text,
       [](S& s, A& a) -> V { return s.FuncGetGS1ParsedDataByIndex(a.Int(0)); }},
      {{"NumberToX", kFunction, "(Number: integer; Base: integer): string;", stsCommon},
       {"numberToX", 32, "(number, base);", stsCommon, 2, " function need two args"},
       {Int(), Int()},
       K::Text,
       [](S& s, A& a) -> V { return s.FuncNumberToX(a.Int64(0), a.Int(1)); }},
      {{"XToNumber", kFunction, "(Number: string; Base: integer): integer;", stsCommon},
       {"xToNumber", 33, "(number, base);", stsCommon, 2, " function need two args"},
       {Str(), Int()},
       K::Integer,
       [](S& s, A& a) -> V { return s.FuncXToNumber(a.Text(0), a.Int(1)); }},
      {{"MD5", kFunction, "(Arg: string): string;", stsCommon},
       {"md5", 34, "(arg);", stsCommon, 1, " function need one arg"},
       {Str()},
       K::Text,
       [](S& s, A& a) -> V { return s.FuncMD5(a.Text(0)); }},
      {{"Sleep", kProcedure, "(Delay: integer);", stsExtended},
       {},
       {Int()},
       K::None,
       Procedure<[](S& s, A& a) { s.FuncSleep(a.Int(0)); }>},
      {{"LoadTextFromFile", kFunction, "(Path: string; Encoding: string): string;", stsCommon},
       {"loadTextFromFile", 56, "(path, encoding = \"utf-8\");", stsCommon, 1,
        " function need 1 arg at least"},
       {Str(F::AtEnd), AnyText()},
       K::Text,
       [](S& s, A& a) -> V {
         // JavaScript may call with the path alone, and the encoding is then utf-8, as its
         // catalogue text promises; Pascal always gives one. The fallback and that text have to be
         // changed together.
         return s.FuncLoadTextFromFile(a.Text(0), a.TextOr(1, QStringLiteral("utf-8")));
       }},
      {{"SaveTextToFile", kProcedure, "(Text, Path: string; Encoding: string);", stsCommon},
       {"saveTextToFile", 57, "(text, path, encoding = \"utf-8\");", stsCommon, 2,
        " function need 2 args at least", TJsResult::EmptyText},
       {Str(F::AtEnd), Str(F::AtEnd), AnyText()},
       K::None,
       Procedure<[](S& s, A& a) {
         // The text comes first and the path second. Both are strings, so the kind check cannot
         // tell them apart, and swapped indices would use the content as a file name. The encoding
         // falls back to utf-8 as in LoadTextFromFile.
         s.FuncSaveTextToFile(a.Text(0), a.Text(1), a.TextOr(2, QStringLiteral("utf-8")));
       }>},
      {{"ShowMessage", kFunction,
        "(Title: string; Caption: string; Buttons, Time, DefaultButton, Icon: integer): integer;",
        stsExtended},
       {"showMessage", 38, "(title, caption, buttons, time, defaultButton, icon);", stsExtended, 6,
        " function need 6 args"},
       {Str(F::Numbered), Str(F::Numbered), Int(F::Numbered), Int(F::Numbered), Int(F::Numbered),
        Int(F::Numbered)},
       K::Integer,
       [](S& s, A& a) -> V {
         // The four integers are buttons, time, default button and icon, in the order of both
         // declarations. JavaScript needs all six arguments, so none has a fallback.
         return s.FuncShowMessage(a.Text(0), a.Text(1), a.Int(2), a.Int(3), a.Int(4), a.Int(5));
       },
       kNeedsAPerson},
      {{"ShowInput", kFunction,
        "(var Val: string; Title: string; Caption: string; IsPassword: boolean; GS1Mode: boolean; "
        "DontTrim: boolean; OnClose: TInputCallbackProc): integer;",
        stsExtended},
       {"showInput", 39, "(initVal, title, caption, isPassword, gs1Mode, dontTrim);", stsExtended,
        6, " function need 6 args", TJsResult::OutArg},
       {Written(Str(F::Numbered), InOut), Str(F::Numbered), Str(F::Numbered), Bool(F::Numbered),
        Bool(F::Numbered), Bool(F::Numbered), Routine()},
       K::Integer,
       ShowInput,
       kNeedsAPerson},
      {{"ShowSelect", kFunction,
        "(var SelectedIndex: integer; Title: string; Caption: string; Items: TStringList; "
        "OnClose: TSelectCallbackProc): integer;",
        stsExtended},
       {"showSelect", 40, "(initItemIndex, title, caption, arrayOfItems);", stsExtended, 4,
        " function need 4 args", TJsResult::OutArg},
       {Written(Int(F::Numbered), InOut), Str(F::Numbered), Str(F::Numbered), Strs(F::AtEnd),
        Routine()},
       K::Integer,
       ShowSelect,
       kNeedsAPerson},
      {{},
       {"showEntryForm", 61, nullptr, stsCommon, 4, " function need 4 args at least"},
       {Str(F::AtEnd), Str(F::AtEnd), Int(F::Numbered), Int(F::Numbered)},
       K::Text,
       [](S& s, A& a) -> V {
         // The one dialog without a Pascal form, and the one in the stsCommon scope; the other
         // rows marked kNeedsAPerson are stsExtended. All four arguments are required, two texts
         // followed by two integers.
         return s.FuncShowEntryForm(a.Text(0), a.Text(1), a.Int(2), a.Int(3));
       },
       kNeedsAPerson},
      {{"ProgressShow", kProcedure, "(Title: string; Caption: string;  ShowCancelButton: boolean);",
        stsExtended},
       {"progressShow", 41, "(title, caption, showCancelButton);", stsExtended, 3,
        " function need 3 args"},
       {Str(F::Numbered), Str(F::Numbered), Bool(F::Numbered)},
       K::None,
       Procedure<[](S& s, A& a) { s.FuncProgressShow(a.Text(0), a.Text(1), a.Bool(2)); }>,
       kNeedsAPerson},
      {{"ProgressIsShowing", kFunction, ": boolean;", stsExtended},
       {"progressIsShowing", 42, "();", stsExtended},
       {},
       K::Boolean,
       [](S& s, A&) -> V { return s.FuncProgressIsShowing(); },
       kNeedsAPerson},
      {{"ProgressClose", kProcedure, ";", stsExtended},
       {"progressClose", 43, "();", stsExtended},
       {},
       K::None,
       Procedure<[](S& s, A&) { s.FuncProgressClose(); }>,
       kNeedsAPerson},
      {{"ProgressSetCaption", kProcedure, "(Caption: string);", stsExtended},
       {"progressSetCaption", 44, "(caption);", stsExtended, 1, " function need 1 arg"},
       {Str(F::Numbered)},
       K::None,
       Procedure<[](S& s, A& a) { s.FuncProgressSetCaption(a.Text(0)); }>,
       kNeedsAPerson},
      {{"ProgressGetCaption", kFunction, ": string;", stsExtended},
       {"progressGetCaption", 45, "();", stsExtended},
       {},
       K::Text,
       [](S& s, A&) -> V { return s.FuncProgressGetCaption(); },
       kNeedsAPerson},
      {{"ProgressSetMaxAndMinPosition", kProcedure, "(Max: integer; Min: integer);", stsExtended},
       {"progressSetMaxAndMinPosition", 46, "(max, min);", stsExtended, 2, " function need 2 args"},
       {Int(F::Numbered), Int(F::Numbered)},
       K::None,
       Procedure<[](S& s, A& a) { s.FuncProgressSetMaxAndMinPosition(a.Int(0), a.Int(1)); }>,
       kNeedsAPerson},
      {{"ProgressSetPosition", kProcedure, "(Position: integer);", stsExtended},
       {"progressSetPosition", 47, "(position);", stsExtended, 1, " function need 1 arg"},
       {Int(F::Numbered)},
       K::None,
       Procedure<[](S& s, A& a) { s.FuncProgressSetPosition(a.Int(0)); }>,
       kNeedsAPerson},
      {{"IsVarEmptyOrNull", kFunction, "(Arg: variant): boolean;", stsCommon},
       {"isVarEmptyOrNull", 35, "(arg);", stsCommon, 1, " function need at least one arg"},
       {Var()},
       K::Boolean,
       [](S& s, A& a) -> V { return s.FuncIsVarEmptyOrNull(a.Variant(0)); }},
      {{"SetExitCode", kProcedure, "(ExitCode: string);", stsCommon},
       {"setExitCode", 36, "(exitCode);", stsCommon, 1, " function need at least one arg"},
       {AnyText()},
       K::None,
       Procedure<[](S& s, A& a) { s.FuncSetExitCode(a.Text(0)); }>},
      {{"IsTestRun", kFunction, ": boolean;", stsCommon},
       {"isTestRun", 37, "();", stsCommon},
       {},
       K::Boolean,
       [](S& s, A&) -> V { return s.FuncIsTestRun(); }},
      {{"HTTPRequest", kFunction, kHttpDeclaration, stsCommon},
       {"httpRequest", 48, kHttpParameters, stsCommon, 15, " function need 15 args",
        TJsResult::OutArgAndResult},
       {Str(F::Numbered),
        StrOrNull(F::Numbered),
        {K::TextList, In, {}, TJsAccepts::KindOrText, F::AtEnd},
        StrsOrNull(F::AtEnd),
        StrsOrNull(F::AtEnd),
        StrOrNull(F::Numbered),
        StrOrNull(F::Numbered),
        StrOrNull(F::Numbered),
        Bool(F::Numbered),
        Int(F::Numbered),
        Int(F::Numbered),
        Int(F::Numbered),
        Bool(F::Numbered),
        StrOrNull(F::Numbered),
        StrOrNull(F::Numbered),
        PascalOnly(Written(Int())),
        StrOrNull(F::Numbered)},
       K::Text,
       HTTPRequest},
      {{"GetPrintData", kFunction, ": TListOfRecords;", stsExtended},
       {"getPrintData", 50, "(listOfRecords);", stsDeprecated, 1, " function need 1 arg",
        TJsResult::ResultIntoListArg},
       {},
       K::Records,
       [](S& s, A&) -> V { return TScriptValue(s.FuncGetPrintData()); }},
      {{},
       {"setPrintData", 49, "(listOfRecords);", stsDeprecated, 1, " function need 1 arg"},
       {List(In, F::AtEnd)},
       K::None,
       Procedure<[](S& s, A& a) { s.FuncSetPrintData(a.Records(0)); }>},
      {{"CopyRowFromOneListToAnother", kProcedure,
        "(sourceListOfRecords: TListOfRecords; sourceRowIndex: integer; targetListOfRecords: "
        "TListOfRecords; targetRowIndex: integer)",
        stsExtended},
       {"copyRowFromOneListToAnother", 51,
        "(sourceListOfRecords, sourceRowIndex, targetListOfRecords, targetRowIndex);",
        stsDeprecated, 4, " function need 4 args"},
       {List(In, F::AtEnd), Int(F::AtEnd), List(InOut, F::AtEnd), Int(F::AtEnd)},
       K::None,
       Procedure<[](S& s, A& a) {
         // Two pairs of list and row, the source pair first. The source list is only read (In),
         // but the target is InOut: its present records have to be there for the call, and the
         // changed list has to go back to the script.
         s.FuncCopyRowFromOneListToAnother(a.Records(0), a.Int(1), a.Records(2), a.Int(3));
       }>},
      {{"LoadFromImportSettings", kProcedure,
        "(ListOfRecords: TListOfRecords; ImportSettingsLocation: string);", stsExtended},
       {"loadFromImportSettings", 52, "(listOfRecords, importSettingsLocation);", stsDeprecated, 2,
        " function need 2 args"},
       {List(Out, F::AtEnd), Str(F::AtEnd)},
       K::None,
       Procedure<[](S& s, A& a) { s.FuncLoadFromImportSettings(a.Records(0), a.Text(1)); }>},
      {{"PrintLabels", kProcedure,
        "(ListOfRecords: TListOfRecords; TemplateLocation: string; PrinterName: string; "
        "PrintToFilePath: string; EnableUI: boolean; ShowSettingsBeforePrint: boolean);",
        stsExtended},
       {"printLabels", 53,
        "(listOfRecords, templateLocation, printerName, printToFilePath, enableUI, "
        "showSettingsBeforePrint);",
        stsExtended, 6, " function need 6 args"},
       {List(In, F::Ordinal), Str(), Str(), Str(), Bool(), Bool()},
       K::None,
       [](S& s, A& a) -> V {
         // The closing true is fixed here and cannot be set by a script; the six arguments before
         // it are the script's own, all required in JavaScript.
         s.FuncPrintLabels(a.Records(0), a.Text(1), a.Text(2), a.Text(3), a.Bool(4), a.Bool(5),
                           true);
         return {};
       }},
      {{"GetPrinterNames", kProcedure, "(PrinterNames: TStringList);", stsExtended},
       {"getPrinterNames", 54, "();", stsExtended, 0, "", TJsResult::OutArg},
       {PascalOnly(Written(Strs(F::AtEnd)))},
       K::None,
       [](S& s, A& a) -> V {
         // The two languages get the names by different ways from the same body. Pascal passes a
         // string list, which the row marks as written; JavaScript passes nothing and receives the
         // list as the result of the call, through TJsResult::OutArg.
         QStringList names;
         s.FuncGetPrinterNames(names);
         // Needed for JavaScript as well, although it passes no argument 0: the body itself
         // returns an empty value, so the names leave only by this position.
         a.Set(0, names);
         return {};
       }},
      {{"PerformTask", kProcedure, "(TaskLocation: string);", stsExtended},
       {"performTask", 55, "(taskId);", stsExtended, 1, " function need 1 args"},
       {Str(F::AtEnd)},
       K::None,
       Procedure<[](S& s, A& a) { s.FuncPerformTask(a.Text(0)); }>},
  };
}

// Takes the mark to leave out, not the language asked about, so that arguments meant for both
// languages are counted for each. The list of GetFieldValue, Str() and JsOnly(Int()), gives 1 when
// JavaScriptOnly is left out and 2 when PascalOnly is.
int CountPassedBy(const std::vector<TScriptApiArg>& args, TScriptArgLanguages other) {
  return int(std::count_if(args.begin(), args.end(),
                           [other](const TScriptApiArg& arg) { return arg.Languages != other; }));
}

}  // namespace

// Counts var parameters and callbacks too, as they are part of the declaration: 17 for HTTPRequest
// and 7 for ShowInput.
int TScriptApiFunction::PascalArgCount() const {
  return CountPassedBy(Args, TScriptArgLanguages::JavaScriptOnly);
}

// Gives 16 for httpRequest, 6 for showInput and 0 for getPrinterNames. This is the number of
// described arguments, not the minimum a call needs, which the row states separately: httpRequest
// needs only 15. For getPrintData it is 0 although the minimum is 1, because the list that
// receives the records is covered by TJsResult::ResultIntoListArg and not by the argument list.
int TScriptApiFunction::JavaScriptArgCount() const {
  return CountPassedBy(Args, TScriptArgLanguages::PascalOnly);
}

const std::vector<TScriptApiFunction>& ScriptApiFunctions() {
  // A local static is initialised once, at the first call, and the language makes that hold for
  // simultaneous first calls too. The vector is const and is not rebuilt, so callers may keep
  // references to its rows while the program runs.
  static const std::vector<TScriptApiFunction> functions = MakeFunctions();
  return functions;
}

}  // namespace kp
