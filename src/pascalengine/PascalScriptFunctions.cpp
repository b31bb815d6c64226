/*
 * Carries calls from a Pascal script to the shared script API. CallPascalScriptFunction either
 * runs one of the engine's own functions directly or goes through CallShared, which converts the
 * arguments by the kinds of the table's row, makes the call, writes var parameters back and
 * converts the result. The list of functions is built once from the table and not changed
 * afterwards, so references to its entries stay valid.
 */
#include "pascalengine/PascalScriptFunctions.h"

#include "pascalengine/PascalScript.h"
#include "pascalengine/PascalScriptClasses.h"
#include "pascalengine/PascalVariants.h"
#include "platform/pascal/PascalStringList.h"
#include "scripthost/ListOfRecords.h"
#include "scripthost/ScriptApiTable.h"

#include <cstring>

namespace kp {

namespace {

using K = TScriptValueKind;

// Null for anything that is no string list. Readers take that as an empty list, and WriteBack then
// leaves the argument alone.
TPascalStringList* StringListArg(const TPascalCall& call, int index) {
  return dynamic_cast<TPascalStringList*>(call.Arg(index).Object());
}

// A plain value of the kind as the script gets it.
TPascalValue ValueToPascal(K kind, const QVariant& value) {
  switch (kind) {
    case K::Text:
      return value.toString();
    case K::Integer:
      return qint64(value.toLongLong());
    case K::Float:
      return value.toDouble();
    case K::Boolean:
      return value.toBool();
    case K::Variant:
      return VariantToPascal(value);
    default:
      return {};
  }
}

// A callback's argument by the Variant's own type: an empty text stays a text.
TPascalValue RoutineArgToPascal(const QVariant& value) {
  // The listed types bypass VariantToPascal and with it the test for empty values. Other types,
  // date-times for instance, still go through it.
  switch (value.typeId()) {
    case QMetaType::QString:
      return ValueToPascal(K::Text, value);
    case QMetaType::Int:
    case QMetaType::LongLong:
      return ValueToPascal(K::Integer, value);
    case QMetaType::Bool:
      return ValueToPascal(K::Boolean, value);
    case QMetaType::Double:
      return ValueToPascal(K::Float, value);
    default:
      return VariantToPascal(value);
  }
}

TScriptValue ArgFromPascal(TPascalScript& script, const TPascalCall& call, int index, K kind) {
  switch (kind) {
    case K::Text:
      return call.StringArg(index);
    case K::Integer:
      return call.IntArg(index);
    case K::Float:
      return call.FloatArg(index);
    case K::Boolean:
      return call.BoolArg(index);
    case K::Variant:
      return PascalToVariant(call.Arg(index));
    case K::TextList: {
      // The row gets a copy of the lines. Changes it makes reach the script's list through
      // WriteBack, and only when the parameter is not a pure input.
      const TPascalStringList* list = StringListArg(call, index);
      return list ? list->items : QStringList();
    }
    case K::Records:
      // The script's object keeps ownership and the row works on that very list, which is why
      // records need no write-back.
      return TScriptValue::Borrowed(PascalListOfRecordsArg(call.Arg(index)));
    case K::Routine: {
      // The lambda holds the callback by value, so it can be called after this conversion is over,
      // and it converts its arguments anew each time. Without a callback, as for nil, the row gets
      // an empty value instead of a routine that does nothing.
      auto callback = script.Callback(call.Arg(index));
      if (!callback) return {};
      return TScriptValue(TScriptRoutine([callback](const QVariantList& args) {
        std::vector<TPascalValue> values;
        for (const QVariant& arg : args) values.push_back(RoutineArgToPascal(arg));
        callback(values);
      }));
    }
    default:
      return {};
  }
}

// Var parameters get what the call left in them; a string list parameter gets its lines.
void WriteBack(const TScriptApiFunction& function, const TScriptArgs& args,
               const std::vector<int>& pascalIndex, TPascalCall& call) {
  for (std::size_t i = 0; i < function.Args.size(); ++i) {
    const TScriptApiArg& arg = function.Args[i];
    // Skipped are parameters that Pascal does not have (index -1), pure inputs, records, and those
    // that args holds no value for; in that last case the script's variable stays as it was.
    if (pascalIndex[i] < 0 || arg.Flow == TScriptArgFlow::In || arg.Kind == K::Records ||
        !args.Has(int(i)))
      continue;
    // The lines inside the script's own list object are replaced; its variable goes on referring
    // to the same object.
    if (arg.Kind == K::TextList) {
      if (TPascalStringList* list = StringListArg(call, pascalIndex[i]))
        list->items = args.TextList(int(i));
    } else {
      call.SetArg(pascalIndex[i], ValueToPascal(arg.Kind, args.Variant(int(i))));
    }
  }
}

TPascalValue CallShared(const TScriptApiFunction& function, TPascalScript& script,
                        TPascalCall& call) {
  TScriptArgs args(function.Args.size());
  // args is numbered as in the table's row and call as in the Pascal declaration; pascalIndex maps
  // the first to the second. For a row of three arguments whose second is JavaScriptOnly it holds
  // 0, -1, 1, so row argument 2 is read from and written to call argument 1.
  std::vector<int> pascalIndex(function.Args.size(), -1);
  int next = 0;
  for (std::size_t i = 0; i < function.Args.size(); ++i) {
    const TScriptApiArg& arg = function.Args[i];
    if (arg.Languages == TScriptArgLanguages::JavaScriptOnly) continue;
    pascalIndex[i] = next++;
    // What the call only writes is not read; a list object is the list itself.
    if (arg.Flow == TScriptArgFlow::Out && arg.Kind != K::Records) continue;
    args.Set(int(i), ArgFromPascal(script, call, pascalIndex[i], arg.Kind));
  }
  TScriptValue result;
  // Both ways out write back exactly once. After an error the same exception goes on, and a script
  // that catches it finds in its var parameters what the call had set by then.
  try {
    result = function.Call(script, args);
  } catch (...) {
    WriteBack(function, args, pascalIndex, call);
    throw;
  }
  WriteBack(function, args, pascalIndex, call);
  // A list is taken out of the result and given to a new script object that owns it; other results
  // are converted as plain values.
  if (function.Result == K::Records)
    return PascalListOfRecordsValue(script.Classes(), result.TakeRecords());
  return ValueToPascal(function.Result, result.Value());
}

// The engine's own functions, each after the function of the table it follows in the catalogue.
struct TOwnFunction {
  const char* after;
  TPascalScriptFunction function;
};

const TOwnFunction kOwnFunctions[] = {
    {"SaveTextToFile",
     {"JSONParse", true, "(Data: string): TJSONObject;", stsCommon, false, nullptr,
      [](TPascalScript& s, TPascalCall& c) {
        return PascalJSONParse(s.Classes(), c.StringArg(0));
      }}},
};

std::vector<TPascalScriptFunction> MakeFunctions() {
  std::vector<TPascalScriptFunction> functions;
  for (const TScriptApiFunction& row : ScriptApiFunctions()) {
    const TScriptApiPascal& pascal = row.Pascal;
    // A row without a Pascal name is not offered to Pascal scripts.
    if (pascal.Name == nullptr) continue;
    // The entry keeps the address of the row, so the table has to stay in place for as long as the
    // functions are used.
    functions.push_back({pascal.Name, pascal.IsFunction, pascal.Declaration, pascal.Scope,
                         row.NeedsAPerson, &row, nullptr});
    // Matching goes by the Pascal name: JSONParse lands directly behind SaveTextToFile. If no
    // listed row had that name, the function would be absent from the list, so renaming the row
    // means changing this name too.
    for (const TOwnFunction& own : kOwnFunctions)
      if (std::strcmp(own.after, pascal.Name) == 0) functions.push_back(own.function);
  }
  return functions;
}

}  // namespace

// Built on the first call; C++ makes sure that threads calling at the same time see one finished
// list.
const std::vector<TPascalScriptFunction>& PascalScriptFunctions() {
  static const std::vector<TPascalScriptFunction> functions = MakeFunctions();
  return functions;
}

TPascalValue CallPascalScriptFunction(const TPascalScriptFunction& function, TPascalScript& script,
                                      TPascalCall& call) {
  // An entry has one of the two pointers: MakeFunctions sets shared and leaves own null for table
  // rows, and kOwnFunctions does the reverse.
  return function.shared ? CallShared(*function.shared, script, call) : function.own(script, call);
}

}  // namespace kp
