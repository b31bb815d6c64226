/*
 * Puts the functions of the script host's table, and the engine's own checkForInterrupt, on the
 * script's global object `kestrelpad`, and supplies the ListOfRecords module text. One native,
 * CallApiFunction, serves them all: it finds the function by the index stored in the function
 * object and the run through the engine, then converts arguments on the script thread. The body
 * runs on the caller's thread through TApiCall::Host, and the results are converted back on the
 * script thread. Lists cross between the two sides as plain rows (TListRows), so neither thread
 * touches the other's objects. Failures travel as C++ exceptions up to CallApiFunction, which
 * turns them into a JavaScript error or a stop.
 */
#include "jsengine/JavaScriptApi.h"

#include "foundation/Exceptions.h"
#include "foundation/Result.h"
#include "foundation/UserInteraction.h"
#include "jsengine/JavaScript.h"
#include "jsengine/ScriptThread.h"
#include "model/data/DataRec.h"
#include "model/data/FieldProps.h"
#include "model/data/FieldTypes.h"
#include "platform/javascript/JsContext.h"
#include "platform/javascript/JsValues.h"
#include "scripthost/ListOfRecords.h"
#include "scripthost/Script.h"
#include "scripthost/ScriptApiTable.h"

#include <QCoreApplication>
#include <QThread>

#include <js/Array.h>
#include <jsfriendapi.h>

#include <algorithm>
#include <functional>
#include <new>
#include <optional>

namespace kp {

namespace {

using K = TScriptValueKind;
using TMessageForm = TJsMessageForm;

// Kinds of argument the checks tell apart, for the forms of their messages.
enum TArgKind {
  akString,
  akInteger,
  akBoolean,
  akStringOrNull,
  akList,
  akStringArray,
  akStringArrayOrNull,
  akStringOrStringArrayOrNull
};

// Kinds without a word of their own, the array and list kinds included, read as "String";
// KindMessage words those separately in the forms that need it.
QString KindName(TArgKind kind) {
  switch (kind) {
    case akInteger:
      return QStringLiteral("Integer");
    case akBoolean:
      return QStringLiteral("Boolean");
    default:
      return QStringLiteral("String");
  }
}

// The message after the function's name for argument index (0-based).
QString KindMessage(TArgKind kind, TMessageForm form, int index) {
  // An index past the sixth argument gives an empty ordinal instead of reading beyond the table;
  // the numbered forms have no such bound. Index 2 gives "third" and "3".
  static const char* const ordinals[] = {"first", "second", "third", "fourth", "fifth", "sixth"};
  const QString ordinal = QString::fromLatin1(index >= 0 && index < 6 ? ordinals[index] : "");
  const QString number = QString::number(index + 1);
  switch (form) {
    case TMessageForm::Ordinal:
      // Here only a list has its own wording; for index 0 it ends in "ListOfRecords as the first
      // arg".
      if (kind == akList)
        return QStringLiteral(
                   " function accept only object type of the class ListOfRecords as the ") +
               ordinal + QStringLiteral(" arg");
      return QStringLiteral(" function accept only ") + KindName(kind) +
             QStringLiteral(" type of the ") + ordinal + QStringLiteral(" arg");
    // Differs from Ordinal in "accepts", and has no separate wording for lists.
    case TMessageForm::OrdinalAccepts:
      return QStringLiteral(" function accepts only ") + KindName(kind) +
             QStringLiteral(" type of the ") + ordinal + QStringLiteral(" arg");
    case TMessageForm::Numbered:
      if (kind == akStringOrNull)
        return QStringLiteral(" function accept only String type or Null of the ") + number +
               QStringLiteral(" arg");
      return QStringLiteral(" function accept only ") + KindName(kind) +
             QStringLiteral(" type of the ") + number + QStringLiteral(" arg");
    // The form with the most kinds told apart: akStringArrayOrNull at index 1 gives " function
    // accept only string Array type or Null of the arg 2".
    case TMessageForm::AtEnd:
      switch (kind) {
        case akList:
          return QStringLiteral(
                     " function accept only object type of the class ListOfRecords as the arg ") +
                 number;
        case akInteger:
          return QStringLiteral(" function accept only Integer type as the arg ") + number;
        case akStringOrStringArrayOrNull:
          return QStringLiteral(
                     " function accept only string or string Array type or Null of the arg ") +
                 number;
        case akStringArrayOrNull:
          return QStringLiteral(" function accept only string Array type or Null of the arg ") +
                 number;
        case akStringArray:
          return QStringLiteral(" function accept only string Array type of the arg ") + number;
        default:
          return QStringLiteral(" function accept only ") + KindName(kind) +
                 QStringLiteral(" type of the arg ") + number;
      }
  }
  return {};
}

// Both texts are for values that passed the first type check but have the wrong content. They go
// out without the function's name, unlike those of KindError.
const QString kNotAListOfRecords =
    QStringLiteral("Arg must be an object of the ListOfRecords class.");
const QString kNotAStringArray = QStringLiteral("Arg must be a string array.");

// A JavaScript exception is pending already (the engine's own error, out of memory).
struct TJsPending {};
// Ends the script without an exception: the interrupt check said stop.
struct TJsStop {};

// One field of a ListOfRecords row, as the two sides exchange it.
struct TListField {
  QString Name;
  QVariant Value;
  // ReadList leaves this false, so the flag travels only from the host to the script, from RowsOf
  // to WriteList.
  bool IsBarcodeField = false;
};
using TListRows = std::vector<std::vector<TListField>>;

// Lets the caller's thread handle its window messages (a test run's progress window, its
// Cancel button) while a script runs; nothing on other threads.
void ProcessEventsOnGuiThread() {
  QCoreApplication* app = QCoreApplication::instance();
  if (app && QThread::currentThread() == app->thread()) QCoreApplication::processEvents();
}

// One call of a `kestrelpad` function: its arguments, checks and result, on the script thread.
class TApiCall {
 public:
  // Keeps references to the native's arguments, the engine and the run, so the object must not
  // outlive the native call that made it.
  TApiCall(JSContext* cx, JS::CallArgs& args, const char* name, TJavaScript& engine, TScript& run)
      : cx_(cx), args_(args), name_(name), engine_(engine), run_(run) {}

