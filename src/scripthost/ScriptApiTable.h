// The script API described once: a row for every function that scripts call, with its name and
// declaration in Pascal Script and in JavaScript, its arguments and result, and the call of its
// body on the running TScript. Both engines bind their functions from these rows; each adds
// only the conversion of its values to TScriptValues and back, and its own error convention.
#pragma once

#include "scripthost/ScriptTemplate.h"
#include "scripthost/ScriptValues.h"

#include <cstdint>
#include <vector>

namespace kp {

class TScript;

// The kind of an argument or result as the call sees it.
enum class TScriptValueKind : std::uint8_t {
  None,      // no value: a procedure's result
  Text,      // QString
  Integer,   // qint64
  Float,     // double
  Boolean,   // bool
  Variant,   // the script's value as the host's Variant
  TextList,  // QStringList: a Pascal TStringList, a JavaScript array of strings
  Records,   // a TListOfRecords
  Routine,   // a script routine that the host calls back
};

// Which way an argument goes: read by the call, written by it (a Pascal var parameter or a list
// it fills, a JavaScript list whose rows the call's rows are added to), or both.
enum class TScriptArgFlow : std::uint8_t { In, Out, InOut };

// Which language passes the argument; for the other the call sees none.
enum class TScriptArgLanguages : std::uint8_t { Both, PascalOnly, JavaScriptOnly };

// What a JavaScript call may pass for the argument.
enum class TJsAccepts : std::uint8_t {
  Kind,        // exactly the kind: a string, an int32 number, a Boolean, an array of strings, an
               // object of the class ListOfRecords
  KindOrNull,  // that or null (an empty text or list)
  KindOrText,  // a text list, or one string as its only line, or null
  AnyValue,    // any value: its Variant, or its text for a Text argument
  AnyNamed,    // any value; undefined and null arrive as the texts "undefined" and "null"
  Rest,        // this and every further argument, as one Variant list
};

// The form of JavaScript's message for an argument of another kind: "of the first arg" (also
// with "accepts"), "of the 1 arg", "of the arg 1".
enum class TJsMessageForm : std::uint8_t { Ordinal, OrdinalAccepts, Numbered, AtEnd };

struct TScriptApiArg {
  TScriptValueKind Kind = TScriptValueKind::None;
  TScriptArgFlow Flow = TScriptArgFlow::In;
  TScriptArgLanguages Languages = TScriptArgLanguages::Both;
  TJsAccepts JsAccepts = TJsAccepts::Kind;
  TJsMessageForm JsForm = TJsMessageForm::Ordinal;
};

// What a JavaScript call of the function returns.
enum class TJsResult : std::uint8_t {
  Result,             // the call's result
  OutArg,             // the first Out or InOut argument after the call
  OutArgAndResult,    // an array of that argument and the call's result
  ResultIntoListArg,  // nothing: the script passes a list first (not among the arguments), and
                      // the records of the call's result replace its rows
  EmptyText,          // an empty text
};

// The function in Pascal Script; no name: Pascal scripts do not have it.
struct TScriptApiPascal {
  const char* Name = nullptr;
  bool IsFunction = false;            // declared as "function", else as "procedure"
  const char* Declaration = nullptr;  // what follows the name, as the catalogue shows it
  TScriptTemplateScope Scope = stsCommon;
};

// The function of `kestrelpad`; no name: JavaScript does not have it.
struct TScriptApiJavaScript {
  const char* Name = nullptr;
  int Place = -1;  // in the order `kestrelpad` defines its functions and the catalogue lists them
  const char* Parameters = nullptr;  // what follows the name in the catalogue; none: not listed
  TScriptTemplateScope Scope = stsCommon;
  int MinArgs = 0;  // fewer raise the name and CountMessage
  const char* CountMessage = "";
  TJsResult Result = TJsResult::Result;
};

// The body: the arguments by their positions in Args, out arguments set by the call. It raises
// TException with the function's error text.
using TScriptApiCall = TScriptValue (*)(TScript& script, TScriptArgs& args);

struct TScriptApiFunction {
  TScriptApiPascal Pascal;
  TScriptApiJavaScript JavaScript;
  std::vector<TScriptApiArg> Args;
  TScriptValueKind Result = TScriptValueKind::None;
  TScriptApiCall Call = nullptr;
  // A dialog or the progress window: left out where nobody may be asked (the print server's
  // user interaction), so that a script calling one fails as for any unknown name.
  bool NeedsAPerson = false;

  // The arguments the language passes, in order.
  int PascalArgCount() const;
  int JavaScriptArgCount() const;
};

// Every function, in the order of the Pascal Script catalogue (JavaScript's is each row's
// Place); the functions of JavaScript alone stand among them.
const std::vector<TScriptApiFunction>& ScriptApiFunctions();

}  // namespace kp
