#include "pascalengine/PascalScriptFunctions.h"

#include "pascalengine/PascalScript.h"
#include "pascalengine/PascalScriptClasses.h"
#include "pascalengine/PascalVariants.h"
#include "platform/pascal/PascalStringList.h"
#include "scripthost/ListOfRecords.h"

namespace kp {

namespace {

using V = TPascalValue;
using C = TPascalCall;
using S = TPascalScript;

int IntArg(const C& c, int index) { return static_cast<int>(c.IntArg(index)); }
QVariant VarArg(const C& c, int index) { return PascalToVariant(c.Arg(index)); }

TPascalStringList* StringListArg(const C& c, int index) {
  return dynamic_cast<TPascalStringList*>(c.Arg(index).Object());
}
QStringList StringsArg(const C& c, int index) {
  const TPascalStringList* list = StringListArg(c, index);
  return list ? list->items : QStringList();
}

V HTTPRequest(S& s, C& c) {
  THTTPRequestArgs args;
  args.URI = c.StringArg(0);
  args.RequestType = c.StringArg(1);
  args.RequestDataList = StringsArg(c, 2);
  args.CustomHeaders_Names = StringsArg(c, 3);
  args.CustomHeaders_Values = StringsArg(c, 4);
  args.AcceptString = c.StringArg(5);
  args.Encoding = c.StringArg(6);
  args.UserAgent = c.StringArg(7);
  args.HandleRedirects = c.BoolArg(8);
  args.RedirectMaximum = IntArg(c, 9);
  args.ConnectTimeout = IntArg(c, 10);
  args.ReadTimeout = IntArg(c, 11);
  args.IsBasicAuth = c.BoolArg(12);
  args.BasicAuth_Name = c.StringArg(13);
  args.BasicAuth_Pass = c.StringArg(14);
  args.requestContentType = c.StringArg(16);
  int responseCode = 0;
  try {
    const QString body = s.FuncHTTPRequest(args, responseCode);
    c.SetArg(15, responseCode);
    return body;
  } catch (...) {
    c.SetArg(15, responseCode);
    throw;
  }
}

V ShowInput(S& s, C& c) {
  QString value = c.StringArg(0);
  TScript::TInputCallback onClose;
  if (auto callback = s.Callback(c.Arg(6)))
    onClose = [callback](int answer, const QString& text) { callback({V(answer), V(text)}); };
  const int answer = s.FuncShowInput(value, c.StringArg(1), c.StringArg(2), c.BoolArg(3),
                                     c.BoolArg(4), c.BoolArg(5), std::move(onClose));
  c.SetArg(0, value);
  return answer;
}

V ShowSelect(S& s, C& c) {
  int selected = IntArg(c, 0);
  TScript::TSelectCallback onClose;
  if (auto callback = s.Callback(c.Arg(4)))
    onClose = [callback](int answer, int index) { callback({V(answer), V(index)}); };
  const int answer = s.FuncShowSelect(selected, c.StringArg(1), c.StringArg(2), StringsArg(c, 3),
                                      std::move(onClose));
  c.SetArg(0, selected);
  return answer;
}

V GetPrinterNames(S& s, C& c) {
  TPascalStringList* list = StringListArg(c, 0);
  QStringList names;
  s.FuncGetPrinterNames(names);
  if (list) list->items = names;
  return {};
}

}  // namespace

const std::vector<TPascalScriptFunction>& PascalScriptFunctions() {
  static const std::vector<TPascalScriptFunction> functions{
      {"GetFieldValue", true, "(FieldName: string): variant;", stsCommon,
       [](S& s, C& c) { return VariantToPascal(s.FuncGetFieldValue(c.StringArg(0))); }},
      {"GetFieldValueEx", true, "(FieldName: string; RecordIndex: integer): variant;", stsCommon,
       [](S& s, C& c) {
         return VariantToPascal(s.FuncGetFieldValueEx(c.StringArg(0), IntArg(c, 1)));
       }},
      {"SetFieldValue", false, "(FieldName: string; FieldValue: variant);", stsCommon,
       [](S& s, C& c) {
         s.FuncSetFieldValue(c.StringArg(0), VarArg(c, 1));
         return V();
       }},
      {"SetFieldValueEx", false, "(FieldName: string; FieldValue: variant; RecordIndex: integer);",
       stsCommon,
       [](S& s, C& c) {
         s.FuncSetFieldValueEx(c.StringArg(0), VarArg(c, 1), IntArg(c, 2));
         return V();
       }},
      {"GetFieldCount", true, "(RecordIndex: integer): integer;", stsCommon,
       [](S& s, C& c) { return V(s.FuncGetFieldCount(IntArg(c, 0))); }},
      {"GetFieldName", true, "(FieldIndex: integer; RecordIndex: integer): string;", stsCommon,
       [](S& s, C& c) { return V(s.FuncGetFieldName(IntArg(c, 0), IntArg(c, 1))); }},
      {"GetFieldIndex", true, "(FieldName: string; RecordIndex: integer): integer;", stsCommon,
       [](S& s, C& c) { return V(s.FuncGetFieldIndex(c.StringArg(0), IntArg(c, 1))); }},
      {"GetCounter", true, "(CounterName: string; LabelIndex: integer): variant;", stsCommon,
       [](S& s, C& c) {
         return VariantToPascal(s.FuncGetLabelFieldValue(c.StringArg(0), IntArg(c, 1)));
       }},
      {"SetCounter", true,
       "(CounterName: string; CounterValue: variant; LabelIndex: integer): variant;", stsCommon,
       [](S& s, C& c) {
         s.FuncSetLabelFieldValue(c.StringArg(0), VarArg(c, 1), IntArg(c, 2));
         return V();
       }},
      {"GetLabelFieldValue", true, "(FieldName: string; LabelIndex: integer): variant;", stsCommon,
       [](S& s, C& c) {
         return VariantToPascal(s.FuncGetLabelFieldValue(c.StringArg(0), IntArg(c, 1)));
       }},
      {"SetLabelFieldValue", true,
       "(FieldName: string; FieldValue: variant; LabelIndex: integer): variant;", stsCommon,
       [](S& s, C& c) {
         s.FuncSetLabelFieldValue(c.StringArg(0), VarArg(c, 1), IntArg(c, 2));
         return V();
       }},
      {"GetRecordCount", true, "(): integer;", stsCommon,
       [](S& s, C&) { return V(s.FuncGetRecordCount()); }},
      {"GetProperty", true, "(PropertyName: string): variant;", stsCommon,
       [](S& s, C& c) { return VariantToPascal(s.FuncGetProperty(c.StringArg(0))); }},
      {"SetProperty", false, "(PropertyName: string; PropertyValue: variant)", stsCommon,
       [](S& s, C& c) {
         s.FuncSetProperty(c.StringArg(0), VarArg(c, 1));
         return V();
       }},
      // The declarations carry no scope: global data of these two is the persistent one.
      {"GetGlobalFieldValue", true, "(FieldName: string): variant;", stsCommon,
       [](S& s, C& c) {
         return VariantToPascal(
             s.FuncGetGlobalFieldValue(c.StringArg(0), QStringLiteral("persistent")));
       }},
      {"SetGlobalFieldValue", false, "(FieldName: string; FieldValue: variant)", stsCommon,
       [](S& s, C& c) {
         s.FuncSetGlobalFieldValue(c.StringArg(0), VarArg(c, 1), QStringLiteral("persistent"));
         return V();
       }},
      {"Write", false, "(Text: variant);", stsElementOnly,
       [](S& s, C& c) {
         s.FuncWrite(VarArg(c, 0));
         return V();
       }},
      {"WriteLn", false, "(Text: variant);", stsElementOnly,
       [](S& s, C& c) {
         s.FuncWriteLn(VarArg(c, 0));
         return V();
       }},
      {"Format", true, "(Value: variant; FormatString: string; Options: string): string;",
       stsCommon,
       [](S& s, C& c) { return V(s.FuncFormat(VarArg(c, 0), c.StringArg(1), c.StringArg(2))); }},
      {"SPrintF", true, "(FormatString: string; Args: array of const): string;", stsCommon,
       [](S& s, C& c) { return V(s.FuncSPrintF(c.StringArg(0), VarArg(c, 1).toList())); }},
      {"Counter", true,
       "(index, startNumber, incrementBy, repeatTimes, resetAfter: integer): integer;", stsCommon,
       [](S& s, C& c) {
         return V(
             s.FuncCounter(IntArg(c, 0), IntArg(c, 1), IntArg(c, 2), IntArg(c, 3), IntArg(c, 4)));
       }},
      {"MakeBarcode", true, "(Data: variant; Prefix: variant; BarcodeType: string): string;",
       stsCommon,
       [](S& s, C& c) {
         return V(s.FuncMakeBarcode(VarArg(c, 0), c.StringArg(1), c.StringArg(2)));
       }},
      {"Printers", true, "(): string;", stsCommon, [](S& s, C&) { return V(s.FuncPrinters()); }},
      {"LabelTemplates", true, "(FolderPath: string): string;", stsCommon,
       [](S& s, C& c) { return V(s.FuncLabelTemplates(c.StringArg(0))); }},
      {"Random", true, "(Range: integer): integer;", stsCommon,
       [](S& s, C& c) { return V(s.FuncRandom(IntArg(c, 0))); }},
      {"UnicodeChar", true, "(Code: integer): string;", stsCommon,
       [](S& s, C& c) { return V(s.FuncUnicodeChar(IntArg(c, 0))); }},
      {"Frac", true, "(Number: double): double;", stsCommon,
       [](S& s, C& c) { return V(s.FuncFrac(c.FloatArg(0))); }},
      {"StringReplace", true,
       "(SourceString: string; OldPattern: string; NewPattern: string; IsRegularExpression: "
       "boolean): variant;",
       stsCommon,
       [](S& s, C& c) {
         return VariantToPascal(
             s.FuncStringReplace(c.StringArg(0), c.StringArg(1), c.StringArg(2), c.BoolArg(3)));
       }},
      {"Log", false, "(Text: variant);", stsCommon,
       [](S& s, C& c) {
         s.FuncLog(VarArg(c, 0));
         return V();
       }},
      {"SetError", false, "(Text: variant);", stsCommon,
       [](S& s, C& c) {
         s.FuncSetError(VarArg(c, 0));
         return V();
       }},
      {"SetWordWrappingCharacters", false, "(WordWrapCharacters: variant);", stsElementOnly,
       [](S& s, C& c) {
         s.FuncSetWordWrappingCharacters(VarArg(c, 0));
         return V();
       }},
      {"IsEditorMode", true, ": boolean;", stsElementOnly,
       [](S& s, C&) { return V(s.FuncIsEditorMode()); }},
      {"GetGS1ParsedData", true, "(GS1String: string; AI: string): string;", stsCommon,
       [](S& s, C& c) { return V(s.FuncGetGS1ParsedData(c.StringArg(0), c.StringArg(1))); }},
      {"GetGS1HumanReadableInterpretation", true,
       "(GS1String: string; AIDelimiter: string): string;", stsCommon,
       [](S& s, C& c) {
         return V(s.FuncGetGS1HumanReadableInterpretation(c.StringArg(0), c.StringArg(1)));
       }},
      {"ParseGS1", true, "(GS1String: string): string;", stsDeprecated,
       [](S& s, C& c) { return V(s.FuncParseGS1(c.StringArg(0))); }},
      {"GetGS1ParsedDataByAI", true, "(AI: string): string;", stsDeprecated,
       [](S& s, C& c) { return V(s.FuncGetGS1ParsedDataByAI(c.StringArg(0))); }},
      {"GetGS1ParsedDataByIndex", true, "(ElementIndex: integer): string;", stsDeprecated,
       [](S& s, C& c) { return V(s.FuncGetGS1ParsedDataByIndex(IntArg(c, 0))); }},
      {"NumberToX", true, "(Number: integer; Base: integer): string;", stsCommon,
       [](S& s, C& c) { return V(s.FuncNumberToX(c.IntArg(0), IntArg(c, 1))); }},
      {"XToNumber", true, "(Number: string; Base: integer): integer;", stsCommon,
       [](S& s, C& c) { return V(s.FuncXToNumber(c.StringArg(0), IntArg(c, 1))); }},
      {"MD5", true, "(Arg: string): string;", stsCommon,
       [](S& s, C& c) { return V(s.FuncMD5(c.StringArg(0))); }},
      {"Sleep", false, "(Delay: integer);", stsExtended,
       [](S& s, C& c) {
         s.FuncSleep(IntArg(c, 0));
         return V();
       }},
      {"LoadTextFromFile", true, "(Path: string; Encoding: string): string;", stsCommon,
       [](S& s, C& c) { return V(s.FuncLoadTextFromFile(c.StringArg(0), c.StringArg(1))); }},
      {"SaveTextToFile", false, "(Text, Path: string; Encoding: string);", stsCommon,
       [](S& s, C& c) {
         s.FuncSaveTextToFile(c.StringArg(0), c.StringArg(1), c.StringArg(2));
         return V();
       }},
      {"JSONParse", true, "(Data: string): TJSONObject;", stsCommon,
       [](S& s, C& c) { return PascalJSONParse(s.Classes(), c.StringArg(0)); }},
      {"ShowMessage", true,
       "(Title: string; Caption: string; Buttons, Time, DefaultButton, Icon: integer): integer;",
       stsExtended,
       [](S& s, C& c) {
         return V(s.FuncShowMessage(c.StringArg(0), c.StringArg(1), IntArg(c, 2), IntArg(c, 3),
                                    IntArg(c, 4), IntArg(c, 5)));
       }},
      {"ShowInput", true,
       "(var Val: string; Title: string; Caption: string; IsPassword: boolean; GS1Mode: boolean; "
       "DontTrim: boolean; OnClose: TInputCallbackProc): integer;",
       stsExtended, ShowInput},
      {"ShowSelect", true,
       "(var SelectedIndex: integer; Title: string; Caption: string; Items: TStringList; "
       "OnClose: TSelectCallbackProc): integer;",
       stsExtended, ShowSelect},
      {"ProgressShow", false, "(Title: string; Caption: string;  ShowCancelButton: boolean);",
       stsExtended,
       [](S& s, C& c) {
         s.FuncProgressShow(c.StringArg(0), c.StringArg(1), c.BoolArg(2));
         return V();
       }},
      {"ProgressIsShowing", true, ": boolean;", stsExtended,
       [](S& s, C&) { return V(s.FuncProgressIsShowing()); }},
      {"ProgressClose", false, ";", stsExtended,
       [](S& s, C&) {
         s.FuncProgressClose();
         return V();
       }},
      {"ProgressSetCaption", false, "(Caption: string);", stsExtended,
       [](S& s, C& c) {
         s.FuncProgressSetCaption(c.StringArg(0));
         return V();
       }},
      {"ProgressGetCaption", true, ": string;", stsExtended,
       [](S& s, C&) { return V(s.FuncProgressGetCaption()); }},
      {"ProgressSetMaxAndMinPosition", false, "(Max: integer; Min: integer);", stsExtended,
       [](S& s, C& c) {
         s.FuncProgressSetMaxAndMinPosition(IntArg(c, 0), IntArg(c, 1));
         return V();
       }},
      {"ProgressSetPosition", false, "(Position: integer);", stsExtended,
       [](S& s, C& c) {
         s.FuncProgressSetPosition(IntArg(c, 0));
         return V();
       }},
      {"IsVarEmptyOrNull", true, "(Arg: variant): boolean;", stsCommon,
       [](S& s, C& c) { return V(s.FuncIsVarEmptyOrNull(VarArg(c, 0))); }},
      {"SetExitCode", false, "(ExitCode: string);", stsCommon,
       [](S& s, C& c) {
         s.FuncSetExitCode(c.StringArg(0));
         return V();
       }},
      {"IsTestRun", true, ": boolean;", stsCommon, [](S& s, C&) { return V(s.FuncIsTestRun()); }},
      {"HTTPRequest", true,
       "( URI: string; RequestType: string; Parameters: TStringList; "
       "CustomHeaders_Names: TStringList; CustomHeaders_Values: TStringList; AcceptString: "
       "string; Encoding: string; "
       "UserAgent: string; HandleRedirects: boolean; RedirectMaximum: integer; ConnectTimeout: "
       "integer; ReadTimeout: integer; "
       "IsBasicAuth: boolean; BasicAuth_Name: string; BasicAuth_Pass: string; "
       "var ResponseCode: integer; requestContentType: string): string;",
       stsCommon, HTTPRequest},
      {"GetPrintData", true, ": TListOfRecords;", stsExtended,
       [](S& s, C&) { return PascalListOfRecordsValue(s.Classes(), s.FuncGetPrintData()); }},
      {"CopyRowFromOneListToAnother", false,
       "(sourceListOfRecords: TListOfRecords; sourceRowIndex: integer; targetListOfRecords: "
       "TListOfRecords; targetRowIndex: integer)",
       stsExtended,
       [](S& s, C& c) {
         s.FuncCopyRowFromOneListToAnother(PascalListOfRecordsArg(c.Arg(0)), IntArg(c, 1),
                                           PascalListOfRecordsArg(c.Arg(2)), IntArg(c, 3));
         return V();
       }},
      {"LoadFromImportSettings", false,
       "(ListOfRecords: TListOfRecords; ImportSettingsLocation: string);", stsExtended,
       [](S& s, C& c) {
         s.FuncLoadFromImportSettings(PascalListOfRecordsArg(c.Arg(0)), c.StringArg(1));
         return V();
       }},
      {"PrintLabels", false,
       "(ListOfRecords: TListOfRecords; TemplateLocation: string; PrinterName: string; "
       "PrintToFilePath: string; EnableUI: boolean; ShowSettingsBeforePrint: boolean);",
       stsExtended,
       [](S& s, C& c) {
         s.FuncPrintLabels(PascalListOfRecordsArg(c.Arg(0)), c.StringArg(1), c.StringArg(2),
                           c.StringArg(3), c.BoolArg(4), c.BoolArg(5), true);
         return V();
       }},
      {"GetPrinterNames", false, "(PrinterNames: TStringList);", stsExtended, GetPrinterNames},
      {"PerformTask", false, "(TaskLocation: string);", stsExtended,
       [](S& s, C& c) {
         s.FuncPerformTask(c.StringArg(0));
         return V();
       }},
  };
  return functions;
}

}  // namespace kp