  JSContext* Cx() const { return cx_; }
  TJavaScript& Engine() const { return engine_; }
  int Count() const { return int(args_.length()); }
  // An index beyond the passed arguments reads as undefined, so a missing argument fails the typed
  // checks below like one of the wrong type.
  JS::HandleValue Arg(int index) const { return args_.get(unsigned(index)); }

  // The exception is caught in CallApiFunction and becomes an ordinary JavaScript error, which the
  // script may catch.
  [[noreturn]] void Fail(const QString& message) const { throw TException(message); }
  [[noreturn]] void KindError(TArgKind kind, TMessageForm form, int index) const {
    Fail(QString::fromLatin1(name_) + KindMessage(kind, form, index));
  }
  // For use right after an engine call has failed and left its exception set; CallApiFunction then
  // adds no error of its own over it.
  [[noreturn]] static void Pending() { throw TJsPending(); }

  // Nothing is coerced: the number 5 is refused where a string is wanted, although JavaScript
  // itself would convert it.
  QString Str(int index, TMessageForm form) const {
    if (!Arg(index).isString()) KindError(akString, form, index);
    return js::ToQString(cx_, Arg(index).toString());
  }
  // Null becomes a null QString; undefined is refused, so a script must pass null explicitly to
  // leave the text out.
  QString StrOrNull(int index, TMessageForm form) const {
    if (Arg(index).isNull()) return {};
    if (!Arg(index).isString()) KindError(akStringOrNull, form, index);
    return js::ToQString(cx_, Arg(index).toString());
  }
  // Fractions such as 1.5 and numbers beyond 32 bits such as 3000000000 are refused rather than
  // cut.
  int Int(int index, TMessageForm form) const {
    if (!Arg(index).isInt32()) KindError(akInteger, form, index);
    return Arg(index).toInt32();
  }
  bool Bool(int index, TMessageForm form) const {
    if (!Arg(index).isBoolean()) KindError(akBoolean, form, index);
    return Arg(index).toBoolean();
  }
  QVariant Any(int index) const { return js::ToVariant(cx_, Arg(index)); }
  // Any value as text (through its Variant): what the host takes as a text argument.
  QString Text(int index) const { return VariantToText(Any(index)); }
  // akStringArray or akStringArrayOrNull.
  QStringList StrArray(int index, TArgKind kind, TMessageForm form) const {
    // Null counts as an empty list only for the kind that allows it. A value that is no array gets
    // the message with the function's name, an array that cannot be read as strings gets
    // kNotAStringArray.
    if (kind == akStringArrayOrNull && Arg(index).isNull()) return {};
    if (!js::IsArray(cx_, Arg(index))) KindError(kind, form, index);
    QStringList list;
    if (!js::ToStringList(cx_, Arg(index), list)) Fail(kNotAStringArray);
    return list;
  }
  // The argument must be an object (null is refused) before it is read as a list.
  void CheckList(int index, TMessageForm form) const {
    // Tells only objects from other values; whether the object has the shape of a list is left to
    // ReadList and WriteList.
    if (!Arg(index).isObject()) KindError(akList, form, index);
  }
  TListRows List(int index, TMessageForm form) const {
    CheckList(index, form);
    return ReadList(Arg(index));
  }

  TListRows ReadList(JS::HandleValue value) const;
  void WriteList(JS::HandleValue value, const TListRows& rows, bool replace) const;

  // Runs the body on the caller's thread (the script API bodies touch the caller's objects
  // under the caller's locks); its exception comes back here.
  template <typename F>
  void Host(F&& body) const {
    // The body must not touch cx_ or JavaScript values, since the context belongs to the script
    // thread. Capturing by reference works because the script thread waits here until the body has
    // ended.
    const std::function<void()> call = [&] { body(run_); };
    engine_.Thread().CallHost(call);
  }

  // The value as the script gets a result of the kind.
  void ToJs(K kind, const QVariant& value, JS::MutableHandleValue out) const;
  void Return(K kind, const QVariant& value) const { ToJs(kind, value, args_.rval()); }
  // A null object means the engine failed to make it, with its exception pending.
  void ReturnObject(JSObject* obj) const {
    if (!obj) Pending();
    args_.rval().setObject(*obj);
  }

 private:
  JSContext* cx_;
  JS::CallArgs& args_;
  const char* name_;
  TJavaScript& engine_;
  TScript& run_;
};

// Recognizes a list by its shape, not its class: an object with `clear` and an array in `records`.
// The rows are read straight from that array, so a row [{name: "a", value: 1}] becomes one
// TListField with the name "a" and the value 1.
TListRows TApiCall::ReadList(JS::HandleValue value) const {
  if (!value.isObject()) Fail(kNotAListOfRecords);
  JS::RootedObject obj(cx_, &value.toObject());
  bool hasClear = false;
  bool hasRecords = false;
  // Stops at the first failed lookup, so that no further engine call is made while an exception is
  // pending.
  if (!js::HasProperty(cx_, obj, "clear", hasClear) ||
      !js::HasProperty(cx_, obj, "records", hasRecords))
    Pending();
  if (!hasClear || !hasRecords) Fail(kNotAListOfRecords);
  JS::RootedValue records(cx_);
  if (!JS_GetProperty(cx_, obj, "records", &records)) Pending();
  if (!js::IsArray(cx_, records)) Fail(kNotAListOfRecords);
  JS::RootedObject rowsArray(cx_, &records.toObject());
  uint32_t rowCount = 0;
  if (!JS::GetArrayLength(cx_, rowsArray, &rowCount)) Pending();
  TListRows rows;
  // Rooted, because reading an element may run a getter or a collection; one set is reused for all
  // rows and fields.
  JS::RootedValue row(cx_);
  JS::RootedValue element(cx_);
  JS::RootedValue part(cx_);
  for (uint32_t r = 0; r < rowCount; ++r) {
    if (!JS_GetElement(cx_, rowsArray, r, &row)) Pending();
    if (!js::IsArray(cx_, row)) Fail(kNotAListOfRecords);
    JS::RootedObject rowArray(cx_, &row.toObject());
    uint32_t fieldCount = 0;
    if (!JS::GetArrayLength(cx_, rowArray, &fieldCount)) Pending();
    // Added before the fields are read, so an empty row still counts and later rows keep their
    // indexes. The reference holds until the next row is added.
    std::vector<TListField>& fields = rows.emplace_back();
    for (uint32_t f = 0; f < fieldCount; ++f) {
      if (!JS_GetElement(cx_, rowArray, f, &element)) Pending();
      if (!element.isObject()) Fail(kNotAListOfRecords);
      JS::RootedObject fieldObject(cx_, &element.toObject());
      TListField field;
      if (!JS_GetProperty(cx_, fieldObject, "value", &part)) Pending();
      field.Value = js::ToVariant(cx_, part);
      if (!JS_GetProperty(cx_, fieldObject, "name", &part)) Pending();
      // Any value serves as a name: it goes through a variant to text, so a numeric name is not
      // refused.
      field.Name = VariantToText(js::ToVariant(cx_, part));
      fields.push_back(std::move(field));
    }
  }
  return rows;
}

// Fills the script's list through its own methods rather than its array, so the class's rules on
// fields shared by all rows hold. With replace the old rows go first; without it the new ones are
// appended.
void TApiCall::WriteList(JS::HandleValue value, const TListRows& rows, bool replace) const {
  if (!value.isObject()) Fail(kNotAListOfRecords);
  JS::RootedObject obj(cx_, &value.toObject());
  bool hasClear = false;
  if (!js::HasProperty(cx_, obj, "clear", hasClear)) Pending();
  if (!hasClear) Fail(kNotAListOfRecords);
  JS::RootedValue result(cx_);
  if (replace && !js::CallMethod(cx_, obj, "clear", JS::HandleValueArray::empty(), &result))
    Pending();
  if (!js::CallMethod(cx_, obj, "count", JS::HandleValueArray::empty(), &result)) Pending();
  // The index of the next row to be added: with 2 rows kept, the first new one is row 2 and the
  // next row 3. It is counted here, as the result of `add` is not used.
  int n = result.isNumber() ? int(result.toNumber()) : 0;
  // The arguments of setFieldValue in order: row index, field name, value, barcode flag. The slots
  // are reused from field to field.
  JS::RootedValueArray<4> args(cx_);
  for (const std::vector<TListField>& row : rows) {
    if (!js::CallMethod(cx_, obj, "add", JS::HandleValueArray::empty(), &result)) Pending();
    for (const TListField& field : row) {
      args[0].setInt32(n);
      JSString* name = js::NewJsString(cx_, field.Name);
      if (!name) Pending();
      // Stored in the rooted array at once, since converting the value below may allocate and a
      // collection would not see a bare JSString pointer.
      args[1].setString(name);
      QString error;
      if (!js::FromVariant(cx_, field.Value, args[2], error)) {
        // FromVariant fails in two ways: with an empty text when the engine's exception is
        // pending, or with a text that has yet to be raised.
        if (error.isEmpty()) Pending();
        Fail(error);
      }
      args[3].setBoolean(field.IsBarcodeField);
      if (!js::CallMethod(cx_, obj, "setFieldValue", args, &result)) Pending();
    }
    ++n;
  }
}

// The host's list of the rows, owned by the script's caller when that is a data source.
std::unique_ptr<TListOfRecords> MakeList(TScript& run, const TListRows& rows) {
  auto list = std::make_unique<TListOfRecords>(run.ScriptContext.Caller.DataSource);
  for (const std::vector<TListField>& row : rows) {
    // A row without fields is added too, so the host's row indexes match the script's.
    const int index = list->Add();
    for (const TListField& field : row) list->SetFieldValue(index, field.Name, field.Value);
  }
  return list;
}

// The rows of a host list: the fields that have a template variable name.
TListRows RowsOf(const TListOfRecords& list) {
  TListRows rows;
  for (const std::unique_ptr<TDataRec>& record : list.Items()) {
    // The row is added before the record is checked: a null record becomes an empty row and does
    // not shift the ones after it.
    std::vector<TListField>& row = rows.emplace_back();
    if (!record) continue;
    for (const TFieldValue& value : record->FieldsValues) {
      if (value.Field == nullptr) continue;
      const QString name = value.Field->TemplateVarName();
      if (!name.isEmpty()) row.push_back({name, value.Value, value.Field->IsBarcodeField});
    }
  }
  return rows;
}

// The interrupt check a script asks for: cancellation is recorded as the exit code (and stops
// a test run); the time limit stops any run.
void CheckForInterrupt(TApiCall& c) {
  // Set by the host body on the caller's thread and acted on after it, because the engine's flag
  // is set, and the script ended, on the script thread.
  bool stop = false;
  bool timeLimit = false;
  c.Host([&](TScript& s) {
    ProcessEventsOnGuiThread();
    // Cancellation is asked about first and so wins over an exceeded time limit. Outside a test
    // run it only sets the exit code and the script goes on.
    if (ProgressCancelRequested() || ShiftAndF5HeldDown()) {
      s.ExitCode = kOperationCanceledByUser;
      stop = s.IsTestMode;
    } else if (s.TimeLimitExceeded()) {
      stop = timeLimit = true;
    }
  });
  if (timeLimit) c.Engine().MarkTimeLimitExceeded();
  // The script cannot catch this. TJavaScript::Execute sees a terminated run and answers by its
  // exit code or the time limit flag.
  if (stop) throw TJsStop();
}

void TApiCall::ToJs(K kind, const QVariant& value, JS::MutableHandleValue out) const {
  switch (kind) {
    case K::None:
      out.setUndefined();
      return;
    case K::Text: {
      // An invalid variant gives an empty string here, not null or undefined.
      JSString* str = js::NewJsString(cx_, value.toString());
      if (!str) Pending();
      out.setString(str);
      return;
    }
    case K::Integer: {
      const qint64 number = value.toLongLong();
      // A value beyond 32 bits goes out as a double: 3000000000 arrives exactly, while above 2^53
      // the last digits may be rounded.
      if (number >= INT32_MIN && number <= INT32_MAX)
        out.setInt32(int32_t(number));
      else
        out.setDouble(double(number));
      return;
    }
    case K::Boolean:
      out.setBoolean(value.toBool());
      return;
    case K::TextList: {
      JSObject* array = js::NewStringArray(cx_, value.toStringList());
      if (!array) Pending();
      out.setObject(*array);
      return;
    }
    // The other kinds are converted by the type the variant holds; as in WriteList, an empty error
    // text means the engine's exception is pending.
    default: {
      QString error;
      if (js::FromVariant(cx_, value, out, error)) return;
      if (error.isEmpty()) Pending();
      Fail(error);
    }
  }
}

// A plain argument as the table's row wants it, checked as JavaScript checks it.
TScriptValue ArgFromJs(const TApiCall& c, int index, const TScriptApiArg& arg) {
  // The row's JsAccepts loosens the check for its kind, and JsForm picks the wording of a refusal.
  const TMessageForm form = arg.JsForm;
  switch (arg.Kind) {
    case K::Text:
      if (arg.JsAccepts == TJsAccepts::AnyValue) return c.Text(index);
      if (arg.JsAccepts == TJsAccepts::KindOrNull) return c.StrOrNull(index, form);
      return c.Str(index, form);
    case K::Integer:
      return c.Int(index, form);
    case K::Boolean:
      return c.Bool(index, form);
    case K::Variant:
      // Takes this argument and all after it as one list: with 4 arguments and index 1, those at
      // 1, 2 and 3. CallShared then looks for no more.
      if (arg.JsAccepts == TJsAccepts::Rest) {
        QVariantList values;
        for (int i = index; i < c.Count(); ++i) values << c.Any(i);
        return QVariant(values);
      }
      // Undefined and null are passed as these words, so the host can tell one from the other.
      if (arg.JsAccepts == TJsAccepts::AnyNamed) {
        if (c.Arg(index).isUndefined()) return QStringLiteral("undefined");
        if (c.Arg(index).isNull()) return QStringLiteral("null");
      }
      return c.Any(index);
    case K::TextList:
      // A single string "a" becomes the list ["a"] and null an empty list; anything else that is
      // no array is refused with the message naming all three.
      if (arg.JsAccepts == TJsAccepts::KindOrText) {
        const JS::HandleValue value = c.Arg(index);
        if (value.isString()) return QStringList{js::ToQString(c.Cx(), value.toString())};
        if (js::IsArray(c.Cx(), value)) return c.StrArray(index, akStringArray, form);
        if (!value.isNull()) c.KindError(akStringOrStringArrayOrNull, form, index);
        return QStringList();
      }
      return c.StrArray(
          index, arg.JsAccepts == TJsAccepts::KindOrNull ? akStringArrayOrNull : akStringArray,
          form);
    default:
      // Lists of records do not come here: CallShared reads them into rows itself.
      c.Fail(QStringLiteral("JavaScript passes no argument of this kind."));
  }
}

// Gives -1 when every argument is input only. Rows whose JavaScript result is OutArg or
// OutArgAndResult must therefore have a written argument, as CallShared uses the index unchecked.
int FirstWrittenArg(const TScriptApiFunction& function) {
  for (std::size_t i = 0; i < function.Args.size(); ++i)
    if (function.Args[i].Flow != TScriptArgFlow::In) return int(i);
  return -1;
}

// A function of the table: the arguments the script passed are checked and converted (lists of
// records read into rows) on the script thread, the row's call runs on the caller's thread
// with host lists of those rows, and what it wrote into lists goes back into the script's.
void CallShared(TApiCall& c, const TScriptApiFunction& function) {
  const std::size_t count = function.Args.size();
  // In this form the script's first argument is the list to fill. It has no entry in
  // function.Args, so the table's arguments start at the script's argument 1.
  const bool intoList = function.JavaScript.Result == TJsResult::ResultIntoListArg;
  TScriptArgs args(count);
  // Which script argument feeds each table argument, -1 for none. If the second of three is
  // PascalOnly and the script passes two, this becomes 0, -1, 1.
  std::vector<int> jsIndex(count, -1);
  std::vector<std::optional<TListRows>> rows(count);
  if (intoList) c.CheckList(0, TMessageForm::AtEnd);
  int next = intoList ? 1 : 0;
  // Ends at whichever runs out first: arguments the script left out stay unset in args, and
  // surplus ones are ignored.
  for (std::size_t i = 0; i < count && next < c.Count(); ++i) {
    const TScriptApiArg& arg = function.Args[i];
    if (arg.Languages == TScriptArgLanguages::PascalOnly) continue;
    jsIndex[i] = next;
    if (arg.Kind != K::Records) {
      args.Set(int(i), ArgFromJs(c, next, arg));
    } else if (arg.Flow == TScriptArgFlow::Out) {
      c.CheckList(next, arg.JsForm);
      // An output list is not read, but its empty rows are set so that the host body makes a list
      // for the call to fill.
      rows[i].emplace();
    } else {
      rows[i] = c.List(next, arg.JsForm);
    }
    next = arg.JsAccepts == TJsAccepts::Rest ? c.Count() : next + 1;
  }

  TScriptValue result;
  // Declared outside the host body so that the copied rows outlive the host lists, which are
  // destroyed on the caller's thread when the body ends.
  std::vector<TListRows> written(count);
  TListRows resultRows;
  c.Host([&](TScript& s) {
    std::vector<std::unique_ptr<TListOfRecords>> lists(count);
    for (std::size_t i = 0; i < count; ++i) {
      if (!rows[i]) continue;
      lists[i] = MakeList(s, *rows[i]);
      // Only borrowed: `lists` owns the object, and the pointer is good just for the call below.
      args.Set(int(i), TScriptValue::Borrowed(lists[i].get()));
    }
    result = function.Call(s, args);
    for (std::size_t i = 0; i < count; ++i)
      if (lists[i] && function.Args[i].Flow != TScriptArgFlow::In) written[i] = RowsOf(*lists[i]);
    if (intoList) {
      // The rows are copied and the result is dropped while still on the caller's thread, so no
      // host list reaches the script thread.
      resultRows = RowsOf(*result.Records());
      result = TScriptValue();
    }
  });

  for (std::size_t i = 0; i < count; ++i)
    if (rows[i] && function.Args[i].Flow != TScriptArgFlow::In)
      c.WriteList(c.Arg(jsIndex[i]), written[i], function.Args[i].Flow == TScriptArgFlow::InOut);
  // An InOut list was replaced above because its host list started with the script's own rows,
  // which appending would double; an Out list keeps its old rows and gets the new ones after them.
  const int out = FirstWrittenArg(function);
  switch (function.JavaScript.Result) {
    case TJsResult::Result:
      c.Return(function.Result, result.Value());
      return;
    case TJsResult::OutArg:
      c.Return(function.Args[std::size_t(out)].Kind, args.Variant(out));
      return;
    case TJsResult::OutArgAndResult: {
      // The script gets an array of two: the written argument at 0, the function's result at 1.
      // `element` can be reused because the array already holds the first value.
      JS::RootedObject pair(c.Cx(), JS::NewArrayObject(c.Cx(), 2));
      if (!pair) c.Pending();
      JS::RootedValue element(c.Cx());
      c.ToJs(function.Args[std::size_t(out)].Kind, args.Variant(out), &element);
      if (!JS_SetElement(c.Cx(), pair, 0, element)) c.Pending();
      c.ToJs(function.Result, result.Value(), &element);
      if (!JS_SetElement(c.Cx(), pair, 1, element)) c.Pending();
      c.ReturnObject(pair);
      return;
    }
    case TJsResult::ResultIntoListArg:
      c.WriteList(c.Arg(0), resultRows, true);
      return;
    case TJsResult::EmptyText:
      // The script gets an empty string whatever the call returned.
      c.Return(K::Text, QString());
      return;
  }
}

using TOwnBody = void (*)(TApiCall& call);

// A function of `kestrelpad` with its binding: a row of the table, or the engine's own body.
struct TBoundFunction {
  TJavaScriptFunction Function;
  // Null for a row of the table, which is then called through Function.Shared.
  TOwnBody Own = nullptr;
};

// The engine's own functions besides the table's, with their places among them.
struct TOwnFunction {
  // Sorts the function among the table's rows by their JavaScript.Place; it is not an index into
  // the finished list.
  int Place;
  TBoundFunction Bound;
};

const TOwnFunction kOwnFunctions[] = {
    {19, {{"checkForInterrupt", "();", stsCommon, nullptr}, &CheckForInterrupt}},
};

std::vector<TBoundFunction> MakeBoundFunctions() {
  std::vector<std::pair<int, TBoundFunction>> placed;
  for (const TOwnFunction& own : kOwnFunctions) placed.push_back({own.Place, own.Bound});
  for (const TScriptApiFunction& row : ScriptApiFunctions()) {
    const TScriptApiJavaScript& js = row.JavaScript;
    // Rows without a JavaScript name are left out. The row's address is kept, so the table must
    // stay in place as long as the program runs scripts.
    if (js.Name) placed.push_back({js.Place, {{js.Name, js.Parameters, js.Scope, &row}}});
  }
  // Stable, so with equal places the engine's own function comes first, having been added first,
  // and table rows keep their order.
  std::stable_sort(placed.begin(), placed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<TBoundFunction> bound;
  for (const auto& [place, function] : placed) bound.push_back(function);
  return bound;
}

// Built once and then unchanged: function objects hold indexes into this list, so its order must
// not change while a global object exists.
const std::vector<TBoundFunction>& BoundFunctions() {
  static const std::vector<TBoundFunction> bound = MakeBoundFunctions();
  return bound;
}

constexpr size_t kApiFunctionSlot = 0;

// The native of every `kestrelpad` function: the function's index is in its reserved slot.
bool CallApiFunction(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  // Read before the return value is set, because SpiderMonkey keeps the callee and the return
  // value in the same slot. The leading :: picks the engine's namespace instead of kp::js.
  const int index = ::js::GetFunctionNativeReserved(&args.callee(), kApiFunctionSlot).toInt32();
  const TBoundFunction& bound = BoundFunctions()[std::size_t(index)];
  const char* name = bound.Function.Name;
  js::TJsContext* context = js::TJsContext::From(cx);
  // StartEngine stores the TJavaScript pointer in HostData, and the cast back must name that same
  // type.
  auto* engine = context ? static_cast<TJavaScript*>(context->HostData) : nullptr;
  TScript* run = engine ? engine->CurrentRun() : nullptr;
  args.rval().setUndefined();
  // There is no run when a function is called outside Execute, and so no caller's thread to hand
  // the body to.
  if (run == nullptr) {
    JS_ReportErrorUTF8(cx, "%s can only be called while a script runs.", name);
    return false;
  }
  // No C++ exception may pass through the engine's frames, so all end here. TJsPending and TJsStop
  // need no action: returning false passes on the pending exception, or, with none pending, ends
  // the script.
  try {
    const TScriptApiFunction* row = bound.Function.Shared;
    // Checked before any conversion, so too few arguments give the row's own count message and not
    // a complaint about the type of a missing one.
    if (row && int(argc) < row->JavaScript.MinArgs)
      throw TException(QString::fromLatin1(name) +
                       QString::fromLatin1(row->JavaScript.CountMessage));
    TApiCall call(cx, args, name, *engine, *run);
    if (row)
      CallShared(call, *row);
    else
      bound.Own(call);
    return true;
  } catch (const TJsPending&) {
  } catch (const TJsStop&) {
  } catch (const std::bad_alloc&) {
    JS_ReportOutOfMemory(cx);
  } catch (...) {
    // The message goes in as an argument of "%s", so a percent sign in it is not read as a format.
    JS_ReportErrorUTF8(cx, "%s", CurrentExceptionMessage().toUtf8().constData());
  }
  // Clears a result that may have been set before the failure.
  args.rval().setUndefined();
  return false;
}

}  // namespace

// The list in binding order without the engine's own bodies. It includes functions that need a
// person, even where DefineKestrelpadObject leaves them out.
const std::vector<TJavaScriptFunction>& JavaScriptFunctions() {
  static const std::vector<TJavaScriptFunction> functions = [] {
    std::vector<TJavaScriptFunction> list;
    for (const TBoundFunction& bound : BoundFunctions()) list.push_back(bound.Function);
    return list;
  }();
  return functions;
}

// Called for each new global object through the hook StartEngine sets; false makes that global
// fail.
bool DefineKestrelpadObject(JSContext* cx, JS::HandleObject global) {
  JS::RootedObject kestrelpad(cx, JS_NewPlainObject(cx));
  if (!kestrelpad) return false;
  // Where nobody may be asked (the print server), `kestrelpad` has no dialogs or progress
  // window: there is no window to show them in.
  const bool mayAsk = UserInteraction().MayAsk();
  const std::vector<TBoundFunction>& functions = BoundFunctions();
  for (size_t i = 0; i < functions.size(); ++i) {
    const TJavaScriptFunction& function = functions[i].Function;
    // Skipping leaves the other indexes as they are, since `i` counts through the whole list. The
    // script sees a skipped function as undefined.
    if (!mayAsk && function.Shared && function.Shared->NeedsAPerson) continue;
    JSFunction* fn = ::js::NewFunctionWithReserved(cx, &CallApiFunction, 0, 0, function.Name);
    if (!fn) return false;
    // Rooted before the property is defined, which may allocate and start a collection.
    JS::RootedObject fnObject(cx, JS_GetFunctionObject(fn));
    ::js::SetFunctionNativeReserved(fnObject, kApiFunctionSlot, JS::Int32Value(int32_t(i)));
    // Scripts can list the functions but not replace or delete them. This matters where one global
    // object serves several runs.
    if (!JS_DefineProperty(cx, kestrelpad, function.Name, fnObject,
                           JSPROP_ENUMERATE | JSPROP_READONLY | JSPROP_PERMANENT))
      return false;
  }
  return JS_DefineProperty(cx, global, "kestrelpad", kestrelpad,
                           JSPROP_ENUMERATE | JSPROP_READONLY | JSPROP_PERMANENT);
}

// ReadList and WriteList depend on the names used here: `records`, `clear`, `count`, `add`,
// `setFieldValue`, and `name` and `value` of a field. After setFieldValue(0, "Qty", 5) on a list
// of one row, add() makes row 1 with Qty undefined. Then getFieldValue(0, "QTY") gives 5 and
// getFieldValue(7, "Qty") throws a RangeError, but getFieldValue(7, "Other") gives undefined, as
// the name is looked up before the index is checked.
const QString& ListOfRecordsModuleText() {
  // The rows mirror TListOfRecords: a new row has the fields of row 0 without values, a field
  // given to one row is added (without a value) to every row, names compare as field names do
  // (ASCII letters in either case), and a name no field of the list has reads as undefined
  // whatever the row.
  static const QString text = QStringLiteral(R"js('use strict';

function checkIndex(rowIndex, last) {
  if (!Number.isInteger(rowIndex) || rowIndex < 0 || rowIndex > last)
    throw new RangeError('List index out of bounds (' + rowIndex + ')');
}

function sameName(a, b) {
  const lower = s => s.replace(/[A-Z]/g, c => c.toLowerCase());
  return a === b || lower(a) === lower(b);
}

class ListOfRecords {
  constructor() {
    this.records = [];
  }
  clear() {
    this.records = [];
  }
  count() {
    return this.records.length;
  }
  add() {
    this.insert(this.records.length);
    return this.records.length - 1;
  }
  insert(rowIndex) {
    checkIndex(rowIndex, this.records.length);
    const first = this.records[0] || [];
    const row = first.map(f => ({name: f.name, value: undefined, isBarcodeField: f.isBarcodeField}));
    this.records.splice(rowIndex, 0, row);
  }
  delete(rowIndex) {
    checkIndex(rowIndex, this.records.length - 1);
    this.records.splice(rowIndex, 1);
  }
  setFieldValue(rowIndex, fieldName, fieldValue, isBarcodeField) {
    checkIndex(rowIndex, this.records.length - 1);
    const name = String(fieldName);
    for (const row of this.records) {
      if (!row.some(f => sameName(f.name, name)))
        row.push({name: name, value: undefined, isBarcodeField: !!isBarcodeField});
    }
    const field = this.records[rowIndex].find(f => sameName(f.name, name));
    field.value = fieldValue;
    if (isBarcodeField !== undefined) field.isBarcodeField = !!isBarcodeField;
  }
  getFieldValue(rowIndex, fieldName) {
    const name = String(fieldName);
    if (!this.records.some(row => row.some(f => sameName(f.name, name)))) return undefined;
    checkIndex(rowIndex, this.records.length - 1);
    const field = this.records[rowIndex].find(f => sameName(f.name, name));
    return field ? field.value : undefined;
  }
}

exports.ListOfRecords = ListOfRecords;
)js");
  return text;
}

}  // namespace kp
